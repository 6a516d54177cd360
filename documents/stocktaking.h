#pragma once
#include "documents/countmachinefile.h"
#include "platform/db/decimal.h"
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryFile>
#include <functional>
#include <memory>

namespace vestra {

namespace db {
class Connection;
}
namespace sheet {
struct SheetData;
}

// --- Counting-machine imports ----------------------------------------------

// A code of a stock key: "999" when the product has no size or colour.
QString CodeOrPlaceholder(const QString &code);

// One stock key counted in a file.
struct CountedKey {
    QString item, cmdh, ysdh;
    QString key; // of(item, cmdh, ysdh)
    db::Decimal quantity;
    // The key as the database compares codes (case-insensitive).
    static QString of(const QString &item, const QString &cmdh, const QString &ysdh);
};

// A counting machine's file read and matched to stock rows.
struct CountMachineImport {
    bool cancelled = false;
    QList<CountedKey> counts;        // one per stock key, in the order first seen, with the file's last count
    QList<RefusedCountLine> refused; // the first refused lines
    int refusedTotal = 0;
    std::unique_ptr<QTemporaryFile> failedLines; // "barcode,quantity检测时间：…" in GBK, one per line no stock row carries
    int failedTotal = 0;
};

// Reads the file to its end and matches each barcode to a stock row: one
// of the warehouse if it has one, otherwise the first of any warehouse (by
// warehouse code). At most `listed` refused lines are kept (all are
// counted). progress(thousandths of the file read) is called every few
// thousand lines; when it returns false the reading stops, cancelled.
// Memory holds one count per stock key and per barcode, whatever the
// file's length; the unknown barcodes' lines go to a temporary file.
CountMachineImport ReadCountMachineImport(db::Connection &connection, const QString &warehouse, CountMachineReader &reader,
                                          int listed, const std::function<bool(int)> &progress);

// --- Count spreadsheets ------------------------------------------------------

// One row of a count spreadsheet, the cells as text (numbers without
// superfluous places).
struct CountSheetRow {
    QString item;     // 货号
    QString name;     // 品名规格
    QString colour;   // 颜色
    QString size;     // 尺码
    QString unit;     // 单位
    QString quantity; // 盘点数量
};
// The rows of the first sheet of an .xlsx, .xls or .csv file whose first row
// holds the captions 货号, 品名规格, 颜色, 尺码, 单位 and 盘点数量 (in any
// order, other columns ignored). Rows without any of the six values are
// skipped. Throws sheet::SheetError when the file cannot be read or a
// column is missing (the text names the missing ones).
// aliases maps further captions to one of the six (so that the count sheet
// printed with the grid's captions can be read back).
QList<CountSheetRow> ReadCountSheet(const QString &path, const QHash<QString, QString> &aliases = {});
// The same for a sheet already read.
QList<CountSheetRow> CountSheetRows(const sheet::SheetData &data, const QHash<QString, QString> &aliases = {});

// --- Generating the adjustment ----------------------------------------------

struct GeneratedAdjustment {
    QString number;   // the new adjustment's number; empty when none was written
    QString existing; // the adjustment the stocktaking already had (nothing written)
    int lines = 0;    // lines written
};

// Turns the differences of a saved stocktaking into an adjustment of state 1
// in its warehouse, dated the server's day: one line per stocktaking line
// whose counted quantity differs from the book quantity, in line order, with
// sl = counted − book, kcsl, pdsl, the product's cost price (0 when the
// product is missing) and je = sl × cost price.
//
// One unit of work. The stocktaking's header row is locked first, so two
// workstations (or two clicks) generating for one stocktaking are taken one
// after the other, and the second finds the first one's adjustment in
// `existing`. No differing line: nothing is written and number stays empty.
// Any failure throws and leaves nothing. The lines are written by one
// statement; progress(done, total) is called when they are.
GeneratedAdjustment GenerateAdjustment(db::Connection &connection, const QString &stocktakingNo,
                                       const std::function<void(int, int)> &progress = {});

// The adjustment of a stocktaking, or empty.
QString AdjustmentOfStocktaking(db::Connection &connection, const QString &stocktakingNo);

// --- Auditing an adjustment --------------------------------------------------

// Audits (audit true: checkflag 1 → 2, the stored lines' sl added to the
// stock of the adjustment's warehouse) or un-audits (2 → 1, taken back) an
// adjustment, the state change and the stock in one unit of work. The state
// changes only from the state expected, in the statement; when the row was
// not in that state (another workstation was faster, or the adjustment is
// closed or gone) nothing is posted and the result is false.
bool AuditAdjustment(db::Connection &connection, const QString &adjustmentNo, bool audit);

} // namespace vestra
