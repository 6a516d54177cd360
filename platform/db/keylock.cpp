#include "keylock.h"
#include "connection.h"
#include "errors.h"

namespace vestra::db {

void lockKeys(Connection &connection, const QString &scope, QStringList keys)
{
    if (!connection.inTransaction())
        throw DatabaseError(QStringLiteral("Keys can only be locked inside a unit of work."));
    if (connection.backend() == Backend::SQLite) {
        // A write that touches no row takes the file's write lock for the
        // rest of the transaction.
        connection.execNative(QStringLiteral("delete from xtcsb where 1=0"));
        return;
    }
    if (connection.backend() != Backend::PostgreSQL)
        return;
    for (QString &key : keys)
        key = scope.toLower() + QLatin1Char(':') + key.trimmed().toLower();
    keys.sort();
    keys.removeDuplicates();
    for (const QString &key : std::as_const(keys))
        connection.execNative(QStringLiteral("select pg_advisory_xact_lock(hashtext(") + QuotedStr(key)
                              + QStringLiteral("))"));
}

} // namespace vestra::db
