#pragma once
#include "framework/stockposting.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace vestra::test {

// A receipt, sale or transfer as the document editor saves it, without the
// window: the header, its lines and the stock posting in one unit of work.
struct StockDocument {
    enum Kind { Receipt, Sale, Transfer };
    Kind kind = Receipt;
    QString number;     // yyyymmdd + four digits
    QString warehouse;  // ckdh, or ckdh1 of a transfer
    QString warehouse2; // ckdh2 of a transfer
    QList<StockLine> lines;
    // The warehouses as last saved (set by saveDocument).
    QString savedWarehouse;
    QString savedWarehouse2;
    bool saved = false;

    QString formName() const;
    QString headerTable() const;
    QString lineTable() const;
    QString numberColumn() const;
};

// Saves the document: "ADD" when it was never saved, else "EDT" (its saved
// lines taken back, the new ones applied). Header, lines and stock in one
// unit; throws db::DatabaseError and leaves nothing when any part fails.
// postingMs, when given, receives the time the stock posting took.
void saveDocument(db::Connection &connection, StockDocument &document, double *postingMs = nullptr);
// A sale of two pairs (P1, colour and size 001) from warehouse A, saved as
// a workstation's sales window saves it.
void saveSale(db::Connection &connection, const QString &number);
// Deletes a saved document: its stock taken back, lines and header deleted.
void deleteDocument(db::Connection &connection, StockDocument &document);

// Several workstations (threads, each with its own connection) saving,
// modifying and deleting receipts and sales (and transfers, when asked) over
// the same stock rows at once.
struct WorkstationRun {
    int workers = 8;
    int milliseconds = 3000;
    QStringList warehouses; // each document goes to one of them, and may move to another
    QList<StockLine> keys;  // documents take 1..maxLines of these, quantities 1..9
    int maxLines = 6;
    bool keepSome = false;                         // leave about a third of the documents saved
    bool withTransfers = false;                    // transfers among the receipts and sales
    QString numberPrefix = QStringLiteral("2030"); // + worker (2 digits) + day (2) + serial (4)

    // Results.
    int saves = 0;        // saves and deletes done
    int linePostings = 0; // lines posted or taken back
    int retries = 0;      // units that met a deadlock or a lock wait and ran again
    QStringList failures; // other errors, which end a workstation's run
};
// A unit that fails with a deadlock or lock wait is run again, as a user
// would retry; every other error is recorded.
void runWorkstations(const QString &connectionString, WorkstationRun &run);

// The stock row of a key: whether it exists, its cksl (NULL as 0) and barcode.
struct StockRow {
    bool exists = false;
    bool ckslNull = false;
    db::Decimal cksl;
    QString tm;
};
StockRow stockRow(db::Connection &connection, const QString &ckdh, const QString &item, const QString &cmdh,
                  const QString &ysdh);

} // namespace vestra::test
