#pragma once
#include <QString>

namespace vestra {

// One kind of document the print window prints: its header statement (the
// document's filter, PrintWhere, is appended), its line statement with the
// document number as parameter, and the header column that feeds it.
struct DocumentReportKind {
    QString kind;        // "frmxsd", …
    QString headerSql;
    QString lineSql;
    QString parameter;   // "xsdh", …
    QString keyColumn;   // "销售单号", …
};

// The kind of that name (exact), or null.
const DocumentReportKind *FindDocumentReportKind(const QString &kind);

// The template file of a kind: "Rpt" + kind + ".vrpt".
QString ReportTemplateFileName(const QString &kind);

// The folder the print window reads and the designer writes templates in:
// "reports" in the program's data folder. When that is not the program's own
// folder, templates shipped in the program's folder that it lacks are copied
// there first, so a designer's changes never touch the shipped files.
QString ReportFolder();

// The path of the template file in the reports folder whose name matches
// without regard to letter case; empty when there is none.
QString FindReportTemplate(const QString &fileName);

} // namespace vestra
