#pragma once
#include "framework/documentprint.h"
#include "framework/ufrmbase.h"
#include "platform/report/reporttemplate.h"
#include <QVariant>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

namespace vestra {

namespace db {
class DataSet;
}
namespace report {
class ReportPreview;
}

// 报表管理: prints one business document. The document window sets
// PrintWhere to the document's filter and calls ShowDocumentReport; the
// window reads the document's header and lines, lays them out with the
// kind's template from the reports folder and shows the pages, from which
// the user prints, saves a PDF, zooms, pages and (with the right) edits the
// template.
class TfrmFRPreport : public TfrmBase, public DocumentReportWindow {
    Q_OBJECT
public:
    explicit TfrmFRPreport(QWidget *parent = nullptr);
    ~TfrmFRPreport() override;

    // Reads the document and shows the window modally. A missing template
    // says so and shows an empty preview; a statement that fails says so and
    // shows no window.
    void ShowDocumentReport(const QString &kind, bool design, bool price) override;

    // Report variables: "VIEWDJ" is the price flag; other names are unknown.
    QVariant frReportGetValue(const QString &name) const;

    // The path of the template loaded, empty when none was found.
    QString templatePath() const { return m_templatePath; }
    report::ReportPreview *preview() const { return frPreview; }
    // Writes the prepared pages to a PDF file; false (after saying why) when
    // it cannot.
    bool SavePdf(const QString &path);

protected:
    void FormClose() override;

private:
    void buildControls();
    void ADOMastAfterScroll();
    // Lays the loaded template out over the data into the preview.
    void prepareReport();
    void showPageNumber();
    void showZoom();

    void SpeedButton1Click();
    void btnbigClick();
    void btnsmallClick();
    void spbPreviewFirstClick();
    void spbPreviewPriorClick();
    void spbPreviewNextClick();
    void spbPreviewLastClick();
    void Edit_pageKeyPress();
    void ComboBox1Change();
    void btnChangeReportClick();
    void btnSavePdfClick();
    void btnexitClick();

    QString m_kind;
    bool m_price = false;
    QString m_templatePath;
    report::ReportTemplate m_template;
    bool m_templateLoaded = false;

    QFrame *Panel3;
    QComboBox *ComboBox1;
    QLineEdit *Edit_page;
    QLabel *LbPageCount;
    QToolButton *spbPreviewFirst, *spbPreviewPrior, *spbPreviewNext, *spbPreviewLast;
    QToolButton *SpeedButton1, *btnbig, *btnsmall, *btnChangeReport, *btnSavePdf, *btnexit;
    report::ReportPreview *frPreview;
    db::DataSet *ADOMast;
    db::DataSet *ADODetail;
};

} // namespace vestra
