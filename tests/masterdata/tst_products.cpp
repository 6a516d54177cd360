// The product window, the product picker and the product filter, opened
// through the dispatcher as the menu does, on every backend: prices and the
// lowest-price rule, the checks before a save, a code change carried into
// every table in the save's transaction (and undone with it), the copy
// memory, the cost price right, the stock tab, the picker's tree and search,
// and the filter's condition.
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/uformregistry.h"
#include "framework/ufrmpublicsearch.h"
#include "framework/categorycodes.h"
#include "masterdata/ufrmcpdasel.h"
#include "masterdata/ufrmcpdawh.h"
#include "masterdata/ufrmcpgl.h"
#include "masterdata/ufrmcpqcsd.h"
#include "masterdata/ufrmlbsel.h"
#include "platform/db/connection.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;
using vestra::test::count;

namespace {

// A supplier S01, and a customer with the same code; two levels of
// categories; two warehouses, colours and sizes.
void addMasterData()
{
    // Both rows share the code S01 and differ only in khcsflag; newProductWithPickersAndPrices
    // expects 华美制衣 as the supplier name, so a name lookup that ignored the flag could show 同号客户
    // instead.
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美制衣',1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','1','同号客户',1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S02','2','东方鞋业',1)"));
    // The child code 001001 begins with its parent's code 001 and has cs 2; the picker's tree
    // nests 衬衫 under 上装, and the filter's category condition matches codes by this prefix.
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001001','衬衫',2,1)"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('002','下装',1,1)"));
    // Stock rows with ckdh 002 show 门店 in the stock tab, and filterWindow presets 001 with the
    // name 总仓.
    exec(QStringLiteral("insert into ck (dh,mc,flag) values ('001','总仓',1)"));
    exec(QStringLiteral("insert into ck (dh,mc,flag) values ('002','门店',1)"));
    // A stock row with ysdh 002 and cmdh 002 shows 白色 and L in the stock tab; these names come
    // from these rows.
    exec(QStringLiteral("insert into ys (dh,mc,flag) values ('001','黑色',1)"));
    exec(QStringLiteral("insert into ys (dh,mc,flag) values ('002','白色',1)"));
    exec(QStringLiteral("insert into cm (dh,mc,flag) values ('001','M',1)"));
    exec(QStringLiteral("insert into cm (dh,mc,flag) values ('002','L',1)"));
}

// Every call writes the same prices (pfj 80, lsj 100, zdsj 100, cbj 50.5, zk 100) and unit 001;
// only code, name, category and supplier vary. The defaults, category 001001 and supplier S01, are
// rows of addMasterData, so that runs first for the window to show their names.
void addProduct(const QString &code, const QString &name, const QString &category = QStringLiteral("001001"),
                const QString &supplier = QStringLiteral("S01"))
{
    // Text values go through db::QuotedStr; the prices and flags are literals in the statement.
    exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,pfj,lsj,zdsj,cbj,zk,zj,flag,checkflag) "
                        "values (%1,%2,'001',%3,%4,80,100,100,50.5,100,0,1,'1')")
             .arg(db::QuotedStr(code), db::QuotedStr(name), db::QuotedStr(supplier), db::QuotedStr(category)));
}

// The parameters come as item, warehouse, colour, size, but the statement's columns are ckdh,
// item, cmdh, ysdh, so size goes to cmdh and colour to ysdh.
// addStock("A01","002","002","002",1500,1234) gives ckdh 002, cmdh 002, ysdh 002, qckcsl 1500,
// cksl 1234.
void addStock(const QString &item, const QString &warehouse, const QString &colour, const QString &size, int opening,
              int stock)
{
    // The first arg() fills %1 to %4 with quoted text; the chained arg() calls then fill %5 and %6
    // with the two quantities as integers.
    exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,qckcsl,cksl,aqsl,selflag,selqty) "
                        "values (%1,%2,%3,%4,%5,%6,0,0,0)")
             .arg(db::QuotedStr(warehouse), db::QuotedStr(item), db::QuotedStr(size), db::QuotedStr(colour))
             .arg(opening)
             .arg(stock));
}

// Opens the window by its registered name, the way the menu does; qobject_cast gives null for any
// other class, which each caller checks with QVERIFY.
Tfrmcpdawh *openProducts(AppFixture &app)
{
    auto *window = qobject_cast<Tfrmcpdawh *>(app.openForm(QStringLiteral("frmcpdawh")));
    // Lets queued events run so the window is set up before the test reads it.
    AppFixture::processEvents();
    return window;
}

// Key presses of the text's characters (Chinese ones come as text alone).
void typeText(QWidget *widget, const QString &text)
{
    // Each character is sent as a press and release with Key_unknown, so the box receives it as
    // typed text whatever the keyboard layout.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Types into a box and leaves it, as a user does.
void typeInto(widgets::DBTextEdit *edit, const QString &text)
{
    // The focus and the selection make the typed text replace what the box held; typeInto(edtzk,
    // "90") turns 100.00 into 90.
    edit->setFocus();
    edit->selectAll();
    // With nothing to type, Delete removes the selection so the box ends empty.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
    // Writes the box's text into its field as leaving the box would; checks that run on a field
    // change happen here.
    edit->updateRecord();
}

void chooseUnit(Tfrmcpdawh *form, const QString &name)
{
    // findText gives -1 for a name not in the list, and QVERIFY2 then ends this helper with a
    // failure.
    const int index = form->cbdwdh->findText(name);
    QVERIFY2(index >= 0, qPrintable(name));
    form->cbdwdh->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt only sends for a user's choice, so
    // it is emitted here for the window to react as to one.
    Q_EMIT form->cbdwdh->activated(index);
}

// Works the search dialog: picks the row whose first column is the code and confirms.
forms::MessageScript::ModalDriver chooseInSearch(const QString &code)
{
    // The returned driver runs once the search dialog is shown modally; a failed QVERIFY ends only
    // this lambda, while the failure still counts for the test.
    return [code](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        db::DataSet *rows = search->ResultData();
        // The code is looked up in the first column, whatever that column is called.
        QVERIFY2(rows->locate(rows->field(0)->name(), code), qPrintable(code));
        search->BtnOKClick();
    };
}

forms::MessageScript::ModalDriver chooseCategory(const QString &code)
{
    // Selects the category's node in the picker's tree and takes it, as a choice by the user
    // would.
    return [code](QDialog &dialog) {
        auto *picker = dialog.findChild<Tfrmlbsel *>();
        QVERIFY(picker);
        picker->TreeView1->setCurrentItem(FindCategoryNode(*picker->TreeView1, code));
        picker->ChooseCurrentNode();
    };
}

// Works the product picker: the work, then 确定.
forms::MessageScript::ModalDriver inProductPicker(const std::function<void(Tfrmcpdasel &)> &work, bool confirm = true)
{
    // The title and the open data are checked before the work, so a wrong dialog fails before
    // anything is clicked in it.
    return [work, confirm](QDialog &dialog) {
        auto *picker = dialog.findChild<Tfrmcpdasel *>();
        QVERIFY(picker);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("货品档案资料"));
        QVERIFY(picker->CpdaData->isActive());
        work(*picker);
        // 确定 or 取消 decides what the tests then read from PickConfirmed.
        if (confirm)
            picker->BtnOKClick();
        else
            picker->BtnCancelClick();
    };
}

// A new product typed in as a user does: code, name, unit, the supplier
// and the category by their pickers, the retail price.
void typeNewProduct(AppFixture &app, Tfrmcpdawh *form, const QString &code, const QString &retail)
{
    // Starts a new row; the following steps fill the fields a save requires, and tests change one
    // of them afterwards to see a check refuse it.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    typeInto(form->edtitem, code);
    typeInto(form->edtpm, QStringLiteral("男式长袖衬衫"));
    chooseUnit(form, QStringLiteral("件"));
    // Each driver is queued before its trigger: the picker runs modally inside trigger(), and the
    // driver is what closes it.
    app.messages().onModal(chooseInSearch(QStringLiteral("S01")));
    form->edtgysdh->buttonAction()->trigger();
    app.messages().onModal(chooseCategory(QStringLiteral("001001")));
    form->edtcplbmc->buttonAction()->trigger();
    // Zero drivers left proves that both pickers really opened and were worked.
    QCOMPARE(app.messages().pendingDrivers(), 0);
    // The retail price comes last so the lowest price is worked out from it with the discount then
    // set.
    typeInto(form->edtlsj, retail);
}

// table may carry more than a table name: filterWindow passes "cpda C where" followed by a
// condition.
QStringList itemsOf(const QString &table)
{
    QStringList items;
    const auto rows = OpenSql(QStringLiteral("select item from %1 order by item").arg(table));
    for (rows->first(); !rows->eof(); rows->next())
        items << rows->field(0)->asString().trimmed();
    return items;
}

// Rows of the code in the tables a rename must reach.
QStringList codeUse(const QString &code)
{
    // One "table:count" entry per table, always in the same order, so a whole list compares at
    // once; after the rename in codeChangeCarriedEverywhere A02 reads cpkc:2 for the two stock
    // rows of addUsedProduct.
    QStringList use;
    for (const char *table : {"rkdcb", "xsdcb", "dbdcb", "cpkc", "cpykc", "cpda"})
        use << QStringLiteral("%1:%2").arg(QLatin1String(table)).arg(
            count(QStringLiteral("select count(*) from %1 where item=%2").arg(QLatin1String(table), db::QuotedStr(code))));
    return use;
}

// A01 in a receipt, a sale, a transfer, two stock rows and a closing row.
void addUsedProduct()
{
    // The product gets the default category 001001 and supplier S01, so addMasterData must run
    // before this.
    addProduct(QStringLiteral("A01"), QStringLiteral("旧款夹克"));
    exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj) values ('202401010001','A01','001','001',5,50)"));
    exec(QStringLiteral("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,dj) values ('202401020001',1,'A01','001','001',2,99)"));
    exec(QStringLiteral("insert into dbdcb (dbdh,xh,item,cmdh,ysdh,sl) values ('202401030001',1,'A01','001','001',1)"));
    // The two stock rows differ only in warehouse; failedCodeChangeUndoesTheSave adds an A02 row
    // with the same keys as the second one to make the rename collide.
    addStock(QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("001"), QStringLiteral("001"), 0, 2);
    addStock(QStringLiteral("A01"), QStringLiteral("002"), QStringLiteral("001"), QStringLiteral("001"), 0, 1);
    exec(QStringLiteral("insert into cpykc (ny,ckdh,item,ysdh,cmdh,qmkcsl) values ('202401','001','A01','001','001',3)"));
}

} // namespace

// Each slot whose _data calls test::addBackendRows runs once per backend; lowestSellingPrice and
// filterCondition test plain functions with their own data rows.
class TestProducts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lowestSellingPrice_data();
    void lowestSellingPrice();
    // test::addBackendRows supplies the backend column that each of these tests fetches and opens
    // its AppFixture with.
    void newProductWithPickersAndPrices_data() { test::addBackendRows(); }
    void newProductWithPickersAndPrices();
    void checksRefuseTheSave_data() { test::addBackendRows(); }
    void checksRefuseTheSave();
    void codeChangeCarriedEverywhere_data() { test::addBackendRows(); }
    void codeChangeCarriedEverywhere();
    void categoryDeletedMeanwhileRefused_data() { test::addBackendRows(); }
    void categoryDeletedMeanwhileRefused();
    void failedCodeChangeUndoesTheSave_data() { test::addBackendRows(); }
    void failedCodeChangeUndoesTheSave();
    void newRowFromExistingCodeAndCopy_data() { test::addBackendRows(); }
    void newRowFromExistingCodeAndCopy();
    void costPriceNeedsTheRight_data() { test::addBackendRows(); }
    void costPriceNeedsTheRight();
    void deleteRefusedWithStock_data() { test::addBackendRows(); }
    void deleteRefusedWithStock();
    void stockTabAndListSort_data() { test::addBackendRows(); }
    void stockTabAndListSort();

    void pickerTreeSearchAndResult_data() { test::addBackendRows(); }
    void pickerTreeSearchAndResult();

    // These rows build conditions without a database, so the condition text is compared character
    // for character.
    void filterCondition_data();
    void filterCondition();
    void filterWindow_data() { test::addBackendRows(); }
    void filterWindow();
};

// --- The lowest price ---------------------------------------------------------------

void TestProducts::lowestSellingPrice_data()
{
    QTest::addColumn<QString>("retail");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("lowest");
    // The rows expect retail × discount / 100 rounded to cents, ties to the even cent: 99.99 × 90
    // / 100 = 89.991 gives 89.99, 0.25 × 50 / 100 = 0.125 gives 0.12, 0.75 × 50 / 100 = 0.375
    // gives 0.38.
    QTest::newRow("full price") << "199" << "100" << "199";
    QTest::newRow("99.99 at 90") << "99.99" << "90" << "89.99";
    QTest::newRow("half cent down to even") << "0.25" << "50" << "0.12";
    QTest::newRow("half cent up to even") << "0.75" << "50" << "0.38";
    QTest::newRow("no price") << "0" << "100" << "0";
}

void TestProducts::lowestSellingPrice()
{
    QFETCH(QString, retail);
    QFETCH(QString, discount);
    QFETCH(QString, lowest);
    // Decimal::parse is dereferenced directly; every string in the data rows is a valid number.
    QCOMPARE(LowestSellingPrice(*db::Decimal::parse(retail), *db::Decimal::parse(discount)),
             *db::Decimal::parse(lowest));
}

// --- The product window -----------------------------------------------------------------

// A new product: 199 at the starting discount 100 shows 199.00 as its lowest
// price; a new discount alone changes nothing, a new retail price does. The
// supplier name is the supplier's, not that of a customer with the same code.
void TestProducts::newProductWithPickersAndPrices()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    // The test later picks 成人尺码 in cbcmzdh and 基本色 in cbyszdh and expects their zdh codes, 01 and
    // 02, saved in cmzdh and yszdh.
    exec(QStringLiteral("insert into cmyszzb (zdh,zmc,flag) values ('01','成人尺码','1')"));
    exec(QStringLiteral("insert into cmyszzb (zdh,zmc,flag) values ('02','基本色','2')"));
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);
    // Labels are found by object name, so a renamed label fails here before its text is compared.
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("lblitem"))->text(), QStringLiteral("产品型号"));
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("lbldwdh"))->text(), QStringLiteral("单位"));
    // The size and colour groups can be chosen, each box with its label.
    for (QWidget *box : {static_cast<QWidget *>(form->cbcmzdh), static_cast<QWidget *>(form->cbyszdh)}) {
        QVERIFY2(box->isVisibleTo(form), qPrintable(box->objectName()));
        // The label's name follows from the box's: cbcmzdh without its first two characters, after
        // lbl, gives lblcmzdh.
        auto *label = form->findChild<QLabel *>(QStringLiteral("lbl") + box->objectName().mid(2));
        QVERIFY2(label && label->isVisibleTo(form) && !label->text().isEmpty(), qPrintable(box->objectName()));
    }

    // The code is typed in lower case; the window shows and saves it upper case as B01.
    typeNewProduct(app, form, QStringLiteral("b01"), QStringLiteral("199"));
    // Chosen as chooseUnit does: set the index, then emit activated for the window to react.
    for (auto [box, name] : {std::pair{form->cbcmzdh, QStringLiteral("成人尺码")}, {form->cbyszdh, QStringLiteral("基本色")}}) {
        const int index = box->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
    QCOMPARE(form->edtitem->text(), QStringLiteral("B01"));
    QCOMPARE(form->edtcsmc->text(), QStringLiteral("华美制衣"));
    QCOMPARE(form->edtcplbmc->text(), QStringLiteral("衬衫"));
    // A new row starts at discount 100.00, so 199 at 100 gives 199.00 as its lowest price, and the
    // wholesale price is 0.00 until typed.
    QCOMPARE(form->edtzk->text(), QStringLiteral("100.00"));
    QCOMPARE(form->edtzdsj->text(), QStringLiteral("199.00"));
    QCOMPARE(form->edtpfj->text(), QStringLiteral("0.00"));

    // A discount typed alone leaves the lowest price at 199.00; only the retail price typed next,
    // 99.99 at 90, gives 89.99.
    typeInto(form->edtzk, QStringLiteral("90"));
    QCOMPARE(form->edtzdsj->text(), QStringLiteral("199.00"));
    typeInto(form->edtlsj, QStringLiteral("99.99"));
    QCOMPARE(form->edtzdsj->text(), QStringLiteral("89.99"));

    // No message at all and the Browse state show the save went through without a check objecting.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
    const auto row = OpenSql(QStringLiteral("select pm,dwdh,gysdh,cplb,lsj,zk,zdsj,selflag,selqty,flag,checkflag "
                                            "from cpda where item='B01'"));
    QCOMPARE(row->recordCount(), 1);
    QCOMPARE(row->fieldByName(QStringLiteral("pm"))->asString(), QStringLiteral("男式长袖衬衫"));
    QCOMPARE(row->fieldByName(QStringLiteral("dwdh"))->asString(), QStringLiteral("001"));
    QCOMPARE(row->fieldByName(QStringLiteral("gysdh"))->asString(), QStringLiteral("S01"));
    QCOMPARE(row->fieldByName(QStringLiteral("cplb"))->asString(), QStringLiteral("001001"));
    QCOMPARE(row->fieldByName(QStringLiteral("lsj"))->asDecimal(), *db::Decimal::parse(u"99.99"));
    QCOMPARE(row->fieldByName(QStringLiteral("zk"))->asDecimal(), db::Decimal(90));
    QCOMPARE(row->fieldByName(QStringLiteral("zdsj"))->asDecimal(), *db::Decimal::parse(u"89.99"));
    // selqty, selflag, flag and checkflag were never typed; the save writes 0, 0, 1 and "1" for
    // them.
    QCOMPARE(row->fieldByName(QStringLiteral("selqty"))->asDecimal(), db::Decimal(0));
    QCOMPARE(row->fieldByName(QStringLiteral("selflag"))->asInteger(), 0);
    QCOMPARE(row->fieldByName(QStringLiteral("flag"))->asInteger(), 1);
    QCOMPARE(row->fieldByName(QStringLiteral("checkflag"))->asString(), QStringLiteral("1"));
    QCOMPARE(queryText(QStringLiteral("select cmzdh from cpda where item='B01'")), QStringLiteral("01"));
    QCOMPARE(queryText(QStringLiteral("select yszdh from cpda where item='B01'")), QStringLiteral("02"));
    // The list shows the new product with its names.
    QCOMPARE(form->MastData->fieldByName(QStringLiteral("csmc"))->asString(), QStringLiteral("华美制衣"));
    QCOMPARE(form->edtlsj->text(), QStringLiteral("99.99"));
}

// Each check stops the save with its message; the row stays open with what
// was typed and nothing is written.
void TestProducts::checksRefuseTheSave()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);

    // Each case starts from a valid new row and breaks one thing; the expected message must be the
    // only one shown.
    const struct {
        const char *name;
        std::function<void()> spoil;
        const char *message;
    } cases[] = {
        {"no code", [&] { typeInto(form->edtitem, QString()); }, "货品编号不能为空！"},
        {"blank code", [&] { typeInto(form->edtitem, QStringLiteral("  ")); }, "编码不能包含有空格！"},
        {"space in code", [&] { typeInto(form->edtitem, QStringLiteral("C 01")); }, "编码不能包含有空格！"},
        {"ideographic space", [&] { typeInto(form->edtitem, QStringLiteral("C\u300001")); }, "编码不能包含有空格！"},
        {"no name", [&] { typeInto(form->edtpm, QStringLiteral("  ")); }, "品名规格不能为空！"},
        {"no unit", [&] { form->MastData->fieldByName(QStringLiteral("dwdh"))->clear(); }, "单位不能为空！"},
        {"no category", [&] { form->MastData->fieldByName(QStringLiteral("cplb"))->clear(); }, "产品类别不能为空！"},
        {"no supplier", [&] { typeInto(form->edtgysdh, QString()); }, "供应商不能为空！"},
        {"zero lowest price", [&] { typeInto(form->edtzdsj, QStringLiteral("0")); }, "最低售价不能为小于0！"},
        {"negative lowest price", [&] { typeInto(form->edtzdsj, QStringLiteral("-1")); }, "最低售价不能为小于0！"},
        {"zero discount", [&] { typeInto(form->edtzk, QStringLiteral("0")); }, "最小折扣不能小于0！"},
    };
    // Messages are cleared per case so each compares alone; btnCancel at the end drops the row, so
    // the next case starts from BtnAppend again.
    for (const auto &check : cases) {
        app.messages().clear();
        typeNewProduct(app, form, QStringLiteral("C01"), QStringLiteral("120"));
        check.spoil();
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        QVERIFY2(app.messages().texts() == QStringList{QString::fromUtf8(check.message)}, check.name);
        QVERIFY2(form->MastData->state() == db::DataSetState::Insert, check.name);
        // addMasterData writes no products, so any row in cpda means a refused save still wrote.
        QVERIFY2(count(QStringLiteral("select count(*) from cpda")) == 0, check.name);
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
    }
}

// A01 renamed A02: receipts, sales, transfers, stock and closing rows follow
// in the save. Renaming it to the code of another product is refused before
// anything is written.
void TestProducts::codeChangeCarriedEverywhere()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    addUsedProduct();
    addProduct(QStringLiteral("C01"), QStringLiteral("另一款"));
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);
    // locate makes A01 the current row, which BtnEdit then edits.
    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("A01")));

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    QVERIFY(!form->edtitem->isReadOnly());
    // The code at the start of the edit is kept; the save compares the typed code with it to know
    // a rename is due.
    QCOMPARE(form->oldCode(), QStringLiteral("A01"));
    // Typed as a02, saved as A02, like the new product's code.
    typeInto(form->edtitem, QStringLiteral("a02"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
    // No table keeps A01, and A02 has exactly the counts addUsedProduct wrote for A01, so every
    // row was carried and none doubled.
    QCOMPARE(codeUse(QStringLiteral("A01")),
             (QStringList{"rkdcb:0", "xsdcb:0", "dbdcb:0", "cpkc:0", "cpykc:0", "cpda:0"}));
    QCOMPARE(codeUse(QStringLiteral("A02")),
             (QStringList{"rkdcb:1", "xsdcb:1", "dbdcb:1", "cpkc:2", "cpykc:1", "cpda:1"}));
    // The stock tab is read again under the new code and still finds both stock rows.
    QCOMPARE(form->ADOCPKC->recordCount(), 2); // the stock tab follows the new code

    // To an existing code: refused as it is typed, without taking anything
    // of that product; nothing changes.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    // The refusal comes while the code is typed, so the typing runs inside forms::runGuarded and
    // the message is read from app.messages() afterwards.
    forms::runGuarded([&] { typeInto(form->edtitem, QStringLiteral("C01")); });
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("货品编号C01在货品档案中已经存在,请用其它的编号！")});
    QCOMPARE(form->MastData->state(), db::DataSetState::Edit);
    // The box and the field go back to A02, and the name stays 旧款夹克: nothing of C01 was taken into
    // the row.
    QCOMPARE(form->edtitem->text(), QStringLiteral("A02"));
    QCOMPARE(form->MastData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("A02"));
    QCOMPARE(form->MastData->fieldByName(QStringLiteral("pm"))->asString(), QStringLiteral("旧款夹克"));
    QCOMPARE(codeUse(QStringLiteral("C01")),
             (QStringList{"rkdcb:0", "xsdcb:0", "dbdcb:0", "cpkc:0", "cpykc:0", "cpda:1"}));
    // Saved under yet another code, the product keeps its own data.
    typeInto(form->edtitem, QStringLiteral("A03"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    // Messages were cleared before the refused C01 and not since, so one shown message means the
    // save to A03 added none.
    QCOMPARE(app.messages().shown().size(), 1);
    QCOMPARE(queryText(QStringLiteral("select pm from cpda where item='A03'")), QStringLiteral("旧款夹克"));
    QCOMPARE(queryText(QStringLiteral("select pm from cpda where item='C01'")), QStringLiteral("另一款"));
    // Every table follows to A03 just as it followed to A02, and C01 keeps its own row and name.
    QCOMPARE(codeUse(QStringLiteral("A03")),
             (QStringList{"rkdcb:1", "xsdcb:1", "dbdcb:1", "cpkc:2", "cpykc:1", "cpda:1"}));
}

// Another workstation deletes the product's category while it is being
// edited: the save is refused in words and nothing is written.
void TestProducts::categoryDeletedMeanwhileRefused()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    addProduct(QStringLiteral("A01"), QStringLiteral("旧款夹克"), QStringLiteral("002"));
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);
    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("A01")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    typeInto(form->edtpm, QStringLiteral("新款夹克"));
    // The delete runs on a second connection, so the form's connection learns of it only when the
    // save checks the category.
    app.database().openSecondConnection()->exec(QStringLiteral("delete from cplb where dh='002'"));

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("产品类别002已不存在，可能已被其他用户删除，请重新选择！")});
    QCOMPARE(form->MastData->state(), db::DataSetState::Edit);
    // The typed name 新款夹克 was not written; the row stays in Edit so the user can choose another
    // category or cancel.
    QCOMPARE(queryText(QStringLiteral("select pm from cpda where item='A01'")), QStringLiteral("旧款夹克"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
}

// A table refuses the new code (a stock row of that code is left over): the
// error is shown, and neither the product nor any table has changed.
void TestProducts::failedCodeChangeUndoesTheSave()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    addUsedProduct();
    // This stock row has the same warehouse, size and colour as A01's second row, so carrying A01
    // to A02 in cpkc meets a row already there.
    addStock(QStringLiteral("A02"), QStringLiteral("002"), QStringLiteral("001"), QStringLiteral("001"), 0, 9);
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);
    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("A01")));

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    typeInto(form->edtitem, QStringLiteral("A02"));
    typeInto(form->edtpm, QStringLiteral("新款夹克"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    // One Error message, in the words checked next, and no other message.
    QCOMPARE(app.messages().shown().size(), 1);
    QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
    // In the user's words, not the name of the database's key.
    QCOMPARE(app.messages().texts().first(),
             QStringLiteral("货品编号不能改为A02：库存或单据中已有这个编号的记录，请用其它的编号！"));
    QCOMPARE(form->MastData->state(), db::DataSetState::Edit);
    // A01 keeps all its rows and A02 only the leftover stock row, so everything the save did
    // before the failure was undone with it.
    QCOMPARE(codeUse(QStringLiteral("A01")),
             (QStringList{"rkdcb:1", "xsdcb:1", "dbdcb:1", "cpkc:2", "cpykc:1", "cpda:1"}));
    QCOMPARE(codeUse(QStringLiteral("A02")),
             (QStringList{"rkdcb:0", "xsdcb:0", "dbdcb:0", "cpkc:1", "cpykc:0", "cpda:0"}));
    QCOMPARE(queryText(QStringLiteral("select pm from cpda where item='A01'")), QStringLiteral("旧款夹克"));
    // No transaction is left open after the failure, so later statements are not caught in it.
    QVERIFY(!SharedConnection().inTransaction());

    // Cleared up, the same save goes through.
    exec(QStringLiteral("delete from cpkc where item='A02'"));
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    // With the leftover gone, cpkc:2 are A01's two stock rows carried to A02.
    QCOMPARE(codeUse(QStringLiteral("A02")),
             (QStringList{"rkdcb:1", "xsdcb:1", "dbdcb:1", "cpkc:2", "cpykc:1", "cpda:1"}));
    QCOMPARE(queryText(QStringLiteral("select pm from cpda where item='A02'")), QStringLiteral("新款夹克"));
}

// Typing an existing code into a new row fills it from that product (and
// the save refuses the code); with 复制 ticked, 新增 starts as a copy of the
// product saved last, code and prices included.
void TestProducts::newRowFromExistingCodeAndCopy()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    // Category 002 and supplier S02 differ from what typeNewProduct chooses, so the filled fields
    // can only have come from A01.
    addProduct(QStringLiteral("A01"), QStringLiteral("旧款夹克"), QStringLiteral("002"), QStringLiteral("S02"));
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    QCOMPARE(form->edtitem->text(), QString());
    // Typing an existing code into a new row fills name, unit, supplier and category from that
    // product.
    typeInto(form->edtitem, QStringLiteral("A01"));
    QCOMPARE(form->edtpm->text(), QStringLiteral("旧款夹克"));
    QCOMPARE(form->cbdwdh->currentText(), QStringLiteral("件"));
    QCOMPARE(form->edtgysdh->text(), QStringLiteral("S02"));
    QCOMPARE(form->edtcsmc->text(), QStringLiteral("东方鞋业"));
    QCOMPARE(form->edtcplbmc->text(), QStringLiteral("下装"));
    typeInto(form->edtlsj, QStringLiteral("150"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    // Filled from A01, the row still cannot be saved under A01's code.
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("货品编号A01在货品档案中已经存在,请用其它的编号！")});
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));

    // 复制: B01 saved, then 新增 starts as B01.
    app.messages().clear();
    // With 复制 ticked, the product saved next becomes what each following 新增 starts from.
    form->chkCopy->setChecked(true);
    typeNewProduct(app, form, QStringLiteral("B01"), QStringLiteral("199"));
    typeInto(form->edtpfj, QStringLiteral("150"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());

    // The new row starts as B01 in every field checked, code included: 199.00 retail, the 150.00
    // typed as wholesale price, and 199.00 as lowest price at discount 100.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    QCOMPARE(form->edtitem->text(), QStringLiteral("B01"));
    QCOMPARE(form->edtpm->text(), QStringLiteral("男式长袖衬衫"));
    QCOMPARE(form->edtcsmc->text(), QStringLiteral("华美制衣"));
    QCOMPARE(form->edtlsj->text(), QStringLiteral("199.00"));
    QCOMPARE(form->edtpfj->text(), QStringLiteral("150.00"));
    QCOMPARE(form->edtzdsj->text(), QStringLiteral("199.00"));
    // Copied with its code, the row is refused as a duplicate until the code is changed.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("货品编号B01在货品档案中已经存在,请用其它的编号！")});
    typeInto(form->edtitem, QStringLiteral("B02"));
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    // Compared as a number so the decimal places a backend returns do not matter.
    QCOMPARE(queryText(QStringLiteral("select pfj from cpda where item='B02'")).toDouble(), 150.0);

    // Unticked, a new row starts empty again.
    form->chkCopy->setChecked(false);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    QCOMPARE(form->edtitem->text(), QString());
    QCOMPARE(form->edtpm->text(), QString());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
}

// The cost price and its label show only with the window's first spare right.
void TestProducts::costPriceNeedsTheRight()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // czyflag 1 lets U01 sign in, which signInAs does below.
    exec(QStringLiteral("insert into ygda (dh,mc,flag,czyflag) values ('U01','店员',1,1)"));
    // U01 has every right of frmcpdawh but pother1 to pother3, so the cost price should hide for
    // this user while the window stays usable.
    exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,"
                        "pother1,pother2,pother3,flag) values ('U01','frmcpdawh',1,1,1,1,1,1,1,1,0,0,0,'2')"));

    // Opened by the user the fixture signs in with, the cost price and its label are shown.
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);
    QVERIFY(form->edtcbj->isVisibleTo(form));
    QVERIFY(form->lblcbj->isVisibleTo(form));
    QCOMPARE(form->lblcbj->text(), QStringLiteral("成本价"));
    // The window is closed and its events run so the next openProducts creates a new window for
    // the new user.
    QVERIFY(form->close());
    AppFixture::processEvents();

    app.signInAs(QStringLiteral("U01"));
    form = openProducts(app);
    QVERIFY(form);
    QVERIFY(!form->edtcbj->isVisibleTo(form));
    QVERIFY(!form->lblcbj->isVisibleTo(form));
    // pinsert is 1, so hiding the cost price does not lock adding.
    QVERIFY(form->BtnAppend->isEnabled());
}

// A product with stock rows stays; one without is deleted after the question.
void TestProducts::deleteRefusedWithStock()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    addProduct(QStringLiteral("A01"), QStringLiteral("有库存"));
    addProduct(QStringLiteral("D01"), QStringLiteral("无库存"));
    // The stock row holds zero quantities and still blocks the delete: a stock row's presence
    // counts, not its amount.
    addStock(QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("001"), QStringLiteral("001"), 0, 0);
    exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl) values ('202401010001','D01','001','001',1)"));
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);

    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("A01")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    // Refused at once, without the question.
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("货品已被使用，不能删除！")});
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item='A01'")), 1);

    // Document lines alone do not stop a delete.
    app.messages().clear();
    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("D01")));
    // The answer is queued before the click so the question 确认删除？ is answered Yes when it comes.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确认删除？")});
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item='D01'")), 0);
}

// The stock tab shows the current product's rows by name with their sums;
// the list's titles cycle ascending, descending, unsorted; the list is
// locked while a row is edited.
void TestProducts::stockTabAndListSort()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    addProduct(QStringLiteral("A01"), QStringLiteral("甲"));
    addProduct(QStringLiteral("C01"), QStringLiteral("丙"));
    addProduct(QStringLiteral("B01"), QStringLiteral("乙"));
    // A01 gets two stock rows, 10 and 1500 opening, 12 and 1234 in stock, so the footers read
    // 1,510.00 and 1,246.00.
    addStock(QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("001"), QStringLiteral("001"), 10, 12);
    addStock(QStringLiteral("A01"), QStringLiteral("002"), QStringLiteral("002"), QStringLiteral("002"), 1500, 1234);
    addStock(QStringLiteral("B01"), QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("001"), 0, 5);
    // Z1 and Z2 let the 期初设定 check that the window hands these groups on.
    exec(QStringLiteral("update cpda set cmzdh='Z1', yszdh='Z2' where item='B01'"));
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);
    widgets::DBGrid *stock = form->cxGridKCDBTableView1;

    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("A01")));
    QCOMPARE(form->ADOCPKC->recordCount(), 2);
    // locate moves the tab's current row to warehouse 002, whose names are then read from the row.
    QVERIFY(form->ADOCPKC->locate(QStringLiteral("ckdh"), QStringLiteral("002")));
    QCOMPARE(form->ADOCPKC->fieldByName(QStringLiteral("ckmc"))->asString(), QStringLiteral("门店"));
    QCOMPARE(form->ADOCPKC->fieldByName(QStringLiteral("ysmc"))->asString(), QStringLiteral("白色"));
    QCOMPARE(form->ADOCPKC->fieldByName(QStringLiteral("cmmc"))->asString(), QStringLiteral("L"));
    // One format for the quantities of the grid, totals included.
    QCOMPARE(stock->footerText(stock->columnByField(QStringLiteral("qckcsl"))->index()), QStringLiteral("1,510.00"));
    QCOMPARE(stock->footerText(stock->columnByField(QStringLiteral("cksl"))->index()), QStringLiteral("1,246.00"));
    // A single value has the same format as the footers: thousands separator and two decimals.
    QCOMPARE(form->ADOCPKC->fieldByName(QStringLiteral("cksl"))->displayText(), QStringLiteral("1,234.00"));
    QCOMPARE(stock->columnByField(QStringLiteral("ckmc"))->caption(), QStringLiteral("仓库"));

    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("B01")));
    QCOMPARE(form->ADOCPKC->recordCount(), 1);

    // 期初设定: the product's opening stock with its groups; the tab then
    // shows what was entered there.
    app.messages().onModal([](QDialog &dialog) {
        auto *window = dialog.findChild<Tfrmcpqcsd *>();
        QVERIFY(window);
        QCOMPARE(window->Item(), QStringLiteral("B01"));
        QCOMPARE(window->SizeGroup(), QStringLiteral("Z1"));
        QCOMPARE(window->ColourGroup(), QStringLiteral("Z2"));
        addStock(QStringLiteral("B01"), QStringLiteral("002"), QStringLiteral("001"), QStringLiteral("002"), 7, 7);
        window->close();
    });
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnQCSD")));
    QCOMPARE(app.messages().pendingDrivers(), 0);
    // The tab is read again after the window closes and now finds the row added there.
    QCOMPARE(form->ADOCPKC->recordCount(), 2);
    QVERIFY(form->MastData->locate(QStringLiteral("item"), QStringLiteral("C01")));
    QCOMPARE(form->ADOCPKC->recordCount(), 0);

    // Title clicks on 产品型号: ascending, descending, as read.
    const auto order = [form] {
        QStringList codes;
        for (int row = 0; row < form->MastData->recordCount(); ++row)
            codes << form->MastData->value(row, form->MastData->fieldByName(QStringLiteral("item"))->index()).toString();
        return codes;
    };
    QHeaderView *titles = form->cxGrid1DBTableView1->horizontalHeader();
    const int itemColumn = form->cxGrid1DBTableView1->columnByField(QStringLiteral("item"))->index();
    // The order as read is kept so the third click can be compared with it; it need not be the
    // insert order.
    const QStringList asRead = order();
    Q_EMIT titles->sectionClicked(itemColumn);
    QCOMPARE(order(), (QStringList{"A01", "B01", "C01"}));
    Q_EMIT titles->sectionClicked(itemColumn);
    QCOMPARE(order(), (QStringList{"C01", "B01", "A01"}));
    Q_EMIT titles->sectionClicked(itemColumn);
    QCOMPARE(order(), asRead);
    // Back to unsorted, no sort indicator is shown in the header.
    QVERIFY(!titles->isSortIndicatorShown());

    // While a row is edited the list and 期初设定 are disabled, so the current product cannot change
    // under the edit.
    QVERIFY(form->cxGrid1DBTableView1->isEnabled());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    QVERIFY(!form->cxGrid1DBTableView1->isEnabled());
    QVERIFY(!form->btnQCSD->isEnabled());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
    QVERIFY(form->cxGrid1DBTableView1->isEnabled());
    QVERIFY(form->btnQCSD->isEnabled());
}

// --- The product picker -----------------------------------------------------------------

// The tree holds the categories products use, under 全部; a node shows its
// subtree's products, 全部 those with a category; the search box narrows
// them to the products holding the text; 确定 hands back the current product and
// the product window's 查询 goes there; 取消 hands back nothing.
void TestProducts::pickerTreeSearchAndResult()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    // No product uses 003, so 鞋类 is missing from the tree below.
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('003','鞋类',1,1)")); // used by no product
    addProduct(QStringLiteral("A01"), QStringLiteral("衬衫甲"), QStringLiteral("001001"));
    addProduct(QStringLiteral("A02"), QStringLiteral("上装乙"), QStringLiteral("001"));
    addProduct(QStringLiteral("K01"), QStringLiteral("裤子"), QStringLiteral("002"));
    // Z01 has no category; it counts in the first list and is left out under 全部.
    exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,flag) values ('Z01','未分类','001','S01',1)"));
    Tfrmcpdawh *form = openProducts(app);
    QVERIFY(form);

    app.messages().onModal(inProductPicker([](Tfrmcpdasel &picker) {
        QStringList tree;
        // The iterator walks the tree depth first; each ancestor adds two spaces, so the indents
        // show the nesting.
        for (QTreeWidgetItemIterator it(picker.TreeView1); *it; ++it) {
            QString indent;
            for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
                indent += QStringLiteral("  ");
            tree << indent + (*it)->text(0);
        }
        QCOMPARE(tree, (QStringList{"全部", "  上装(#001)", "    衬衫(#001001)", "  下装(#002)"}));
        // Before a node is chosen, all four products are listed, Z01 included.
        QCOMPARE(picker.CpdaData->recordCount(), 4);
        QCOMPARE(picker.DBGrid1->columnByField(QStringLiteral("dwmc"))->caption(), QStringLiteral("单位"));
        QVERIFY(picker.CpdaData->locate(QStringLiteral("item"), QStringLiteral("A01")));
        QCOMPARE(picker.CpdaData->fieldByName(QStringLiteral("csmc"))->asString(), QStringLiteral("华美制衣"));

        // Node 001 lists its subtree: A02 of 001 and A01 of 001001.
        picker.TreeView1->setCurrentItem(FindCategoryNode(*picker.TreeView1, QStringLiteral("001")));
        QCOMPARE(picker.CpdaData->recordCount(), 2);
        picker.TreeView1->setCurrentItem(picker.TreeView1->topLevelItem(0));
        QCOMPARE(picker.CpdaData->recordCount(), 3); // Z01 has no category
        // The box shows the typed k as K, and only K01 holds it.
        QTest::keyClicks(picker.edtSearch, QStringLiteral("k"));
        QCOMPARE(picker.edtSearch->text(), QStringLiteral("K"));
        QCOMPARE(picker.CpdaData->recordCount(), 1);
        QCOMPARE(picker.CpdaData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("K01"));
        picker.edtSearch->clear();
        // Two characters typed after clearing; the current row is A02, whose name holds 上装.
        typeText(picker.edtSearch, QStringLiteral("上装"));
        QCOMPARE(picker.CpdaData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("A02"));
    }));
    // 查询 opens the picker, and after 确定 the window's current row is the product handed back.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSearch")));
    QCOMPARE(app.messages().pendingDrivers(), 0);
    QVERIFY(PickConfirmed);
    QCOMPARE(form->MastData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("A02"));

    // 取消: the window stays where it was. A double click on a product
    // opens the product window on it.
    app.messages().onModal(inProductPicker(
        [&app](Tfrmcpdasel &picker) {
            QVERIFY(picker.CpdaData->locate(QStringLiteral("item"), QStringLiteral("K01")));
            // This driver is queued inside the picker's driver before the double click, so it runs
            // the product window that the double click opens.
            app.messages().onModal([](QDialog &dialog) {
                auto *window = dialog.findChild<Tfrmcpdawh *>();
                QVERIFY(window);
                QVERIFY(window->isVisibleTo(&dialog) && window->edtitem->isVisibleTo(&dialog));
                QCOMPARE(window->MastData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("K01"));
                window->close();
            });
            picker.DBGrid1DblClick();
            QCOMPARE(app.messages().pendingDrivers(), 0);
        },
        false));
    // After 取消, PickConfirmed is false and the window stays on A02.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSearch")));
    QVERIFY(!PickConfirmed);
    QCOMPARE(form->MastData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("A02"));

    // The code's picker while adding: the chosen product fills the row.
    app.messages().onModal(inProductPicker(
        [](Tfrmcpdasel &picker) { QVERIFY(picker.CpdaData->locate(QStringLiteral("item"), QStringLiteral("K01"))); }));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    form->edtitem->buttonAction()->trigger();
    QCOMPARE(form->edtitem->text(), QStringLiteral("K01"));
    QCOMPARE(form->edtpm->text(), QStringLiteral("裤子"));
    QCOMPARE(form->edtcplbmc->text(), QStringLiteral("下装"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
}

// --- The product filter -----------------------------------------------------------------

void TestProducts::filterCondition_data()
{
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("condition");
    // The condition always starts with " 1=1 " and each filled value adds an " and" clause; a
    // single code gives equality, both codes a range.
    QTest::newRow("nothing") << "" << "" << "" << "" << " 1=1 ";
    QTest::newRow("from only") << "" << "" << "A01" << "" << " 1=1  and C.item = 'A01'";
    QTest::newRow("to only") << "" << "" << "" << "B09" << " 1=1  and C.item = 'B09'";
    QTest::newRow("range") << "" << "" << "A01" << "B09" << " 1=1  and C.item >= 'A01' and C.item <= 'B09'";
    // S'1 comes out as 'S''1', and the category 001 as a prefix match, so 001001 is included.
    QTest::newRow("supplier and category") << "S'1" << "001" << "" << ""
                                           << " 1=1  and C.gysdh='S''1' and C.cplb like '001%'";
}

void TestProducts::filterCondition()
{
    QFETCH(QString, supplier);
    QFETCH(QString, category);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, condition);
    QCOMPARE(ProductFilterCondition(supplier, category, from, to), condition);
}

// The filter as the stocktaking runs it: the warehouse preset, the supplier
// picked by name, codes typed upper case; 退出 hands back no condition. The
// condition selects the products it names.
void TestProducts::filterWindow()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMasterData();
    addProduct(QStringLiteral("A01"), QStringLiteral("甲"));
    addProduct(QStringLiteral("A05"), QStringLiteral("乙"));
    // B01 has supplier S02 and lies outside A01 to A09, so the condition below must leave it out.
    addProduct(QStringLiteral("B01"), QStringLiteral("丙"), QStringLiteral("002"), QStringLiteral("S02"));

    // Creates the filter window, presets its warehouse, queues a driver that checks the title and
    // the preset name, then runs the work inside the modal dialog; the QPointer shows whether the
    // window still exists afterwards.
    const auto run = [&](const std::function<void(TfrmCPGL &)> &work) {
        // FindFormClass gives the registered factory for the class name, called here without a
        // parent.
        QPointer<TfrmCPGL> filter = qobject_cast<TfrmCPGL *>(FindFormClass(QStringLiteral("TfrmCPGL"))(nullptr));
        filter->setProperty("WarehouseCode", QStringLiteral("001"));
        filter->setProperty("WarehouseName", QStringLiteral("总仓"));
        app.messages().onModal([work](QDialog &dialog) {
            auto *window = dialog.findChild<TfrmCPGL *>();
            QVERIFY(window);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("产品过滤"));
            QCOMPARE(window->edtck->text(), QStringLiteral("总仓"));
            work(*window);
        });
        forms::ShowModalForm(filter);
        return filter;
    };

    QPointer<TfrmCPGL> filter = run([&](TfrmCPGL &window) {
        // The supplier is chosen by name through the search dialog opened by the box's first
        // action; the condition still carries the code S01.
        app.messages().onModal(chooseInSearch(QStringLiteral("S01")));
        window.edtcsmc->actions().first()->trigger();
        QCOMPARE(window.edtcsmc->text(), QStringLiteral("华美制衣"));
        // Codes typed in lower case appear upper case in the condition.
        QTest::keyClicks(window.edtItem1, QStringLiteral("a01"));
        QTest::keyClicks(window.edtItem2, QStringLiteral("a09"));
        // Ticking chkZero comes back as the FilterZero property.
        window.chkZero->setChecked(true);
        QTest::mouseClick(window.BtnOK, Qt::LeftButton);
    });
    QVERIFY(filter);
    const QString condition = filter->property("ConditionText").toString();
    QCOMPARE(condition, QStringLiteral(" 1=1  and C.gysdh='S01' and C.item >= 'A01' and C.item <= 'A09'"));
    QVERIFY(filter->property("FilterZero").toBool());
    QCOMPARE(filter->property("WarehouseCode").toString(), QStringLiteral("001"));
    // The condition runs in a real query: A01 and A05 match supplier and range, B01 neither.
    QCOMPARE(itemsOf(QStringLiteral("cpda C where") + condition), (QStringList{"A01", "A05"}));

    filter = run([](TfrmCPGL &window) {
        QTest::keyClicks(window.edtItem1, QStringLiteral("A01"));
        // 退出 hands back an empty condition although a code was typed.
        QTest::mouseClick(window.BtnExit, Qt::LeftButton);
    });
    QVERIFY(filter);
    QCOMPARE(filter->property("ConditionText").toString(), QString());
}

// QTEST_MAIN gives the test program its main; the moc include is needed because the Q_OBJECT class
// is in this .cpp file.
QTEST_MAIN(TestProducts)
#include "tst_products.moc"
