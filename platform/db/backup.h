#pragma once
#include <QString>
#include <functional>

namespace vestra::db {

class Connection;

// Whole-database backups, taken and restored through the connection the
// program works on (the old server's backup/restore statements).
//
// SQLite: a consistent copy of the open file through SQLite's online backup;
// a restore copies the backup back in one write transaction on the file.
// PostgreSQL: pg_dump / pg_restore and psql (Debian package
// postgresql-client) in their custom format, against the profile's
// database. A restore replaces the database's tables in one transaction
// with the profile's own role, which needs no right to create databases: one
// that fails, or whose program is killed, changes nothing. The client tools
// end with the program.
//
// Every failure says in Chinese what went wrong and names the file; only the
// PostgreSQL tools' own text may follow on the lines below, as detail.

// How far a backup or restore has got: `done` of `total` steps (pages on
// SQLite, tables on PostgreSQL; total 0 while unknown). Called on the
// caller's thread; the caller may let pending window events run in it.
using BackupProgress = std::function<void(int done, int total)>;

// Writes a backup of the connection's database to `file`, which must not
// exist. The file is readable by its owner only (it holds password hashes).
// A failed backup leaves nothing at `file`. Throws DatabaseError with the
// reason (the tool's or the library's own text below a Chinese sentence).
void backupDatabase(Connection &connection, const QString &file, const BackupProgress &progress = {});

// Checks that `file` is a backup of this program's database that this
// program can restore on the connection's backend; throws DatabaseError
// saying why not (not a backup, damaged, made by a newer program).
void checkBackupFile(Connection &connection, const QString &file);

// The number of other sessions on the connection's database: other
// workstations (and other connections of this program) on PostgreSQL; 0 on
// SQLite, where a busy file shows up as a lock instead.
int otherSessions(Connection &connection);

// Replaces the connection's database with the backup in `file`: checks the
// file, refuses while other sessions use the database (PostgreSQL),
// restores, and opens the connection afresh (an older backup is upgraded by
// the opening). On failure the database stays as it was and the connection
// works on it; throws DatabaseError. Both functions throw ConnectionLost
// when the server went away; the connection reconnects for its next
// statement once the server is back.
void restoreDatabase(Connection &connection, const QString &file, const BackupProgress &progress = {});

// Whether a file name is that of a backup being written, or one a killed or
// failed backup left behind; such a file is never a backup to restore.
bool isUnfinishedBackup(const QString &fileName);

// Removes what killed or failed backups left in `folder` among the files
// whose names start with `namePrefix` (the partial file and its journal). A
// backup still being written, here or on another workstation, keeps its file.
void removeUnfinishedBackups(const QString &folder, const QString &namePrefix);

} // namespace vestra::db
