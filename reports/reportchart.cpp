/*
 * Turns labelled values into a Qt Charts bar chart. TopChartBars ranks the rows and folds the tail
 * into one 其他 bar. ReportChart::showBars builds a fresh QChart on each call, as horizontal bars or
 * vertical columns, swaps it into the view it owns and deletes the previous chart. The last title,
 * bars and layout are kept for the getters.
 */
#include "reportchart.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

namespace vestra {

QList<ChartBar> TopChartBars(QList<ChartBar> rows, int limit)
{
    // A stable descending sort keeps equal values in input order. With limit 2 and values 5, 9, 3,
    // 9 the result is 9, 9, then 其他 holding 5+3=8.
    std::stable_sort(rows.begin(), rows.end(), [](const ChartBar &a, const ChartBar &b) { return b.value < a.value; });
    if (rows.size() <= limit)
        return rows;
    ChartBar rest{QStringLiteral("其他"), db::Decimal()};
    for (qsizetype i = limit; i < rows.size(); ++i)
        rest.value = rest.value + rows[i].value;
    rows.resize(limit);
    rows.append(rest);
    return rows;
}

ReportChart::ReportChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Chart"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QChartView(this);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumWidth(260);
    layout->addWidget(m_view);
    // Replaces the view's own chart at once with an empty one.
    clearBars();
}

void ReportChart::clearBars()
{
    showBars(QString(), {});
}

void ReportChart::showBars(const QString &title, const QList<ChartBar> &bars, Layout layout)
{
    m_bars = bars;
    m_title = title;
    m_layout = layout;
    auto *chart = new QChart();
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    if (!bars.isEmpty()) {
        auto *set = new QBarSet(title);
        // Categories must differ: rows of the same text are numbered.
        QStringList shown;
        for (const ChartBar &bar : bars) {
            QString label = bar.label.trimmed();
            // Labels longer than 14 characters are cut to 13 plus an ellipsis; a blank label shows
            // as （空）.
            if (label.size() > 14)
                label = label.left(13) + QStringLiteral("…");
            if (label.isEmpty())
                label = QStringLiteral("（空）");
            const QString base = label;
            // Repeated labels get a serial from 2: two rows labelled A become A and A（2）.
            for (int serial = 2; shown.contains(label); ++serial)
                label = base + QStringLiteral("（%1）").arg(serial);
            shown.append(label);
        }
        QStringList labels;
        const bool columns = layout == Columns;
        // A horizontal bar series draws its first category at the bottom.
        for (qsizetype n = 0; n < bars.size(); ++n) {
            // For bars the order is reversed, so the first row ends up at the top.
            const qsizetype i = columns ? n : bars.size() - 1 - n;
            set->append(bars[i].value.toDouble());
            labels.append(shown[i]);
        }
        QAbstractBarSeries *series = columns ? static_cast<QAbstractBarSeries *>(new QBarSeries())
                                             : static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries());
        series->append(set);
        series->setLabelsVisible(false);
        chart->addSeries(series);
        auto *categories = new QBarCategoryAxis();
        categories->append(labels);
        chart->addAxis(categories, columns ? Qt::AlignBottom : Qt::AlignLeft);
        series->attachAxis(categories);
        // More than eight column labels are drawn as vertical text.
        if (columns && labels.size() > 8)
            categories->setLabelsAngle(-90);
        auto *values = new QValueAxis();
        values->setLabelFormat(QStringLiteral("%.0f"));
        values->setTickCount(5);
        chart->addAxis(values, columns ? Qt::AlignLeft : Qt::AlignBottom);
        series->attachAxis(values);
        values->applyNiceNumbers();
    }
    // setChart releases ownership of the previous chart, so it is deleted here after the new one
    // is in place.
    QChart *old = m_view->chart();
    m_view->setChart(chart);
    delete old;
}

} // namespace vestra
