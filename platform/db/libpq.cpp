#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>

namespace vestra::db {

// The libpq session under a connection of Qt's driver; null for another driver.
PGconn *pgConnectionOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// Asks the server to stop the statement the session is running, so that
// dropping a result read only in part does not first fetch all the rest.
void postgresCancelStatement(const QSqlDatabase &db)
{
    PGconn *connection = pgConnectionOf(db);
    if (!connection || PQtransactionStatus(connection) != PQTRANS_ACTIVE)
        return;
    if (PGcancel *cancel = PQgetCancel(connection)) {
        char error[256];
        PQcancel(cancel, error, int(sizeof error));
        PQfreeCancel(cancel);
    }
}

// True when the session is connected and waits for a statement, outside any
// transaction: a half-read result dropped after a cancel leaves it so.
bool postgresSessionIdle(const QSqlDatabase &db)
{
    PGconn *connection = pgConnectionOf(db);
    return connection && PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE;
}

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
