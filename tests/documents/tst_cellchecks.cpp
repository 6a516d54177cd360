// The checks of a typed cell that show a box or open a picker, driven from
// the keyboard as a clerk does (Enter and Tab from the cell's editor) in
// every document window that has them, with boxes and pickers that run an
// event loop as real modal windows do. A check that opened its box inside
// the editor's commit destroyed the editor under the grid (Qt warns; a plain
// build crashed and the document was lost). Also: untouched new lines at a
// save, the size × colour matrix from the keyboard, and hand-typed lines of
// the stocktaking preparation.
#include "common/dbhelpers.h"
#include "documents/ufrmkcpdzbd.h"
#include "documents/ufrmrkd.h"
#include "framework/udmlookup.h"
#include "framework/ufrmcmyssel.h"
#include "framework/quantitygrid.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;

namespace {

// Warehouses 01 and 02, customer K001, supplier S001; P200 (sizes S/M,
// colour 红, retail 200 at 80 %, minimum price 155, cost 100) in stock in
// both warehouses.
void addShop()
{
    exec("insert into ck (dh,mc,flag) values ('01','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('02','门店',1)");
    exec("insert into cm (dh,mc,flag) values ('Z01','S',1)");
    exec("insert into cm (dh,mc,flag) values ('Z02','M',1)");
    exec("insert into ys (dh,mc,flag) values ('C01','红',1)");
    exec("insert into cmyszzb (zdh,zmc,flag) values ('G1','尺码组','1')");
    exec("insert into cmyszcb (zdh,flag,cmysdh) values ('G1','1','Z01')");
    exec("insert into cmyszcb (zdh,flag,cmysdh) values ('G1','1','Z02')");
    exec("insert into cmyszzb (zdh,zmc,flag) values ('G1','颜色组','2')");
    exec("insert into cmyszcb (zdh,flag,cmysdh) values ('G1','2','C01')");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K001','1','客户乙',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S001','2','供应商甲',1)");
    exec("insert into cpda (item,pm,dwdh,cbj,lsj,zk,zdsj,gysdh,cmzdh,yszdh,flag) "
         "values ('P200','羊毛衫','001',100,200,80,155,'S001','G1','G1',1)");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('01','P200','Z01','C01',5,5,'6900200')");
    exec("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) values ('02','P200','Z01','C01',5,5,'6900201')");
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// A window's new document with its header filled in (field=value pairs).
TfrmOrdMulite *startDocument(AppFixture &app, const QString &formNo, const QStringList &header)
{
    auto *window = qobject_cast<TfrmOrdMulite *>(app.openForm(formNo));
    if (!window || !AppFixture::clickButton(window, QStringLiteral("BtnAppend")))
        return nullptr;
    for (const QString &pair : header)
        window->MastData->fieldByName(pair.section(u'=', 0, 0))->setAsString(pair.section(u'=', 1));
    return window;
}

// 增行 with P200 S/红 on the line, left in editing.
void startLine(TfrmOrdMulite *window)
{
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    window->Detaildata->fieldByName(QStringLiteral("item"))->setAsString(QStringLiteral("P200"));
    window->Detaildata->fieldByName(QStringLiteral("cmdh"))->setAsString(QStringLiteral("Z01"));
    window->Detaildata->fieldByName(QStringLiteral("ysdh"))->setAsString(QStringLiteral("C01"));
}

QString currentField(widgets::DBGrid *grid)
{
    return grid->currentColumn() ? grid->currentColumn()->fieldName() : QString();
}

// The next editable visible column after the given one, in the order shown.
QString nextEditable(widgets::DBGrid *grid, const QString &field)
{
    const int from = grid->columnPosition(grid->columnByField(field)->index());
    QString best;
    int bestPosition = INT_MAX;
    for (widgets::DBGridColumn *column : grid->columns()) {
        const int position = grid->columnPosition(column->index());
        if (position > from && position < bestPosition && column->isVisible() && !column->isReadOnly()
            && column->field() && !column->field()->isReadOnly()) {
            best = column->fieldName();
            bestPosition = position;
        }
    }
    return best;
}

} // namespace

class TestCellChecks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksAfterTheCommit_data();
    void checksAfterTheCommit();
    void untouchedNewLinesAreDropped_data();
    void untouchedNewLinesAreDropped();
    void matrixTakesTheKeyboard();
    void preparationTakesHandTypedCodes_data() { test::addBackendRows(); }
    void preparationTakesHandTypedCodes();
};

void TestCellChecks::checksAfterTheCommit_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    // A box's text, or the caption of the picker that opens.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("refused");

    const QStringList sale{"ckdh=01", "khcsdh=K001"};
    const QStringList receipt{"ckdh=01", "khcsdh=S001"};
    const QStringList transfer{"ckdh1=01", "ckdh2=02"};
    const QStringList warehouse{"ckdh=01"};
    struct Case {
        const char *name, *form;
        QStringList header;
        const char *field, *typed, *shown;
        bool refused;
    };
    const QList<Case> cases{
        {"sale price below minimum", "frmxsd", sale, "dj", "100", "销售单价低于最低售价!", false},
        {"sale quantity not a number", "frmxsd", sale, "sl", "abc", "不是有效的", true},
        {"sale quantity negative", "frmxsd", sale, "sl", "-1", "数量小于等于0", false},
        {"sale unknown product", "frmxsd", sale, "item", "NOSUCH", "产品库存资料", false},
        {"receipt unknown product", "frmrkd", receipt, "item", "NOSUCH", "产品库存资料", false},
        {"receipt quantity not a number", "frmrkd", receipt, "sl", "abc", "不是有效的", true},
        {"receipt quantity negative", "frmrkd", receipt, "sl", "-2", "数量小于等于0", false},
        {"transfer unknown product", "frmdbd", transfer, "item", "NOSUCH", "产品库存资料", false},
        {"transfer quantity not a number", "frmdbd", transfer, "sl", "abc", "不是有效的", true},
        {"count unknown product", "frmKCPDD", warehouse, "item", "NOSUCH", "产品库存资料", false},
        {"count quantity not a number", "frmKCPDD", warehouse, "pdsl", "abc", "不是有效的", true},
        {"adjustment unknown product", "frmKCTZD", warehouse, "item", "NOSUCH", "产品库存资料", false},
        {"adjustment quantity not a number", "frmKCTZD", warehouse, "sl", "abc", "不是有效的", true},
    };
    for (const Case &c : cases) {
        for (const bool enter : {true, false}) {
            QTest::addRow("%s by %s", c.name, enter ? "Enter" : "Tab")
                << QString::fromLatin1(c.form) << c.header << QString::fromLatin1(c.field)
                << QString::fromLatin1(c.typed) << enter << QString::fromUtf8(c.shown) << c.refused;
        }
    }
}

// The value is typed into the cell's editor and Enter (or Tab) pressed: the
// box or picker comes once the cell is stored, the window goes on with the
// document, and Enter moves on to the next cell only after the check (a
// refused value keeps the cell).
void TestCellChecks::checksAfterTheCommit()
{
    QFETCH(QString, form);
    QFETCH(QStringList, header);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QString, shown);
    QFETCH(bool, refused);

    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    app.messages().runModalLoops();
    TfrmOrdMulite *window = startDocument(app, form, header);
    QVERIFY(window);
    startLine(window);
    widgets::DBGrid *grid = window->DetailGridDBTableView1;
    QVERIFY(grid->columnByField(field));
    const bool picker = shown == QStringLiteral("产品库存资料");
    QString cellWhilePicking;
    if (picker)
        app.messages().onModal([&](QDialog &dialog) {
            cellWhilePicking = currentField(grid);
            dialog.reject(); // 取 消
        });

    window->activateWindow();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(window->Detaildata->currentRow(), grid->columnByField(field)->index()));
    QTest::keyClicks(grid, typed.left(1));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(editor && grid->isAncestorOf(editor), "typing opens the cell's editor");
    QTest::keyClicks(editor, typed.mid(1));
    QTest::keyClick(editor, byEnter ? Qt::Key_Return : Qt::Key_Tab);
    for (int i = 0; i < 3; ++i)
        AppFixture::processEvents();

    if (picker) {
        QCOMPARE(app.messages().modalRuns(), QStringList{shown});
        if (byEnter)
            QCOMPARE(cellWhilePicking, field); // the walk waits for the picker
    } else {
        QCOMPARE(app.messages().texts().size(), 1);
        QVERIFY2(app.messages().texts().constFirst().contains(shown), qPrintable(app.messages().texts().constFirst()));
        QVERIFY(app.messages().modalRuns().isEmpty());
    }
    QVERIFY(app.messages().refusedInsideUnit().isEmpty());
    // The document is still there and still being edited.
    QVERIFY(window->MastData->isEditing());
    QVERIFY(window->isVisible());
    QCOMPARE(window->Detaildata->fieldByName(QStringLiteral("item"))->asString(), picker ? typed : QStringLiteral("P200"));
    if (byEnter)
        QCOMPARE(currentField(grid), refused ? field : nextEditable(grid, field));
}

void TestCellChecks::untouchedNewLinesAreDropped_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<bool>("byWalk");
    const QStringList sale{"ckdh=01", "khcsdh=K001"};
    const QStringList receipt{"ckdh=01", "khcsdh=S001"};
    for (const QString &backend : test::testBackends()) {
        const QByteArray on = backend.toUtf8();
        QTest::addRow("%s: sale, Enter past the last line", on.constData()) << backend << "frmxsd" << sale << true;
        QTest::addRow("%s: sale, empty 增行", on.constData()) << backend << "frmxsd" << sale << false;
        QTest::addRow("%s: receipt, Enter past the last line", on.constData()) << backend << "frmrkd" << receipt << true;
        QTest::addRow("%s: receipt, empty 增行", on.constData()) << backend << "frmrkd" << receipt << false;
        QTest::addRow("%s: transfer, empty 增行", on.constData())
            << backend << "frmdbd" << QStringList{"ckdh1=01", "ckdh2=02"} << false;
    }
}

// A new line nobody typed into (the walk's line after the last, an empty
// 增行) is no line: the save leaves it out instead of refusing it.
void TestCellChecks::untouchedNewLinesAreDropped()
{
    QFETCH(QString, backend);
    QFETCH(QString, form);
    QFETCH(QStringList, header);
    QFETCH(bool, byWalk);

    AppFixture app(backend);
    addShop();
    TfrmOrdMulite *window = startDocument(app, form, header);
    QVERIFY(window);
    startLine(window);
    window->Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(db::Decimal(1));
    if (db::Field *price = window->Detaildata->findField(QStringLiteral("dj")))
        price->setAsDecimal(db::Decimal(160));
    window->Detaildata->post();
    widgets::DBGrid *grid = window->DetailGridDBTableView1;
    if (byWalk) {
        window->activateWindow();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, grid->columnByField(QStringLiteral("bz"))->index()));
        for (int i = 0; i < 6 && window->Detaildata->recordCount() < 2; ++i) {
            QTest::keyClick(grid, Qt::Key_Return);
            AppFixture::processEvents();
        }
    } else {
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    }
    QCOMPARE(window->Detaildata->recordCount(), 2);
    QCOMPARE(window->Detaildata->state(), db::DataSetState::Insert);

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(), QStringList());
    QVERIFY(!window->MastData->isEditing());
    const QString table = form == QLatin1String("frmxsd") ? QStringLiteral("xsdcb")
                          : form == QLatin1String("frmrkd") ? QStringLiteral("rkdcb")
                                                            : QStringLiteral("dbdcb");
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table)), 1);
}

// The quantity matrix of a receipt line opens ready for typing: the first
// cell has the focus, digits typed go into it and Enter moves on instead of
// confirming; the title names the product and the table fills the window.
void TestCellChecks::matrixTakesTheKeyboard()
{
    AppFixture app(QStringLiteral("sqlite"));
    addShop();
    TfrmOrdMulite *window = startDocument(app, QStringLiteral("frmrkd"), {"ckdh=01", "khcsdh=S001"});
    QVERIFY(window);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    window->Detaildata->fieldByName(QStringLiteral("item"))->setAsString(QStringLiteral("P200"));
    app.messages().runModalLoops(); // the matrix is the active window

    QString title;
    QWidget *focused = nullptr;
    bool openAfterFirstEnter = false;
    int spare = -1;
    app.messages().onModal([&](QDialog &dialog) {
        auto *matrix = dialog.findChild<TfrmCMYSSel *>();
        QVERIFY(matrix);
        title = dialog.windowTitle();
        focused = dialog.focusWidget();
        const QHeaderView *columns = matrix->StringGrid1->horizontalHeader();
        spare = matrix->StringGrid1->viewport()->width() - columns->length();
        // Keys go where the focus is, as the keyboard's do.
        const auto key = [&](const QString &text, Qt::Key enter) {
            if (!text.isEmpty())
                QTest::keyClicks(QApplication::focusWidget(), text);
            QTest::keyClick(QApplication::focusWidget(), enter);
            AppFixture::processEvents();
        };
        QCOMPARE(QApplication::focusWidget(), focused);
        key(QStringLiteral("3"), Qt::Key_Return);
        openAfterFirstEnter = dialog.isVisible();
        key(QStringLiteral("2"), Qt::Key_Return);
        // On 确 定 after the last cell: this Enter confirms and ends the run.
        QCOMPARE(QApplication::focusWidget(), matrix->BtnOK);
        QTest::keyClick(matrix->BtnOK, Qt::Key_Return);
    });
    static_cast<Tfrmrkd *>(window)->PickSizesColours();

    QVERIFY2(title.contains(QLatin1String("P200")) && title.contains(QStringLiteral("羊毛衫")), qPrintable(title));
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), QStringLiteral("StringGrid1"));
    QVERIFY(openAfterFirstEnter);
    QVERIFY2(spare >= 0 && spare <= 2, qPrintable(QString::number(spare)));
    QStringList lines;
    db::DataSet *data = window->Detaildata;
    for (int row = 0; row < data->recordCount(); ++row)
        lines << data->value(row, data->fieldByName(QStringLiteral("cmdh"))->index()).toString() + QLatin1Char('=')
                     + db::Decimal::fromVariant(data->value(row, data->fieldByName(QStringLiteral("sl"))->index())).toString();
    QCOMPARE(lines, (QStringList{"Z01=3", "Z02=2"}));
}

// Lines typed by hand into the stocktaking preparation take any code: no
// picker opens for a code that is no product, and the line is saved.
void TestCellChecks::preparationTakesHandTypedCodes()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addShop();
    TfrmOrdMulite *window = startDocument(app, QStringLiteral("frmKCPDZBD"), {"ckdh=01"});
    QVERIFY(window);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAddRow")));
    window->Detaildata->fieldByName(QStringLiteral("item"))->setAsString(QStringLiteral("OLD-01"));
    window->Detaildata->fieldByName(QStringLiteral("kcsl"))->setAsDecimal(db::Decimal(4));
    window->Detaildata->post();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    AppFixture::processEvents();
    QCOMPARE(app.messages().modalRuns(), QStringList());
    QCOMPARE(app.messages().texts(), QStringList());
    QVERIFY(!window->MastData->isEditing());
    QCOMPARE(count(QStringLiteral("select count(*) from pdzbcb where item='OLD-01' and kcsl=4")), 1);
}

QTEST_MAIN(TestCellChecks)
#include "tst_cellchecks.moc"
