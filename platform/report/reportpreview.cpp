/*
 * Shows a PreparedReport one page at a time inside a scroll area. PageView is the scrolled widget
 * and reads the report, zoom and current page straight from ReportPreview as its friend. Calls
 * that change the paper's size on screen (a new report, a new zoom) call relayout, which resizes
 * the view and drops its cached picture. A page change calls invalidate, which only drops the
 * cache. Pages are numbered from 1 here, while paintPage takes an index from 0.
 */
#include "reportpreview.h"
#include <QPainter>
#include <QScrollBar>

namespace vestra::report {

namespace {
// Grey border in pixels around the paper. For example, A4 at 96 dpi and 100% is 794 px wide, so
// the view is 826 px wide.
constexpr int DeskMargin = 16;
}

// The desk with the current page on it.
class PageView : public QWidget {
public:
    explicit PageView(ReportPreview *preview) : QWidget(preview), m_preview(preview) {}

    void relayout()
    {
        const QSize page = m_preview->pageSizeOnScreen();
        resize(page.width() + 2 * DeskMargin, page.height() + 2 * DeskMargin);
        m_cache = QPixmap();
        update();
    }
    void invalidate()
    {
        m_cache = QPixmap();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (m_preview->pageCount() == 0)
            return;
        const QSize size = m_preview->pageSizeOnScreen();
        const QRect paper(DeskMargin, DeskMargin, size.width(), size.height());
        // The shadow is filled before the paper is drawn, 3 px down and right, so only its right
        // and bottom strips stay visible.
        painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
        // Drawing a page with its text is slow enough to notice while
        // scrolling: the page is drawn once per page and zoom.
        if (m_cache.isNull() || m_cachePage != m_preview->currentPage()) {
            // The pixmap is sized in device pixels and tagged with the ratio, so the page stays
            // sharp on high-density screens yet is drawn at its logical size.
            const qreal ratio = devicePixelRatioF();
            m_cache = QPixmap(size * ratio);
            m_cache.setDevicePixelRatio(ratio);
            m_cache.fill(Qt::white);
            QPainter pagePainter(&m_cache);
            // currentPage counts from 1 and paintPage from 0, hence the minus one.
            m_preview->report().paintPage(pagePainter, m_preview->currentPage() - 1, QRectF(QPointF(0, 0), QSizeF(size)));
            m_cachePage = m_preview->currentPage();
        }
        painter.drawPixmap(paper.topLeft(), m_cache);
    }

private:
    ReportPreview *m_preview;
    QPixmap m_cache;
    int m_cachePage = 0;
};

// With no report yet, relayout sizes the desk for the default page setup, so an empty preview
// still shows a desk of that paper's size.
ReportPreview::ReportPreview(QWidget *parent) : QScrollArea(parent), m_view(new PageView(this))
{
    setWidget(m_view);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    m_view->relayout();
}

ReportPreview::~ReportPreview() = default;

QSize ReportPreview::pageSizeOnScreen() const
{
    const QSizeF mm = m_report.page.sizeMM();
    // Example: at 96 dpi and 150%, 96 / 25.4 × 1.5 ≈ 5.67 px per mm, so 210 mm becomes 1191 px.
    const double dotsPerMM = logicalDpiX() / 25.4 * m_zoom / 100.0;
    return QSize(qRound(mm.width() * dotsPerMM), qRound(mm.height() * dotsPerMM));
}

void ReportPreview::setReport(PreparedReport report)
{
    m_report = std::move(report);
    // Page 0 means no page, and setCurrentPage then refuses to move.
    m_page = m_report.pageCount() > 0 ? 1 : 0;
    m_view->relayout();
    verticalScrollBar()->setValue(0);
    // Emitted even when the number stays the same, because the pages behind it changed.
    Q_EMIT currentPageChanged(m_page);
}

void ReportPreview::clear()
{
    setReport(PreparedReport());
}

void ReportPreview::setZoom(int percent)
{
    // Out-of-range values are clamped first, so setZoom(500) while already at 400 does nothing and
    // emits nothing.
    percent = std::clamp(percent, 10, 400);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    m_view->relayout();
    Q_EMIT zoomChanged(m_zoom);
}

void ReportPreview::setCurrentPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 1, pageCount());
    if (page == m_page)
        return;
    m_page = page;
    // All pages share one size, so only the cached picture is dropped; no relayout is needed.
    m_view->invalidate();
    verticalScrollBar()->setValue(0);
    Q_EMIT currentPageChanged(m_page);
}

} // namespace vestra::report
