#pragma once
#include "connection.h"
#include "schemaloader.h"
#include "sqlrewriter.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace vestra::db {

// What differs between backends: statement translation, value literals,
// per-connection setup, the DDL of the schema and the catalog.
class Dialect {
public:
    virtual ~Dialect() = default;
    static std::unique_ptr<Dialect> create(Backend backend);

    virtual Backend backend() const = 0;

    // Splits the text into statements and rewrites each for this backend;
    // "create table" in SQL Server types becomes this backend's DDL.
    QStringList translate(const QString &sql, const SchemaFacts &facts) const;

    // Writes every `:name` parameter (outside literals) as a literal of its
    // value. Throws DatabaseError for a parameter not given.
    QString inlineParameters(const QString &sql, const QVariantMap &params) const;
    // A value as an SQL literal: text quoted, numbers plain, dates in the stored form.
    virtual QString literal(const QVariant &value) const;

    // DDL for a declared table: the table first, then anything it needs
    // (datetime triggers, column comments).
    virtual QStringList createTable(const TableDef &table) const = 0;
    QString createIndex(const IndexDef &index, const TableDef *table) const;
    // Objects every database of this backend needs before its tables.
    virtual QStringList installStatements() const { return {}; }

    // Called once after the connection opened.
    virtual void prepareConnection(QSqlDatabase &database) const { (void)database; }
    // The statement that passes the pinned clock to the server; empty when
    // getdate() reads the clock in this process.
    virtual QString clockStatement() const { return {}; }

    // One row per column: table, column, backend type, position in the
    // primary key (0 when not in it), declared type kept by the backend.
    virtual QString catalogQuery() const = 0;
    virtual ColumnInfo columnInfo(const QString &column, const QString &backendType,
                                  const QString &declaredType) const = 0;
};

} // namespace vestra::db
