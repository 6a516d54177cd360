// The transfer through its window, opened from the menu's dispatcher on a
// fresh database: the stock moving between the two warehouses when saved,
// modified and deleted, the refusals (equal warehouses, quantities not
// above zero), the closing dates, the date box, scanning from the issuing
// warehouse, and the stock left consistent.
#include "app/ufrmmain.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "documents/ufrmdbd.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "framework/ufrmorderquery.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Warehouses A, B and C (and wa, which differs from WA only in case); P200
// (retail 200, discount 80, cost 100) in size S and colour 红 with 10 in A
// under barcode 6900200; Q100 without sizes or colours, 5 in A.
void addShop()
{
    // Each code gets a row with flag 1; "wa" is the lower-case twin that the refusals test pairs
    // with "WA".
    for (const char *code : {"A", "B", "C", "wa"})
        exec(QStringLiteral("insert into ck (dh,mc,flag) values ('%1','仓库%1',1)").arg(QLatin1String(code)));
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag) values ('P200','羊毛衫','001',100,200,80,1)");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,flag) values ('Q100','袜子','004',3,10,100,1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('A','P200','Z01','C01',10,10,'6900200')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('A','Q100','999','999',5,5,'6900100')");
    // Rereading every lookup data set after the inserts makes the windows opened afterwards see
    // the new warehouses and products.
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// Returns the stock as text straight from the table, so the comparisons below read back what was
// committed rather than what the window holds.
QString stock(const QString &warehouse, const QString &item = QStringLiteral("P200"))
{
    return queryText(QStringLiteral("select cksl from cpkc where ckdh='%1' and item='%2'").arg(warehouse, item));
}

// Field of the transfer's header data set; a wrong name is passed through to fieldByName
// unchecked.
db::Field *header(Tfrmdbd *window, const char *name)
{
    return window->MastData->fieldByName(QLatin1String(name));
}

// Field of the current line in the transfer's detail data set.
db::Field *line(Tfrmdbd *window, const char *name)
{
    return window->Detaildata->fieldByName(QLatin1String(name));
}

// The cast yields null if the form opened under that key is not a Tfrmdbd, which each test checks
// with QVERIFY before using it.
Tfrmdbd *openTransfer(AppFixture &app)
{
    return qobject_cast<Tfrmdbd *>(app.openForm(QStringLiteral("frmdbd")));
}

// Appends a new transfer through its button and fills both warehouses; the header must be in
// editing for the field writes to be accepted.
void startTransfer(Tfrmdbd *window, const QString &from, const QString &to)
{
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    QVERIFY(window->MastData->isEditing());
    header(window, "ckdh1")->setAsString(from);
    header(window, "ckdh2")->setAsString(to);
}

// Focus first, then the text, then Return, as a scanner would type it; the window handles the
// barcode on Return.
void scan(Tfrmdbd *window, const QString &barcode)
{
    window->cxDBTextEdit3->setFocus();
    window->cxDBTextEdit3->setText(barcode);
    QTest::keyClick(window->cxDBTextEdit3, Qt::Key_Return);
}

// Every discrepancy found is logged with its key and both quantities before the result is
// returned, so a failing QVERIFY shows which stock rows disagree.
bool noDiscrepancies()
{
    const QList<StockDiscrepancy> found = StockDiscrepancies(SharedConnection());
    for (const StockDiscrepancy &d : found)
        qWarning() << d.key.ckdh << d.key.item << d.key.cmdh << d.key.ysdh << d.cksl.toString() << d.expected.toString();
    return found.isEmpty();
}

// The single message expected for every refused pair of warehouses, including empty and
// case-differing ones.
const QString SameWarehouse = QStringLiteral("调出仓库与调入仓库不能是同一个仓库");

} // namespace

// The slots ending in _data add one row per backend, so the three tests that fetch "backend" run
// once for each; dateBox and reachableFromEverywhere run on sqlite only.
class TestTransfer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stockMovesWithTheWarehouses_data() { test::addBackendRows(); }
    void stockMovesWithTheWarehouses();
    void refusals_data() { test::addBackendRows(); }
    void refusals();
    void closingOfTheIssuingWarehouseOnly_data() { test::addBackendRows(); }
    void closingOfTheIssuingWarehouseOnly();
    void dateBox();
    void reachableFromEverywhere();
};

void TestTransfer::stockMovesWithTheWarehouses()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmdbd *window = openTransfer(app);
    QVERIFY(window);
    startTransfer(window, QStringLiteral("B"), QStringLiteral("C"));
    // Appending fills the operator field with the current user's number.
    QCOMPARE(header(window, "czy")->asString(), CurrentUserNo);

    // The scanner looks in the issuing warehouse only.
    scan(window, QStringLiteral("6900200"));
    // B has no row for 6900200, so nothing is added and the message names the warehouse.
    QCOMPARE(app.messages().texts(), QStringList{"6900200在仓库仓库B中不存在！"});
    QCOMPARE(window->Detaildata->recordCount(), 0);
    header(window, "ckdh1")->setAsString("A");
    header(window, "ckdh2")->setAsString("B");
    scan(window, QStringLiteral("6900200"));
    scan(window, QStringLiteral("6900200"));
    // The barcode box is emptied after each scan so the next one starts clean.
    QCOMPARE(window->cxDBTextEdit3->text(), QString());
    QCOMPARE(window->CurrentWarehouse, QStringLiteral("A"));
    // Two scans of the same barcode give one line rather than two.
    QCOMPARE(window->Detaildata->recordCount(), 1);
    // Prices as on a sale: retail price, discount, discounted price.
    const auto prices = [&] {
        return QStringLiteral("%1/%2/%3/%4")
            .arg(line(window, "lsj")->asDecimal().toString(), line(window, "zk")->asDecimal().toString(),
                 line(window, "dj")->asDecimal().toString(), line(window, "je")->asDecimal().toString());
    };
    // 200 at 80 gives 160 each; two scanned pieces give 160 × 2 = 320.
    QCOMPARE(prices(), QStringLiteral("200/80/160/320"));
    window->Detaildata->edit();
    line(window, "sl")->setAsDecimal(db::Decimal(4));
    window->Detaildata->post();
    // Only the amount follows the new quantity: 160 × 4 = 640, prices unchanged.
    QCOMPARE(prices(), QStringLiteral("200/80/160/640"));

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    // Kept for the preview and delete checks; the number stays the same through the later edits.
    const QString number = header(window, "dbdh")->asString();
    // A's 10 less the 4 moved leaves 6; B gains a new row with 4.
    QCOMPARE(stock("A"), QStringLiteral("6"));
    QCOMPARE(stock("B"), QStringLiteral("4"));
    // The new row in the receiving warehouse carries over the barcode of the issuing one.
    QCOMPARE(queryText("select tm from cpkc where ckdh='B' and item='P200'"), QStringLiteral("6900200"));

    // A to B becomes A to C: A gets its 4 back and loses them again, B
    // loses them, C gains them.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    header(window, "ckdh2")->setAsString("C");
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->MastData->isEditing());
    // A is unchanged at 6 because its reversal and new posting cancel out; B's 4 go back to 0.
    QCOMPARE(stock("A"), QStringLiteral("6"));
    QCOMPARE(stock("B"), QStringLiteral("0"));
    QCOMPARE(stock("C"), QStringLiteral("4"));
    QVERIFY(noDiscrepancies());

    // Now from B to C with another line: B's stock goes below zero.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    header(window, "ckdh1")->setAsString("B");
    scan(window, QStringLiteral("6900200")); // B has a row for it now (at 0)
    // The scan adds to the existing line, turning 4 into 5, instead of opening a second one.
    QCOMPARE(line(window, "sl")->asDecimal(), db::Decimal(5));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    // A is no longer involved, so it gets all its 10 back; B issues 5 from 0 and C ends at 5 after
    // losing the earlier 4.
    QCOMPARE(stock("A"), QStringLiteral("10"));
    QCOMPARE(stock("B"), QStringLiteral("-5"));
    QCOMPARE(stock("C"), QStringLiteral("5"));

    // The preview prints this transfer through the report of key frmdbd.
    app.messages().onModal([](QDialog &dialog) { dialog.reject(); });
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnPriview")));
    // The print filter selects this transfer by its number.
    QCOMPARE(PrintWhere, QStringLiteral(" where dbdh='%1'").arg(number));

    // Confirms the delete prompt; without this answer the delete would not go through.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(count(QStringLiteral("select count(*) from dbdzb where dbdh='%1'").arg(number)), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from dbdcb where dbdh='%1'").arg(number)), 0);
    // Deleting undoes the last saved state: B's −5 and C's 5 both return to 0.
    QCOMPARE(stock("B"), QStringLiteral("0"));
    QCOMPARE(stock("C"), QStringLiteral("0"));
    QVERIFY(noDiscrepancies());
}

void TestTransfer::refusals()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    Tfrmdbd *window = openTransfer(app);
    // Both warehouses are left empty so the line checks are reached before any warehouse check.
    startTransfer(window, QString(), QString());

    // A quantity that is not above zero keeps the line in editing.
    for (const char *quantity : {"-1", "0"}) {
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
        line(window, "item")->setAsString("Q100");
        line(window, "cmdh")->setAsString("999");
        line(window, "ysdh")->setAsString("999");
        line(window, "sl")->setAsString(QLatin1String(quantity));
        app.messages().clear();
        // runGuarded reports false because the post raises; the refusal message must be the last
        // one shown.
        QVERIFY(!forms::runGuarded([&] { window->Detaildata->post(); }));
        QVERIFY2(app.messages().texts().endsWith("数量小于等于0"), qPrintable(app.messages().texts().join('|')));
        // The refused line stays in insert state; cancel discards it so the next pass starts
        // fresh.
        QCOMPARE(window->Detaildata->state(), db::DataSetState::Insert);
        window->Detaildata->cancel();
    }
    QCOMPARE(window->Detaildata->recordCount(), 0);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    line(window, "item")->setAsString("Q100");
    line(window, "cmdh")->setAsString("999");
    line(window, "ysdh")->setAsString("999");
    line(window, "sl")->setAsString("2");
    // One valid line of 2 so that each save below fails on the warehouses only.
    window->Detaildata->post();

    // Equal warehouses are refused at save, empty ones and ones differing in case too.
    struct Case {
        const char *from, *to;
    };
    // The third pair uses "wa" against "WA", so the comparison is made without regard to case.
    for (const Case &c : {Case{"", ""}, Case{"A", "A"}, Case{"wa", "WA"}}) {
        header(window, "ckdh1")->setAsString(QLatin1String(c.from));
        header(window, "ckdh2")->setAsString(QLatin1String(c.to));
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
        QCOMPARE(app.messages().texts(), QStringList{SameWarehouse});
        // The header stays in editing after each refusal, so the next pair can be written without
        // pressing edit again.
        QVERIFY(window->MastData->isEditing());
    }
    // No refused save wrote a header row or touched the stock.
    QCOMPARE(count("select count(*) from dbdzb"), 0);
    QCOMPARE(stock("A", "Q100"), QStringLiteral("5"));

    header(window, "ckdh1")->setAsString("A");
    header(window, "ckdh2")->setAsString("B");
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    // With distinct warehouses the same header saves with no message: 5 − 2 leaves 3 in A.
    QCOMPARE(stock("A", "Q100"), QStringLiteral("3"));
    QCOMPARE(stock("B", "Q100"), QStringLiteral("2"));
    QVERIFY(noDiscrepancies());
}

// The date is checked against the closing of the issuing warehouse; the
// receiving warehouse's closing does not stop a transfer.
void TestTransfer::closingOfTheIssuingWarehouseOnly()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    // A is closed up to its date; B's closing is two months later, after the date the second save
    // uses.
    exec("insert into jzzqbzb (jzdh,djrq,ckdh,checkflag) values ('J1','2026-03-01 00:00:00','A','1')");
    exec("insert into jzzqbzb (jzdh,djrq,ckdh,checkflag) values ('J2','2026-05-01 00:00:00','B','1')");
    Tfrmdbd *window = openTransfer(app);
    startTransfer(window, QStringLiteral("A"), QStringLiteral("B"));
    scan(window, QStringLiteral("6900100"));

    // One day before A's closing date, so the save is refused with the closing message.
    header(window, "djrq")->setAsDateTime(QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{"仓库A在日期2026-03-01前已结帐，不能再录入日期2026-03-01前的数据！"});
    QVERIFY(window->MastData->isEditing());

    // After A's closing but before B's; the save goes through, which shows that only the issuing
    // warehouse is checked.
    header(window, "djrq")->setAsDateTime(QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QVERIFY(!window->MastData->isEditing());
    // A single scan of 6900100 puts one piece in B.
    QCOMPARE(stock("B", "Q100"), QStringLiteral("1"));
    QVERIFY(noDiscrepancies());
}

// The date's drop-down offers today; a date left empty becomes today's.
void TestTransfer::dateBox()
{
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    Tfrmdbd *window = openTransfer(app);
    startTransfer(window, QStringLiteral("A"), QStringLiteral("B"));
    // Taken from the server's clock, the same source the box's today is expected to follow.
    const QDate today = ServerNow().date();
    // A fixed earlier date so that a change to today is visible.
    header(window, "djrq")->setAsDateTime(QDateTime(QDate(2026, 1, 15), QTime(0, 0)));
    widgets::DBDateEdit *box = window->cxDBDateEdit1;

    auto *todayButton = box->calendarWidget()->findChild<QToolButton *>(QStringLiteral("todayButton"));
    QVERIFY(todayButton);
    QCOMPARE(todayButton->text(), QStringLiteral("今天"));
    // The click must write through to the header field, not just move the calendar.
    todayButton->click();
    AppFixture::processEvents();
    QCOMPARE(header(window, "djrq")->asDateTime().date(), today);

    header(window, "djrq")->setAsDateTime(QDateTime(QDate(2026, 1, 15), QTime(0, 0)));
    box->setFocus();
    box->selectAll();
    // Clearing the text leaves the box empty; the value is only filled in once focus leaves.
    QTest::keyClick(box, Qt::Key_Delete);
    window->cxDBTextEdit3->setFocus(); // leaving the box
    AppFixture::processEvents();
    // Both the field and the box's shown date must become today.
    QCOMPARE(header(window, "djrq")->asDateTime().date(), today);
    QCOMPARE(box->shownDate(), today);
}

// 库存管理 → 调拨单, the toolbar and the desktop; the query windows'
// double-click shows the transfer modally on its number.
void TestTransfer::reachableFromEverywhere()
{
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    // Two saved transfers so that showing one by number cannot pass by picking the first row.
    exec("insert into dbdzb (dbdh,ckdh1,ckdh2,flag,checkflag) values ('202601010001','A','B',1,'1')");
    exec("insert into dbdzb (dbdh,ckdh1,ckdh2,flag,checkflag) values ('202601010002','A','C',1,'1')");
    TfrmMain &main = app.mainWindow();
    QAction *entry = main.menuItem(QStringLiteral("frmdbd"));
    QVERIFY(entry);
    // The menu holding the entry is found through the action's first associated object.
    auto *menu = qobject_cast<QMenu *>(entry->associatedObjects().value(0));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("库存管理"));
    QCOMPARE(entry->text(), QStringLiteral("调拨单"));
    entry->trigger();
    QVERIFY(app.findWindow<Tfrmdbd>(QStringLiteral("frmdbd")));
    // Closed before the toolbar check so that finding the window afterwards proves the button
    // opened it again.
    app.findWindow<Tfrmdbd>(QStringLiteral("frmdbd"))->close();
    AppFixture::processEvents();
    QVERIFY(AppFixture::clickButton(&main, QStringLiteral("ImgBtn6")));
    QVERIFY(app.findWindow<Tfrmdbd>(QStringLiteral("frmdbd")));
    // Neither route may raise a message.
    QVERIFY(app.messages().shown().isEmpty());

    QString shown;
    // The transfer is shown inside a modal dialog; the handler reads the number shown and rejects
    // it so the call returns.
    app.messages().onModal([&shown](QDialog &dialog) {
        auto *transfer = dialog.findChild<Tfrmdbd *>();
        QVERIFY(transfer);
        shown = transfer->MastData->fieldByName("dbdh")->asString();
        dialog.reject();
    });
    // Opens the transfer window positioned on the given number, as a query window's double-click
    // does.
    ShowFormOnRecord(QStringLiteral("frmdbd"), QStringLiteral("dbdh"), QStringLiteral("202601010001"));
    QCOMPARE(shown, QStringLiteral("202601010001"));
}

QTEST_MAIN(TestTransfer)
#include "tst_transfer.moc"
