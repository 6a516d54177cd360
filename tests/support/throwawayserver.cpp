/*
 * Runs a private PostgreSQL cluster for tests and gives tests a way to make a session die on
 * write. The constructor finds the server programs, picks a free loopback port, creates a data
 * folder inside the temporary folder with initdb and starts the server. Every tool call goes
 * through run, which switches to the postgres account when the process is root. start and stop
 * keep m_running current, so the destructor stops only a running server. serveFixtures points
 * VESTRA_TEST_PG at this server, and the destructor puts the earlier value back.
 */
#include "throwawayserver.h"
#include "platform/db/connection.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vestra::test {

namespace {

// A TCP port nobody listens on now.
quint16 freePort()
{
    // Returns 0 when socket, bind or getsockname fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    // sin_port is zero from value-initialisation, so bind has the kernel assign an unused port,
    // which getsockname then reads back.
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

void dropSessionOnWrite(db::Connection &admin, const QString &table)
{
    // The function ends its own backend, so the session that fires it is cut off mid-statement;
    // the return of coalesce(new, old) keeps it a valid row trigger for insert, update and delete
    // alike.
    admin.execNative(QStringLiteral("create or replace function vestra_test_drop_session() returns trigger "
                                    "language plpgsql as $$ begin perform pg_terminate_backend(pg_backend_pid()); "
                                    "return coalesce(new, old); end $$"));
    // Without "or replace", create trigger fails if the table already has this trigger, so each
    // call needs a sessionsSurviveWrites before the next one on the same table.
    admin.execNative(QStringLiteral("create trigger vestra_test_drop_session before insert or update or delete on %1 "
                                    "for each row execute function vestra_test_drop_session()")
                         .arg(table));
}

void sessionsSurviveWrites(db::Connection &admin, const QString &table)
{
    // Only the trigger goes; the function stays, and "create or replace" lets a later
    // dropSessionOnWrite reuse it.
    admin.execNative(QStringLiteral("drop trigger if exists vestra_test_drop_session on %1").arg(table));
}

ThrowawayServer::ThrowawayServer()
{
    // The folders are sorted by name and the last one holding pg_ctl wins, so with 14 and 16
    // installed, 16 is used.
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &version : versions)
        if (QFileInfo::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/pg_ctl").arg(version)))
            m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(version);
    // m_ready stays false here, so isReady reports the server as unusable.
    if (m_bin.isEmpty() || !m_dir.isValid())
        return;
    m_port = freePort();
    // initdb refuses to run as root, so as root every tool runs as postgres, which must also own
    // the folder.
    m_user = geteuid() == 0 ? QStringLiteral("postgres") : qEnvironmentVariable("USER");
    if (geteuid() == 0 && QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir.path()}) != 0)
        return;
    // Ready only when initdb and the first start both succeed.
    m_ready = run(QStringLiteral("initdb"), {QStringLiteral("-D"), data(), QStringLiteral("-U"), m_user,
                                             QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8")})
              && start();
}

ThrowawayServer::~ThrowawayServer()
{
    // Restores the value saved by the first serveFixtures call.
    if (m_servesFixtures)
        qputenv("VESTRA_TEST_PG", m_sharedFixtureServer);
    if (m_running)
        stop();
}

void ThrowawayServer::serveFixtures()
{
    // Only the first call saves the old value, so a second call cannot save this server's own
    // string as the one to restore.
    if (!m_servesFixtures)
        m_sharedFixtureServer = qgetenv("VESTRA_TEST_PG");
    m_servesFixtures = true;
    qputenv("VESTRA_TEST_PG", connectionString(QStringLiteral("postgres")).toUtf8());
}

QString ThrowawayServer::connectionString(const QString &database) const
{
    return db::ConnectionString::postgres(QStringLiteral("127.0.0.1"), m_port, m_user, QString(), database);
}

bool ThrowawayServer::start()
{
    // -w waits until the server accepts connections, and -k puts its socket in the temporary
    // folder rather than the system's socket folder.
    m_running = run(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), data(), QStringLiteral("-w"), QStringLiteral("-l"),
                     m_dir.filePath(QStringLiteral("log")), QStringLiteral("-o"),
                     QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(m_port).arg(m_dir.path()),
                     QStringLiteral("start")});
    return m_running;
}

bool ThrowawayServer::stop()
{
    // On failure m_running stays true, so the destructor tries to stop the server again.
    const bool stopped = run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                                                        QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")});
    if (stopped)
        m_running = false;
    return stopped;
}

QString ThrowawayServer::data() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

bool ThrowawayServer::run(const QString &tool, const QStringList &arguments) const
{
    QProcess process;
    // Merging stdout and stderr puts all of the tool's output into the warning below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (geteuid() == 0)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), m_bin + tool} + arguments);
    else
        process.start(m_bin + tool, arguments);
    // Fails when the program cannot start, runs longer than 120 s, crashes or exits with a
    // non-zero code.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAll().constData());
        return false;
    }
    return true;
}

} // namespace vestra::test
