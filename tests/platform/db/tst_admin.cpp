/*
 * Tests the vestra-admin command-line program by running it as a child process with given
 * arguments and standard input, then opening the database it made to check what it wrote. runAdmin
 * returns the exit code with stdout and stderr merged, and adminPassword reads the stored admin
 * hash from ygda so verifyPassword can check it. The cases cover usage errors (exit 2) and refused
 * inputs (exit 1), which leave no file behind. They also cover SQLite file creation with
 * owner-only permissions, the start date row in xtcsb, the password prompt read from stdin, and
 * PostgreSQL. A second init on an existing database must fail and keep the first password.
 */
#include "platform/db/connection.h"
#include "platform/db/password.h"
#include "tests/support/testdb.h"

#include <QtTest>

using namespace vestra::db;
using vestra::test::Schema;
using vestra::test::TestDatabase;

namespace {

// Result of one run; a default-constructed Run, returned when the process cannot start, has exit
// code -1 and empty output.
struct Run {
    int exitCode = -1;
    QString output;
};

// Runs the built vestra-admin; `input` goes to its standard input.
Run runAdmin(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    // Merged channels let the checks on output find messages whether the program writes them to
    // stdout or stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(VESTRA_ADMIN_PATH), arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Closing stdin gives the program end of file, so prompts read only what `input` holds; empty
    // input means end of file at once.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    // A crash gives -1, so a crashed run can match none of the expected codes 0, 1 or 2.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

QString adminPassword(const QString &connectionString)
{
    Connection c(connectionString);
    c.open();
    QSqlQuery q = c.exec("select password from ygda where dh = 'admin'");
    // No admin row yields an empty string.
    return q.next() ? q.value(0).toString() : QString();
}

} // namespace

class TestAdmin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusesBadUse()
    {
        // Exit code 2 for usage errors: no command, init with no connection string, an unknown
        // command.
        QCOMPARE(runAdmin({}).exitCode, 2);
        QCOMPARE(runAdmin({"init"}).exitCode, 2);
        QCOMPARE(runAdmin({"frobnicate"}).exitCode, 2);
        // A well-formed connection string with an unsupported provider is a runtime refusal (1),
        // not a usage error, and the message names the provider.
        const Run unknown = runAdmin({"init", "Provider=Access;Data Source=x.mdb", "--admin-password", "pw"});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY2(unknown.output.contains("provider"), qPrintable(unknown.output));
    }

    void createsSqliteFileOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("shop.db");
        const QString cs = ConnectionString::sqlite(file);
        const Run created = runAdmin({"init", cs, "--admin-password", "s3cret"});
        QVERIFY2(created.exitCode == 0, qPrintable(created.output));
        QCOMPARE(verifyPassword("s3cret", adminPassword(cs)), PasswordCheck::Ok);
        // The file holds password hashes: nobody but its owner reads it.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        // Masking with every group and other read/write bit must leave nothing set.
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());

        // A second init with a different password fails, and the stored hash still matches the
        // first password.
        const Run again = runAdmin({"init", cs, "--admin-password", "other"});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.output.contains("already exists"), qPrintable(again.output));
        QCOMPARE(verifyPassword("s3cret", adminPassword(cs)), PasswordCheck::Ok);
    }

    // The system start date (xtcsb 008): the given one (any day of a month),
    // by default the first of the current month; a date that is none is
    // refused before anything is created.
    void writesTheSystemStartDate()
    {
        QTemporaryDir dir;
        const QString given = ConnectionString::sqlite(dir.filePath("given.db"));
        const Run created = runAdmin({"init", given, "--admin-password", "pw", "--start-date", "2026-01-31"});
        QVERIFY2(created.exitCode == 0, qPrintable(created.output));
        const auto startDate = [](const QString &cs) {
            Connection c(cs);
            c.open();
            QSqlQuery q = c.exec("select csz from xtcsb where dh = '008'");
            return q.next() ? q.value(0).toString() : QString();
        };
        // The date is stored as yyyyMMdd, so 2026-01-31 becomes 20260131.
        QCOMPARE(startDate(given), QStringLiteral("20260131"));
        const QString byDefault = ConnectionString::sqlite(dir.filePath("default.db"));
        QCOMPARE(runAdmin({"init", byDefault, "--admin-password=pw"}).exitCode, 0);
        const QDate today = QDate::currentDate();
        // For example, a run on 2026-03-17 would store 20260301.
        QCOMPARE(startDate(byDefault), QDate(today.year(), today.month(), 1).toString("yyyyMMdd"));
        const Run bad = runAdmin({"init", ConnectionString::sqlite(dir.filePath("bad.db")), "--admin-password=pw",
                                  "--start-date=2026-02-30"});
        // February 30 is not a date, so this is a usage error, and no database file is left.
        QCOMPARE(bad.exitCode, 2);
        QVERIFY(!QFile::exists(dir.filePath("bad.db")));
    }

    void asksForThePasswordTwice()
    {
        QTemporaryDir dir;
        const QString cs = ConnectionString::sqlite(dir.filePath("shop.db"));
        // The two entered lines differ, so init fails without creating the file.
        const Run differing = runAdmin({"init", cs}, "one\ntwo\n");
        QCOMPARE(differing.exitCode, 1);
        QVERIFY(!QFile::exists(dir.filePath("shop.db")));
        QCOMPARE(runAdmin({"init", cs}, "").exitCode, 1);
        QCOMPARE(runAdmin({"init", cs}, "  \n  \n").exitCode, 1); // empty after trimming
        QVERIFY(!QFile::exists(dir.filePath("shop.db")));

        // Trailing spaces are trimmed and non-ASCII text is kept, so the hash matches the password
        // without the space.
        const Run created = runAdmin({"init", cs}, "管理 \n管理 \n");
        QVERIFY2(created.exitCode == 0, qPrintable(created.output));
        QCOMPARE(verifyPassword("管理", adminPassword(cs)), PasswordCheck::Ok);
    }

    // Without Initial Catalog the server would give its own database: refused
    // before anything is asked or opened (the server named does not even exist).
    void refusesPostgresWithoutCatalog()
    {
        const Run refused = runAdmin({"init", "Provider=PostgreSQL;User ID=postgres;Password=;Data Source=127.0.0.1:1"},
                                     "pw\npw\n");
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.output.contains("Initial Catalog"), qPrintable(refused.output));
        // Refused before the prompt, so the output never mentions a password.
        QVERIFY2(!refused.output.contains("password"), qPrintable(refused.output));
    }

    void createsPostgresTablesOnce()
    {
        VESTRA_REQUIRE_POSTGRES();
        // The catalog exists but is empty, so init must create the tables inside an existing
        // database.
        TestDatabase db("postgresql", Schema::Empty);
        db.connection().close();
        const Run created = runAdmin({"init", db.connectionString(), "--admin-password=pw"});
        QVERIFY2(created.exitCode == 0, qPrintable(created.output));
        QCOMPARE(verifyPassword("pw", adminPassword(db.connectionString())), PasswordCheck::Ok);
        const Run again = runAdmin({"init", db.connectionString(), "--admin-password", "other"});
        QCOMPARE(again.exitCode, 1);
        // The PostgreSQL refusal says the database was "left unchanged", unlike the SQLite
        // "already exists".
        QVERIFY2(again.output.contains("left unchanged"), qPrintable(again.output));
        QCOMPARE(verifyPassword("pw", adminPassword(db.connectionString())), PasswordCheck::Ok);
    }
};

QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
