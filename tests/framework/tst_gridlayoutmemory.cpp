/*
 * Tests how a window's grid layout is remembered in UserFormGridSet: column widths, and positions
 * too when the table has a GridItemIndex column, are written per user and window name when the
 * window closes and read back at the next start-up, on each test backend. Each test points
 * TfrmBase at its own database with setLayoutConnection, and cleanup clears it. init makes 001 the
 * current user, and storedRows reads that user's rows back, sorted by column name, for the checks.
 */
#include "common/runtime.h"
#include "formfixtures.h"
#include "platform/db/connection.h"
#include "platform/settings/settings.h"
#include "tests/support/testdb.h"

#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace vestra;
using vestra::test::TestDatabase;

namespace {

struct StoredRow {
    QString column;
    int width;
    // Left as an empty QVariant when the table has no position column.
    QVariant position;
};

// The rows of one user and window, by column name.
QList<StoredRow> storedRows(db::Connection &c, const QString &user, const QString &form, bool withPosition)
{
    QList<StoredRow> rows;
    // Sorting by name puts the rows in the order cpdm, cpmc, sl, so the tests can index them
    // directly.
    QSqlQuery q = c.exec("select GridItemName, GridItemLen" + QString(withPosition ? ", GridItemIndex" : "")
                         + " from UserFormGridSet where UserNo=" + db::QuotedStr(user) + " and FormName="
                         + db::QuotedStr(form) + " order by GridItemName");
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toInt(), withPosition ? q.value(2) : QVariant()});
    return rows;
}

void closeAndFree(TfrmBase *form)
{
    // The guard shows whether closing actually freed the window once the deferred deletes were
    // delivered.
    QPointer<TfrmBase> guard = form;
    QVERIFY(form->closeWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
}

} // namespace

class TestGridLayoutMemory : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<settings::ScopedRegistryFile> m_registry;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_registry = std::make_unique<settings::ScopedRegistryFile>(m_dir.filePath("registry.ini"));
    }
    void init() { CurrentUserNo = "001"; }
    void cleanup() { TfrmBase::setLayoutConnection(nullptr); }

    // Widths (and, when the table has GridItemIndex, positions) are stored
    // per user and window on close and restored on the next start-up.
    void layoutIsStoredOnCloseAndRestoredOnCreate_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("withPosition");
        const QStringList backends = vestra::test::testBackends();
        for (const QString &backend : backends) {
            QTest::addRow("%s, widths", qPrintable(backend)) << backend << false;
            QTest::addRow("%s, widths and positions", qPrintable(backend)) << backend << true;
        }
    }
    void layoutIsStoredOnCloseAndRestoredOnCreate()
    {
        QFETCH(QString, backend);
        QFETCH(bool, withPosition);
        TestDatabase database(backend);
        db::Connection &c = database.connection();
        TfrmBase::setLayoutConnection(&c);
        // Positions are stored only when this column exists, so the same test covers tables with
        // and without it.
        if (withPosition)
            VESTRA_TRY(c.exec("alter table UserFormGridSet add GridItemIndex int"));
        // A row left from earlier use, its name in another case.
        VESTRA_TRY(c.exec("insert into UserFormGridSet (UserNo, FormName, GridItemName, GridItemLen) "
                          "values ('001', 'frmxsd', 'CPMC', 77)"));

        auto *form = CreateForm<GridWindow>();
        // The stored width 77 for CPMC is applied to column cpmc, so stored names are matched
        // without case.
        QCOMPARE(columnWidths(*form->grid), (QList<int>{100, 77, 100}));
        form->grid->setColumnWidth(0, 140);
        form->grid->setColumnWidth(2, 60);
        // Moving sl from position 2 to 0 puts it on the left; the other two shift right.
        form->grid->moveColumn(2, 0);
        QCOMPARE(namesLeftToRight(*form->grid), (QStringList{"sl", "cpdm", "cpmc"}));
        closeAndFree(form);

        const QList<StoredRow> rows = storedRows(c, "001", "frmxsd", withPosition);
        QCOMPARE(rows.size(), 3); // the old row was updated, not repeated
        // Lowered because the stored name may keep either case.
        QCOMPARE(rows[0].column.toLower(), QStringLiteral("cpdm"));
        QCOMPARE(rows[0].width, 140);
        QCOMPARE(rows[1].width, 77);
        QCOMPARE(rows[2].width, 60);
        if (withPosition) {
            const QList<int> positions{rows[0].position.toInt(), rows[1].position.toInt(), rows[2].position.toInt()};
            // After the move cpdm is at position 1, cpmc at 2 and sl at 0, which is what is
            // stored, in name order.
            QCOMPARE(positions, (QList<int>{1, 2, 0}));
        }

        auto *reopened = CreateForm<GridWindow>();
        QCOMPARE(columnWidths(*reopened->grid), (QList<int>{140, 77, 60}));
        const QStringList designedOrder{"cpdm", "cpmc", "sl"}, movedOrder{"sl", "cpdm", "cpmc"};
        // Without the position column only widths come back, so the designed order returns.
        QCOMPARE(namesLeftToRight(*reopened->grid), withPosition ? movedOrder : designedOrder);
        delete reopened;

        // Another user keeps the designed layout.
        CurrentUserNo = "002";
        std::unique_ptr<GridWindow> other(CreateForm<GridWindow>());
        QCOMPARE(columnWidths(*other->grid), (QList<int>{100, 100, 100}));
    }

    void secondInstanceKeepsItsOwnRows_data() { test::addBackendRows(); }
    void secondInstanceKeepsItsOwnRows()
    {
        QFETCH(QString, backend);
        TestDatabase database(backend);
        TfrmBase::setLayoutConnection(&database.connection());
        auto *first = CreateForm<GridWindow>();
        auto *second = CreateForm<GridWindow>();
        // Each instance stores under its own object name, so closing one does not overwrite the
        // other's rows.
        QCOMPARE(second->objectName(), QStringLiteral("frmxsd_1"));
        first->grid->setColumnWidth(0, 150);
        second->grid->setColumnWidth(0, 50);
        closeAndFree(second);
        closeAndFree(first);
        QCOMPARE(storedRows(database.connection(), "001", "frmxsd", false).value(0).width, 150);
        QCOMPARE(storedRows(database.connection(), "001", "frmxsd_1", false).value(0).width, 50);
    }

    // Only the first grid the window created is stored, even when it is not
    // the detail grid.
    void onlyTheFirstGridCreatedIsStored_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("masterFirst");
        for (const QString &backend : vestra::test::testBackends()) {
            QTest::addRow("%s, detail grid first", qPrintable(backend)) << backend << false;
            QTest::addRow("%s, master grid first", qPrintable(backend)) << backend << true;
        }
    }
    void onlyTheFirstGridCreatedIsStored()
    {
        QFETCH(QString, backend);
        QFETCH(bool, masterFirst);
        TestDatabase database(backend);
        TfrmBase::setLayoutConnection(&database.connection());
        auto *form = CreateForm<GridWindow>("frmxsd", QStringList{"cpdm", "cpmc", "sl"},
                                            masterFirst ? QStringList{"djbh"} : QStringList{});
        // When the detail grid is created first, a master grid added later is not stored.
        if (!masterFirst)
            form->addGrid("DGmaster", "DGmasterDBTableView1", {"djbh"}, QRect(0, 0, 100, 40));
        closeAndFree(form);
        const QList<StoredRow> rows = storedRows(database.connection(), "001", "frmxsd", false);
        // One row for the single master column, or three for the detail grid.
        QCOMPARE(rows.size(), masterFirst ? 1 : 3);
        QCOMPARE(rows.value(0).column, masterFirst ? QStringLiteral("djbh") : QStringLiteral("cpdm"));
    }

    // A store that fails half-way leaves no rows and the window still closes.
    void failingStoreRollsBackAndStillCloses_data() { test::addBackendRows(); }
    void failingStoreRollsBackAndStillCloses()
    {
        QFETCH(QString, backend);
        TestDatabase database(backend);
        db::Connection &c = database.connection();
        TfrmBase::setLayoutConnection(&c);
        // A unique index on the column name alone, across all users, together with user 999's cpmc
        // row, makes the second insert of this window fail.
        VESTRA_TRY(c.exec("create unique index ufgs_name on UserFormGridSet (GridItemName)"));
        VESTRA_TRY(c.exec("insert into UserFormGridSet (UserNo, FormName, GridItemName, GridItemLen) "
                          "values ('999', 'frmother', 'cpmc', 10)"));
        auto *form = CreateForm<GridWindow>();
        closeAndFree(form); // cpdm is written, cpmc fails
        QVERIFY(storedRows(c, "001", "frmxsd", false).isEmpty());
        // The rollback also ends the transaction, so later statements on the connection are not
        // left inside it.
        QVERIFY(!c.inTransaction());
        // Bounds are written after a failed grid store too, which shows that closing went on.
        QVERIFY(!settings::ReadWindowBounds("frmxsd").isEmpty()); // the rest of closing ran
    }
};

QTEST_MAIN(TestGridLayoutMemory)
#include "tst_gridlayoutmemory.moc"
