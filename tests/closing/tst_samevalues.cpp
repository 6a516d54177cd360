// One shop, the same documents, run through closing runs, month-end costing
// and closing and the date-range costing on SQLite and on PostgreSQL: every
// value the runs store, in their own tables and in the document lines and
// products they price, is the same on both backends. The prices are chosen
// so that averages, amounts and cost prices run to more places than their
// columns keep.
#include "closing/monthclosing.h"
#include "closing/monthcosting.h"
#include "closing/rangecosting.h"
#include "closing/warehouseclosing.h"
#include "platform/db/connection.h"
#include "platform/db/exactdecimal.h"
#include "tests/support/testdb.h"

#include <QStandardPaths>
#include <QTest>

using namespace vestra;

namespace {

class Shop {
public:
    explicit Shop(const QString &backend) : database(backend), c(database.connection()) {}

    void exec(const QString &sql) { c.exec(sql); }
    void product(const char *item, const char *cbj)
    {
        exec(QStringLiteral("insert into cpda (item,pm,cbj,lsj,zk,flag) values ('%1','%1',%2,99.99,85,1)")
                 .arg(QLatin1String(item), QLatin1String(cbj)));
    }
    // A stock row with its opening stock (期初设定) and current quantity.
    void stockRow(const char *ckdh, const char *item, const char *opening)
    {
        exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('%1','%2','01','01',%3,%3)")
                 .arg(QLatin1String(ckdh), QLatin1String(item), QLatin1String(opening)));
    }
    // One audited document of one line. kind: R receipt, S sale, T transfer
    // (ckdh to ckdh2), A adjustment (sl signed). je is the line amount.
    void document(char kind, const char *dh, const char *date, const char *ckdh, const char *item, const char *sl,
                  const char *dj, const char *je, const char *ckdh2 = "")
    {
        const QString d = QStringLiteral("'2026-%1 10:00:00'").arg(QLatin1String(date));
        const QString no = QLatin1String(dh), ck = QLatin1String(ckdh), it = QLatin1String(item);
        const QString q = QLatin1String(sl), p = QLatin1String(dj), a = QLatin1String(je);
        switch (kind) {
        case 'R':
            exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,flag,checkflag) values ('%1','%2',%3,1,'2')").arg(no, ck, d));
            exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,je,flag,xh) values ('%1','%2','01','01',%3,%4,%5,0,1)")
                     .arg(no, it, q, p, a));
            break;
        case 'S':
            exec(QStringLiteral("insert into xsdzb (xsdh,ckdh,djrq,flag,checkflag) values ('%1','%2',%3,1,'2')").arg(no, ck, d));
            exec(QStringLiteral("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,dj,je,lsj,zk,flag) "
                                "values ('%1',1,'%2','01','01',%3,%4,%5,99.99,85,0)")
                     .arg(no, it, q, p, a));
            break;
        case 'T':
            exec(QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,flag,checkflag) values ('%1','%2','%3',%4,1,'2')")
                     .arg(no, ck, QLatin1String(ckdh2), d));
            exec(QStringLiteral("insert into dbdcb (dbdh,xh,item,cmdh,ysdh,sl,dj,je,flag) values ('%1',1,'%2','01','01',%3,%4,%5,0)")
                     .arg(no, it, q, p, a));
            break;
        case 'A':
            exec(QStringLiteral("insert into pdtzzb (tzdh,ckdh,djrq,checkflag) values ('%1','%2',%3,'2')").arg(no, ck, d));
            exec(QStringLiteral("insert into pdtzcb (tzdh,xh,item,cmdh,ysdh,sl,cbj,je,flag) values ('%1',1,'%2','01','01',%3,%4,%5,0)")
                     .arg(no, it, q, p, a));
            break;
        }
    }

    // Every row of a table, each value as the decimal, date or text it
    // holds, named by its column; sorted, as the tables have no order.
    QStringList rows(const QString &table)
    {
        const QList<db::ColumnInfo> columns = c.columns(table);
        QStringList names;
        for (const db::ColumnInfo &column : columns)
            names.append(column.name);
        QSqlQuery q = c.exec(QStringLiteral("select %1 from %2").arg(names.join(QLatin1Char(',')), table));
        QStringList out;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = q.value(i);
                const QString &type = columns.at(i).type;
                QString text = v.isNull() ? QStringLiteral("NULL")
                               : type == QLatin1String("decimal") || type == QLatin1String("numeric")
                                   ? db::ExactDecimal::fromVariant(v).toString()
                               : type == QLatin1String("datetime") ? DateKey(v)
                                                                   : v.toString().trimmed();
                cells.append(columns.at(i).name + QLatin1Char('=') + text);
            }
            out.append(cells.join(QLatin1Char(' ')));
        }
        out.sort();
        return out;
    }

    test::TestDatabase database;
    db::Connection &c;
};

// Two warehouses with opening stock at archive prices of three places (one
// of them, 3.3335, beyond the column's scale), receipts whose averages do
// not end (3 for 10, 6 for 20.05, 7 for 23.33 …), sales, transfers both ways
// and adjustments up and down, in January and February.
void buildShop(Shop &s)
{
    WriteSystemStartDate(s.c, QDate(2026, 1, 1));
    s.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('W1','总仓',1)"));
    s.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('W2','门店',1)"));
    s.product("A", "7.125");
    s.product("B", "3.3335");
    s.product("C", "2.005");
    s.product("D", "0");
    s.stockRow("W1", "A", "3");
    s.stockRow("W1", "B", "7");
    s.stockRow("W2", "C", "5");
    s.stockRow("W1", "D", "0");
    s.stockRow("W2", "A", "0");
    s.stockRow("W2", "B", "0");
    s.stockRow("W2", "D", "0");
    // January.
    s.document('R', "R01", "01-05", "W1", "A", "3", "3.33", "10");
    s.document('R', "R02", "01-08", "W1", "B", "7", "1.43", "10.01");
    s.document('R', "R03", "01-12", "W1", "A", "6", "3.34", "20.05");
    s.document('R', "R04", "01-20", "W1", "D", "9", "1.11", "10");
    s.document('S', "S01", "01-06", "W1", "A", "2", "84.99", "169.98");
    s.document('S', "S02", "01-10", "W1", "B", "3", "10", "30");
    s.document('S', "S03", "01-14", "W1", "A", "1", "84.99", "84.99");
    s.document('S', "S04", "01-22", "W1", "D", "4", "10", "40");
    s.document('S', "S05", "01-25", "W2", "A", "1", "90", "90");
    s.document('S', "S06", "01-26", "W2", "C", "3", "7.77", "23.31");
    s.document('T', "T01", "01-09", "W1", "A", "2", "84.99", "169.98", "W2");
    s.document('T', "T02", "01-18", "W1", "B", "1", "9.99", "9.99", "W2");
    s.document('A', "A01", "01-11", "W2", "C", "-1", "2.01", "-2.01");
    s.document('A', "A02", "01-13", "W1", "B", "2", "3.33", "6.67");
    // February.
    s.document('R', "R05", "02-03", "W1", "A", "7", "3.33", "23.33");
    s.document('R', "R06", "02-15", "W1", "B", "3", "3.33", "10");
    s.document('R', "R07", "02-16", "W1", "A", "3", "3.67", "11");
    s.document('S', "S07", "02-05", "W1", "A", "3", "84.99", "254.97");
    s.document('S', "S08", "02-12", "W2", "D", "1", "5", "5");
    s.document('S', "S09", "02-18", "W1", "B", "4", "12.5", "50");
    s.document('S', "S10", "02-19", "W2", "A", "1", "80", "80");
    s.document('T', "T03", "02-07", "W1", "D", "2", "1.11", "2.22", "W2");
    s.document('T', "T04", "02-17", "W2", "B", "1", "9.99", "9.99", "W1");
    s.document('A', "A03", "02-08", "W1", "A", "1", "3.33", "3.33");
    s.document('A', "A04", "02-14", "W1", "D", "-1", "1.11", "-1.11");
}

const QList<WarehouseClosing::Warehouse> kWarehouses = {{QStringLiteral("W1"), QStringLiteral("总仓")},
                                                        {QStringLiteral("W2"), QStringLiteral("门店")}};

// The closing runs of both warehouses at a date, each of which must close.
void closeWarehouses(Shop &s, const QDate &date)
{
    for (const ClosingOutcome &outcome : WarehouseClosing(s.c).generate(kWarehouses, date))
        QVERIFY2(outcome.result == ClosingOutcome::Result::Closed, qPrintable(outcome.ckdh + QLatin1Char(' ') + outcome.message));
}

void costAndCloseMonth(Shop &s)
{
    MonthCosting costing(s.c);
    costing.run(costing.nextPeriod());
    MonthClosing closing(s.c);
    closing.run(closing.nextPeriod());
}

// The whole chain: closing runs in the middle and at the end of January,
// January costed and closed, the date-range costing from the first run,
// February costed and closed, a last run and a date-range costing from the
// run of 1 February.
void runChain(Shop &s)
{
    closeWarehouses(s, QDate(2026, 1, 16));
    costAndCloseMonth(s);
    closeWarehouses(s, QDate(2026, 2, 1));
    RangeCosting(s.c).run(QDate(2026, 1, 16), QDate(2026, 2, 20), true);
    costAndCloseMonth(s);
    closeWarehouses(s, QDate(2026, 2, 25));
    RangeCosting(s.c).run(QDate(2026, 2, 1), QDate(2026, 2, 25), false);
}

} // namespace

class TestSameValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void sameShopSameValues_data();
    void sameShopSameValues();

private:
    std::unique_ptr<Shop> m_sqlite;
    std::unique_ptr<Shop> m_postgres;
    bool m_chainFailed = false;
};

void TestSameValues::sameShopSameValues_data()
{
    QTest::addColumn<QString>("table");
    for (const char *table : {"cpykc", "ckyjls", "cbhsls", "ydjqlscbb", "ydjqlsckb", "jzzqbzb", "jzzqbcb", "cpcbb",
                              "xsdcb", "dbdcb", "rkdcb", "pdtzcb", "cpda", "cpkc", "xtcsb", "rkdzb", "xsdzb", "dbdzb",
                              "pdtzzb"})
        QTest::newRow(table) << QString::fromLatin1(table);
}

// Both shops are built and run once, on the first row; each row compares one table.
void TestSameValues::sameShopSameValues()
{
    QFETCH(QString, table);
    VESTRA_REQUIRE_POSTGRES();
    QVERIFY2(!m_chainFailed, "the chain failed on the first row");
    if (!m_sqlite) {
        m_chainFailed = true;
        m_sqlite = std::make_unique<Shop>(QStringLiteral("sqlite"));
        m_postgres = std::make_unique<Shop>(QStringLiteral("postgresql"));
        for (Shop *shop : {m_sqlite.get(), m_postgres.get()}) {
            VESTRA_TRY(buildShop(*shop));
            try {
                runChain(*shop);
            } catch (const MonthEndError &e) {
                QFAIL(qPrintable(e.message()));
            } catch (const RangeCosting::Refused &e) {
                QFAIL(qPrintable(e.message()));
            } catch (const db::DatabaseError &e) {
                QFAIL(qPrintable(e.message()));
            }
            if (QTest::currentTestFailed())
                return;
        }
        m_chainFailed = false;
    }
    const QStringList onSqlite = m_sqlite->rows(table);
    const QStringList onPostgres = m_postgres->rows(table);
    QVERIFY2(!onPostgres.isEmpty(), "the chain left the table empty");
    QCOMPARE(onSqlite, onPostgres);
}

QTEST_GUILESS_MAIN(TestSameValues)
#include "tst_samevalues.moc"
