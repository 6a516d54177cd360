#pragma once
#include <QString>
#include <QTemporaryDir>

namespace vestra::db {
class Connection;
}

namespace vestra::test {

// PostgreSQL: from now on the session that writes (inserts, updates or
// deletes) a row of `table` is ended by the server in the middle of that
// statement ("terminating connection due to administrator command"), exactly
// as when the server goes away under a save; the statements before it in the
// same transaction were sent and done. Until sessionsSurviveWrites. `admin`
// is another connection.
void dropSessionOnWrite(db::Connection &admin, const QString &table);
void sessionsSurviveWrites(db::Connection &admin, const QString &table);

// A private PostgreSQL cluster in a temporary folder, on a free loopback
// port, for tests that stop and start the server under a running program
// (the shared test server is never touched). Cheap: fsync off. Stopped and
// removed on destruction.
class ThrowawayServer {
public:
    ThrowawayServer();
    ~ThrowawayServer();
    ThrowawayServer(const ThrowawayServer &) = delete;
    ThrowawayServer &operator=(const ThrowawayServer &) = delete;

    // False when the server programs are missing or the cluster did not start.
    bool isReady() const { return m_ready; }
    // A connection string to one of its databases ("postgres" is always there).
    QString connectionString(const QString &database) const;
    bool start();
    // A fast shutdown: sessions are ended, as when a server is stopped.
    bool stop();
    bool restart() { return stop() && start(); }
    // The test fixtures' PostgreSQL databases go to this server (whatever
    // VESTRA_TEST_PG named) until it is destroyed.
    void serveFixtures();

private:
    QString data() const;
    bool run(const QString &tool, const QStringList &arguments) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_user;
    quint16 m_port = 0;
    bool m_ready = false;
    bool m_running = false;
    bool m_servesFixtures = false;
    QByteArray m_sharedFixtureServer;
};

} // namespace vestra::test

// Skips a test that needs a private server when the programs to start one are
// missing, and fails it under CI.
#define VESTRA_REQUIRE_THROWAWAY_SERVER(server)                                                      \
    do {                                                                                             \
        if (!(server).isReady()) {                                                                   \
            if (vestra::test::backendsRequired())                                                    \
                QFAIL("CI is set but no private PostgreSQL server could be started (server programs missing?)"); \
            QSKIP("no PostgreSQL server programs to start a private server with");                  \
        }                                                                                            \
    } while (0)
