// Cost price maintenance and the cost price history on both backends: the
// new archive cost price of corrected receipts (no other stock, two receipts
// of a product in order, two prices in one receipt, a total stock of 0), an
// update that fails changing nothing, and the conditions of both lists.
#include "closing/costpricemaintenance.h"
#include "closing/ufrmcprkcbjwh.h"
#include "closing/ufrmrptcpcbjlscx.h"
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "tests/support/appfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

using namespace vestra;
using db::ExactDecimal;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Parses Latin-1 text as an exact decimal, so list prices below are compared exactly rather than
// as floating values.
ExactDecimal dec(const char *text)
{
    return ExactDecimal::parse(QString::fromLatin1(text));
}

QString decimalOf(const QString &sql)
{
    return ExactDecimal::fromVariant(ScalarSql(sql)).rounded(3, ExactDecimal::Rounding::HalfEven).toString();
}

// Writes one unaudited receipt (checkflag '1') into warehouse A at 10:00 on the given date. Its
// lines are numbered from 1 in the order given, and the database computes each line's amount as
// sl*dj.
void receipt(const char *rkdh, const char *date, const char *supplier,
             std::initializer_list<std::tuple<const char *, const char *, const char *, const char *>> lines)
{
    exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,khcsdh,checkflag) values ('%1','A','%2 10:00:00','%3','1')")
             .arg(QLatin1String(rkdh), QLatin1String(date), QLatin1String(supplier)));
    // Pre-incremented below, so the first line gets xh 1.
    int xh = 0;
    for (const auto &[item, size, sl, dj] : lines)
        exec(QStringLiteral("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,dj,je) values ('%1',%2,'%3','%4','999',%5,%6,%5*%6)")
                 .arg(QLatin1String(rkdh))
                 .arg(++xh)
                 .arg(QLatin1String(item), QLatin1String(size), QLatin1String(sl), QLatin1String(dj)));
}

// Builds the shop used by every test: warehouse A, category 001 with its child 001001, four
// products, stock rows and receipts R1 to R5, all from supplier S1.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('A','总仓',1)");
    exec("insert into cplb (dh,mc,flag) values ('001','男装',1)");
    exec("insert into cplb (dh,mc,flag) values ('001001','衬衫',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S1','2','甲厂',1)");
    // The supplier's code is also a customer's: receipts still show once, under the supplier.
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S1','1','乙客户',1)");
    // N: bought only by R1 (stock 10, all from it). M: 20 in stock at 5 before
    // R2 (10) and R3 (10) arrived. T: one receipt at two prices.
    exec("insert into cpda (item,pm,cbj,cplb,flag) values ('N','新品',3,'001',1)");
    exec("insert into cpda (item,pm,cbj,cplb,flag) values ('M','衬衫甲',5,'001001',1)");
    exec("insert into cpda (item,pm,cbj,cplb,flag) values ('T','长裤',2,'001',1)");
    // E gets no stock row, so its total stock is 0 when R5 is applied.
    exec("insert into cpda (item,pm,cbj,cplb,flag) values ('E','空货',7,'001',1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('A','N','999','999',10)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('A','M','999','999',40)");
    // T's stock is split over sizes S and L, 4 pieces each, matching R4's two lines.
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('A','T','S','999',4)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl) values ('A','T','L','999',4)");
    receipt("R1", "2024-01-05", "S1", {{"N", "999", "10", "3"}});
    receipt("R2", "2024-01-06", "S1", {{"M", "999", "10", "5"}});
    receipt("R3", "2024-01-07", "S1", {{"M", "999", "10", "5"}});
    receipt("R4", "2024-01-08", "S1", {{"T", "S", "4", "2"}, {"T", "L", "4", "2.5"}});
    receipt("R5", "2024-01-09", "S1", {{"E", "999", "2", "7"}});
    // Rereads every lookup data set after the inserts, so the windows opened later see the new
    // rows.
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

} // namespace

// Each slot whose _data calls addBackendRows runs once for each backend. newCostPrice has its own
// rows and needs no database.
class TestCostPrice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newCostPrice_data();
    void newCostPrice();
    void updateThroughWindow_data() { test::addBackendRows(); }
    void updateThroughWindow();
    void failedUpdateChangesNothing_data() { test::addBackendRows(); }
    void failedUpdateChangesNothing();
    void historyConditions_data() { test::addBackendRows(); }
    void historyConditions();
};

void TestCostPrice::newCostPrice_data()
{
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("expected");
    // Stock equals the receipt quantity, so no other stock carries the old cost 3: (10-10)×3 +
    // 10×4.2 over 10 gives 4.2.
    QTest::newRow("no other stock") << "10" << "3" << "10" << "4.2" << "4.2";
    // 30 other pieces at 5 plus 10 at 6: (150+60)/40 = 5.25.
    QTest::newRow("averaged") << "40" << "5" << "10" << "6" << "5.25";
    // A total stock of 0 gives the receipt price instead of a division by zero.
    QTest::newRow("no stock at all") << "0" << "5" << "10" << "6.5" << "6.5";
    // 2.0025 lies exactly halfway at 3 places and rounds to the even 2.002.
    QTest::newRow("halves to even") << "1" << "0" << "1" << "2.0025" << "2.002";
}

void TestCostPrice::newCostPrice()
{
    QFETCH(QString, stock);
    QFETCH(QString, cost);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, expected);
    QCOMPARE(CostPriceMaintenance::newCostPrice(ExactDecimal::parse(stock), ExactDecimal::parse(cost),
                                                ExactDecimal::parse(quantity), ExactDecimal::parse(price))
                 .toString(),
             expected);
}

// Registers the maintenance window in forminfo and gives the admin group every right on it, so
// every button is available.
void TestCostPrice::updateThroughWindow()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    exec("insert into forminfo (formno,name,funcno,menu_order) values ('frmCPRKCBJWH','货品入库成本价维护','02','02-09')");
    exec("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,pother1,"
         "pother2,pother3,flag) values ('admin','frmCPRKCBJWH',1,1,1,1,1,1,1,1,1,1,1,'2')");
    auto *window = qobject_cast<TfrmCPRKCBJWH *>(app.openForm(QStringLiteral("frmCPRKCBJWH")));
    QVERIFY(window);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnChangeRKandHP")));
    // Before any search the list is empty, and the update refuses with this message.
    QCOMPARE(app.messages().texts(), QStringList({"请先选择要更改的入库单数据!"}));

    // The category box selects that category exactly, not its sub-categories.
    window->BtnEdtCPLB->setPicked(QStringLiteral("001"), QStringLiteral("男装"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSearch")));
    // Category 001 matches exactly: N, T's two lines and E. M belongs to 001001 and is left out.
    QCOMPARE(window->ADOCPRKCBJ->recordCount(), 4); // N, T twice, E
    window->BtnEdtCPLB->clear();
    // A month of 13 is refused with the start-date message.
    window->DateEdt1->setText(QStringLiteral("2024-13-01"));
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSearch")));
    QCOMPARE(app.messages().texts(), QStringList({"开始日期输入错误！"}));
    window->DateEdt1->clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSearch")));
    db::DataSet *list = window->ADOCPRKCBJ;
    // With no conditions the list holds all five receipts, with R4 counted twice for its two
    // lines.
    QCOMPARE(list->recordCount(), 6);
    // S1 is both a supplier and a customer, and every row shows the supplier's name.
    for (int row = 0; row < list->recordCount(); ++row)
        QCOMPARE(list->value(row, list->fieldByName(QStringLiteral("csmc"))->index()).toString(), QStringLiteral("甲厂"));
    // Corrected prices: N 4.2; M 6 in R2 and 7 in R3; T's first row 3 (its last row keeps 2.5).
    const auto setPrice = [list](const char *rkdh, const char *dj, const char *newPrice) {
        // Picks the first row matching both the receipt number and its current price. For R4 and
        // price 2 this is size S, since L is at 2.5. The number is trimmed before comparing, and
        // each edit is posted before the next row is searched.
        int found = -1;
        for (int row = 0; row < list->recordCount() && found < 0; ++row)
            if (list->value(row, list->fieldByName(QStringLiteral("rkdh"))->index()).toString().trimmed() == QLatin1String(rkdh)
                && ExactDecimal::fromVariant(list->value(row, list->fieldByName(QStringLiteral("dj"))->index())) == dec(dj))
                found = row;
        QVERIFY(found >= 0);
        list->setCurrentRow(found);
        list->edit();
        list->fieldByName(QStringLiteral("dj"))->setAsString(QString::fromLatin1(newPrice));
        list->post();
    };
    setPrice("R1", "3", "4.2");
    setPrice("R2", "5", "6");
    setPrice("R3", "5", "7");
    setPrice("R4", "2", "3");
    app.messages().clear();
    // Queues the Yes answer before the click, because the confirmation is asked during the click.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnChangeRKandHP")));
    // The confirmation is the first message, so the texts are checked from the front.
    QCOMPARE(app.messages().texts().first(),
             QStringLiteral("确实更新货品的成本数据，同时更新相应入库单据状态为已审核及入库单价！"));
    // No other stock: the receipt price.
    QCOMPARE(decimalOf("select cbj from cpda where item='N'"), QString("4.2"));
    // R2: (30×5 + 10×6)/40 = 5.25; R3 from there: (30×5.25 + 10×7)/40 = 5.688 (5.6875 to even).
    QCOMPARE(decimalOf("select cbj from cpda where item='M'"), QString("5.688"));
    // Every line of T in R4 takes the price of its last row, 2.5.
    QCOMPARE(decimalOf("select max(dj) from rkdcb where rkdh='R4'"), QString("2.5"));
    QCOMPARE(decimalOf("select min(dj) from rkdcb where rkdh='R4'"), QString("2.5"));
    // All 8 pieces of R4 now at 2.5 give 8 × 2.5 = 20.
    QCOMPARE(decimalOf("select sum(je) from rkdcb where rkdh='R4'"), QString("20"));
    // E has no stock at all: the receipt price, not a division by 0.
    QCOMPARE(decimalOf("select cbj from cpda where item='E'"), QString("7"));
    // All five receipts end audited, including E's, whose price was not edited.
    QCOMPARE(count("select count(*) from rkdzb where checkflag='2'"), 5);
    // The audited receipts leave the list: nothing can be applied twice.
    QCOMPARE(list->recordCount(), 0);
}

// A trigger refuses any update of product T's archive row. Applying N and T together must then
// leave N's price, R1's line and every receipt state as they were, so the update is undone as a
// whole.
void TestCostPrice::failedUpdateChangesNothing()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    db::Connection &c = app.connection();
    // SQLite's trigger can raise inline; PostgreSQL needs a plpgsql function for the trigger to
    // call.
    if (c.backend() == db::Backend::SQLite) {
        c.execNative(QStringLiteral("create trigger refuse_t before update on cpda when new.item='T' "
                                    "begin select raise(abort,'archive locked'); end"));
    } else {
        c.execNative(QStringLiteral("create function refuse_t() returns trigger language plpgsql as $$ begin "
                                    "if new.item='T' then raise exception 'archive locked'; end if; return new; end $$"));
        c.execNative(QStringLiteral("create trigger refuse_t before update on cpda for each row execute function refuse_t()"));
    }
    try {
        // Reaching the next line means no error was thrown, and the test fails.
        CostPriceMaintenance(c).apply({{"R1", "N", dec("4.2")}, {"R4", "T", dec("3")}});
        QFAIL("the failing update was reported as done");
    } catch (const db::DatabaseError &error) {
        // The refusal text is looked for in the server text and in the message together, and the
        // message is printed if it is missing.
        QVERIFY2(QString(error.serverText() + error.message()).contains(QStringLiteral("archive locked")), qPrintable(error.message()));
    }
    QCOMPARE(decimalOf("select cbj from cpda where item='N'"), QString("3"));
    QCOMPARE(decimalOf("select dj from rkdcb where rkdh='R1'"), QString("3"));
    QCOMPARE(count("select count(*) from rkdzb where checkflag='2'"), 0);
}

// Adds four cost-history rows (N, M and T twice with different notes), then checks the row count
// for each combination of item range, category range and cost kind.
void TestCostPrice::historyConditions()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    exec("insert into cpcbb (item,djrq,sl,cbj,cbje,bz) values ('N','2024-01-01 00:00:00',1,3,3,'期初成本')");
    exec("insert into cpcbb (item,djrq,sl,cbj,cbje,bz) values ('M','2024-01-06 00:00:00',10,5,50,'入库成本')");
    exec("insert into cpcbb (item,djrq,sl,cbj,cbje,bz) values ('T','2024-01-08 00:00:00',8,2,16,'入库成本')");
    exec("insert into cpcbb (item,djrq,sl,cbj,cbje,bz) values ('T','2024-01-09 00:00:00',1,2,2,'调整成本')");
    auto *window = qobject_cast<TfrmRptCPCBJLSCX *>(app.openForm(QStringLiteral("frmRptCPCBJLSCX")));
    QVERIFY(window);
    // Only runs the search; each case reads the count from MasterQuery.
    const auto rows = [window] {
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSearch")));
    };
    struct Case {
        const char *hh1, *hh2, *lb1, *lb2;
        int kind;
        int expected;
    };
    // A single item bound, from or to, keeps T's two rows. N to T keeps N and both T rows but not
    // M. Category 001 as the lower bound keeps all four, and 001001 as the upper bound keeps only
    // M. Kind index 2 keeps two rows and 3 keeps one, while 0 and -1 (nothing chosen) keep all
    // four.
    const Case cases[] = {
        {"", "", "", "", -1, 4},      {"T", "", "", "", -1, 2},     {"", "T", "", "", -1, 2},
        {"N", "T", "", "", -1, 3},    {"", "", "001", "", -1, 4},   {"", "", "", "001001", -1, 1},
        {"", "", "", "", 2, 2},       {"", "", "", "", 3, 1},       {"", "", "", "", 0, 4},
    };
    for (const Case &c : cases) {
        // The item boxes are given text only, with an empty code; the category boxes get the same
        // value as code and text.
        window->edthh1->setPicked(QString(), QLatin1String(c.hh1));
        window->edthh2->setPicked(QString(), QLatin1String(c.hh2));
        window->edtlb1->setPicked(QLatin1String(c.lb1), QLatin1String(c.lb1));
        window->edtlb2->setPicked(QLatin1String(c.lb2), QLatin1String(c.lb2));
        window->CmbBoxCBLX->setCurrentIndex(c.kind);
        rows();
        QVERIFY2(window->MasterQuery->recordCount() == c.expected,
                 qPrintable(QStringLiteral("%1-%2 %3-%4 kind %5: %6 rows")
                                .arg(QLatin1String(c.hh1), QLatin1String(c.hh2), QLatin1String(c.lb1), QLatin1String(c.lb2))
                                .arg(c.kind)
                                .arg(window->MasterQuery->recordCount())));
    }
    // With the stock-adjustment box unchecked, the export title must leave out the phrase that
    // includes adjustments.
    window->ChkKCTZ->setChecked(false);
    rows();
    // The title opens with the report's name, the conditions heading and the last closing date
    // line.
    QVERIFY(window->ExportTitle().startsWith(QStringLiteral("货品成本价历史查询\n数据产生的条件:\n上次结帐日期:")));
    QVERIFY(!window->ExportTitle().contains(QStringLiteral("包含库存调整单")));
}

QTEST_MAIN(TestCostPrice)
#include "tst_costprice.moc"
