// The data grid: columns bound to fields, footer sums, sorting by a title
// click, editing into the dataset, the cursor both ways, multi-selection and
// the column layout the window remembers.
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/messages.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/testdb.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace vestra;
using namespace vestra::db;
using namespace vestra::widgets;

namespace {

// One fixture record; Lines4 copies item, pm, sl, je and dwdh into the fields of the same names,
// and each dwdh must match a dh key in units for the lookup to find text.
struct Line {
    const char *item;
    const char *pm;
    int sl;
    const char *je; // NULL when empty
    const char *dwdh;
};

// Array order becomes the dataset's starting order, P003, P001, P004, P002, so sorting by item
// visibly reorders it; P004's NULL je lets the tests check that footer sums skip NULL and that
// numeric sorts put NULL first.
const Line Lines[] = {
    {"P003", "衬衫", 3, "333333333333.33", "U01"},
    {"P001", "长裤", 1, "0.10", "U02"},
    {"P004", "皮鞋", 4, nullptr, "U01"},
    {"P002", "短袜", 2, "0.20", "U03"},
};

// Sales lines in a client-only dataset, with a unit lookup and a calculated price.
struct Lines4 {
    // Builds units before lines, because the lookup field dwmc reads from units; in each dataset
    // the fields are added first, then createDataSet, then records are appended and posted one at
    // a time.
    Lines4()
    {
        units.addField("dh", FieldType::String, 6);
        units.addField("mc", FieldType::String, 20);
        units.createDataSet();
        // Each pair is a dh key and its mc text; the three keys are the ones the Lines records use
        // in dwdh.
        for (auto [dh, mc] : {std::pair{"U01", "件"}, {"U02", "条"}, {"U03", "双"}}) {
            units.append();
            units.fieldByName("dh")->setAsString(dh);
            units.fieldByName("mc")->setAsString(QString::fromUtf8(mc));
            units.post();
        }
        lines.addField("item", FieldType::String, 10)->setDisplayLabel("货品编号");
        lines.addField("pm", FieldType::String, 20)->setDisplayLabel("品名");
        lines.addField("sl", FieldType::Integer)->setDisplayLabel("数量");
        // Kept in a variable to set both label and display format; the format adds thousands
        // separators, so 333333333333.33 shows as 333,333,333,333.33 in cells and in the footer.
        Field *je = lines.addField("je", FieldType::Decimal);
        je->setDisplayLabel("金额");
        je->setDisplayFormat("#,##0.00");
        // A grid that shows every field keeps a column for dwdh but hides it; the visible unit
        // text comes from dwmc.
        lines.addField("dwdh", FieldType::String, 6)->setVisible(false);
        // dwmc takes the current record's dwdh, finds the units record whose dh equals it and
        // shows that record's mc; P003 with U01 gets the first units entry.
        lines.addLookupField("dwmc", "dwdh", &units, "dh", "mc")->setDisplayLabel("单位");
        lines.addCalculatedField("dj", FieldType::Decimal)->setDisplayLabel("单价");
        // Runs per record: dj = je / sl, left unset when sl is 0 or je is NULL, so there is no
        // division by zero and P004 gets no dj; P001 gets 0.10 / 1 = 0.1.
        lines.onCalcFields.connect(nullptr, [](DataSet &ds) {
            const qint64 sl = ds.fieldByName("sl")->asInteger();
            if (sl != 0 && !ds.fieldByName("je")->isNull())
                ds.fieldByName("dj")->setAsDecimal(ds.fieldByName("je")->asDecimal() / Decimal::fromInteger(sl));
        });
        lines.createDataSet();
        for (const Line &line : Lines) {
            lines.append();
            lines.fieldByName("item")->setAsString(line.item);
            lines.fieldByName("pm")->setAsString(QString::fromUtf8(line.pm));
            lines.fieldByName("sl")->setAsInteger(line.sl);
            if (line.je)
                lines.fieldByName("je")->setAsString(line.je);
            lines.fieldByName("dwdh")->setAsString(line.dwdh);
            lines.post();
        }
        // Puts the cursor on row 0 (P003), where every test begins.
        lines.first();
    }

    DataSet units;
    DataSet lines;
    // Declared after lines, so lines is already constructed when the source takes its address.
    DataSource source{&lines};
};

// Fixes the size and waits for exposure, so header sections, visualRect and mouse clicks have real
// geometry.
void showGrid(DBGrid &grid)
{
    grid.resize(760, 320);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
}

void clickTitle(DBGrid &grid, int column)
{
    QHeaderView *titles = grid.horizontalHeader();
    // Centre of the title of the given logical column; sectionViewportPosition follows moved
    // sections and horizontal scrolling.
    const QPoint at(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2, titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
}

// Display text of one field for every record in dataset order, whatever order the grid shows; the
// field must exist, since findField's result is used directly.
QStringList column(const DataSet &ds, const QString &field)
{
    QStringList values;
    for (int row = 0; row < ds.recordCount(); ++row)
        values << ds.displayText(row, ds.findField(field)->index());
    return values;
}

} // namespace

// Each slot builds its own Lines4 or test database, so no test sees another's records; init and
// cleanup bracket every slot with a new MessageScript.
class TestDBGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // editingWritesThroughTheDataSet reads m_messages->shown() to count the error boxes raised
    // during that test.
    void init() { m_messages = std::make_unique<forms::MessageScript>(); }
    void cleanup() { m_messages.reset(); }

    // The model stays consistent through everything a window does to its dataset.
    void modelPassesTheTester()
    {
        Lines4 f;
        DBGrid grid;
        grid.setDataSource(&f.source);
        // Attached before any change, so every signal the model emits from here on is checked;
        // QtTest mode turns an inconsistency into a test failure.
        QAbstractItemModelTester tester(grid.dataModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        showGrid(grid);

        f.lines.append();
        f.lines.fieldByName("item")->setAsString("P005");
        f.lines.post();
        f.lines.setCurrentRow(1);
        // Insert then cancel on row 1 adds a row and removes it again without a post.
        f.lines.insert();
        f.lines.cancel();
        f.lines.edit();
        f.lines.fieldByName("sl")->setAsInteger(9);
        f.lines.post();
        f.lines.deleteRecord();
        f.lines.setSort("je desc");
        f.lines.setFilter("sl > 1");
        f.lines.setFiltered(true);
        // Changes made while controls are disabled must still leave the model consistent once
        // enableControls runs.
        f.lines.disableControls();
        f.lines.append();
        f.lines.fieldByName("sl")->setAsInteger(7);
        f.lines.post();
        f.lines.deleteRecord();
        f.lines.enableControls();
        f.lines.setFiltered(false);
        grid.addColumn("je");
        // An unknown field name and the column changes that follow must not break the model.
        grid.addColumn("nosuchfield");
        grid.clearColumns();
        grid.createColumnsFromFields();
        f.lines.close();
        f.lines.createDataSet();
        // createDataSet leaves the reopened dataset empty, so the model ends with no rows.
        QCOMPARE(grid.dataModel()->rowCount(), 0);
    }

    void columnsShowFieldsWithTheirCaptionsAndFlags()
    {
        Lines4 f;
        DBGrid grid;
        // The object name prefixes each default column name, as the check on item shows.
        grid.setObjectName("DetailGridDBTableView1");
        grid.setDataSource(&f.source);
        showGrid(grid);

        // Without columns of its own the grid shows every field.
        QCOMPARE(grid.columnCount(), f.lines.fieldCount());
        QCOMPARE(grid.columnName(0), QString("DetailGridDBTableView1item"));
        // Section 3 is je, the fourth field, and its header shows the field's display label.
        QCOMPARE(grid.model()->headerData(3, Qt::Horizontal).toString(), QString("金额"));
        QVERIFY(!grid.isColumnVisible(grid.columnByField("dwdh")->index())); // invisible field

        // Adding columns replaces the all-fields set: the grid now shows just these four.
        grid.addColumn("item");
        grid.addColumn("dwmc");
        grid.addColumn("je");
        // An explicit name replaces the prefixed default, but the caption still comes from the dj
        // field's label.
        grid.addColumn("dj", "DetailGridDBTableView1Price");
        QCOMPARE(grid.columnCount(), 4);
        QCOMPARE(grid.columnName(3), QString("DetailGridDBTableView1Price"));
        QCOMPARE(grid.column(3)->caption(), QString("单价"));
        // A column caption overrides the field's label in the header.
        grid.column(0)->setCaption("编号");
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QString("编号"));

        // Data, lookup and calculated fields, numbers in the display format.
        const QAbstractItemModel *m = grid.model();
        // Row 0 is P003 with dwdh U01, so column 1 (dwmc) shows that unit's mc text.
        QCOMPARE(m->index(0, 1).data().toString(), QString("件"));
        QCOMPARE(m->index(0, 2).data().toString(), QString("333,333,333,333.33"));
        // dj has no display format, so 0.10 / 1 shows without trailing zeros.
        QCOMPARE(m->index(1, 3).data().toString(), QString("0.1"));
        QCOMPARE(m->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
        // A column format overrides the field's: P001's 0.10 becomes 0.100.
        grid.column(2)->setDisplayFormat("0.000");
        QCOMPARE(m->index(1, 2).data().toString(), QString("0.100"));
        // A lookup column over a list dataset shows the list's text for the key.
        grid.addColumn("dwdh", "unitName")->setLookup(&f.units, "dh", "mc");
        grid.column(4)->setVisible(true);
        QCOMPARE(m->index(3, 4).data().toString(), QString("双"));
    }

    // Widths, positions and visibility as the window's layout memory sets
    // them survive the dataset being reopened or sorted.
    void layoutSurvivesResets()
    {
        Lines4 f;
        DBGrid grid;
        grid.setObjectName("DGmasterDBTableView1");
        // The grid seen through its GridLayout side, as the window's layout memory uses it; every
        // index given to it is a logical column index.
        GridLayout &layout = grid;
        for (const char *name : {"item", "pm", "sl", "je"})
            grid.addColumn(name);
        grid.setDataSource(&f.source);
        showGrid(grid);

        layout.setColumnWidth(0, 140);
        layout.setColumnWidth(3, 61);
        // Moves logical column 3 (je) to position 0, pushing item to position 1; widths stay with
        // their columns.
        layout.moveColumn(3, 0);
        grid.column(1)->setVisible(false);
        layout.setColumnWidth(1, 77); // a hidden column keeps a width for later
        const auto check = [&] {
            QCOMPARE(layout.columnWidth(0), 140);
            QCOMPARE(grid.horizontalHeader()->sectionSize(0), 140);
            QCOMPARE(layout.columnWidth(1), 77);
            QCOMPARE(layout.columnPosition(3), 0);
            QCOMPARE(layout.columnPosition(0), 1);
            QVERIFY(!layout.isColumnVisible(1));
            // Only visible columns 0, 2 and 3 count: 140, 90 for the untouched column 2, and 61;
            // hidden column 1's 77 is left out.
            QCOMPARE(layout.visibleWidthSum(), 140 + 90 + 61);
        };
        check();
        // Sorting, and then closing and recreating the dataset, each reset the model, and the
        // layout must match after each.
        f.lines.setSort("sl");
        check();
        f.lines.close();
        f.lines.createDataSet();
        check();
        // A user's drag counts as well.
        grid.horizontalHeader()->resizeSection(2, 55);
        f.lines.setSort("");
        QCOMPARE(layout.columnWidth(2), 55);
        grid.column(1)->setVisible(true);
        // Showing column 1 again restores the 77 set while it was hidden.
        QCOMPARE(grid.horizontalHeader()->sectionSize(1), 77);
    }

    void footerSumsExactlyOncePerChange()
    {
        Lines4 f;
        DBGrid grid;
        grid.setDataSource(&f.source);
        // The count footer counts records, 4 here.
        grid.addColumn("item")->setFooter(DBGridColumn::Footer::Count);
        // With no format argument the je sum is shown in the field's #,##0.00.
        grid.addColumn("je")->setFooterSum();
        // The sl sum has its own format; its # digits are optional, so 3 + 1 + 4 + 2 shows as a
        // plain 10.
        grid.addColumn("sl")->setFooterSum("###,###,###,###,###.##");
        grid.setFooterVisible(true);
        showGrid(grid);

        // 333333333333.33 + 0.10 + 0.20 (NULL skipped), in exact decimals.
        QCOMPARE(grid.footerValue(1), *Decimal::parse(u"333333333333.63"));
        QCOMPARE(grid.footerText(1), QString("333,333,333,333.63"));
        QCOMPARE(grid.footerText(2), QString("10"));
        QCOMPARE(grid.footerText(0), QString("4"));

        // Row 2 is P004, whose je was NULL, so the new 1.05 adds in full: .63 + 1.05 = .68 with a
        // carry into 334.
        f.lines.setCurrentRow(2);
        f.lines.edit();
        f.lines.fieldByName("je")->setAsString("1.05");
        // The record being edited counts with its new value.
        QCOMPARE(grid.footerText(1), QString("333,333,333,334.68"));
        f.lines.post();
        // sl < 3 keeps P001 and P002: je 0.10 + 0.20 = 0.30 and a count of 2; P004's new 1.05
        // drops out with its sl of 4.
        f.lines.setFilter("sl < 3");
        f.lines.setFiltered(true);
        QCOMPARE(grid.footerText(1), QString("0.30"));
        QCOMPARE(grid.footerText(0), QString("2"));
        f.lines.deleteRecord(); // P001
        // Only P002 is left, so the sl sum is its 2.
        QCOMPARE(grid.footerText(2), QString("2"));
        QVERIFY(grid.viewport()->geometry().bottom() < grid.height() - 20); // room for the totals line
    }

    void titleClickSortsAndKeepsTheRecord()
    {
        Lines4 f;
        DBGrid grid;
        for (const char *name : {"item", "pm", "je", "dwmc"})
            grid.addColumn(name);
        grid.setDataSource(&f.source);
        showGrid(grid);
        f.lines.setCurrentRow(1); // P001

        // The first click sorts the dataset ascending by item; the cursor stays on P001, now at
        // row 0, and the header shows an ascending indicator.
        clickTitle(grid, 0);
        QCOMPARE(f.lines.sort(), QString("item"));
        QCOMPARE(column(f.lines, "item"), QStringList({"P001", "P002", "P003", "P004"}));
        QCOMPARE(f.lines.fieldByName("item")->asString(), QString("P001"));
        QCOMPARE(grid.currentIndex().row(), 0);
        QVERIFY(grid.horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

        // A second click on the same title flips to descending, which moves P001 to row 3.
        clickTitle(grid, 0);
        QCOMPARE(f.lines.sort(), QString("item desc"));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(grid.currentIndex().row(), 3);

        // Numbers sort as numbers (NULL first), lookup columns by their text.
        clickTitle(grid, 2);
        // je ascending: P004's NULL, then 0.10, 0.20 and P003's large value.
        QCOMPARE(column(f.lines, "item"), QStringList({"P004", "P001", "P002", "P003"}));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 2);
        // dwmc sorts by the looked-up text, not by dwdh; P003 and P004 share U01.
        clickTitle(grid, 3);
        QCOMPARE(column(f.lines, "dwmc"), QStringList({"件", "件", "双", "条"}));

        // With title sorting off, the click leaves the dwmc sort from the last click.
        grid.setSortsByTitleClick(false);
        clickTitle(grid, 1);
        QCOMPARE(f.lines.sort(), QString("dwmc"));
    }

    // A grid may show the rows in an order of its own while the dataset
    // keeps its order: the cursor, cell edits, rows added and removed and a
    // title click all act on the record shown, and only a reset sorts again.
    void viewSortLeavesTheDataSetOrder()
    {
        Lines4 f;
        DBGrid grid;
        for (const char *name : {"item", "pm", "sl", "dwmc"})
            grid.addColumn(name);
        grid.setDataSource(&f.source);
        // Checks the model while the grid shows rows in an order of its own.
        QAbstractItemModelTester tester(grid.dataModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Cells must be editable for the setData below.
        grid.setReadOnly(false);
        showGrid(grid);
        const auto shown = [&] {
            QStringList items;
            for (int row = 0; row < grid.model()->rowCount(); ++row)
                items << grid.model()->index(row, 0).data().toString();
            return items;
        };
        // The grid orders its rows by dwmc text, then item, while the dataset keeps P003, P001,
        // P004, P002 and no sort.
        grid.setViewSort("dwmc,item");
        QCOMPARE(shown(), QStringList({"P003", "P004", "P002", "P001"}));
        QCOMPARE(column(f.lines, "item"), QStringList({"P003", "P001", "P004", "P002"}));
        QVERIFY(f.lines.sort().isEmpty());

        // Dataset row 1 is P001, which the grid shows last.
        f.lines.setCurrentRow(1);
        QCOMPARE(grid.currentIndex().row(), 3);
        // Grid row 2 is P002, dataset row 3; selectedRows reports dataset rows, hence {3}.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(2, 1)).center());
        QCOMPARE(f.lines.fieldByName("item")->asString(), QString("P002"));
        QCOMPARE(grid.selectedRows(), QList<int>{3});
        // Grid row 1, column 2 is P004's sl; setData moves the cursor to P004 before editing it.
        QVERIFY(grid.model()->setData(grid.model()->index(1, 2), "8"));
        QCOMPARE(f.lines.fieldByName("item")->asString(), QString("P004"));
        f.lines.post();
        // P004 is dataset row 2, which now holds sl 8.
        QCOMPARE(f.lines.value(2, f.lines.fieldByName("sl")->index()).toInt(), 8);

        // A new row shows last, where it was added, though it sorts first.
        f.lines.append();
        f.lines.fieldByName("item")->setAsString("P000");
        f.lines.fieldByName("dwdh")->setAsString("U01");
        f.lines.post();
        QCOMPARE(shown(), QStringList({"P003", "P004", "P002", "P001", "P000"}));
        QCOMPARE(grid.currentIndex().row(), 4);
        // locate moves the dataset cursor, and the grid follows to P004's grid row 1.
        QVERIFY(f.lines.locate("item", "P004"));
        QCOMPARE(grid.currentIndex().row(), 1);
        // The cursor goes to the record after P004 in the dataset, P002, which the grid shows at
        // row 1.
        f.lines.deleteRecord();
        QCOMPARE(shown(), QStringList({"P003", "P002", "P001", "P000"}));
        QCOMPARE(f.lines.fieldByName("item")->asString(), QString("P002"));
        QCOMPARE(grid.currentIndex().row(), 1);

        f.lines.setSort(QString()); // a reset sorts again
        // After the reset P000 sorts first: U01 records P000 and P003 by item, then P002 and P001.
        QCOMPARE(shown(), QStringList({"P000", "P003", "P002", "P001"}));

        // With a view sort set, the title click replaces the view sort and leaves the dataset
        // unsorted.
        clickTitle(grid, 0);
        QCOMPARE(shown(), QStringList({"P000", "P001", "P002", "P003"}));
        QCOMPARE(grid.viewSort(), QString("item"));
        QVERIFY(f.lines.sort().isEmpty());
        QCOMPARE(column(f.lines, "item"), QStringList({"P003", "P001", "P002", "P000"}));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 0);
        // The cursor stays on P003, last in the grid's item order.
        QCOMPARE(f.lines.fieldByName("item")->asString(), QString("P003"));
        QCOMPARE(grid.currentIndex().row(), 3);
    }

    void cursorFollowsBothWays()
    {
        Lines4 f;
        DBGrid grid;
        grid.setDataSource(&f.source);
        showGrid(grid);
        QCOMPARE(grid.currentIndex().row(), 0);
        // Dataset to grid: moving the dataset cursor to the last record makes grid row 3 current.
        f.lines.last();
        QCOMPARE(grid.currentIndex().row(), 3);
        // Grid to dataset: Up moves the cursor to row 2, and a click on grid row 1 moves it to row
        // 1.
        QTest::keyClick(&grid, Qt::Key_Up);
        QCOMPARE(f.lines.currentRow(), 2);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 1)).center());
        QCOMPARE(f.lines.currentRow(), 1);
        QCOMPARE(grid.selectedRows(), QList<int>{1});

        // Clicking below an untouched new row drops that row and lands on the
        // record that was clicked, not on the one that moved up into its place.
        f.lines.insert();
        QCOMPARE(f.lines.recordCount(), 5);
        // Grid row 3 is P004; dropping the new row moves P004 to row 2 and P002 into row 3, and
        // the cursor must follow P004.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(3, 1)).center());
        QCOMPARE(f.lines.recordCount(), 4);
        QCOMPARE(f.lines.fieldByName("item")->asString(), QString("P004"));
        QCOMPARE(grid.currentIndex().row(), f.lines.currentRow());
    }

    // One run per backend row from addBackendRows, each with its own empty database.
    void editingWritesThroughTheDataSet_data() { test::addBackendRows(); }
    void editingWritesThroughTheDataSet()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend, test::Schema::Empty);
        Connection &c = database.connection();
        // A real table, so a post can be checked by reading the stored row back.
        c.exec("create table lines (item varchar(10) not null primary key, pm varchar(20), sl int, "
               "je decimal(12,2), flag bit)");
        c.exec("insert into lines (item, pm, sl, je, flag) values ('P001', '长裤', 1, 0.10, 0)");
        c.exec("insert into lines (item, pm, sl, je, flag) values ('P002', '短袜', 2, 0.20, 0)");
        DataSet lines(&c);
        // order by item puts P001 at row 0 and P002 at row 1.
        lines.setSql("select * from lines order by item");
        VESTRA_TRY(lines.open());
        DataSource source(&lines);
        DBGrid grid;
        grid.setDataSource(&source);
        grid.addColumn("item");
        grid.addColumn("pm");
        grid.addColumn("je")->setFooterSum("0.00");
        grid.setFooterVisible(true);
        showGrid(grid);

        // Presses F2 and reports whether a line-edit editor appeared in the viewport.
        const auto editorOpens = [&] {
            QTest::keyClick(&grid, Qt::Key_F2);
            return grid.viewport()->findChild<QLineEdit *>() != nullptr;
        };
        // Column 2 of row 0 is P001's je.
        grid.setCurrentIndex(grid.model()->index(0, 2));
        QVERIFY(!editorOpens()); // read-only by default
        grid.setReadOnly(false);
        source.setAutoEdit(false);
        QVERIFY(!editorOpens()); // auto-edit off: a browsing record is not edited
        source.setAutoEdit(true);

        QTest::keyClick(&grid, Qt::Key_F2);
        auto *editor = grid.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        // The editor starts from the stored 0.10, shown as 0.1.
        QCOMPARE(editor->text(), QString("0.1"));
        editor->setText("12.5");
        QTest::keyClick(editor, Qt::Key_Return); // the view commits on its next turn
        // QTRY_COMPARE runs the event loop until the deferred commit puts the record in Edit; the
        // footer then sums 12.5 + 0.20 as 12.70 in its 0.00 format.
        QTRY_COMPARE(lines.state(), DataSetState::Edit);
        QCOMPARE(grid.footerText(2), QString("12.70"));

        // Leaving the row posts it.
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(lines.state(), DataSetState::Browse);
        QCOMPARE(lines.currentRow(), 1);
        // Reading through the connection shows that the post reached the table.
        QSqlQuery stored = c.exec("select je from lines where item = 'P001'");
        QVERIFY(stored.next());
        QCOMPARE(Decimal::fromVariant(stored.value(0)), *Decimal::parse(u"12.5"));

        // A refused value shows the error box and stores nothing.
        grid.setCurrentIndex(grid.model()->index(1, 2));
        QTest::keyClick(&grid, Qt::Key_F2);
        editor = grid.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText("abc");
        QTest::keyClick(editor, Qt::Key_Return);
        // The error box follows the deferred commit, so this waits; row 1 (P002) keeps its 0.2.
        QTRY_COMPARE(m_messages->shown().size(), 1);
        QCOMPARE(lines.fieldByName("je")->asDecimal(), *Decimal::parse(u"0.2"));

        // Read-only columns and calculated values are never edited.
        grid.column(1)->setReadOnly(true);
        // Once column 1 is read-only, its cells lose ItemIsEditable.
        QVERIFY(!(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable));
    }

    void buttonEditColumnSignalsWithItsColumn()
    {
        Lines4 f;
        DBGrid grid;
        grid.setDataSource(&f.source);
        grid.addColumn("item")->setButtonEdit(true);
        grid.addColumn("sl")->setButtonEdit(true);
        grid.setReadOnly(false);
        showGrid(grid);
        // Records each buttonClicked emission with its DBGridColumn argument.
        QSignalSpy clicked(&grid, &DBGrid::buttonClicked);
        QString itemWhenClicked;
        // Reads the record's item at the moment the signal is handled.
        connect(&grid, &DBGrid::buttonClicked, &grid,
                [&] { itemWhenClicked = f.lines.fieldByName("item")->asString(); });

        // Row 1 column 0 is P001's item; the grid was made writable, so F2 opens an editor.
        grid.setCurrentIndex(grid.model()->index(1, 0));
        QTest::keyClick(&grid, Qt::Key_F2);
        auto *editor = grid.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText("P777");
        // The button-edit column gives its editor one action, the button; triggering it emits
        // buttonClicked with column 0.
        QList<QAction *> actions = editor->actions();
        QCOMPARE(actions.size(), 1);
        actions.first()->trigger();
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<DBGridColumn *>(), grid.column(0));
        QCOMPARE(itemWhenClicked, QString("P777")); // typed text is in the record first

        grid.setCurrentIndex(grid.model()->index(1, 1));
        // Ctrl+Return on a button-edit cell emits the signal as well, here with column 1 (sl).
        QTest::keyClick(&grid, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(1).at(0).value<DBGridColumn *>(), grid.column(1));
    }

    void multiSelectionGivesBookmarks()
    {
        Lines4 f;
        DBGrid grid;
        grid.setDataSource(&f.source);
        // With multi-select on, Ctrl-clicks add rows to the selection instead of replacing it.
        grid.setMultiSelect(true);
        showGrid(grid);
        const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers,
                              grid.visualRect(grid.model()->index(row, 0)).center());
        };
        click(0, {});
        click(2, Qt::ControlModifier);
        click(3, Qt::ControlModifier);
        QCOMPARE(grid.selectedRows(), QList<int>({0, 2, 3}));
        const QList<Bookmark> marks = grid.selectedBookmarks();
        QCOMPARE(marks.size(), 3);

        // Sorting by item moves every record; gotoBookmark must still reach the records selected
        // before.
        f.lines.setSort("item");
        QStringList items;
        for (Bookmark mark : marks) {
            QVERIFY(f.lines.gotoBookmark(mark));
            items << f.lines.fieldByName("item")->asString();
        }
        // Rows 0, 2 and 3 held P003, P004 and P002 before the sort, in that order.
        QCOMPARE(items, QStringList({"P003", "P004", "P002"}));
    }

private:
    // Replaced before each test and released after it.
    std::unique_ptr<forms::MessageScript> m_messages;
};

QTEST_MAIN(TestDBGrid)
#include "tst_dbgrid.moc"
