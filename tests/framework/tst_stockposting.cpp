// Stock posting of receipts, sales and transfers, the negative-stock warning
// of the sales window and the consistency rule of the stock check, on every
// backend. After every posting scenario the consistency rule must find no
// stock row that disagrees with the documents.
#include "framework/stockposting.h"
#include "platform/db/connection.h"
#include "tests/support/stockdocuments.h"
#include "tests/support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

using namespace vestra;
using db::Decimal;
using test::StockDocument;

namespace {

Decimal qty(const char *text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

StockLine line(const QString &item, const char *sl, const QString &cmdh = QStringLiteral("001"),
               const QString &ysdh = QStringLiteral("001"))
{
    return {item, cmdh, ysdh, qty(sl)};
}

StockDocument document(StockDocument::Kind kind, const QString &number, const QString &warehouse,
                       QList<StockLine> lines, const QString &warehouse2 = {})
{
    StockDocument d;
    d.kind = kind;
    d.number = number;
    d.warehouse = warehouse;
    d.warehouse2 = warehouse2;
    d.lines = std::move(lines);
    return d;
}

// cksl of a key, "missing" when it has no row, "NULL" for a NULL quantity.
QString stockOf(db::Connection &c, const QString &ck, const QString &item, const QString &cm = QStringLiteral("001"),
                const QString &ys = QStringLiteral("001"))
{
    const test::StockRow row = test::stockRow(c, ck, item, cm, ys);
    if (!row.exists)
        return QStringLiteral("missing");
    return row.ckslNull ? QStringLiteral("NULL") : row.cksl.toString(2);
}

QString describe(const QList<StockDiscrepancy> &rows)
{
    QStringList out;
    for (const StockDiscrepancy &r : rows)
        out << QStringLiteral("%1/%2/%3/%4 cksl %5 expected %6%7")
                   .arg(r.key.ckdh, r.key.item, r.key.cmdh, r.key.ysdh, r.cksl.toString(2), r.expected.toString(2),
                        r.rowMissing ? QStringLiteral(" (no row)") : QString());
    return out.join(QStringLiteral("; "));
}

#define CONSISTENT(connection) QCOMPARE(describe(StockDiscrepancies(connection)), QString())

void addStockRow(db::Connection &c, const QString &ck, const QString &item, const QVariant &cksl,
                 const QString &tm = {}, const QString &cm = QStringLiteral("001"),
                 const QString &ys = QStringLiteral("001"))
{
    c.exec(
        QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values (:ck,:item,:cm,:ys,:sl,:sl,:tm)"),
        {{QStringLiteral("ck"), ck},
         {QStringLiteral("item"), item},
         {QStringLiteral("cm"), cm},
         {QStringLiteral("ys"), ys},
         {QStringLiteral("sl"), cksl},
         {QStringLiteral("tm"), tm}});
}

// Makes every insert of a stock row for the product fail, on either backend.
void refuseStockRowsOf(db::Connection &c, const QString &item)
{
    if (c.backend() == db::Backend::SQLite) {
        c.execNative(QStringLiteral("create trigger refuse_stock before insert on cpkc when new.item = '%1' "
                                    "begin select raise(abort, 'stock row refused'); end")
                         .arg(item));
    } else {
        c.execNative(QStringLiteral("create function refuse_stock() returns trigger language plpgsql as $$ "
                                    "begin if new.item = '%1' then raise exception 'stock row refused'; end if; "
                                    "return new; end $$")
                         .arg(item));
        c.execNative(QStringLiteral("create trigger refuse_stock before insert on cpkc for each row "
                                    "execute function refuse_stock()"));
    }
}

} // namespace

class TestStockPosting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void receiptEditedMovedAndDeleted_data() { test::addBackendRows(); }
    void receiptEditedMovedAndDeleted()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend);
        db::Connection &c = database.connection();

        StockDocument receipt = document(StockDocument::Receipt, QStringLiteral("202401050001"), QStringLiteral("A"),
                                         {line(QStringLiteral("P1"), "10"), line(QStringLiteral("P2"), "2.5")});
        VESTRA_TRY(test::saveDocument(c, receipt));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("10.00"));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P2")), QStringLiteral("2.50"));
        CONSISTENT(c);

        // Edited to 7 in the same warehouse: +10, then -10 +7.
        receipt.lines[0].sl = qty("7");
        VESTRA_TRY(test::saveDocument(c, receipt));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("7.00"));
        CONSISTENT(c);

        // Moved to B with new lines: A loses the old lines, B gains the new ones.
        receipt.warehouse = QStringLiteral("B");
        receipt.lines = {line(QStringLiteral("P1"), "4"), line(QStringLiteral("P3"), "1")};
        VESTRA_TRY(test::saveDocument(c, receipt));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("0.00"));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P2")), QStringLiteral("0.00"));
        QCOMPARE(stockOf(c, QStringLiteral("B"), QStringLiteral("P1")), QStringLiteral("4.00"));
        QCOMPARE(stockOf(c, QStringLiteral("B"), QStringLiteral("P3")), QStringLiteral("1.00"));
        CONSISTENT(c);

        // A delete takes the stored lines back even when no grid lines are handed over.
        receipt.lines.clear();
        VESTRA_TRY(test::deleteDocument(c, receipt));
        QCOMPARE(stockOf(c, QStringLiteral("B"), QStringLiteral("P1")), QStringLiteral("0.00"));
        QCOMPARE(stockOf(c, QStringLiteral("B"), QStringLiteral("P3")), QStringLiteral("0.00"));
        CONSISTENT(c);
    }

    void transferAndItsDeletion_data() { test::addBackendRows(); }
    void transferAndItsDeletion()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend);
        db::Connection &c = database.connection();
        addStockRow(c, QStringLiteral("A"), QStringLiteral("P1"), 8);

        StockDocument transfer = document(StockDocument::Transfer, QStringLiteral("202401050001"), QStringLiteral("A"),
                                          {line(QStringLiteral("P1"), "5")}, QStringLiteral("B"));
        VESTRA_TRY(test::saveDocument(c, transfer));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("3.00"));
        QCOMPARE(stockOf(c, QStringLiteral("B"), QStringLiteral("P1")), QStringLiteral("5.00"));
        CONSISTENT(c);

        // The receiving side moved from B to C: B gives its 5 back, C gets 6.
        transfer.warehouse2 = QStringLiteral("C");
        transfer.lines[0].sl = qty("6");
        VESTRA_TRY(test::saveDocument(c, transfer));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("2.00"));
        QCOMPARE(stockOf(c, QStringLiteral("B"), QStringLiteral("P1")), QStringLiteral("0.00"));
        QCOMPARE(stockOf(c, QStringLiteral("C"), QStringLiteral("P1")), QStringLiteral("6.00"));
        CONSISTENT(c);

        VESTRA_TRY(test::deleteDocument(c, transfer));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("8.00"));
        QCOMPARE(stockOf(c, QStringLiteral("C"), QStringLiteral("P1")), QStringLiteral("0.00"));
        CONSISTENT(c);
    }

    // Stock rows a save creates: the barcode of the same product, size and
    // colour from another warehouse; rows for lines of 0; nothing written to
    // an existing row by a change of 0.
    void missingRowsAndZeroChanges_data() { test::addBackendRows(); }
    void missingRowsAndZeroChanges()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend);
        db::Connection &c = database.connection();
        addStockRow(c, QStringLiteral("B"), QStringLiteral("P1"), 4, QStringLiteral("6901"));
        addStockRow(c, QStringLiteral("A"), QStringLiteral("P2"), QVariant()); // NULL quantity

        StockDocument sale = document(StockDocument::Sale, QStringLiteral("202401050001"), QStringLiteral("A"),
                                      {line(QStringLiteral("P1"), "3"), line(QStringLiteral("P2"), "0"),
                                       line(QStringLiteral("P3"), "0"), line(QStringLiteral("P4"), "1")});
        VESTRA_TRY(test::saveDocument(c, sale));
        const test::StockRow p1 =
            test::stockRow(c, QStringLiteral("A"), QStringLiteral("P1"), QStringLiteral("001"), QStringLiteral("001"));
        QCOMPARE(p1.cksl.toString(2), QStringLiteral("-3.00"));
        QCOMPARE(p1.tm, QStringLiteral("6901"));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P2")), QStringLiteral("NULL"));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P3")), QStringLiteral("0.00"));
        const test::StockRow p4 =
            test::stockRow(c, QStringLiteral("A"), QStringLiteral("P4"), QStringLiteral("001"), QStringLiteral("001"));
        QCOMPARE(p4.cksl.toString(2), QStringLiteral("-1.00"));
        QCOMPARE(p4.tm, QString()); // no barcode anywhere: empty, not NULL
        QVERIFY(!p4.tm.isNull());
        QCOMPARE(stockOf(c, QStringLiteral("B"), QStringLiteral("P1")), QStringLiteral("4.00"));
        CONSISTENT(c);

        // Saved again unchanged: taken back and applied, net nothing.
        VESTRA_TRY(test::saveDocument(c, sale));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("-3.00"));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P2")), QStringLiteral("NULL"));
        CONSISTENT(c);

        // A mode other than adding or modifying posts nothing.
        DocumentStockContext browse;
        browse.formName = QStringLiteral("frmxsd");
        browse.documentMode = QString();
        browse.lineTable = QStringLiteral("xsdcb");
        browse.numberColumn = QStringLiteral("xsdh");
        browse.documentNo = sale.number;
        browse.warehouse = QStringLiteral("A");
        browse.lines = sale.lines;
        VESTRA_TRY(StockPosting(c).PostDocumentStock(browse, false));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("-3.00"));
    }

    // Lines of one save net per stock key as the database compares codes
    // (without case), and codes holding quotes, wildcards and statement
    // separators are stored and found as typed.
    void nettingAndAwkwardCodes_data() { test::addBackendRows(); }
    void nettingAndAwkwardCodes()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend);
        db::Connection &c = database.connection();
        const QString odd = QStringLiteral("O'Ne%_l--;x");
        const QString oddSize = QStringLiteral("a;b'");
        const QString oddColour = QStringLiteral("--%");
        addStockRow(c, QStringLiteral("A"), QStringLiteral("ab1"), 10);
        addStockRow(c, QStringLiteral("B"), odd, 0, QStringLiteral("69'01;--"), oddSize, oddColour);

        StockDocument sale = document(StockDocument::Sale, QStringLiteral("202401050001"), QStringLiteral("A"),
                                      {line(QStringLiteral("ab1"), "1"), line(QStringLiteral("AB1"), "2"),
                                       line(QStringLiteral("Ab1"), "3"), line(odd, "2", oddSize, oddColour),
                                       line(odd, "1", oddSize, oddColour)});
        VESTRA_TRY(test::saveDocument(c, sale));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("ab1")), QStringLiteral("4.00"));
        const test::StockRow row = test::stockRow(c, QStringLiteral("A"), odd, oddSize, oddColour);
        QCOMPARE(row.cksl.toString(2), QStringLiteral("-3.00"));
        QCOMPARE(row.tm, QStringLiteral("69'01;--"));
        QSqlQuery typed = c.exec(QStringLiteral("select item,cmdh,ysdh from cpkc where ckdh='A' and cksl<0"));
        QVERIFY(typed.next());
        QCOMPARE(typed.value(0).toString(), odd);
        QCOMPARE(typed.value(1).toString(), oddSize);
        QCOMPARE(typed.value(2).toString(), oddColour);
        QVERIFY(!typed.next());
        CONSISTENT(c);

        const QList<NegativeStockLine> warnings =
            NegativeStockLines(c, QStringLiteral("A"), {line(odd, "1", oddSize, oddColour)});
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().item, odd);

        VESTRA_TRY(test::deleteDocument(c, sale));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("ab1")), QStringLiteral("10.00"));
        QCOMPARE(stockOf(c, QStringLiteral("A"), odd, oddSize, oddColour), QStringLiteral("0.00"));
        CONSISTENT(c);
    }

    // Any failure while posting fails the save: after the rollback neither
    // the document nor any stock change of it remains.
    void failedStockRowAbortsTheSave_data() { test::addBackendRows(); }
    void failedStockRowAbortsTheSave()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend);
        db::Connection &c = database.connection();
        addStockRow(c, QStringLiteral("A"), QStringLiteral("P1"), 5);
        refuseStockRowsOf(c, QStringLiteral("BAD"));

        for (StockDocument::Kind kind : {StockDocument::Receipt, StockDocument::Sale}) {
            StockDocument doc = document(
                kind, QStringLiteral("202401050001"), QStringLiteral("A"),
                {line(QStringLiteral("P1"), "2"), line(QStringLiteral("BAD"), "1"), line(QStringLiteral("P9"), "1")});
            QVERIFY_THROWS_EXCEPTION(db::DatabaseError, test::saveDocument(c, doc));
            QVERIFY(!c.inTransaction());
            QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("5.00"));
            QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P9")), QStringLiteral("missing"));
            QVERIFY(!c.exec(QStringLiteral("select 1 from %1").arg(doc.headerTable())).next());
            QVERIFY(!c.exec(QStringLiteral("select 1 from %1").arg(doc.lineTable())).next());
        }
        CONSISTENT(c);

        // The queue of a failed flush is gone: a later flush writes nothing of it.
        StockPosting posting(c);
        posting.ApplyStockDelta(QStringLiteral("A"), QStringLiteral("BAD"), QStringLiteral("001"),
                                QStringLiteral("001"), qty("1"));
        posting.ApplyStockDelta(QStringLiteral("A"), QStringLiteral("P1"), QStringLiteral("001"), QStringLiteral("001"),
                                qty("1"));
        {
            db::Transaction unit(c);
            QVERIFY_THROWS_EXCEPTION(db::DatabaseError, posting.flush());
        }
        QVERIFY(!posting.hasPending());
        VESTRA_TRY(posting.flush());
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P1")), QStringLiteral("5.00"));
    }

    void negativeStockWarning_data() { test::addBackendRows(); }
    void negativeStockWarning()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend);
        db::Connection &c = database.connection();
        c.exec(QStringLiteral("insert into ys (dh,mc,flag) values ('Y1','黑色',1)"));
        c.exec(QStringLiteral("insert into cm (dh,mc,flag) values ('C1','XL',1)"));
        addStockRow(c, QStringLiteral("A"), QStringLiteral("P1"), -2, {}, QStringLiteral("C1"), QStringLiteral("Y1"));
        addStockRow(c, QStringLiteral("A"), QStringLiteral("P2"), 3);
        addStockRow(c, QStringLiteral("B"), QStringLiteral("P4"), -1);
        addStockRow(c, QStringLiteral("A"), QStringLiteral("P5"), QVariant());
        addStockRow(c, QStringLiteral("A"), QStringLiteral("P6"), 0);

        const QList<StockLine> lines = {line(QStringLiteral("P2"), "1"),
                                        line(QStringLiteral("p1"), "1", QStringLiteral("C1"), QStringLiteral("Y1")),
                                        line(QStringLiteral("P3"), "1"),
                                        line(QStringLiteral("P4"), "1"),
                                        line(QStringLiteral("P5"), "1"),
                                        line(QStringLiteral("P6"), "1"),
                                        line(QStringLiteral("P1"), "2", QStringLiteral("C1"), QStringLiteral("Y1"))};
        const QList<NegativeStockLine> warnings = NegativeStockLines(c, QStringLiteral("A"), lines);
        QCOMPARE(warnings.size(), 2); // each line of a key below zero, in line order
        for (const NegativeStockLine &w : warnings) {
            QCOMPARE(w.item, QStringLiteral("P1"));
            QCOMPARE(w.colourName, QStringLiteral("黑色"));
            QCOMPARE(w.sizeName, QStringLiteral("XL"));
        }
        QVERIFY(NegativeStockLines(c, QStringLiteral("A"), {}).isEmpty());

        // The stock before the save: a sale taking 2 to -3 saves without a
        // warning; the next sale of that key warns.
        addStockRow(c, QStringLiteral("A"), QStringLiteral("P7"), 2);
        StockDocument sale = document(StockDocument::Sale, QStringLiteral("202401050001"), QStringLiteral("A"),
                                      {line(QStringLiteral("P7"), "5")});
        QVERIFY(NegativeStockLines(c, sale.warehouse, sale.lines).isEmpty());
        VESTRA_TRY(test::saveDocument(c, sale));
        QCOMPARE(stockOf(c, QStringLiteral("A"), QStringLiteral("P7")), QStringLiteral("-3.00"));
        QCOMPARE(NegativeStockLines(c, QStringLiteral("A"), {line(QStringLiteral("P7"), "1")}).size(), 1);
    }

    // The consistency rule over a small fixture written directly: every
    // kind of movement, NULL quantities, audit states, missing rows.
    void consistencyRule_data() { test::addBackendRows(); }
    void consistencyRule()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend);
        db::Connection &c = database.connection();
        const QStringList setup = {
            // K1 in A: 2 opening + 5 received (one line NULL) + 3 in - 1 out
            // - 1 sold + 4 audited adjustment + 1 closed one (the unaudited
            // adjustment of 100 does not count) = 13: consistent.
            "insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('A','K1','001','001',13,2)",
            "insert into rkdzb (rkdh,ckdh,flag,checkflag) values ('202401010001','A',0,'2')",
            "insert into rkdcb (rkdh,item,cmdh,ysdh,sl,xh) values ('202401010001','K1','001','001',5,1)",
            "insert into rkdcb (rkdh,item,cmdh,ysdh,sl,xh) values ('202401010001','K1','002','001',null,2)",
            "insert into dbdzb (dbdh,ckdh1,ckdh2,flag,checkflag) values ('202401010001','B','A',1,'1')",
            "insert into dbdcb (dbdh,item,cmdh,ysdh,sl,xh) values ('202401010001','K1','001','001',3,1)",
            "insert into dbdzb (dbdh,ckdh1,ckdh2,flag,checkflag) values ('202401010002','A','B',1,'3')",
            "insert into dbdcb (dbdh,item,cmdh,ysdh,sl,xh) values ('202401010002','K1','001','001',1,1)",
            "insert into xsdzb (xsdh,ckdh,flag,checkflag) values ('202401010001','A',1,'1')",
            "insert into xsdcb (xsdh,item,cmdh,ysdh,sl,xh) values ('202401010001','K1','001','001',1,1)",
            "insert into pdtzzb (tzdh,ckdh,checkflag) values ('202401010001','A','2')",
            "insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl) values ('202401010001',1,'K1','001','001',4)",
            "insert into pdtzzb (tzdh,ckdh,checkflag) values ('202401010002','A','3')",
            "insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl) values ('202401010002',1,'K1','001','001',1)",
            "insert into pdtzzb (tzdh,ckdh,checkflag) values ('202401010003','A','1')",
            "insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl) values ('202401010003',1,'K1','001','001',100)",
            "insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl) values ('202401010003',2,'K4','001','001',7)",
            // B: K1 gave 3 and took 1: -2; its row says 0: listed.
            "insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('B','K1','001','001',0)",
            // K1 size 002 in A: a NULL receipt line and a NULL opening: a row with 0 agrees.
            "insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('A','K1','002','001',0,null)",
            // K2: opening NULL, received 0.1 + 0.2, row 0.3: consistent (no binary-fraction noise);
            // size 002 received 0.2 but its row says 0.25: listed.
            "insert into rkdzb (rkdh,ckdh,flag,checkflag) values ('202401010002','A',1,'1')",
            "insert into rkdcb (rkdh,item,cmdh,ysdh,sl,xh) values ('202401010002','K2','001','001',0.1,1)",
            "insert into rkdcb (rkdh,item,cmdh,ysdh,sl,xh) values ('202401010002','K2','001','002',0.2,2)",
            "insert into rkdcb (rkdh,item,cmdh,ysdh,sl,xh) values ('202401010002','K3','001','001',7,3)",
            "insert into rkdzb (rkdh,ckdh,flag,checkflag) values ('202401010003','A',1,'1')",
            "insert into rkdcb (rkdh,item,cmdh,ysdh,sl,xh) values ('202401010003','K2','001','001',0.2,1)",
            "insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('A','K2','001','001',0.3)",
            "insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('A','K2','001','002',0.25)",
            // K3 received 7 but has no row: listed as missing. K4 has only an
            // unaudited adjustment and no row: not listed.
            // K5: a row with NULL cksl and no documents agrees; K6 with NULL
            // cksl and an opening of 3 does not.
            "insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('A','K5','001','001',null)",
            "insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('A','K6','001','001',null,3)",
        };
        for (const QString &statement : setup)
            VESTRA_TRY(c.exec(statement));

        const QString all = QStringLiteral("A/K2/001/002 cksl 0.25 expected 0.20; "
                                           "A/K3/001/001 cksl 0.00 expected 7.00 (no row); "
                                           "A/K6/001/001 cksl 0.00 expected 3.00; "
                                           "B/K1/001/001 cksl 0.00 expected -2.00");
        QCOMPARE(describe(StockDiscrepancies(c)), all);
        QCOMPARE(describe(StockDiscrepancies(c, QStringLiteral("B"))),
                 QStringLiteral("B/K1/001/001 cksl 0.00 expected -2.00"));
        QCOMPARE(describe(StockDiscrepancies(c, QStringLiteral("Z"))), QString());
    }

    // Eight workstations save, modify and delete receipts, sales and
    // transfers over the same few stock rows at once: no change may be lost
    // or doubled. A save that meets a deadlock or lock wait fails as a whole
    // and is tried again.
    void concurrentSavesLoseNothing()
    {
        VESTRA_REQUIRE_POSTGRES();
        test::TestDatabase database(QStringLiteral("postgresql"));
        test::WorkstationRun run;
        run.warehouses = {QStringLiteral("A"), QStringLiteral("B")};
        for (int k = 0; k < 8; ++k)
            run.keys << line(QStringLiteral("P%1").arg(k), "0", QStringLiteral("001"),
                             QStringLiteral("00%1").arg(k % 3));
        run.keepSome = true;
        run.withTransfers = true;
        test::runWorkstations(database.connectionString(), run);
        QCOMPARE(run.failures.join(QLatin1Char('\n')), QString());
        QVERIFY(run.saves > run.workers * 3);
        db::Connection &c = database.connection();
        CONSISTENT(c);
        // Something was posted: the rule is not trivially met by empty tables.
        QSqlQuery rows = c.exec(QStringLiteral("select count(*) from cpkc"));
        QVERIFY(rows.next() && rows.value(0).toInt() > 0);
        qInfo("%d saves and deletes, %d retried after a deadlock or lock wait", run.saves, run.retries);
    }
};

QTEST_GUILESS_MAIN(TestStockPosting)
#include "tst_stockposting.moc"
