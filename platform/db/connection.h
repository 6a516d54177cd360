#pragma once
#include "errors.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace vestra::db {

enum class Backend { SQLite, PostgreSQL, SqlServer };

// How long a statement waits for data another workstation has locked before
// it fails with ErrorCategory::LockTimeout (both backends).
inline constexpr int kLockWaitSeconds = 5;

// The server a PostgreSQL profile's "Data Source" names.
struct ServerAddress {
    QString host; // a name, an IPv4 or IPv6 address (no brackets), a socket folder, or empty
    int port = 0; // 0: not given (the server's default)
};

// The `key=value;` connection string of a profile. Keys compare without case.
struct ConnectionString {
    static QMap<QString, QString> parse(const QString &text);
    static Backend backendOf(const QString &text);
    static QString sqlite(const QString &file);
    // An IPv6 host is written in brackets when a port follows it.
    static QString postgres(const QString &host, int port, const QString &user,
                            const QString &password, const QString &database);
    // "host", "host:port", "[IPv6]:port", "[IPv6]", a bare IPv6 address or
    // a socket folder ("/run/postgresql"). Empty when the part after the
    // host is no port number (1 to 65535) or a bracket is left open.
    static std::optional<ServerAddress> serverAddress(const QString &dataSource);
};

// The one clock behind getdate() on every backend; tests pin it.
class Clock {
public:
    static QDateTime now();
    static void pin(const QDateTime &at);
    static void unpin();
    static bool isPinned();
    // Changes on every pin/unpin, so connections know when to pass the clock on.
    static quint64 generation();
};

// Column facts the windows read from the catalog (the old syscolumns/systypes).
struct ColumnInfo {
    QString name;
    QString type;   // the SQL Server type the schema declares, e.g. "varchar", "decimal", "datetime"
    int length = 0; // character length, or precision for numbers
    int scale = 0;
    int storedLength = 0; // bytes, as the old catalog's length column gave it (nvarchar(6) -> 12, int -> 4)
};

// A user table as the catalog lists it.
struct CatalogTable {
    QString name;
    QList<ColumnInfo> columns;
    QStringList primaryKey;
};

class Dialect;
struct SchemaFacts;
struct UpgradeStep;

// One database connection over Qt Sql. Statements are written in SQL Server's
// dialect, as the windows and reports hold them, and translated for the backend.
class Connection {
public:
    explicit Connection(const QString &connectionString);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Throws DatabaseError. A database of the program newer than it is
    // refused, an older one upgraded (checkSchemaVersion). A PostgreSQL session that breaks later (server
    // restart, network) is reopened before the next statement outside a unit
    // of work; a statement that only reads is run again at once. A missing SQLite file is an error, never silently
    // created empty: check needsCreation() and call createDatabase() first.
    void open();
    void close();
    bool isOpen() const;
    Backend backend() const;
    QString connectionString() const;
    QSqlDatabase database() const;
    const Dialect &dialect() const;
    // The numbered upgrade steps open() checks the database against (the
    // program's own unless set).
    void setUpgradeSteps(const QList<UpgradeStep> &steps);

    // Translates, writes the `:name` parameters in as literals and runs;
    // throws DatabaseError. Several statements separated by ";" all run; the
    // result is the last one's.
    QSqlQuery exec(const QString &sql, const QVariantMap &params = {});
    // As exec, for a result read once from first row to last (datasets): the
    // driver neither caches the rows read nor fetches the whole result first.
    QSqlQuery execForwardOnly(const QString &sql, const QVariantMap &params = {});
    // Number of rows an insert/update/delete touched.
    int execAffected(const QString &sql, const QVariantMap &params = {});
    // The statement as this backend runs it (several when it expands, joined by ";\n").
    QString translate(const QString &sql) const;
    // Runs text written in this backend's own SQL, untranslated (schema and
    // upgrade steps, catalog queries). Throws DatabaseError.
    QSqlQuery execNative(const QString &sql);

    // How many statements of this connection have written the table
    // (insert, update, delete, truncate, alter; a rolled-back transaction
    // counts once more). Caches of a table's rows compare it to know when
    // to read the table again.
    quint64 writeCount(const QString &table) const;

    // The whole transaction: begin refuses when one is open; commit and
    // rollback end it with every unit nested in it (their hooks run).
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Units of work (see Transaction): the outermost one is the transaction,
    // each nested one a savepoint. Depth 0 means no transaction.
    int unitDepth() const;
    // Names the innermost open unit, unique for the life of the connection;
    // 0 without a transaction.
    quint64 unitId() const;
    // Hooks of the innermost open unit. When that unit commits inside another
    // they move to the enclosing unit; `committed` runs when the outermost
    // unit commits, `rolledBack` when the unit they belong to by then rolls
    // back (the latest added runs first). Hooks must not throw. Without an
    // open unit, `committed` runs at once.
    void addUnitHooks(std::function<void()> committed, std::function<void()> rolledBack);
    // True while any connection of this program has a transaction open.
    static bool anyTransactionOpen();

    // Catalog: what the windows once read from sysobjects/syscolumns/systypes.
    QStringList userTables() const;
    bool hasTable(const QString &table) const;
    QStringList tablesWithColumn(const QString &column) const;
    QList<ColumnInfo> columns(const QString &table) const;
    QStringList primaryKey(const QString &table) const;

    // Creates what translated statements rely on, idempotently (PostgreSQL:
    // the citext extension and the SQL Server functions). createSchema does it too.
    void installSupport();

    // Creates every table and the shipped rows; refuses when the tables exist.
    // The administrator row gets the stored form of the password
    // (hashPassword), bound as a parameter.
    void createSchema(const QString &adminPasswordHash);

    // True when the connection names an SQLite file that does not exist yet.
    bool needsCreation() const;
    // Creates the SQLite file (or, on PostgreSQL, the tables in the existing
    // database), opens it and runs createSchema. Refuses an existing database.
    void createDatabase(const QString &adminPasswordHash);

    // Every user table with its columns and key, in creation order.
    QList<CatalogTable> catalog() const; // cached until this connection changes the schema

    // Selects left open while a dataset reads their rows as they are needed
    // (DataSet::setReadOnDemand). One on this very session (SQLite) is
    // finished, read to its end through `finish`, before a statement that
    // writes and before a transaction begins: the rows it has still to give
    // must be the ones it started on. Every one is finished before the
    // connection closes. `finish` removes it (removeOpenReader).
    int addOpenReader(std::function<void()> finish, bool sameSession);
    void removeOpenReader(int id);
    // PostgreSQL: a session of its own on the same database for one such
    // select (a query left open blocks every other statement of its session).
    // A session given back idle is kept for the next one.
    std::unique_ptr<Connection> takeReaderSession();
    void returnReaderSession(std::unique_ptr<Connection> session);

private:
    friend class Transaction;
    void beginUnit();
    void commitUnit();
    void rollbackUnit();
    void endTransaction(bool committed);
    QSqlQuery run(const QString &sql, const QVariantMap &params, bool forwardOnly);
    QSqlQuery runOnce(const QString &sql, const QVariantMap &params, bool forwardOnly);
    // Before a statement: reopens a PostgreSQL session that broke, unless a
    // unit of work was open on it (that unit fails); throws when not open.
    void ensureConnected(const QString &sql);
    void noteFailure(const DatabaseError &error);
    // Finishes the open readers (only those on this session unless closing).
    void finishReaders(bool all);
    QList<CatalogTable> readCatalog() const;
    // What translation knows of the tables; reloaded after schema changes.
    const SchemaFacts &schemaFacts();

    struct Private;
    std::unique_ptr<Private> d;
};

// A unit of work. The outermost unit opens the transaction; a unit opened
// inside another is a savepoint, so that when it fails it undoes exactly its
// own statements and the enclosing unit may go on. commit() ends the unit
// (the outermost one commits the transaction); a unit destroyed before
// commit() rolls back what it did, never more. Hooks (Connection::
// addUnitHooks, onCommit, onRollback) let the client follow: changes count as
// stored only when the outermost unit commits.
//
// No message box or modal window may run while a unit is open: ask first.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    // True for the outermost unit, the one that opened the transaction.
    bool owns() const { return m_depth == 1; }
    // Runs when the outermost unit commits (at once when this one is it).
    void onCommit(std::function<void()> hook);
    // Runs when this unit, or one around it after this one committed, rolls back.
    void onRollback(std::function<void()> hook);

private:
    Connection &m_connection;
    int m_depth = 0;
    quint64 m_serial = 0; // the transaction this unit belongs to
    bool m_done = false;
};

// Writes a value as a SQL literal: text quoted with single quotes doubled.
QString QuotedStr(const QString &text);
// Writes a name (a column alias built from a user's code) as a quoted
// identifier: double quotes around it, double quotes inside doubled, so any
// text stays one name on every backend.
QString QuotedName(const QString &name);

} // namespace vestra::db
