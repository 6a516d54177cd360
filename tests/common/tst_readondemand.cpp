// Lists that read their rows as they are needed: the rows, sums and exports
// are those of the whole statement, whatever has been read so far.
#include "common/exportgrid.h"
#include "platform/db/backgroundtotals.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/sheet/sheetreader.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/testdb.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>

using namespace vestra;
using namespace vestra::db;

namespace {

constexpr int Rows = 12000;

// 12,000 stock lines: several per product, so sorting by product ties.
struct Stock {
    explicit Stock(const QString &backend) : db(backend, test::Schema::Empty)
    {
        Connection &c = db.connection();
        c.exec("create table lines (id int primary key, item varchar(20), sl decimal(12,2), je decimal(14,2), memo varchar(20))");
        QStringList values;
        for (int i = 1; i <= Rows; ++i) {
            // Amounts with cents that a binary sum would not keep exact.
            values << QStringLiteral("(%1, 'P%2', %3, %4.%5, %6)")
                          .arg(i)
                          .arg(i % 97, 3, 10, QLatin1Char('0'))
                          .arg(i % 7 - 3)
                          .arg(i * 13)
                          .arg(i % 100, 2, 10, QLatin1Char('0'))
                          .arg(i % 11 == 0 ? QStringLiteral("NULL") : QStringLiteral("'m%1'").arg(i));
            if (values.size() == 500) {
                c.exec("insert into lines (id, item, sl, je, memo) values " + values.join(','));
                values.clear();
            }
        }
    }

    std::unique_ptr<DataSet> list(bool onDemand, LockMode mode = LockMode::Optimistic)
    {
        auto ds = std::make_unique<DataSet>(&db.connection());
        ds->setSql("select id, item, sl, je, memo from lines order by id");
        ds->setLockMode(mode);
        ds->setReadOnDemand(onDemand);
        return ds;
    }

    test::TestDatabase db;
};

// The list's columns with a count, two sums and a ratio (je over sl) below.
void addFooterColumns(widgets::DBGrid &grid)
{
    grid.addColumn("id")->setFooter(widgets::DBGridColumn::Footer::Count);
    grid.addColumn("item");
    grid.addColumn("sl")->setFooterSum();
    grid.addColumn("je")->setFooterSum();
    grid.addColumn("memo");
    grid.column(3)->setFooterRatio("je", "sl");
}

// Every row as text, in the dataset's order.
QStringList rowsOf(DataSet &ds)
{
    QStringList rows;
    for (int row = 0; row < ds.recordCount(); ++row) {
        QStringList cells;
        for (int f = 0; f < ds.fieldCount(); ++f)
            cells << ds.displayText(row, f);
        rows << cells.join('|');
    }
    return rows;
}

} // namespace

class TestReadOnDemand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Scrolled to the end, searched, sorted: the rows of a full read.
    void rowsAreThoseOfAFullRead_data() { test::addBackendRows(); }
    void rowsAreThoseOfAFullRead()
    {
        QFETCH(QString, backend);
        Stock stock(backend);
        auto full = stock.list(false);
        VESTRA_TRY(full->open());
        const QStringList all = rowsOf(*full);
        QCOMPARE(all.size(), Rows);

        auto lazy = stock.list(true);
        VESTRA_TRY(lazy->open());
        QVERIFY(lazy->canFetchMore());
        QVERIFY(lazy->fetchedCount() < Rows);
        QVERIFY(!lazy->isEmpty());

        // Moving the cursor past the rows read reads as far as needed.
        lazy->setCurrentRow(1499);
        QCOMPARE(lazy->fieldByName("id")->asInteger(), 1500);
        QVERIFY(lazy->canFetchMore());
        // Locate stops reading at the first match.
        QVERIFY(lazy->locate("id", 1800));
        QVERIFY(lazy->canFetchMore());
        QVERIFY(!lazy->locate("id", Rows + 1));
        QVERIFY(!lazy->canFetchMore());
        QCOMPARE(rowsOf(*lazy), all);

        // A grid scrolling down reads on as far as it goes (the model
        // tester itself keeps asking for more).
        auto scrolled = stock.list(true);
        VESTRA_TRY(scrolled->open());
        widgets::DataSetModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setDataSet(scrolled.get());
        while (model.canFetchMore({}))
            model.fetchMore({});
        QVERIFY(!inserted.isEmpty());
        QCOMPARE(model.rowCount(), Rows);
        QCOMPARE(rowsOf(*scrolled), all);

        // Sorted (equal products keep the statement's order): as the full read sorted.
        full->setSort("item desc, sl");
        auto sorted = stock.list(true);
        VESTRA_TRY(sorted->open());
        sorted->setSort("item desc, sl");
        QVERIFY(!sorted->canFetchMore());
        QCOMPARE(rowsOf(*sorted), rowsOf(*full));

        // What needs every row reads them: the count, the last row.
        auto counted = stock.list(true);
        VESTRA_TRY(counted->open());
        QCOMPARE(counted->recordCount(), Rows);
        auto last = stock.list(true);
        VESTRA_TRY(last->open());
        last->last();
        QCOMPARE(last->fieldByName("id")->asInteger(), Rows);
        QVERIFY(last->eof());
    }

    // Footer sums, counts and exports of a list read in part are over every
    // row, and leave the rows unread.
    void sumsAndExportsCoverEveryRow_data() { test::addBackendRows(); }
    void sumsAndExportsCoverEveryRow()
    {
        QFETCH(QString, backend);
        Stock stock(backend);
        auto full = stock.list(false);
        VESTRA_TRY(full->open());
        const std::vector<int> fields{full->fieldByName("sl")->index(), full->fieldByName("je")->index()};
        const DataSet::Totals expected = full->totals(fields);
        QCOMPARE(expected.count, qint64(Rows));

        auto lazy = stock.list(true);
        VESTRA_TRY(lazy->open());
        DataSet::Totals totals;
        VESTRA_TRY(totals = lazy->totals(fields));
        QCOMPARE(totals.count, qint64(Rows));
        QCOMPARE(totals.sums, expected.sums);
        QVERIFY(totals.sums[1].has_value() && *totals.sums[1] != Decimal());
        QVERIFY(lazy->canFetchMore());
        QVERIFY(lazy->fetchedCount() < Rows);
        // A rest small enough is read instead.
        lazy->fetchMore(Rows - 1000 - lazy->fetchedCount());
        QVERIFY(lazy->canFetchMore());
        QCOMPARE(lazy->totals(fields).sums, expected.sums);
        QVERIFY(!lazy->canFetchMore());

        // The grid's footer shows them.
        lazy = stock.list(true);
        VESTRA_TRY(lazy->open());
        DataSource source(lazy.get());
        widgets::DBGrid grid;
        grid.setDataSource(&source);
        addFooterColumns(grid);
        grid.setFooterVisible(true);
        QCOMPARE(grid.footerValue(0), Decimal::fromInteger(Rows));
        QCOMPARE(grid.footerValue(2), *expected.sums[0]);
        QCOMPARE(grid.footerValue(3), *expected.sums[1] / *expected.sums[0]);
        const int read = lazy->fetchedCount();
        QVERIFY(read < Rows);

        // The export writes every row (a memo without value stays empty).
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xlsx");
        OpenExportedFile = [](const QString &) {};
        QVERIFY(ExportGridToExcel(path, "lines", &grid));
        OpenExportedFile = nullptr;
        QCOMPARE(lazy->fetchedCount(), read);
        const sheet::SheetData sheet = sheet::ReadSheet(path);
        QCOMPARE(sheet.rowCount(), Rows + 2);
        for (int row : {0, read, Rows - 1}) {
            QCOMPARE(sheet.cell(row + 2, 0), QVariant(double(row + 1)));
            QCOMPARE(sheet.cell(row + 2, 1), full->value(row, 1));
            QCOMPARE(sheet.cell(row + 2, 3), QVariant(full->value(row, 3).value<Decimal>().toDouble()));
        }
        QCOMPARE(sheet.cell(11 + 1, 4), QVariant());
        QCOMPARE(sheet.cell(12 + 1, 4), QVariant("m12"));
        // Read to the end, the same export from the rows in memory.
        lazy->fetchAll();
        const QString again = dir.filePath("again.xlsx");
        OpenExportedFile = [](const QString &) {};
        QVERIFY(ExportGridToExcel(again, "lines", &grid));
        OpenExportedFile = nullptr;
        QCOMPARE(sheet::ReadSheet(again).rows, sheet.rows);
    }

    // The grid's footer over a list read in part is computed on a
    // connection of its own while the window goes on; a run for rows the
    // list no longer shows never reaches the footer.
    void footerComputedBesideTheWindow_data() { test::addBackendRows(); }
    void footerComputedBesideTheWindow()
    {
        QFETCH(QString, backend);
        Stock stock(backend);
        const auto totalsOf = [&](const QString &sql) {
            auto full = stock.list(false);
            full->setSql(sql);
            full->open();
            return full->totals({full->fieldByName("sl")->index(), full->fieldByName("je")->index()});
        };
        const QString all = QStringLiteral("select id, item, sl, je, memo from lines order by id");
        const QString some = QStringLiteral("select id, item, sl, je, memo from lines where id > 700 order by id");
        const DataSet::Totals expected = totalsOf(all);
        const DataSet::Totals expectedSome = totalsOf(some);
        QVERIFY(expectedSome.sums != expected.sums);

        auto lazy = stock.list(true);
        VESTRA_TRY(lazy->open());
        DataSource source(lazy.get());
        widgets::DBGrid grid;
        grid.setDataSource(&source);
        addFooterColumns(grid);
        grid.setFooterVisible(true);
        const auto shows = [&grid](const DataSet::Totals &totals) {
            return grid.footerValue(0) == Decimal::fromInteger(totals.count) && grid.footerValue(2) == *totals.sums[0]
                   && grid.footerValue(3) == *totals.sums[1] / *totals.sums[0];
        };

        QVERIFY(grid.footerNeedsDatabase());
        VESTRA_TRY(grid.computeFooterBeside());
        QVERIFY(grid.isFooterPending());
        QVERIFY(grid.footerNeedsDatabase());
        QTRY_VERIFY_WITH_TIMEOUT(!grid.isFooterPending(), 30000);
        QVERIFY(!grid.footerNeedsDatabase());
        QVERIFY(shows(expected));
        QVERIFY(lazy->canFetchMore());

        // The list changes while its totals are under way: the run goes
        // with the rows it was for, and the new rows get their own.
        lazy->setSql(all);
        VESTRA_TRY(lazy->requery());
        VESTRA_TRY(grid.computeFooterBeside());
        QVERIFY(grid.isFooterPending());
        lazy->setSql(some);
        VESTRA_TRY(lazy->requery());
        QVERIFY(!grid.isFooterPending());
        VESTRA_TRY(grid.computeFooterBeside());
        QTRY_VERIFY_WITH_TIMEOUT(!grid.isFooterPending(), 30000);
        QVERIFY(!grid.footerNeedsDatabase());
        QVERIFY(shows(expectedSome));
    }

    // A run no longer wanted stops its statement, even one that would never
    // end; on SQLite a write elsewhere in the program stops it too rather
    // than wait for its read lock.
    void backgroundRunsStop_data() { test::addBackendRows(); }
    void backgroundRunsStop()
    {
        QFETCH(QString, backend);
        Stock stock(backend);
        Connection &c = stock.db.connection();
        // Endless, and holding a read of the table all along.
        const DataSet::TotalsStatement endless{
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n) "
                           "select count(*), sum(lines.sl) from n join lines on lines.id = 1"),
            {}, 1};
        QVERIFY(BackgroundTotals::canRunBeside(c));
        bool arrived = false;
        auto run = std::make_unique<BackgroundTotals>(c, endless, [&](const BackgroundTotals::Outcome &) { arrived = true; });
        QTest::qWait(50);
        run.reset(); // returns once the statement has stopped
        QCoreApplication::processEvents();
        QVERIFY(!arrived);
        if (c.backend() != Backend::SQLite)
            return;

        std::optional<BackgroundTotals::Outcome> outcome;
        run = std::make_unique<BackgroundTotals>(c, endless, [&](const BackgroundTotals::Outcome &o) { outcome = o; });
        // Writes go through (none waits for the lock) until one finds the
        // statement running and stops it.
        const auto write = [&] {
            c.exec("update lines set memo = 'w' where id = 2"); // a lock wait throws
            return outcome.has_value();
        };
        QTRY_VERIFY_WITH_TIMEOUT(write(), 30000);
        QVERIFY(!outcome->totals);
        QCOMPARE(outcome->error, QString()); // interrupted, not failed
    }

    // Other statements on the connection while a list is open: the list's
    // rows stay those of the statement as it ran, never cut short or mixed
    // with later changes; a change typed into the list is written.
    void otherStatementsWhileAListIsOpen_data() { test::addBackendRows(); }
    void otherStatementsWhileAListIsOpen()
    {
        QFETCH(QString, backend);
        Stock stock(backend);
        Connection &c = stock.db.connection();
        auto full = stock.list(false);
        VESTRA_TRY(full->open());
        const QStringList before = rowsOf(*full);

        auto lazy = stock.list(true, LockMode::Batch);
        VESTRA_TRY(lazy->open());
        auto other = stock.list(true);
        VESTRA_TRY(other->open());
        // Reads run beside them.
        QCOMPARE(c.exec("select count(*) from lines").next(), true);
        QVERIFY(lazy->canFetchMore() && other->canFetchMore());

        // Another connection writes (another window's, with its own
        // connection): the open lists do not hold it up.
        auto second = stock.db.openSecondConnection();
        VESTRA_TRY(second->exec("update lines set memo = 'second' where id = 3000"));

        // A write: on a shared session the lists read their rest first.
        VESTRA_TRY(c.exec("update lines set memo = 'changed' where id > 2000"));
        VESTRA_TRY(c.exec("delete from lines where id = 2400"));
        QCOMPARE(rowsOf(*other), before);

        // A change typed into the list, written in a unit.
        lazy->setCurrentRow(4);
        lazy->edit();
        lazy->fieldByName("memo")->setValue("typed");
        lazy->post();
        VESTRA_TRY(lazy->updateBatch());
        QSqlQuery memo = c.exec("select memo from lines where id = 5");
        QVERIFY(memo.next());
        QCOMPARE(memo.value(0).toString(), QStringLiteral("typed"));
        QStringList expected = before;
        expected[4] = full->displayText(4, 0) + '|' + full->displayText(4, 1) + '|' + full->displayText(4, 2) + '|'
                      + full->displayText(4, 3) + "|typed";
        QCOMPARE(rowsOf(*lazy), expected);

        // Reopened, the list shows the database as it is now.
        VESTRA_TRY(other->requery());
        QCOMPARE(other->recordCount(), Rows - 1);
        QVERIFY(other->locate("id", 2001));
        QCOMPARE(other->fieldByName("memo")->asString(), QStringLiteral("changed"));
    }

    // PostgreSQL: a list closed half read has its statement cancelled, and
    // its reader session serves the next list rather than a new connection.
    void halfReadListLeavesItsSession()
    {
        VESTRA_REQUIRE_POSTGRES();
        Stock stock(QStringLiteral("postgresql"));
        const QString statement = QStringLiteral("select id, pg_backend_pid() as pid from lines order by id");
        auto first = stock.list(true);
        first->setSql(statement);
        VESTRA_TRY(first->open());
        const qint64 session = first->fieldByName("pid")->asInteger();
        QVERIFY(first->canFetchMore());
        first->close();
        auto second = stock.list(true);
        second->setSql(statement);
        VESTRA_TRY(second->open());
        QCOMPARE(second->fieldByName("pid")->asInteger(), session);
        QCOMPARE(second->recordCount(), Rows);
    }

    // A connection of a worker thread (month-end runs have one) writes to
    // the file while a list is half read: the list reads its rest in its own
    // thread, and the write goes through instead of waiting for the lock.
    void writerOnAnotherThread_data() { test::addBackendRows(); }
    void writerOnAnotherThread()
    {
        QFETCH(QString, backend);
        Stock stock(backend);
        auto full = stock.list(false);
        VESTRA_TRY(full->open());
        const QStringList before = rowsOf(*full);
        auto lazy = stock.list(true);
        VESTRA_TRY(lazy->open());

        std::atomic<bool> done = false;
        QString error;
        QThread *worker = QThread::create([&] {
            try {
                auto c = stock.db.openSecondConnection();
                Transaction unit(*c);
                c->exec("update lines set memo = 'worker' where id = 1");
                unit.commit();
            } catch (const DatabaseError &e) {
                error = e.message();
            }
            done = true;
        });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        worker->wait();
        delete worker;
        QCOMPARE(error, QString());
        QCOMPARE(rowsOf(*lazy), before);
    }
};

QTEST_MAIN(TestReadOnDemand)
#include "tst_readondemand.moc"
