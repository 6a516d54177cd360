#pragma once
#include "platform/db/decimal.h"
#include <QList>
#include <QMap>
#include <QString>
#include <tuple>

namespace vestra {

namespace db {
class Connection;
enum class Backend;
}

// One document line as far as the stock is concerned.
struct StockLine {
    QString item;
    QString cmdh; // size code, "999" when the product has none
    QString ysdh; // colour code, "999" when the product has none
    db::Decimal sl;
};

// A stock key: warehouse, product, size, colour.
struct StockKey {
    QString ckdh;
    QString item;
    QString cmdh;
    QString ysdh;
    friend bool operator<(const StockKey &a, const StockKey &b)
    {
        return std::tie(a.ckdh, a.item, a.cmdh, a.ysdh) < std::tie(b.ckdh, b.item, b.cmdh, b.ysdh);
    }
    friend bool operator==(const StockKey &a, const StockKey &b) = default;
};

// What a document is, for its stock effect.
struct DocumentStockContext {
    QString formName;        // "frmrkd", "frmxsd", "frmdbd"; other documents post nothing
    QString documentMode;    // "ADD", "EDT" or "DEL"
    QString lineTable;       // e.g. "rkdcb"
    QString numberColumn;    // e.g. "rkdh"
    QString documentNo;      // the number as stored (the saved lines are read by it)
    QString warehouse;       // ckdh, or ckdh1 of a transfer
    QString warehouse2;      // ckdh2 of a transfer
    QString savedWarehouse;  // the warehouses as last read from the database
    QString savedWarehouse2;
    QList<StockLine> lines;  // the lines about to be saved, in grid order
};

// The stock effect of the documents on the running balance cpkc.cksl.
//
// Changes are collected per stock key and written by flush() as increments in
// the statement (cksl = cksl + d), creating a missing stock row with the
// barcode of the same product, size and colour from any warehouse; a key
// touched with a net change of 0 still gets its row. Nothing is read and
// written back, so two workstations posting to one row never lose a change.
// Every failure throws db::DatabaseError: the caller's unit of work then
// rolls back the whole save. Use inside the save's or delete's unit of work.
class StockPosting {
public:
    explicit StockPosting(db::Connection &connection);

    // The receipt, sale or transfer effect of one save (reverseSavedOnly
    // false) or delete (true): takes back the lines stored under
    // context.documentNo and applies context.lines according to the form and
    // the mode. "ADD" applies, "EDT" takes back from the saved warehouse
    // (the current one when none was captured) and applies to the current
    // one; a delete only takes back, whatever the mode. Other forms, and a
    // save in any other mode, do nothing. Writes at once (calls flush()).
    void PostDocumentStock(const DocumentStockContext &context, bool reverseSavedOnly);

    // Adds the lines to (In) or takes them out of (Out) one warehouse;
    // reverse takes back the lines stored under the number instead (all of
    // them, whatever the grid holds). Queued until flush().
    void PostStockIn(const QString &warehouse, const DocumentStockContext &context, bool reverse);
    void PostStockOut(const QString &warehouse, const DocumentStockContext &context, bool reverse);
    // Queues a signed change of one stock row.
    void ApplyStockDelta(const QString &warehouse, const QString &item, const QString &cmdh,
                         const QString &ysdh, db::Decimal delta);
    // Writes the queued changes, netted per key (codes compared as the
    // database compares them), in key order: one statement per 500 keys.
    // The queue is empty afterwards, also when it throws.
    void flush();
    bool hasPending() const;

    // The lines stored in the database under a document number, in line
    // order. On PostgreSQL inside a transaction they stay locked until it ends.
    QList<StockLine> StoredLines(const QString &lineTable, const QString &numberColumn,
                                 const QString &documentNo) const;

private:
    struct PendingDelta {
        StockKey key; // as first written
        db::Decimal delta;
    };
    void postLines(const QString &warehouse, const DocumentStockContext &context, bool reverse, int sign);

    db::Connection &m_connection;
    QMap<StockKey, PendingDelta> m_pending; // by the key as the database compares it
};

// A stock key as the database compares it (codes without regard to case),
// for netting lines per key in the client.
StockKey ComparedStockKey(db::Backend backend, const StockKey &key);
// A code in a VALUES list compared with the stock key columns (citext on
// PostgreSQL: the first row types the column).
QString StockKeyValue(db::Backend backend, const QString &code, bool firstRow);

// A sales line whose stock key already stands below zero in the warehouse
// (the stock before this save), in the order of the lines.
struct NegativeStockLine {
    QString item;
    QString colourName; // ys.mc
    QString sizeName;   // cm.mc
};
// One statement over all lines.
QList<NegativeStockLine> NegativeStockLines(db::Connection &connection, const QString &warehouse,
                                            const QList<StockLine> &lines);

// A stock row (or a stock key with document lines but no row) whose cksl
// disagrees with qckcsl and the documents: receipts, transfers in and out,
// sales and the adjustments whose checkflag is not 1. NULL quantities,
// cksl included, count as 0.
struct StockDiscrepancy {
    StockKey key;
    db::Decimal cksl;     // 0 when the row is missing or its cksl is NULL
    db::Decimal expected; // qckcsl + received + in - out - sold + adjusted
    bool rowMissing = false;
    bool ckslNull = false;
    // The movements behind expected, each summed over the documents.
    db::Decimal qckcsl;   // opening quantity
    db::Decimal received; // receipts of the warehouse
    db::Decimal out;      // transfers out of it (ckdh1)
    db::Decimal in;       // transfers into it (ckdh2)
    db::Decimal sold;     // sales of the warehouse
    db::Decimal adjusted; // adjustments of it that are audited or closed
};
// Set-based: one pass over the stock and the document lines finds the keys
// that disagree, a second pass sums their movements exactly. An empty
// warehouse means every warehouse. Ordered by key as the database compares
// codes.
QList<StockDiscrepancy> StockDiscrepancies(db::Connection &connection, const QString &warehouse = {});
// The first pass's statement (for a benchmark of the bare statement); with
// oneWarehouse it takes the warehouse as the parameter :ckdh.
QString StockDiscrepancyCandidatesSql(db::Backend backend, bool oneWarehouse);

} // namespace vestra
