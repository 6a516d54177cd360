// What the document windows guard the user against: throwing away a changed
// document by 取消 or by closing the window (or the program), saving a
// document without its warehouse, partner or date, and, on a sale, selling
// below the lowest price or beyond the stock there is.
#include "app/ufrmmain.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "common/sqltext.h"
#include "documents/salewarnings.h"
#include "documents/ufrmxsd.h"
#include "framework/udmlookup.h"
#include "framework/ufrmordmulite.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dataaware.h"
#include "platform/widgets/dbedits.h"
#include "tests/support/appfixture.h"

#include <QPointer>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Warehouses 01 and 02, customer K001, supplier S001; P200 (cost 100,
// retail 200 at 80 %, minimum price 155) in size S and colour 红 with 2 in
// 01; Q100 (cost 3, retail 10) without sizes or colours, 10 in 01; N300
// (no cost, no minimum price) never stocked.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','1','客户乙',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,zdsj,flag) values ('P200','羊毛衫','001',100,200,80,155,1)");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag) values ('Q100','袜子','004',3,10,100,1)");
    exec("insert into cpda (item,pm,dwdh,lsj,zk,flag) values ('N300','新款','001',50,100,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','P200','Z01','C01',2,2,'6900200')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','Q100','999','999',10,10,'6900100')");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

const QString CancelQuestion = QStringLiteral("本单已修改，是否放弃修改？");
const QString CloseQuestion = QStringLiteral("确定不保存数据退出？");

db::Field *header(TfrmOrdMulite *window, const QString &name)
{
    return window->MastData->fieldByName(name);
}

// The header of a document that can be saved: warehouses and partner.
void fillHeader(TfrmOrdMulite *window)
{
    const QString form = window->formNo();
    if (form == QLatin1String("frmdbd")) {
        header(window, QStringLiteral("ckdh1"))->setAsString(QStringLiteral("01"));
        header(window, QStringLiteral("ckdh2"))->setAsString(QStringLiteral("02"));
        return;
    }
    header(window, QStringLiteral("ckdh"))->setAsString(QStringLiteral("01"));
    if (form == QLatin1String("frmrkd"))
        header(window, QStringLiteral("khcsdh"))->setAsString(QStringLiteral("S001"));
    else if (form == QLatin1String("frmxsd"))
        header(window, QStringLiteral("khcsdh"))->setAsString(QStringLiteral("K001"));
}

void addLine(TfrmOrdMulite *window, const QString &item, const QString &size, const QString &colour, int quantity)
{
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    db::DataSet *lines = window->Detaildata;
    lines->fieldByName(QStringLiteral("item"))->setAsString(item);
    lines->fieldByName(QStringLiteral("cmdh"))->setAsString(size);
    lines->fieldByName(QStringLiteral("ysdh"))->setAsString(colour);
    lines->fieldByName(QStringLiteral("sl"))->setAsDecimal(db::Decimal(quantity));
    lines->post();
}

QString headerTable(TfrmOrdMulite *window)
{
    return TableOfSql(window->MastData->sql());
}

QString storedQuantity(TfrmOrdMulite *window, const QString &number)
{
    const QString lines = TableOfSql(window->Detaildata->sql());
    const QString key = window->Detaildata->paramNames().first();
    return queryText(QStringLiteral("select sum(sl) from %1 where %2='%3'").arg(lines, key, number));
}

Tfrmxsd *startSale(AppFixture &app)
{
    auto *window = qobject_cast<Tfrmxsd *>(app.openForm(QStringLiteral("frmxsd")));
    if (window && AppFixture::clickButton(window, QStringLiteral("BtnAppend")))
        fillHeader(window);
    return window;
}

SaleLine saleLine(int xh, const char *item, const char *size, const char *colour, int quantity, const char *price,
                  bool gift = false)
{
    SaleLine line;
    line.xh = xh;
    line.item = QLatin1String(item);
    line.cmdh = QLatin1String(size);
    line.ysdh = QLatin1String(colour);
    line.sl = db::Decimal(quantity);
    line.dj = db::Decimal::fromVariant(QString::fromLatin1(price));
    line.gift = gift;
    return line;
}

} // namespace

class TestDocumentGuards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void discardChanges_data();
    void discardChanges();
    void discardTypedTextAndProgramClose();
    void requiredHeaderFields_data() { test::addBackendRows(); }
    void requiredHeaderFields();
    void lowestPrice_data() { test::addBackendRows(); }
    void lowestPrice();
    void beyondStock_data() { test::addBackendRows(); }
    void beyondStock();
    void saleAsksBeforeSaving_data() { test::addBackendRows(); }
    void saleAsksBeforeSaving();
};

void TestDocumentGuards::discardChanges_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : {"frmrkd", "frmxsd", "frmdbd", "frmKCTZD"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

// 取消 and closing ask only when the document was changed; 否 keeps the
// document in editing as it is, 是 throws the changes away.
void TestDocumentGuards::discardChanges()
{
    QFETCH(QString, form);
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    QPointer<TfrmOrdMulite> window = qobject_cast<TfrmOrdMulite *>(app.openForm(form));
    QVERIFY(window);
    const QString table = headerTable(window);

    // A new document left as it started goes without a word.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(app.messages().texts(), QStringList());

    // A changed header: 否 keeps it, 是 throws it away.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    fillHeader(window);
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));
    QCOMPARE(app.messages().texts(), QStringList{CancelQuestion});
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(header(window, form == QLatin1String("frmdbd") ? QStringLiteral("ckdh1") : QStringLiteral("ckdh"))->asString(),
             QStringLiteral("01"));
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));
    QCOMPARE(app.messages().texts(), QStringList{CancelQuestion});
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table)), 0);

    // A saved document, modified without a change, then with a changed line.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    fillHeader(window);
    addLine(window, QStringLiteral("P200"), QStringLiteral("Z01"), QStringLiteral("C01"), 1);
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QVERIFY(!window->MastData->isEditing());
    const QString number = header(window, window->KeyFieldName)->asString();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));
    QCOMPARE(app.messages().texts(), QStringList());

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    window->Detaildata->edit();
    window->Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(db::Decimal(2));
    window->Detaildata->post();
    app.messages().answer(forms::Answer::No);
    QVERIFY(!window->closeWindow());
    QCOMPARE(app.messages().texts(), QStringList{CloseQuestion});
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(window->Detaildata->fieldByName(QStringLiteral("sl"))->asString(), QStringLiteral("2"));
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(window->closeWindow());
    QCOMPARE(app.messages().texts(), QStringList{CloseQuestion});
    AppFixture::processEvents();
    QVERIFY(!window);
    QCOMPARE(storedQuantity(qobject_cast<TfrmOrdMulite *>(app.openForm(form)), number), QStringLiteral("1"));

    // Modified and left as it was: the window closes without a question.
    window = app.findWindow<TfrmOrdMulite>(form);
    QVERIFY(window);
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    QVERIFY(window->closeWindow());
    QCOMPARE(app.messages().texts(), QStringList());
}

// Text typed into a header box, not yet stored, is a change; closing the
// program asks for every window, and 否 keeps it running.
void TestDocumentGuards::discardTypedTextAndProgramClose()
{
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    // The user's defaults for a new sale are no change of the user's.
    auto *window = qobject_cast<Tfrmxsd *>(app.openForm(QStringLiteral("frmxsd")));
    QVERIFY(window);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    QVERIFY(window->closeWindow());
    QCOMPARE(app.messages().texts(), QStringList());
    AppFixture::processEvents();

    window = qobject_cast<Tfrmxsd *>(app.openForm(QStringLiteral("frmxsd")));
    QVERIFY(window);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    window->cxDBMemo1->setFocus();
    QTest::keyClicks(window->cxDBMemo1, QStringLiteral("VIP"));
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));
    QCOMPARE(app.messages().texts(), QStringList{CancelQuestion});
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(header(window, QStringLiteral("bz"))->asString(), QStringLiteral("VIP"));

    app.messages().clear();
    app.messages().answer(forms::Answer::No);
    QVERIFY(!app.mainWindow().close());
    QCOMPARE(app.messages().texts(), QStringList{CloseQuestion});
    QVERIFY(app.mainWindow().isVisible());
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(header(window, QStringLiteral("bz"))->asString(), QStringLiteral("VIP"));
}

// A header field a document cannot be saved without is refused by its label
// before any question or write; the document stays as typed, with the focus
// in the box to fill.
void TestDocumentGuards::requiredHeaderFields()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    const struct {
        const char *form;
        const char *field;
        const char *message;
    } cases[] = {
        {"frmxsd", "ckdh", "仓库名称不能为空！"},
        {"frmxsd", "khcsdh", "客户代号不能为空！"},
        {"frmrkd", "khcsdh", "厂商代号不能为空！"},
        {"frmdbd", "ckdh2", "调入仓库不能为空！"},
        {"frmKCTZD", "djrq", "单据日期不能为空！"},
    };
    for (const auto &c : cases) {
        const QString form = QLatin1String(c.form);
        auto *window = qobject_cast<TfrmOrdMulite *>(app.openForm(form));
        QVERIFY(window);
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
        fillHeader(window);
        // Three pieces where two are in stock: on a sale no question may come first.
        addLine(window, QStringLiteral("P200"), QStringLiteral("Z01"), QStringLiteral("C01"), 3);
        header(window, QStringLiteral("bz"))->setAsString(QStringLiteral("备注"));
        db::Field *field = header(window, QLatin1String(c.field));
        field->clear();
        const int stored = count(QStringLiteral("select count(*) from %1").arg(headerTable(window)));
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
        QCOMPARE(app.messages().texts(), QStringList{QString::fromUtf8(c.message)});
        QVERIFY2(window->MastData->isEditing(), c.field);
        QCOMPARE(header(window, QStringLiteral("bz"))->asString(), QStringLiteral("备注"));
        QCOMPARE(window->Detaildata->recordCount(), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(headerTable(window))), stored);
        QCOMPARE(queryText("select cksl from cpkc where ckdh='01' and item='P200'"), QStringLiteral("2"));
        QWidget *box = window->focusWidget();
        const auto *editor = dynamic_cast<const widgets::DataAwareEditor *>(box);
        QVERIFY2(editor && editor->boundField() == field, c.field);
        app.messages().answer(forms::Answer::Yes);
        QVERIFY(window->closeWindow());
        AppFixture::processEvents();
    }
}

// The lowest price is the larger of the product's minimum selling price and
// its cost; the price right decides whether the question shows figures.
void TestDocumentGuards::lowestPrice()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    const SaleWarnings warnings(app.connection());
    const QList<SaleLine> lines{
        saleLine(1, "P200", "Z01", "C01", 1, "160"),  // above both
        saleLine(2, "P200", "Z01", "C01", 1, "150"),  // below the minimum price only
        saleLine(3, "P200", "Z01", "C01", 1, "99.5"), // below the cost
        saleLine(4, "P200", "Z01", "C01", 1, "0", true), // a gift
        saleLine(5, "Q100", "999", "999", 1, "3"),    // at the cost
        saleLine(6, "N300", "999", "999", 1, "0.01"), // no cost, no minimum
        saleLine(7, "NONE", "999", "999", 1, "1"),    // no such product
    };
    const QList<PriceBelowLowest> found = warnings.LinesBelowLowestPrice(lines);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found.at(0).xh, 2);
    QVERIFY(!found.at(0).belowCost());
    QCOMPARE(found.at(1).xh, 3);
    QVERIFY(found.at(1).belowCost());

    QCOMPARE(SaleWarnings::PriceQuestion(found, true),
             QStringLiteral("下列货品的销售单价低于成本价或最低售价：\n"
                            "第2行 P200 羊毛衫 单价150.00，低于最低售价155.00\n"
                            "第3行 P200 羊毛衫 单价99.50，低于成本价100.00\n"
                            "是否继续保存？"));
    // Without the price right: neither the cost nor any price.
    QCOMPARE(SaleWarnings::PriceQuestion(found, false),
             QStringLiteral("下列货品的销售单价低于最低售价：\n第2行 P200 羊毛衫\n第3行 P200 羊毛衫\n是否继续保存？"));
}

// A sale that would take a product below zero is asked about while the stock
// is not below zero yet: lines of one product count together, a product
// never stocked has none, and a modified sale counts what it gives back.
void TestDocumentGuards::beyondStock()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    exec("insert into cpda (item,pm,dwdh,cbj,flag) values ('M500','手套','001',5,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('01','M500','999','999',-1,-1)");
    const SaleWarnings warnings(app.connection());
    const auto shortfalls = [&](const QList<SaleLine> &lines, const QList<StockLine> &back = {}) {
        QStringList result;
        for (const StockShortfall &s : warnings.StockShortfalls(QStringLiteral("01"), lines, back))
            result << QStringLiteral("%1 %2/%3 %4>%5")
                          .arg(s.item, s.colourName, s.sizeName, s.stock.toString(), s.sold.toString());
        return result;
    };
    const SaleLine p200 = saleLine(1, "P200", "Z01", "C01", 2, "160");
    const SaleLine oneMore = saleLine(2, "p200", "Z01", "C01", 1, "160");
    QCOMPARE(shortfalls({p200}), QStringList());
    QCOMPARE(shortfalls({p200, oneMore}), QStringList{"P200 红/S 2>3"});
    QCOMPARE(shortfalls({saleLine(1, "N300", "999", "999", 1, "50")}), QStringList{"N300 / 0>1"});
    QCOMPARE(shortfalls({saleLine(1, "M500", "999", "999", 1, "9")}), QStringList()); // already below zero
    QCOMPARE(shortfalls({saleLine(1, "Q100", "999", "999", 10, "10")}), QStringList());
    // A sale of 2 saved (stock now 0) and modified: 2 again is there, 3 is not.
    exec("update cpkc set cksl=0 where item='P200'");
    const QList<StockLine> saved{{QStringLiteral("P200"), QStringLiteral("Z01"), QStringLiteral("C01"), db::Decimal(2)}};
    QCOMPARE(shortfalls({p200}, saved), QStringList());
    QCOMPARE(shortfalls({p200, oneMore}, saved), QStringList{"P200 红/S 2>3"});

    QCOMPARE(SaleWarnings::StockQuestion(warnings.StockShortfalls(QStringLiteral("01"), {p200, oneMore}, saved)),
             QStringLiteral("下列货品的库存不足，保存后库存将小于零：\n货品型号:P200 颜色:红 尺码:S 库存2，本单销售3\n"
                            "是否继续保存？"));
}

// The sale window asks both questions before anything is written: 否 keeps
// the sale in editing, 是 saves it. The question about stock already below
// zero stays as it was. A clerk without the price right never reads the cost.
void TestDocumentGuards::saleAsksBeforeSaving()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    const QString stock = QStringLiteral("select cksl from cpkc where ckdh='01' and item='P200'");

    Tfrmxsd *window = startSale(app);
    QVERIFY(window);
    addLine(window, QStringLiteral("P200"), QStringLiteral("Z01"), QStringLiteral("C01"), 3);
    app.messages().clear();
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts().size(), 1);
    QVERIFY(app.messages().texts().first().startsWith(QStringLiteral("下列货品的库存不足")));
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(count("select count(*) from xsdzb"), 0);
    QCOMPARE(queryText(stock), QStringLiteral("2"));
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(queryText(stock), QStringLiteral("-1"));

    // Stock below zero now: the question of old, and not the new one again.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    fillHeader(window);
    addLine(window, QStringLiteral("P200"), QStringLiteral("Z01"), QStringLiteral("C01"), 1);
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("货品型号:P200 颜色:红 尺码:S的库存小于零，是否继续保存？")});
    QVERIFY(!window->MastData->isEditing());

    // Below the cost, with the price right: the cost is named; 否 keeps the sale.
    exec("update cpkc set cksl=10 where item='P200'");
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    fillHeader(window);
    addLine(window, QStringLiteral("P200"), QStringLiteral("Z01"), QStringLiteral("C01"), 1);
    window->Detaildata->edit();
    window->Detaildata->fieldByName(QStringLiteral("zk"))->setAsString(QStringLiteral("45")); // 90
    window->Detaildata->post();
    const int sales = count("select count(*) from xsdzb");
    app.messages().clear();
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("下列货品的销售单价低于成本价或最低售价：\n第1行 P200 羊毛衫 单价90.00，低于成本价100.00\n"
                                        "是否继续保存？")});
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(count("select count(*) from xsdzb"), sales);
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(window->closeWindow());
    AppFixture::processEvents();

    // A clerk without the price right on the sale.
    exec("update yhqxb set pother1=0 where formno='frmxsd'");
    window = startSale(app);
    QVERIFY(window);
    addLine(window, QStringLiteral("P200"), QStringLiteral("Z01"), QStringLiteral("C01"), 1);
    window->Detaildata->edit();
    window->Detaildata->fieldByName(QStringLiteral("zk"))->setAsString(QStringLiteral("45"));
    window->Detaildata->post();
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("下列货品的销售单价低于最低售价：\n第1行 P200 羊毛衫\n是否继续保存？")});
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(count("select count(*) from xsdzb"), sales + 1);
}

QTEST_MAIN(TestDocumentGuards)
#include "tst_documentguards.moc"
