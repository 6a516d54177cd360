#pragma once
#include <QMutex>

namespace vestra::db {

class Connection;

// Stops whatever statement a connection runs, from any thread: the
// connection works in one thread while another decides its result is no
// longer wanted. Made in the connection's own thread while it is open;
// `disarm` there before the connection closes.
class StatementInterrupt {
public:
    explicit StatementInterrupt(const Connection &connection);
    ~StatementInterrupt();
    StatementInterrupt(const StatementInterrupt &) = delete;
    StatementInterrupt &operator=(const StatementInterrupt &) = delete;

    // Any thread; does nothing once disarmed.
    void interrupt();
    void disarm();

private:
    QMutex m_mutex;
    void *m_postgres = nullptr; // libpq's cancel request
    void *m_sqlite = nullptr;   // the SQLite connection
};

} // namespace vestra::db
