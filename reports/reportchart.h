#pragma once
#include "platform/db/decimal.h"
#include <QList>
#include <QString>
#include <QWidget>

class QChartView;

namespace vestra {

// One bar of a report chart.
struct ChartBar {
    QString label;
    db::Decimal value;
    bool operator==(const ChartBar &other) const = default;
};

// The bars a chart shows for a result: largest value first, at most `limit`
// of them, the rows after those summed into one bar 其他 (a tie keeps the
// rows' order).
QList<ChartBar> TopChartBars(QList<ChartBar> rows, int limit = 20);

// The chart beside a report's grid.
class ReportChart : public QWidget {
    Q_OBJECT
public:
    // Bars: horizontal, the first at the top (a ranking). Columns: vertical,
    // the first at the left (days in their order).
    enum Layout { Bars, Columns };
    explicit ReportChart(QWidget *parent = nullptr);
    // Shows the bars (a ranking already cut by TopChartBars) under the title.
    void showBars(const QString &title, const QList<ChartBar> &bars, Layout layout = Bars);
    void clearBars();
    QList<ChartBar> bars() const { return m_bars; }
    QString title() const { return m_title; }
    Layout layout() const { return m_layout; }

private:
    QChartView *m_view = nullptr;
    QList<ChartBar> m_bars;
    QString m_title;
    Layout m_layout = Bars;
};

} // namespace vestra
