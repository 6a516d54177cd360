// A PostgreSQL server that restarts under a running program: the session is
// reopened for the next statement, a unit of work that was open fails with a
// clear message, and the dataset's changes survive for the next save. The
// test starts and stops its own server; the shared one is never touched.
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "tests/support/testdb.h"

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vestra::db;

namespace {

// A TCP port nobody listens on now.
quint16 freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// A private PostgreSQL cluster in a temporary folder.
class ThrowawayServer {
public:
    ThrowawayServer()
    {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &version : versions)
            if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(version)))
                m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
        if (m_bin.isEmpty() || !m_dir.isValid())
            return;
        m_port = freePort();
        m_user = geteuid() == 0 ? QStringLiteral("postgres") : qEnvironmentVariable("USER");
        if (geteuid() == 0 && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir.path()}) != 0)
            return;
        m_ready = run(QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), m_user,
                                                 QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8")})
                  && start();
    }
    ~ThrowawayServer()
    {
        if (m_ready)
            stop();
    }
    bool isReady() const { return m_ready; }
    QString connectionString(const QString &database) const
    {
        return ConnectionString::postgres(QStringLiteral("127.0.0.1"), m_port, m_user, QString(), database);
    }
    bool start()
    {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                    QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path()),
                    QStringLiteral("start")});
    }
    bool stop()
    {
        return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("fast"),
                                              QStringLiteral("-w"), QStringLiteral("stop")});
    }
    bool restart() { return stop() && start(); }

private:
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    bool run(const QString &tool, const QStringList &arguments) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (geteuid() == 0)
            process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), m_bin + tool} + arguments);
        else
            process.start(m_bin + tool, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning("%s failed: %s", qPrintable(tool), process.readAll().constData());
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_user;
    quint16 m_port = 0;
    bool m_ready = false;
};

} // namespace

class TestReconnect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void survivesAServerRestart()
    {
        ThrowawayServer server;
        if (!server.isReady()) {
            // Under CI a missing server fails like every other PostgreSQL test.
            if (vestra::test::backendsRequired())
                QFAIL("CI is set but no private PostgreSQL server could be started (server programs missing?)");
            QSKIP("no PostgreSQL server programs to start a private server with");
        }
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

QTEST_GUILESS_MAIN(TestReconnect)
#include "tst_reconnect.moc"
