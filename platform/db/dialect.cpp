/*
 * Turns the program's SQL Server-style schema and statements into SQLite or PostgreSQL SQL.
 * Dialect::create picks the backend's class. translate splits the text into statements: a create
 * table goes through that backend's createTable, and any other statement goes through SqlRewriter.
 * On SQLite, createTable also writes triggers that normalise datetime text, round decimals to
 * their scale and refuse out-of-range values; the upgrade functions add the same triggers to
 * existing databases from their catalog. PostgreSQL instead uses citext, check constraints, column
 * comments and the functions and operators from installStatements. inlineParameters and literal
 * write bound values into the statement text, and catalogQuery with columnInfo maps stored types
 * back to declared ones.
 */
#include "dialect.h"
#include "datetimetext.h"
#include "sqlitefunctions.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>

namespace vestra::db {

namespace {

// The declared type in upper case, e.g. VARCHAR(20); SQLite's columnInfo lower-cases it again
// before parsing.
QString upperDeclared(const ColumnDef &column)
{
    return column.declaredType().toUpper();
}

// A default written in the schema, with date texts in the stored form.
QString defaultClause(const ColumnDef &column)
{
    // No default written means no clause at all.
    if (column.defaultValue.isEmpty())
        return {};
    QString value = column.defaultValue;
    // Only a quoted default on a datetime column is normalised; an unquoted default such as a
    // function call, and a quoted text normalizeDateTime cannot read, stay exactly as written.
    if (column.isDateTime() && value.startsWith(QLatin1Char('\''))) {
        // The default is read as a string token to get its text, normalised to the stored form,
        // then quoted again.
        const SqlToken literal{SqlToken::String, value};
        if (const auto normalized = normalizeDateTime(literal.stringValue()))
            value = QuotedStr(*normalized);
    }
    return QStringLiteral(" default ") + value;
}

// True when the key is a single identity column. That column declares the key itself (inline on
// both backends), so keyClause must not add a second primary key constraint.
bool hasOwnKey(const TableDef &table)
{
    return table.primaryKey.size() == 1 && table.column(table.primaryKey.first())
        && table.column(table.primaryKey.first())->identity;
}

// A table-level key for every other case, e.g. key columns a and b give ",\n  primary key (a, b)"
// after the last column; no key gives nothing.
QString keyClause(const TableDef &table)
{
    if (table.primaryKey.isEmpty() || hasOwnKey(table))
        return {};
    QStringList names;
    for (const QString &key : table.primaryKey)
        names.append(table.column(key)->sqlName());
    return QStringLiteral(",\n  primary key (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The two types that carry precision and scale. The comparison is case-sensitive, so callers pass
// lower-case names.
bool isDecimal(const QString &type)
{
    return type == QLatin1String("decimal") || type == QLatin1String("numeric");
}

// ---------------------------------------------------------------------------

class SqliteDialect : public Dialect {
public:
    Backend backend() const override { return Backend::SQLite; }

    // Declared types keep the schema's SQL Server type for the catalog while giving the
    // storage class we want: VARCHAR(n) is TEXT, "NUMERIC REAL(p,s)" is REAL
    // (never NUMERIC affinity, which would store 5.0 as 5 and divide as
    // integers), "DATETIME TEXT" is TEXT in the form yyyy-mm-dd hh:mm:ss.
    static QString columnType(const ColumnDef &c)
    {
        // Identity is tested first: SQLite makes an autoincrement key only from an inline INTEGER
        // PRIMARY KEY, whatever the schema's integer type.
        if (c.identity)
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        // Unbounded text types have no length, so no declared length is kept; NOCASE makes
        // comparisons ignore case, as citext does on PostgreSQL.
        if (c.type == QLatin1String("text") || c.type == QLatin1String("ntext"))
            return QStringLiteral("TEXT COLLATE NOCASE");
        if (c.isText())
            return upperDeclared(c) + QStringLiteral(" COLLATE NOCASE");
        // e.g. decimal(18,2) becomes "NUMERIC REAL(18,2)", which columnInfo reads back as
        // decimal(18,2).
        if (isDecimal(c.type))
            return QStringLiteral("NUMERIC REAL(%1,%2)").arg(c.length).arg(c.scale);
        if (c.type == QLatin1String("money") || c.type == QLatin1String("float") || c.type == QLatin1String("real"))
            return QStringLiteral("REAL");
        if (c.isDateTime())
            return QStringLiteral("DATETIME TEXT");
        // Every other type (int, bit, smallint, bigint and so on) is stored as INTEGER.
        return QStringLiteral("INTEGER");
    }

    // The table comes first in the list, since each trigger after it names the table.
    QStringList createTable(const TableDef &table) const override
    {
        QStringList columns;
        QStringList dateColumns;
        QList<ScaledColumn> scaledColumns;
        for (const ColumnDef &c : table.columns) {
            QString line = QStringLiteral("  ") + c.sqlName() + QLatin1Char(' ') + columnType(c);
            // The identity column gets its value from SQLite when none is given, so it is left
            // without not null.
            if (c.notNull && !c.identity)
                line += QStringLiteral(" not null");
            line += defaultClause(c);
            columns.append(line);
            if (c.isDateTime())
                dateColumns.append(c.sqlName());
            // Scale triggers quote c.name themselves, while date triggers take sqlName.
            if (isDecimal(c.type))
                scaledColumns.append({c.name, c.scale});
        }
        QStringList out = {QStringLiteral("create table ") + table.name + QStringLiteral(" (\n")
                           + columns.join(QStringLiteral(",\n")) + keyClause(table) + QStringLiteral("\n)")};
        if (!dateColumns.isEmpty()) {
            out.append(dateTrigger(table.name, dateColumns, QStringLiteral("insert")));
            out.append(dateTrigger(table.name, dateColumns, QStringLiteral("update of ") + dateColumns.join(QStringLiteral(", "))));
        }
        out += sqliteScaleTriggers(table.name, scaledColumns);
        // The check triggers are chosen from ColumnInfo so the same checkedColumns serves
        // sqliteCheckUpgrade, which only has the catalog.
        QList<ColumnInfo> infos;
        for (const ColumnDef &c : table.columns)
            infos.append(c.info());
        out += sqliteCheckTriggers(table.name, checkedColumns(infos));
        return out;
    }

    // Whatever writes a datetime (a statement, a bound value, a dataset), the
    // stored text is yyyy-mm-dd hh:mm:ss, so text comparison orders dates;
    // text that is no date is refused, as SQL Server refuses it.
    static QString dateTrigger(const QString &table, const QStringList &columns, const QString &event)
    {
        // The when clause fires only if some column's text is not already in stored form; after
        // the trigger's own update every value is, so if that update fires the trigger again it
        // does nothing.
        QStringList changed;
        QStringList invalid;
        QStringList assignments;
        for (const QString &c : columns) {
            changed.append(QStringLiteral("new.%1 is not vestra_datetime(new.%1)").arg(c));
            // NULL stays NULL; only a non-null value vestra_datetime cannot read aborts the
            // statement.
            invalid.append(QStringLiteral("(new.%1 is not null and vestra_datetime(new.%1) is null)").arg(c));
            assignments.append(QStringLiteral("%1 = vestra_datetime(%1)").arg(c));
        }
        // Only the first word of the event is kept, so "update of a, b" gives
        // vestra_datetime_T_update and insert gives vestra_datetime_T_insert.
        const QString name = QStringLiteral("vestra_datetime_%1_%2").arg(table, event.section(QLatin1Char(' '), 0, 0));
        // The raise runs before the update, so an unreadable value aborts the statement before
        // anything is rewritten; the update rewrites only the changed row, found by rowid.
        return QStringLiteral("create trigger %1 after %2 on %3 when %4 begin\n"
                              "  select raise(abort, 'Conversion failed when converting a datetime from character string in %3.') where %5;\n"
                              "  update %3 set %6 where rowid = new.rowid;\n"
                              "end")
            .arg(name, event, table, changed.join(QStringLiteral(" or ")), invalid.join(QStringLiteral(" or ")),
                 assignments.join(QStringLiteral(", ")));
    }

    void prepareConnection(QSqlDatabase &database) const override { prepareSqliteConnection(database); }

    QString catalogQuery() const override
    {
        // Every user table and its columns in creation order. The escape clause is needed because
        // _ is a LIKE wildcard; it keeps only names starting "sqlite_" out. pk is the 1-based key
        // position or 0. The declared-type column is empty because p.type already holds the type
        // as declared.
        return QStringLiteral("select m.name, p.name, p.type, p.pk, '' from sqlite_master m "
                              "join pragma_table_info(m.name) p "
                              "where m.type = 'table' and m.name not like 'sqlite!_%' escape '!' "
                              "order by m.rowid, p.cid");
    }

    ColumnInfo columnInfo(const QString &column, const QString &backendType, const QString &) const override
    {
        // Reverses columnType: "integer" gives int, "numeric real(18,2)" gives decimal(18,2) (the
        // prefix is 12 characters), "datetime text" gives datetime; others such as varchar(20) are
        // parsed as they are.
        const QString type = backendType.toLower();
        QString declared = type;
        if (type == QLatin1String("integer"))
            declared = QStringLiteral("int");
        else if (type.startsWith(QLatin1String("numeric real")))
            declared = QStringLiteral("decimal") + type.mid(12);
        else if (type == QLatin1String("datetime text"))
            declared = QStringLiteral("datetime");
        if (const auto parsed = parseColumnType(column, declared))
            return parsed->info();
        // A type parseColumnType cannot read keeps the lower-cased backend type and the other
        // fields at their defaults.
        ColumnInfo info;
        info.name = column;
        info.type = type;
        return info;
    }
};

// ---------------------------------------------------------------------------

class PostgresDialect : public Dialect {
public:
    Backend backend() const override { return Backend::PostgreSQL; }

    static QString columnType(const ColumnDef &c)
    {
        // citext compares without case, as NOCASE does on SQLite; a text's length is enforced
        // separately by a check in createTable.
        if (c.isText())
            return QStringLiteral("citext");
        if (c.type == QLatin1String("bit") || c.type == QLatin1String("tinyint") || c.type == QLatin1String("smallint"))
            return QStringLiteral("smallint"); // a bit as smallint keeps "flag=1" working
        if (c.type == QLatin1String("bigint"))
            return QStringLiteral("bigint");
        // e.g. decimal(18,2) becomes numeric(18,2).
        if (c.type == QLatin1String("decimal") || c.type == QLatin1String("numeric"))
            return QStringLiteral("numeric(%1,%2)").arg(c.length).arg(c.scale);
        if (c.type == QLatin1String("money"))
            return QStringLiteral("numeric(19,4)");
        if (c.type == QLatin1String("float"))
            return QStringLiteral("double precision");
        if (c.type == QLatin1String("real"))
            return QStringLiteral("real");
        if (c.isDateTime())
            return QStringLiteral("timestamp");
        // Identity is only reached by int and other unlisted types; an identity smallint or bigint
        // gets its identity clause from createTable instead.
        if (c.identity)
            return QStringLiteral("integer generated by default as identity");
        return QStringLiteral("integer");
    }

    QStringList createTable(const TableDef &table) const override
    {
        QStringList columns;
        QStringList comments;
        for (const ColumnDef &c : table.columns) {
            QString line = QStringLiteral("  ") + c.sqlName() + QLatin1Char(' ') + columnType(c);
            // The int identity already has the clause from columnType, so it is added only to the
            // other types.
            if (c.identity && c.type != QLatin1String("int"))
                line += QStringLiteral(" generated by default as identity");
            // A length of 0 means unbounded, so no check is written.
            if (c.isText() && c.length > 0)
                line += QStringLiteral(" check (char_length(%1) <= %2)").arg(c.sqlName()).arg(c.length);
            if (c.notNull)
                line += QStringLiteral(" not null");
            line += defaultClause(c);
            // The single identity key is declared inline; every other key comes from keyClause
            // after the columns.
            if (hasOwnKey(table) && c.identity)
                line += QStringLiteral(" primary key");
            columns.append(line);
            // The declared type, so the catalog can report varchar(20) for a citext.
            comments.append(QStringLiteral("comment on column %1.%2 is %3")
                                .arg(table.name, c.sqlName(), QuotedStr(c.declaredType())));
        }
        // Two entries: the create table, then every column comment as one text joined by
        // semicolons.
        return {QStringLiteral("create table ") + table.name + QStringLiteral(" (\n") + columns.join(QStringLiteral(",\n"))
                    + keyClause(table) + QStringLiteral("\n)"),
                comments.join(QStringLiteral(";\n"))};
    }

    QStringList installStatements() const override
    {
        // The citext extension comes first, because the operator functions below take citext
        // arguments.
        QStringList out = {
            QStringLiteral("create extension if not exists citext"),
            // getdate() reads the clock a test pinned through the session setting
            // vestra.now, otherwise the start of the statement, as SQL Server does.
            QStringLiteral("create or replace function getdate() returns timestamp language sql stable as $$ "
                           "select coalesce(nullif(current_setting('vestra.now', true), '')::timestamp, "
                           "date_trunc('second', statement_timestamp()::timestamp)) $$"),
            QStringLiteral("create or replace function isnull(anycompatible, anycompatible) returns anycompatible "
                           "language sql immutable as $$ select coalesce($1, $2) $$"),
            // Round(x, n) of a floating-point value, which PostgreSQL only rounds as numeric.
            QStringLiteral("create or replace function round(double precision, integer) returns numeric "
                           "language sql immutable as $$ select round($1::numeric, $2) $$"),
            // vestra_div_even(a, b, n): a / b rounded to n places, halves to
            // the even neighbour, 0 when b is 0 (the closing's average prices).
            QString::fromUtf8(kPostgresDivEven),
            // len() does not count trailing blanks.
            QStringLiteral("create or replace function len(text) returns integer language sql immutable as $$ "
                           "select char_length(rtrim($1)) $$"),
        };
        // SQL Server compares a character column with a number ("checkflag=1");
        // compare them as text, as SQLite does with its column affinity.
        struct Op { const char *op; const char *name; const char *commutator; };
        // Each operator's mirror, e.g. a < b is b > a, so PostgreSQL can swap the operands of a
        // comparison.
        const Op ops[] = {{"=", "eq", "="}, {"<>", "ne", "<>"}, {"<", "lt", ">"},
                          {">", "gt", "<"}, {"<=", "le", ">="}, {">=", "ge", "<="}};
        // The operators are created inside one DO block because create operator has no "if not
        // exists"; the pg_operator lookup lets the install run again on a database that has them.
        QString operators = QStringLiteral("do $do$ begin\n");
        // Two number types by six operators by two operand orders: 24 functions and 24 operators.
        for (const char *number : {"integer", "numeric"}) {
            for (const Op &op : ops) {
                const QString n = QString::fromLatin1(number);
                // e.g. vestra_citext_eq_integer(citext, integer) turns the number into citext, so
                // checkflag = 1 compares '1' as text without case.
                out.append(QStringLiteral("create or replace function vestra_citext_%1_%2(citext, %2) returns boolean "
                                          "language sql immutable as $$ select $1 %3 $2::text::citext $$")
                               .arg(QLatin1String(op.name), n, QLatin1String(op.op)));
                // The mirror function, named with the number first, e.g. vestra_integer_eq_citext.
                out.append(QStringLiteral("create or replace function vestra_%2_%1_citext(%2, citext) returns boolean "
                                          "language sql immutable as $$ select $1::text::citext %3 $2 $$")
                               .arg(QLatin1String(op.name), n, QLatin1String(op.op)));
                for (bool textFirst : {true, false}) {
                    const QString left = textFirst ? QStringLiteral("citext") : n;
                    const QString right = textFirst ? n : QStringLiteral("citext");
                    const QString function = textFirst ? QStringLiteral("vestra_citext_%1_%2").arg(QLatin1String(op.name), n)
                                                       : QStringLiteral("vestra_%2_%1_citext").arg(QLatin1String(op.name), n);
                    operators += QStringLiteral(
                                     "  if not exists (select 1 from pg_operator where oprname = '%1' "
                                     "and oprleft = '%2'::regtype and oprright = '%3'::regtype) then\n"
                                     "    create operator %1 (leftarg = %2, rightarg = %3, function = %4, commutator = %5);\n"
                                     "  end if;\n")
                                     .arg(QLatin1String(op.op), left, right, function, QLatin1String(op.commutator));
                }
            }
        }
        operators += QStringLiteral("end $do$");
        out.append(operators);
        return out;
    }

    // Every session: a backslash is an ordinary character in a quoted text
    // (QuotedStr doubles only the quote, whatever the server's default is),
    // a row another workstation holds is waited for a few seconds only, and
    // no statement is compiled just in time: the large reports and month-end
    // statements spent seconds compiling and gained nothing from it. A year
    // summary groups a million lines: with the server's default 4 MB of sort
    // and hash memory it spilled to disk and took twice as long.
    void prepareConnection(QSqlDatabase &database) const override
    {
        // Each setting runs as its own query; the first one that fails throws with the failing
        // setting as its statement.
        const QStringList settings = {QStringLiteral("set standard_conforming_strings = on"),
                                      QStringLiteral("set lock_timeout = '%1s'").arg(kLockWaitSeconds),
                                      QStringLiteral("set jit = off"),
                                      QStringLiteral("set work_mem = '32MB'")};
        for (const QString &setting : settings) {
            QSqlQuery set(database);
            if (!set.exec(setting))
                throw databaseError(ErrorCategory::Other, set.lastError().databaseText().trimmed(), setting,
                                    QStringLiteral("无法设置数据库连接。"));
        }
    }

    QString clockStatement() const override
    {
        // Unpinned, the value is empty, which getdate()'s nullif turns into NULL so the statement
        // time is used; false makes the setting last for the session.
        const QString value = Clock::isPinned() ? Clock::now().toString(QString::fromLatin1(kDateTimeFormat)) : QString();
        return QStringLiteral("select set_config('vestra.now', %1, false)").arg(QuotedStr(value));
    }

    QString literal(const QVariant &value) const override
    {
        // PostgreSQL gets bytes through decode(..., 'hex') instead of the base class's X'..' form;
        // a null byte array still goes to the base class and becomes NULL.
        if (value.typeId() == QMetaType::QByteArray && !value.isNull())
            return QStringLiteral("decode('%1', 'hex')").arg(QString::fromLatin1(value.toByteArray().toHex()));
        return Dialect::literal(value);
    }

    QString catalogQuery() const override
    {
        // The key position comes from the primary index's column list numbered with ordinality
        // (1-based, 0 when not in it); the declared type comes from the column comment createTable
        // wrote. Only ordinary and partitioned tables of the current schema are listed, without
        // system or dropped columns.
        return QStringLiteral(
            "select c.relname, a.attname, format_type(a.atttypid, a.atttypmod), "
            "coalesce((select k.position from pg_index i, unnest(i.indkey::int2[]) with ordinality as k(attnum, position) "
            "where i.indrelid = c.oid and i.indisprimary and k.attnum = a.attnum), 0), "
            "coalesce(col_description(c.oid, a.attnum), '') "
            "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
            "join pg_attribute a on a.attrelid = c.oid "
            "where c.relkind in ('r', 'p') and n.nspname = current_schema() and a.attnum > 0 and not a.attisdropped "
            "order by c.oid, a.attnum");
    }

    ColumnInfo columnInfo(const QString &column, const QString &backendType, const QString &declaredType) const override
    {
        // The comment is used as the declared type when present. Otherwise the type is derived:
        // citext gives varchar without a length, character varying(20) gives varchar(20),
        // numeric(18,2) gives decimal(18,2), any timestamp gives datetime and double precision
        // gives float.
        QString declared = declaredType;
        if (declared.isEmpty()) {
            static const QRegularExpression varying(QStringLiteral("^character varying\\((\\d+)\\)$"));
            const auto m = varying.match(backendType);
            if (backendType == QLatin1String("citext"))
                declared = QStringLiteral("varchar");
            else if (m.hasMatch())
                declared = QStringLiteral("varchar(%1)").arg(m.captured(1));
            else if (backendType.startsWith(QLatin1String("numeric")))
                declared = QStringLiteral("decimal") + backendType.mid(7);
            else if (backendType.startsWith(QLatin1String("timestamp")))
                declared = QStringLiteral("datetime");
            else if (backendType == QLatin1String("double precision"))
                declared = QStringLiteral("float");
            else
                declared = backendType;
        }
        if (const auto parsed = parseColumnType(column, declared))
            return parsed->info();
        ColumnInfo info;
        info.name = column;
        info.type = backendType;
        return info;
    }
};

bool isCreateTable(const QString &statement)
{
    // Case-insensitive, after any leading blanks; \b rejects a word that only begins with "table".
    static const QRegularExpression pattern(QStringLiteral("^\\s*create\\s+table\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(statement).hasMatch();
}

} // namespace

namespace {

// "vestra_off_scale(a, 2, b, 3, …)", one call per row (a function takes at
// most 100 arguments, so 40 columns to a call), the columns read through
// `row` ("new." or nothing).
QString offScale(const QList<ScaledColumn> &columns, const QString &row)
{
    // e.g. columns a (scale 2) and b (scale 3) with row "new." give vestra_off_scale(new."a", 2,
    // new."b", 3). Two arguments per column make 80 arguments per call; 90 columns give three
    // calls joined by " or ".
    QStringList calls;
    for (qsizetype first = 0; first < columns.size(); first += 40) {
        QStringList arguments;
        for (const ScaledColumn &c : columns.mid(first, 40))
            arguments.append(QStringLiteral("%1\"%2\", %3").arg(row, c.name).arg(c.scale));
        calls.append(QStringLiteral("vestra_off_scale(") + arguments.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return calls.join(QStringLiteral(" or "));
}

// "a = vestra_scale(a, 2), …"
QString scaledAssignments(const QList<ScaledColumn> &columns)
{
    // Every listed column is assigned, including those already at their scale.
    QStringList out;
    for (const ScaledColumn &c : columns)
        out.append(QStringLiteral("\"%1\" = vestra_scale(\"%1\", %2)").arg(c.name).arg(c.scale));
    return out.join(QStringLiteral(", "));
}

} // namespace

QStringList sqliteScaleTriggers(const QString &table, const QList<ScaledColumn> &columns)
{
    // No decimal columns means no triggers.
    if (columns.isEmpty())
        return {};
    QStringList names;
    for (const ScaledColumn &c : columns)
        names.append(QLatin1Char('"') + c.name + QLatin1Char('"'));
    // The when clause keeps a row already at scale untouched, and the rounded row the update
    // leaves no longer matches it if that update fires the update trigger again.
    const auto trigger = [&](const QString &event, const QString &suffix) {
        return QStringLiteral("create trigger vestra_scale_%1_%2 after %3 on %1 when %4 begin\n"
                              "  update %1 set %5 where rowid = new.rowid;\n"
                              "end")
            .arg(table, suffix, event, offScale(columns, QStringLiteral("new.")), scaledAssignments(columns));
    };
    return {trigger(QStringLiteral("insert"), QStringLiteral("insert")),
            trigger(QStringLiteral("update of ") + names.join(QStringLiteral(", ")), QStringLiteral("update"))};
}

// For a table with decimal columns: drop the scale triggers if present, round the stored values,
// then create the triggers. The where clause has no row prefix, so it reads the table's own
// columns and touches only rows with a value off its scale.
QStringList sqliteScaleUpgrade(Connection &connection)
{
    QStringList out;
    for (const CatalogTable &table : connection.catalog()) {
        QList<ScaledColumn> columns;
        for (const ColumnInfo &c : table.columns)
            if (isDecimal(c.type))
                columns.append({c.name, c.scale});
        if (columns.isEmpty())
            continue;
        out.append(QStringLiteral("drop trigger if exists vestra_scale_%1_insert").arg(table.name));
        out.append(QStringLiteral("drop trigger if exists vestra_scale_%1_update").arg(table.name));
        out.append(QStringLiteral("update %1 set %2 where %3").arg(table.name, scaledAssignments(columns), offScale(columns, {})));
        out += sqliteScaleTriggers(table.name, columns);
    }
    return out;
}

QList<CheckedColumn> checkedColumns(const QList<ColumnInfo> &columns)
{
    QList<CheckedColumn> out;
    for (const ColumnInfo &c : columns) {
        // Lower-cased, so the catalog's spelling of a type does not matter; text, ntext and a
        // length of 0 are never checked.
        const QString type = c.type.toLower();
        if (isDecimal(type) && c.length > 0)
            out.append({c.name, c.length, c.scale});
        else if ((type == QLatin1String("varchar") || type == QLatin1String("nvarchar") || type == QLatin1String("char")
                  || type == QLatin1String("nchar"))
                 && c.length > 0)
            out.append({c.name, c.length, -1});
    }
    return out;
}

QStringList sqliteCheckTriggers(const QString &table, const QList<CheckedColumn> &columns)
{
    if (columns.isEmpty())
        return {};
    QStringList names;
    QStringList calls; // a function takes at most 100 arguments: 33 columns to a call
    // Three arguments per column, so 33 columns make 99; e.g. 70 columns give three calls of 33,
    // 33 and 4 columns, each its own select in the trigger body.
    for (qsizetype first = 0; first < columns.size(); first += 33) {
        QStringList arguments;
        for (const CheckedColumn &c : columns.mid(first, 33))
            arguments.append(QStringLiteral("new.\"%1\", %2, %3").arg(c.name).arg(c.length).arg(c.scale));
        calls.append(QStringLiteral("  select vestra_check_row(") + arguments.join(QStringLiteral(", ")) + QStringLiteral(");\n"));
    }
    for (const CheckedColumn &c : columns)
        names.append(QLatin1Char('"') + c.name + QLatin1Char('"'));
    const auto trigger = [&](const QString &event, const QString &suffix) {
        // A before trigger, so a refused row is never written.
        return QStringLiteral("create trigger vestra_check_%1_%2 before %3 on %1 begin\n%4end")
            .arg(table, suffix, event, calls.join(QString()));
    };
    return {trigger(QStringLiteral("insert"), QStringLiteral("insert")),
            trigger(QStringLiteral("update of ") + names.join(QStringLiteral(", ")), QStringLiteral("update"))};
}

// Unlike the scale upgrade, this runs for every table: old check triggers are dropped even when no
// checked column remains, and then nothing is created for that table.
QStringList sqliteCheckUpgrade(Connection &connection)
{
    QStringList out;
    for (const CatalogTable &table : connection.catalog()) {
        out.append(QStringLiteral("drop trigger if exists vestra_check_%1_insert").arg(table.name));
        out.append(QStringLiteral("drop trigger if exists vestra_check_%1_update").arg(table.name));
        out += sqliteCheckTriggers(table.name, checkedColumns(table.columns));
    }
    return out;
}

std::unique_ptr<Dialect> Dialect::create(Backend backend)
{
    switch (backend) {
    case Backend::SQLite:
        return std::make_unique<SqliteDialect>();
    case Backend::PostgreSQL:
        return std::make_unique<PostgresDialect>();
    // SQL Server leaves the switch and reaches the throw.
    case Backend::SqlServer:
        break;
    }
    throw DatabaseError(QStringLiteral("不支持 SQL Server 连接（Provider=SQLOLEDB），"
                                       "请使用 Provider=SQLite 或 Provider=PostgreSQL。"));
}

QStringList Dialect::translate(const QString &sql, const SchemaFacts &facts) const
{
    QStringList out;
    for (const QString &statement : splitSqlStatements(sql)) {
        // A create table that parseCreateTable cannot read goes to the rewriter like any other
        // statement; one readable create table may give several statements.
        if (isCreateTable(statement)) {
            if (auto table = parseCreateTable(statement)) {
                out += createTable(*table);
                continue;
            }
        }
        out.append(SqlRewriter(statement, backend(), facts).result());
    }
    return out;
}

QString Dialect::inlineParameters(const QString &sql, const QVariantMap &params) const
{
    // Without parameters or a colon the text is returned unchanged.
    if (params.isEmpty() || !sql.contains(QLatin1Char(':')))
        return sql;
    const QList<SqlToken> tokens = tokenizeSql(sql);
    QString out;
    out.reserve(sql.size());
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const SqlToken &t = tokens.at(i);
        // A parameter is a ':' symbol token followed by a word token; the tokenizer keeps quoted
        // text as one token, so a colon inside a literal is not taken for one.
        if (t.isSymbol(QLatin1StringView(":")) && i + 1 < tokens.size() && tokens.at(i + 1).kind == SqlToken::Word) {
            const QString name = tokens.at(i + 1).text;
            auto it = params.constFind(name);
            if (it == params.constEnd()) {
                // No exact match: the first key equal to the name ignoring case, in the map's key
                // order.
                for (auto k = params.constBegin(); k != params.constEnd(); ++k) {
                    if (k.key().compare(name, Qt::CaseInsensitive) == 0) {
                        it = k;
                        break;
                    }
                }
            }
            if (it == params.constEnd())
                throw DatabaseError(QStringLiteral("参数 :%1 没有给出值。").arg(name), sql);
            out += literal(it.value());
            // Skips the name token, which the literal replaces together with the colon.
            ++i;
            continue;
        }
        out += t.text;
    }
    return out;
}

QString Dialect::literal(const QVariant &value) const
{
    // Invalid and null values are both written as NULL.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        // true becomes 1 and false 0.
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throw DatabaseError(QStringLiteral("无穷大或非数字的值不能保存。"));
        // The shortest text that reads back as the same double, e.g. 0.1 is written "0.1";
        // infinity and NaN throw above.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QString:
        return QuotedStr(value.toString());
    case QMetaType::QDate:
        // A date is written as midnight in the stored datetime form.
        return QuotedStr(value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
    case QMetaType::QDateTime:
        return QuotedStr(value.toDateTime().toString(QString::fromLatin1(kDateTimeFormat)));
    case QMetaType::QTime:
        return QuotedStr(value.toTime().toString(QStringLiteral("hh:mm:ss")));
    case QMetaType::QByteArray:
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(value.toByteArray().toHex()));
    default:
        break;
    }
    // Other types (a money Decimal, for instance) by their text: a plain
    // decimal number is written as a number, anything else as text.
    if (value.canConvert<QString>()) {
        static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
        const QString text = value.toString();
        // Only text matching -?digits(.digits)? goes out bare, e.g. "12.50"; "1e5" or "+3" is
        // quoted.
        return number.match(text).hasMatch() ? text : QuotedStr(text);
    }
    throw DatabaseError(QStringLiteral("类型为 %1 的值不能写入语句。")
                            .arg(QString::fromLatin1(value.typeName())));
}

QString Dialect::createIndex(const IndexDef &index, const TableDef *table) const
{
    // Statements sort NULL first, as SQL Server does (ascending "nulls first",
    // descending "nulls last"); PostgreSQL indexes keep that order so that an
    // index can deliver a sorted result, scanned forwards or backwards.
    const QString order = backend() == Backend::PostgreSQL ? QStringLiteral(" nulls first") : QString();
    QStringList names;
    for (const QString &column : index.columns) {
        // Without the table, or for a column it lacks, the name is used as given.
        const ColumnDef *c = table ? table->column(column) : nullptr;
        names.append((c ? c->sqlName() : column) + order);
    }
    // e.g. unique index ix on t (a) gives "create unique index ix on t (a nulls first)" on
    // PostgreSQL and the same without "nulls first" on SQLite.
    return QStringLiteral("create %1index %2 on %3 (%4)")
        .arg(index.unique ? QStringLiteral("unique ") : QString(), index.name, index.table, names.join(QStringLiteral(", ")));
}

QString DivideEvenSql(Backend backend, const QString &amount, const QString &quantity, int places)
{
    // The function is called only for a quantity that is not 0 (most of a
    // closing's are): it takes its arguments as exact decimals first.
    if (backend == Backend::SQLite)
        return QStringLiteral("(case when %2=0 then 0 else vestra_div_even(%1,%2,%3) end)").arg(amount, quantity).arg(places);
    // Ten to the power places, as text, e.g. places 2 gives "100".
    const QString scale = QStringLiteral("1") + QString(places, QLatin1Char('0'));
    const QString x = QStringLiteral("(cast(%1 as numeric)*%2)").arg(amount, scale);
    const QString b = QStringLiteral("cast(%1 as numeric)").arg(quantity);
    // x is the amount scaled to whole units, q the quotient truncated toward zero, r the remainder
    // with x's sign.
    const QString q = QStringLiteral("div(%1,%2)").arg(x, b);
    const QString r = QStringLiteral("(%1-%2*%3)").arg(x, q, b);
    // q moves one unit away from zero when the remainder is over half of b, or exactly half and q
    // is odd. E.g. places 0: 2.5/1 gives q 2, r 0.5, a tie with q even, so 2; 3.5/1 gives q 3,
    // odd, so 4. The amount and quantity texts appear several times in the result.
    return QStringLiteral("(case when %2=0 then 0 else (%1+case when 2*abs(%3)>abs(%2) or (2*abs(%3)=abs(%2) and "
                          "mod(%1,2)<>0) then sign(%4)*sign(%2) else 0 end)/%5 end)")
        .arg(q, b, r, x, scale);
}

} // namespace vestra::db
