// The closing runs of the warehouses on both backends, against values worked
// out by hand: a first run and its successor, refusals, a warehouse failing
// in the middle of 全部, deleting runs and the document states of a run.
#include "closing/rangecosting.h"
#include "closing/warehouseclosing.h"
#include "framework/stockposting.h"
#include "platform/db/connection.h"
#include "platform/db/decimal.h"
#include "tests/support/testdb.h"

#include <QFile>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>

using namespace vestra;

namespace {

class Shop {
public:
    explicit Shop(const QString &backend) : database(backend), c(database.connection())
    {
        exec("insert into ck (dh,mc,flag) values ('A','总仓',1)");
        exec("insert into ck (dh,mc,flag) values ('B','门店',1)");
        exec("insert into ck (dh,mc,flag) values ('C','新店',1)");
    }

    void exec(const QString &sql) { c.exec(sql); }
    void exec(const char *sql) { c.exec(QString::fromUtf8(sql)); }
    QVariant value(const QString &sql)
    {
        QSqlQuery q = c.exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    void product(const QString &item, const QString &cbj)
    {
        exec(QStringLiteral("insert into cpda (item,pm,cbj,flag) values ('%1','%1',%2,1)").arg(item, cbj));
    }
    void stockRow(const QString &ckdh, const QString &item, const QString &qckcsl = QStringLiteral("0"),
                  const QString &cksl = QStringLiteral("0"))
    {
        exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('%1','%2','01','01',%3,%4)")
                 .arg(ckdh, item, cksl, qckcsl));
    }
    // One document of one line. kind: R receipt, S sale, T transfer, A adjustment.
    void document(char kind, const QString &dh, const QString &date, const QString &ckdh, const QString &item,
                  const QString &sl, const QString &je, const QString &cbj = QStringLiteral("0"),
                  const QString &state = QStringLiteral("2"), const QString &ckdh2 = {})
    {
        const QString d = QStringLiteral("'") + date + QStringLiteral(" 10:00:00'");
        switch (kind) {
        case 'R':
            exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('%1','%2',%3,'%4')").arg(dh, ckdh, d, state));
            exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,je,dj,xh) values ('%1','%2','01','01',%3,%4,0,1)")
                     .arg(dh, item, sl, je));
            break;
        case 'S':
            exec(QStringLiteral("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('%1','%2',%3,'%4')").arg(dh, ckdh, d, state));
            exec(QStringLiteral("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,je,cbj) values ('%1',1,'%2','01','01',%3,%4,%5)")
                     .arg(dh, item, sl, je, cbj));
            break;
        case 'T':
            exec(QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,checkflag) values ('%1','%2','%3',%4,'%5')")
                     .arg(dh, ckdh, ckdh2, d, state));
            exec(QStringLiteral("insert into dbdcb (dbdh,xh,item,cmdh,ysdh,sl,je,cbj) values ('%1',1,'%2','01','01',%3,%4,%5)")
                     .arg(dh, item, sl, je, cbj));
            break;
        case 'A':
            exec(QStringLiteral("insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('%1','%2',%3,'%4')").arg(dh, ckdh, d, state));
            exec(QStringLiteral("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,je) values ('%1',1,'%2','01','01',%3,%4)")
                     .arg(dh, item, sl, je));
            break;
        }
    }
    // The line of a key in the warehouse's run of that date: its columns as
    // decimals rounded to two places (the columns' own scale on PostgreSQL).
    QStringList line(const QString &ckdh, const QString &date, const QString &item)
    {
        static const char *columns =
            "qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqrkpjj,bqxssl,bqxsje,bqxspjj,bqxscbje,bqtzzjsl,bqtzzjje,bqtzzjcbj,"
            "bqtzjssl,bqtzjsje,bqtzjscbj,bqdbcksl,bqdbckje,bqdbckpjj,bqdbckcbje,bqdbrksl,bqdbrkje,bqdbrkpjj,bqdbrkcbje,"
            "qmkcsl,qmkcpjj,qmkcje";
        QSqlQuery q = c.exec(QStringLiteral("select %1 from jzzqbcb D join jzzqbzb M on D.jzdh=M.jzdh where M.ckdh='%2' "
                                            "and M.djrq='%3 00:00:00' and D.item='%4'")
                                 .arg(QLatin1String(columns), ckdh, date, item));
        QStringList out;
        if (!q.next())
            return out;
        for (int i = 0; i < q.record().count(); ++i)
            out.append(db::Decimal::fromVariant(q.value(i)).roundTo(2).toString());
        return out;
    }
    int runs(const QString &where = QStringLiteral("1=1"))
    {
        return value(QStringLiteral("select count(*) from jzzqbzb where ") + where).toInt();
    }
    QString state(const QString &table, const QString &column, const QString &dh)
    {
        return value(QStringLiteral("select checkflag from %1 where %2='%3'").arg(table, column, dh)).toString().trimmed();
    }

    test::TestDatabase database;
    db::Connection &c;
};

QStringList numbers(std::initializer_list<const char *> values)
{
    QStringList out;
    for (const char *v : values)
        out.append(db::Decimal::parse(QString::fromLatin1(v))->toString());
    return out;
}

} // namespace

class TestClosingRuns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void firstAndNextRun_data() { test::addBackendRows(); }
    void firstAndNextRun();
    void runWithoutLinesClosesLikeFirst_data() { test::addBackendRows(); }
    void runWithoutLinesClosesLikeFirst();
    void refusals_data() { test::addBackendRows(); }
    void refusals();
    void allWarehousesAsEachAlone_data() { test::addBackendRows(); }
    void allWarehousesAsEachAlone();
    void failingWarehouseDoesNotStopOthers_data() { test::addBackendRows(); }
    void failingWarehouseDoesNotStopOthers();
    void numberingAndUniqueRun_data() { test::addBackendRows(); }
    void numberingAndUniqueRun();
    void deleteRuns_data() { test::addBackendRows(); }
    void deleteRuns();
    void documentStates_data() { test::addBackendRows(); }
    void documentStates();
    void rangeCosting_data() { test::addBackendRows(); }
    void rangeCosting();
    void firstRunAgreesWithStockLedger_data() { test::addBackendRows(); }
    void firstRunAgreesWithStockLedger();
    void closingPriceKeptAtTwoPlaces_data() { test::addBackendRows(); }
    void closingPriceKeptAtTwoPlaces();
};

// A first run counts everything before the closing date and opens from the
// opening stock at the archive cost price; the next run opens from its
// closing line by line and counts [previous date, date).
void TestClosingRuns::firstAndNextRun()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    shop.product("P", "10");
    shop.product("Z", "4");
    shop.stockRow("A", "P", "5", "10");
    shop.stockRow("A", "Z");
    shop.document('R', "R1", "2024-01-05", "A", "P", "10", "120");
    shop.document('S', "S1", "2024-01-10", "A", "P", "3", "60", "11");
    shop.document('A', "J1", "2024-01-11", "A", "P", "2", "20");
    shop.document('A', "J2", "2024-01-12", "A", "P", "-1", "-12");
    shop.document('T', "T1", "2024-01-13", "A", "P", "4", "48", "11", "2", "B");
    shop.document('T', "T2", "2024-01-14", "B", "P", "1", "13", "12", "2", "A");
    // On the closing date itself: the next period's.
    shop.document('R', "R2", "2024-02-01", "A", "P", "2", "30");
    shop.document('R', "R3", "2024-02-03", "A", "Z", "2", "30");
    shop.document('S', "S2", "2024-02-04", "A", "Z", "2", "50", "15");

    WarehouseClosing closing(shop.c);
    QString number;
    VESTRA_TRY(number = closing.closeWarehouse("A", "总仓", QDate(2024, 2, 1)));
    QCOMPARE(number, QString("202402010001"));
    // qc 5 at 10; receipts 10/120; sales 3/60 at cost 33; up 2/20; down -1/-12;
    // out 4 at cost 44; in 1 at cost 12. Closing 10, amount 113, price 11.3.
    QCOMPARE(shop.line("A", "2024-02-01", "P"),
             numbers({"5", "10", "50", "10", "120", "12", "3", "60", "20", "33", "2", "20", "10", "-1", "-12", "12", "4",
                      "48", "12", "44", "1", "13", "13", "12", "10", "11.3", "113"}));
    // With no document after the closing date but R2, the line agrees with the stock row.
    QCOMPARE(db::Decimal::fromVariant(shop.value("select qmkcsl from jzzqbcb where item='P'")).toString(),
             db::Decimal::fromVariant(shop.value("select cksl from cpkc where item='P'")).toString());
    QCOMPARE(shop.line("A", "2024-02-01", "Z"), numbers({"0", "4", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                                                          "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                                                          "0"}));

    VESTRA_TRY(closing.closeWarehouse("A", "总仓", QDate(2024, 3, 1)));
    // Opening = the previous closing; R2 dated on the previous closing date counts now.
    // 12 at 143: 143/12 = 11.917 (two places: 11.92).
    QCOMPARE(shop.line("A", "2024-03-01", "P").mid(0, 6), numbers({"10", "11.3", "113", "2", "30", "15"}));
    QCOMPARE(shop.line("A", "2024-03-01", "P").mid(24), numbers({"12", "11.92", "143"}));
    // Bought 2 at 15, sold 2: a closing quantity of 0 takes the receipt price.
    QCOMPARE(shop.line("A", "2024-03-01", "Z").mid(24), numbers({"0", "15", "0"}));
    QCOMPARE(shop.value("select count(*) from jzzqbcb").toInt(), 4);
    QCOMPARE(shop.value("select min(xh) from jzzqbcb where jzdh='202403010001'").toInt(), 1);
    QCOMPARE(shop.value("select max(xh) from jzzqbcb where jzdh='202403010001'").toInt(), 2);
}

// A previous run stored without lines (no stock then): the next run has no
// lower date bound and opens from the opening stock.
void TestClosingRuns::runWithoutLinesClosesLikeFirst()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    shop.product("P", "8");
    WarehouseClosing closing(shop.c);
    VESTRA_TRY(closing.closeWarehouse("C", "新店", QDate(2024, 1, 1)));
    QCOMPARE(shop.runs("ckdh='C'"), 1);
    QCOMPARE(shop.value("select count(*) from jzzqbcb").toInt(), 0);
    shop.stockRow("C", "P", "2");
    shop.document('R', "R1", "2023-12-20", "C", "P", "3", "27");
    VESTRA_TRY(closing.closeWarehouse("C", "新店", QDate(2024, 2, 1)));
    QCOMPARE(shop.line("C", "2024-02-01", "P").mid(0, 5), numbers({"2", "8", "16", "3", "27"}));
    QCOMPARE(shop.line("C", "2024-02-01", "P").mid(24), numbers({"5", "8.6", "43"}));
}

void TestClosingRuns::refusals()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    shop.product("P", "1");
    shop.stockRow("A", "P");
    WarehouseClosing closing(shop.c);
    VESTRA_TRY(closing.closeWarehouse("A", "总仓", QDate(2024, 2, 1)));
    const QString dateRefusal = QStringLiteral("仓库:总仓的结帐日期不能小于上次结帐日期！");
    for (const QDate &date : {QDate(2024, 2, 1), QDate(2024, 1, 15)}) {
        try {
            closing.closeWarehouse("A", "总仓", date);
            QFAIL("a run at the same or an earlier date was stored");
        } catch (const ClosingRefused &refused) {
            QCOMPARE(refused.message(), dateRefusal);
        }
    }
    // An unaudited sale of another warehouse in the period refuses the run.
    shop.document('S', "S1", "2024-02-10", "B", "P", "1", "1", "0", "1");
    try {
        closing.closeWarehouse("A", "总仓", QDate(2024, 3, 1));
        QFAIL("unaudited sales were closed");
    } catch (const ClosingRefused &refused) {
        QCOMPARE(refused.message(),
                 QStringLiteral("上次结帐日期2024-02-01到结帐日期2024-03-01间的销售数据还有未审核，\n"
                                "请将结帐日期前的数据审核后再做结帐!"));
    }
    shop.stockRow("B", "P");
    try {
        closing.closeWarehouse("B", "门店", QDate(2024, 3, 1));
        QFAIL("unaudited sales were closed");
    } catch (const ClosingRefused &refused) {
        QCOMPARE(refused.message(), QStringLiteral("结帐日期2024-03-01前的销售数据还有未审核，\n"
                                                   "请将结帐日期前的数据审核后再做结帐!"));
    }
    QCOMPARE(shop.runs(), 1);
}

// 全部 reads the documents once for every warehouse that closes, each with a
// period of its own. Two like shops, one closing 全部 at each date, the other
// one warehouse after the other: the same outcomes and the same runs, line
// for line. The warehouses start from different places: a previous run with
// lines (A), none (B), a previous run without lines (C), a run later than
// the date (D); an unaudited receipt refuses only the warehouses whose period
// holds it; keys are carried without movement, dropped and added; codes are
// written in other case in some documents.
void TestClosingRuns::allWarehousesAsEachAlone()
{
    QFETCH(QString, backend);
    const QList<WarehouseClosing::Warehouse> all = {{"A", "总仓"}, {"B", "门店"}, {"C", "新店"}, {"D", "外仓"}};
    const auto build = [](Shop &shop) {
        shop.exec("insert into ck (dh,mc,flag) values ('D','外仓',1)");
        for (const char *item : {"P", "Q", "Z", "N"})
            shop.product(item, "3.335");
        shop.stockRow("A", "P", "5");
        shop.stockRow("A", "Q", "2");
        shop.stockRow("A", "Z");
        shop.stockRow("B", "P", "1");
        shop.stockRow("B", "Q");
        shop.stockRow("D", "P", "4");
        shop.document('R', "R1", "2024-01-05", "A", "P", "10", "33.35");
        shop.document('S', "S1", "2024-01-20", "A", "P", "3", "60", "3.335");
        shop.document('R', "R2", "2024-01-21", "b", "p", "7", "20.01");
        shop.document('T', "T1", "2024-01-22", "A", "Q", "1", "9", "3.3", "2", "B");
        shop.document('T', "T2", "2024-01-23", "B", "P", "2", "7", "3.25", "2", "c");
        shop.document('A', "J1", "2024-01-24", "a", "Z", "-1", "-3.34");
        shop.document('A', "J2", "2024-01-25", "B", "Q", "3", "10");
        shop.document('S', "S2", "2024-01-26", "D", "P", "1", "5", "3");
        shop.document('R', "R3", "2024-02-03", "A", "N", "3", "10");
        shop.document('S', "S3", "2024-02-04", "B", "P", "1", "8", "2.86");
        shop.document('T', "T3", "2024-02-05", "C", "P", "1", "4", "3.25", "2", "A");
        shop.document('R', "R4", "2024-02-20", "D", "P", "2", "6.67");
    };
    const auto closeAlone = [&](Shop &shop, const QDate &date) {
        QList<ClosingOutcome> outcomes;
        for (const WarehouseClosing::Warehouse &warehouse : all)
            outcomes += WarehouseClosing(shop.c).generate({warehouse}, date);
        return outcomes;
    };
    const auto closeTogether = [&](Shop &shop, const QDate &date) { return WarehouseClosing(shop.c).generate(all, date); };
    const auto stored = [](Shop &shop) {
        QStringList rows;
        for (const char *sql : {"select * from jzzqbzb order by jzdh", "select * from jzzqbcb order by jzdh,xh"}) {
            QSqlQuery q = shop.c.exec(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells.append(q.value(i).toString().trimmed());
                rows.append(cells.join(QLatin1Char(' ')));
            }
        }
        return rows;
    };
    const auto summary = [](const QList<ClosingOutcome> &outcomes) {
        QStringList out;
        for (const ClosingOutcome &o : outcomes)
            out.append(QStringLiteral("%1 %2 %3 %4 %5").arg(o.ckdh).arg(int(o.result)).arg(o.number).arg(o.lines).arg(o.message));
        return out;
    };

    Shop together(backend), alone(backend);
    QStringList outcomes[2];
    for (Shop *shop : {&together, &alone}) {
        build(*shop);
        WarehouseClosing closing(shop->c);
        VESTRA_TRY(closing.closeWarehouse("A", "总仓", QDate(2024, 1, 15)));
        VESTRA_TRY(closing.closeWarehouse("C", "新店", QDate(2024, 1, 10))); // no stock yet: no lines
        VESTRA_TRY(closing.closeWarehouse("D", "外仓", QDate(2024, 2, 15)));
        shop->stockRow("C", "P", "6");
        shop->stockRow("A", "N", "1");
        // Unaudited before 15 January: in the periods of B and C, not of A.
        shop->document('R', "R9", "2024-01-12", "B", "Q", "1", "1", "0", "1");
        const bool all = shop == &together;
        outcomes[all ? 0 : 1] += summary(all ? closeTogether(*shop, QDate(2024, 2, 1)) : closeAlone(*shop, QDate(2024, 2, 1)));
        shop->exec("update rkdzb set checkflag='2' where rkdh='R9'");
        shop->exec("delete from cpkc where ckdh='A' and item='Z'");
        outcomes[all ? 0 : 1] += summary(all ? closeTogether(*shop, QDate(2024, 3, 1)) : closeAlone(*shop, QDate(2024, 3, 1)));
    }
    QCOMPARE(outcomes[0], outcomes[1]);
    // A closed and the others refused on 1 February (B and C by the receipt,
    // D by its later run); on 1 March all, each from where it stood.
    QCOMPARE(outcomes[0].size(), 8);
    for (int i : {0, 4, 5, 6, 7})
        QVERIFY2(outcomes[0][i].startsWith(QStringLiteral("%1 0 ").arg(QLatin1Char("ABCD"[i % 4]))), qPrintable(outcomes[0][i]));
    for (int i : {1, 2})
        QVERIFY2(outcomes[0][i].contains(QStringLiteral("结帐日期2024-02-01前的入库数据还有未审核")), qPrintable(outcomes[0][i]));
    QVERIFY2(outcomes[0][3].contains(QStringLiteral("外仓的结帐日期不能小于上次结帐日期")), qPrintable(outcomes[0][3]));
    QCOMPARE(stored(together), stored(alone));
    // The lower-case documents count for their warehouse and key: B's first
    // run holds R2's 7 of P, A's run of February J1's -1 of Z.
    QCOMPARE(together.line("B", "2024-03-01", "P").mid(3, 2), numbers({"7", "20.01"}));
    QCOMPARE(together.line("A", "2024-02-01", "Z").mid(13, 2), numbers({"-1", "-3.34"}));
}

// 全部 with one warehouse hitting a database error: the others are stored, the
// failing one is rolled back, reported with its reason and logged once.
void TestClosingRuns::failingWarehouseDoesNotStopOthers()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    shop.product("P", "1");
    shop.product("BAD", "1");
    shop.stockRow("A", "P");
    shop.stockRow("B", "BAD");
    shop.stockRow("C", "P");
    if (shop.c.backend() == db::Backend::SQLite) {
        shop.c.execNative("create trigger refuse_bad before insert on jzzqbcb when new.item='BAD' "
                          "begin select raise(abort,'bad line'); end");
    } else {
        shop.c.execNative("create function refuse_bad() returns trigger language plpgsql as $$ begin "
                          "if new.item='BAD' then raise exception 'bad line'; end if; return new; end $$");
        shop.c.execNative("create trigger refuse_bad before insert on jzzqbcb for each row execute function refuse_bad()");
    }
    const QDate date(2024, 2, 1);
    QFile::remove(WarehouseClosing::failureLogPath(date));
    WarehouseClosing closing(shop.c);
    const QList<ClosingOutcome> outcomes = closing.generate({{"A", "总仓"}, {"B", "门店"}, {"C", "新店"}}, date);
    QCOMPARE(outcomes.size(), 3);
    QVERIFY2(outcomes[0].result == ClosingOutcome::Result::Closed, qPrintable(outcomes[0].message));
    QCOMPARE(int(outcomes[1].result), int(ClosingOutcome::Result::Failed));
    QVERIFY2(outcomes[1].message.contains("bad line"), qPrintable(outcomes[1].message));
    QCOMPARE(int(outcomes[2].result), int(ClosingOutcome::Result::Closed));
    QCOMPARE(outcomes[2].lines, 1);
    QCOMPARE(shop.runs("ckdh='B'"), 0);
    QCOMPARE(shop.runs(), 2);
    QVERIFY(!WarehouseClosing::failureLogPath(date).contains(QLatin1Char(':')));
    QFile log(WarehouseClosing::failureLogPath(date));
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines[0].startsWith(QStringLiteral("仓库:门店　结帐日期：2024-02-01　结帐作业失败！")));
    log.close();
    // A refusal is no failure: nothing more in the log.
    closing.generate({{"A", "总仓"}}, date);
    QVERIFY(log.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
}

// The numbers of one date are shared by the warehouses; a second run of one
// warehouse and date cannot be stored, by any workstation.
void TestClosingRuns::numberingAndUniqueRun()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    WarehouseClosing closing(shop.c);
    VESTRA_TRY(closing.closeWarehouse("A", "总仓", QDate(2024, 2, 1)));
    VESTRA_TRY(closing.closeWarehouse("B", "门店", QDate(2024, 2, 1)));
    QCOMPARE(shop.value("select jzdh from jzzqbzb where ckdh='B'").toString().trimmed(), QString("202402010002"));
    QCOMPARE(closing.nextNumber(QDate(2024, 2, 1)), QString("202402010003"));
    auto other = shop.database.openSecondConnection();
    try {
        other->exec("insert into jzzqbzb(jzdh,ckdh,djrq,checkflag) values ('202402019999','A','2024-02-01 00:00:00','2')");
        QFAIL("a second run of one warehouse and date was stored");
    } catch (const db::DatabaseError &error) {
        QCOMPARE(int(error.category()), int(db::ErrorCategory::DuplicateKey));
    }
    try {
        other->exec("insert into jzzqbzb(jzdh,ckdh,djrq,checkflag) values ('202402010001','C','2024-02-01 00:00:00','2')");
        QFAIL("a run number was used twice");
    } catch (const db::DatabaseError &error) {
        QCOMPARE(int(error.category()), int(db::ErrorCategory::DuplicateKey));
    }
}

void TestClosingRuns::deleteRuns()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    shop.product("P", "1");
    shop.stockRow("A", "P");
    shop.stockRow("B", "P");
    QVERIFY(!WarehouseClosing::deletableDate(QDate(2004, 1, 2)));
    QVERIFY(WarehouseClosing::deletableDate(QDate(2004, 1, 3)));
    WarehouseClosing closing(shop.c);
    closing.generate({{"A", "总仓"}, {"B", "门店"}}, QDate(2024, 2, 1));
    closing.generate({{"A", "总仓"}}, QDate(2024, 3, 1));
    try {
        closing.deleteRuns(QDate(2024, 2, 1), "B");
        QFAIL("a run before the latest date was deleted");
    } catch (const ClosingRefused &refused) {
        QCOMPARE(refused.message(), QStringLiteral("请从最近一个结帐月开始删除数据！"));
    }
    QCOMPARE(closing.deleteRuns(QDate(2024, 3, 1), "A"), 1);
    QCOMPARE(closing.deleteRuns(QDate(2024, 2, 1), "B"), 1);
    QCOMPARE(shop.runs(), 1);
    QCOMPARE(shop.value("select count(*) from jzzqbcb").toInt(), 1);
    QCOMPARE(closing.deleteRuns(QDate(2024, 2, 1), QString()), 1);
    QCOMPARE(shop.value("select count(*) from jzzqbcb").toInt(), 0);
}

// Storing a run closes exactly the warehouse's documents dated before it,
// transfers for both warehouses; deleting it reopens the closed ones.
void TestClosingRuns::documentStates()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    shop.product("P", "1");
    shop.document('R', "R1", "2024-01-31", "A", "P", "1", "1");
    shop.document('R', "R2", "2024-02-01", "A", "P", "1", "1");
    shop.document('R', "R3", "2024-01-05", "B", "P", "1", "1");
    shop.document('S', "S1", "2024-01-05", "A", "P", "1", "1");
    shop.document('T', "T1", "2024-01-05", "B", "P", "1", "1", "0", "2", "A");
    shop.document('T', "T2", "2024-01-05", "B", "P", "1", "1", "0", "2", "C");
    shop.document('A', "J1", "2024-01-05", "A", "P", "1", "1");
    shop.document('A', "J2", "2024-01-06", "A", "P", "1", "1", "0", "1");
    shop.exec("insert into pdzbzb (pddh,ckdh,djrq,checkflag) values ('D1','A','2024-01-05 00:00:00','2')");
    VESTRA_TRY(WarehouseClosing::setDocumentStates(shop.c, "A", QDate(2024, 2, 1), true));
    const auto states = [&] {
        return QStringList{shop.state("rkdzb", "rkdh", "R1"), shop.state("rkdzb", "rkdh", "R2"),
                           shop.state("rkdzb", "rkdh", "R3"), shop.state("xsdzb", "xsdh", "S1"),
                           shop.state("dbdzb", "dbdh", "T1"), shop.state("dbdzb", "dbdh", "T2"),
                           shop.state("pdtzzb", "tzdh", "J1"), shop.state("pdtzzb", "tzdh", "J2"),
                           shop.state("pdzbzb", "pddh", "D1")};
    };
    // An unaudited adjustment has not changed the stock: it is not closed.
    QCOMPARE(states(), QStringList({"3", "2", "2", "3", "3", "2", "3", "1", "3"}));
    VESTRA_TRY(WarehouseClosing::setDocumentStates(shop.c, "A", QDate(2024, 2, 1), false));
    QCOMPARE(states(), QStringList({"2", "2", "2", "2", "2", "2", "2", "1", "2"}));
}

// The date-range costing opens from the run at the start, averages through
// the receipts (a sale takes the average that includes the receipt ending
// its interval) and leaves documents before the start alone.
void TestClosingRuns::rangeCosting()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    shop.product("P", "1");
    shop.stockRow("A", "P", "10");
    RangeCosting costing(shop.c);
    try {
        costing.run(QDate(2024, 1, 1), QDate(2024, 2, 1), true);
        QFAIL("costed without a closing to open from");
    } catch (const RangeCosting::Refused &) {
    }
    WarehouseClosing closing(shop.c);
    VESTRA_TRY(closing.closeWarehouse("A", "总仓", QDate(2024, 1, 1)));
    shop.exec("update jzzqbcb set qmkcsl=10,qmkcpjj=5,qmkcje=50");
    shop.document('S', "S0", "2023-12-20", "A", "P", "1", "1", "1");
    shop.document('S', "S1", "2024-01-05", "A", "P", "3", "30", "0");
    shop.document('R', "R1", "2024-01-10", "A", "P", "10", "80");
    shop.exec("update rkdcb set dj=8 where rkdh='R1'");
    shop.document('T', "T1", "2024-01-12", "A", "P", "1", "0", "0", "2", "B");
    shop.document('S', "S2", "2024-01-15", "A", "P", "2", "20", "0");
    shop.document('R', "R2", "2024-01-20", "A", "P", "5", "50");
    shop.exec("update rkdcb set dj=10 where rkdh='R2'");
    shop.document('S', "S3", "2024-01-25", "A", "P", "1", "10", "0");
    VESTRA_TRY(costing.run(QDate(2024, 1, 1), QDate(2024, 2, 1), true));
    QCOMPARE(shop.value("select count(*) from cpcbb where item='P'").toInt(), 3);
    const auto price = [&](const char *table, const char *column, const char *dh) {
        return db::Decimal::fromVariant(
                   shop.value(QStringLiteral("select cbj from %1 where %2='%3'")
                                  .arg(QLatin1String(table), QLatin1String(column), QLatin1String(dh))))
            .roundTo(2)
            .toString();
    };
    // Opening 10 at 5; R1 10 at 8: 6.5; less S1's 3, R2 5 at 10: (50 + 17 × 6.5) / 22 = 7.2955.
    QCOMPARE(price("xsdcb", "xsdh", "S0"), QString("1")); // before the start: untouched
    QCOMPARE(price("xsdcb", "xsdh", "S1"), QString("6.5"));
    QCOMPARE(price("xsdcb", "xsdh", "S2"), QString("7.3"));
    QCOMPARE(price("dbdcb", "dbdh", "T1"), QString("7.3"));
    QCOMPARE(price("xsdcb", "xsdh", "S3"), QString("7.3"));
    QCOMPARE(db::Decimal::fromVariant(shop.value("select cbj from cpda where item='P'")).roundTo(2).toString(), QString("7.3"));
}

// A first run with no document after its date closes every key at the
// quantity the stock ledger holds, when the ledger agrees with the documents.
void TestClosingRuns::firstRunAgreesWithStockLedger()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    for (const char *item : {"P", "Q", "Z", "W"})
        shop.product(item, "10");
    shop.stockRow("A", "P", "5");
    shop.stockRow("A", "Q");
    shop.stockRow("A", "Z", "3");
    shop.stockRow("A", "W", "2"); // no movement at all
    shop.stockRow("B", "P");
    shop.stockRow("B", "Q", "4");
    shop.document('R', "R1", "2024-01-05", "A", "P", "10", "120");
    shop.document('R', "R2", "2024-01-06", "A", "Q", "6", "60");
    shop.document('S', "S1", "2024-01-10", "A", "P", "3", "60", "11");
    shop.document('S', "S2", "2024-01-11", "A", "Z", "5", "50", "10"); // beyond the stock
    shop.document('A', "J1", "2024-01-12", "A", "Q", "-2", "-20");
    shop.document('T', "T1", "2024-01-13", "A", "P", "4", "48", "11", "2", "B");
    shop.document('T', "T2", "2024-01-14", "B", "Q", "3", "30", "10", "2", "A");
    shop.document('S', "S3", "2024-01-20", "B", "P", "1", "20", "11");

    // The stock rows as the documents make them, as posting would have left them.
    for (const StockDiscrepancy &d : StockDiscrepancies(shop.c))
        shop.exec(QStringLiteral("update cpkc set cksl=%1 where ckdh='%2' and item='%3' and cmdh='%4' and ysdh='%5'")
                      .arg(d.expected.toString(), d.key.ckdh, d.key.item, d.key.cmdh, d.key.ysdh));
    QVERIFY(StockDiscrepancies(shop.c).isEmpty());

    WarehouseClosing closing(shop.c);
    for (const auto &[ckdh, name] : {std::pair{"A", "总仓"}, std::pair{"B", "门店"}}) {
        QString number;
        VESTRA_TRY(number = closing.closeWarehouse(ckdh, name, QDate(2024, 2, 1)));
        const QString ofRun = QStringLiteral(" from jzzqbcb D join cpkc K on K.ckdh='%1' and K.item=D.item and "
                                             "K.cmdh=D.cmdh and K.ysdh=D.ysdh where D.jzdh='%2'")
                                  .arg(QLatin1String(ckdh), number);
        const int stockRows = shop.value(QStringLiteral("select count(*) from cpkc where ckdh='%1'").arg(QLatin1String(ckdh))).toInt();
        QCOMPARE(shop.value("select count(*)" + ofRun).toInt(), stockRows);
        QCOMPARE(shop.value("select count(*) from jzzqbcb where jzdh='" + number + "'").toInt(), stockRows);
        QCOMPARE(shop.value("select count(*)" + ofRun + " and D.qmkcsl<>K.cksl").toInt(), 0);
    }
    QCOMPARE(db::Decimal::fromVariant(shop.value("select cksl from cpkc where ckdh='A' and item='Z'")), db::Decimal(-2));
}

// The closing price is worked out to three places and kept at the column's
// two, halves away from zero: 3.12 / 25 = 0.1248 is 0.125, kept as 0.13,
// while the receipt price, worked out to two places, is 0.12.
void TestClosingRuns::closingPriceKeptAtTwoPlaces()
{
    QFETCH(QString, backend);
    Shop shop(backend);
    shop.product("P", "0");
    shop.stockRow("A", "P", "0", "25");
    shop.document('R', "R1", "2024-01-05", "A", "P", "25", "3.12");
    WarehouseClosing closing(shop.c);
    VESTRA_TRY(closing.closeWarehouse("A", "总仓", QDate(2024, 2, 1)));
    QSqlQuery q = shop.c.exec(QStringLiteral("select bqrkpjj,qmkcpjj from jzzqbcb where item='P'"));
    QVERIFY(q.next());
    QCOMPARE(db::Decimal::fromVariant(q.value(0)).toString(), QStringLiteral("0.12"));
    QCOMPARE(db::Decimal::fromVariant(q.value(1)).toString(), QStringLiteral("0.13"));
}

QTEST_GUILESS_MAIN(TestClosingRuns)
#include "tst_closingruns.moc"
