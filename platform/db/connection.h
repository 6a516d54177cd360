#pragma once
#include "errors.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace vestra::db {

enum class Backend { SQLite, PostgreSQL, SqlServer };

// The `key=value;` connection string of a profile. Keys compare without case.
struct ConnectionString {
    static QMap<QString, QString> parse(const QString &text);
    static Backend backendOf(const QString &text);
    static QString sqlite(const QString &file);
    static QString postgres(const QString &host, int port, const QString &user,
                            const QString &password, const QString &database);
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
    QString type;   // the specified SQL type name, e.g. "varchar", "decimal", "datetime"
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

// One database connection over Qt Sql. Statements are written in the
// specification's SQL Server dialect and translated for the backend.
class Connection {
public:
    explicit Connection(const QString &connectionString);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Throws DatabaseError. A missing SQLite file is an error, never silently
    // created empty: check needsCreation() and call createDatabase() first.
    void open();
    void close();
    bool isOpen() const;
    Backend backend() const;
    QString connectionString() const;
    QSqlDatabase database() const;
    const Dialect &dialect() const;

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

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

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

private:
    QSqlQuery run(const QString &sql, const QVariantMap &params, bool forwardOnly);
    QList<CatalogTable> readCatalog() const;
    // What translation knows of the tables; reloaded after schema changes.
    const SchemaFacts &schemaFacts();

    struct Private;
    std::unique_ptr<Private> d;
};

// A unit of work. Opens a transaction only when none is open, commits in
// commit(), rolls back on destruction when commit() was not reached.
// Never rolls back a transaction it did not open.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    void commit();
    bool owns() const { return m_owns; }

private:
    Connection &m_connection;
    bool m_owns = false;
    bool m_done = false;
};

// Writes a value as a SQL literal: text quoted with single quotes doubled.
QString QuotedStr(const QString &text);

} // namespace vestra::db
