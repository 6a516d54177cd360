// The barcode list (opened through the dispatcher) and its stock-row entry,
// on every backend: a barcode set once for all warehouses of a product, size
// and colour; barcodes carried by other rows or other stock rows refused;
// clearing; a save that fails reported with the changes kept; closing with
// changes (是/否/取消); and stock rows added with barcode and opening quantity.
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "masterdata/ucptmform.h"
#include "masterdata/ufrmcpdasel.h"
#include "masterdata/ufrmlbsel.h"
#include "masterdata/ufrmtmmanager.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <thread>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

namespace {

// Template for the refusal of a barcode already in use: %1 takes the barcode and %2 the product
// code that holds it. Tests fill it with arg(barcode, item) and compare whole message texts, so
// the list, the stock-row entry and WriteBarcodeChanges are all expected to produce this same
// text.
const QString TakenMessage = QStringLiteral("条码编号：%1已被货品：%2使用，请用新的条码编号！");

// Inserts one cpkc row with both quantities (cksl, qckcsl) at zero. An empty barcode is written as
// SQL NULL, never as '', so any test that wants '' has to set it explicitly.
void addStockRow(const QString &warehouse, const QString &item, const QString &size, const QString &colour,
                 const QString &barcode = {})
{
    exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values (%1,%2,%3,%4,0,0,%5)")
             .arg(db::QuotedStr(warehouse), db::QuotedStr(item), db::QuotedStr(size), db::QuotedStr(colour),
                  barcode.isEmpty() ? QStringLiteral("NULL") : db::QuotedStr(barcode)));
}

// Three warehouses, two colours, two sizes, a category, a supplier and two
// products: A01 in size S, black, in all three warehouses (no barcode) and
// in size M, black, in the first; B01 with barcode 6901 in the first.
void seed()
{
    // Each pair is code and name. The names go through fromUtf8 because some are Chinese literals,
    // while the ASCII codes use QLatin1String.
    for (const auto &[dh, mc] : {std::pair{"001", "总仓"}, {"002", "一店"}, {"003", "二店"}})
        exec(QStringLiteral("insert into ck (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "黑色"}, {"002", "白色"}})
        exec(QStringLiteral("insert into ys (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    // The cs column holds the category level, and a three-character code is level 1. The other
    // category, 002, is what edtCplb and the category picker pick in queryNarrowsAndDropsChanges.
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)"));
    exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('002','下装',1,1)"));
    // The product's supplier name is taken from the khcsda row with khcsflag '2'.
    // stockRowEntryAddsRows shows this with a code that has both a '1' and a '2' row.
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰',1)"));
    exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,flag) values ('A01','男式衬衫','001','S01','001',1)"));
    exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,flag) values ('B01','休闲长裤','001','S01','002',1)"));
    // These three rows differ only in warehouse. The list shows them as one row, and saving a
    // barcode on that row writes all three.
    for (const char *warehouse : {"001", "002", "003"})
        addStockRow(QLatin1String(warehouse), QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("001"));
    // A01 in size M has a stock row in warehouse 001 only, so it shows as a separate list row.
    addStockRow(QStringLiteral("001"), QStringLiteral("A01"), QStringLiteral("002"), QStringLiteral("001"));
    // B01 is the only seeded row with a barcode. Its 6901 is the barcode the refusal tests try to
    // reuse.
    addStockRow(QStringLiteral("001"), QStringLiteral("B01"), QStringLiteral("001"), QStringLiteral("001"),
                QStringLiteral("6901"));
    // The login read the lookups before these rows existed.
    for (db::DataSet *lookup : DMLookup->dataSets()) {
        // Close and then open, so that each lookup runs its query again and sees the rows inserted
        // above.
        lookup->close();
        lookup->open();
    }
}

// warehouse|barcode of the product's stock rows in that size and colour.
QStringList barcodesOf(const QString &item, const QString &size, const QString &colour)
{
    // Returns one "warehouse|barcode" string per stock row, ordered by warehouse so comparisons
    // are stable. A NULL barcode reads as an empty string, so "001|" means NULL or '' alike.
    QStringList rows;
    QSqlQuery query = SharedConnection().exec(
        QStringLiteral("select ckdh,tm from cpkc where item=%1 and cmdh=%2 and ysdh=%3 order by ckdh")
            .arg(db::QuotedStr(item), db::QuotedStr(size), db::QuotedStr(colour)));
    while (query.next())
        rows << query.value(0).toString() + u'|' + query.value(1).toString();
    return rows;
}

TfrmTMManager *openList(AppFixture &app)
{
    // The form is opened by name through the dispatcher. qobject_cast yields null if it is not a
    // TfrmTMManager, and the callers' QVERIFY(window) catches that.
    return qobject_cast<TfrmTMManager *>(app.openForm(QStringLiteral("frmTMManager")));
}

// Linear scan of the rows the dataset holds, matching product code and size code only. Colour is
// ignored because the seeded list rows all share colour 001. Returns -1 when no row matches.
int rowOf(db::DataSet *data, const QString &item, const QString &size)
{
    for (int row = 0; row < data->recordCount(); ++row)
        if (data->value(row, data->fieldByName(QStringLiteral("item"))->index()).toString() == item
            && data->value(row, data->fieldByName(QStringLiteral("cmdh"))->index()).toString() == size)
            return row;
    return -1;
}

// Types a barcode into the row's barcode cell and leaves the cell with Enter.
void typeBarcode(TfrmTMManager *window, const QString &item, const QString &size, const QString &barcode)
{
    // Locating the row and column through the dataset fields keeps the helper independent of the
    // grid's column order.
    widgets::DBGrid *grid = window->DBGrid1;
    const int row = rowOf(window->TMData, item, size);
    QVERIFY(row >= 0);
    grid->setCurrentIndex(grid->model()->index(row, grid->columnByField(QStringLiteral("tm"))->index()));
    // F2 opens the cell editor on the current index.
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit *editor = nullptr;
    // The grid viewport may hold several line edits. The last visible one is taken as the open
    // editor.
    for (QLineEdit *candidate : grid->viewport()->findChildren<QLineEdit *>())
        if (candidate->isVisible())
            editor = candidate;
    // A failing QVERIFY returns from this helper only. The test function goes on, but the failure
    // is already recorded.
    QVERIFY(editor);
    editor->setText(barcode);
    // Enter commits the cell. processEvents then lets any refusal message and the model updates
    // run before the caller checks them.
    QTest::keyClick(editor, Qt::Key_Return);
    AppFixture::processEvents();
}

// Reads the value held in the list's dataset, not the database, so it shows what a refusal left in
// the cell.
QString shownBarcode(TfrmTMManager *window, const QString &item, const QString &size)
{
    db::DataSet *data = window->TMData;
    return data->value(rowOf(data, item, size), data->fieldByName(QStringLiteral("tm"))->index()).toString();
}

// Leaves the row being edited, as a click on another row does.
void leaveRow(TfrmTMManager *window)
{
    // Posting makes the typed barcode part of the list's pending changes. Later checks against
    // other rows then see it, and that is how the refusals between rows are exercised.
    if (window->TMData->isEditing())
        window->TMData->post();
}

} // namespace

// Every test slot except closingWithChangesAsks has a _data slot that adds one row per backend
// through test::addBackendRows. Each test fetches the backend, builds a fresh AppFixture on it and
// seeds it.
class TestBarcodes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listOnceAcrossWarehousesAndSavedToAll_data() { test::addBackendRows(); }
    void listOnceAcrossWarehousesAndSavedToAll();
    void takenBarcodesRefused_data() { test::addBackendRows(); }
    void takenBarcodesRefused();
    void clearingIsAccepted_data() { test::addBackendRows(); }
    void clearingIsAccepted();
    void productNamesReadAsRowsCome_data() { test::addBackendRows(); }
    void productNamesReadAsRowsCome();
    void queryNarrowsAndDropsChanges_data() { test::addBackendRows(); }
    void queryNarrowsAndDropsChanges();
    void failedSaveIsReportedAndKept_data() { test::addBackendRows(); }
    void failedSaveIsReportedAndKept();
    void barcodeTakenSinceTypedIsRefused_data() { test::addBackendRows(); }
    void barcodeTakenSinceTypedIsRefused();
    void twoWorkstationsSavingOneBarcode_data() { test::addBackendRows(); }
    void twoWorkstationsSavingOneBarcode();
    // This slot has its own data function because, besides the backend, it carries the dialog
    // answer and the expected outcome.
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void stockRowEntryAddsRows_data() { test::addBackendRows(); }
    void stockRowEntryAddsRows();
    void stockRowEntryRefusalsKeepTheRow_data() { test::addBackendRows(); }
    void stockRowEntryRefusalsKeepTheRow();
};

void TestBarcodes::listOnceAcrossWarehousesAndSavedToAll()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    // A barcode stored as '' (not NULL) is as good as none.
    exec(QStringLiteral("update cpkc set tm='' where item='A01' and cmdh='002'"));
    TfrmTMManager *window = openList(app);
    QVERIFY(window);
    // The tester checks the grid model's consistency throughout the test and reports breaches as
    // QtTest failures.
    QAbstractItemModelTester tester(window->DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // One row per product, size, colour and barcode, whatever the warehouse.
    QCOMPARE(window->TMData->recordCount(), 3);
    // The seven columns are the ones compared in order below: product code, name, colour, size,
    // barcode, category and supplier.
    QCOMPARE(window->DBGrid1->columns().size(), 7);
    const int row = rowOf(window->TMData, QStringLiteral("A01"), QStringLiteral("001"));
    QAbstractItemModel *model = window->DBGrid1->model();
    QStringList shown;
    for (int column = 0; column < model->columnCount(); ++column)
        shown << model->index(row, column).data().toString();
    // Column 4, the barcode, is empty because none of A01's size S stock rows has one.
    QCOMPARE(shown, (QStringList{"A01", "男式衬衫", "黑色", "S", "", "上装", "华美服饰"}));
    // Only the barcode column (index 4) may be edited. Every other cell must lack
    // Qt::ItemIsEditable.
    for (int column = 0; column < model->columnCount(); ++column)
        QCOMPARE(bool(model->flags(model->index(row, column)) & Qt::ItemIsEditable), column == 4);

    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("6900001"));
    // The first row is posted before moving on, so both rows end up as pending changes.
    leaveRow(window);
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("002"), QStringLiteral("6900002"));
    QVERIFY(app.messages().shown().isEmpty());
    QVERIFY(window->HasPendingChanges());
    // A successful save closes and frees the window. The QPointer becomes null once processEvents
    // has run the deferred deletion.
    QPointer<TfrmTMManager> alive = window;
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("已经成功更新数据！")});
    AppFixture::processEvents();
    QVERIFY(!alive);
    // A single typed barcode is written to all three warehouse rows of A01 in size S.
    QCOMPARE(barcodesOf("A01", "001", "001"), (QStringList{"001|6900001", "002|6900001", "003|6900001"}));
    // The size M row, which held '' before, now carries the new barcode.
    QCOMPARE(barcodesOf("A01", "002", "001"), QStringList{"001|6900002"});
}

void TestBarcodes::takenBarcodesRefused()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    TfrmTMManager *window = openList(app);
    QVERIFY(window);

    // Shown by another row of the list.
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("6901"));
    // 6901 is shown on B01's row, so the message names B01.
    QCOMPARE(app.messages().texts(), QStringList{TakenMessage.arg("6901", "B01")});
    QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
    // The refused barcode is not left in the cell: the row still shows no barcode.
    QCOMPARE(shownBarcode(window, QStringLiteral("A01"), QStringLiteral("001")), QString());

    // Carried by a stock row the list does not show.
    app.messages().clear();
    // This row was added after the list was read and does not match any list row. The refusal
    // below therefore depends on a check against the database, not only against the rows shown.
    addStockRow(QStringLiteral("002"), QStringLiteral("B01"), QStringLiteral("002"), QStringLiteral("002"),
                QStringLiteral("6902"));
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("6902"));
    QCOMPARE(app.messages().texts(), QStringList{TakenMessage.arg("6902", "B01")});
    QCOMPARE(shownBarcode(window, QStringLiteral("A01"), QStringLiteral("001")), QString());

    // A barcode typed into one row is taken for the next.
    app.messages().clear();
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("6903"));
    leaveRow(window);
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("002"), QStringLiteral("6903"));
    QCOMPARE(app.messages().texts(), QStringList{TakenMessage.arg("6903", "A01")});
    QCOMPARE(shownBarcode(window, QStringLiteral("A01"), QStringLiteral("002")), QString());
    // Only A01 size S's 6903 is pending. The refused entry on size M adds nothing.
    QCOMPARE(window->PendingChanges().size(), 1);

    // And one typed into a lower row, not saved yet, for a row above it.
    app.messages().clear();
    typeBarcode(window, QStringLiteral("B01"), QStringLiteral("001"), QStringLiteral("6904"));
    leaveRow(window);
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("002"), QStringLiteral("6904"));
    QCOMPARE(app.messages().texts(), QStringList{TakenMessage.arg("6904", "B01")});
    QCOMPARE(shownBarcode(window, QStringLiteral("A01"), QStringLiteral("002")), QString());
    // Two changes are pending: A01 size S (6903) and B01 (6904).
    QCOMPARE(window->PendingChanges().size(), 2);
}

void TestBarcodes::clearingIsAccepted()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    TfrmTMManager *window = openList(app);
    QVERIFY(window);
    // An empty barcode on B01 replaces 6901 without any refusal.
    typeBarcode(window, QStringLiteral("B01"), QStringLiteral("001"), QString());
    QVERIFY(app.messages().shown().isEmpty());
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("已经成功更新数据！")});
    // The stored value reads back empty. barcodesOf does not tell NULL from '' here.
    QCOMPARE(barcodesOf("B01", "001", "001"), QStringList{"001|"});
}

// The list reads product names by code as its rows come, not the product
// table: a product renamed since the login shows its new name, and a search
// by a name finds a row past the first screen, not read yet.
void TestBarcodes::productNamesReadAsRowsCome()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    // The product is renamed after the login. If the list took names from data read at login, row
    // 0 would still show the old name.
    exec(QStringLiteral("update cpda set pm='男式长袖衬衫' where item='A01'"));
    {
        // The 300 products and their stock rows are written in one transaction and committed
        // together before the list opens.
        db::Transaction unit(SharedConnection());
        for (int i = 1; i <= 300; ++i) {
            // Codes run Z001 to Z300, padded to three digits.
            const QString item = QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0'));
            exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,flag) values ('%1','款式%2','001','S01','001',1)")
                     .arg(item)
                     .arg(i));
            addStockRow(QStringLiteral("001"), item, QStringLiteral("001"), QStringLiteral("001"));
        }
        unit.commit();
    }
    TfrmTMManager *window = openList(app);
    QVERIFY(window);
    db::DataSet *data = window->TMData;
    // The list has not read all its rows yet, so Z300 is not among the rows loaded on opening.
    QVERIFY(data->canFetchMore());
    // Row 0 is A01, and it shows the name written after the login.
    QCOMPARE(data->displayText(0, data->fieldByName(QStringLiteral("pm"))->index()), QStringLiteral("男式长袖衬衫"));

    const auto current = [data](const char *field) { return data->fieldByName(QLatin1String(field))->displayText(); };
    // The product is found by its name, even though its row had not been read.
    window->LocateText(QStringLiteral("款式300"));
    QCOMPARE(current("item"), QStringLiteral("Z300"));
    QCOMPARE(current("pm"), QStringLiteral("款式300"));
    // The located row also carries its category and supplier names, not only the product fields.
    QCOMPARE(current("cplbmc"), QStringLiteral("上装"));
    QCOMPARE(current("csmc"), QStringLiteral("华美服饰"));
    // A name no product has leaves the list where it is.
    window->LocateText(QStringLiteral("款式_"));
    QCOMPARE(current("item"), QStringLiteral("Z300"));
}

void TestBarcodes::queryNarrowsAndDropsChanges()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    TfrmTMManager *window = openList(app);
    QVERIFY(window);
    // This pending change must be lost by the query that follows.
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("6900001"));

    // Enter in the category box runs 查询 for that category only.
    window->edtCplb->setText(QStringLiteral("002"));
    QTest::keyClick(window->edtCplb, Qt::Key_Return);
    QCOMPARE(window->TMData->recordCount(), 1);
    QCOMPARE(window->TMData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("B01"));
    // Running the query again drops the barcode typed before it.
    QVERIFY(!window->HasPendingChanges());

    window->edtCplb->clear();
    window->edtItem->setText(QStringLiteral("A01"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnQuery")));
    // With the product box set to A01, the list holds A01's two rows, size S and size M.
    QCOMPARE(window->TMData->recordCount(), 2);
    // The earlier 6900001 is gone from the re-read row.
    QCOMPARE(shownBarcode(window, QStringLiteral("A01"), QStringLiteral("001")), QString());

    // The product box's button picks a product; the category box's a category.
    app.messages().onModal([](QDialog &dialog) {
        auto *picker = dialog.findChild<Tfrmcpdasel *>();
        QVERIFY(picker);
        QVERIFY(picker->CpdaData->locate(QStringLiteral("item"), QStringLiteral("B01")));
        picker->BtnOKClick();
    });
    // The box's picker button is an embedded QAction named "button".
    window->edtItem->findChild<QAction *>(QStringLiteral("button"))->trigger();
    QCOMPARE(window->edtItem->text(), QStringLiteral("B01"));
    app.messages().onModal([](QDialog &dialog) {
        auto *picker = dialog.findChild<Tfrmlbsel *>();
        QVERIFY(picker);
        // topLevelItem(1) is the second top-level category in code order, 002. ChooseCurrentNode
        // hands it back to the box.
        picker->TreeView1->setCurrentItem(picker->TreeView1->topLevelItem(1));
        picker->ChooseCurrentNode();
    });
    window->edtCplb->findChild<QAction *>(QStringLiteral("button"))->trigger();
    QCOMPARE(window->edtCplb->text(), QStringLiteral("002"));
    // Zero pending drivers means both pickers were opened and driven.
    QCOMPARE(app.messages().pendingDrivers(), 0);
    window->edtCplb->clear();

    // Typing in the product box finds the first row starting with the text.
    window->edtItem->clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnQuery")));
    // The lowercase key arrives as uppercase in the box, and the current row moves to the first
    // product starting with it.
    QTest::keyClicks(window->edtItem, QStringLiteral("b"));
    QCOMPARE(window->edtItem->text(), QStringLiteral("B"));
    QCOMPARE(window->TMData->fieldByName(QStringLiteral("item"))->asString(), QStringLiteral("B01"));
}

void TestBarcodes::failedSaveIsReportedAndKept()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    TfrmTMManager *window = openList(app);
    QVERIFY(window);
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("6900001"));
    leaveRow(window);
    typeBarcode(window, QStringLiteral("B01"), QStringLiteral("001"), QStringLiteral("6900002"));
    leaveRow(window);
    // Another workstation gives B01 a barcode meanwhile.
    auto other = app.database().openSecondConnection();
    // Every B01 stock row now carries 7000, a value the list never read.
    other->exec(QStringLiteral("update cpkc set tm='7000' where item='B01'"));

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    // Exactly one message is shown, a failure report whose prefix is checked next.
    QCOMPARE(app.messages().shown().size(), 1);
    QVERIFY(app.messages().texts().first().startsWith(QStringLiteral("条码没有保存：")));
    QVERIFY(!app.messages().texts().contains(QStringLiteral("已经成功更新数据！")));
    // Nothing written, the window open with both changes.
    AppFixture::processEvents();
    QVERIFY(app.findWindow<TfrmTMManager>(QStringLiteral("frmTMManager")));
    // A01 is not written either: the failed save leaves the database as it was for both changes.
    QCOMPARE(barcodesOf("A01", "001", "001"), (QStringList{"001|", "002|", "003|"}));
    QCOMPARE(window->PendingChanges().size(), 2);
    // The window still shows A01's typed barcode.
    QCOMPARE(shownBarcode(window, QStringLiteral("A01"), QStringLiteral("001")), QStringLiteral("6900001"));

    // The user drops B01's change and saves the rest.
    app.messages().clear();
    // Typing back the value the list read, 6901, makes B01's change drop out, leaving only A01's.
    typeBarcode(window, QStringLiteral("B01"), QStringLiteral("001"), QStringLiteral("6901"));
    leaveRow(window);
    QCOMPARE(window->PendingChanges().size(), 1);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("已经成功更新数据！")});
    QCOMPARE(barcodesOf("A01", "001", "001"), (QStringList{"001|6900001", "002|6900001", "003|6900001"}));
    // B01 keeps the 7000 written by the other workstation. The list's own B01 change was dropped
    // before this save.
    QCOMPARE(barcodesOf("B01", "001", "001"), QStringList{"001|7000"});
}

void TestBarcodes::barcodeTakenSinceTypedIsRefused()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    TfrmTMManager *window = openList(app);
    QVERIFY(window);
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("7000"));
    leaveRow(window);
    QVERIFY(app.messages().shown().isEmpty()); // free when typed
    // Another workstation gives the barcode to B01 before 存盘.
    auto other = app.database().openSecondConnection();
    // BarcodeChange holds product, size, colour, the barcode expected now and the new one. B01
    // goes from its seeded 6901 to 7000, the barcode typed into A01 above.
    WriteBarcodeChanges(*other, {BarcodeChange{QStringLiteral("B01"), QStringLiteral("001"), QStringLiteral("001"),
                                               QStringLiteral("6901"), QStringLiteral("7000")}});

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().shown().size(), 1);
    const QString shown = app.messages().texts().first();
    // The report is the failure prefix followed by the same refusal text the list gives. QVERIFY2
    // prints the actual message if the check fails.
    QVERIFY2(shown.startsWith(QStringLiteral("条码没有保存：") + TakenMessage.arg(QStringLiteral("7000"), QStringLiteral("B01"))),
             qPrintable(shown));
    QCOMPARE(barcodesOf("A01", "001", "001"), (QStringList{"001|", "002|", "003|"}));
    // A01's refused change is kept pending in the window.
    QCOMPARE(window->PendingChanges().size(), 1);
}

// Two workstations save the same barcode for two products at the same time:
// the second save waits for the first and is refused; one product has it.
void TestBarcodes::twoWorkstationsSavingOneBarcode()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    // Each thread needs its own db::Connection, so the second one is built from this string inside
    // the thread.
    const QString connectionString = app.database().connectionString();
    const BarcodeChange toB01{QStringLiteral("B01"), QStringLiteral("001"), QStringLiteral("001"),
                              QStringLiteral("6901"), QStringLiteral("7000")};
    // A null QVariant as the expected barcode, since A01's rows have none.
    const BarcodeChange toA01{QStringLiteral("A01"), QStringLiteral("001"), QStringLiteral("001"), QVariant(),
                              QStringLiteral("7000")};

    auto first = app.database().openSecondConnection();
    QString secondOutcome = QStringLiteral("not run");
    {
        // The first workstation's save has written and not yet committed.
        db::Transaction unit(*first);
        WriteBarcodeChanges(*first, {toB01});

        // The thread captures by reference. secondOutcome is read only after join(), which orders
        // the thread's write before that read.
        std::thread secondWorkstation([&] {
            try {
                db::Connection second(connectionString);
                second.open();
                WriteBarcodeChanges(second, {toA01});
                secondOutcome = QStringLiteral("saved");
            } catch (const db::DatabaseError &error) {
                secondOutcome = error.message();
            }
        });
        // Give the second save the chance to reach the database while the
        // first is still open; it must not get through either way.
        QThread::msleep(300);
        // Committing releases the first save. A second save that was waiting must then see 7000 on
        // B01 and refuse.
        unit.commit();
        secondWorkstation.join();
    }
    // Only the first save's product holds the barcode. A01's three rows stay empty.
    QCOMPARE(secondOutcome, TakenMessage.arg(QStringLiteral("7000"), QStringLiteral("B01")));
    QCOMPARE(barcodesOf("B01", "001", "001"), QStringList{"001|7000"});
    QCOMPARE(barcodesOf("A01", "001", "001"), (QStringList{"001|", "002|", "003|"}));
}

void TestBarcodes::closingWithChangesAsks_data()
{
    QTest::addColumn<QString>("backend");
    // The answer is stored as the int value of forms::Answer and cast back in the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");
    for (const QString &backend : vestra::test::testBackends()) {
        // Each backend gets three rows: Yes closes and stores the barcode, No closes and stores
        // nothing, and Cancel keeps the window open and stores nothing.
        QTest::newRow(qPrintable(backend + " 是 saves")) << backend << int(forms::Answer::Yes) << true << "001|6900001";
        QTest::newRow(qPrintable(backend + " 否 drops")) << backend << int(forms::Answer::No) << true << "001|";
        QTest::newRow(qPrintable(backend + " 取消 stays")) << backend << int(forms::Answer::Cancel) << false << "001|";
    }
}

void TestBarcodes::closingWithChangesAsks()
{
    QFETCH(QString, backend);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QString, stored);
    AppFixture app(backend);
    seed();
    TfrmTMManager *window = openList(app);
    QVERIFY(window);
    QPointer<TfrmTMManager> alive = window;
    // The change is typed but the row is not posted. It still counts as a change when the window
    // is asked to close.
    typeBarcode(window, QStringLiteral("A01"), QStringLiteral("002"), QStringLiteral("6900001"));

    // The answer is set before closing, so the question raised by closeWindow is answered with it.
    app.messages().answer(forms::Answer(answer));
    window->closeWindow();
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("还有修改的条码没有保存，是否保存并退出！")});
    // The question offers three buttons: Yes, No and Cancel.
    QCOMPARE(app.messages().shown().first().buttons, forms::Buttons::YesNoCancel);
    // The window is gone exactly when the row expects it to close, as seen through the QPointer.
    QCOMPARE(bool(!alive), closes);
    QCOMPARE(barcodesOf("A01", "002", "001"), QStringList{stored});
    if (alive) {
        // After Cancel, the change and the typed barcode are still there.
        QVERIFY(window->HasPendingChanges());
        QCOMPARE(shownBarcode(window, QStringLiteral("A01"), QStringLiteral("002")), QStringLiteral("6900001"));
    }

    // Without changes, or after 取消[&C], it closes without asking.
    if (alive) {
        app.messages().clear();
        // Closing with the cancel button discards the pending change without a question, and
        // nothing is written.
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCancel")));
        AppFixture::processEvents();
        QVERIFY(!alive);
        QVERIFY(app.messages().shown().isEmpty());
        QCOMPARE(barcodesOf("A01", "002", "001"), QStringList{"001|"});
    }
}

void TestBarcodes::stockRowEntryAddsRows()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    // The supplier's code is also a customer's, under another name.
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S02','1','新潮百货',1)"));
    exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S02','2','新潮鞋业',1)"));
    exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,flag) values ('C01','帆布鞋','001','S02','002',1)"));
    addStockRow(QStringLiteral("001"), QStringLiteral("C01"), QStringLiteral("001"), QStringLiteral("001"));
    TfrmTMManager *window = openList(app);
    QVERIFY(window);
    QVERIFY(window->TMData->locate(QStringLiteral("item"), QStringLiteral("C01")));
    QCOMPARE(window->TMData->fieldByName(QStringLiteral("csmc"))->displayText(), QStringLiteral("新潮鞋业"));

    QString refusal;
    // The driver runs inside the modal entry opened by BtnAddStock below. refusal is captured by
    // reference so the text can be checked after the dialog ends.
    app.messages().onModal([&](QDialog &dialog) {
        auto *entry = dialog.findChild<TCPTMForm *>();
        QVERIFY(entry);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("商品条码设置"));
        QVERIFY(entry->CPTMData->isActive());
        // Six stock rows: the five seeded plus C01's. The entry lists stock rows one per
        // warehouse, not grouped as the list does.
        QCOMPARE(entry->CPTMData->recordCount(), 6);
        // The entry panel and save stay disabled until a row is being added or edited.
        QVERIFY(!entry->pnlEntry->isEnabled());
        QVERIFY(!entry->BtnSave->isEnabled());
        QVERIFY(entry->BtnDelete->isHidden());

        // Setting the index from code does not emit activated, so it is emitted by hand to run
        // what a user's choice would.
        const auto choose = [](widgets::DBLookupComboBox *box, const QString &name) {
            const int index = box->findText(name);
            QVERIFY2(index >= 0, qPrintable(name));
            box->setCurrentIndex(index);
            Q_EMIT box->activated(index);
        };
        // Every row added here is A01 in white, size M. Only the warehouse, barcode and quantity
        // vary.
        const auto addRow = [&](const QString &warehouse, const QString &barcode, const QString &quantity) {
            QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnAppend")));
            QVERIFY(entry->pnlEntry->isEnabled());
            QVERIFY(!entry->edtQty->isReadOnly());
            QTest::keyClicks(entry->edtItem, QStringLiteral("a01"));
            // updateRecord pushes the typed code into the record, which fills in the product name
            // and supplier name checked next.
            entry->edtItem->updateRecord();
            QCOMPARE(entry->edtPm->text(), QStringLiteral("男式衬衫"));
            QCOMPARE(entry->edtCsmc->text(), QStringLiteral("华美服饰"));
            choose(entry->cbYs, QStringLiteral("白色"));
            choose(entry->cbCm, QStringLiteral("M"));
            choose(entry->cbCk, warehouse);
            QTest::keyClicks(entry->edtTm, barcode);
            QTest::keyClicks(entry->edtQty, quantity);
            QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnSave")));
        };
        // Adds A01 white, size M, in warehouse 003 with barcode 6905 and quantity 12.
        addRow(QStringLiteral("二店"), QStringLiteral("6905"), QStringLiteral("12"));
        QVERIFY(!entry->CPTMData->hasPendingChanges());
        QVERIFY(!entry->pnlEntry->isEnabled());

        // The opening quantity is typed only while adding.
        QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnEdit")));
        QVERIFY(entry->edtQty->isReadOnly());
        QVERIFY(AppFixture::clickButton(entry, QStringLiteral("btnCancel")));

        // A stock row that exists already: said in words, the row kept as
        // typed, and 取消 drops it.
        addRow(QStringLiteral("二店"), QStringLiteral("6906"), QStringLiteral("3"));
        refusal = app.messages().texts().value(0);
        // The refused row stays in insert state with its typed values, until cancel drops it.
        QCOMPARE(entry->CPTMData->state(), db::DataSetState::Insert);
        QCOMPARE(entry->edtTm->text(), QStringLiteral("6906"));
        QVERIFY(entry->btnCancel->isEnabled());
        QVERIFY(AppFixture::clickButton(entry, QStringLiteral("btnCancel")));
        QCOMPARE(entry->CPTMData->state(), db::DataSetState::Browse);
        QVERIFY(!entry->CPTMData->hasPendingChanges());
        // Seven rows: the six on opening plus the one saved. The refused row is not among them.
        QCOMPARE(entry->CPTMData->recordCount(), 7);

        // A supplier and product created since the login show their names.
        QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnAppend")));
        QTest::keyClicks(entry->edtItem, QStringLiteral("c01"));
        entry->edtItem->updateRecord();
        // The entry shows the name of S02's supplier row for C01.
        QCOMPARE(entry->edtCsmc->text(), QStringLiteral("新潮鞋业"));
        QVERIFY(AppFixture::clickButton(entry, QStringLiteral("btnCancel")));
        QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnExit")));
    });
    // Clicking opens the modal entry, and the driver above runs inside this call.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddStock")));
    QCOMPARE(app.messages().pendingDrivers(), 0);
    QCOMPARE(refusal, QStringLiteral("仓库“二店”中已有货品A01（颜色：白色，尺码：M）的库存记录，不能重复增加！\n"
                                     "请改正仓库、商品、颜色或尺码，或按“取消”放弃这一行。"));

    // Reads the row saved first: warehouse 003, A01, size 002 (M), colour 002 (white).
    QSqlQuery row = SharedConnection().exec(
        QStringLiteral("select tm,cksl,qckcsl,aqsl,selflag from cpkc where ckdh='003' and item='A01' and cmdh='002' and ysdh='002'"));
    QVERIFY(row.next());
    QCOMPARE(row.value(0).toString(), QStringLiteral("6905"));
    // The opening quantity of 12 lands in both cksl and qckcsl.
    QCOMPARE(db::Decimal::fromVariant(row.value(1)), db::Decimal::fromInteger(12));
    QCOMPARE(db::Decimal::fromVariant(row.value(2)), db::Decimal::fromInteger(12));
    // aqsl is left NULL and selflag is 0.
    QVERIFY(row.value(3).isNull());
    QCOMPARE(row.value(4).toInt(), 0);
    QVERIFY(!row.next());
    // The list was queried again and shows the new row.
    QCOMPARE(window->TMData->recordCount(), 5);
    QVERIFY(window->TMData->locate(QStringLiteral("tm"), QStringLiteral("6905")));
}

// The entry refuses, in words and before the database does, a row without a
// warehouse and a barcode another product, size or colour carries; the row
// stays as typed with the focus on the field to correct. The same product,
// size and colour may carry its barcode in a further warehouse.
void TestBarcodes::stockRowEntryRefusalsKeepTheRow()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seed();
    TfrmTMManager *window = openList(app);
    QVERIFY(window);

    // One case per attempt to add a row. An empty refusal means the row must save, and focus names
    // the widget expected to hold the focus after a refusal.
    const struct {
        const char *item;
        const char *colour;
        const char *size;
        const char *warehouse; // empty: none chosen
        const char *barcode;
        QString refusal;       // empty: saved
        const char *focus;
    } cases[] = {
        {"a01", "白色", "M", "", "6907", QStringLiteral("仓库不能为空！"), "cbCk"},
        {"a01", "白色", "M", "二店", "6901", TakenMessage.arg(QStringLiteral("6901"), QStringLiteral("B01")), "edtTm"},
        {"a01", "黑色", "M", "二店", "6901", TakenMessage.arg(QStringLiteral("6901"), QStringLiteral("B01")), "edtTm"},
        {"b01", "黑色", "S", "二店", "6901", QString(), nullptr},
    };
    app.messages().onModal([&](QDialog &dialog) {
        auto *entry = dialog.findChild<TCPTMForm *>();
        QVERIFY(entry);
        const auto choose = [](widgets::DBLookupComboBox *box, const QString &name) {
            const int index = box->findText(name);
            QVERIFY2(index >= 0, qPrintable(name));
            box->setCurrentIndex(index);
            Q_EMIT box->activated(index);
        };
        for (const auto &item : cases) {
            app.messages().clear();
            QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnAppend")));
            QTest::keyClicks(entry->edtItem, QLatin1String(item.item));
            entry->edtItem->updateRecord();
            choose(entry->cbYs, QString::fromUtf8(item.colour));
            choose(entry->cbCm, QLatin1String(item.size));
            // An empty warehouse string skips the choice.
            if (*item.warehouse)
                choose(entry->cbCk, QString::fromUtf8(item.warehouse));
            QTest::keyClicks(entry->edtTm, QLatin1String(item.barcode));
            QTest::keyClicks(entry->edtQty, QStringLiteral("2"));
            QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnSave")));
            if (item.refusal.isEmpty()) {
                QCOMPARE(app.messages().texts(), QStringList());
                QCOMPARE(entry->CPTMData->state(), db::DataSetState::Browse);
                QVERIFY(!entry->CPTMData->hasPendingChanges());
                continue;
            }
            QCOMPARE(app.messages().texts(), QStringList{item.refusal});
            QCOMPARE(entry->CPTMData->state(), db::DataSetState::Insert);
            QVERIFY(entry->pnlEntry->isEnabled());
            QCOMPARE(entry->edtTm->text(), QLatin1String(item.barcode));
            // The quantity is compared as a number, so the check does not depend on how the box
            // formats it.
            QCOMPARE(entry->edtQty->text().toDouble(), 2.0);
            QVERIFY(entry->focusWidget());
            QCOMPARE(entry->focusWidget()->objectName(), QLatin1String(item.focus));
            // Cancel drops the refused row, leaving nothing pending before the next case.
            QVERIFY(AppFixture::clickButton(entry, QStringLiteral("btnCancel")));
            QVERIFY(!entry->CPTMData->hasPendingChanges());
        }
        QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnExit")));
    });
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddStock")));
    QCOMPARE(app.messages().pendingDrivers(), 0);
    // No A01 row in size M, white, was written.
    QCOMPARE(barcodesOf("A01", "002", "002"), QStringList());
    QCOMPARE(barcodesOf("A01", "002", "001"), QStringList{"001|"});
    // B01 now has 6901 in warehouses 001 and 003, from the fourth case.
    QCOMPARE(barcodesOf("B01", "001", "001"), (QStringList{"001|6901", "003|6901"}));
}

// QTEST_MAIN builds the test program's main around this class. The moc include is needed because a
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestBarcodes)
#include "tst_barcodes.moc"
