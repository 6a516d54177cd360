// A PostgreSQL server that restarts under a running program: the session is
// reopened for the next statement, a unit of work that was open fails with a
// clear message, and the dataset's changes survive for the next save. The
// test starts and stops its own server; the shared one is never touched.
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "tests/support/testdb.h"
#include "tests/support/throwawayserver.h"

#include <QtTest>

using namespace vestra::db;
using vestra::test::ThrowawayServer;

class TestReconnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverStillAway();
    void survivesAServerRestart()
    {
        ThrowawayServer server;
        // Under CI a missing server fails like every other PostgreSQL test.
        VESTRA_REQUIRE_THROWAWAY_SERVER(server);
        {
            Connection admin(server.connectionString(QStringLiteral("postgres")));
            VESTRA_TRY(admin.open(); admin.exec("create database shop"));
        }
        Connection c(server.connectionString(QStringLiteral("shop")));
        VESTRA_TRY(c.open(); c.installSupport());
        VESTRA_TRY(c.exec("create table dw (dh varchar(6) not null, mc varchar(20), primary key (dh))"));
        VESTRA_TRY(c.exec("insert into dw (dh, mc) values ('01', '件')"));
        auto count = [&] {
            QSqlQuery q = c.exec("select count(*) from dw");
            return q.next() ? q.value(0).toInt() : -1;
        };

        // Outside a unit the next statement, reading or writing, simply works.
        QVERIFY(server.restart());
        int rows = 0;
        VESTRA_TRY(rows = count());
        QCOMPARE(rows, 1);
        QVERIFY(server.restart());
        VESTRA_TRY(c.exec("insert into dw (dh, mc) values ('02', '双')"));
        QCOMPARE(count(), 2);

        // A window's changes, not saved yet.
        DataSet units(&c);
        units.setLockMode(LockMode::Batch);
        units.setSql("select dh, mc from dw");
        VESTRA_TRY(units.open());
        units.append();
        units.fieldByName("dh")->setAsString("03");
        units.fieldByName("mc")->setAsString("套");
        VESTRA_TRY(units.post());
        QVERIFY(units.locate("dh", "01"));
        units.edit();
        units.fieldByName("mc")->setAsString("个");
        VESTRA_TRY(units.post());

        // The server restarts while a unit is open: the save fails as a
        // whole, with a message that says so, and the changes stay.
        try {
            Transaction unit(c);
            c.exec("insert into dw (dh, mc) values ('04', '条')");
            QVERIFY(server.restart());
            units.updateBatch();
            unit.commit();
            QFAIL("the save went through a dead session");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.category(), ErrorCategory::ConnectionLost);
            QVERIFY2(e.message().startsWith(userMessage(ErrorCategory::ConnectionLost)), qPrintable(e.message()));
        }
        QVERIFY(!c.inTransaction());
        QCOMPARE(units.pendingChangeCount(), 2);

        // The next attempt works, and the failed unit left nothing behind.
        VESTRA_TRY(units.updateBatch());
        QCOMPARE(units.pendingChangeCount(), 0);
        QStringList names;
        QSqlQuery q = c.exec("select dh, mc from dw order by dh");
        while (q.next())
            names << q.value(0).toString() + q.value(1).toString();
        QCOMPARE(names, QStringList({"01个", "02双", "03套"}));
    }
};

// While the server is away every statement, and every unit of work, fails
// with the lost-connection message (never the words of a first connection
// attempt, nor only the client library's English); once it is back the
// session is set up as at the start: quoting, lock waits, the pinned clock.
void TestReconnect::serverStillAway()
{
    ThrowawayServer server;
    VESTRA_REQUIRE_THROWAWAY_SERVER(server);
    {
        Connection admin(server.connectionString(QStringLiteral("postgres")));
        VESTRA_TRY(admin.open(); admin.exec("create database shop"));
    }
    Connection c(server.connectionString(QStringLiteral("shop")));
    VESTRA_TRY(c.open(); c.installSupport());
    VESTRA_TRY(c.exec("create table dw (dh varchar(6) not null, mc varchar(20), primary key (dh))"));
    Clock::pin(QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    const auto unpin = qScopeGuard([] { Clock::unpin(); });
    VESTRA_TRY(c.exec("select getdate()"));

    QVERIFY(server.stop());
    const QList<std::function<void()>> actions{
        [&] { c.exec("select count(*) from dw"); },
        [&] { c.exec("insert into dw (dh, mc) values ('01', '件')"); },
        [&] {
            Transaction unit(c);
            c.exec("insert into dw (dh, mc) values ('01', '件')");
            unit.commit();
        },
        [&] { c.exec("select count(*) from dw"); }, // a second attempt, still away
    };
    for (const auto &action : actions) {
        try {
            action();
            QFAIL("a statement went through while the server was stopped");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.category(), ErrorCategory::ConnectionLost);
            QVERIFY2(e.message().startsWith(lostConnectionMessage() + QLatin1Char('\n')), qPrintable(e.message()));
            QVERIFY2(!e.serverText().isEmpty(), "the client library's words are kept below for support");
        }
        QVERIFY(!c.inTransaction());
    }

    QVERIFY(server.start());
    QString quoting, lockWait, jit, workMem;
    QDateTime now;
    VESTRA_TRY({
        QSqlQuery q = c.exec("select current_setting('standard_conforming_strings'), current_setting('lock_timeout'), "
                             "current_setting('jit'), current_setting('work_mem')");
        QVERIFY(q.next());
        quoting = q.value(0).toString();
        lockWait = q.value(1).toString();
        jit = q.value(2).toString();
        workMem = q.value(3).toString();
        QSqlQuery clock = c.exec("select getdate()");
        QVERIFY(clock.next());
        now = clock.value(0).toDateTime();
    });
    QCOMPARE(quoting, QStringLiteral("on"));
    QCOMPARE(lockWait, QStringLiteral("%1s").arg(kLockWaitSeconds));
    QCOMPARE(jit, QStringLiteral("off"));
    QCOMPARE(workMem, QStringLiteral("32MB"));
    QCOMPARE(now, QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
    VESTRA_TRY({
        Transaction unit(c);
        c.exec("insert into dw (dh, mc) values ('01', '件')");
        unit.commit();
    });
    QSqlQuery rows = c.exec("select count(*) from dw");
    QVERIFY(rows.next());
    QCOMPARE(rows.value(0).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
