#pragma once
#include "platform/db/decimal.h"
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;

namespace vestra {
class TfrmFRPreport;
}

namespace vestra::test {

class AppFixture;

// Documents for the print window, written straight into the tables on the
// shared connection (no document window involved).

// Warehouses 001 总仓 and 002 中山路店, customer C01 (also a supplier code),
// suppliers S01 and C01, category, colours, sizes, and `products` products
// HP0001… named "男式纯棉衬衫 0001"….
void seedPrintMasters(int products);

// One line of a generated document: line n (from 1) has product HP000n.
struct PrintLine {
    int xh;
    QString item;
    db::Decimal sl, dj, je;
};
PrintLine printLine(int n);

// A document of the kind ("frmxsd", "frmrkd", "frmdbd", "frmkcpdd",
// "frmkctzd") with `lines` lines; its number is `number`, its remark "备注 " + number.
void insertDocument(const QString &kind, const QString &number, int lines);

// PrintWhere for a document of the kind.
QString printWhereFor(const QString &kind, const QString &number);

// Puts the shipped templates into the reports folder of the data folder.
void installTemplates();

// The text of each page of a PDF file in the order it was drawn (pdftotext
// -raw: a cell's text stays whole, a printed line on one line), blanks collapsed.
QStringList pdfPages(const QString &path);

// Runs ShowDocumentReport as a document window does; while the window is
// shown, `whileShown` gets it, then it is closed. Returns whether the window
// was shown (when it was not, the queued driver is still pending).
bool printDocument(AppFixture &app, const QString &kind, const QString &number, bool design, bool price,
                   const std::function<void(TfrmFRPreport &)> &whileShown);

} // namespace vestra::test
