/*
 * Tests the database connection layer on each backend the test support offers, mostly by running
 * statements written for SQL Server through Connection and checking what comes back. Each
 * data-driven test takes its backend name from a row added by addBackendRows, builds a
 * TestDatabase that is either empty or holds the full shipped schema, and works on that database's
 * connection. A few SQLite-only tests, and several data-driven ones, wind a database back to an
 * older schema version and reopen it to watch the upgrade run. The helpers at the top read one
 * value or one column, create a small goods table in SQL Server types, and reduce a thrown
 * DatabaseError to its category. A pinned clock is shared across tests and is released after each
 * one.
 */
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/decimal.h"
#include "platform/db/field.h"
#include "platform/db/password.h"
#include "platform/db/schemaversion.h"
#include "tests/support/testdb.h"

#include <QtTest>

using namespace vestra::db;
using vestra::test::Schema;
using vestra::test::TestDatabase;

namespace {

// A datetime read back in the stored form, whichever backend returned it.
QString dateText(const QVariant &value)
{
    // A backend may hand back a QDateTime or plain text. Formatting a QDateTime with the stored
    // pattern lets one expected string serve both: 2024-02-29 at midnight reads "2024-02-29
    // 00:00:00" either way.
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value.toString();
}

// Returns the first column of the first row. A statement that yields no row throws instead of
// returning an invalid QVariant, so a comparison against it fails loudly rather than matching a
// default value.
QVariant scalar(Connection &c, const QString &sql)
{
    QSqlQuery q = c.exec(sql);
    if (!q.next())
        throw DatabaseError(QStringLiteral("no row from ") + sql);
    return q.value(0);
}

// Collects the first column of every row in result order. A NULL is written as the text "NULL", so
// expected lists can tell it apart from an empty string.
QStringList column(Connection &c, const QString &sql)
{
    QStringList values;
    QSqlQuery q = c.exec(sql);
    while (q.next())
        values.append(q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString());
    return values;
}

// A table of our own in SQL Server types: text codes, a datetime, a decimal, a bit.
void createGoods(Connection &c)
{
    c.exec("create table goods (\n"
           "  code varchar(10) not null,\n"
           "  djrq datetime,\n"
           "  qty decimal(18,4),\n"
           "  flag bit default 1,\n"
           "  checkflag char(1) default '1',\n"
           "  primary key (code)\n"
           ")");
    // The four rows are chosen for the translation tests. 'abd' writes its date with slashes and
    // no seconds. 'xyz' writes '', SQL Server's zero date, which later reads as 1900-01-01. 'nul'
    // leaves djrq NULL and takes the defaults for flag and checkflag. Only 'xyz' has checkflag
    // '2', and only 'abd' has a NULL qty.
    c.exec("insert into goods (code, djrq, qty, flag) values ('abc', '2024-01-05', 5, 1)");
    c.exec("insert into goods (code, djrq, qty, flag) values ('abd', '2024/1/6 08:30', NULL, 0)");
    c.exec("insert into goods (code, djrq, qty, flag, checkflag) values ('xyz', '', 2.5, 1, '2')");
    c.exec("insert into goods (code, djrq, qty) values ('nul', NULL, 1)");
}

// The category of the error a statement raises, or nullopt when it succeeds
// or its message is not the Chinese sentence with the server's text below.
std::optional<ErrorCategory> failureOf(const std::function<void()> &statement)
{
    try {
        // Only a DatabaseError is caught here; any other exception passes through to the test.
        statement();
    } catch (const DatabaseError &e) {
        // Any other shape of message gives no category, failing the comparison.
        if (e.message().isEmpty() || e.message().at(0).script() != QChar::Script_Han)
            return std::nullopt;
        // When the error carries server text, the message must end with a line break followed by
        // exactly that text. With no server text, only the first character is checked.
        if (!e.serverText().isEmpty() && !e.message().endsWith(QLatin1Char('\n') + e.serverText()))
            return std::nullopt;
        return e.category();
    }
    // A statement that succeeds also gives nullopt. Comparing that with an expected category
    // fails, just as a badly shaped message does.
    return std::nullopt;
}

} // namespace

// QtTest runs the private slots in declaration order. Each slot ending in _data supplies rows to
// the slot of the same name without the suffix, which then runs once per row.
class TestConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls cleanup after every test function. A clock pinned by one test therefore never
    // reaches the next, even when that test fails before it unpins.
    void cleanup() { Clock::unpin(); }

    // The expected encodings are fixed text. The "blanks trimmed" row instead compares with the
    // encoding of "admin", so it holds whenever surrounding blanks are dropped before encoding,
    // whatever the encoding is.
    void encodesPasswords_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("ascii") << "A" << "004B0041004B";
        QTest::newRow("empty") << "" << "004B004B";
        QTest::newRow("blanks trimmed") << "  admin " << encodePassword("admin");
        QTest::newRow("chinese as GBK bytes") << "管" << "004B00B900DC004B";
    }
    void encodesPasswords()
    {
        QFETCH(QString, plain);
        QFETCH(QString, encoded);
        QCOMPARE(encodePassword(plain), encoded);
    }

    void parsesConnectionStrings()
    {
        // Provider names match regardless of case, and the backend is chosen from the provider
        // alone.
        QCOMPARE(ConnectionString::backendOf("provider=sqlite;data source=x.db"), Backend::SQLite);
        QCOMPARE(ConnectionString::backendOf("Provider=PostgreSQL;Data Source=h:5432"), Backend::PostgreSQL);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ConnectionString::backendOf("Data Source=x.db"));
        // The old profiles' provider is recognised and refused with a clear message.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Connection("Provider=SQLOLEDB.1;Data Source=.;Initial Catalog=mavrek"));
        // Keys come back trimmed and lower-cased, and a value keeps every '=' after the first one:
        // "PASSWORD=a=b" yields "a=b".
        const auto keys = ConnectionString::parse(" User ID = sa ;PASSWORD=a=b;");
        QCOMPARE(keys.value("user id"), QStringLiteral("sa"));
        QCOMPARE(keys.value("password"), QStringLiteral("a=b"));
    }

    // A profile's server as "host", "host:port" or an IPv6 address. Written
    // back by ConnectionString::postgres it reads the same; a port that is
    // not one is refused by opening, before the network is asked.
    void readsServerAddresses_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Valid rows give the host and port that are read, with 0 where no port is written.
        // Invalid rows carry placeholders that are never compared. A port must be plain digits
        // from 1 to 65535, so "db1:+5432", "db1:0" and "db1:65536" are all refused. A bracketed
        // IPv6 address must close its bracket and be followed by nothing or by a colon and a port.
        QTest::newRow("empty") << "" << true << "" << 0;
        QTest::newRow("host") << "db1" << true << "db1" << 0;
        QTest::newRow("host:port") << "192.168.1.10:5433" << true << "192.168.1.10" << 5433;
        QTest::newRow("port only") << ":5433" << true << "" << 5433;
        QTest::newRow("socket folder") << "/run/postgresql" << true << "/run/postgresql" << 0;
        QTest::newRow("bare IPv6") << "fe80::1" << true << "fe80::1" << 0;
        QTest::newRow("IPv6 in brackets") << "[::1]" << true << "::1" << 0;
        QTest::newRow("IPv6 with port") << "[::1]:5433" << true << "::1" << 5433;
        QTest::newRow("highest port") << "db1:65535" << true << "db1" << 65535;
        QTest::newRow("no port after colon") << "db1:" << false << "" << 0;
        QTest::newRow("port not a number") << "db1:abc" << false << "" << 0;
        QTest::newRow("signed port") << "db1:+5432" << false << "" << 0;
        QTest::newRow("port 0") << "db1:0" << false << "" << 0;
        QTest::newRow("port too high") << "db1:65536" << false << "" << 0;
        QTest::newRow("bracket left open") << "[::1:5433" << false << "" << 0;
        QTest::newRow("junk after bracket") << "[::1]5433" << false << "" << 0;
    }
    void readsServerAddresses()
    {
        QFETCH(QString, source);
        QFETCH(bool, valid);
        // serverAddress yields nullopt for an address it refuses, so has_value must match the
        // row's valid flag.
        const std::optional<ServerAddress> address = ConnectionString::serverAddress(source);
        QCOMPARE(address.has_value(), valid);
        // Every other part of the profile is filled in, so a failure on opening can only come from
        // the server address.
        const QString text = QStringLiteral("Provider=PostgreSQL;Password=;User ID=u;Initial Catalog=d;Data Source=") + source;
        if (!valid) {
            Connection connection(text);
            try {
                connection.open();
                QFAIL("opened with a bad server address");
            } catch (const DatabaseError &e) {
                // The refused address text appears in the message, and the error is categorised as
                // Other.
                QVERIFY2(e.message().contains(source), qPrintable(e.message()));
                QCOMPARE(e.category(), ErrorCategory::Other);
            }
            return;
        }
        // QTEST compares against the column of the current data row, looked up by name.
        QTEST(address->host, "host");
        QTEST(address->port, "port");
        // Round trip: the address is written back through ConnectionString::postgres, its data
        // source is read out of the result and parsed again. For example, "[::1]:5433" must come
        // back as host "::1" and port 5433, so the written form must keep an IPv6 host apart from
        // its port.
        const QString written = ConnectionString::parse(ConnectionString::postgres(address->host, address->port, "u", "", "d"))
                                    .value(QStringLiteral("data source"));
        const std::optional<ServerAddress> again = ConnectionString::serverAddress(written);
        QVERIFY2(again && again->host == address->host && again->port == address->port, qPrintable(written));
    }

    void missingSqliteFileIsNotCreatedByOpening()
    {
        // QTemporaryDir removes its folder on destruction, so the database file never outlives the
        // test.
        QTemporaryDir dir;
        const QString file = dir.filePath("shop.db");
        Connection c(ConnectionString::sqlite(file));
        // needsCreation reports the missing file before anything touches the disk. Opening must
        // then fail and leave no file behind, so a mistyped path is not turned into an empty
        // database.
        QVERIFY(c.needsCreation());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.open());
        QVERIFY(!QFile::exists(file));

        // createDatabase makes the file and its schema and stores the given encoded password on
        // the admin row, as the read that follows shows.
        VESTRA_TRY(c.createDatabase(encodePassword("secret")));
        QVERIFY(!c.needsCreation());
        QCOMPARE(scalar(c, "select password from ygda where dh = 'admin'").toString(), encodePassword("secret"));
        // An existing file is never overwritten.
        Connection again(ConnectionString::sqlite(file));
        // A second Connection on the same path refuses createDatabase now that the file exists.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, again.createDatabase(encodePassword("other")));
    }

    // addBackendRows adds one row per backend, and the test slot runs once for each.
    void execWithParameters_data() { vestra::test::addBackendRows(); }
    void execWithParameters()
    {
        QFETCH(QString, backend);
        // Schema::Empty gives a database without the shipped tables, so goods is the only table in
        // use.
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        VESTRA_TRY(createGoods(c));
        // Values become literals; a parameter-like text inside a literal stays text.
        VESTRA_TRY(c.exec("insert into goods (code, djrq, qty, flag) values (:code, :day, :qty, :flag)",
                          {{"code", "a'b ':c'"}, {"day", QDate(2024, 2, 29)}, {"qty", 1.25}, {"flag", true}}));
        QSqlQuery q;
        // Parameter names match regardless of case, so :CODE is bound from "code". The quotes
        // inside "a'b ':c'" are escaped, so the whole text is compared as one value.
        VESTRA_TRY(q = c.exec("select djrq, qty, flag, ':code' from goods where code = :CODE",
                              {{"code", "a'b ':c'"}}));
        QVERIFY(q.next());
        // A QDate parameter is stored as a datetime at midnight.
        QCOMPARE(dateText(q.value(0)), QStringLiteral("2024-02-29 00:00:00"));
        QCOMPARE(q.value(1).toDouble(), 1.25);
        QCOMPARE(q.value(2).toInt(), 1);
        // The ':code' inside quotes comes back as its own text, not as a bound value.
        QCOMPARE(q.value(3).toString(), QStringLiteral(":code"));
        int affected = 0;
        // A null QVariant binds SQL NULL. Only 'abc' and 'abd' match 'ab%', so the affected count
        // is 2.
        VESTRA_TRY(affected = c.execAffected("update goods set qty = :q where code like 'ab%'", {{"q", QVariant()}}));
        QCOMPARE(affected, 2);
        // A named parameter with no value supplied is an error, not an empty value.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.exec("select * from goods where code = :missing"));
        // Two statements in one text both run.
        VESTRA_TRY(c.exec("delete from goods where code = 'abc'; delete from goods where code = 'abd'"));
        // After both deletes the rows left are 'xyz', 'nul' and the one inserted above, hence 3.
        QCOMPARE(scalar(c, "select count(*) from goods").toInt(), 3);
    }

    // A datetime written as text is kept in the one stored form, and text
    // that is no real date and time is refused, by an insert or an update.
    void datetimesWritten_data() { vestra::test::addBackendRows(); }
    void datetimesWritten()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        VESTRA_TRY(createGoods(c));
        struct Case {
            const char *text;
            const char *stored; // nullptr: refused
        };
        // Accepted texts include dashed dates with single-digit parts and a T separator. All are
        // normalised to "yyyy-MM-dd hh:mm:ss", with missing seconds written as 00: "2024-2-9 8:05"
        // becomes "2024-02-09 08:05:00". Refused rows hold impossible dates such as 29 February
        // 2023 or 31 April, hours or minutes out of range, and a junk character in the seconds.
        const Case cases[] = {
            {"2024-02-29 23:59:59", "2024-02-29 23:59:59"}, {"1999-12-31 00:00:00", "1999-12-31 00:00:00"},
            {"2024-2-9 8:05", "2024-02-09 08:05:00"},       {"2024-02-09T08:05:07", "2024-02-09 08:05:07"},
            {"2023-02-29 10:00:00", nullptr},               {"2024-04-31 00:00:00", nullptr},
            {"2024-13-01 00:00:00", nullptr},               {"2024-01-01 25:00:00", nullptr},
            {"2024-01-01 23:60:00", nullptr},               {"2024-01-01 10:00:0x", nullptr},
        };
        for (const Case &test : cases) {
            const QString text = QString::fromLatin1(test.text);
            // Each text goes through both an insert and an update, so the check must cover both
            // ways of writing a column.
            for (const bool update : {false, true}) {
                const QString write = update ? QStringLiteral("update goods set djrq = '%1' where code = 'abc'").arg(text)
                                             : QStringLiteral("insert into goods (code, djrq) values ('new', '%1')").arg(text);
                if (!test.stored) {
                    // The statements go through execNative, so the checking and normalising must
                    // happen where the value is stored, not while the statement is translated.
                    QVERIFY_THROWS_EXCEPTION(DatabaseError, c.execNative(write));
                    continue;
                }
                VESTRA_TRY(c.execNative(write));
                const QString code = update ? QStringLiteral("abc") : QStringLiteral("new");
                QCOMPARE(dateText(scalar(c, QStringLiteral("select djrq from goods where code = '%1'").arg(code))),
                         QString::fromLatin1(test.stored));
                // The inserted 'new' row is removed after each pass so the next insert does not
                // collide on the code key. After an update pass, the delete simply finds nothing.
                VESTRA_TRY(c.execNative(QStringLiteral("delete from goods where code = 'new'")));
            }
        }
    }

    // Statements written for SQL Server give its results on every backend.
    void translatesSqlServerStatements_data() { vestra::test::addBackendRows(); }
    void translatesSqlServerStatements()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        VESTRA_TRY(createGoods(c));

        struct Case {
            const char *sql;
            QStringList expected;
        };
        // The expected values follow from createGoods. 'nul' takes the default flag 1, leaving
        // 'abd' as the only 0. substring with start 0 and length 3 yields "ab" because counting
        // starts at 1. len ignores trailing blanks, giving 2. NULL sorts lowest, so a descending
        // sort puts 'abd' (2024-01-06 08:30) first and an ascending one puts 'nul' first. ''
        // compares as the zero date, so djrq <= '2024-01-05' counts 'abc' and 'xyz', while djrq >=
        // '' counts every non-NULL date.
        const Case cases[] = {
            {"select Top 2 code from goods order by code desc", {"xyz", "nul"}},
            {"select distinct top 1 flag from goods order by flag", {"0"}},
            {"select top 1 code from goods where flag = 1 union select top 1 code from goods where flag = 0", {"abc", "abd"}},
            {"select (select top 1 code from goods order by code) as first", {"abc"}},
            {"select isnull(qty, 0) from goods where code = 'abd'", {"0"}},
            {"select left('abcdef', 2), substring('abcdef', 0, 3)", {"ab"}},
            {"select substring('abcdef', 0, 3)", {"ab"}},
            {"select substring(code, 2, 5) from goods where code = 'abc'", {"bc"}},
            {"select len('ab  ')", {"2"}},
            {"select right('abc', 2)", {"bc"}},
            // SQL Server sorts NULL below every value.
            {"select top 1 code from goods order by djrq desc", {"abd"}},
            {"select top 1 code from goods order by djrq", {"nul"}},
            // Upper-cased statements still match lower-case codes.
            {"SELECT CODE FROM GOODS WHERE CODE = 'ABC'", {"abc"}},
            {"SELECT COUNT(*) FROM GOODS WHERE CODE LIKE 'AB%'", {"2"}},
            {"select code from goods where code in ('ABD')", {"abd"}},
            // A character column compared with a number.
            {"select code from goods where checkflag = 2", {"xyz"}},
            {"select count(*) from goods where checkflag <> 1", {"1"}},
            // Dates written as text compare with the stored datetimes.
            {"select code from goods where djrq = '2024-01-05'", {"abc"}},
            {"select count(*) from goods where djrq <= '2024-01-05'", {"2"}},
            {"select code from goods where djrq > '2024-1-5' and djrq < '2024-01-07'", {"abd"}},
            {"select code from goods where djrq between '2024/01/06' and '2024-01-06 23:59:59'", {"abd"}},
            {"select code from goods where '2024-01-05' = djrq", {"abc"}},
            // '' is SQL Server's zero date.
            {"select code from goods where djrq = ''", {"xyz"}},
            {"select count(*) from goods where djrq >= ''", {"3"}},
            // Literals are never rewritten.
            {"select 'select top 1 isnull(a,b) where djrq = ''''' ", {"select top 1 isnull(a,b) where djrq = ''"}},
        };
        for (const Case &test : cases) {
            QStringList actual;
            try {
                actual = column(c, QString::fromUtf8(test.sql));
            } catch (const DatabaseError &e) {
                // On failure the message shows the error, the statement as written and its
                // translation from translate(), so a mistranslation can be read off directly.
                QFAIL(qPrintable(QStringLiteral("%1\n  %2\n  as: %3").arg(e.message(), test.sql, c.translate(test.sql))));
            }
            // Whole ordered lists are compared, so row order matters as well as row values.
            QVERIFY2(actual == test.expected,
                     qPrintable(QStringLiteral("%1 gave %2").arg(test.sql, actual.join(QStringLiteral(", ")))));
        }
    }

    void storesDatetimesInOneForm_data() { vestra::test::addBackendRows(); }
    void storesDatetimesInOneForm()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        VESTRA_TRY(createGoods(c));
        // The '2024/1/6 08:30' written by createGoods reads back with dashes, zero-padded parts
        // and seconds.
        QCOMPARE(dateText(scalar(c, "select djrq from goods where code = 'abd'")), QStringLiteral("2024-01-06 08:30:00"));
        // The '' written for 'xyz' is stored as the zero date.
        QCOMPARE(dateText(scalar(c, "select djrq from goods where code = 'xyz'")), QStringLiteral("1900-01-01 00:00:00"));
        // Written by update, by a parameter, and by insert … select with '' in a union.
        VESTRA_TRY(c.exec("update goods set djrq = '20240301' where code = 'abc'"));
        QCOMPARE(dateText(scalar(c, "select djrq from goods where code = 'abc'")), QStringLiteral("2024-03-01 00:00:00"));
        // A bound text parameter is normalised just as a literal is.
        VESTRA_TRY(c.exec("update goods set djrq = :d where code = 'abc'", {{"d", "2024-3-2"}}));
        QCOMPARE(dateText(scalar(c, "select djrq from goods where code = 'abc'")), QStringLiteral("2024-03-02 00:00:00"));
        VESTRA_TRY(c.exec("create table moves (code varchar(10), djrq datetime, sl int)"));
        // The '' arrives through a select branch rather than a values list, yet it must still be
        // stored as the zero date. Both rows survive the union because their sl values differ.
        VESTRA_TRY(c.exec("insert into moves(code,djrq,sl) select code,'',1 from goods where code='abc' "
                          "union select code,djrq,2 from goods where code='abd'"));
        QCOMPARE(column(c, "select djrq from moves order by sl").size(), 2);
        QCOMPARE(dateText(scalar(c, "select djrq from moves where sl = 1")), QStringLiteral("1900-01-01 00:00:00"));
        // Even text that reaches the table untranslated is stored in the one form.
        VESTRA_TRY(c.execNative("insert into goods (code, djrq) values ('raw', '2024/1/9 7:05')"));
        QCOMPARE(dateText(scalar(c, "select djrq from goods where code = 'raw'")), QStringLiteral("2024-01-09 07:05:00"));
        // Text that is no date is refused, as SQL Server refuses it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.exec("insert into goods (code, djrq) values ('bad', 'soon')"));
        // The refused insert leaves no row behind.
        QCOMPARE(scalar(c, "select count(*) from goods where code = 'bad'").toInt(), 0);
    }

    void getdateReadsThePinnedClock_data() { vestra::test::addBackendRows(); }
    void getdateReadsThePinnedClock()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection &c = db.connection();
        const QDateTime pinned(QDate(2024, 3, 5), QTime(10, 11, 12));
        // With the clock pinned, getdate() reads the pinned time instead of a live clock.
        Clock::pin(pinned);
        QCOMPARE(dateText(scalar(c, "select getdate() as serverdate")), QStringLiteral("2024-03-05 10:11:12"));
        // A rolled back transaction does not lose the pinned clock.
        {
            // The Transaction is never committed, so it rolls back at the end of its scope. The
            // clock pinned inside it must still hold afterwards, as the next comparison reads the
            // day-later time.
            Transaction t(c);
            Clock::pin(pinned.addDays(1));
            VESTRA_TRY(scalar(c, "select getdate()"));
        }
        // The mixed-case spelling "GetDate" is translated as well.
        QCOMPARE(dateText(scalar(c, "Select GetDate()")), QStringLiteral("2024-03-06 10:11:12"));
        Clock::unpin();
        // Once the clock is unpinned, getdate reads a live clock. The one-day bound only checks
        // for a plausible current time, so a server in another time zone still passes.
        const QDateTime server = QDateTime::fromString(dateText(scalar(c, "select getdate()")), "yyyy-MM-dd hh:mm:ss");
        QVERIFY(server.isValid());
        QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 24 * 3600);
    }

    void createsTheShippedSchema_data() { vestra::test::addBackendRows(); }
    void createsTheShippedSchema()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection &c = db.connection();
        // These counts are what the shipped schema is expected to produce, so any change to that
        // schema's tables or seed rows has to change them too.
        QCOMPARE(c.userTables().size(), 52);
        // userTables reports the name in its declared case.
        QVERIFY(c.userTables().contains("UserFormGridSet")); // declared case, whatever the backend keeps
        QCOMPARE(scalar(c, "select count(*) from forminfo where formno='FRMUSERSEC'").toInt(), 1);
        QCOMPARE(scalar(c, "select count(*) from yhqxb where groupno = '0001'").toInt(), 65);
        QCOMPARE(scalar(c, "select count(*) from yhqxb where groupno = 'admin'").toInt(), 67);
        QCOMPARE(scalar(c, "select password from ygda where dh = 'admin'").toString(), encodePassword("admin"));
        // The stored name keeps its trailing carriage return and line feed.
        QCOMPARE(scalar(c, "select name from forminfo where formno = 'frmRptCPYKC'").toString(),
                 QString::fromUtf8("结帐明细(汇总)报表\r\n"));
        // A fresh schema is stamped with the newest version, so opening it later runs no upgrade
        // step.
        QCOMPARE(schemaVersion(c), latestSchemaVersion());
        QVERIFY(scalar(c, "select count(*) from sjzdcb").toInt() > 0);
        // A database that has the tables is refused and left as it was.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, c.createSchema(encodePassword("other")));
        QCOMPARE(scalar(c, "select password from ygda where dh = 'admin'").toString(), encodePassword("admin"));
        // The refused createSchema leaves no transaction open behind it.
        QVERIFY(!c.inTransaction());
    }

    // Statements as the windows write them run on the shipped schema.
    void runsTheWindowsStatements_data() { vestra::test::addBackendRows(); }
    void runsTheWindowsStatements()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection &c = db.connection();
        // The categories '001' and '001002' provide the prefixes that the first case splits. The
        // stock row has cksl 3 and qckcsl 1, and the receipt adds sl 2. Since 1 + 2 = 3, the stock
        // consistency query finds no mismatch.
        const char *setup[] = {
            "insert into cplb (dh, mc, flag) values ('001', 'SHOES', 1)",
            "insert into cplb (dh, mc, flag) values ('001002', 'BOOTS', 1)",
            "insert into cpda (item, pm, cplb, cbj, lsj, zk) values ('a1', 'Boot', '001002', 10, 100, 80)",
            "insert into cpkc (ckdh, item, cmdh, ysdh, cksl, qckcsl) values ('01', 'a1', '999', '999', 3, 1)",
            "insert into rkdzb (ckdh, rkdh, djrq, checkflag) values ('01', '202401050001', '2024-01-05', '2')",
            "insert into rkdcb (rkdh, item, cmdh, ysdh, sl, dj, je, xh) values ('202401050001', 'a1', '999', '999', 2, 10, 20, 1)",
            "insert into cpykc (ny, ckdh, item, cmdh, ysdh, qmkcsl, qmkcje) values ('202312', '01', 'a1', '999', '999', 1, 10)",
        };
        for (const char *statement : setup)
            VESTRA_TRY(c.exec(QString::fromUtf8(statement)));

        // Each case pairs a statement, written with mixed case and SQL Server functions, with its
        // expected first column.
        struct Case {
            const char *sql;
            QStringList expected; // first column of the result; empty: only runs
        };
        // 'A1' finds 'a1' because comparisons ignore case. The ydjqcbb insert writes an opening
        // row with djrq '' and rklx 1, and a receipt row dated 2024-01-05 with rklx 2. The receipt
        // row's je becomes round(2 × 12.345, 2) = 24.69. The delete from 1900-01-01 to 2024-01-31
        // then removes both rows. max over no rows reads as NULL.
        const Case cases[] = {
            {"select distinct left(dh,3) as dh1,substring(dh,4,3) as dh2,substring(dh,7,3) as dh3,"
             "substring(dh,10,3) as dh4,mc from cplb order by dh1,dh2,dh3,dh4", {"001", "001"}},
            {"select Distinct left(cplb,3) as cs1,left(cplb,6) as cs2,left(cplb,9) as cs3 ,left(cplb,12) as cs4 "
             "from cpkc K left outer join cpda C on K.item=C.item where K.ckdh='01' and not(cplb is null) order by cs1", {"001"}},
            {"select cbj,isnull(lsj,0) as lsj,isnull(zk,0) as zk,(isnull(lsj,0) * (isnull(zk,0)/100)) as xsj "
             "from cpda where item='A1'", {"10"}},
            {"select mc,isnull(Flag,0) as flag  from cplb where dh='001'", {"SHOES"}},
            {"select Top 1 item from rkdcb where item='a1' and cmdh='999' and ysdh='999' union "
             "select Top 1 item from xsdcb where item='a1' and cmdh='999' and ysdh='999'", {"a1"}},
            {"select distinct * from (select C.ckdh,C.item,C.cksl,R.sl as rksl,"
             "(isnull(C.qckcsl,0)+isnull(R.sl,0)) as sjcksl from cpkc C left outer join (select L.item,L.ysdh,L.cmdh,"
             "sum(isnull(L.sl,0)) as sl,M.ckdh from rkdzb M left outer join rkdcb L on M.rkdh=L.rkdh "
             "group by M.ckdh,L.item,L.ysdh,L.cmdh) R on C.item=R.item and C.ysdh=R.ysdh and C.cmdh=R.cmdh "
             "and C.ckdh=R.ckdh) P where  cksl<>sjcksl", {}},
            {"select item,cmdh,ysdh,sum(isnull(sl,0)) as sl,Round(sum(isnull(sl*dj,0)),2) as cbj from rkdcb D "
             "left outer join rkdzb M on D.rkdh=M.rkdh where M.ckdh='01' and M.djrq >='' and M.djrq<'2024-02-01' "
             "group by item,cmdh,ysdh", {"a1"}},
            {"select * from rkdzb where checkflag = 1 and djrq < '2024-02-01'", {}},
            {"insert into ydjqcbb(dh,rklx,item,djrq,sl,je) select '000000000000',1,item,'',isnull(sum(qmkcsl),0) as sl,"
             "isnull(sum(qmkcje),0) as je from cpykc where ny='202312' group by item  union select D.rkdh,2,D.item,"
             "M.djrq,Sum(D.sl) as sl,sum(D.je) as je from rkdcb D left outer join rkdzb M on D.rkdh=M.rkdh "
             "where M.djrq>='2024-01-01' and M.djrq < '2024-02-01' group by D.rkdh,D.item,M.djrq", {}},
            {"select rklx from ydjqcbb where djrq < '2024-01-01'", {"1"}},
            {"update ydjqcbb set je=Round(sl*12.345,2) where item='a1' and djrq>='2024-01-01' and djrq <'2024-02-01'", {}},
            {"select je from ydjqcbb where rklx = 2", {"24.69"}},
            {"delete ydjqcbb where djrq>='1900-01-01' and djrq<='2024-01-31'", {}},
            {"update yhqxb set flag=1 where groupno in (select groupno from groupinfo)", {}},
            {"select count(*) from yhqxb where flag = '1' and groupno = '0001'", {"65"}},
            {"SELECT D.ITEM AS 货号, D.SL AS 数量 FROM RKDCB D WHERE D.RKDH='202401050001' ORDER BY D.ITEM", {"a1"}},
            {"select FieldName,FieldLength, Flag,dcompontcaption As Language from sjzdcb where TableName = 'CPDA'", {}},
            {"select max(djrq) as djrq from jzzqbzb where ckdh='01'", {"NULL"}},
            {"insert into ygkq(dh,khrq,sbsj) values('admin','2024-01-05','08:30')", {}},
            {"select sbsj from ygkq where dh='ADMIN' and khrq='2024-01-05'", {"08:30"}},
        };
        // The cases run in order on one database, so later cases read what earlier ones wrote.
        // After the yhqxb update, the flag count sees all 65 rows of group '0001'. The ygkq time
        // written as '08:30' reads back unchanged, and it is found with dh 'ADMIN'.
        for (const Case &test : cases) {
            QStringList actual;
            try {
                actual = column(c, QString::fromUtf8(test.sql));
            } catch (const DatabaseError &e) {
                QFAIL(qPrintable(QStringLiteral("%1\n  %2\n  as: %3").arg(e.message(), test.sql, c.translate(test.sql))));
            }
            // A case with an empty expected list only has to run; its effect is checked by the
            // cases after it.
            if (!test.expected.isEmpty())
                QVERIFY2(actual == test.expected,
                         qPrintable(QStringLiteral("%1 gave %2").arg(test.sql, actual.join(QStringLiteral(", ")))));
        }
        // The delete case removed both rows that the insert from a select had written.
        QCOMPARE(scalar(c, "select count(*) from ydjqcbb").toInt(), 0);
    }

    void readsTheCatalog_data() { vestra::test::addBackendRows(); }
    void readsTheCatalog()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection &c = db.connection();
        // The column name matches regardless of case, and every table holding the column is
        // listed.
        QStringList withItem = c.tablesWithColumn("ITEM");
        QVERIFY(withItem.contains("cpda"));
        QVERIFY(withItem.contains("xsdcb"));
        QVERIFY(!withItem.contains("ygda"));
        QCOMPARE(c.primaryKey("yhqxb"), QStringList({"groupno", "formno"}));
        // A table without a primary key gives an empty list, not an error.
        QCOMPARE(c.primaryKey("UserFormGridSet"), QStringList());

        // find returns a default ColumnInfo when the name is absent, so a missing column fails on
        // its type or length comparison instead of crashing.
        auto find = [](const QList<ColumnInfo> &columns, const QString &name) {
            for (const ColumnInfo &info : columns)
                if (info.name.compare(name, Qt::CaseInsensitive) == 0)
                    return info;
            return ColumnInfo{};
        };
        const QList<ColumnInfo> ygda = c.columns("ygda");
        // columns() keeps the declared order, so dh comes first.
        QCOMPARE(ygda.first().name, QStringLiteral("dh"));
        QCOMPARE(find(ygda, "dh").type, QStringLiteral("varchar"));
        QCOMPARE(find(ygda, "dh").length, 6);
        QCOMPARE(find(ygda, "flag").type, QStringLiteral("bit"));
        const QList<ColumnInfo> ygkq = c.columns("ygkq");
        QCOMPARE(find(ygkq, "dh").type, QStringLiteral("nvarchar"));
        // For the nvarchar column, storedLength is reported as its own field alongside type and
        // length.
        QCOMPARE(find(ygkq, "dh").storedLength, 12);
        QCOMPARE(find(ygkq, "khrq").type, QStringLiteral("datetime"));

        // A table the program's schema does not know is reported from the backend.
        VESTRA_TRY(createGoods(c));
        // The upper-case table name still finds the table created in lower case.
        const QList<ColumnInfo> goods = c.columns("GOODS");
        // All five columns declared by createGoods are reported, with their lengths and scales
        // read from the backend: decimal(18,4) gives length 18 and scale 4.
        QCOMPARE(goods.size(), 5);
        QCOMPARE(find(goods, "code").type, QStringLiteral("varchar"));
        QCOMPARE(find(goods, "code").length, 10);
        QCOMPARE(find(goods, "djrq").type, QStringLiteral("datetime"));
        QCOMPARE(find(goods, "qty").type, QStringLiteral("decimal"));
        QCOMPARE(find(goods, "qty").length, 18);
        QCOMPARE(find(goods, "qty").scale, 4);
        QCOMPARE(c.primaryKey("goods"), QStringList({"code"}));
        QVERIFY(c.hasTable("Goods"));
    }

    void nestsUnitsOfWork_data() { vestra::test::addBackendRows(); }
    void nestsUnitsOfWork()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        VESTRA_TRY(c.exec("create table t (code varchar(10))"));
        auto count = [&] { return scalar(c, "select count(*) from t").toInt(); };

        // The inner unit neither commits nor rolls back the outer transaction.
        {
            Transaction outer(c);
            // The first Transaction on a connection owns the database transaction. A nested one
            // does not, so its commit only closes its own part.
            QVERIFY(outer.owns());
            c.exec("insert into t values ('a')");
            {
                Transaction inner(c);
                QVERIFY(!inner.owns());
                c.exec("insert into t values ('b')");
                inner.commit();
            }
            // The database transaction is still open after the inner commit; only the outer commit
            // ends it.
            QVERIFY(c.inTransaction());
            outer.commit();
        }
        QCOMPARE(count(), 2);

        // An exception unwinding through both units rolls back all of it.
        try {
            // Neither unit is committed when the throw unwinds. Destroying them rolls everything
            // back, so both 'c' and 'd' are gone.
            Transaction outer(c);
            c.exec("insert into t values ('c')");
            Transaction inner(c);
            c.exec("insert into t values ('d')");
            throw DatabaseError("stop");
        } catch (const DatabaseError &) {
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(count(), 2);

        // A failing statement inside a transaction undoes only itself, so a
        // caller that ignores the error still commits the rest.
        {
            Transaction unit(c);
            c.exec("insert into t values ('e')");
            QVERIFY_THROWS_EXCEPTION(DatabaseError, c.exec("insert into no_such_table values (1)"));
            c.exec("insert into t values ('f')");
            unit.commit();
        }
        // Rows 'a' and 'b' from the first block plus 'e' and 'f' make 4. The failed insert left
        // nothing.
        QCOMPARE(count(), 4);
    }

    // Every category is told from the driver's code on both backends, and
    // the user reads a Chinese sentence with the server's words below it.
    void recognisesErrorCategories_data() { vestra::test::addBackendRows(); }
    void recognisesErrorCategories()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        const bool sqlite = backend == QLatin1String("sqlite");
        // The tables are created through execNative, exactly as written, on each backend.
        VESTRA_TRY(c.execNative("create table parent (id integer primary key, code varchar(10))"));
        VESTRA_TRY(c.execNative("create unique index parent_code on parent (code)"));
        VESTRA_TRY(c.execNative("create table child (id integer primary key, parent integer references parent (id))"));
        if (sqlite) // WAL: a stale snapshot is SQLite's serialization failure
            VESTRA_TRY(c.execNative("pragma foreign_keys = on"); c.execNative("pragma journal_mode = wal"));
        VESTRA_TRY(c.execNative("insert into parent (id, code) values (1, 'a')"));
        VESTRA_TRY(c.execNative("insert into child (id, parent) values (10, 1)"));
        // The second connection stands for another workstation on the same database.
        auto other = db.openSecondConnection();
        // SQLite enforces references only while foreign_keys is on, and the setting is per
        // connection, so the second connection switches it on as well.
        if (sqlite)
            VESTRA_TRY(other->execNative("pragma foreign_keys = on"));

        struct Case {
            const char *what;
            const char *sql;
            ErrorCategory category;
        };
        // Each case breaks one rule on purpose: id 1 is already taken, code 'a' is already taken,
        // parent 99 does not exist, parent 1 is still referenced by child 10, and the table does
        // not exist.
        const Case cases[] = {
            {"primary key taken", "insert into parent (id, code) values (1, 'b')", ErrorCategory::DuplicateKey},
            {"unique index taken", "insert into parent (id, code) values (2, 'a')", ErrorCategory::DuplicateKey},
            {"missing parent", "insert into child (id, parent) values (11, 99)", ErrorCategory::ForeignKey},
            {"parent still used", "delete from parent where id = 1", ErrorCategory::ForeignKey},
            {"no such table", "select * from no_such_table", ErrorCategory::Other},
        };
        // failureOf also checks the shape of the message, so the right category with a bare server
        // message still fails.
        for (const Case &k : cases)
            QVERIFY2(failureOf([&] { c.exec(QString::fromUtf8(k.sql)); }) == k.category, k.what);

        // Another workstation changed the row this unit read.
        c.beginTransaction();
        // On PostgreSQL, repeatable read makes an update of a row changed since the transaction's
        // first read fail. On SQLite in WAL mode, the write from the stale snapshot is refused.
        // Both are reported as SerializationFailure.
        if (!sqlite)
            VESTRA_TRY(c.execNative("set transaction isolation level repeatable read"));
        // This read fixes the snapshot before the other connection changes the row.
        VESTRA_TRY(c.execNative("select code from parent where id = 1"));
        // The other connection has no transaction open, so its change is committed at once.
        VESTRA_TRY(other->exec("update parent set code = 'b' where id = 1"));
        QCOMPARE(failureOf([&] { c.execNative("update parent set code = 'c' where id = 1"); }),
                 ErrorCategory::SerializationFailure);
        // The rollback ends the failed unit, leaving c usable for the steps that follow.
        c.rollback();

        // Another workstation holds the row (the file, on SQLite): a bounded wait, then the message.
        other->beginTransaction();
        // The other connection keeps its update uncommitted. c waits a bounded time and then gets
        // LockTimeout.
        VESTRA_TRY(other->exec("update parent set code = 'x' where id = 1"));
        QCOMPARE(failureOf([&] { c.exec("update parent set code = 'y' where id = 1"); }), ErrorCategory::LockTimeout);
        other->rollback();
        // Once the other side rolls back, the same update goes through.
        VESTRA_TRY(c.exec("update parent set code = 'y' where id = 1"));

        // A Connection that is built but never opened reports ConnectionLost when used.
        Connection closed(db.connectionString());
        QCOMPARE(failureOf([&] { closed.exec("select 1"); }), ErrorCategory::ConnectionLost);
    }

    // A save while another workstation writes: the clear message within the
    // bounded wait, the record still being edited with the user's value, and
    // the save going through once the other side is done.
    void busyDatabaseKeepsTheEdit_data() { vestra::test::addBackendRows(); }
    void busyDatabaseKeepsTheEdit()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection &c = db.connection();
        VESTRA_TRY(c.exec("insert into dw (dh, mc, flag) values ('U1', '件', 1)"));
        // The DataSet reads and writes through c. Its open() loads the single row U1.
        DataSet units(&c);
        units.setSql("select dh, mc from dw where dh = 'U1'");
        VESTRA_TRY(units.open());
        auto other = db.openSecondConnection();
        // The other connection holds an uncommitted write on row U1 until the rollback below.
        other->beginTransaction();
        VESTRA_TRY(other->exec("update dw set bz = 'busy' where dh = 'U1'"));

        units.edit();
        units.fieldByName("mc")->setAsString("双");
        // post writes through c, so it meets the held row and fails with LockTimeout within the
        // bounded wait.
        QCOMPARE(failureOf([&] { units.post(); }), ErrorCategory::LockTimeout);
        // The DataSet stays in Edit with the typed value, so the user can retry without typing it
        // again.
        QCOMPARE(units.state(), DataSetState::Edit);
        QCOMPARE(units.fieldByName("mc")->asString(), QStringLiteral("双"));

        other->rollback();
        // After the rollback, the same pending edit posts and is stored.
        VESTRA_TRY(units.post());
        QCOMPARE(scalar(c, "select mc from dw where dh = 'U1'").toString(), QStringLiteral("双"));
    }

    // A backslash is an ordinary character on every backend, even where the
    // server's own default for PostgreSQL sessions treats it as an escape:
    // quoted search values stay values and texts are stored as typed.
    void backslashesAreOrdinaryCharacters_data() { vestra::test::addBackendRows(); }
    void backslashesAreOrdinaryCharacters()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection *c = &db.connection();
        std::unique_ptr<Connection> session;
        // On PostgreSQL the database default is switched so that backslash becomes an escape, and
        // a fresh session is opened. The checks therefore see the settings that the program's own
        // sessions apply.
        if (backend == QLatin1String("postgresql")) {
            const QString name = scalar(*c, "select current_database()").toString();
            VESTRA_TRY(c->execNative(QStringLiteral("alter database \"%1\" set standard_conforming_strings = off").arg(name)));
            VESTRA_TRY(session = db.openSecondConnection());
            c = session.get();
            // The program's session turns standard_conforming_strings back on whatever the
            // database default says.
            QCOMPARE(scalar(*c, "select current_setting('standard_conforming_strings')").toString(), QStringLiteral("on"));
            // Nor is any statement of the program's sessions compiled just in time.
            QCOMPARE(scalar(*c, "select current_setting('jit')").toString(), QStringLiteral("off"));
        }
        VESTRA_TRY(c->exec("insert into dw (dh, mc, flag) values ('U1', '件', 1)"));
        const int rows = scalar(*c, "select count(*) from dw").toInt();

        // Each search text puts a backslash before a quote. Were the backslash treated as an
        // escape, the rest would run as SQL. A count of 0 and an unchanged row total show each
        // text stayed one value.
        const QString searches[] = {QStringLiteral("\\' or 1=1 --"), QStringLiteral("\\'; delete from dw; --")};
        for (const QString &value : searches) {
            int found = -1;
            VESTRA_TRY(found = scalar(*c, "select count(*) from dw where mc = " + QuotedStr(value)).toInt());
            QCOMPARE(found, 0);
        }
        QCOMPARE(scalar(*c, "select count(*) from dw").toInt(), rows);

        // Each text is written once through QuotedStr and once through a bound parameter, and must
        // read back exactly as typed both times.
        const QString typed[] = {QStringLiteral("C:\\货品\\"), QStringLiteral("a\\'b"), QStringLiteral("\\n\\\\")};
        for (const QString &text : typed) {
            VESTRA_TRY(c->exec("update dw set bz = " + QuotedStr(text) + " where dh = 'U1'"));
            QCOMPARE(scalar(*c, "select bz from dw where dh = 'U1'").toString(), text);
            VESTRA_TRY(c->exec("update dw set bz = :bz where dh = 'U1'", {{"bz", text}}));
            QCOMPARE(scalar(*c, "select bz from dw where dh = 'U1'").toString(), text);
        }
    }

    // Opening checks the schema's version: an older database is brought up
    // by the steps it lacks, one newer than the program is refused untouched.
    void checksTheSchemaVersionOnOpening_data() { vestra::test::addBackendRows(); }
    void checksTheSchemaVersionOnOpening()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        // A freshly made database sits at the newest version the program knows.
        const int base = schemaVersion(db.connection());
        QCOMPARE(base, latestSchemaVersion());
        // The database is closed so each connection below opens it on its own.
        db.connection().close();

        Connection newer(db.connectionString());
        // setUpgradeSteps replaces the steps that opening runs. Here a single step at base + 1
        // carries the same statement in both of its lists.
        newer.setUpgradeSteps({{base + 1, {"create table later1 (a integer)"}, {"create table later1 (a integer)"}}});
        VESTRA_TRY(newer.open());
        QCOMPARE(schemaVersion(newer), base + 1);
        QVERIFY(newer.hasTable("later1"));
        newer.close();

        // A connection with the program's own steps finds the database at base + 1, newer than any
        // version it knows, and refuses to open it.
        Connection program(db.connectionString());
        try {
            program.open();
            QFAIL("a database newer than the program was opened");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("请先升级本程序")), qPrintable(e.message()));
        }
        QVERIFY(!program.isOpen());

        // A failing step leaves the database as it was, and it is not opened.
        Connection failing(db.connectionString());
        // The last step is no statement, so opening fails. The checks after reopening show the
        // database left at base + 1 without later2.
        failing.setUpgradeSteps({{base + 1, {"create table later1 (a integer)"}, {"create table later1 (a integer)"}},
                                 {base + 2, {"create table later2 (a integer)"}, {"create table later2 (a integer)"}},
                                 {base + 3, {"this is no statement"}, {"this is no statement"}}});
        QVERIFY_THROWS_EXCEPTION(DatabaseError, failing.open());
        QVERIFY(!failing.isOpen());
        VESTRA_TRY(newer.open());
        QCOMPARE(schemaVersion(newer), base + 1);
        QVERIFY(!newer.hasTable("later2"));
    }

    // Money summed and rounded by the database gives the same amounts on both
    // backends (SQLite stores REAL): sums are read through Decimal (four
    // places), compared in SQL through round(…, 4), and round() rounds halves
    // away from zero on the decimal value, as the shops' old server did.
    void sumsAndRoundsMoneyAlike_data() { vestra::test::addBackendRows(); }
    void sumsAndRoundsMoneyAlike()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        // je has scale 2 and sl has scale 3, matching the amounts written below.
        VESTRA_TRY(c.exec("create table money (grp varchar(10), je decimal(12,2), sl decimal(12,3))"));
        // The groups are chosen to expose binary rounding. Ten rows of 0.10 add up to one. Three
        // amounts cancel to zero. Products give halves to round.
        const char *rows[][3] = {
            {"tenths", "0.10", "1"}, {"tenths", "0.10", "1"}, {"tenths", "0.10", "1"}, {"tenths", "0.10", "1"},
            {"tenths", "0.10", "1"}, {"tenths", "0.10", "1"}, {"tenths", "0.10", "1"}, {"tenths", "0.10", "1"},
            {"tenths", "0.10", "1"}, {"tenths", "0.10", "1"},
            {"zero", "0.10", "0.1"}, {"zero", "0.20", "0.2"}, {"zero", "-0.30", "-0.3"},
            {"price", "19.99", "3"}, {"price", "0.35", "2.5"}, {"price", "1234567.78", "0.001"},
            {"half", "2.67", "0.5"}, {"half", "1.01", "0.5"}, {"neg", "-2.50", "1"},
        };
        for (const auto &row : rows)
            VESTRA_TRY(c.exec("insert into money (grp, je, sl) values (:g, :je, :sl)",
                              {{"g", row[0]}, {"je", row[1]}, {"sl", row[2]}}));

        struct Case {
            const char *sql;
            const char *expected; // Decimal text, as many places as needed
        };
        // Worked sums: for price, 59.97 + 0.875 + 1234.56778 = 1295.41278, read at four places as
        // 1295.4128 and rounded to two as 1295.41. Halves go away from zero: 1.335 becomes 1.34,
        // 0.505 becomes 0.51, 0.0875 becomes 0.09 and -2.50 becomes -3. 1234588.12 / 3 =
        // 411529.3733…, so 411529.37. The whole table sums to 1 + 0 + 1234588.12 + 3.68 − 2.50 =
        // 1234590.30.
        const Case cases[] = {
            {"select sum(je) from money where grp = 'tenths'", "1"},
            {"select sum(je * sl) from money where grp = 'tenths'", "1"},
            {"select round(sum(je), 4) from money where grp = 'zero'", "0"},
            {"select count(*) from money where grp = 'zero' having round(sum(sl), 4) = 0", "3"},
            {"select sum(je * sl) from money where grp = 'price'", "1295.4128"}, // 1295.41278,
            {"select round(sum(je * sl), 2) from money where grp = 'price'", "1295.41"},
            {"select round(sum(je * sl), 2) from money where grp = 'half'", "1.84"},   // 1.84 exactly
            {"select round(je * sl, 2) from money where grp = 'half' and je = 2.67", "1.34"}, // 1.335
            {"select round(je * sl, 2) from money where grp = 'half' and je = 1.01", "0.51"}, // 0.505
            {"select round(je / 4, 2) from money where grp = 'price' and je = 0.35", "0.09"},  // 0.0875
            {"select round(je, 0) from money where grp = 'neg'", "-3"},
            {"select round(sum(je) / 3, 2) from money where grp = 'price'", "411529.37"},
            {"select sum(je) from money", "1234590.3"},
        };
        for (const Case &k : cases) {
            QVariant value;
            VESTRA_TRY(value = scalar(c, QString::fromUtf8(k.sql)));
            bool ok = false;
            // ok reports whether the value read as a decimal. The expected texts drop trailing
            // zeros, so a sum of 1.00 compares as "1".
            const Decimal amount = Decimal::fromVariant(value, &ok);
            QVERIFY2(ok, k.sql);
            QVERIFY2(amount.toString() == QString::fromUtf8(k.expected),
                     qPrintable(QString::fromUtf8(k.sql) + QStringLiteral(" gave ") + amount.toString()));
        }
    }

    // A decimal is stored at its column's declared scale on both backends,
    // rounded as PostgreSQL rounds on assignment to numeric(p,s): the decimal
    // the value writes, halves away from zero. Whatever writes it: a literal,
    // a bound value, an update, an insert from a select, a sum of floats.
    void decimalsKeepTheirScale_data() { vestra::test::addBackendRows(); }
    void decimalsKeepTheirScale()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        // p2 keeps two places and p3 keeps three. The column n takes no part in the checks.
        VESTRA_TRY(c.exec("create table prices (code varchar(10), p2 decimal(12,2), p3 numeric(13,3), n int)"));
        // stored joins both columns as Decimal text with '/' between them. A NULL reads as "NULL",
        // and a code with no row gives "missing".
        const auto stored = [&](const char *code) -> QString {
            QSqlQuery q = c.exec(QStringLiteral("select p2, p3 from prices where code = '%1'").arg(QLatin1String(code)));
            if (!q.next())
                return QStringLiteral("missing");
            const auto text = [](const QVariant &v) {
                return v.isNull() ? QStringLiteral("NULL") : Decimal::fromVariant(v).toString();
            };
            return text(q.value(0)) + QLatin1Char('/') + text(q.value(1));
        };
        VESTRA_TRY(c.exec("insert into prices values ('lit', 22.165, 21.2245, 1)"));
        VESTRA_TRY(c.exec("insert into prices values ('neg', -0.125, -2.0005, 1)"));
        VESTRA_TRY(c.exec("insert into prices values ('bin', 2.675, 1.0005, 1)"));
        VESTRA_TRY(c.exec("insert into prices values ('big', 1234567890.125, 123456789.9995, 1)"));
        VESTRA_TRY(c.exec("insert into prices values ('nul', NULL, NULL, 1)"));
        VESTRA_TRY(c.exec("insert into prices values ('bnd', :p2, :p3, 1)", {{"p2", 84.9915}, {"p3", "3.3335"}}));
        VESTRA_TRY(c.exec("insert into prices values ('cut', 0.1, 0.3, 1)"));
        VESTRA_TRY(c.exec("update prices set p2 = p2 + 0.2, p3 = p3 / 7 where code = 'cut'"));
        VESTRA_TRY(c.exec("insert into prices select 'sel', p2 / 3, p3 * 1.5, 2 from prices where code = 'lit'"));
        VESTRA_TRY(c.exec("insert into prices values ('pt3', 0.3, 0.043, 1)"));
        // Worked values: 22.165 becomes 22.17 and 21.2245 becomes 21.225; -0.125 becomes -0.13 and
        // -2.0005 becomes -2.001. 2.675 must give 2.68 even though, as a binary double, it sits
        // just below the half.
        QCOMPARE(stored("lit"), QStringLiteral("22.17/21.225"));
        QCOMPARE(stored("neg"), QStringLiteral("-0.13/-2.001"));
        QCOMPARE(stored("bin"), QStringLiteral("2.68/1.001"));
        // 123456789.9995 rounds up to 123456790.000, which prints without its zeros.
        QCOMPARE(stored("big"), QStringLiteral("1234567890.13/123456790"));
        QCOMPARE(stored("nul"), QStringLiteral("NULL/NULL"));
        // The bound double 84.9915 becomes 84.99, and the bound text "3.3335" becomes 3.334.
        QCOMPARE(stored("bnd"), QStringLiteral("84.99/3.334"));
        // 0.1 + 0.2 stored at scale 2 is 0.30. 0.3 / 7 = 0.04285…, which becomes 0.043.
        QCOMPARE(stored("cut"), QStringLiteral("0.3/0.043"));
        // The insert from a select reads the already rounded 22.17 and 21.225: 22.17 / 3 = 7.39,
        // and 21.225 × 1.5 = 31.8375, which becomes 31.838.
        QCOMPARE(stored("sel"), QStringLiteral("7.39/31.838"));
        // Values at their scale compare and group as the same value: 0.1 + 0.2
        // is the 0.3 typed in.
        QCOMPARE(scalar(c, "select count(*) from prices where p2 = 22.17").toInt(), 1);
        // 'cut' and 'pt3' both hold 0.3 and 0.043, so distinct yields one row.
        QCOMPARE(scalar(c, "select count(*) from (select distinct p2, p3 from prices where code in ('cut', 'pt3')) d").toInt(), 1);
    }

    // An SQLite database made before the scale triggers gets them with its
    // upgrade, and its stored decimals are brought to their scales once.
    void upgradeRoundsStoredDecimals()
    {
        TestDatabase db(QStringLiteral("sqlite"), Schema::Full);
        Connection &c = db.connection();
        // The scale triggers are found by their name prefix. A fresh schema has both triggers for
        // cpykc.
        QSqlQuery triggers = c.execNative("select name from sqlite_master where type = 'trigger' and name like 'vestra_scale_%'");
        QStringList names;
        while (triggers.next())
            names.append(triggers.value(0).toString());
        QVERIFY(names.contains("vestra_scale_cpykc_insert") && names.contains("vestra_scale_cpykc_update"));
        // Dropping the triggers makes this database store values unrounded, as the 22.165 read
        // back below confirms.
        for (const QString &name : std::as_const(names))
            VESTRA_TRY(c.execNative("drop trigger " + name));
        VESTRA_TRY(c.exec("insert into cpykc (ny, ckdh, item, qmkcpjj, qckccbj, qmkcsl) values ('202601', 'W1', 'A', 22.165, 21.2245, 3)"));
        VESTRA_TRY(c.exec("insert into cpda (item, pm, cbj, lsj) values ('A', 'A', 3.3335, 99.994)"));
        QCOMPARE(Decimal::fromVariant(scalar(c, "select qmkcpjj from cpykc")).toString(), QStringLiteral("22.165"));
        // Marking the database at version 9 makes the next opening run every later step.
        setSchemaVersion(c, 9);
        c.close();

        Connection reopened(db.connectionString());
        VESTRA_TRY(reopened.open());
        QCOMPARE(schemaVersion(reopened), latestSchemaVersion());
        const auto text = [&](const char *sql) { return Decimal::fromVariant(scalar(reopened, QString::fromLatin1(sql))).toString(); };
        // The stored values come out rounded to each column's scale: 22.165 becomes 22.17, 21.2245
        // becomes 21.225, 3.3335 becomes 3.334 and 99.994 becomes 99.99.
        QCOMPARE(text("select qmkcpjj from cpykc"), QStringLiteral("22.17"));
        QCOMPARE(text("select qckccbj from cpykc"), QStringLiteral("21.225"));
        QCOMPARE(text("select qmkcsl from cpykc"), QStringLiteral("3"));
        QCOMPARE(text("select cbj from cpda"), QStringLiteral("3.334"));
        QCOMPARE(text("select lsj from cpda"), QStringLiteral("99.99"));
        // The triggers are back, so a new value is rounded as it is written: 66.505 becomes 66.51.
        VESTRA_TRY(reopened.exec("update cpykc set qmkcje = 66.505"));
        QCOMPARE(text("select qmkcje from cpykc"), QStringLiteral("66.51"));
    }

    // An SQLite database made before the check triggers gets them with its
    // upgrade: from then on it refuses a decimal beyond its precision and a
    // text longer than its column, as PostgreSQL does; rows stored before
    // stay as they are.
    void upgradeAddsRangeAndLengthChecks()
    {
        TestDatabase db(QStringLiteral("sqlite"), Schema::Full);
        Connection &c = db.connection();
        QSqlQuery triggers = c.execNative("select name from sqlite_master where type = 'trigger' and name like 'vestra_check_%'");
        QStringList names;
        while (triggers.next())
            names.append(triggers.value(0).toString());
        QVERIFY(names.contains("vestra_check_xsdcb_insert") && names.contains("vestra_check_xsdcb_update"));
        for (const QString &name : std::as_const(names))
            VESTRA_TRY(c.execNative("drop trigger " + name));
        // With the check triggers gone, an amount beyond the column's range is stored.
        VESTRA_TRY(c.exec("insert into xsdcb (xsdh, xh, item, sl) values ('202601010001', 1, 'A', 99999999999)"));
        // Marking the database at version 10 makes opening run the steps after it.
        setSchemaVersion(c, 10);
        c.close();

        Connection reopened(db.connectionString());
        VESTRA_TRY(reopened.open());
        QCOMPARE(schemaVersion(reopened), latestSchemaVersion());
        // The upgrade leaves the row stored beforehand as it was.
        QCOMPARE(scalar(reopened, "select count(*) from xsdcb where sl > 9999999999.99").toInt(), 1);
        // sl accepts at most 9999999999.99 in magnitude, so 10000000000 is out. cbj tops out at
        // 999999999.999, as the accepted insert below shows, so 1000000000 is out. item takes
        // twenty characters, so twenty-one is too long.
        const struct {
            const char *statement;
            ErrorCategory category;
        } refused[] = {
            {"insert into xsdcb (xsdh, xh, item, sl) values ('202601010002', 1, 'A', 10000000000)", ErrorCategory::ValueOutOfRange},
            {"insert into xsdcb (xsdh, xh, item, je) values ('202601010002', 1, 'A', '-9999999999.995')", ErrorCategory::ValueOutOfRange},
            {"update xsdcb set cbj = 1000000000 where xh = 1", ErrorCategory::ValueOutOfRange},
            {"insert into xsdcb (xsdh, xh, item) values ('202601010002', 1, 'A23456789012345678901')", ErrorCategory::ValueTooLong},
            {"update xsdcb set item = 'A23456789012345678901' where xh = 1", ErrorCategory::ValueTooLong},
        };
        for (const auto &r : refused) {
            // Each statement must throw, and with the category listed beside it.
            try {
                reopened.exec(QString::fromUtf8(r.statement));
                QFAIL(r.statement);
            } catch (const DatabaseError &e) {
                QVERIFY2(e.category() == r.category, qPrintable(e.message()));
            }
        }
        // At the limits: twenty characters (emoji count as one each), the largest amount.
        VESTRA_TRY(reopened.exec(QStringLiteral("insert into xsdcb (xsdh, xh, item, sl, cbj) values "
                                                "('202601010003', 1, '%1', -9999999999.99, 999999999.999)")
                                     .arg(QString::fromUtf8("👕").repeated(20))));
        // The pre-upgrade row plus the row at the limits make 2; the refused statements stored
        // nothing.
        QCOMPARE(scalar(reopened, "select count(*) from xsdcb").toInt(), 2);
    }

    void failedInnerUnitUndoesOnlyItself_data() { vestra::test::addBackendRows(); }
    void failedInnerUnitUndoesOnlyItself()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Empty);
        Connection &c = db.connection();
        VESTRA_TRY(c.exec("create table t (code varchar(10) primary key)"));
        auto codes = [&] {
            QStringList list;
            QSqlQuery q = c.exec("select code from t order by code");
            while (q.next())
                list << q.value(0).toString();
            return list;
        };
        QStringList hooks;
        {
            Transaction outer(c);
            // Commit hooks run only when the unit's work is actually committed, which for nested
            // units means the outermost commit.
            outer.onCommit([&] { hooks << "outer committed"; });
            c.exec("insert into t values ('a')");
            try {
                Transaction inner(c);
                inner.onRollback([&] { hooks << "inner rolled back"; });
                inner.onCommit([&] { hooks << "inner committed"; });
                c.exec("insert into t values ('b')");
                c.exec("insert into t values ('a')"); // duplicate key: the inner unit fails
                // The duplicate throws before commit. The inner unit is then destroyed
                // uncommitted, undoing 'b' and running its rollback hook at once.
                inner.commit();
            } catch (const DatabaseError &) {
            }
            // The caller goes on: a statement failing on its own, then more work.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, c.exec("insert into no_such_table values (1)"));
            {
                Transaction second(c);
                c.exec("insert into t values ('c')");
                second.onRollback([&] { hooks << "second rolled back"; });
                second.onCommit([&] { hooks << "second committed"; });
                // The second unit's commit is only provisional, so its commit hook waits for the
                // outer commit.
                second.commit();
            }
            QCOMPARE(hooks, QStringList({"inner rolled back"})); // nothing committed yet
            // The outer commit runs the waiting hooks, the outer unit's first, then the second
            // unit's.
            VESTRA_TRY(outer.commit());
        }
        // 'a' comes from the outer unit and 'c' from the second unit. 'b' was undone with the
        // failed inner unit.
        QCOMPARE(codes(), QStringList({"a", "c"}));
        QCOMPARE(hooks, QStringList({"inner rolled back", "outer committed", "second committed"}));

        // A committed inner unit is undone with the outer one, its hooks told.
        hooks.clear();
        {
            // The outer unit is never committed. Destroying it undoes the committed inner unit and
            // runs that unit's rollback hook.
            Transaction outer(c);
            c.exec("insert into t values ('d')");
            Transaction inner(c);
            inner.onRollback([&] { hooks << "inner rolled back"; });
            c.exec("insert into t values ('e')");
            inner.commit();
        }
        QCOMPARE(codes(), QStringList({"a", "c"}));
        QCOMPARE(hooks, QStringList({"inner rolled back"}));
        // anyTransactionOpen looks across all connections, so no unit is left open anywhere.
        QVERIFY(!Connection::anyTransactionOpen());
    }

    // A shop made with the monthly stock indexed by product alone ends its
    // upgrade with the indexes a new database has.
    void upgradeLeadsMonthlyStockIndexWithMonth_data() { vestra::test::addBackendRows(); }
    void upgradeLeadsMonthlyStockIndexWithMonth()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection &c = db.connection();
        // sqlite_master rows whose sql is not null leave out the indexes SQLite makes itself for
        // keys. The pg_indexes query is limited to the current schema.
        const QString list = backend == QLatin1String("sqlite")
                                 ? QStringLiteral("select name from sqlite_master where type = 'index' and tbl_name = 'cpykc' "
                                                  "and sql is not null order by name")
                                 : QStringLiteral("select indexname from pg_indexes where tablename = 'cpykc' "
                                                  "and schemaname = current_schema() order by indexname");
        const auto indexes = [&](Connection &on) {
            QStringList names;
            QSqlQuery q = on.execNative(list);
            while (q.next())
                names.append(q.value(0).toString());
            return names;
        };
        const QStringList fresh = indexes(c);
        QVERIFY2(fresh.contains("ix_cpykc_ny_item") && !fresh.contains("ix_cpykc_item"), qPrintable(fresh.join(' ')));
        // Recreating the index on item alone and marking version 12 makes this database look like
        // one made with the old index.
        VESTRA_TRY(c.execNative("drop index ix_cpykc_ny_item"));
        VESTRA_TRY(c.execNative("create index ix_cpykc_item on cpykc (item)"));
        setSchemaVersion(c, 12);
        c.close();

        Connection reopened(db.connectionString());
        VESTRA_TRY(reopened.open());
        QCOMPARE(schemaVersion(reopened), latestSchemaVersion());
        // After the upgrade, the index names equal those of a fresh database.
        QCOMPARE(indexes(reopened), fresh);
    }

    void runsUpgradeStepsOnce_data() { vestra::test::addBackendRows(); }
    void runsUpgradeStepsOnce()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection &c = db.connection();
        const int base = schemaVersion(c);
        // The steps are listed out of version order. Both still run, and the version ends at the
        // higher one.
        const QList<UpgradeStep> steps = {
            {base + 2, {"create table later2 (a integer)"}, {"create table later2 (a integer)"}},
            {base + 1, {"create table later1 (a integer)"}, {"create table later1 (a integer)"}},
        };
        int run = 0;
        // upgradeSchema returns how many steps it ran.
        VESTRA_TRY(run = upgradeSchema(c, steps));
        QCOMPARE(run, 2);
        QCOMPARE(schemaVersion(c), base + 2);
        QVERIFY(c.hasTable("later1") && c.hasTable("later2"));
        // A second run finds the database already at base + 2 and runs nothing.
        VESTRA_TRY(run = upgradeSchema(c, steps));
        QCOMPARE(run, 0);

        // A failing step leaves the database at its version, without the earlier steps.
        const QList<UpgradeStep> failing = {
            {base + 3, {"create table later3 (a integer)"}, {"create table later3 (a integer)"}},
            {base + 4, {"this is no statement"}, {"this is no statement"}},
        };
        // The later3 step is undone together with the failing step, so the version stays at base +
        // 2.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, upgradeSchema(c, failing));
        QCOMPARE(schemaVersion(c), base + 2);
        QVERIFY(!c.hasTable("later3"));
    }

    // A database made before the operators' default warehouse gets the
    // column with its length check and its caption; running the step on a
    // database that has them changes nothing.
    void upgradeAddsDefaultWarehouse_data() { vestra::test::addBackendRows(); }
    void upgradeAddsDefaultWarehouse()
    {
        QFETCH(QString, backend);
        TestDatabase db(backend, Schema::Full);
        Connection &c = db.connection();
        // On SQLite the ygda check triggers are dropped along with the column, so the database
        // matches one made before the column.
        if (c.backend() == Backend::SQLite) {
            VESTRA_TRY(c.execNative("drop trigger vestra_check_ygda_insert"));
            VESTRA_TRY(c.execNative("drop trigger vestra_check_ygda_update"));
        }
        VESTRA_TRY(c.execNative("alter table ygda drop column mrckdh"));
        // The column's caption row is removed as well, so the upgrade has to add it back.
        VESTRA_TRY(c.exec("delete from sjzdcb where tablename='ygda' and fieldname='mrckdh'"));
        setSchemaVersion(c, 12);
        c.close();

        Connection reopened(db.connectionString());
        VESTRA_TRY(reopened.open());
        QCOMPARE(schemaVersion(reopened), latestSchemaVersion());
        const auto captions = [&] {
            return scalar(reopened, "select count(*) from sjzdcb where tablename='ygda' and fieldname='mrckdh'").toInt();
        };
        // Exactly one caption row exists after the upgrade.
        QCOMPARE(captions(), 1);
        // The second pass reruns the upgrade on a database that already has the column, its checks
        // and its caption.
        for (int run = 0; run < 2; ++run) {
            VESTRA_TRY(reopened.exec("update ygda set mrckdh='01' where dh='admin'"));
            QCOMPARE(scalar(reopened, "select mrckdh from ygda where dh='admin'").toString(), QStringLiteral("01"));
            try {
                // Seven characters exceed the column's length, while '01' fits.
                reopened.exec("update ygda set mrckdh='1234567' where dh='admin'");
                QFAIL("a warehouse code of seven characters was stored");
            } catch (const DatabaseError &e) {
                QVERIFY2(e.category() == ErrorCategory::ValueTooLong, qPrintable(e.message()));
            }
            // The length checks still cover the other columns.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, reopened.exec("update ygda set groupno='12345' where dh='admin'"));
            // The version is set back to 12 and the default steps run again. The caption count
            // stays 1, and the next pass shows the checks still refuse long values.
            setSchemaVersion(reopened, 12);
            VESTRA_TRY(upgradeSchema(reopened));
            QCOMPARE(captions(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
