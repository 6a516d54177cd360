#pragma once
#include "connection.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vestra::db {

// A column as the schema script declares it, in SQL Server types.
struct ColumnDef {
    QString name;
    bool quoted = false;      // written as "name" (a reserved word such as "default")
    QString type;             // lower case: varchar, nvarchar, char, bit, int, decimal, datetime…
    int length = 0;           // n of varchar(n), p of decimal(p,s)
    int scale = 0;
    bool notNull = false;
    bool identity = false;
    bool primaryKey = false;  // declared inline ("… primary key")
    QString defaultValue;     // the literal as written, empty when none

    bool isText() const;
    bool isDateTime() const { return type == QLatin1String("datetime") || type == QLatin1String("smalldatetime"); }
    QString declaredType() const; // "varchar(20)", "decimal(18,4)", "int"
    ColumnInfo info() const;
    QString sqlName() const; // the name as it must be written in a statement
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;
    const ColumnDef *column(const QString &name) const;
};

struct IndexDef {
    QString name;
    QString table;
    QStringList columns;
    bool unique = false;
};

// The tables and indexes of a schema script (database/schema.sql grammar).
struct SchemaDefinition {
    QList<TableDef> tables;
    QList<IndexDef> indexes;
    const TableDef *table(const QString &name) const;
    // Throws DatabaseError naming the statement it cannot read.
    static SchemaDefinition parse(const QString &script);
};

// Reads "create table …" in SQL Server syntax; nothing for another statement.
// Throws DatabaseError for a create table it cannot read.
std::optional<TableDef> parseCreateTable(const QString &statement);
std::optional<IndexDef> parseCreateIndex(const QString &statement);
// Reads one declared type ("varchar(20)", "decimal(18,4)"); nothing when unknown.
std::optional<ColumnDef> parseColumnType(const QString &name, const QString &declaredType);

// A script compiled into the program (schema.sql, seed.sql, dictionary.sql).
QString databaseScript(const QString &fileName);
// The parsed database/schema.sql, read once.
const SchemaDefinition &shippedSchema();

// Statements of the shipped rows with the line breaks filled in; the
// administrator's password is left NULL for the caller to bind.
QStringList shippedRowStatements();

} // namespace vestra::db
