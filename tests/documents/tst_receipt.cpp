// The goods receipt through its window, opened from the menu's dispatcher on
// a fresh database: lines by barcode, picker and matrix, prices, numbering,
// closing dates, the stock effect of saving, editing and deleting, and
// failed saves that leave nothing behind.
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "documents/ufrmrkd.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "framework/quantitygrid.h"
#include "framework/ufrmcmyssel.h"
#include "framework/ufrmcplbsel.h"
#include "framework/ufrmcpyscm.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::sharePartnerCodes;
using vestra::test::queryText;

namespace {

// Two warehouses, sizes and colours in groups, a supplier and a customer,
// and products: A100 in sizes and colours (cost 12.5, barcode 6900001 kept
// only in warehouse 02), B200 without sizes or colours (cost 0), C300 with
// a size group but no colour group.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into cm (dh,mc,flag) values ('Z02','M',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    exec("insert into ys (dh,mc,flag) values ('C02','蓝',1)");
    // The size group SZ carries flag '1' and the colour group YS flag '2'. Their members in
    // cmyszcb below repeat the same flag, so a size code is only ever listed under a size group.
    exec("insert into cmyszzb (zdh,zmc,flag) values ('SZ','尺码组','1')");
    exec("insert into cmyszzb (zdh,zmc,flag) values ('YS','颜色组','2')");
    for (const char *size : {"Z01", "Z02"})
        exec(QStringLiteral("insert into cmyszcb (zdh,cmysdh,flag) values ('SZ','%1','1')").arg(QLatin1String(size)));
    for (const char *colour : {"C01", "C02"})
        exec(QStringLiteral("insert into cmyszcb (zdh,cmysdh,flag) values ('YS','%1','2')").arg(QLatin1String(colour)));
    // S001 has khcsflag '2' and K001 has '1'. supplierBox relies on that difference to refuse K001
    // as a supplier.
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','1','客户乙',1)");
    // Only A100 names both a size group and a colour group, so it is the product the size/colour
    // matrix opens for. Its gysdh S001 is where a line's csmc comes from, and its cbj 12.5 becomes
    // the default line price.
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,gysdh,flag,cmzdh,yszdh) values ('A100','衬衫','001',12.5,99,100,'S001',1,'SZ','YS')");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag) values ('B200','袜子','004',0,10,100,1)");
    // C300 has cmzdh but no yszdh. PickSizesColours uses this to show its colour message and leave
    // the lines as they were.
    exec("insert into cpda (item,pm,dwdh,cbj,flag,cmzdh) values ('C300','短裤','001',5,1,'SZ')");
    // The only stock row of A100 with a barcode is in warehouse 02, while receipts start in 01.
    // Scanning 6900001 therefore has to find the product outside the receipt's own warehouse.
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('02','A100','Z01','C01',3,3,'6900001')");
    // B200 gets a zero-quantity stock row with its own barcode. editingPostsTheDifference deletes
    // this row before saving, so the save must create it again.
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,tm) values ('01','B200','999','999',0,'B200TM')");
    // Every insert above goes straight to the database, but the lookup data sets cached under
    // DMLookup still hold what they read before. Rereading each of them makes the form's lookups
    // see the new warehouses, sizes, colours, partners and products, so this loop must stay after
    // the last insert.
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// Reads cksl of a single stock row as text, keyed by all four columns so that each size/colour
// cell of a product is checked on its own.
QString stock(const QString &warehouse, const QString &item, const QString &size, const QString &colour)
{
    return queryText(QStringLiteral("select cksl from cpkc where ckdh='%1' and item='%2' and cmdh='%3' and ysdh='%4'")
                         .arg(warehouse, item, size, colour));
}

// Opens the form through the same key that yhqxb.formno uses for rights. qobject_cast gives null
// when the opened form is not a Tfrmrkd, which scannedLinesAndSave checks with QVERIFY(window).
Tfrmrkd *openReceipt(AppFixture &app)
{
    auto *window = qobject_cast<Tfrmrkd *>(app.openForm(QStringLiteral("frmrkd")));
    return window;
}

db::Field *header(Tfrmrkd *window, const char *name)
{
    // The field of the header record, whatever record MastData currently stands on.
    return window->MastData->fieldByName(QLatin1String(name));
}

db::Field *line(Tfrmrkd *window, const char *name)
{
    // The field of the detail record under the cursor, so results depend on where Detaildata was
    // last moved.
    return window->Detaildata->fieldByName(QLatin1String(name));
}

// 新增 with the warehouse and the supplier filled in.
void startReceipt(Tfrmrkd *window, const QString &warehouse = QStringLiteral("01"))
{
    // A failed QVERIFY here only leaves this helper. The calling test is marked failed but carries
    // on with the next statement.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    QVERIFY(window->MastData->isEditing());
    // The warehouse is set before any line exists. The barcode lookup and the unknown-barcode
    // message both use the header's warehouse.
    header(window, "ckdh")->setAsString(warehouse);
    header(window, "khcsdh")->setAsString(QStringLiteral("S001"));
}

// A line typed into the grid after 增行.
void typeLine(Tfrmrkd *window, const QString &item, const QString &size, const QString &colour, int quantity)
{
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    // The item is set first because it fills the line's price from the product's cost; the
    // quantity comes after so that je follows both.
    line(window, "item")->setAsString(item);
    line(window, "cmdh")->setAsString(size);
    line(window, "ysdh")->setAsString(colour);
    line(window, "sl")->setAsDecimal(db::Decimal(quantity));
    // Posting ends the line in the detail set, so the next BtnAddRow or save sees it as a finished
    // record.
    window->Detaildata->post();
}

void scan(Tfrmrkd *window, const QString &barcode)
{
    // Focus goes to the box first and Return is sent to it, as a scanner would do. On success the
    // box is emptied; on failure the text stays.
    window->cxDBTextEdit3->setFocus();
    window->cxDBTextEdit3->setText(barcode);
    QTest::keyClick(window->cxDBTextEdit3, Qt::Key_Return);
}

// The lines as "item/size/colour=quantity@price", in grid order.
QStringList lines(Tfrmrkd *window)
{
    QStringList result;
    db::DataSet *data = window->Detaildata;
    for (int row = 0; row < data->recordCount(); ++row) {
        // Rows are read by index with value(row, column) instead of moving the cursor, so the
        // current line the test left in place is not disturbed.
        const auto text = [&](const char *name) { return data->value(row, data->fieldByName(QLatin1String(name))->index()); };
        result << QStringLiteral("%1/%2/%3=%4@%5")
                      .arg(text("item").toString(), text("cmdh").toString(), text("ysdh").toString(),
                           db::Decimal::fromVariant(text("sl")).toString(), db::Decimal::fromVariant(text("dj")).toString());
    }
    return result;
}

QStringList storedLines(const QString &number)
{
    // Saved lines are read from rkdcb in xh order, so renumbering after deleted lines and the
    // order of saving both show in the result. The number is bound as a parameter.
    const auto rows = OpenSql(QStringLiteral("select xh,item,cmdh,ysdh,sl from rkdcb where rkdh=:n order by xh"),
                              {{QStringLiteral("n"), number}});
    QStringList result;
    for (rows->first(); !rows->eof(); rows->next())
        result << QStringLiteral("%1 %2/%3/%4=%5")
                      .arg(rows->field(0)->asString(), rows->field(1)->asString(), rows->field(2)->asString(),
                           rows->field(3)->asString(), rows->field(4)->asDecimal().toString());
    return result;
}

bool noDiscrepancies()
{
    // StockDiscrepancies compares each stock row's cksl with the quantity it expects on the shared
    // connection. Each mismatch is logged with its key before the empty check, so a failing
    // QVERIFY still shows which rows differ.
    const QList<StockDiscrepancy> found = StockDiscrepancies(SharedConnection());
    for (const StockDiscrepancy &d : found)
        qWarning() << d.key.ckdh << d.key.item << d.key.cmdh << d.key.ysdh << d.cksl.toString() << d.expected.toString();
    return found.isEmpty();
}

} // namespace

// Every slot with a _data twin runs once per row that addBackendRows adds. lineArithmetic and
// enterWalksTheLines have no _data slot and run only on sqlite.
class TestReceipt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scannedLinesAndSave_data() { test::addBackendRows(); }
    void scannedLinesAndSave();
    void defaultCostIsMoney_data() { test::addBackendRows(); }
    void defaultCostIsMoney();
    void editingPostsTheDifference_data() { test::addBackendRows(); }
    void editingPostsTheDifference();
    void pickersAddLines_data() { test::addBackendRows(); }
    void pickersAddLines();
    void matrixEntry_data() { test::addBackendRows(); }
    void matrixEntry();
    void takenNumberMovesOn_data() { test::addBackendRows(); }
    void takenNumberMovesOn();
    void closingDates_data() { test::addBackendRows(); }
    void closingDates();
    void deletedLinesRenumberAndDelete_data() { test::addBackendRows(); }
    void deletedLinesRenumberAndDelete();
    void pricesNeedTheRight_data() { test::addBackendRows(); }
    void pricesNeedTheRight();
    void failedSaveKeepsEverything_data() { test::addBackendRows(); }
    void failedSaveKeepsEverything();
    void supplierBox_data() { test::addBackendRows(); }
    void supplierBox();
    void partnerNamesOfTheirKind_data() { test::addBackendRows(); }
    void partnerNamesOfTheirKind();
    void typedTextStaysAsTyped_data() { test::addBackendRows(); }
    void typedTextStaysAsTyped();
    void lineArithmetic();
    void productPickerCondition_data() { test::addBackendRows(); }
    void productPickerCondition();
    void enterWalksTheLines();
};

void TestReceipt::scannedLinesAndSave()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmrkd *window = openReceipt(app);
    QVERIFY(window);
    QVERIFY(!window->cxDBTextEdit3->isEnabled()); // no scanning outside an edit

    startReceipt(window);
    const QString number = header(window, "rkdh")->asString();
    // The number is twelve characters. takenNumberMovesOn treats the first eight as a prefix and
    // the last four as a counter.
    QCOMPARE(number.size(), 12);
    QCOMPARE(header(window, "czy")->asString(), CurrentUserNo);
    // The number belongs to the form and cannot be typed over in the header.
    QVERIFY(header(window, "rkdh")->isReadOnly());

    // Known only in the other warehouse: a receipt takes it; twice is one line of 2.
    scan(window, QStringLiteral("6900001"));
    // The second scan has spaces around the barcode but adds to the same line instead of starting
    // a second one. Worked through: quantity 2 at the cost price 12.5 gives je 25, and the grid
    // footers sum sl and je to the same figures.
    scan(window, QStringLiteral(" 6900001 "));
    QCOMPARE(lines(window), QStringList{"A100/Z01/C01=2@12.5"});
    QCOMPARE(line(window, "je")->asDecimal(), db::Decimal(25));
    // After a good scan the box is emptied and keeps the focus, ready for the next code.
    QCOMPARE(window->cxDBTextEdit3->text(), QString());
    QCOMPARE(QApplication::focusWidget(), window->cxDBTextEdit3);
    QCOMPARE(window->DetailGridDBTableView1->footerValue(window->DetailGridDBTableView1->columnByField("sl")->index()),
             db::Decimal(2));
    QCOMPARE(window->DetailGridDBTableView1->footerValue(window->DetailGridDBTableView1->columnByField("je")->index()),
             db::Decimal(25));

    // An unknown barcode is refused and stays for correction.
    app.messages().clear();
    // The refusal names the receipt's warehouse by its name from ck (总仓 for 01), not by its code,
    // and no line is added.
    scan(window, QStringLiteral("nothing"));
    QCOMPARE(app.messages().texts(), QStringList{"nothing在仓库总仓中不存在！"});
    QCOMPARE(window->cxDBTextEdit3->text(), QStringLiteral("nothing"));
    QCOMPARE(window->Detaildata->recordCount(), 1);

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    // Saving writes one detail row with xh 1, books the 2 pieces into warehouse 01 and leaves the
    // edit.
    QCOMPARE(storedLines(number), QStringList{"1 A100/Z01/C01=2"});
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("2"));
    // The new stock row in 01 carries the barcode taken from the 02 row the scan found.
    QCOMPARE(queryText("select tm from cpkc where ckdh='01' and item='A100'"), QStringLiteral("6900001"));

    // Saving again without modifying posts nothing.
    window->SaveRecord();
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("2"));
    QVERIFY(noDiscrepancies());
}

// The archive keeps cost prices at three places; the unit cost a receipt
// line takes from it is money, rounded to two (halves to even) before the
// amount is worked out: 7.125 gives 7.12, and 3 pieces 21.36.
void TestReceipt::defaultCostIsMoney()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // E125 has no size or colour group, so its line is typed with 999 for both.
    exec("insert into cpda (item,pm,dwdh,cbj,flag) values ('E125','领带','001',7.125,1)");
    Tfrmrkd *window = openReceipt(app);
    QVERIFY(window);
    startReceipt(window);
    typeLine(window, "E125", "999", "999", 3);
    QCOMPARE(lines(window), QStringList{"E125/999/999=3@7.12"});
    QCOMPARE(line(window, "je")->asDecimal().toString(), QStringLiteral("21.36"));
}

void TestReceipt::editingPostsTheDifference()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    // A cell with no stock row in any warehouse, so the save has to create one.
    typeLine(window, "A100", "Z02", "C02", 10);
    typeLine(window, "B200", "999", "999", 0); // a line of 0 for a missing stock row
    // The current line is the B200 line just posted, so edit() reopens that line and not the first
    // one.
    line(window, "flag")->dataSet().edit();
    line(window, "flag")->setAsBool(true); // free goods may cost nothing
    line(window, "dj")->setAsDecimal(db::Decimal(0));
    window->Detaildata->post();
    // The stock row is removed behind the form's back. The check below finding 0 in 01 shows the
    // save created the row again for the zero-quantity line.
    exec("delete from cpkc where item='B200'");
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("10"));
    QCOMPARE(stock("01", "B200", "999", "999"), QStringLiteral("0"));

    // 10 edited to 7 in the same warehouse: +7 in all.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    // DocumentMode reads EDT after BtnEdit. deletedLinesRenumberAndDelete checks DEL after
    // deleting.
    QCOMPARE(window->DocumentMode, QStringLiteral("EDT"));
    // locate moves the cursor to the A100 line; without it the edit would fall on the B200 line
    // that was current.
    QVERIFY(window->Detaildata->locate("item", "A100"));
    window->Detaildata->edit();
    line(window, "sl")->setAsDecimal(db::Decimal(7));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("7"));

    // Moved to the other warehouse: the first loses, the second gains.
    QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
    QVERIFY(window->MastData->isEditing());
    header(window, "ckdh")->setAsString("02");
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    QVERIFY(!window->MastData->isEditing());
    // Worked through: 01 goes from 7 to 0 because the whole line is taken back, and 02 goes from
    // nothing to 7.
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("0"));
    QCOMPARE(stock("02", "A100", "Z02", "C02"), QStringLiteral("7"));
    QVERIFY(noDiscrepancies());
}

void TestReceipt::pickersAddLines()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);

    // The product picker: B200 has neither sizes nor colours, so its line
    // carries "999"; its cost of 0 becomes 0.1.
    app.messages().onModal([](QDialog &dialog) {
        auto *picker = dialog.findChild<Tfrmcplbsel *>();
        QVERIFY(picker);
        QCOMPARE(picker->windowTitle(), QStringLiteral("产品库存资料"));
        // The scope box is switched to its second entry before B200 is located in the picker's
        // stock rows.
        picker->cbScope->setCurrentIndex(1);
        QVERIFY(picker->CpkcData->locate("item", "B200"));
        picker->CpkcData->edit();
        // The selqty typed in the picker becomes the quantity of the receipt line.
        picker->CpkcData->fieldByName("selqty")->setAsDecimal(db::Decimal(4));
        picker->CpkcData->post();
        picker->BtnOKClick();
    });
    // BtnAddRow leaves an empty line, and PickProducts fills that line: there is still one line,
    // and its xh is 1.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    window->PickProducts();
    QCOMPARE(lines(window), QStringList{"B200/999/999=4@0.1"});
    QCOMPARE(line(window, "xh")->asInteger(), 1);

    // Barcode of several products: the choice among the stock rows carrying it.
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,tm) values ('01','A100','Z02','C02',1,'SHARED')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,tm) values ('02','C300','Z01','999',1,'SHARED')");
    app.messages().onModal([](QDialog &dialog) {
        auto *picker = dialog.findChild<Tfrmcpyscm *>();
        QVERIFY(picker);
        QCOMPARE(picker->windowTitle(), QStringLiteral("产品颜色尺码资料"));
        QCOMPARE(picker->CpkcData->recordCount(), 2);
        // Only C300 is ticked. Its line takes size Z01, colour 999 because C300 has no colour
        // group, and price 5 from cbj.
        QVERIFY(picker->CpkcData->locate("item", "C300"));
        picker->CpkcData->edit();
        picker->CpkcData->fieldByName("selflag")->setAsBool(true);
        picker->CpkcData->post();
        picker->BtnOKClick();
    });
    scan(window, QStringLiteral("SHARED"));
    QCOMPARE(lines(window), (QStringList{"B200/999/999=4@0.1", "C300/Z01/999=1@5"}));
    QCOMPARE(window->cxDBTextEdit3->text(), QString());
    // Zero pending drivers confirms that both registered handlers were used by a modal dialog.
    QCOMPARE(app.messages().pendingDrivers(), 0);
}

void TestReceipt::matrixEntry()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    typeLine(window, "A100", "Z01", "C01", 5);
    typeLine(window, "A100", "999", "999", 1); // entered before the sizes were chosen
    // The placeholder line gets its own price of 30. The result below shows that the lines made
    // from the matrix use 12.5 instead.
    line(window, "dj")->dataSet().edit();
    line(window, "dj")->setAsDecimal(db::Decimal(30));
    window->Detaildata->post();

    // 3 over 5 leaves 3; the placeholder line becomes the next cell's line.
    app.messages().onModal([](QDialog &dialog) {
        auto *matrix = dialog.findChild<TfrmCMYSSel *>();
        QVERIFY(matrix);
        // In setQuantity the first number is the colour row and the second the size column, as the
        // trailing comments pair them.
        QVERIFY(matrix->Grid->setQuantity(1, 1, "3")); // 红 / S
        QVERIFY(matrix->Grid->setQuantity(2, 2, "2")); // 蓝 / M
        QVERIFY(matrix->Grid->setQuantity(1, 2, "6")); // 红 / M
        matrix->BtnOKClick();
    });
    // The matrix opens for the product of the current line, so the cursor is put on the A100 Z01
    // line first.
    QVERIFY(window->Detaildata->locate("cmdh", "Z01"));
    window->PickSizesColours();
    // The empty blue/S cell adds no line. The lines come out as the matrix's cells with
    // quantities, sorted by size then colour, all at the cost price.
    QCOMPARE(lines(window), (QStringList{"A100/Z01/C01=3@12.5", "A100/Z02/C01=6@12.5", "A100/Z02/C02=2@12.5"}));

    // A size group without a colour group changes nothing.
    app.messages().clear();
    typeLine(window, "C300", "Z01", "999", 1);
    const QStringList before = lines(window);
    // The current line is C300, just typed. The colour-group check stops the call before any
    // dialog opens, so the only modal run recorded stays the earlier A100 one.
    window->PickSizesColours();
    QCOMPARE(app.messages().texts(), QStringList{"颜色不能为空！"});
    QCOMPARE(lines(window), before);
    QCOMPARE(app.messages().modalRuns(), QStringList{"尺码颜色选择 — A100 衬衫"});

    // Through the quantity button of the grid, as the clerk does it.
    window->Detaildata->first();
    app.messages().onModal([](QDialog &dialog) {
        auto *matrix = dialog.findChild<TfrmCMYSSel *>();
        QVERIFY(matrix);
        matrix->BtnCancelClick();
    });
    // Emitting buttonClicked for the sl column opens the matrix the same way the grid's button
    // does. Cancelling there leaves the lines unchanged.
    Q_EMIT window->DetailGridDBTableView1->buttonClicked(window->DetailGridDBTableView1->columnByField("sl"));
    QCOMPARE(app.messages().pendingDrivers(), 0);
    QCOMPARE(lines(window), before);
}

void TestReceipt::takenNumberMovesOn()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    const QString number = header(window, "rkdh")->asString();
    typeLine(window, "A100", "Z01", "C01", 4);
    typeLine(window, "A100", "Z02", "C01", 1);

    // Another workstation saves a receipt under the same number meanwhile.
    auto other = app.database().openSecondConnection();
    other->exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,khcsdh,flag,checkflag) values ('%1','02','S001',1,'1')").arg(number));
    other->exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,xh) values ('%1','A100','Z01','C01',9,1,1)").arg(number));

    // The save does not fail on the taken number; it moves to the next one.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    // The next number keeps the eight-character prefix and raises the last four by one with zero
    // padding. Worked through: a counter of 0001 becomes 0002.
    const QString next = number.left(8) + QString::number(number.mid(8).toInt() + 1).rightJustified(4, QLatin1Char('0'));
    QCOMPARE(header(window, "rkdh")->asString(), next);
    QCOMPARE(storedLines(next), (QStringList{"1 A100/Z01/C01=4", "2 A100/Z02/C01=1"}));
    // The other workstation's receipt keeps its single line of 9 under the old number.
    QCOMPARE(storedLines(number), QStringList{"1 A100/Z01/C01=9"});
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("4"));
}

void TestReceipt::closingDates()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // Each closing row belongs to one warehouse: J1 closes 01, J2 closes 02 at a later date.
    exec("insert into jzzqbzb (jzdh,djrq,ckdh,checkflag) values ('J1','2026-03-10 00:00:00','01','1')");
    exec("insert into jzzqbzb (jzdh,djrq,ckdh,checkflag) values ('J2','2026-05-01 00:00:00','02','1')");
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    typeLine(window, "A100", "Z01", "C01", 1);

    struct Case {
        const char *date;
        bool saves;
    };
    // The day before 01's closing is refused, while the closing day itself is accepted.
    for (const Case &c : {Case{"2026-03-09", false}, Case{"2026-03-10", true}}) {
        // A refused save leaves the form editing, so BtnEdit is only pressed when the previous
        // case saved.
        if (!window->MastData->isEditing())
            QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
        app.messages().clear();
        header(window, "djrq")->setAsDateTime(QDateTime(QDate::fromString(c.date, Qt::ISODate), QTime(0, 0)));
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
        QCOMPARE(!window->MastData->isEditing(), c.saves);
        QCOMPARE(app.messages().texts(),
                 c.saves ? QStringList() : QStringList{"仓库01在日期2026-03-10前已结帐，不能再录入日期2026-03-10前的数据！"});
    }
    // Only the accepted case booked stock, so the line's 1 piece appears once.
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("1"));
    // The other warehouse's closing is its own.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    // The date accepted for 01 lies before 02's closing, so moving the receipt there is refused.
    // The form stays editing and 01 keeps its piece.
    header(window, "ckdh")->setAsString("02");
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("1"));
}

void TestReceipt::deletedLinesRenumberAndDelete()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    typeLine(window, "A100", "Z01", "C01", 1);
    typeLine(window, "A100", "Z01", "C02", 2);
    typeLine(window, "A100", "Z02", "C01", 3);
    typeLine(window, "A100", "Z02", "C02", 4);
    // Four lines saved with xh 1 to 4.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    const QString number = header(window, "rkdh")->asString();

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    // Record 2 is the Z01/C02 line, removed with Alt+D. Record 2 is then the former third line,
    // Z02/C01, removed with the button.
    window->Detaildata->setRecNo(2);
    QTest::keyClick(window->DetailGridDBTableView1, Qt::Key_D, Qt::AltModifier); // 删行 while editing
    window->Detaildata->setRecNo(2);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelRow")));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    // The two remaining lines are renumbered to xh 1 and 2 on saving.
    QCOMPARE(storedLines(number), (QStringList{"1 A100/Z01/C01=1", "2 A100/Z02/C02=4"}));
    // The stock of each deleted line is taken back to 0.
    QCOMPARE(stock("01", "A100", "Z01", "C02"), QStringLiteral("0"));
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("4"));

    // An audited receipt cannot be deleted; once un-audited it can, taking its stock back.
    exec(QStringLiteral("update rkdzb set checkflag='2' where rkdh='%1'").arg(number));
    window->MastData->refresh();
    app.messages().clear();
    // The button refuses and edit is disabled. The tooltip says why: audited records cannot be
    // changed or deleted until un-audited.
    QVERIFY(!AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QVERIFY(!window->BtnEdit->isEnabled());
    QCOMPARE(window->BtnDelete->toolTip(), QStringLiteral("当前记录已审核，不能修改或删除；反审核后才能修改。"));
    // Calling DeleteRecord directly through runGuarded still refuses with a message, so the check
    // sits in the delete itself and not only in the buttons.
    forms::runGuarded([window] { window->DeleteRecord(); });
    QCOMPARE(app.messages().texts(), QStringList{"当前记录已被审核或结案，不能被删除！"});
    exec(QStringLiteral("update rkdzb set checkflag='1' where rkdh='%1'").arg(number));
    window->MastData->refresh();
    // The confirmation question of the delete is answered Yes in advance.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(window->DocumentMode, QStringLiteral("DEL"));
    // Both header and detail rows are gone, and each line's stock returns to 0.
    QCOMPARE(count(QStringLiteral("select count(*) from rkdzb where rkdh='%1'").arg(number)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from rkdcb where rkdh='%1'").arg(number)), 0);
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("0"));
    QCOMPARE(stock("01", "A100", "Z02", "C02"), QStringLiteral("0"));
    QVERIFY(noDiscrepancies());
}

void TestReceipt::pricesNeedTheRight()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // The visible columns in grid order, named by field.
    const auto shownColumns = [](Tfrmrkd *window) {
        QStringList shown;
        for (widgets::DBGridColumn *column : window->DetailGridDBTableView1->columns())
            if (column->isVisible())
                shown << column->fieldName();
        return shown;
    };
    Tfrmrkd *window = openReceipt(app);
    QCOMPARE(shownColumns(window),
             (QStringList{"xh", "item", "ItemName", "dwmc", "Ysmc", "cmmc", "sl", "dj", "je", "bz", "csmc", "cplbmc"}));
    // The window is closed and events run so it is gone before reopening; the columns shown follow
    // the rights read when the form opens.
    window->close();
    AppFixture::processEvents();

    // With pother1 at 0 for frmrkd in yhqxb, the dj and je columns are hidden and every other
    // column stays.
    exec("update yhqxb set pother1=0 where formno='frmrkd'");
    window = openReceipt(app);
    QCOMPARE(shownColumns(window), (QStringList{"xh", "item", "ItemName", "dwmc", "Ysmc", "cmmc", "sl", "bz", "csmc", "cplbmc"}));
}

void TestReceipt::failedSaveKeepsEverything()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    typeLine(window, "A100", "Z01", "C01", 5);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    const QString number = header(window, "rkdh")->asString();

    // Another warehouse and a second line of the same product, size and
    // colour: the save fails as a whole, the header keeps its warehouse.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    // Moving to 02 and repeating the cell A100/Z01/C01 gives two lines for one cell. The duplicate
    // check refuses the whole save before anything is written.
    header(window, "ckdh")->setAsString("02");
    typeLine(window, "A100", "Z01", "C01", 2);
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{"从表数据重复，请先调整后保存！"});
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(header(window, "ckdh")->asString(), QStringLiteral("02"));
    QCOMPARE(window->Detaildata->recordCount(), 2);
    // The database still has the receipt in 01 with its line of 5. The 3 in 02 is the seeded row,
    // untouched.
    QCOMPARE(queryText(QStringLiteral("select ckdh from rkdzb where rkdh='%1'").arg(number)), QStringLiteral("01"));
    QCOMPARE(storedLines(number), QStringList{"1 A100/Z01/C01=5"});
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("5"));
    QCOMPARE(stock("02", "A100", "Z01", "C01"), QStringLiteral("3"));

    // Any other failure is shown with the database's words, nothing written.
    window->Detaildata->last();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelRow")));
    exec("alter table cpkc rename to cpkc_away");
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    // The table is renamed back before the checks, so the next save and the stock reads find it
    // again.
    exec("alter table cpkc_away rename to cpkc");
    QCOMPARE(app.messages().shown().size(), 1);
    QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
    // The one error message carries the database's own text, which names the missing table.
    QVERIFY2(app.messages().texts().first().contains("cpkc", Qt::CaseInsensitive), qPrintable(app.messages().texts().first()));
    QVERIFY(window->MastData->isEditing());
    QCOMPARE(queryText(QStringLiteral("select ckdh from rkdzb where rkdh='%1'").arg(number)), QStringLiteral("01"));

    // Corrected, the same edit saves: the stock moves with it.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(queryText(QStringLiteral("select ckdh from rkdzb where rkdh='%1'").arg(number)), QStringLiteral("02"));
    QCOMPARE(stock("01", "A100", "Z01", "C01"), QStringLiteral("0"));
    // Worked through: 01 gives back its 5 to reach 0, and 02 goes from 3 to 8.
    QCOMPARE(stock("02", "A100", "Z01", "C01"), QStringLiteral("8"));
}

void TestReceipt::supplierBox()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);

    // A customer's code is no supplier's: the pick reopens, and its choice stands.
    app.messages().onModal([](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        search->BtnOKClick();
    });
    header(window, "khcsdh")->setAsString("K001");
    // K001 is refused because its khcsflag marks a customer, and the refusal opens the supplier
    // search once.
    QVERIFY(!window->CheckSupplierCode());
    QCOMPARE(app.messages().modalRuns(), QStringList{"厂商资料查询"});
    QCOMPARE(header(window, "khcsdh")->asString(), QStringLiteral("S001"));
    QCOMPARE(header(window, "csmc")->asString(), QStringLiteral("供应商甲"));
    // With S001 in place the check passes without another search, so the number of modal runs
    // stays one.
    QVERIFY(window->CheckSupplierCode());
    QCOMPARE(app.messages().modalRuns().size(), 1);
}

// The header shows the supplier's name of its code and a line the name of
// its product's supplier, though a customer has the same code.
void TestReceipt::partnerNamesOfTheirKind()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // After sharePartnerCodes the names are checked against the same supplier name as before.
    sharePartnerCodes();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    QCOMPARE(header(window, "csmc")->asString(), QStringLiteral("供应商甲"));
    typeLine(window, "A100", "Z01", "C01", 1);
    QCOMPARE(line(window, "csmc")->asString(), QStringLiteral("供应商甲"));
}

void TestReceipt::typedTextStaysAsTyped()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // A text with a single quote, a percent sign, a double dash, a semicolon and double quotes.
    // QuotedStr is used only for the seeding insert.
    const QString odd = QStringLiteral("it's 100% -- ok; \"x\"");
    exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,tm) values ('02','A100','Z02','C02',0,%1)").arg(db::QuotedStr(odd)));
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    header(window, "bz")->setAsString(odd);
    // The odd text also serves as a barcode and finds A100/Z02/C02 in warehouse 02.
    scan(window, odd);
    QCOMPARE(lines(window), QStringList{"A100/Z02/C02=1@12.5"});
    window->Detaildata->edit();
    line(window, "bz")->setAsString(odd);
    window->Detaildata->post();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    const QString number = header(window, "rkdh")->asString();
    // Header bz, line bz and the barcode copied to the new stock row in 01 all come back exactly
    // as typed.
    QCOMPARE(queryText(QStringLiteral("select bz from rkdzb where rkdh='%1'").arg(number)), odd);
    QCOMPARE(queryText(QStringLiteral("select bz from rkdcb where rkdh='%1'").arg(number)), odd);
    QCOMPARE(queryText("select tm from cpkc where ckdh='01' and item='A100'"), odd);
}

// Prices and amounts of a line follow each other, money at two places
// with halves to the even neighbour.
void TestReceipt::lineArithmetic()
{
    // Runs on sqlite only, with no _data rows.
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    typeLine(window, "A100", "Z01", "C01", 3);
    window->Detaildata->edit();
    const auto money = [&](const char *name) { return line(window, name)->asDecimal().toString(); };
    struct Step {
        const char *field;
        const char *value;
        const char *sl, *dj, *je;
    };
    // Each step sets one field as text and checks all three afterwards, carrying the previous
    // step's values forward. When je is set to 10, dj is derived (10 divided by 3 gives 3.3333,
    // stored as 3.33) while je keeps the 10 that was typed.
    const Step steps[] = {
        // A typed price keeps the two places of its column (as it is stored),
        // and the amount follows the price stored.
        {"dj", "2.345", "3", "2.35", "7.05"},
        {"sl", "1.5", "1.5", "2.35", "3.52"}, // 3.525 -> 3.52
        {"sl", "3", "3", "2.35", "7.05"},
        {"dj", "2.335", "3", "2.34", "7.02"},
        {"je", "10", "3", "3.33", "10"},       // 3.3333 -> 3.33
        {"sl", "4", "4", "3.33", "13.32"},
        {"sl", "-1", "-1", "3.33", "-3.33"},   // warned, kept
    };
    for (const Step &step : steps) {
        // Messages are cleared on each step, so the check after the loop sees only the last step's
        // message: the warning for a quantity of -1.
        app.messages().clear();
        line(window, step.field)->setAsString(QLatin1String(step.value));
        QCOMPARE(money("sl"), QLatin1String(step.sl));
        QCOMPARE(money("dj"), QLatin1String(step.dj));
        QCOMPARE(money("je"), QLatin1String(step.je));
    }
    QCOMPARE(app.messages().texts(), QStringList{"数量小于等于0"});
    // A new product's cost is its unit cost; a cost of 0 is 0.1.
    line(window, "item")->setAsString("B200");
    QCOMPARE(money("dj"), QStringLiteral("0.1"));
    line(window, "item")->setAsString("A100");
    QCOMPARE(money("dj"), QStringLiteral("12.5"));
    QCOMPARE(money("je"), QStringLiteral("-12.5"));
    // cancel drops the line, which is still in edit.
    window->Detaildata->cancel();
}

// A document narrowing the product picker: its condition goes where the
// statement can take it, before the ORDER BY.
void TestReceipt::productPickerCondition()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('002','下装',1,1)");
    // A local subclass overrides only the condition hook. CreateForm builds it directly instead of
    // going through the menu.
    class NarrowReceipt : public Tfrmrkd {
    public:
        QString ProductPickerCondition() override { return QStringLiteral("dh like '002%'"); }
    };
    auto *window = CreateForm<NarrowReceipt>();
    const QString statement = window->ProductPickerStatement();
    // The statement still ends with the ORDER BY, so the condition was placed before it. Running
    // it returns only the 002 category.
    QVERIFY2(statement.endsWith("order by dh1,dh2,dh3,dh4"), qPrintable(statement));
    std::unique_ptr<db::DataSet> tree;
    VESTRA_TRY(tree = OpenSql(statement));
    QCOMPARE(tree->recordCount(), 1);
    QCOMPARE(tree->fieldByName("mc")->asString(), QStringLiteral("下装"));
    window->close();
}

// Without the mouse: Enter goes from cell to editable cell, on to the next
// line, and after the last line starts a new one.
void TestReceipt::enterWalksTheLines()
{
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    Tfrmrkd *window = openReceipt(app);
    startReceipt(window);
    typeLine(window, "A100", "Z01", "C01", 1);
    typeLine(window, "A100", "Z01", "C02", 2);
    widgets::DBGrid *grid = window->DetailGridDBTableView1;
    // The field name of the grid's current column, or an empty string when no column is current.
    const auto field = [grid] { return grid->currentColumn() ? grid->currentColumn()->fieldName() : QString(); };
    window->Detaildata->first();
    // The walk starts on the item column of the first line.
    grid->setCurrentIndex(grid->model()->index(0, grid->columnByField("item")->index()));
    grid->setFocus();
    QStringList walk;
    // Ten presses of Enter are recorded as record number and column. Read-only columns such as
    // ItemName and dwmc are skipped, and each line's walk ends on bz.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(grid, Qt::Key_Return);
        AppFixture::processEvents();
        walk << QStringLiteral("%1:%2").arg(window->Detaildata->recNo()).arg(field());
    }
    QCOMPARE(walk, (QStringList{"1:sl", "1:dj", "1:je", "1:bz", "2:item", "2:sl", "2:dj", "2:je", "2:bz", "3:item"}));
    // The Enter press after the last line's bz opens a new line in insert state, numbered xh 3.
    QCOMPARE(window->Detaildata->state(), db::DataSetState::Insert);
    QCOMPARE(line(window, "xh")->asInteger(), 3);
}

// QTEST_MAIN builds the application and runs every slot. The moc include is needed because the
// class with Q_OBJECT is defined in this file.
QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
