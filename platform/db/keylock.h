#pragma once
#include <QString>
#include <QStringList>

namespace vestra::db {

class Connection;

// Serialises units of work of several workstations that check something and
// then write on the strength of it ("this barcode is free", "no product uses
// this category"): a unit that takes the lock on a key waits for any other
// unit holding the same key to end, so its check sees that unit's writes.
// Locks are held until the open unit ends (commit or rollback); a unit must
// be open. Keys compare case-insensitively, as codes do.
//
// PostgreSQL: transaction-level advisory locks, taken in sorted order so two
// units never wait for each other. SQLite: the unit takes the database's
// write lock at once (SQLite has one writer at a time), so take the lock
// before anything is read in the unit.
void lockKeys(Connection &connection, const QString &scope, QStringList keys);

inline void lockKey(Connection &connection, const QString &scope, const QString &key)
{
    lockKeys(connection, scope, QStringList{key});
}

} // namespace vestra::db
