#include "dbgridfooter.h"
#include "dbgrid.h"
#include <QHeaderView>
#include <QPainter>
#include <QTimer>

namespace vestra::widgets {

namespace {

constexpr int TextMargin = 5;

QColor footerBackground(const QPalette &palette)
{
    // A shade between the window colour and the rows: reads as a totals line.
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    return QColor((window.red() * 3 + base.red()) / 4, (window.green() * 3 + base.green()) / 4,
                  (window.blue() * 3 + base.blue()) / 4);
}

} // namespace

DBGridFooter::DBGridFooter(DBGrid *grid) : QWidget(grid), m_grid(grid)
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
}

int DBGridFooter::preferredHeight() const
{
    return fontMetrics().height() + 12;
}

void DBGridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &palette = m_grid->palette();
    painter.fillRect(rect(), footerBackground(palette));
    const QColor line = palette.color(QPalette::Mid);
    painter.setPen(line);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 1, width() - 1, 1);

    // Totals the database computes over rows not read yet are asked for
    // after the first screen and come while the window is in use; "…"
    // stands in for them meanwhile.
    const bool later = m_grid->footerNeedsDatabase();
    if (later && !m_scheduled && !m_grid->isFooterPending()) {
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_scheduled = false;
            m_grid->computeFooterBeside();
        });
    }
    const QHeaderView *header = m_grid->horizontalHeader();
    const QFontMetrics metrics = fontMetrics();
    for (int column = 0; column < m_grid->columnCount(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int x = header->sectionViewportPosition(column);
        const int w = header->sectionSize(column);
        if (x + w < 0 || x > width())
            continue;
        // Every column's edge, so the totals stand under their columns.
        const QRect cell(x, 2, w, height() - 2);
        painter.setPen(line);
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        if (m_grid->column(column)->footer() == DBGridColumn::Footer::None || m_grid->column(column)->isGuarded())
            continue;
        QString text = later ? QStringLiteral("…") : m_grid->footerText(column);
        const QRect area = cell.adjusted(TextMargin, 0, -TextMargin, 0);
        if (metrics.horizontalAdvance(text) > area.width())
            text = metrics.elidedText(text, Qt::ElideLeft, area.width());
        painter.setPen(palette.color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}

} // namespace vestra::widgets
