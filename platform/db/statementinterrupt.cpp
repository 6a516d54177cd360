/*
 * Captures, while the connection is open, what each backend needs to stop a running statement from
 * another thread. For PostgreSQL that is a libpq cancel request, and for SQLite it is the sqlite3
 * handle taken from the Qt driver. interrupt and disarm share one mutex, and disarm frees the
 * request and clears both pointers, so an interrupt after disarm finds nothing to act on.
 */
#include "statementinterrupt.h"
#include "connection.h"
#include <QSqlDriver>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace vestra::db {

PGconn *pgConnectionOf(const QSqlDatabase &db);

StatementInterrupt::StatementInterrupt(const Connection &connection)
{
    const QSqlDatabase db = connection.database();
    if (connection.backend() == Backend::PostgreSQL) {
        // libpq's cancel request is made in the session's thread and may be
        // sent from any other.
        if (PGconn *session = pgConnectionOf(db))
            m_postgres = PQgetCancel(session);
    } else if (connection.backend() == Backend::SQLite && db.driver()) {
        const QVariant handle = db.driver()->handle();
        // The driver handle is used only when the QVariant reports that it holds an sqlite3
        // pointer.
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_sqlite = *static_cast<sqlite3 *const *>(handle.constData());
    }
}

StatementInterrupt::~StatementInterrupt()
{
    disarm();
}

void StatementInterrupt::interrupt()
{
    QMutexLocker lock(&m_mutex);
    if (m_postgres) {
        char error[256];
        // PQcancel writes any failure text into this buffer, which is then ignored.
        PQcancel(static_cast<PGcancel *>(m_postgres), error, int(sizeof error));
    }
    if (m_sqlite)
        sqlite3_interrupt(static_cast<sqlite3 *>(m_sqlite));
}

void StatementInterrupt::disarm()
{
    QMutexLocker lock(&m_mutex);
    if (m_postgres)
        PQfreeCancel(static_cast<PGcancel *>(m_postgres));
    m_postgres = nullptr;
    m_sqlite = nullptr;
}

} // namespace vestra::db
