#pragma once
#include <QString>

namespace vestra {

// The operation of the print window (class "TfrmFRPreport"): loads the
// document that PrintWhere names, of the kind given ("frmxsd", "frmrkd",
// "frmdbd", "frmkcpdd", "frmkctzd"), into its template and shows the pages
// modally. design enables the template designer, price shows prices.
class DocumentReportWindow {
public:
    virtual ~DocumentReportWindow() = default;
    virtual void ShowDocumentReport(const QString &kind, bool design, bool price) = 0;
};

// Creates the registered print window, runs its operation and frees it when
// it returns. Does nothing when no print window class is registered.
void ShowDocumentReport(const QString &kind, bool design, bool price);

} // namespace vestra
