#pragma once
#include <QString>

namespace vestra {

// The print window of the business documents (registered as "TfrmFRPreport")
// implements this beside being a TfrmBase, so that the document windows can
// print without knowing the reports subsystem.
class DocumentReportWindow {
public:
    virtual ~DocumentReportWindow() = default;
    // Prepares and shows the document of the kind ("frmrkd", "frmxsd",
    // "frmdbd", "frmkcpdd", "frmkctzd") that PrintWhere selects. design
    // allows the template designer, price shows the price cells (VIEWDJ).
    // Returns when the user has closed the preview.
    virtual void ShowDocumentReport(const QString &kind, bool design, bool price) = 0;
};

// Creates the print window through the form-class registry, runs its
// ShowDocumentReport and frees it when that returns. The caller sets
// PrintWhere first. Without a registered print window the user is told
// "该功能尚未提供。".
void ShowDocumentReport(const QString &kind, bool design, bool price);

} // namespace vestra
