/*
 * Runs the database helpers against each backend row from test::addBackendRows, each test opening
 * its data module through SharedDataModule and cleanup removing the pinned clock and DMPublic
 * afterwards. The helpers reach the database through DMPublic: once it is destroyed, ExecSql
 * returns false and OpenSql throws. Document numbering, executing and opening SQL, flushing data
 * sets, user rights, bound parameters and renaming a code across tables are checked. The last test
 * covers how DataModuleCreate chooses a connection profile, with shown messages captured by
 * forms::MessageScript.
 */
#include "common/connectprofiles.h"
#include "common/dbhelpers.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "common/userright.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"
#include "shareddatamodule.h"

#include <QtTest>

using namespace vestra;
using vestra::test::SharedDataModule;

namespace {

// Gives the first column of the first row as an int, or -1 when the query returns no row, a value
// no count expected here can equal.
int countOf(db::Connection &connection, const QString &statement)
{
    QSqlQuery q = connection.exec(statement);
    return q.next() ? q.value(0).toInt() : -1;
}

// A literal of the column's type for test rows (text for text and dates).
QString literalFor(const db::ColumnInfo &column, const QString &text)
{
    // Lower-cased so type names match in whatever case the backend reports them.
    const QString type = column.type.toLower();
    // Any numeric type gets the literal 1, whatever text was passed.
    if (type.contains(u"int") || type == u"bit" || type == u"decimal" || type == u"numeric")
        return QStringLiteral("1");
    // Any type containing "date", datetime included, gets one fixed day.
    if (type.contains(u"date"))
        return QStringLiteral("'2024-01-01'");
    // Text is cut to a positive column length; a length of 0 or less leaves it whole.
    return db::QuotedStr(column.length > 0 ? text.left(column.length) : text);
}

} // namespace

class TestDbHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test, so a pinned clock or a data module left by one test cannot reach the
    // next.
    void cleanup()
    {
        db::Clock::unpin();
        destroyDMPublic();
    }

    void serverClock_data() { test::addBackendRows(); }
    void serverClock()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        const QDateTime at(QDate(2024, 1, 5), QTime(8, 7, 9));
        // While pinned, the helpers report this time instead of the server's.
        db::Clock::pin(at);
        VESTRA_TRY(QCOMPARE(ServerNow(), at));
        // The date code is the pinned day as yyyyMMdd.
        VESTRA_TRY(QCOMPARE(ServerDateCode(), QStringLiteral("20240105")));
        VESTRA_TRY(QCOMPARE(DMPublic->GetServerDate(), QStringLiteral("2024-01-05")));
        // Server time keeps hours and minutes only; the 9 seconds are dropped.
        VESTRA_TRY(QCOMPARE(DMPublic->GetServerTime(), QStringLiteral("08:07")));
    }

    void nextDocNo_data() { test::addBackendRows(); }
    void nextDocNo()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        db::Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(10, 30)));

        // Number expects a value and no message, UsedUp expects db::Abort and one message,
        // NotANumber expects db::DatabaseError.
        enum Outcome { Number, UsedUp, NotANumber };
        struct Case {
            const char *name;
            QStringList existing;
            Outcome outcome;
            QString expected;
        };
        // A number is the date code plus a four-digit serial, the largest of the pinned day plus
        // one: 202401050007 gives 202401050008, while 202401040099, from another day, is ignored.
        const QList<Case> cases = {
            {"no document of the day", {}, Number, "202401050001"},
            {"only older days", {"202401049999", "202312310005"}, Number, "202401050001"},
            {"largest of the day plus one", {"202401050003", "202401050007", "202401040099"}, Number, "202401050008"},
            {"serial 9998 still gives 9999", {"202401059998"}, Number, "202401059999"},
            {"serial 9999 is the last", {"202401059999"}, UsedUp, {}},
            {"a number of the day that is no number", {"20240105000A"}, NotANumber, {}},
        };
        for (const Case &c : cases) {
            const QString label = QString::fromLatin1(c.name);
            // Emptied before each case so the numbers of earlier cases do not count.
            VESTRA_TRY(module.connection().exec("delete from rkdzb"));
            for (const QString &number : c.existing)
                VESTRA_TRY(module.connection().exec("insert into rkdzb (rkdh) values (" + db::QuotedStr(number) + ")"));

            // Captures the messages shown while it lives, so each case sees only its own.
            forms::MessageScript script;
            switch (c.outcome) {
            case Number:
                VESTRA_TRY(QVERIFY2(NextDocNo("rkdzb", "rkdh") == c.expected, qPrintable(label)));
                QVERIFY2(script.shown().isEmpty(), qPrintable(label));
                break;
            case UsedUp:
                QVERIFY_THROWS_EXCEPTION(db::Abort, NextDocNo("rkdzb", "rkdh"));
                QCOMPARE(script.texts(), QStringList{"今天的单据号已用完（9999），不能再新增单据！"});
                break;
            case NotANumber:
                QVERIFY_THROWS_EXCEPTION(db::DatabaseError, NextDocNo("rkdzb", "rkdh"));
                break;
            }
        }
    }

    void nextDocNoWithoutFieldRunsNothing()
    {
        // No data module at all: any statement would throw.
        QVERIFY(!DMPublic);
        // An empty field name returns empty without running a statement; with no DMPublic, any
        // statement would have thrown.
        QCOMPARE(NextDocNo("rkdzb", QString()), QString());
    }

    void execAndOpenSql_data() { test::addBackendRows(); }
    void execAndOpenSql()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);

        QVERIFY(ExecSql("insert into dw (dh, mc) values ('01', '件')"));
        // The second insert reuses key '01'; ExecSql reports the failure by returning false
        // instead of throwing.
        QVERIFY(!ExecSql("insert into dw (dh, mc) values ('01', '双')")); // duplicate key
        QVERIFY(!ExecSql("update nosuchtable set mc = 'x'"));
        // The failed insert left the first row as it was.
        QCOMPARE(countOf(module.connection(), "select count(*) from dw where dh = '01' and mc = '件'"), 1);

        std::unique_ptr<db::DataSet> query;
        VESTRA_TRY(query = OpenSql("select dh, mc from dw where dh = '01'"));
        QVERIFY(query->isActive());
        QCOMPARE(query->recordCount(), 1);
        QCOMPARE(query->fieldByName("mc")->asString(), QStringLiteral("件"));
        // OpenSql, unlike ExecSql, reports a bad statement by throwing.
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, OpenSql("select nosuchcolumn from dw"));

        // Without the data module, ExecSql still returns false and OpenSql still throws.
        destroyDMPublic();
        QVERIFY(!ExecSql("delete from dw"));
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, OpenSql("select dh from dw"));
    }

    void flushDataSet_data() { test::addBackendRows(); }
    void flushDataSet()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        VESTRA_TRY(module.connection().exec("insert into dw (dh, mc) values ('01', '件')"));
        // A null data set is accepted without effect.
        FlushDataSet(nullptr);

        std::unique_ptr<db::DataSet> optimistic;
        VESTRA_TRY(optimistic = OpenSql("select dh, mc from dw where dh = '01'"));
        optimistic->edit();
        optimistic->fieldByName("mc")->setAsString("双");
        // The pending edit is posted, leaving the data set browsing.
        VESTRA_TRY(FlushDataSet(optimistic.get()));
        QCOMPARE(optimistic->state(), db::DataSetState::Browse);

        db::DataSet batch(&module.connection());
        batch.setLockMode(db::LockMode::Batch);
        batch.setSql("select dh, mc from dw where dh = '02'");
        VESTRA_TRY(batch.open());
        batch.append();
        batch.fieldByName("dh")->setAsString("02");
        batch.fieldByName("mc")->setAsString("箱");
        VESTRA_TRY(FlushDataSet(&batch)); // the record being edited, then the batch
        // No pending changes left means the batch itself was applied as well.
        QVERIFY(!batch.hasPendingChanges());

        // Read through a second connection, so the rows count only once they are in the database,
        // not merely held in the data sets.
        auto other = module.database.openSecondConnection();
        QCOMPARE(countOf(*other, "select count(*) from dw where (dh = '01' and mc = '双') or (dh = '02' and mc = '箱')"), 2);
    }

    void userRights_data() { test::addBackendRows(); }
    void userRights()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        // A distinct pattern, so every right is read from its own column.
        VESTRA_TRY(module.connection().exec(
            "insert into yhqxb (groupno, formno, ponoff, psearch, pinsert, pedit, pdelete, pprint, papprove, pcheck,"
            " pother1, pother2, pother3) values ('U01', 'frmrkd', 1, 1, NULL, 0, 1, NULL, 1, 0, 1, NULL, 1)"));

        // The ten rights in a fixed order, ponoff left out, for comparing with each case.
        auto rights = [](const TUserRight &r) {
            return QList<bool>{r.psearch, r.pinsert, r.pedit, r.pdelete, r.pprint,
                               r.papprove, r.pcheck, r.pother1, r.pother2, r.pother3};
        };
        const QList<bool> none(10, false);
        struct Case {
            QString holder, formNo;
            QList<bool> expected;
        };
        // With the row above, NULL reads as false: psearch 1, pinsert NULL and pedit 0 give true,
        // false, false, and so on through pother3 1.
        const QList<Case> cases = {
            {"U01", "frmrkd", {true, false, false, true, false, true, false, true, false, true}},
            {"0001", "frmxsd", QList<bool>(10, true)}, // a shipped row with every bit set
            {"0001", "frmSysTop", none},                // a shipped row with NULL bits
            {"U01", "frmxsd", none},                    // no row
            {"U'01", "frmrkd", none},                   // quoted, not broken
        };
        for (const Case &c : cases) {
            std::optional<TUserRight> right;
            // The constructor loads the rights for the holder and form, so it runs inside
            // VESTRA_TRY.
            VESTRA_TRY(right.emplace(c.holder, c.formNo));
            QVERIFY2(rights(*right) == c.expected, qPrintable(c.holder + "/" + c.formNo));
            // Holder keeps the value as given, quote included.
            QCOMPARE(right->Holder, c.holder);
        }
    }

    // A user's value reaches the database exactly as typed through a
    // `:name` placeholder: quotes, backslashes, a colon word, "--" and ";"
    // stay text, on every backend. One value read back or tested reads one row.
    void userValuesThroughParams_data() { test::addBackendRows(); }
    void userValuesThroughParams()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        // Counted first, since dw already holds shipped rows.
        const int shipped = countOf(module.connection(), "select count(*) from dw");
        const QStringList values = {"O'Brien", "C:\\鞋\\", "\\';delete dw;--", "it''s :dh", "end\\"};
        int n = 0;
        for (const QString &value : values) {
            // Codes P1 to P5 keep each value's row apart.
            const QString code = "P" + QString::number(++n);
            QVERIFY2(ExecSql("insert into dw (dh, mc) values (:dh, :mc)", {{"dh", code}, {"mc", value}}), qPrintable(value));
            QVariant read;
            VESTRA_TRY(read = ScalarSql("select mc from dw where dh = :dh", {{"dh", code}}));
            QCOMPARE(read.toString(), value);
            std::unique_ptr<db::DataSet> query;
            VESTRA_TRY(query = OpenSql("select dh from dw where mc = :mc", {{"mc", value}}));
            QCOMPARE(query->recordCount(), 1);
            QCOMPARE(query->field(0)->asString(), code);
            // A trailing "--" comment in the statement must not change the result.
            VESTRA_TRY(QVERIFY(ExistsSql("select * from dw where mc = :mc order by dh -- the unit", {{"mc", value}})));
        }
        // Exactly five rows more, so no value turned into extra statements.
        QCOMPARE(countOf(module.connection(), "select count(*) from dw"), shipped + int(values.size()));
        // Quotes are stored once, not doubled: the doubled form matches nothing.
        VESTRA_TRY(QVERIFY(!ExistsSql("select * from dw where mc = :mc", {{"mc", "O''Brien"}})));
        // No row gives an invalid QVariant, while max over no rows gives one row whose value is
        // null.
        VESTRA_TRY(QVERIFY(!ScalarSql("select mc from dw where dh = :dh", {{"dh", "x"}}).isValid()));
        VESTRA_TRY(QVERIFY(ScalarSql("select max(mc) from dw where dh = :dh", {{"dh", "x"}}).isNull()));
        QVERIFY_THROWS_EXCEPTION(db::DatabaseError, ScalarSql("select nosuchcolumn from dw"));

        // The rename carries such a value into every table as it is.
        VESTRA_TRY(module.connection().exec("insert into cpda (item, pm) values ('A''1\\', 'x')"));
        // An empty last argument excepts no table, so cpda is renamed as well.
        VESTRA_TRY(RenameCodeEverywhere("A'1\\", "B'2\\", "item", ""));
        VESTRA_TRY(QVERIFY(ExistsSql("select item from cpda where item = :item", {{"item", "B'2\\"}})));
    }

    void renameCodeEverywhere_data() { test::addBackendRows(); }
    void renameCodeEverywhere()
    {
        QFETCH(QString, backend);
        SharedDataModule module(backend);
        db::Connection &c = module.connection();

        // Two rows in every table with the column: one to rename, one to keep.
        const QStringList tables = c.tablesWithColumn("item");
        // Makes sure the rename is tried across many tables, not a schema where the column barely
        // occurs.
        QVERIFY(tables.size() > 5);
        for (const QString &table : tables) {
            const QStringList key = c.primaryKey(table);
            for (const QString &code : {QStringLiteral("OLD"), QStringLiteral("KEEP")}) {
                QStringList names, values;
                // Only the item column and primary key columns are filled; every other column
                // takes its default.
                for (const db::ColumnInfo &column : c.columns(table)) {
                    const bool isItem = column.name.compare("item", Qt::CaseInsensitive) == 0;
                    if (!isItem && !key.contains(column.name, Qt::CaseInsensitive))
                        continue;
                    names << column.name;
                    // Key columns get "1" in the OLD row and "2" in the KEEP row, so text keys
                    // differ between the two.
                    values << (isItem ? db::QuotedStr(code) : literalFor(column, code == "OLD" ? "1" : "2"));
                }
                VESTRA_TRY(c.exec("insert into " + table + " (" + names.join(',') + ") values (" + values.join(',') + ")"));
            }
        }

        // cpda is the excepted table: its OLD row stays and no NEW row appears there.
        VESTRA_TRY(RenameCodeEverywhere("OLD", "NEW", "item", "cpda"));

        for (const QString &table : tables) {
            const bool excepted = table.compare("cpda", Qt::CaseInsensitive) == 0;
            const QString count = "select count(*) from " + table + " where item = ";
            QVERIFY2(countOf(c, count + "'NEW'") == (excepted ? 0 : 1), qPrintable(table));
            QVERIFY2(countOf(c, count + "'OLD'") == (excepted ? 1 : 0), qPrintable(table));
            // KEEP stays in every table, so only rows holding OLD change.
            QVERIFY2(countOf(c, count + "'KEEP'") == 1, qPrintable(table));
        }
    }

    void dataModuleCreate_data() { test::addBackendRows(); }
    void dataModuleCreate()
    {
        QFETCH(QString, backend);
        test::TestDatabase database(backend);
        QTemporaryDir folder;
        // Points the program data folder at a temporary folder for these cases; the empty value at
        // the end undoes it.
        overrideProgramDataFolder(folder.path());
        const QString good = database.connectionString();
        // A SQLite path that does not exist, used as the failing default.
        const QString bad = db::ConnectionString::sqlite(folder.filePath("missing.db"));

        enum Profile { NoFile, DefaultGood, DefaultBad, NotDefault };
        struct Case {
            const char *name;
            Profile profile;
            QString chosenInWindow; // what the profile window picks; empty: nothing
            int windowShown;
            bool connected;
        };
        // The window is shown once whenever no default profile opens, and never after a good
        // default; the connection then follows what the window picks.
        const QList<Case> cases = {
            {"default profile opens", DefaultGood, {}, 0, true},
            {"default fails, window picks a good one", DefaultBad, good, 1, true},
            {"default fails, window picks nothing", DefaultBad, {}, 1, false},
            {"no default mark", NotDefault, good, 1, true},
            {"no connect.ini yet", NoFile, {}, 1, false},
        };
        for (const Case &c : cases) {
            const QString label = QString::fromLatin1(c.name);
            // Each case starts without a profile file, and NoFile leaves it that way.
            QFile::remove(ConnectProfileFile::defaultPath());
            if (c.profile != NoFile) {
                ConnectProfile profile;
                profile.accountSetName = QStringLiteral("测试帐套");
                profile.serverName = QStringLiteral(".");
                profile.databaseName = QStringLiteral("vestra");
                profile.isDefault = c.profile != NotDefault;
                profile.setConnectionString(c.profile == DefaultBad ? bad : good);
                QVERIFY(ConnectProfileFile().append(profile));
            }
            // Cleared so values left by the previous case cannot count as a choice.
            CurrentConnectionString.clear();
            CurrentAccountSet.clear();
            CurrentDatabase.clear();

            createDMPublic();
            int shown = 0;
            // Stands in for the profile window: counts each call and, when the case picks a
            // connection, sets it as the current one.
            DMPublic->chooseProfile = [&] {
                ++shown;
                if (!c.chosenInWindow.isEmpty())
                    CurrentConnectionString = c.chosenInWindow;
            };
            forms::MessageScript script;
            DMPublic->DataModuleCreate();

            QVERIFY2(shown == c.windowShown, qPrintable(label));
            QVERIFY2(ConnectedOK == c.connected, qPrintable(label));
            // No case shows a message, not even the failing ones.
            QVERIFY2(script.shown().isEmpty(), qPrintable(label));
            // The profile file exists afterwards even when the case began without one.
            QVERIFY2(QFile::exists(ConnectProfileFile::defaultPath()), qPrintable(label));
            if (c.connected) {
                QVERIFY2(DMPublic->ADCNN && DMPublic->ADCNN->isOpen(), qPrintable(label));
                // The connected database holds the admin user row.
                VESTRA_TRY(QCOMPARE(countOf(*DMPublic->ADCNN, "select count(*) from ygda where dh = 'admin'"), 1));
            }
            if (c.profile == DefaultGood)
                QCOMPARE(CurrentAccountSet, QStringLiteral("测试帐套"));
            // Destroyed so the next case's createDMPublic starts from nothing.
            destroyDMPublic();
        }
        overrideProgramDataFolder({});
    }
};

QTEST_MAIN(TestDbHelpers)
#include "tst_dbhelpers.moc"
