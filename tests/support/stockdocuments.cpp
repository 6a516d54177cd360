/*
 * Saves and deletes stock documents the way the document editor does, but without its window.
 * saveDocument writes a receipt, sale or transfer header, posts its stock through StockPosting and
 * rewrites its lines inside one transaction. deleteDocument takes the stock back before it removes
 * the lines and the header. The kind of a StockDocument picks its form name, tables and number
 * column. runWorkstations runs threads, each with its own connection, that save, resave and delete
 * random documents over shared stock keys, and stockRow reads one stock row back for checks.
 */
#include "stockdocuments.h"
#include "platform/db/connection.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <atomic>
#include <thread>

namespace vestra::test {

// Receipt and Sale have their own names; any other kind gets the transfer names, and the three
// table helpers below follow the same order.
QString StockDocument::formName() const
{
    return kind == Receipt ? QStringLiteral("frmrkd")
           : kind == Sale  ? QStringLiteral("frmxsd")
                           : QStringLiteral("frmdbd");
}
QString StockDocument::headerTable() const
{
    return kind == Receipt ? QStringLiteral("rkdzb") : kind == Sale ? QStringLiteral("xsdzb") : QStringLiteral("dbdzb");
}
QString StockDocument::lineTable() const
{
    return kind == Receipt ? QStringLiteral("rkdcb") : kind == Sale ? QStringLiteral("xsdcb") : QStringLiteral("dbdcb");
}
QString StockDocument::numberColumn() const
{
    return kind == Receipt ? QStringLiteral("rkdh") : kind == Sale ? QStringLiteral("xsdh") : QStringLiteral("dbdh");
}

namespace {

// The context carries both the current warehouses and the ones last saved; before the first save
// the saved ones are still empty.
DocumentStockContext contextOf(const StockDocument &document, const QString &mode)
{
    DocumentStockContext context;
    context.formName = document.formName();
    context.documentMode = mode;
    context.lineTable = document.lineTable();
    context.numberColumn = document.numberColumn();
    context.documentNo = document.number;
    context.warehouse = document.warehouse;
    context.warehouse2 = document.warehouse2;
    context.savedWarehouse = document.savedWarehouse;
    context.savedWarehouse2 = document.savedWarehouse2;
    context.lines = document.lines;
    return context;
}

void writeHeader(db::Connection &c, const StockDocument &document)
{
    const QVariantMap params{{QStringLiteral("no"), document.number},
                             {QStringLiteral("ck"), document.warehouse},
                             {QStringLiteral("ck2"), document.warehouse2}};
    const QString table = document.headerTable();
    const QString number = document.numberColumn();
    // A resave changes only the warehouse columns, so the date, operator and flags from the first
    // insert stay. A transfer uses ckdh1 and ckdh2, the other kinds a single ckdh.
    if (document.saved) {
        c.exec(document.kind == StockDocument::Transfer
                   ? QStringLiteral("update dbdzb set ckdh1=:ck,ckdh2=:ck2 where dbdh=:no")
                   : QStringLiteral("update %1 set ckdh=:ck where %2=:no").arg(table, number),
               params);
        return;
    }
    // The first save inserts the header with getdate() as its date, operator admin, flag 1 and
    // checkflag '1'.
    c.exec(document.kind == StockDocument::Transfer
               ? QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,czy,flag,checkflag) "
                                "values (:no,:ck,:ck2,getdate(),'admin',1,'1')")
               : QStringLiteral("insert into %1 (%2,ckdh,djrq,czy,flag,checkflag) "
                                "values (:no,:ck,getdate(),'admin',1,'1')")
                     .arg(table, number),
           params);
}

void writeLines(db::Connection &c, const StockDocument &document)
{
    // Every save replaces all the lines: the old ones are deleted, then the current list is
    // inserted with xh numbered from 1 in list order.
    c.exec(QStringLiteral("delete from %1 where %2=:no").arg(document.lineTable(), document.numberColumn()),
           {{QStringLiteral("no"), document.number}});
    int xh = 0;
    for (const StockLine &line : document.lines) {
        ++xh;
        // The price dj is fixed at 1 and je is bound from the same :sl, so a line of quantity 2 is
        // stored with dj 1 and je 2.
        c.exec(QStringLiteral("insert into %1 (%2,item,cmdh,ysdh,sl,dj,je,flag,xh) "
                              "values (:no,:item,:cm,:ys,:sl,1,:sl,0,:xh)")
                   .arg(document.lineTable(), document.numberColumn()),
               {{QStringLiteral("no"), document.number},
                {QStringLiteral("item"), line.item},
                {QStringLiteral("cm"), line.cmdh},
                {QStringLiteral("ys"), line.ysdh},
                {QStringLiteral("sl"), line.sl.toVariant()},
                {QStringLiteral("xh"), xh}});
    }
}

} // namespace

void saveDocument(db::Connection &connection, StockDocument &document, double *postingMs)
{
    // A document that was never saved posts as ADD, and one that was saved before posts as EDT.
    const QString mode = document.saved ? QStringLiteral("EDT") : QStringLiteral("ADD");
    {
        db::Transaction unit(connection);
        writeHeader(connection, document);
        QElapsedTimer clock;
        clock.start();
        // Posting runs after the header is written but before the lines are rewritten. At this
        // point the line table still holds the lines of the last save, while the context carries
        // the new ones.
        StockPosting(connection).PostDocumentStock(contextOf(document, mode), false);
        if (postingMs)
            *postingMs = double(clock.nsecsElapsed()) / 1e6;
        writeLines(connection, document);
        unit.commit();
    }
    // These fields change only after commit returns. When any step throws, saved and the saved
    // warehouses keep their earlier values.
    document.saved = true;
    document.savedWarehouse = document.warehouse;
    document.savedWarehouse2 = document.warehouse2;
}

void saveSale(db::Connection &connection, const QString &number)
{
    StockDocument sale;
    sale.kind = StockDocument::Sale;
    sale.number = number;
    sale.warehouse = QStringLiteral("A");
    // One line: item P1, colour and size 001, quantity 2 parsed from text.
    sale.lines = {{QStringLiteral("P1"), QStringLiteral("001"), QStringLiteral("001"), *db::Decimal::parse(QStringLiteral("2"))}};
    saveDocument(connection, sale);
}

void deleteDocument(db::Connection &connection, StockDocument &document)
{
    db::Transaction unit(connection);
    // Stock is taken back first, as DEL with the document's current lines and warehouses, and only
    // then are its lines and header deleted.
    StockPosting(connection).PostDocumentStock(contextOf(document, QStringLiteral("DEL")), true);
    const QVariantMap params{{QStringLiteral("no"), document.number}};
    connection.exec(QStringLiteral("delete from %1 where %2=:no").arg(document.lineTable(), document.numberColumn()),
                    params);
    connection.exec(QStringLiteral("delete from %1 where %2=:no").arg(document.headerTable(), document.numberColumn()),
                    params);
    unit.commit();
    // Only saved is cleared; savedWarehouse and savedWarehouse2 keep their last values.
    document.saved = false;
}

void runWorkstations(const QString &connectionString, WorkstationRun &run)
{
    // The counters are atomics written by every thread; failures is a plain list, so it is only
    // appended under failuresMutex.
    std::atomic<int> saves{0}, lines{0}, retries{0};
    QMutex failuresMutex;
    std::vector<std::thread> threads;
    for (int w = 0; w < run.workers; ++w) {
        threads.emplace_back([&, w] {
            try {
                // A connection belongs to the thread that opened it.
                db::Connection c(connectionString);
                c.open();
                // Each worker seeds its generator with its index plus 1, so its sequence of
                // choices repeats from run to run, while timing decides how many documents it
                // reaches.
                QRandomGenerator random(quint32(w + 1));
                auto some = [&] {
                    QList<StockLine> result;
                    QList<int> taken;
                    // Picks between 1 and min(maxLines, keys.size()) distinct keys; with maxLines
                    // 6 and 4 keys that is 1 to 4, and indices already taken are drawn again.
                    const int count = 1 + int(random.bounded(std::min<int>(run.maxLines, int(run.keys.size()))));
                    while (taken.size() < count) {
                        const int k = int(random.bounded(int(run.keys.size())));
                        if (!taken.contains(k)) {
                            taken << k;
                            StockLine line = run.keys.at(k);
                            // bounded(9) gives 0 to 8, so the quantities run from 1 to 9.
                            line.sl = db::Decimal(1 + int(random.bounded(9)));
                            result << line;
                        }
                    }
                    return result;
                };
                // Repeats the action until it succeeds. A serialization failure or lock timeout
                // only adds a retry, and any other database error leaves through the worker's
                // outer catch and ends that worker. A success adds one save and lineCount
                // postings.
                auto attempt = [&](const std::function<void()> &action, qsizetype lineCount) {
                    for (;;) {
                        try {
                            action();
                            ++saves;
                            lines += int(lineCount);
                            return;
                        } catch (const db::DatabaseError &e) {
                            if (e.category() != db::ErrorCategory::SerializationFailure
                                && e.category() != db::ErrorCategory::LockTimeout)
                                throw;
                            ++retries;
                        }
                    }
                };
                QElapsedTimer clock;
                clock.start();
                int serial = 0;
                // New documents start only while this worker's clock is under run.milliseconds; a
                // document already begun still gets its save, resave and possible delete.
                while (clock.elapsed() < run.milliseconds) {
                    ++serial;
                    StockDocument doc;
                    const int kind = int(random.bounded(run.withTransfers ? 3 : 2));
                    doc.kind = kind == 0 ? StockDocument::Receipt : kind == 1 ? StockDocument::Sale : StockDocument::Transfer;
                    // The number is the prefix, then the worker in 2 digits, a day from 01 to 28
                    // and the serial in 4 digits. With the default prefix, worker index 2 at
                    // serial 12345 gives 2030 + 03 + 02 + 2345 = 203003022345, so two workers
                    // never share a number.
                    doc.number = run.numberPrefix
                                 + QStringLiteral("%1%2%3")
                                       .arg(w + 1, 2, 10, QLatin1Char('0'))
                                       .arg(serial / 10000 % 28 + 1, 2, 10, QLatin1Char('0'))
                                       .arg(serial % 10000, 4, 10, QLatin1Char('0'));
                    const auto anyWarehouse = [&] { return run.warehouses.at(int(random.bounded(int(run.warehouses.size())))); };
                    // A transfer goes to another warehouse than the one it leaves.
                    const auto receiving = [&] {
                        QString to = anyWarehouse();
                        // Keeps drawing until the destination differs from doc.warehouse, so it
                        // only ends when warehouses holds at least two different names.
                        while (to == doc.warehouse)
                            to = anyWarehouse();
                        return to;
                    };
                    doc.warehouse = anyWarehouse();
                    if (doc.kind == StockDocument::Transfer)
                        doc.warehouse2 = receiving();
                    doc.lines = some();
                    // The first save posts as ADD with the first set of lines.
                    attempt([&] { saveDocument(c, doc); }, doc.lines.size());
                    // The resave counts the old lines taken back plus the new ones posted, so its
                    // count is before plus the new size.
                    const qsizetype before = doc.lines.size();
                    doc.lines = some();
                    // Half the time the resave also moves the document to a new source warehouse.
                    // A transfer then gets a new destination when it now equals the source, or on
                    // a further coin toss.
                    if (random.bounded(2)) {
                        doc.warehouse = anyWarehouse();
                        if (doc.kind == StockDocument::Transfer && (doc.warehouse == doc.warehouse2 || random.bounded(2)))
                            doc.warehouse2 = receiving();
                    }
                    attempt([&] { saveDocument(c, doc); }, before + doc.lines.size());
                    // Without keepSome every document is deleted; with it, bounded(3) != 0 deletes
                    // about two in three and leaves the rest saved.
                    if (!run.keepSome || random.bounded(3) != 0)
                        attempt([&] { deleteDocument(c, doc); }, doc.lines.size());
                }
            } catch (const db::DatabaseError &e) {
                // A worker's first error that is not retried is recorded under the mutex and ends
                // only that worker.
                QMutexLocker lock(&failuresMutex);
                run.failures << e.message();
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    // All threads have joined, so the atomics hold their final totals.
    run.saves = saves;
    run.linePostings = lines;
    run.retries = retries;
}

StockRow stockRow(db::Connection &connection, const QString &ckdh, const QString &item, const QString &cmdh,
                  const QString &ysdh)
{
    QSqlQuery query = connection.exec(
        QStringLiteral("select cksl,tm from cpkc where ckdh=:ck and item=:item and cmdh=:cm and ysdh=:ys"),
        {{QStringLiteral("ck"), ckdh},
         {QStringLiteral("item"), item},
         {QStringLiteral("cm"), cmdh},
         {QStringLiteral("ys"), ysdh}});
    StockRow row;
    // With no matching row, exists stays false and the other fields keep their defaults.
    if (!query.next())
        return row;
    row.exists = true;
    row.ckslNull = query.value(0).isNull();
    // cksl is rounded to 2 places. ckslNull records a NULL, so a caller can tell it apart from a
    // stored zero.
    row.cksl = db::Decimal::fromVariant(query.value(0)).roundTo(2);
    row.tm = query.value(1).toString();
    return row;
}

} // namespace vestra::test
