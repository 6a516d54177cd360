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

// PostgreSQL's vestra_div_even(a, b, n): a / b rounded to n places, halves to
// the even neighbour, 0 when b is 0 or NULL. SQLite registers the same
// function in C (sqlitefunctions.cpp).
inline constexpr char kPostgresDivEven[] =
    "create or replace function vestra_div_even(numeric, numeric, integer) returns numeric "
    "language sql immutable as $$ "
    "select case when $1 is null or $2 is null or $2 = 0 then 0::numeric else "
    "(select (q + case when 2 * abs(r) > abs($2) or (2 * abs(r) = abs($2) and mod(q, 2) <> 0) "
    "then sign(x) * sign($2) else 0 end) / (10::numeric ^ $3) "
    "from (select x, div(x, $2) as q, x - div(x, $2) * $2 as r from (select $1 * (10::numeric ^ $3) as x) a) b) end $$";

// amount / quantity rounded to `places`, halves to the even neighbour, 0 for
// a quantity of 0, as an SQL expression. SQLite has vestra_div_even in C; on
// PostgreSQL the same arithmetic is written inline, as a call of the SQL
// function per value costs more than the rest of a closing.
QString DivideEvenSql(Backend backend, const QString &amount, const QString &quantity, int places);

// A decimal column and the places its declared type keeps.
struct ScaledColumn {
    QString name;
    int scale = 0;
};

// SQLite keeps every digit of a REAL, PostgreSQL stores a value rounded to
// its column's declared scale (numeric(p,s), halves away from zero). These
// triggers, one after an insert and one after an update of any of the
// columns, round the row's values the way PostgreSQL does (vestra_scale),
// so the same documents leave the same values on both backends, whatever
// wrote them. They write only when a value is not already at its scale.
QStringList sqliteScaleTriggers(const QString &table, const QList<ScaledColumn> &columns);

// For an SQLite database made before the scale triggers: for every table of
// its catalog with decimal columns, the statements that round the stored
// values to their scales and create the triggers.
QStringList sqliteScaleUpgrade(Connection &connection);

// A column whose values are checked as they are written: a decimal(p,s)
// (length p, scale s) or a text of at most `length` characters (scale -1).
struct CheckedColumn {
    QString name;
    int length = 0;
    int scale = -1;
};
// The checked columns of a table, from its declared types.
QList<CheckedColumn> checkedColumns(const QList<ColumnInfo> &columns);

// SQLite takes any value in any column; PostgreSQL refuses a decimal beyond
// its declared precision and a text longer than its column. These triggers,
// before an insert and before an update of any of the columns, refuse the
// same rows on SQLite (vestra_check_row), with error codes the program
// reads as the same categories.
QStringList sqliteCheckTriggers(const QString &table, const QList<CheckedColumn> &columns);

// For an SQLite database made before the check triggers: the statements that
// create them for every table of its catalog.
QStringList sqliteCheckUpgrade(Connection &connection);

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
