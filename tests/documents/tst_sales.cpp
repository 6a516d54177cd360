// The sales document and its profit dialog through their windows, opened
// from the menu's dispatcher on a fresh database: prices and their
// arithmetic, the minimum-price warning, gifts, the negative-stock question,
// the customer and salesperson boxes, the clerk at the counter working from
// the keyboard, and the stock left consistent after every save.
#include "app/ufrmmain.h"
#include "common/captions.h"
#include "common/shopsettings.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "documents/salecounter.h"
#include "documents/saledefaults.h"
#include "documents/ufrmxsd.h"
#include "documents/ufrmxslr.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "framework/ufrmpublicsearch.h"
#include "masterdata/ufrmkhda.h"
#include "masterdata/ufrmygda.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::sharePartnerCodes;
using vestra::test::queryText;

namespace {

// Warehouse 01 with a customer, a supplier, two salespeople (one who does
// not sell) and products: P200 (retail 200, standard discount 80, cost 100,
// minimum price 155) in size S and colour 红 with 2 in stock under barcode
// 6900200; Q100 (retail 100, no discount set, no cost) without sizes or
// colours, 10 in stock under barcode 6900100; Z000 without a retail price.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','1','客户乙',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    exec("insert into ygda (dh,mc,ywyflag,flag) values ('Y01','王销售',1,1)");
    exec("insert into ygda (dh,mc,ywyflag,flag) values ('Y02','李仓管',0,1)");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,zdsj,gysdh,flag) values ('P200','羊毛衫','001',100,200,80,155,'S001',1)");
    exec("insert into cpda (item,pm,dwdh,lsj,flag) values ('Q100','袜子','004',100,1)");
    exec("insert into cpda (item,pm,dwdh,cbj,flag) values ('Z000','样品','001',5,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','P200','Z01','C01',2,2,'6900200')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','Q100','999','999',10,10,'6900100')");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

QString stock(const QString &item)
{
    return queryText(QStringLiteral("select cksl from cpkc where ckdh='01' and item='%1'").arg(item));
}

db::Field *header(Tfrmxsd *window, const char *name)
{
    return window->MastData->fieldByName(QLatin1String(name));
}

db::Field *line(Tfrmxsd *window, const char *name)
{
    return window->Detaildata->fieldByName(QLatin1String(name));
}

QString money(Tfrmxsd *window, const char *name)
{
    const db::Field *field = line(window, name);
    return field->isNull() ? QStringLiteral("null") : field->asDecimal().toString();
}

// lsj/zk/dj/je of the current line.
QString prices(Tfrmxsd *window)
{
    return QStringLiteral("%1/%2/%3/%4").arg(money(window, "lsj"), money(window, "zk"), money(window, "dj"), money(window, "je"));
}

Tfrmxsd *openSale(AppFixture &app)
{
    return qobject_cast<Tfrmxsd *>(app.openForm(QStringLiteral("frmxsd")));
}

void startSale(Tfrmxsd *window)
{
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    QVERIFY(window->MastData->isEditing());
    header(window, "ckdh")->setAsString(QStringLiteral("01"));
    header(window, "khcsdh")->setAsString(QStringLiteral("K001"));
}

// 增行, the product typed, the line stored.
void typeLine(Tfrmxsd *window, const QString &item, const QString &size, const QString &colour, int quantity)
{
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    line(window, "item")->setAsString(item);
    line(window, "cmdh")->setAsString(size);
    line(window, "ysdh")->setAsString(colour);
    line(window, "sl")->setAsDecimal(db::Decimal(quantity));
    window->Detaildata->post();
}

void scan(Tfrmxsd *window, const QString &barcode)
{
    window->cxDBTextEdit4->setFocus();
    QTest::keyClicks(window->cxDBTextEdit4, barcode);
    QTest::keyClick(window->cxDBTextEdit4, Qt::Key_Return);
}

QStringList storedLines(const QString &number)
{
    const auto rows = OpenSql(QStringLiteral("select xh,item,sl,dj,je,flag from xsdcb where xsdh=:n order by xh"),
                              {{QStringLiteral("n"), number}});
    QStringList result;
    for (rows->first(); !rows->eof(); rows->next())
        result << QStringLiteral("%1 %2 %3@%4=%5%6")
                      .arg(rows->field(0)->asString(), rows->field(1)->asString(), rows->field(2)->asDecimal().toString(),
                           rows->field(3)->asDecimal().toString(), rows->field(4)->asDecimal().toString(),
                           rows->field(5)->asInteger() ? QStringLiteral(" gift") : QString());
    return result;
}

bool noDiscrepancies()
{
    const QList<StockDiscrepancy> found = StockDiscrepancies(SharedConnection());
    for (const StockDiscrepancy &d : found)
        qWarning() << d.key.ckdh << d.key.item << d.key.cmdh << d.key.ysdh << d.cksl.toString() << d.expected.toString();
    return found.isEmpty();
}

const QString BelowMinimum = QStringLiteral("销售单价低于最低售价!");

} // namespace

class TestSales : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pricesGiftsAndSave_data() { test::addBackendRows(); }
    void pricesGiftsAndSave();
    void defaultPriceIsMoney_data() { test::addBackendRows(); }
    void defaultPriceIsMoney();
    void negativeStockQuestion_data() { test::addBackendRows(); }
    void negativeStockQuestion();
    void customerAndSalesperson_data() { test::addBackendRows(); }
    void customerAndSalesperson();
    void partnerNamesOfTheirKind_data() { test::addBackendRows(); }
    void partnerNamesOfTheirKind();
    void profitDialog_data() { test::addBackendRows(); }
    void profitDialog();
    void clerkAtTheCounter();
    void saleDefaults_data() { test::addBackendRows(); }
    void saleDefaults();
    void counterPanelByKeyboard_data() { test::addBackendRows(); }
    void counterPanelByKeyboard();
    void reachableFromEverywhere();
};

void TestSales::pricesGiftsAndSave()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmxsd *window = openSale(app);
    QVERIFY(window);
    startSale(window);

    // A new line starts at zero; the product brings retail price, discount,
    // discounted price and cost. 160 is above the minimum of 155: no warning.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    QCOMPARE(prices(window), QStringLiteral("0/0/0/0"));
    QCOMPARE(money(window, "sl"), QStringLiteral("0"));
    line(window, "item")->setAsString("P200");
    line(window, "cmdh")->setAsString("Z01");
    line(window, "ysdh")->setAsString("C01");
    line(window, "sl")->setAsDecimal(db::Decimal(1));
    QCOMPARE(prices(window), QStringLiteral("200/80/160/160"));
    QCOMPARE(money(window, "cbj"), QStringLiteral("100"));
    QCOMPARE(app.messages().texts(), QStringList());

    // Typed 150: the discount follows, and the price is below the minimum.
    line(window, "dj")->setAsString("150");
    QCOMPARE(prices(window), QStringLiteral("200/75/150/150"));
    QCOMPARE(app.messages().texts(), QStringList{BelowMinimum});
    // The discount moves the price below the minimum without a word, as
    // does an amount.
    app.messages().clear();
    line(window, "zk")->setAsString("70");
    QCOMPARE(prices(window), QStringLiteral("200/70/140/140"));
    line(window, "je")->setAsString("120");
    QCOMPARE(prices(window), QStringLiteral("200/60/120/120"));
    QCOMPARE(app.messages().texts(), QStringList());
    window->Detaildata->post();

    // A product without a retail price keeps its discount when the price is typed.
    typeLine(window, "Z000", "999", "999", 2);
    window->Detaildata->edit();
    QCOMPARE(prices(window), QStringLiteral("0/0/0/0"));
    line(window, "zk")->setAsString("90");
    line(window, "dj")->setAsString("8");
    QCOMPARE(prices(window), QStringLiteral("0/90/8/16"));
    window->Detaildata->post();

    // The same product, size and colour again, as a gift: nothing charged.
    typeLine(window, "P200", "Z01", "C01", 1);
    window->Detaildata->edit();
    line(window, "flag")->setAsBool(true);
    QCOMPARE(prices(window), QStringLiteral("200/0/0/0"));
    window->Detaildata->post();
    QCOMPARE(app.messages().texts(), QStringList()); // a gift's price of 0 is no price below the minimum

    // A line at price 0 that is no gift is refused at save.
    typeLine(window, "Q100", "999", "999", 1);
    QCOMPARE(prices(window), QStringLiteral("100/0/0/0"));
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{"货品名称：袜子 单价不能为零，请修改后再保存！"});
    QVERIFY(window->MastData->isEditing());
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelRow")));

    // Saved: both P200 lines leave the stock, the gift included. Z000 was
    // never stocked and P200 at 120 sells below its minimum price: the sale
    // asks about both first.
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes).answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(),
             (QStringList{"下列货品的库存不足，保存后库存将小于零：\n货品型号:Z000 颜色: 尺码: 库存0，本单销售2\n是否继续保存？",
                          "下列货品的销售单价低于成本价或最低售价：\n第1行 P200 羊毛衫 单价120.00，低于最低售价155.00\n"
                          "是否继续保存？"}));
    QVERIFY(!window->MastData->isEditing());
    const QString number = header(window, "xsdh")->asString();
    QCOMPARE(storedLines(number), (QStringList{"1 P200 1@120=120", "2 Z000 2@8=16", "3 P200 1@0=0 gift"}));
    QCOMPARE(stock("P200"), QStringLiteral("0"));
    QCOMPARE(stock("Z000"), QStringLiteral("-2"));
    QCOMPARE(queryText("select tm from cpkc where ckdh='01' and item='Z000'"), QString());
    QVERIFY(noDiscrepancies());

    // An edited line loses its price reduction; a line only looked at keeps it.
    exec(QStringLiteral("update xsdcb set zj=5 where xsdh='%1'").arg(number));
    window->MastData->refresh();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    window->Detaildata->setRecNo(2);
    window->Detaildata->edit();
    line(window, "sl")->setAsDecimal(db::Decimal(3));
    window->Detaildata->post();
    app.messages().answer(forms::Answer::Yes); // Z000 stands at -2 now
    app.messages().answer(forms::Answer::Yes); // P200 at 120 still
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(queryText(QStringLiteral("select zj from xsdcb where xsdh='%1' and xh=2").arg(number)), QStringLiteral("0"));
    QCOMPARE(queryText(QStringLiteral("select zj from xsdcb where xsdh='%1' and xh=1").arg(number)), QStringLiteral("5"));
    QCOMPARE(stock("Z000"), QStringLiteral("-3"));

    // Deleted: the stock comes back.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(count(QStringLiteral("select count(*) from xsdcb where xsdh='%1'").arg(number)), 0);
    QCOMPARE(stock("P200"), QStringLiteral("2"));
    QCOMPARE(stock("Z000"), QStringLiteral("0"));
    QVERIFY(noDiscrepancies());
}

// The discounted retail price a product brings is money, rounded to two
// places before it reaches the line: 99.99 at 85 % sells at 84.99 (not
// 84.9915), and the stored line, its amount and every sum over sl × dj are
// the same on both backends.
void TestSales::defaultPriceIsMoney()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag) values ('R999','围巾','001',50,99.99,85,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('01','R999','999','999',10,10)");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
    Tfrmxsd *window = openSale(app);
    QVERIFY(window);
    startSale(window);
    typeLine(window, "R999", "999", "999", 3);
    QCOMPARE(prices(window), QStringLiteral("99.99/85/84.99/254.97"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    const QString number = header(window, "xsdh")->asString();
    QCOMPARE(storedLines(number), QStringList{"1 R999 3@84.99=254.97"});
    const auto total = OpenSql(QStringLiteral("select sum(sl*dj) from xsdcb where xsdh=:n"), {{QStringLiteral("n"), number}});
    QCOMPARE(total->field(0)->asDecimal().toString(), QStringLiteral("254.97"));
}

// The stock before the save is looked at: a sale taking 2 down to -3 is
// asked about as going below zero, the next sale of that stock asks as
// stock already below zero, and No writes nothing.
void TestSales::negativeStockQuestion()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmxsd *window = openSale(app);
    startSale(window);
    typeLine(window, "P200", "Z01", "C01", 5);
    typeLine(window, "Q100", "999", "999", 1);
    window->Detaildata->edit();
    line(window, "dj")->setAsString("20");
    window->Detaildata->post();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(app.messages().texts(),
             QStringList{"下列货品的库存不足，保存后库存将小于零：\n货品型号:P200 颜色:红 尺码:S 库存2，本单销售5\n是否继续保存？"});
    QCOMPARE(stock("P200"), QStringLiteral("-3"));
    const int sales = count("select count(*) from xsdzb");

    const QString question = QStringLiteral("货品型号:P200 颜色:红 尺码:S的库存小于零，是否继续保存？");
    startSale(window);
    typeLine(window, "Q100", "999", "999", 1); // stock 9: no question for it
    window->Detaildata->edit();
    line(window, "dj")->setAsString("20");
    window->Detaildata->post();
    typeLine(window, "P200", "Z01", "C01", 1);
    app.messages().clear();
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{question});
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(count("select count(*) from xsdzb"), sales);
    QCOMPARE(stock("P200"), QStringLiteral("-3"));
    QCOMPARE(stock("Q100"), QStringLiteral("9"));

    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{question});
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(stock("P200"), QStringLiteral("-4"));
    QCOMPARE(stock("Q100"), QStringLiteral("8"));

    // Modifying: the stock still counts the sale's own saved lines.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    QVERIFY(window->Detaildata->locate("item", "P200"));
    window->Detaildata->edit();
    line(window, "sl")->setAsDecimal(db::Decimal(2));
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{question});
    QCOMPARE(stock("P200"), QStringLiteral("-5"));
    QVERIFY(noDiscrepancies());
}

// The header shows the customer's name of its code and a line the name of
// its product's supplier, though the codes are also used by the other kind.
void TestSales::partnerNamesOfTheirKind()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    sharePartnerCodes();
    Tfrmxsd *window = openSale(app);
    startSale(window);
    QCOMPARE(header(window, "khmc")->asString(), QStringLiteral("客户乙"));
    typeLine(window, "P200", "Z01", "C01", 1);
    QCOMPARE(line(window, "khmc")->asString(), QStringLiteral("供应商甲"));
}

void TestSales::customerAndSalesperson()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmxsd *window = openSale(app);
    startSale(window);
    QCOMPARE(header(window, "khmc")->asString(), QStringLiteral("客户乙"));

    // A supplier's code is no customer's: the pick reopens, its choice stands.
    int rows = -1;
    app.messages().onModal([&rows](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        rows = search->ResultData()->recordCount();
        search->BtnOKClick();
    });
    header(window, "khcsdh")->setAsString("S001");
    QVERIFY(!window->CheckCustomerCode());
    QCOMPARE(app.messages().modalRuns(), QStringList{"客户资料"});
    QCOMPARE(rows, 1);
    QCOMPARE(header(window, "khcsdh")->asString(), QStringLiteral("K001"));
    QVERIFY(window->CheckCustomerCode());

    // Only salespeople are offered; the choice shows by name.
    app.messages().onModal([&rows](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        rows = search->ResultData()->recordCount();
        search->BtnOKClick();
    });
    window->cxDBButtonEdit1->setFocus();
    QTest::keyClick(window->cxDBButtonEdit1, Qt::Key_Return);
    QCOMPARE(app.messages().modalRuns().last(), QStringLiteral("业条员资料"));
    QCOMPARE(rows, 1);
    QCOMPARE(header(window, "ywy")->asString(), QStringLiteral("Y01"));
    QCOMPARE(window->cxDBButtonEdit1->text(), QStringLiteral("王销售"));

    // Not while browsing.
    typeLine(window, "Q100", "999", "999", 1);
    window->Detaildata->edit();
    line(window, "dj")->setAsString("20");
    window->Detaildata->post();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(queryText("select ywy from xsdzb"), QStringLiteral("Y01"));
    const int runs = int(app.messages().modalRuns().size());
    window->SalespersonPick();
    window->CustomerPick();
    QCOMPARE(app.messages().modalRuns().size(), runs);
}

void TestSales::profitDialog()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // The columns are named after the dictionary field of their caption.
    const QString amountColumn = QStringLiteral("TcxGDBCum") + CaptionField(QStringLiteral("销售额"));
    const QString quantityColumn = QStringLiteral("TcxGDBCum") + CaptionField(QStringLiteral("数量"));
    exec(QStringLiteral("insert into UserFormGridSet (UserNo, FormName, GridItemName, GridItemLen) "
                        "values (%1, 'frmXSLR', %2, 150)")
             .arg(db::QuotedStr(CurrentUserNo), db::QuotedStr(amountColumn)));
    Tfrmxsd *window = openSale(app);
    startSale(window);
    QVERIFY(!window->cxButton1->isEnabled()); // not while editing
    typeLine(window, "P200", "Z01", "C01", 2); // 2 × 160, cost 100
    typeLine(window, "Q100", "999", "999", 3); // 3 × 10, no cost
    window->Detaildata->edit();
    line(window, "dj")->setAsString("10");
    window->Detaildata->post();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(window->cxButton1->isEnabled());
    const QString number = header(window, "xsdh")->asString();

    QStringList captions, sums, noCost;
    int amountWidth = 0, quantityWidth = 0;
    app.messages().onModal([&](QDialog &dialog) {
        auto *profit = dialog.findChild<TfrmXSLR *>();
        QVERIFY(profit);
        QCOMPARE(profit->windowTitle(), QStringLiteral("单据利润"));
        QCOMPARE(profit->Title, QStringLiteral("销售单据利润"));
        widgets::DBGrid *grid = profit->DGmasterDBTableView1;
        for (widgets::DBGridColumn *column : grid->columns()) {
            captions << column->caption();
            if (column->footer() == widgets::DBGridColumn::Footer::Sum)
                sums << QStringLiteral("%1=%2").arg(column->caption(), grid->footerValue(column->index()).toString());
        }
        QVERIFY(grid->columnByName(amountColumn) && grid->columnByName(quantityColumn));
        amountWidth = grid->columnByName(amountColumn)->width();
        quantityWidth = grid->columnByName(quantityColumn)->width();
        db::DataSet *rows = profit->MasterQuery;
        QVERIFY(rows->locate(rows->field(0)->name(), "Q100"));
        for (const char *caption : {"成本价", "销售成本", "销售额", "销售毛利"}) {
            const db::Field *field = rows->fieldByName(QString::fromUtf8(caption));
            noCost << (field->isNull() ? QStringLiteral("null") : field->asDecimal().toString());
        }
        QCOMPARE(profit->BtnClose->text(), QStringLiteral("关闭[&C]"));
        profit->BtnClose->click();
    });
    window->cxButton1->click();
    QCOMPARE(app.messages().pendingDrivers(), 0);
    QCOMPARE(app.messages().modalRuns(), QStringList{"单据利润"});
    QCOMPARE(captions, (QStringList{FieldCaption("item"), "品名规格", "单位", "颜色", "尺码", "数量", "销售价", "销售额",
                                    "成本价", "销售成本", "销售毛利"}));
    QCOMPARE(sums, (QStringList{"数量=5", "销售额=350", "销售成本=200", "销售毛利=150"}));
    QCOMPARE(amountWidth, 150);
    QCOMPARE(quantityWidth, 90);
    // Without a cost price the profit is the sales amount; the cost stays empty.
    QCOMPARE(noCost, (QStringList{"0", "null", "30", "30"}));
    QCOMPARE(count(QStringLiteral("select count(*) from xsdzb where xsdh='%1'").arg(number)), 1);

    // The preview prints this sale through the report of key frmxsd.
    app.messages().onModal([](QDialog &dialog) { dialog.reject(); });
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnPriview")));
    QCOMPARE(PrintWhere, QStringLiteral(" where xsdh='%1'").arg(number));
}

// A clerk at the counter: new sale with Alt+A, the scanner adds lines and
// pieces with the totals following, Enter walks quantity, discount and
// price, Alt+S saves.
void TestSales::clerkAtTheCounter()
{
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    Tfrmxsd *window = openSale(app);
    QVERIFY(!window->cxDBTextEdit4->isEnabled());
    window->activateWindow();
    QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
    QVERIFY(window->MastData->isEditing());
    QVERIFY(window->cxDBTextEdit4->isEnabled());
    header(window, "ckdh")->setAsString("01");
    header(window, "khcsdh")->setAsString("K001");

    scan(window, QStringLiteral("6900200"));
    scan(window, QStringLiteral("6900100"));
    scan(window, QStringLiteral("6900200"));
    QCOMPARE(QApplication::focusWidget(), window->cxDBTextEdit4);
    QCOMPARE(window->cxDBTextEdit4->text(), QString());
    QCOMPARE(window->Detaildata->recordCount(), 2);
    widgets::DBGrid *grid = window->DetailGridDBTableView1;
    const auto footer = [grid](const char *field) {
        return grid->footerValue(grid->columnByField(QLatin1String(field))->index()).toString();
    };
    QCOMPARE(footer("sl"), QStringLiteral("3"));
    QCOMPARE(footer("je"), QStringLiteral("320"));

    // An unknown code stays selected for the next scan.
    scan(window, QStringLiteral("nothing"));
    QCOMPARE(app.messages().texts(), QStringList{"nothing在仓库总仓中不存在！"});
    QCOMPARE(window->cxDBTextEdit4->selectedText(), QStringLiteral("nothing"));
    window->cxDBTextEdit4->clear();

    // Into the grid: Enter walks the line's cells the clerk changes.
    window->Detaildata->last();
    grid->setCurrentIndex(grid->model()->index(1, grid->columnByField("item")->index()));
    grid->setFocus();
    QStringList walk;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(grid, Qt::Key_Return);
        AppFixture::processEvents();
        walk << grid->currentColumn()->fieldName();
    }
    QCOMPARE(walk, (QStringList{"sl", "zk", "dj", "je", "flag"}));
    // The price of the socks typed on the keyboard.
    grid->setCurrentIndex(grid->model()->index(1, grid->columnByField("dj")->index()));
    QTest::keyClick(grid, Qt::Key_1);
    QTest::keyClicks(QApplication::focusWidget(), "2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    AppFixture::processEvents();
    QCOMPARE(window->Detaildata->recNo(), 2);
    QCOMPARE(line(window, "dj")->asDecimal().toString(), QStringLiteral("12"));
    QCOMPARE(footer("je"), QStringLiteral("332"));

    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    AppFixture::processEvents();
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(storedLines(header(window, "xsdh")->asString()), (QStringList{"1 P200 2@160=320", "2 Q100 1@12=12"}));
    QCOMPARE(stock("P200"), QStringLiteral("0"));
}

// A walk-in customer LS, a second warehouse 02, and the administrator a
// salesperson (the shipped payment terms have 现金 as 001).
static void addCounterSettings()
{
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('LS','1','门市散客',1)");
    exec("update ygda set ywyflag=1 where dh='admin'");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

static QString defaultsText(const SaleDefaults &d)
{
    return QStringLiteral("%1|%2|%3|%4").arg(d.warehouse, d.customer, d.payment, d.salesperson);
}

// The operator's warehouse set in the employee window and the walk-in
// customer marked in the customer window reach a new sale, with cash and
// the user as salesperson; each default is left out when its row is missing
// or not to be used.
void TestSales::saleDefaults()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addCounterSettings();
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('LONGCODE9','1','长编号客户',1)");

    auto *employees = qobject_cast<Tfrmygda *>(app.openForm(QStringLiteral("frmygda")));
    QVERIFY(employees);
    QVERIFY(employees->MastData->locate(QStringLiteral("dh"), QStringLiteral("admin")));
    QVERIFY(AppFixture::clickButton(employees, QStringLiteral("BtnEdit")));
    employees->edtmrckdh->setFocus();
    for (int i = 0; i < 5 && employees->edtmrckdh->currentText() != QStringLiteral("门店"); ++i)
        QTest::keyClick(employees->edtmrckdh, Qt::Key_Down);
    QCOMPARE(employees->MastData->fieldByName("mrckdh")->asString(), QStringLiteral("02"));
    QVERIFY(AppFixture::clickButton(employees, QStringLiteral("BtnSave")));
    QCOMPARE(queryText("select mrckdh from ygda where dh='admin'"), QStringLiteral("02"));
    employees->close();

    auto *customers = qobject_cast<Tfrmkhda *>(app.openForm(QStringLiteral("frmkhda")));
    QVERIFY(customers);
    QVERIFY(customers->MastData->locate(QStringLiteral("khdh"), QStringLiteral("LS")));
    QVERIFY(!customers->chkWalkIn->isChecked());
    customers->chkWalkIn->click();
    QCOMPARE(WalkInCustomer(), QStringLiteral("LS"));
    // A code longer than the parameter holds is refused; LS stays.
    QVERIFY(customers->MastData->locate(QStringLiteral("khdh"), QStringLiteral("LONGCODE9")));
    customers->chkWalkIn->click();
    QCOMPARE(app.messages().texts(), QStringList{"散客的客户编号不能超过8个字符！"});
    QVERIFY(!customers->chkWalkIn->isChecked());
    QCOMPARE(WalkInCustomer(), QStringLiteral("LS"));
    QVERIFY(customers->MastData->locate(QStringLiteral("khdh"), QStringLiteral("LS")));
    QVERIFY(customers->chkWalkIn->isChecked());
    customers->close();

    Tfrmxsd *window = openSale(app);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    QCOMPARE(QStringLiteral("%1|%2|%3|%4").arg(header(window, "ckdh")->asString(), header(window, "khcsdh")->asString(),
                                               header(window, "fktj")->asString(), header(window, "ywy")->asString()),
             QStringLiteral("02|LS|001|admin"));
    QCOMPARE(window->cxDBTextEdit3->text(), QStringLiteral("门市散客"));
    QCOMPARE(window->cxDBButtonEdit1->text(), QStringLiteral("超级用户"));

    // Each default alone is left out when its row may not be used.
    const struct {
        const char *breakIt, *mendIt, *expected;
    } cases[] = {
        {"update ck set flag=0 where dh='02'", "update ck set flag=1 where dh='02'", "|LS|001|admin"},
        {"update ygda set czyflag=0 where dh='admin'", "update ygda set czyflag=1 where dh='admin'", "|LS|001|admin"},
        {"update khcsda set khcsflag='2' where khcsdh='LS'", "update khcsda set khcsflag='1' where khcsdh='LS'", "02||001|admin"},
        {"update fktj set flag=0 where dh='001'", "update fktj set flag=1 where dh='001'", "02|LS||admin"},
        {"update ygda set ywyflag=0 where dh='admin'", "update ygda set ywyflag=1 where dh='admin'", "02|LS|001|"},
    };
    for (const auto &c : cases) {
        exec(QString::fromUtf8(c.breakIt));
        QCOMPARE(defaultsText(SaleDefaults::read(QStringLiteral("admin"))), QString::fromUtf8(c.expected));
        exec(QString::fromUtf8(c.mendIt));
    }
    QCOMPARE(defaultsText(SaleDefaults::read(QStringLiteral("admin"))), QStringLiteral("02|LS|001|admin"));
    // Another user, no operator's warehouse and no salesperson.
    QCOMPARE(defaultsText(SaleDefaults::read(QStringLiteral("Y02"))), QStringLiteral("|LS|001|"));
}

// The key goes where the keyboard's focus is (the window when it is elsewhere).
static void press(QWidget *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : window, key, modifiers);
    AppFixture::processEvents();
}

static void type(QWidget *window, const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClicks(focus && window->isAncestorOf(focus) ? focus : window, text);
}

// A sale at the counter from the keyboard alone: the defaults, three scans,
// a whole-bill discount typed twice (the second replaces the first), cash
// too short and then enough, the change, checkout, and the next sale ready
// in the barcode box.
void TestSales::counterPanelByKeyboard()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    addCounterSettings();
    exec("update ygda set mrckdh='01' where dh='admin'");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag) values ('T100','T恤','001',40,99.9,100,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','T100','999','999',5,5,'6900300')");
    SetWalkInCustomer(QStringLiteral("LS"));
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);

    Tfrmxsd *window = openSale(app);
    SaleCounter *counter = window->counter();
    QVERIFY(counter);
    window->activateWindow();
    press(window, Qt::Key_A, Qt::AltModifier);
    QVERIFY(window->MastData->isEditing());
    press(window, Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), window->cxDBTextEdit4);
    for (const char *barcode : {"6900200", "6900300", "6900200"}) {
        type(window, QLatin1String(barcode));
        press(window, Qt::Key_Return);
    }
    QCOMPARE(window->Detaildata->recordCount(), 2);
    QCOMPARE(counter->lblDue->text(), QStringLiteral("¥ 419.90"));

    // Tab leads to the discount; 90 first, then 95 instead: 80 × 95 % = 76
    // on the sweater, 95 on the T-shirt, whose 94.905 rounds to 94.90.
    press(window, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), counter->edtDiscount);
    type(window, QStringLiteral("90"));
    press(window, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), counter->edtCash);
    QCOMPARE(counter->lblDue->text(), QStringLiteral("¥ 377.91"));
    press(window, Qt::Key_F7);
    QCOMPARE(QApplication::focusWidget(), counter->edtDiscount);
    type(window, QStringLiteral("95"));
    press(window, Qt::Key_Return);
    QCOMPARE(counter->lblDue->text(), QStringLiteral("¥ 398.90"));

    // Too little cash is refused; enough shows the change.
    type(window, QStringLiteral("300"));
    QCOMPARE(counter->lblChange->text(), QStringLiteral("还差 98.90"));
    press(window, Qt::Key_Return);
    QCOMPARE(app.messages().texts(), QStringList{"实收金额不足，还差98.90元！"});
    QVERIFY(window->MastData->isEditing());
    press(window, Qt::Key_F8);
    type(window, QStringLiteral("500"));
    QCOMPARE(counter->lblChange->text(), QStringLiteral("101.10"));
    const QString firstNumber = header(window, "xsdh")->asString();
    // The bill discount takes the sweater below its lowest price (155): the
    // owner is asked, and goes on.
    app.messages().answer(forms::Answer::Yes);
    press(window, Qt::Key_F12);
    QVERIFY2(app.messages().texts().last().contains(QStringLiteral("低于最低售价155.00")),
             qPrintable(app.messages().texts().join(QLatin1Char('\n'))));

    QCOMPARE(storedLines(firstNumber), (QStringList{"1 P200 2@152=304", "2 T100 1@94.9=94.9"}));
    QStringList stored;
    for (const char *column : {"ckdh", "khcsdh", "fktj", "ywy"})
        stored << queryText(QStringLiteral("select %1 from xsdzb where xsdh='%2'").arg(QLatin1String(column), firstNumber));
    QCOMPARE(stored.join(QLatin1Char('|')), QStringLiteral("01|LS|001|admin"));
    QCOMPARE(queryText(QStringLiteral("select zk from xsdcb where xsdh='%1' and item='P200'").arg(firstNumber)),
             QStringLiteral("76"));
    QCOMPARE(stock("P200"), QStringLiteral("0"));
    QCOMPARE(stock("T100"), QStringLiteral("4"));
    QVERIFY(noDiscrepancies());
    const QString said = QStringLiteral("销售单 %1 已保存，应收 398.90，实收 500.00，找零 101.10").arg(firstNumber);
    QCOMPARE(app.mainWindow().statusBar()->currentMessage(), said);
    QCOMPARE(counter->lblStatus->text(), said);

    // The next sale, with its defaults, waits in the barcode box.
    QCOMPARE(window->MastData->state(), db::DataSetState::Insert);
    QVERIFY(header(window, "xsdh")->asString() != firstNumber);
    QCOMPARE(header(window, "ckdh")->asString(), QStringLiteral("01"));
    QCOMPARE(window->Detaildata->recordCount(), 0);
    QCOMPARE(QApplication::focusWidget(), window->cxDBTextEdit4);
    QCOMPARE(counter->lblDue->text(), QStringLiteral("¥ 0.00"));
    QCOMPARE(counter->edtCash->text(), QString());
    QCOMPARE(counter->edtDiscount->text(), QString());
    type(window, QStringLiteral("6900300"));
    press(window, Qt::Key_Return);
    QCOMPARE(counter->lblDue->text(), QStringLiteral("¥ 99.90"));

    // 保存 on the toolbar (Alt+S) says so too, and stays on the saved sale.
    press(window, Qt::Key_S, Qt::AltModifier);
    QVERIFY(!window->MastData->isEditing());
    const QString secondNumber = header(window, "xsdh")->asString();
    QVERIFY(secondNumber != firstNumber);
    QCOMPARE(storedLines(secondNumber), QStringList{"1 T100 1@99.9=99.9"});
    QCOMPARE(app.mainWindow().statusBar()->currentMessage(), QStringLiteral("销售单 %1 已保存").arg(secondNumber));
}

// The menu entry under 销售管理, the toolbar and desktop buttons, and the
// query windows' double-click all reach the sales window; the double-click
// shows it modally on the document.
void TestSales::reachableFromEverywhere()
{
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    exec("insert into xsdzb (xsdh,ckdh,khcsdh,flag,checkflag) values ('202601010001','01','K001',1,'1')");
    exec("insert into xsdzb (xsdh,ckdh,khcsdh,flag,checkflag) values ('202601010002','01','K001',1,'1')");
    TfrmMain &main = app.mainWindow();
    QAction *entry = main.menuItem(QStringLiteral("frmxsd"));
    QVERIFY(entry);
    auto *menu = qobject_cast<QMenu *>(entry->associatedObjects().value(0));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("销售管理"));
    QCOMPARE(entry->text(), QStringLiteral("销售单"));
    entry->trigger();
    auto *fromMenu = app.findWindow<Tfrmxsd>(QStringLiteral("frmxsd"));
    QVERIFY(fromMenu);
    fromMenu->close();
    AppFixture::processEvents();
    QVERIFY(AppFixture::clickButton(&main, QStringLiteral("ImgBtn4")));
    QVERIFY(app.findWindow<Tfrmxsd>(QStringLiteral("frmxsd")));
    QVERIFY(app.messages().shown().isEmpty());

    QString shown;
    app.messages().onModal([&shown](QDialog &dialog) {
        auto *sale = dialog.findChild<Tfrmxsd *>();
        QVERIFY(sale);
        shown = sale->MastData->fieldByName("xsdh")->asString();
        dialog.reject();
    });
    ShowFormOnRecord(QStringLiteral("frmxsd"), QStringLiteral("xsdh"), QStringLiteral("202601010001"));
    QCOMPARE(shown, QStringLiteral("202601010001"));
    QCOMPARE(app.messages().pendingDrivers(), 0);
}

QTEST_MAIN(TestSales)
#include "tst_sales.moc"
