// The month's costing (moving average) and closing on both backends, against
// values worked out by hand, and the faults they must not have: a failure
// half-way, two runs at once, document states after a deletion.
#include "closing/monthclosing.h"
#include "closing/monthcosting.h"
#include "framework/stockposting.h"
#include "platform/db/connection.h"
#include "platform/db/exactdecimal.h"
#include "tests/support/testdb.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

using namespace vestra;
using db::ExactDecimal;

namespace {

class Shop {
public:
    explicit Shop(const QString &backend) : database(backend), c(database.connection()) {}

    void exec(const QString &sql) { c.exec(sql); }
    QVariant value(const QString &sql)
    {
        QSqlQuery q = c.exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    QString decimal(const QString &sql)
    {
        const QVariant v = value(sql);
        return v.isNull() ? QStringLiteral("NULL") : ExactDecimal::fromVariant(v).toString();
    }
    void product(const QString &item, const QString &cbj)
    {
        exec(QStringLiteral("insert into cpda (item,pm,cbj,flag) values ('%1','%1',%2,1)").arg(item, cbj));
    }
    void stockRow(const QString &ckdh, const QString &item)
    {
        exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('%1','%2','01','01',0,0)")
                 .arg(ckdh, item));
    }
    // One document of one line. kind: R receipt, S sale, T transfer, A adjustment.
    void document(char kind, const QString &dh, const QString &date, const QString &ckdh, const QString &item,
                  const QString &sl, const QString &je, const QString &state = QStringLiteral("2"),
                  const QString &ckdh2 = {})
    {
        const QString d = QStringLiteral("'") + date + QStringLiteral(" 10:00:00'");
        switch (kind) {
        case 'R':
            exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('%1','%2',%3,'%4')").arg(dh, ckdh, d, state));
            exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,je,xh) values ('%1','%2','01','01',%3,%4,1)")
                     .arg(dh, item, sl, je));
            break;
        case 'S':
            exec(QStringLiteral("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('%1','%2',%3,'%4')").arg(dh, ckdh, d, state));
            exec(QStringLiteral("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,je) values ('%1',1,'%2','01','01',%3,%4)")
                     .arg(dh, item, sl, je));
            break;
        case 'T':
            exec(QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,checkflag) values ('%1','%2','%3',%4,'%5')")
                     .arg(dh, ckdh, ckdh2, d, state));
            exec(QStringLiteral("insert into dbdcb (dbdh,xh,item,cmdh,ysdh,sl,je) values ('%1',1,'%2','01','01',%3,%4)")
                     .arg(dh, item, sl, je));
            break;
        case 'A':
            exec(QStringLiteral("insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('%1','%2',%3,'%4')").arg(dh, ckdh, d, state));
            exec(QStringLiteral("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,je) values ('%1',1,'%2','01','01',%3,%4)")
                     .arg(dh, item, sl, je));
            break;
        }
    }
    QString salePrice(const QString &dh) { return decimal(QStringLiteral("select cbj from xsdcb where xsdh='%1'").arg(dh)); }
    QString state(const QString &table, const QString &column, const QString &dh)
    {
        return value(QStringLiteral("select checkflag from %1 where %2='%3'").arg(table, column, dh)).toString().trimmed();
    }
    // The month's row of a key, its columns as decimal text.
    QStringList monthRow(const QString &ny, const QString &ckdh, const QString &item)
    {
        QSqlQuery q = c.exec(QStringLiteral("select qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqxssl,bqxsje,bqxscbje,bqtzzjsl,bqtzzjje,"
                                            "bqtzjssl,bqtzjsje,bqdbcksl,bqdbckje,bqdbrksl,bqdbrkje,qmkcsl,qmkcpjj,qmkcje,js "
                                            "from cpykc where ny='%1' and ckdh='%2' and item='%3'")
                                 .arg(ny, ckdh, item));
        QStringList out;
        if (!q.next())
            return out;
        for (int i = 0; i < 20; ++i)
            out.append(ExactDecimal::fromVariant(q.value(i)).toString());
        return out;
    }
    // Every row of a month, one text line each, in key order.
    QStringList monthRows(const QString &ny)
    {
        QSqlQuery q = c.exec(QStringLiteral("select ckdh,item,cmdh,ysdh,qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqxssl,bqxsje,bqxscbje,"
                                            "bqtzzjsl,bqtzzjje,bqtzjssl,bqtzjsje,bqdbcksl,bqdbckje,bqdbrksl,bqdbrkje,qmkcsl,"
                                            "qmkcpjj,qmkcje from cpykc where ny='%1' order by ckdh,item")
                                 .arg(ny));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 4; ++i)
                cells.append(q.value(i).toString());
            for (int i = 4; i < 23; ++i)
                cells.append(ExactDecimal::fromVariant(q.value(i)).toString());
            out.append(cells.join(QLatin1Char('|')));
        }
        return out;
    }
    // A 4-place average price as the column (two places) stores it, on both
    // backends: rounded on the way in, halves away from zero.
    QString storedPrice(const QString &fourPlaces)
    {
        return ExactDecimal::parse(fourPlaces).rounded(2, ExactDecimal::Rounding::HalfAwayFromZero).toString();
    }

    test::TestDatabase database;
    db::Connection &c;
};

const QString kJan = QStringLiteral("202601");
const QString kFeb = QStringLiteral("202602");

// The first month's shop: one product per case of the costing, stock rows in
// two warehouses. Every expected value below is worked out by hand.
void buildJanuary(Shop &s)
{
    WriteSystemStartDate(s.c, QDate(2026, 1, 1));
    s.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('W1','总仓',1)"));
    s.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('W2','门店',1)"));
    // NONE: no inbound row, valued at the archive price 2.125 → Round(1×2.125,2) = 2.13.
    s.product(QStringLiteral("NONE"), QStringLiteral("2.125"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("NONE"));
    s.document('S', QStringLiteral("S-NONE"), QStringLiteral("2026-01-10"), QStringLiteral("W1"), QStringLiteral("NONE"),
               QStringLiteral("1"), QStringLiteral("5"));
    // ZERO: its only inbound row has quantity 0: archive price 8.
    s.product(QStringLiteral("ZERO"), QStringLiteral("8"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("ZERO"));
    s.document('R', QStringLiteral("R-ZERO"), QStringLiteral("2026-01-05"), QStringLiteral("W1"), QStringLiteral("ZERO"),
               QStringLiteral("0"), QStringLiteral("5"));
    s.document('S', QStringLiteral("S-ZERO"), QStringLiteral("2026-01-20"), QStringLiteral("W1"), QStringLiteral("ZERO"),
               QStringLiteral("2"), QStringLiteral("30"));
    // ONE: one receipt 2 for 6.69, price 3.345 for the whole month. A sale
    // of 1 is Round(3.345,2) = 3.35 (the statement's rounding, halves away);
    // a sale of 2 is 6.69, line price 6.69/2 = 3.345 → 3.34 (the client's,
    // halves to even); the archive gets 3.345 → 3.34.
    s.product(QStringLiteral("ONE"), QStringLiteral("1"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("ONE"));
    s.document('R', QStringLiteral("R-ONE"), QStringLiteral("2026-01-05"), QStringLiteral("W1"), QStringLiteral("ONE"),
               QStringLiteral("2"), QStringLiteral("6.69"));
    s.document('S', QStringLiteral("S-ONE-1"), QStringLiteral("2026-01-03"), QStringLiteral("W1"), QStringLiteral("ONE"),
               QStringLiteral("1"), QStringLiteral("9"));
    s.document('S', QStringLiteral("S-ONE-2"), QStringLiteral("2026-01-20"), QStringLiteral("W1"), QStringLiteral("ONE"),
               QStringLiteral("2"), QStringLiteral("18"));
    // AVG: receipts 01-05 10 for 100, 01-15 10 for 200, 01-25 5 for 40; sales
    // 01-10 5, 01-15 1, 01-20 5, 01-28 1; transfer 01-12 4 to W2.
    //   P=10 Q=10; to 01-15: Q=20 P=(200+10×10)/20=15; sales to 01-15: Q=14;
    //   to 01-25: Q=19 P=(40+14×15)/19=13.157…→13.16; sales to 01-25: Q=14.
    // Sales and the transfer up to 01-15 take 15 (the average with the 01-15
    // receipt), later ones 13.16; the archive 13.16. Had the transfer reduced
    // the quantity, the last average would be 12.81 or so.
    s.product(QStringLiteral("AVG"), QStringLiteral("1"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("AVG"));
    s.stockRow(QStringLiteral("W2"), QStringLiteral("AVG"));
    s.document('R', QStringLiteral("R-AVG-1"), QStringLiteral("2026-01-05"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("10"), QStringLiteral("100"));
    s.document('R', QStringLiteral("R-AVG-2"), QStringLiteral("2026-01-15"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("10"), QStringLiteral("200"));
    s.document('R', QStringLiteral("R-AVG-3"), QStringLiteral("2026-01-25"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("5"), QStringLiteral("40"));
    s.document('S', QStringLiteral("S-AVG-1"), QStringLiteral("2026-01-10"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("5"), QStringLiteral("150"));
    s.document('S', QStringLiteral("S-AVG-2"), QStringLiteral("2026-01-15"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("1"), QStringLiteral("30"));
    s.document('S', QStringLiteral("S-AVG-3"), QStringLiteral("2026-01-20"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("5"), QStringLiteral("150"));
    s.document('S', QStringLiteral("S-AVG-4"), QStringLiteral("2026-01-28"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("1"), QStringLiteral("30"));
    s.document('T', QStringLiteral("T-AVG"), QStringLiteral("2026-01-12"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("W2"));
    // NEG: receipts 01-05 2 for 20, 01-10 1 for 12, 01-20 4 for 48; a sale
    // of 5 on 01-08 drives the running quantity to -2:
    //   P=10 Q=2; to 01-10: Q=3 P=(12+2×10)/3=10.67; sale: Q=-2;
    //   to 01-20: Q=2 P=(48+(-2)×10.67)/2=13.33. Sale 01-08 10.67, 01-25 13.33.
    s.product(QStringLiteral("NEG"), QStringLiteral("1"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("NEG"));
    s.document('R', QStringLiteral("R-NEG-1"), QStringLiteral("2026-01-05"), QStringLiteral("W1"), QStringLiteral("NEG"),
               QStringLiteral("2"), QStringLiteral("20"));
    s.document('R', QStringLiteral("R-NEG-2"), QStringLiteral("2026-01-10"), QStringLiteral("W1"), QStringLiteral("NEG"),
               QStringLiteral("1"), QStringLiteral("12"));
    s.document('R', QStringLiteral("R-NEG-3"), QStringLiteral("2026-01-20"), QStringLiteral("W1"), QStringLiteral("NEG"),
               QStringLiteral("4"), QStringLiteral("48"));
    s.document('S', QStringLiteral("S-NEG-1"), QStringLiteral("2026-01-08"), QStringLiteral("W1"), QStringLiteral("NEG"),
               QStringLiteral("5"), QStringLiteral("100"));
    s.document('S', QStringLiteral("S-NEG-2"), QStringLiteral("2026-01-25"), QStringLiteral("W1"), QStringLiteral("NEG"),
               QStringLiteral("1"), QStringLiteral("20"));
    // ZA: 3 received for 10, all 3 sold: the sale is Round(3×3.33333333333333,2)
    // = 10.00, its line price 3.33, so the closing holds 0 pieces worth 0.01.
    s.product(QStringLiteral("ZA"), QStringLiteral("1"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("ZA"));
    s.document('R', QStringLiteral("R-ZA"), QStringLiteral("2026-01-05"), QStringLiteral("W1"), QStringLiteral("ZA"),
               QStringLiteral("3"), QStringLiteral("10"));
    s.document('S', QStringLiteral("S-ZA"), QStringLiteral("2026-01-06"), QStringLiteral("W1"), QStringLiteral("ZA"),
               QStringLiteral("3"), QStringLiteral("15"));
    // ADJ: an entered (1) adjustment up 3 for 30 and an audited one down 1 for -10.
    s.product(QStringLiteral("ADJ"), QStringLiteral("1"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("ADJ"));
    s.document('A', QStringLiteral("A-ADJ-1"), QStringLiteral("2026-01-07"), QStringLiteral("W1"), QStringLiteral("ADJ"),
               QStringLiteral("3"), QStringLiteral("30"), QStringLiteral("1"));
    s.document('A', QStringLiteral("A-ADJ-2"), QStringLiteral("2026-01-09"), QStringLiteral("W1"), QStringLiteral("ADJ"),
               QStringLiteral("-1"), QStringLiteral("-10"));
    // IDLE: a stock row without any movement. GONE / GONE0: closed with 5 and
    // with 0 pieces, their stock rows deleted before February.
    s.product(QStringLiteral("IDLE"), QStringLiteral("1"));
    s.stockRow(QStringLiteral("W2"), QStringLiteral("IDLE"));
    s.product(QStringLiteral("GONE"), QStringLiteral("1"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("GONE"));
    s.document('R', QStringLiteral("R-GONE"), QStringLiteral("2026-01-05"), QStringLiteral("W1"), QStringLiteral("GONE"),
               QStringLiteral("5"), QStringLiteral("50"));
    s.product(QStringLiteral("GONE0"), QStringLiteral("1"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("GONE0"));
    s.document('R', QStringLiteral("R-GONE0"), QStringLiteral("2026-01-05"), QStringLiteral("W1"), QStringLiteral("GONE0"),
               QStringLiteral("2"), QStringLiteral("20"));
    s.document('S', QStringLiteral("S-GONE0"), QStringLiteral("2026-01-06"), QStringLiteral("W1"), QStringLiteral("GONE0"),
               QStringLiteral("2"), QStringLiteral("30"));
    // A document of February is no part of January.
    s.document('S', QStringLiteral("S-FEB-0"), QStringLiteral("2026-02-01"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("1"), QStringLiteral("30"));
}

// February: AVG opens with W1 9 pieces for 111.04 and W2 4 for 60, 13 for
// 171.04 (P = 13.1569230769231); a receipt 02-15 of 7 for 98: Q=20,
// P=(98+13×13.1569230769231)/20 = 13.452 → 13.45; sales 02-01 1, 02-20 2.
void buildFebruary(Shop &s)
{
    s.exec(QStringLiteral("delete from cpkc where item in ('GONE','GONE0')"));
    s.document('R', QStringLiteral("R-FEB-1"), QStringLiteral("2026-02-15"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("7"), QStringLiteral("98"));
    s.document('S', QStringLiteral("S-FEB-2"), QStringLiteral("2026-02-20"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("2"), QStringLiteral("60"));
}

QStringList row(std::initializer_list<const char *> cells)
{
    QStringList out;
    for (const char *c : cells)
        out.append(QString::fromLatin1(c));
    return out;
}

} // namespace

class TestMonthEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void roundingAgreesOnBothBackends_data() { test::addBackendRows(); }
    void roundingAgreesOnBothBackends();
    void periods();
    void chainFromMonthEnd_data();
    void chainFromMonthEnd();
    void missingProductKeepsCostPrice_data() { test::addBackendRows(); }
    void missingProductKeepsCostPrice();
    void openingStock_data() { test::addBackendRows(); }
    void openingStock();
    void costingCases_data() { test::addBackendRows(); }
    void costingCases();
    void closingCases_data() { test::addBackendRows(); }
    void closingCases();
    void threeMonthChain_data() { test::addBackendRows(); }
    void threeMonthChain();
    void failureHalfWayWritesNothing_data() { test::addBackendRows(); }
    void failureHalfWayWritesNothing();
    void secondRunRefusedWhileOneRuns_data() { test::addBackendRows(); }
    void secondRunRefusedWhileOneRuns();
    void cancelRollsBack_data() { test::addBackendRows(); }
    void cancelRollsBack();
    void deletionRestoresDocumentStates_data() { test::addBackendRows(); }
    void deletionRestoresDocumentStates();
    void refusals_data() { test::addBackendRows(); }
    void refusals();
    void killedRunLeavesMonthCompleteOrUntouched_data() { test::addBackendRows(); }
    void killedRunLeavesMonthCompleteOrUntouched();
};

// Round() in statements takes a value as the decimal it writes and rounds
// halves away from zero on both backends (SQLite's own round() works on the
// binary fraction: 2.675 would give 2.67); the closing's averages round
// halves to even.
void TestMonthEnd::roundingAgreesOnBothBackends()
{
    QFETCH(QString, backend);
    Shop s(backend);
    const struct {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"Round(2.675,2)", "2.68"},
        {"Round(1.005,2)", "1.01"},
        {"Round(-0.125,2)", "-0.13"},
        {"Round(0.1+0.2+0.025,2)", "0.33"},
        {"vestra_div_even(0.125,1,2)", "0.12"},
        {"vestra_div_even(0.135,1,2)", "0.14"},
        {"vestra_div_even(-0.125,1,2)", "-0.12"},
        {"vestra_div_even(111.04,9,4)", "12.3378"},
        {"vestra_div_even(1.0001,2,4)", "0.5"},
        {"vestra_div_even(5,0,4)", "0"},
    };
    for (const auto &c : cases)
        QCOMPARE(s.decimal(QStringLiteral("select ") + QLatin1String(c.expression)), QString::fromLatin1(c.expected));
    // A sum of floating values rounds as its decimal.
    s.exec(QStringLiteral("create table t_round (v numeric(12,3))"));
    for (const char *v : {"0.1", "0.2", "0.005", "1.4"})
        s.exec(QStringLiteral("insert into t_round values (%1)").arg(QLatin1String(v)));
    QCOMPARE(s.decimal(QStringLiteral("select Round(sum(v),2) from t_round")), QStringLiteral("1.71"));
}

void TestMonthEnd::periods()
{
    const struct {
        QDate start;
        QDate end;
        const char *ny;
    } cases[] = {
        {QDate(2026, 1, 1), QDate(2026, 2, 1), "202601"},
        {QDate(2026, 1, 31), QDate(2026, 2, 28), "202601"},
        {QDate(2026, 2, 28), QDate(2026, 3, 28), "202602"},
        {QDate(2028, 1, 30), QDate(2028, 2, 29), "202801"},
        {QDate(2026, 3, 29), QDate(2026, 4, 29), "202603"},
        {QDate(2026, 12, 15), QDate(2027, 1, 15), "202612"},
    };
    for (const auto &c : cases) {
        const MonthPeriod p = MonthPeriod::starting(c.start);
        QCOMPARE(p.end, c.end);
        QCOMPARE(p.ny, QString::fromLatin1(c.ny));
    }
    QVERIFY(!MonthPeriod::starting(QDate()).isValid());
}

void TestMonthEnd::chainFromMonthEnd_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QDate>("start");
    for (const QString &backend : test::testBackends())
        for (const QDate &start : {QDate(2026, 1, 31), QDate(2026, 2, 28), QDate(2026, 3, 29)})
            QTest::newRow(qPrintable(backend + start.toString(QStringLiteral("-yyyy-MM-dd")))) << backend << start;
}

// A shop started at the end of a month (the 31st, the 28th of February)
// costs and closes month after month: each month opens from the one before.
void TestMonthEnd::chainFromMonthEnd()
{
    QFETCH(QString, backend);
    QFETCH(QDate, start);
    Shop s(backend);
    WriteSystemStartDate(s.c, start);
    s.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('W1','总仓',1)"));
    s.product(QStringLiteral("P"), QStringLiteral("10"));
    s.stockRow(QStringLiteral("W1"), QStringLiteral("P"));
    MonthCosting costing(s.c);
    MonthClosing closing(s.c);
    QStringList months;
    for (int m = 0; m < 3; ++m) {
        const MonthPeriod p = costing.nextPeriod();
        QCOMPARE(closing.nextPeriod().start, p.start);
        // Each month: 10 received at 12 on its first day, 4 sold a week later.
        const QString day = p.start.toString(QStringLiteral("yyyy-MM-dd"));
        s.document('R', QStringLiteral("R%1").arg(m), day, QStringLiteral("W1"), QStringLiteral("P"), QStringLiteral("10"),
                   QStringLiteral("120"));
        s.document('S', QStringLiteral("S%1").arg(m), p.start.addDays(7).toString(QStringLiteral("yyyy-MM-dd")),
                   QStringLiteral("W1"), QStringLiteral("P"), QStringLiteral("4"), QStringLiteral("80"));
        VESTRA_TRY(costing.run(p));
        VESTRA_TRY(closing.run(closing.nextPeriod()));
        months.append(p.ny);
    }
    QCOMPARE(months.size(), 3);
    QCOMPARE(months.at(0), start.toString(QStringLiteral("yyyyMM")));
    QCOMPARE(months.at(2), start.addMonths(2).toString(QStringLiteral("yyyyMM")));
    // The third month opens with 12 pieces (6 a month) and closes with 18.
    const QStringList third = s.monthRow(months.at(2), QStringLiteral("W1"), QStringLiteral("P"));
    QCOMPARE(third.value(0), QStringLiteral("12"));
    QCOMPARE(third.value(2), QStringLiteral("144"));
    QCOMPARE(third.value(16), QStringLiteral("18"));
    QCOMPARE(third.value(18), QStringLiteral("216"));
}

// A product missing from the archive, with no receipt in the month, has no
// price to take: its sale keeps the cost price it has, nothing becomes profit.
void TestMonthEnd::missingProductKeepsCostPrice()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    s.stockRow(QStringLiteral("W1"), QStringLiteral("LOST"));
    s.document('S', QStringLiteral("S-LOST"), QStringLiteral("2026-01-12"), QStringLiteral("W1"), QStringLiteral("LOST"),
               QStringLiteral("2"), QStringLiteral("40"));
    s.exec(QStringLiteral("update xsdcb set cbj=7.5 where xsdh='S-LOST'"));
    MonthCosting costing(s.c);
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    QCOMPARE(s.salePrice(QStringLiteral("S-LOST")), QStringLiteral("7.5"));
    QCOMPARE(s.salePrice(QStringLiteral("S-NONE")), QStringLiteral("2.13")); // the archive's product still takes its price
    QCOMPARE(s.state(QStringLiteral("xsdzb"), QStringLiteral("xsdh"), QStringLiteral("S-LOST")), QStringLiteral("3"));
    MonthClosing closing(s.c);
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W1"), QStringLiteral("LOST")).value(7), QStringLiteral("15"));
}

// The first month opens from the opening stock (期初设定) at the archive
// price: costing averages it with the receipts, closing carries it, and the
// month's end equals the stock. A key first stocked later opens from its
// opening stock as well.
void TestMonthEnd::openingStock()
{
    QFETCH(QString, backend);
    Shop s(backend);
    WriteSystemStartDate(s.c, QDate(2026, 1, 1));
    s.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('W1','总仓',1)"));
    s.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('W2','门店',1)"));
    s.product(QStringLiteral("OPEN"), QStringLiteral("10.125"));
    s.exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('W1','OPEN','01','01',2,6)"));
    // W2's stock row spells the code in lower case: the same product to the
    // costing's opening and to the closing's opening price.
    s.exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('W2','open','01','01',4,4)"));
    // W1: 6 opening (60.75 at 10.125), 10 received for 140 on 01-10, 14 sold on 01-20.
    s.document('R', QStringLiteral("R1"), QStringLiteral("2026-01-10"), QStringLiteral("W1"), QStringLiteral("OPEN"),
               QStringLiteral("10"), QStringLiteral("140"));
    s.document('S', QStringLiteral("S0"), QStringLiteral("2026-01-05"), QStringLiteral("W1"), QStringLiteral("OPEN"),
               QStringLiteral("1"), QStringLiteral("20"));
    // S1's line spells it differently again: still W1's product.
    s.document('S', QStringLiteral("S1"), QStringLiteral("2026-01-20"), QStringLiteral("W1"), QStringLiteral("Open"),
               QStringLiteral("13"), QStringLiteral("260"));
    MonthCosting costing(s.c);
    MonthClosing closing(s.c);
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    // Opening 10 for 101.25 (6×10.125 + 4×10.125); the receipt of 01-10:
    // P = (140 + 10×10.125)/20 = 12.0625 → 12.06, for S0 (dated before it,
    // in its interval) and S1 alike. Without the opening it would be 14.
    QCOMPARE(s.salePrice(QStringLiteral("S0")), QStringLiteral("12.06"));
    QCOMPARE(s.salePrice(QStringLiteral("S1")), QStringLiteral("12.06"));
    QCOMPARE(s.decimal(QStringLiteral("select je from ydjqlscbb where ny='202601' and rklx='1'")), QStringLiteral("101.25"));
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    // qc qc-price qc-amount | receipts | sales sl je cost | ... | closing sl price je
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W1"), QStringLiteral("OPEN")),
             row({"6", "10.12", "60.75", "10", "140", "14", "280", "168.84", "0", "0", "0", "0", "0", "0", "0", "0", "2",
                  qPrintable(s.storedPrice(QStringLiteral("15.955"))), "31.91", "0"}));
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W2"), QStringLiteral("OPEN")),
             row({"4", "10.12", "40.5", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "4",
                  qPrintable(s.storedPrice(QStringLiteral("10.125"))), "40.5", "0"}));
    // The month's end is the stock.
    QCOMPARE(s.decimal(QStringLiteral("select sum(qmkcsl) from cpykc where ny='202601'")),
             s.decimal(QStringLiteral("select sum(cksl) from cpkc")));

    // February: a product first stocked with opening stock opens from it (at
    // its archive price 7.125: 3 for 21.375 → 21.38); the others from January.
    s.product(QStringLiteral("NEW"), QStringLiteral("7.125"));
    s.exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('W1','NEW','01','01',3,3)"));
    // OPEN's opening adds January's closing (2 + 4 for 31.91 + 40.5) and a
    // new colour's opening stock spelt another way (5 at the archive price
    // January left, 12.06: 60.3) in one row. W2's stock row now spells the
    // code as January's row does not: still held by January, not counted twice.
    s.exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('W2','Open','02','01',5,5)"));
    s.exec(QStringLiteral("update cpkc set item='OPEN' where ckdh='W2' and cmdh='01'"));
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    const QString febOpening = QStringLiteral(" from ydjqlscbb where ny='202602' and rklx='1' and item='open'");
    QCOMPARE(s.decimal(QStringLiteral("select count(*)") + febOpening), QStringLiteral("1"));
    QCOMPARE(s.decimal(QStringLiteral("select sum(sl)") + febOpening), QStringLiteral("11"));
    QCOMPARE(s.decimal(QStringLiteral("select sum(je)") + febOpening), QStringLiteral("132.71"));
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    QCOMPARE(s.decimal(QStringLiteral("select qckcsl from cpykc where ny='202602' and item='NEW'")), QStringLiteral("3"));
    QCOMPARE(s.decimal(QStringLiteral("select qckcje from cpykc where ny='202602' and item='NEW'")), QStringLiteral("21.38"));
    QCOMPARE(s.decimal(QStringLiteral("select qmkcje from cpykc where ny='202602' and item='NEW'")), QStringLiteral("21.38"));
    QCOMPARE(s.decimal(QStringLiteral("select qckcsl from cpykc where ny='202602' and ckdh='W1' and item='OPEN'")),
             QStringLiteral("2"));
    QCOMPARE(s.decimal(QStringLiteral("select sum(qmkcsl) from cpykc where ny='202602'")),
             s.decimal(QStringLiteral("select sum(cksl) from cpkc")));
}

void TestMonthEnd::costingCases()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    MonthCosting costing(s.c);
    const MonthPeriod jan = costing.nextPeriod();
    QCOMPARE(jan.start, QDate(2026, 1, 1));
    VESTRA_TRY(costing.run(jan, QStringLiteral("一月")));

    const struct {
        const char *dh;
        const char *cbj;
    } sales[] = {
        {"S-NONE", "2.13"},  {"S-ZERO", "8"},     {"S-ONE-1", "3.35"}, {"S-ONE-2", "3.34"}, {"S-AVG-1", "15"},
        {"S-AVG-2", "15"},   {"S-AVG-3", "13.16"}, {"S-AVG-4", "13.16"}, {"S-NEG-1", "10.67"}, {"S-NEG-2", "13.33"},
        {"S-ZA", "3.33"},    {"S-GONE0", "10"},   {"S-FEB-0", "NULL"},
    };
    for (const auto &sale : sales)
        QVERIFY2(s.salePrice(QLatin1String(sale.dh)) == QLatin1String(sale.cbj),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(sale.dh), s.salePrice(QLatin1String(sale.dh)))));
    QCOMPARE(s.decimal(QStringLiteral("select cbj from dbdcb where dbdh='T-AVG'")), QStringLiteral("15"));
    // The archive: untouched without inbound rows or with a quantity of 0,
    // else the last average.
    const struct {
        const char *item;
        const char *cbj;
    } archive[] = {{"NONE", "2.125"}, {"ZERO", "8"}, {"ONE", "3.34"}, {"AVG", "13.16"}, {"NEG", "13.33"}, {"IDLE", "1"}};
    for (const auto &a : archive)
        QCOMPARE(s.decimal(QStringLiteral("select cbj from cpda where item='%1'").arg(QLatin1String(a.item))),
                 QString::fromLatin1(a.cbj));
    // Documents of the month are costed whatever their state; the history
    // keeps the month's movements valued, the work tables are empty.
    QCOMPARE(s.state(QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("A-ADJ-1")), QStringLiteral("3"));
    QCOMPARE(s.state(QStringLiteral("xsdzb"), QStringLiteral("xsdh"), QStringLiteral("S-AVG-1")), QStringLiteral("3"));
    QCOMPARE(s.state(QStringLiteral("xsdzb"), QStringLiteral("xsdh"), QStringLiteral("S-FEB-0")), QStringLiteral("2"));
    QCOMPARE(s.value(QStringLiteral("select csz from xtcsb where dh='009'")).toString(), QStringLiteral("20260201"));
    QCOMPARE(s.value(QStringLiteral("select hsff from cbhsls where ny='202601'")).toString(), QStringLiteral("3"));
    QCOMPARE(s.decimal(QStringLiteral("select je from ydjqlsckb where ny='202601' and dh='S-AVG-3'")),
             QStringLiteral("65.8"));
    QCOMPARE(s.value(QStringLiteral("select count(*) from ydjqlscbb where ny='202601' and item='AVG'")).toInt(), 3);
    QCOMPARE(s.value(QStringLiteral("select count(*) from ydjqcbb")).toInt() + s.value(QStringLiteral("select count(*) from ydjqckb")).toInt(), 0);

    // Costing again after a deletion overwrites the lines' prices.
    VESTRA_TRY(costing.deleteCosting(kJan));
    QCOMPARE(s.salePrice(QStringLiteral("S-ONE-2")), QStringLiteral("3.34")); // prices stay after a deletion
    QCOMPARE(s.value(QStringLiteral("select csz from xtcsb where dh='009'")).toString(), QStringLiteral("20260101"));
    s.exec(QStringLiteral("update rkdcb set je=8 where rkdh='R-ONE'"));
    QCOMPARE(costing.nextPeriod().start, QDate(2026, 1, 1));
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    QCOMPARE(s.salePrice(QStringLiteral("S-ONE-1")), QStringLiteral("4"));
    QCOMPARE(s.salePrice(QStringLiteral("S-ONE-2")), QStringLiteral("4"));
    QCOMPARE(s.value(QStringLiteral("select count(*) from ydjqlsckb where ny='202601'")).toInt(), 13);
}

void TestMonthEnd::closingCases()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    MonthCosting costing(s.c);
    MonthClosing closing(s.c);
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    const MonthPeriod jan = closing.nextPeriod();
    QCOMPARE(jan.ny, kJan);
    VESTRA_TRY(closing.run(jan, QStringLiteral("一月")));

    // Columns: qc qc-price qc-amount | receipts sl je | sales sl je cost |
    // up sl je | down sl je | out sl cost | in sl cost | closing sl price je | js
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W1"), QStringLiteral("AVG")),
             row({"0", "0", "0", "25", "340", "12", "360", "168.96", "0", "0", "0", "0", "4", "60", "0", "0", "9",
                  qPrintable(s.storedPrice(QStringLiteral("12.3378"))), "111.04", "0"}));
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W2"), QStringLiteral("AVG")),
             row({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "4", "60", "4", "15", "60", "0"}));
    // Adjustments count whatever their state: up 3 for 30, down 1 for 10.
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W1"), QStringLiteral("ADJ")),
             row({"0", "0", "0", "0", "0", "0", "0", "0", "3", "30", "1", "10", "0", "0", "0", "0", "2", "10", "20", "0"}));
    // 0 pieces worth 0.01: the closing price is 0.
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W1"), QStringLiteral("ZA")),
             row({"0", "0", "0", "3", "10", "3", "15", "9.99", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0.01", "0"}));
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W2"), QStringLiteral("IDLE")),
             row({"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
    // NEG: 7 received for 80, 6 sold at 10.67×5 + 13.33 = 66.68.
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W1"), QStringLiteral("NEG")),
             row({"0", "0", "0", "7", "80", "6", "120", "66.68", "0", "0", "0", "0", "0", "0", "0", "0", "1",
                  qPrintable(s.storedPrice(QStringLiteral("13.32"))), "13.32", "0"}));
    QCOMPARE(s.value(QStringLiteral("select count(*) from cpykc where ny='202601'")).toInt(), 11);
    QCOMPARE(s.value(QStringLiteral("select bz from ckyjls where ny='202601'")).toString(), QStringLiteral("一月"));

    // February: the opening is January's closing; GONE's row is gone but its 5
    // pieces are carried under its own key; GONE0 closed at 0 is not.
    buildFebruary(s);
    QCOMPARE(costing.nextPeriod().ny, kFeb);
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    QCOMPARE(s.salePrice(QStringLiteral("S-FEB-0")), QStringLiteral("13.45"));
    QCOMPARE(s.salePrice(QStringLiteral("S-FEB-2")), QStringLiteral("13.45"));
    QCOMPARE(s.decimal(QStringLiteral("select cbj from cpda where item='AVG'")), QStringLiteral("13.45"));
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    QCOMPARE(s.monthRow(kFeb, QStringLiteral("W1"), QStringLiteral("GONE")),
             row({"5", "10", "50", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "5", "10", "50", "0"}));
    QVERIFY(s.monthRow(kFeb, QStringLiteral("W1"), QStringLiteral("GONE0")).isEmpty());
    // A previous closing of 0 pieces worth 0.01 opens at price 0.
    QCOMPARE(s.monthRow(kFeb, QStringLiteral("W1"), QStringLiteral("ZA")),
             row({"0", "0", "0.01", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0.01", "0"}));
    // AVG in W1: 9 for 111.04 (price 12.34), 7 received for 98, 3 sold at 13.45.
    QCOMPARE(s.monthRow(kFeb, QStringLiteral("W1"), QStringLiteral("AVG")),
             row({"9", "12.34", "111.04", "7", "98", "3", "90", "40.35", "0", "0", "0", "0", "0", "0", "0", "0", "13",
                  qPrintable(s.storedPrice(QStringLiteral("12.9762"))), "168.69", "0"}));
}

// Cost and close January and February, delete February's closing and
// costing, run both again: the same rows, prices and history.
void TestMonthEnd::threeMonthChain()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    MonthCosting costing(s.c);
    MonthClosing closing(s.c);
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    buildFebruary(s);
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    const QStringList january = s.monthRows(kJan);
    const QStringList february = s.monthRows(kFeb);
    QVERIFY(february.size() > 5);
    const auto prices = [&] {
        QStringList out;
        QSqlQuery q = s.c.exec(QStringLiteral("select xsdh,cbj from xsdcb order by xsdh"));
        while (q.next())
            out.append(q.value(0).toString() + QLatin1Char('=') + ExactDecimal::fromVariant(q.value(1)).toString());
        return out;
    };
    const QStringList linePrices = prices();

    // A costing whose month is closed cannot go; the closing first.
    QVERIFY_THROWS_EXCEPTION(MonthEndError, costing.checkDeletable(kFeb));
    QVERIFY_THROWS_EXCEPTION(MonthEndError, closing.checkDeletable(kJan));
    VESTRA_TRY(closing.deleteClosing(kFeb));
    QVERIFY(s.monthRows(kFeb).isEmpty());
    QCOMPARE(s.monthRows(kJan), january);
    VESTRA_TRY(costing.deleteCosting(kFeb));
    QCOMPARE(closing.nextPeriod().ny, kFeb);
    QCOMPARE(costing.nextPeriod().ny, kFeb);
    s.exec(QStringLiteral("update xsdcb set cbj=0 where xsdh like 'S-FEB%'")); // to see them written again
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    QCOMPARE(s.monthRows(kFeb), february);
    QCOMPARE(prices(), linePrices);

    // The third month: March opens with February's closing.
    s.document('S', QStringLiteral("S-MAR-1"), QStringLiteral("2026-03-05"), QStringLiteral("W1"), QStringLiteral("AVG"),
               QStringLiteral("1"), QStringLiteral("30"));
    const MonthPeriod march = costing.nextPeriod();
    QCOMPARE(march.ny, QStringLiteral("202603"));
    VESTRA_TRY(costing.run(march));
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    // AVG opens with 13 pieces for 168.69 in W1 and 4 for 60 in W2: 17 for
    // 228.69, 13.4523529411765, and the sale of 1 costs 13.45.
    QCOMPARE(s.salePrice(QStringLiteral("S-MAR-1")), QStringLiteral("13.45"));
    QCOMPARE(s.value(QStringLiteral("select count(*) from ckyjls")).toInt(), 3);
    QCOMPARE(s.value(QStringLiteral("select count(*) from cbhsls")).toInt(), 3);
}

// A statement failing at the end of a run (the history row refused by a
// trigger the fixture adds) leaves nothing of the run, and says why.
void TestMonthEnd::failureHalfWayWritesNothing()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    const bool pg = s.c.backend() == db::Backend::PostgreSQL;
    const auto refuse = [&](const QString &table) {
        if (pg) {
            s.c.execNative(QStringLiteral("create or replace function t_refuse() returns trigger language plpgsql as "
                                          "$$ begin raise exception 'refused by the test'; end $$"));
            s.c.execNative(QStringLiteral("create trigger t_refuse before insert on %1 for each row execute function t_refuse()")
                               .arg(table));
        } else {
            s.c.execNative(QStringLiteral("create trigger t_refuse before insert on %1 begin select raise(abort, "
                                          "'refused by the test'); end")
                               .arg(table));
        }
    };
    const auto allow = [&](const QString &table) {
        s.c.execNative(pg ? QStringLiteral("drop trigger t_refuse on %1").arg(table) : QStringLiteral("drop trigger t_refuse"));
    };
    MonthCosting costing(s.c);
    MonthClosing closing(s.c);
    refuse(QStringLiteral("cbhsls"));
    bool failed = false;
    try {
        costing.run(costing.nextPeriod());
    } catch (const db::DatabaseError &e) {
        failed = e.message().contains(QStringLiteral("refused by the test"));
    }
    QVERIFY(failed);
    QCOMPARE(s.salePrice(QStringLiteral("S-AVG-1")), QStringLiteral("NULL"));
    QCOMPARE(s.decimal(QStringLiteral("select cbj from cpda where item='AVG'")), QStringLiteral("1"));
    QCOMPARE(s.state(QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("A-ADJ-1")), QStringLiteral("1"));
    for (const char *table : {"cbhsls", "ydjqcbb", "ydjqckb", "ydjqlscbb", "ydjqlsckb", "cbhsdjzt"})
        QCOMPARE(s.value(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0);
    QVERIFY(s.value(QStringLiteral("select csz from xtcsb where dh='009'")).isNull());
    allow(QStringLiteral("cbhsls"));
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    QCOMPARE(s.salePrice(QStringLiteral("S-AVG-1")), QStringLiteral("15"));

    refuse(QStringLiteral("ckyjls"));
    QVERIFY_THROWS_EXCEPTION(db::DatabaseError, closing.run(closing.nextPeriod()));
    QCOMPARE(s.value(QStringLiteral("select count(*) from cpykc")).toInt(), 0);
    allow(QStringLiteral("ckyjls"));
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    QCOMPARE(s.value(QStringLiteral("select count(*) from cpykc")).toInt(), 11); // no second set of rows
}

// While one workstation runs, another's start is refused with a message;
// the first completes.
void TestMonthEnd::secondRunRefusedWhileOneRuns()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    auto other = s.database.openSecondConnection();
    QString refusal;
    bool tried = false;
    bool saveWaited = false;
    RunControl control([&](const QString &, int, int) {
        if (tried)
            return;
        tried = true;
        try {
            MonthClosing(*other).run(MonthClosing(*other).nextPeriod());
        } catch (const MonthEndError &e) {
            refusal = e.message();
        }
        // A sale saved into the month meanwhile waits for the costing (here
        // until the lock wait ends): it never ends marked costed without a price.
        try {
            db::Transaction save(*other);
            other->exec(QStringLiteral("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('S-LATE','W1','2026-01-30','1')"));
            other->exec(QStringLiteral("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,je) values ('S-LATE',1,'AVG','01','01',1,30)"));
            save.commit();
        } catch (const db::DatabaseError &e) {
            saveWaited = e.category() == db::ErrorCategory::LockTimeout;
        }
    });
    MonthCosting costing(s.c);
    VESTRA_TRY(costing.run(costing.nextPeriod(), {}, control));
    QVERIFY(tried);
    QVERIFY2(refusal.contains(QStringLiteral("其他工作站")), qPrintable(refusal));
    QVERIFY(saveWaited);
    QCOMPARE(s.value(QStringLiteral("select count(*) from xsdzb where xsdh='S-LATE'")).toInt(), 0);
    QCOMPARE(s.value(QStringLiteral("select count(*) from cpykc")).toInt(), 0);
    QCOMPARE(s.salePrice(QStringLiteral("S-AVG-1")), QStringLiteral("15"));
}

void TestMonthEnd::cancelRollsBack()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    for (int at = 1; at <= 4; ++at) {
        int reports = 0;
        RunControl control;
        control.setListener([&](const QString &, int, int) {
            if (++reports == at)
                control.cancel();
        });
        MonthCosting costing(s.c);
        QVERIFY_THROWS_EXCEPTION(MonthEndCancelled, costing.run(costing.nextPeriod(), {}, control));
        QCOMPARE(s.value(QStringLiteral("select count(*) from cbhsls")).toInt(), 0);
        QCOMPARE(s.salePrice(QStringLiteral("S-AVG-1")), QStringLiteral("NULL"));
        QCOMPARE(s.state(QStringLiteral("xsdzb"), QStringLiteral("xsdh"), QStringLiteral("S-AVG-1")), QStringLiteral("2"));
    }
}

// The costing marks an entered adjustment costed (3); deleting the costing
// puts it back to entered (1), not audited (2): the stock never took it, so
// the stock check still agrees and un-auditing it has nothing to take back.
void TestMonthEnd::deletionRestoresDocumentStates()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    // W1's stock rows as the postings left them (entered adjustments post nothing).
    s.exec(QStringLiteral("update cpkc set cksl=-1 where ckdh='W1' and item='ADJ'"));
    MonthCosting costing(s.c);
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    QCOMPARE(s.state(QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("A-ADJ-1")), QStringLiteral("3"));
    s.exec(QStringLiteral("update rkdzb set checkflag='1' where rkdh='R-AVG-1'")); // changed since: gets its remembered state back
    VESTRA_TRY(costing.deleteCosting(kJan));
    QCOMPARE(s.state(QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("A-ADJ-1")), QStringLiteral("1"));
    QCOMPARE(s.state(QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("A-ADJ-2")), QStringLiteral("2"));
    QCOMPARE(s.state(QStringLiteral("xsdzb"), QStringLiteral("xsdh"), QStringLiteral("S-AVG-1")), QStringLiteral("2"));
    QCOMPARE(s.state(QStringLiteral("rkdzb"), QStringLiteral("rkdh"), QStringLiteral("R-AVG-1")), QStringLiteral("2"));
    QCOMPARE(s.value(QStringLiteral("select count(*) from cbhsdjzt")).toInt(), 0);
    bool adjDisagrees = false;
    for (const StockDiscrepancy &d : StockDiscrepancies(s.c, QStringLiteral("W1")))
        adjDisagrees |= d.key.item == QLatin1String("ADJ");
    QVERIFY(!adjDisagrees);
}

void TestMonthEnd::refusals()
{
    QFETCH(QString, backend);
    Shop s(backend);
    MonthCosting costing(s.c);
    MonthClosing closing(s.c);
    // Without a system start date neither runs.
    QVERIFY(!costing.nextPeriod().isValid());
    QVERIFY(!closing.nextPeriod().isValid());
    QVERIFY_THROWS_EXCEPTION(MonthEndError, costing.run(costing.nextPeriod()));
    buildJanuary(s);
    VESTRA_TRY(closing.run(closing.nextPeriod())); // the first closing needs no costing
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    // February's costing needs January closed (it is); February's closing
    // needs February costed.
    buildFebruary(s);
    try {
        closing.run(closing.nextPeriod());
        QFAIL("closing an uncosted month");
    } catch (const MonthEndError &e) {
        QCOMPARE(e.message(), QStringLiteral("年月:202602成本核算数据没有全部核算完成！"));
    }
    VESTRA_TRY(costing.run(costing.nextPeriod()));
    try {
        costing.run(costing.nextPeriod());
        QFAIL("costing a month whose previous month is open");
    } catch (const MonthEndError &e) {
        QCOMPARE(e.message(), QStringLiteral("年月202602数据不存在！"));
    }
    try {
        costing.checkDeletable(kJan);
        QFAIL("deleting other than the latest costing");
    } catch (const MonthEndError &e) {
        QCOMPARE(e.message(), QStringLiteral("必需从最近一笔开始删除！"));
    }
    VESTRA_TRY(closing.run(closing.nextPeriod()));
    try {
        costing.checkDeletable(kFeb);
        QFAIL("deleting the costing of a closed month");
    } catch (const MonthEndError &e) {
        QCOMPARE(e.message(), QStringLiteral("年月：202602仓库月结没有删除！"));
    }
    try {
        closing.checkDeletable(kJan);
        QFAIL("deleting other than the latest closing");
    } catch (const MonthEndError &e) {
        QCOMPARE(e.message(), QStringLiteral("必需从最近一次月结开始删除！"));
    }
}

// A workstation killed at random moments while it costs, closes and deletes
// January again and again: each time the month is costed completely or not at
// all, closed completely or not at all, and can be run on from there.
void TestMonthEnd::killedRunLeavesMonthCompleteOrUntouched()
{
    QFETCH(QString, backend);
    Shop s(backend);
    buildJanuary(s);
    const auto count = [&](const QString &sql) { return s.value(sql).toInt(); };
    const int documents = count(QStringLiteral("select count(*) from xsdzb where djrq<'2026-02-01'"));
    QRandomGenerator random(20261213);
    int killedWhileRunning = 0;
    for (int run = 0; run < 6; ++run) {
        QProcess runner;
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(QStringLiteral(MONTHEND_RUNNER), {s.database.connectionString()});
        QVERIFY2(runner.waitForStarted(), qPrintable(runner.errorString()));
        QVERIFY2(runner.waitForReadyRead(60000), "the runner never finished its first costing");
        QTest::qWait(int(random.bounded(0, 600)));
        if (runner.state() == QProcess::Running)
            ++killedWhileRunning;
        runner.kill();
        runner.waitForFinished();

        const bool costed = count(QStringLiteral("select count(*) from cbhsls")) == 1;
        const bool closed = count(QStringLiteral("select count(*) from ckyjls")) == 1;
        QVERIFY(costed || !closed);
        // Costed: every document of the month marked, the month's movements kept;
        // not costed: every state as it was, nothing kept.
        QCOMPARE(count(QStringLiteral("select count(*) from xsdzb where checkflag='3'")), costed ? documents : 0);
        QCOMPARE(count(QStringLiteral("select count(*) from ydjqlsckb")), costed ? 13 : 0);
        QCOMPARE(count(QStringLiteral("select count(*) from cbhsdjzt")) > 0, costed);
        QCOMPARE(s.state(QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("A-ADJ-1")),
                 costed ? QStringLiteral("3") : QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("select count(*) from ydjqcbb")) + count(QStringLiteral("select count(*) from ydjqckb")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from cpykc")), closed ? 11 : 0);
    }
    QVERIFY(killedWhileRunning >= 3);
    // And the chain goes on from where it was left.
    MonthCosting costing(s.c);
    MonthClosing closing(s.c);
    if (!costing.hasHistory())
        VESTRA_TRY(costing.run(costing.nextPeriod()));
    if (!closing.hasHistory())
        VESTRA_TRY(closing.run(closing.nextPeriod()));
    QCOMPARE(s.salePrice(QStringLiteral("S-AVG-3")), QStringLiteral("13.16"));
    QCOMPARE(s.monthRow(kJan, QStringLiteral("W1"), QStringLiteral("NEG")),
             row({"0", "0", "0", "7", "80", "6", "120", "66.68", "0", "0", "0", "0", "0", "0", "0", "0", "1",
                  qPrintable(s.storedPrice(QStringLiteral("13.32"))), "13.32", "0"}));
}

QTEST_GUILESS_MAIN(TestMonthEnd)
#include "tst_monthend.moc"
