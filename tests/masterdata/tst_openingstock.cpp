// The opening-stock window of a product, on every backend: a new row's
// opening quantity becomes its stock; an existing row's changes until a
// document line uses the product in that size and colour (any document kind,
// any warehouse); names typed into the grid become codes; rows without
// warehouse, size or colour are refused; a duplicate stock row is reported;
// the pickers; closing posts the row being edited.
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "framework/ufrmpublicsearch.h"
#include "masterdata/ufrmcpdawh.h"
#include "masterdata/ufrmcpqcsd.h"
#include "masterdata/productcodelock.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <future>
#include <thread>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

namespace {

// Two warehouses, two colours, two sizes and the product A01.
void seed()
{
    // The first pair's type is deduced from std::pair, and the other braced entries are converted
    // to it. Names go through UTF-8 and codes through Latin1.
    for (const auto &[dh, mc] : {std::pair{"001", "总仓"}, {"002", "一店"}})
        exec(QStringLiteral("insert into ck (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "黑色"}, {"002", "白色"}})
        exec(QStringLiteral("insert into ys (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    // Size names are ASCII, so Latin1 is enough.
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    // cmzdh '01' and yszdh '02' match the groups openWindow passes to SetupProduct.
    exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,flag,cmzdh,yszdh) "
                        "values ('A01','男式衬衫','001','S01','001',1,'01','02')"));
    // The login read the lookups before these rows existed.
    for (db::DataSet *lookup : DMLookup->dataSets()) {
        // Closing and reopening re-reads each lookup dataset, so the rows inserted above can be
        // found.
        lookup->close();
        lookup->open();
    }
}

// Opens the opening-stock window for A01 directly, not through the dispatcher.
Tfrmcpqcsd *openWindow()
{
    auto *window = CreateForm<Tfrmcpqcsd>();
    // The product and its size and colour groups must be set before the window is shown.
    window->SetupProduct(QStringLiteral("A01"), QStringLiteral("01"), QStringLiteral("02"));
    // Shown as an MDI child, then events are run so its rows are loaded before use.
    forms::ShowAsMdiChild(window);
    AppFixture::processEvents();
    return window;
}

// Types into a cell of the current row and leaves the cell with Enter.
void typeCell(Tfrmcpqcsd *window, const QString &field, const QString &text)
{
    // Edits one cell of the current row through the grid's own editor, the way a user does, so the
    // window's handlers for entered values run.
    widgets::DBGrid *grid = window->DBGrid1;
    // currentRow is clamped to 0, in case the dataset reports a negative row.
    const int row = std::max(window->ADOCPKC->currentRow(), 0);
    grid->setCurrentIndex(grid->model()->index(row, grid->columnByField(field)->index()));
    // F2 opens the cell editor. The last visible QLineEdit in the viewport is taken as that
    // editor.
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    for (QLineEdit *candidate : grid->viewport()->findChildren<QLineEdit *>())
        if (candidate->isVisible())
            editor = candidate;
    // QVERIFY2 returns from this helper only; the field name in the failure text says which cell
    // had no editor.
    QVERIFY2(editor, qPrintable(field));
    // setText replaces any old value; Return commits it and leaves the cell, which is when the
    // window checks or converts it.
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    AppFixture::processEvents();
}

// Starts a new row with Insert and fills only the cells given a non-empty value, so incomplete
// rows can be built by passing "".
void newRow(Tfrmcpqcsd *window, const QString &warehouse, const QString &colour, const QString &size,
            const QString &quantity)
{
    QTest::keyClick(window->DBGrid1, Qt::Key_Insert);
    // QCOMPARE here returns from newRow only, leaving the calling test to go on.
    QCOMPARE(window->ADOCPKC->state(), db::DataSetState::Insert);
    if (!warehouse.isEmpty())
        typeCell(window, QStringLiteral("ckmc"), warehouse);
    if (!colour.isEmpty())
        typeCell(window, QStringLiteral("ysmc"), colour);
    if (!size.isEmpty())
        typeCell(window, QStringLiteral("cmmc"), size);
    if (!quantity.isEmpty())
        typeCell(window, QStringLiteral("qckcsl"), quantity);
}

// Leaves the row for a new one (Down on the last row) and drops that again (Escape).
void leaveRow(Tfrmcpqcsd *window)
{
    // Records the row count so a row appended by Down can be told apart from the posted one.
    const int rows = window->ADOCPKC->recordCount();
    QTest::keyClick(window->DBGrid1, Qt::Key_Down);
    // On the last row, Down posts the row and opens a new one. Only when a row was added, and the
    // dataset is in Insert, is Escape pressed to drop that empty row.
    if (window->ADOCPKC->state() == db::DataSetState::Insert && window->ADOCPKC->recordCount() > rows)
        QTest::keyClick(window->DBGrid1, Qt::Key_Escape);
}

// opening|stock of A01's row in that warehouse, size and colour; "" when none.
QString stored(const QString &warehouse, const QString &size, const QString &colour)
{
    // Queries cpkc through the shared connection, so it sees what the window wrote, not what the
    // grid shows.
    QSqlQuery query = SharedConnection().exec(
        QStringLiteral("select qckcsl,cksl from cpkc where item='A01' and ckdh=%1 and cmdh=%2 and ysdh=%3")
            .arg(db::QuotedStr(warehouse), db::QuotedStr(size), db::QuotedStr(colour)));
    if (!query.next())
        return {};
    // Both values go through db::Decimal; for example, 10 and 10 give "10|10".
    return db::Decimal::fromVariant(query.value(0)).toString() + u'|' + db::Decimal::fromVariant(query.value(1)).toString();
}

// displayText is the formatted text, so a quantity of 10 reads "10.00".
QString shown(Tfrmcpqcsd *window, const QString &field)
{
    return window->ADOCPKC->fieldByName(field)->displayText();
}

} // namespace

class TestOpeningStock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openingQuantityUntilFirstDocument_data() { test::addBackendRows(); }
    void openingQuantityUntilFirstDocument();
    void everyDocumentKindFixesIt_data() { test::addBackendRows(); }
    void everyDocumentKindFixesIt();
    void typedNamesBecomeCodes_data() { test::addBackendRows(); }
    void typedNamesBecomeCodes();
    void incompleteRowsRefused_data() { test::addBackendRows(); }
    void incompleteRowsRefused();
    void productRenamedMeanwhileRefused_data() { test::addBackendRows(); }
    void productRenamedMeanwhileRefused();
    void duplicateRowReported_data() { test::addBackendRows(); }
    void duplicateRowReported();
    void pickerSetsCodeAndName_data() { test::addBackendRows(); }
    void pickerSetsCodeAndName();
    void closingPostsTheRow_data() { test::addBackendRows(); }
    void closingPostsTheRow();
    void addRowButton_data() { test::addBackendRows(); }
    void addRowButton();
    void barcodeRowAsksBeforeSizeOrColourChanges_data() { test::addBackendRows(); }
    void barcodeRowAsksBeforeSizeOrColourChanges();
    void firstRowsOfANewProduct();
};

void TestOpeningStock::openingQuantityUntilFirstDocument()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    Tfrmcpqcsd *window = openWindow();
    // The tester stays attached for the whole test and reports any model inconsistency as a QtTest
    // failure.
    QAbstractItemModelTester tester(window->DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(window->windowTitle(), QStringLiteral("货品期初设定"));
    QCOMPARE(window->lblItem->text(), QStringLiteral("产品型号"));
    QCOMPARE(window->lblPm->text(), QStringLiteral("品名规格"));
    // SizeGroup returns the size group passed to SetupProduct.
    QCOMPARE(window->SizeGroup(), QStringLiteral("01"));

    newRow(window, QStringLiteral("总仓"), QStringLiteral("黑色"), QStringLiteral("S"), QStringLiteral("10"));
    // cksl already shows 10.00 before the row is posted.
    QCOMPARE(shown(window, QStringLiteral("cksl")), QStringLiteral("10.00"));
    leaveRow(window);
    QVERIFY(app.messages().shown().isEmpty());
    // After posting, the opening quantity and the stock are both 10.
    QCOMPARE(stored("001", "001", "001"), QStringLiteral("10|10"));
    // Read again: names from the database, the posted row current.
    QCOMPARE(window->ADOCPKC->recordCount(), 1);
    QCOMPARE(shown(window, QStringLiteral("ckmc")), QStringLiteral("总仓"));
    QCOMPARE(window->edtPm->text(), QStringLiteral("男式衬衫"));
    QCOMPARE(shown(window, QStringLiteral("qckcsl")), QStringLiteral("10.00"));
    // Column index of qckcsl, used to read its total in the footer.
    const int opening = window->DBGrid1->columnByField(QStringLiteral("qckcsl"))->index();
    // One format for the quantities of the grid, totals included.
    QCOMPARE(window->DBGrid1->footerText(opening), QStringLiteral("10.00"));

    // No document yet: the change goes through to the stock.
    typeCell(window, QStringLiteral("qckcsl"), QStringLiteral("12"));
    leaveRow(window);
    QCOMPARE(stored("001", "001", "001"), QStringLiteral("12|12"));

    // A receipt of that size and colour in another warehouse fixes it.
    exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,flag) values ('202401050001','002','2024-01-05',1)"));
    // Size 001 and colour 001, matching the row being edited.
    exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,xh,flag) "
                        "values ('202401050001','A01','001','001',5,30,1,0)"));
    typeCell(window, QStringLiteral("qckcsl"), QStringLiteral("15"));
    // The change is refused with OpeningStockUsedMessage, and the cell goes back to 12.00.
    QCOMPARE(app.messages().texts(), QStringList{OpeningStockUsedMessage()});
    QCOMPARE(shown(window, QStringLiteral("qckcsl")), QStringLiteral("12.00"));
    leaveRow(window);
    // Nothing was written: the row still reads 12|12.
    QCOMPARE(stored("001", "001", "001"), QStringLiteral("12|12"));

    // Other sizes and colours, and new rows, still take opening quantities.
    app.messages().clear();
    // Size M (002) has no document line, so it is added with 4 and then changed to 6 without a
    // message.
    newRow(window, QStringLiteral("总仓"), QStringLiteral("黑色"), QStringLiteral("M"), QStringLiteral("4"));
    leaveRow(window);
    typeCell(window, QStringLiteral("qckcsl"), QStringLiteral("6"));
    leaveRow(window);
    QVERIFY(app.messages().shown().isEmpty());
    QCOMPARE(stored("001", "002", "001"), QStringLiteral("6|6"));
    // The footer adds both rows: 12 + 6 = 18.00.
    QCOMPARE(window->DBGrid1->footerText(opening), QStringLiteral("18.00"));
    window->closeWindow();
}

void TestOpeningStock::everyDocumentKindFixesIt()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    const QString item = QStringLiteral("A01");
    // False before any document line exists.
    QVERIFY(!OpeningStockUsed(item, QStringLiteral("001"), QStringLiteral("001")));
    // One line of each kind, of the product in size 001 and colour 001.
    const QStringList lines = {
        QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,xh) values ('202401050001',%1,%2,%3,1)"),
        QStringLiteral("insert into xsdcb (xsdh,item,cmdh,ysdh,xh) values ('202401050001',%1,%2,%3,1)"),
        QStringLiteral("insert into dbdcb (dbdh,item,cmdh,ysdh,xh) values ('202401050001',%1,%2,%3,1)"),
        QStringLiteral("insert into pdzbcb (pddh,item,cmdh,ysdh,xh) values ('202401050001',%1,%2,%3,1)"),
        QStringLiteral("insert into pdtzcb (tzdh,item,cmdh,ysdh,xh) values ('202401050001',%1,%2,%3,1)"),
    };
    for (const QString &line : lines) {
        // Word 2 of the statement is the table: for "insert into rkdcb (...", it picks "rkdcb".
        const QString table = line.section(u' ', 2, 2);
        // Another size or colour of the product does not count.
        exec(line.arg(db::QuotedStr(item), QStringLiteral("'002'"), QStringLiteral("'001'")));
        QVERIFY2(!OpeningStockUsed(item, QStringLiteral("001"), QStringLiteral("001")), qPrintable(table));
        // Each table is emptied before the next insert, so every check sees only one line.
        exec(QStringLiteral("delete from ") + table);
        exec(line.arg(db::QuotedStr(item), QStringLiteral("'001'"), QStringLiteral("'001'")));
        // Size and colour both match, so the line counts.
        QVERIFY2(OpeningStockUsed(item, QStringLiteral("001"), QStringLiteral("001")), qPrintable(table));
        // The same line does not count for colour 002.
        QVERIFY2(!OpeningStockUsed(item, QStringLiteral("001"), QStringLiteral("002")), qPrintable(table));
        exec(QStringLiteral("delete from ") + table);
    }
    // Quotes in codes stay inside their literals.
    QVERIFY(!OpeningStockUsed(QStringLiteral("A'01"), QStringLiteral("0'1"), QStringLiteral("001")));
}

void TestOpeningStock::typedNamesBecomeCodes()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    Tfrmcpqcsd *window = openWindow();
    // A single new row gets each name in turn.
    QTest::keyClick(window->DBGrid1, Qt::Key_Insert);
    const struct {
        // column is the name cell typed into, code is the field that must receive the code, and
        // rightCode is the code the right name must give.
        const char *column, *code, *wrong, *message, *right, *rightCode;
    } cases[] = {{"ckmc", "ckdh", "火星仓", "您输入的仓库不正确！", "一店", "002"},
                 {"ysmc", "ysdh", "紫罗兰", "您输入的颜色不正确！", "白色", "002"},
                 {"cmmc", "cmdh", "XXXL", "您输入的尺码不正确！", "M", "002"}};
    for (const auto &c : cases) {
        const QString column = QLatin1String(c.column);
        app.messages().clear();
        typeCell(window, column, QString::fromUtf8(c.wrong));
        // A name not in the lookup is refused with a message, and both the code and the name are
        // left empty.
        QCOMPARE(app.messages().texts(), QStringList{QString::fromUtf8(c.message)});
        QCOMPARE(shown(window, QLatin1String(c.code)), QString());
        QCOMPARE(shown(window, column), QString());
        app.messages().clear();
        typeCell(window, column, QString::fromUtf8(c.right));
        QVERIFY(app.messages().shown().isEmpty());
        // The right name puts its code in the code field, while the cell keeps showing the name.
        QCOMPARE(shown(window, QLatin1String(c.code)), QLatin1String(c.rightCode));
        QCOMPARE(shown(window, column), QString::fromUtf8(c.right));
    }
    typeCell(window, QStringLiteral("qckcsl"), QStringLiteral("3"));
    leaveRow(window);
    // Arguments go warehouse, size, colour: 一店, M and 白色 are all '002'.
    QCOMPARE(stored("002", "002", "002"), QStringLiteral("3|3"));
    window->closeWindow();
}

void TestOpeningStock::incompleteRowsRefused()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    Tfrmcpqcsd *window = openWindow();
    const struct {
        const char *warehouse, *colour, *size, *message;
    } cases[] = {{"", "黑色", "S", "仓库不能为空！"}, {"总仓", "黑色", "", "尺码不能为空！"}, {"总仓", "", "S", "颜色不能为空！"}};
    for (const auto &c : cases) {
        app.messages().clear();
        newRow(window, QString::fromUtf8(c.warehouse), QString::fromUtf8(c.colour), QString::fromUtf8(c.size),
               QStringLiteral("5"));
        // Down tries to post the row, which is refused, so the row stays in Insert.
        QTest::keyClick(window->DBGrid1, Qt::Key_Down);
        QCOMPARE(app.messages().texts(), QStringList{QString::fromUtf8(c.message)});
        QCOMPARE(window->ADOCPKC->state(), db::DataSetState::Insert);
        // Escape drops the refused row, leaving an empty grid for the next case.
        QTest::keyClick(window->DBGrid1, Qt::Key_Escape);
        QCOMPARE(window->ADOCPKC->recordCount(), 0);
    }
    // None of the three rows reached cpkc.
    QSqlQuery count = SharedConnection().exec(QStringLiteral("select count(*) from cpkc"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 0);
    window->closeWindow();
}

// Another workstation renames the product while its opening stock is open:
// a row is refused instead of being written under the old code.
void TestOpeningStock::productRenamedMeanwhileRefused()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    Tfrmcpqcsd *window = openWindow();
    // The rename runs on a second connection after the window has loaded A01.
    app.database().openSecondConnection()->exec(QStringLiteral("update cpda set item='A09' where item='A01'"));
    newRow(window, QStringLiteral("总仓"), QStringLiteral("黑色"), QStringLiteral("S"), QStringLiteral("5"));
    // The row is refused when posted, with the message naming A01.
    QTest::keyClick(window->DBGrid1, Qt::Key_Down);
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("货品A01已被其他用户改名或删除，期初库存没有保存。请关闭本窗口，在产品档案中重新打开。")});
    QCOMPARE(window->ADOCPKC->state(), db::DataSetState::Insert);
    QSqlQuery count = SharedConnection().exec(QStringLiteral("select count(*) from cpkc"));
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 0);
    // The refused row is dropped and this window is closed before the concurrent case.
    QTest::keyClick(window->DBGrid1, Qt::Key_Escape);
    window->closeWindow();

    // The rename runs at the very moment the row is written: the row waits
    // for it and is refused. (Workstations share a database on the server.)
    if (backend != QLatin1String("postgresql"))
        return;
    app.messages().clear();
    // A01 is renamed back so a fresh window can be opened for it.
    exec(QStringLiteral("update cpda set item='A01' where item='A09'"));
    window = openWindow();
    newRow(window, QStringLiteral("总仓"), QStringLiteral("黑色"), QStringLiteral("S"), QStringLiteral("5"));
    // The thread opens its own connection from the same connection string, as another workstation
    // would.
    const QString connectionString = app.database().connectionString();
    std::promise<void> renamed;
    std::thread rename([&] {
        db::Connection workstation(connectionString);
        workstation.open();
        db::Transaction unit(workstation);
        // Locks A02 and A01 inside the open transaction before the rename, so the row write must
        // wait for them.
        LockProductCodes(workstation, {QStringLiteral("A02"), QStringLiteral("A01")});
        workstation.exec(QStringLiteral("update cpda set item='A02' where item='A01'"));
        // Signals only after the update has run, while the transaction is still open.
        renamed.set_value();
        QThread::msleep(300); // the row's write reaches the database meanwhile
        unit.commit();
    });
    // Down is sent only after the update, so the row's write meets the open transaction.
    renamed.get_future().wait();
    QTest::keyClick(window->DBGrid1, Qt::Key_Down);
    // Joined after the key, whose handling must have ended by then.
    rename.join();
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("货品A01已被其他用户改名或删除，期初库存没有保存。请关闭本窗口，在产品档案中重新打开。")});
    // The row was not written under A01.
    QSqlQuery after = SharedConnection().exec(QStringLiteral("select count(*) from cpkc"));
    QVERIFY(after.next());
    QCOMPARE(after.value(0).toInt(), 0);
    // The refusal leaves no transaction open on the shared connection.
    QVERIFY(!SharedConnection().inTransaction());
    QTest::keyClick(window->DBGrid1, Qt::Key_Escape);
    window->closeWindow();
}

void TestOpeningStock::duplicateRowReported()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    // A stored row for warehouse 001, size 001 and colour 001, with 7 and 7.
    exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('001','A01','001','001',7,7)"));
    Tfrmcpqcsd *window = openWindow();
    QCOMPARE(window->ADOCPKC->recordCount(), 1);
    // The same warehouse, colour and size as the stored row, with 2.
    newRow(window, QStringLiteral("总仓"), QStringLiteral("黑色"), QStringLiteral("S"), QStringLiteral("2"));
    QTest::keyClick(window->DBGrid1, Qt::Key_Down);
    // Said in words, naming the row that exists; the typed row stays for correcting.
    QCOMPARE(app.messages().texts(),
             QStringList({QStringLiteral("仓库“总仓”中已有货品A01（颜色：黑色，尺码：S）的库存记录，不能重复增加！\n"
                                         "请改正仓库、颜色或尺码，或按 Esc 放弃这一行。")}));
    // The refused row is kept in Insert, still showing 2.00, and the stored row is unchanged at
    // 7|7.
    QCOMPARE(window->ADOCPKC->state(), db::DataSetState::Insert);
    QCOMPARE(shown(window, QStringLiteral("qckcsl")), QStringLiteral("2.00"));
    QCOMPARE(stored("001", "001", "001"), QStringLiteral("7|7"));
    // Another size is accepted; Escape drops a refused row.
    typeCell(window, QStringLiteral("cmmc"), QStringLiteral("M"));
    leaveRow(window);
    QCOMPARE(stored("001", "002", "001"), QStringLiteral("2|2"));
    // The same duplicate without a quantity is refused too, a second message in all.
    newRow(window, QStringLiteral("总仓"), QStringLiteral("黑色"), QStringLiteral("S"), QString());
    QTest::keyClick(window->DBGrid1, Qt::Key_Down);
    QCOMPARE(app.messages().shown().size(), 2);
    QTest::keyClick(window->DBGrid1, Qt::Key_Escape);
    // Escape drops it, leaving the two stored rows.
    QCOMPARE(window->ADOCPKC->state(), db::DataSetState::Browse);
    QCOMPARE(window->ADOCPKC->recordCount(), 2);
    window->closeWindow();
    // Closing adds no message.
    QCOMPARE(app.messages().shown().size(), 2);
}

void TestOpeningStock::pickerSetsCodeAndName()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    Tfrmcpqcsd *window = openWindow();
    QTest::keyClick(window->DBGrid1, Qt::Key_Insert);
    // Registers a driver that checks the dialog's title, locates the code, and confirms with BtnOK
    // or cancels with BtnCancel, depending on confirm.
    const auto pick = [&](const QString &column, const QString &caption, const QString &code, bool confirm) {
        app.messages().onModal([=](QDialog &dialog) {
            auto *search = dialog.findChild<TfrmPublicSearch *>();
            QVERIFY(search);
            QCOMPARE(search->windowTitle(), caption);
            QVERIFY(search->ResultData()->locate(search->ResultData()->field(0)->name(), code));
            search->findChild<QPushButton *>(confirm ? QStringLiteral("BtnOK") : QStringLiteral("BtnCancel"))->click();
        });
        widgets::DBGrid *grid = window->DBGrid1;
        // Ctrl+Return on the chosen column's cell opens the picker.
        grid->setCurrentIndex(grid->model()->index(window->ADOCPKC->currentRow(), grid->columnByField(column)->index()));
        QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
        // Zero pending drivers shows that the dialog really opened.
        QCOMPARE(app.messages().pendingDrivers(), 0);
    };
    pick(QStringLiteral("ckmc"), QStringLiteral("仓库资料"), QStringLiteral("002"), true);
    pick(QStringLiteral("ysmc"), QStringLiteral("颜色资料"), QStringLiteral("001"), true);
    pick(QStringLiteral("cmmc"), QStringLiteral("尺码资料"), QStringLiteral("002"), true);
    // Picking fills both the code and the name of each column.
    QCOMPARE(shown(window, QStringLiteral("ckdh")) + shown(window, QStringLiteral("ckmc")), QStringLiteral("002一店"));
    QCOMPARE(shown(window, QStringLiteral("ysdh")) + shown(window, QStringLiteral("ysmc")), QStringLiteral("001黑色"));
    QCOMPARE(shown(window, QStringLiteral("cmdh")) + shown(window, QStringLiteral("cmmc")), QStringLiteral("002M"));
    // Cancelled: the row keeps its warehouse.
    pick(QStringLiteral("ckmc"), QStringLiteral("仓库资料"), QStringLiteral("001"), false);
    // Cancelling the picker leaves the warehouse that was picked before.
    QCOMPARE(shown(window, QStringLiteral("ckdh")), QStringLiteral("002"));
    QVERIFY(app.messages().shown().isEmpty());
    window->closeWindow();
}

// A product created after the login, without stock rows yet: the header
// names it; the picker button of an empty cell opens the picker without a
// refusal first; a negative opening quantity is asked about.
void TestOpeningStock::firstRowsOfANewProduct()
{
    AppFixture app(QStringLiteral("sqlite"));
    seed();
    // B01 is inserted after seed() re-read the lookups, and without size or colour groups.
    exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,flag) values ('B01','牛仔裤','001','S01','001',1)"));
    auto *window = CreateForm<Tfrmcpqcsd>();
    // The groups are passed as empty strings.
    window->SetupProduct(QStringLiteral("B01"), QString(), QString());
    forms::ShowAsMdiChild(window);
    AppFixture::processEvents();
    QCOMPARE(window->edtItem->text(), QStringLiteral("B01"));
    QCOMPARE(window->edtPm->text(), QStringLiteral("牛仔裤"));

    QTest::keyClick(window->DBGrid1, Qt::Key_Insert);
    widgets::DBGrid *grid = window->DBGrid1;
    // The size cell of a new, empty row.
    grid->setCurrentIndex(grid->model()->index(window->ADOCPKC->currentRow(), grid->columnByField(QStringLiteral("cmmc"))->index()));
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    for (QLineEdit *candidate : grid->viewport()->findChildren<QLineEdit *>())
        if (candidate->isVisible())
            editor = candidate;
    QVERIFY(editor);
    // The driver only records whether it saw the search dialog, then rejects the dialog.
    bool pickerRan = false;
    app.messages().onModal([&](QDialog &dialog) {
        pickerRan = dialog.findChild<TfrmPublicSearch *>() != nullptr;
        dialog.reject();
    });
    const QList<QAction *> actions = editor->actions();
    QVERIFY(!actions.isEmpty());
    // The editor's last action is triggered, as its button would be.
    actions.last()->trigger();
    AppFixture::processEvents();
    QVERIFY(pickerRan);
    // The picker opened with no message before it.
    QCOMPARE(app.messages().texts(), QStringList());

    typeCell(window, QStringLiteral("ckmc"), QStringLiteral("总仓"));
    typeCell(window, QStringLiteral("ysmc"), QStringLiteral("黑色"));
    typeCell(window, QStringLiteral("cmmc"), QStringLiteral("S"));
    // No: the quantity stays empty. Yes: it is taken and becomes the stock.
    typeCell(window, QStringLiteral("qckcsl"), QStringLiteral("-3"));
    // The question includes the typed value, -3.
    QCOMPARE(app.messages().texts(), QStringList({QStringLiteral("期初数量-3是负数，确定要输入吗？")}));
    // The refused quantity leaves the field null.
    QVERIFY(window->ADOCPKC->fieldByName(QStringLiteral("qckcsl"))->isNull());
    app.messages().answer(forms::Answer::Yes);
    // The same -3 again, this time with Yes queued.
    typeCell(window, QStringLiteral("qckcsl"), QStringLiteral("-3"));
    leaveRow(window);
    QSqlQuery query = SharedConnection().exec(QStringLiteral("select qckcsl,cksl from cpkc where item='B01'"));
    QVERIFY(query.next());
    // The stock, read as column 1 (cksl), is -3.
    QCOMPARE(db::Decimal::fromVariant(query.value(1)), db::Decimal(-3));
    // Two messages: the question for each of the two attempts.
    QCOMPARE(app.messages().shown().size(), 2);
    window->closeWindow();
}

void TestOpeningStock::closingPostsTheRow()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    Tfrmcpqcsd *window = openWindow();
    // The QPointer turns null once the window is destroyed.
    QPointer<Tfrmcpqcsd> alive = window;
    newRow(window, QStringLiteral("一店"), QStringLiteral("白色"), QStringLiteral("M"), QStringLiteral("8"));
    // Closing with a complete new row posts it, and the window closes.
    QVERIFY(window->closeWindow());
    AppFixture::processEvents();
    QVERIFY(!alive);
    // The row was posted on close: 8|8.
    QCOMPARE(stored("002", "002", "002"), QStringLiteral("8|8"));

    // A row that cannot be posted keeps the window open; an untouched new row is dropped.
    window = openWindow();
    alive = window;
    newRow(window, QStringLiteral("一店"), QString(), QStringLiteral("M"), QStringLiteral("1"));
    // A row with no colour cannot be posted, so closeWindow returns false and the window stays.
    QVERIFY(!window->closeWindow());
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("颜色不能为空！")});
    QTest::keyClick(window->DBGrid1, Qt::Key_Escape);
    // A fresh, untouched row is then started, and the close below drops it without a message.
    QTest::keyClick(window->DBGrid1, Qt::Key_Insert);
    QVERIFY(window->closeWindow());
    AppFixture::processEvents();
    QVERIFY(!alive);
}

// 增行 appends a row ready for its warehouse; a row being typed is posted
// first; an untouched new row is not doubled.
void TestOpeningStock::addRowButton()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    Tfrmcpqcsd *window = openWindow();
    // 增行 starts a new row and puts the cursor on its warehouse cell.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    QCOMPARE(window->ADOCPKC->state(), db::DataSetState::Insert);
    QCOMPARE(window->ADOCPKC->recordCount(), 1);
    QCOMPARE(window->DBGrid1->currentIndex().column(), window->DBGrid1->columnByField(QStringLiteral("ckmc"))->index());
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    // A second click on an untouched row adds no row.
    QCOMPARE(window->ADOCPKC->recordCount(), 1);

    typeCell(window, QStringLiteral("ckmc"), QStringLiteral("总仓"));
    typeCell(window, QStringLiteral("ysmc"), QStringLiteral("黑色"));
    typeCell(window, QStringLiteral("cmmc"), QStringLiteral("S"));
    typeCell(window, QStringLiteral("qckcsl"), QStringLiteral("4"));
    // With a complete row, the click posts it first and then appends a new one.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(stored("001", "001", "001"), QStringLiteral("4|4"));
    QCOMPARE(window->ADOCPKC->state(), db::DataSetState::Insert);
    // One posted row plus the new one.
    QCOMPARE(window->ADOCPKC->recordCount(), 2);
    // Drops the new empty row before closing.
    QTest::keyClick(window->DBGrid1, Qt::Key_Escape);
    window->closeWindow();
}

// A stored row with a barcode: its size or colour changes only after a Yes
// (typed or picked); the barcode goes with the row. Rows without one are not
// asked about, nor is the same size typed again.
void TestOpeningStock::barcodeRowAsksBeforeSizeOrColourChanges()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    // Only this row has tm '6901'; the 002 row below has none.
    exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,aqsl,tm) values ('001','A01','001','001',5,5,0,'6901')"));
    exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,aqsl) values ('002','A01','002','001',2,2,0)"));
    Tfrmcpqcsd *window = openWindow();
    db::DataSet *rows = window->ADOCPKC;
    const auto code = [&](const char *field) { return shown(window, QLatin1String(field)); };
    // Builds the expected question: what is the kind of value, from the shown name and to the
    // typed one.
    const auto question = [](const QString &what, const QString &from, const QString &to) {
        return QStringLiteral("本行已有条码6901，代表%1“%2”。改为“%3”后，扫描这个条码得到的是新的%1。\n确定要修改吗？")
            .arg(what, from, to);
    };
    // Locates by three fields at once, separated by semicolons, with the values in the same order.
    QVERIFY(rows->locate(QStringLiteral("ckdh;cmdh;ysdh"), QVariantList{QStringLiteral("001"), QStringLiteral("001"), QStringLiteral("001")}));

    // Typed, No: the colour stays.
    app.messages().answer(forms::Answer::No);
    typeCell(window, QStringLiteral("ysmc"), QStringLiteral("白色"));
    QCOMPARE(app.messages().texts(), QStringList{question(QStringLiteral("颜色"), QStringLiteral("黑色"), QStringLiteral("白色"))});
    QCOMPARE(code("ysdh") + code("ysmc"), QStringLiteral("001黑色"));

    // Picked, No: the size stays.
    app.messages().clear();
    // Picks size 002 in the search dialog; the question that follows is answered No.
    app.messages().onModal([](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        QVERIFY(search->ResultData()->locate(search->ResultData()->field(0)->name(), QStringLiteral("002")));
        search->findChild<QPushButton *>(QStringLiteral("BtnOK"))->click();
    });
    app.messages().answer(forms::Answer::No);
    widgets::DBGrid *grid = window->DBGrid1;
    grid->setCurrentIndex(grid->model()->index(rows->currentRow(), grid->columnByField(QStringLiteral("cmmc"))->index()));
    // Ctrl+Return opens the size picker.
    QTest::keyClick(grid, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(app.messages().texts(), QStringList{question(QStringLiteral("尺码"), QStringLiteral("S"), QStringLiteral("M"))});
    QCOMPARE(code("cmdh") + code("cmmc"), QStringLiteral("001S"));

    // The same size again changes nothing: nothing to ask.
    app.messages().clear();
    // Typing S over S asks nothing.
    typeCell(window, QStringLiteral("cmmc"), QStringLiteral("S"));
    QCOMPARE(app.messages().texts(), QStringList());

    // Typed, Yes: the size changes and the row keeps its barcode.
    app.messages().answer(forms::Answer::Yes);
    typeCell(window, QStringLiteral("cmmc"), QStringLiteral("M"));
    QCOMPARE(app.messages().texts().size(), 1);
    // Yes changes the size to 002 (M).
    QCOMPARE(code("cmdh") + code("cmmc"), QStringLiteral("002M"));
    leaveRow(window);
    // The barcode moved with the row to size 002.
    QCOMPARE(test::queryText(QStringLiteral("select tm from cpkc where ckdh='001' and cmdh='002' and ysdh='001'")),
             QStringLiteral("6901"));
    // No row is left under the old key.
    QCOMPARE(stored("001", "001", "001"), QString());

    // A row without a barcode changes without a question.
    app.messages().clear();
    // The 002 row has no barcode, so its colour changes without a question.
    QVERIFY(rows->locate(QStringLiteral("ckdh;cmdh;ysdh"), QVariantList{QStringLiteral("002"), QStringLiteral("002"), QStringLiteral("001")}));
    typeCell(window, QStringLiteral("ysmc"), QStringLiteral("白色"));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(code("ysdh"), QStringLiteral("002"));
    window->closeWindow();
}

QTEST_MAIN(TestOpeningStock)
#include "tst_openingstock.moc"
