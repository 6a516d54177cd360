#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>

namespace vestra::db {

// True when the PostgreSQL session behind the connection is gone. With
// `readPending`, whatever the server sent meanwhile is read first without
// waiting: a server that shut down or restarted has said so (or closed the
// socket), which this notices before a statement is sent into the void.
bool postgresConnectionBroken(const QSqlDatabase &db, bool readPending)
{
    if (!db.isValid() || !db.driver())
        return false;
    const QVariant handle = db.driver()->handle();
    // Qt registers the handle under libpq's struct name.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return false;
    PGconn *connection = *static_cast<PGconn *const *>(handle.constData());
    if (!connection)
        return true;
    if (PQstatus(connection) == CONNECTION_BAD)
        return true;
    if (readPending && PQtransactionStatus(connection) == PQTRANS_IDLE) {
        // A server that shut down sends its farewell and then closes the
        // socket: the first read may only get the farewell, a later one the
        // end. Nothing waits here; a notice or a notification is left for
        // the driver.
        for (int attempt = 0; attempt < 3; ++attempt)
            if (PQconsumeInput(connection) == 0)
                return true;
        return PQstatus(connection) == CONNECTION_BAD;
    }
    return false;
}

} // namespace vestra::db
