#pragma once
#include <QString>
#include <QTemporaryDir>

namespace vestra::test {

// A private PostgreSQL cluster in a temporary folder, for tests that stop
// and start a server under a running program; the shared one is never
// touched. Its superuser logs in without a password over TCP on 127.0.0.1.
class ThrowawayServer {
public:
    ThrowawayServer();
    ~ThrowawayServer();
    ThrowawayServer(const ThrowawayServer &) = delete;
    ThrowawayServer &operator=(const ThrowawayServer &) = delete;

    bool isReady() const { return m_ready; }
    QString connectionString(const QString &database) const;
    bool start();
    bool stop();
    bool restart() { return stop() && start(); }

private:
    QString data() const;
    bool run(const QString &tool, const QStringList &arguments) const;

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_user;
    quint16 m_port = 0;
    bool m_ready = false;
};

} // namespace vestra::test

// Skips a test that needs a private server when the server programs are
// missing; fails it when backends are required (CI).
#define VESTRA_REQUIRE_THROWAWAY_SERVER(server)                                                                    \
    do {                                                                                                           \
        if (!(server).isReady()) {                                                                                 \
            if (vestra::test::backendsRequired())                                                                  \
                QFAIL("CI is set but no private PostgreSQL server could be started (server programs missing?)");  \
            QSKIP("no PostgreSQL server programs to start a private server with");                                 \
        }                                                                                                          \
    } while (0)
