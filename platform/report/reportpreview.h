#pragma once
#include "reportengine.h"
#include <QScrollArea>

namespace vestra::report {

class PageView;

// Shows the prepared pages one at a time on a grey desk, at a zoom in percent
// (100: the paper's real size on the screen). Pages are numbered from 1.
class ReportPreview : public QScrollArea {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);
    ~ReportPreview() override;

    // Shows these pages (an empty report shows an empty desk) from page 1.
    void setReport(PreparedReport report);
    const PreparedReport &report() const { return m_report; }
    void clear();

    int zoom() const { return m_zoom; }
    // Kept between 10 and 400 percent.
    void setZoom(int percent);
    int pageCount() const { return m_report.pageCount(); }
    int currentPage() const { return m_page; }
    // Moves to the page, kept inside 1..pageCount; nothing without pages.
    void setCurrentPage(int page);
    void first() { setCurrentPage(1); }
    void prior() { setCurrentPage(m_page - 1); }
    void next() { setCurrentPage(m_page + 1); }
    void last() { setCurrentPage(pageCount()); }

Q_SIGNALS:
    void currentPageChanged(int page);
    void zoomChanged(int percent);

private:
    friend class PageView;
    QSize pageSizeOnScreen() const;

    PreparedReport m_report;
    PageView *m_view;
    int m_zoom = 100;
    int m_page = 0;
};

} // namespace vestra::report
