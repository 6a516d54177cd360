/*
 * Reads the compiled-in SQL Server-style schema script into table, column and index definitions,
 * and serves the shipped scripts from Qt resources. Each statement is tokenized once into a
 * TokenCursor that holds only significant tokens. parseCreateTable and parseCreateIndex walk that
 * cursor, with readColumn reading one column declaration, and any construct they cannot read
 * throws DatabaseError carrying the statement. SchemaDefinition::parse splits a script into
 * statements and accepts only create table and create index. databaseScript registers the
 * resources once under a mutex before its first read, and shippedSchema parses schema.sql once
 * into a function-local static.
 */
#include "schemaloader.h"
#include "sqltokens.h"

#include <QFile>
#include <QMutex>

// The scripts live in the vestra_database static library; its resources must
// be registered explicitly or the linker may drop them.
static void initDatabaseResources()
{
    // Q_INIT_RESOURCE has to be invoked from the global namespace, which is why this wrapper sits
    // outside vestra::db; databaseScript calls it once before reading any resource.
    Q_INIT_RESOURCE(database);
}

namespace vestra::db {

namespace {

// The lower-case type names readColumn accepts; any other word in a column's type position fails
// the parse. The list is built once, on the first call, as a function-local static.
const QStringList &knownTypes()
{
    static const QStringList types = {
        QStringLiteral("varchar"), QStringLiteral("nvarchar"), QStringLiteral("char"), QStringLiteral("nchar"),
        QStringLiteral("text"), QStringLiteral("ntext"), QStringLiteral("bit"), QStringLiteral("tinyint"),
        QStringLiteral("smallint"), QStringLiteral("int"), QStringLiteral("integer"), QStringLiteral("bigint"),
        QStringLiteral("decimal"), QStringLiteral("numeric"), QStringLiteral("money"), QStringLiteral("float"),
        QStringLiteral("real"), QStringLiteral("datetime"), QStringLiteral("smalldatetime")};
    return types;
}

// The significant tokens of a statement, so the readers below need not skip blanks.
class TokenCursor {
public:
    // The raw statement is kept only for error messages. Blanks and comments are dropped here, so
    // every peek and take sees the next meaningful token.
    explicit TokenCursor(const QString &statement) : m_statement(statement)
    {
        for (const SqlToken &t : tokenizeSql(statement))
            if (t.isSignificant())
                m_tokens.append(t);
    }
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    // Looking past the end returns a default-constructed token instead of failing, so lookahead
    // checks such as isWord simply come out false at the end of a statement.
    const SqlToken &peek(qsizetype ahead = 0) const
    {
        static const SqlToken none;
        return m_pos + ahead < m_tokens.size() ? m_tokens.at(m_pos + ahead) : none;
    }
    // Unlike peek, running out of tokens is an error here: it throws through fail.
    SqlToken take()
    {
        if (atEnd())
            fail(QStringLiteral("unexpected end"));
        return m_tokens.at(m_pos++);
    }
    // takeWord and takeSymbol consume a token only on a match and leave the position unchanged
    // otherwise, so callers can try several alternatives in turn.
    bool takeWord(QLatin1StringView word)
    {
        if (!peek().isWord(word))
            return false;
        ++m_pos;
        return true;
    }
    bool takeSymbol(QLatin1StringView symbol)
    {
        if (!peek().isSymbol(symbol))
            return false;
        ++m_pos;
        return true;
    }
    void expectSymbol(QLatin1StringView symbol)
    {
        if (!takeSymbol(symbol))
            fail(QStringLiteral("expected \"%1\" but found \"%2\"").arg(symbol, peek().text));
    }
    // Accepts a bare word or a quoted name, then follows any dotted parts, so dbo.items yields
    // items.
    QString takeName()
    {
        SqlToken t = take();
        if (t.kind != SqlToken::Word && t.kind != SqlToken::QuotedName)
            fail(QStringLiteral("expected a name but found \"%1\"").arg(t.text));
        // dbo.name: keep the last part.
        while (takeSymbol(QLatin1StringView("."))) {
            t = take();
        }
        return t.name();
    }
    // Reads a bracketed, comma-separated list of at least one name, such as (ny, djlx, dh). An asc
    // or desc after a name is dropped, so (djrq desc) yields just djrq.
    QStringList takeNameList()
    {
        QStringList names;
        expectSymbol(QLatin1StringView("("));
        do {
            names.append(takeName());
            // "col asc/desc" in an index.
            if (peek().isWord(QLatin1StringView("asc")) || peek().isWord(QLatin1StringView("desc")))
                take();
        } while (takeSymbol(QLatin1StringView(",")));
        expectSymbol(QLatin1StringView(")"));
        return names;
    }
    // Every parse error ends here, so each DatabaseError carries the whole statement, both inside
    // its message and as its statement field.
    [[noreturn]] void fail(const QString &what) const
    {
        throw DatabaseError(QStringLiteral("无法读取数据库脚本中的语句（%1）：%2").arg(what, m_statement),
                            m_statement);
    }

private:
    QString m_statement;
    QList<SqlToken> m_tokens;
    // Index into m_tokens of the next token. Only take, takeWord and takeSymbol advance it.
    qsizetype m_pos = 0;
};

// Reads one column declaration, from its name through its constraints, and stops before the comma
// or closing bracket that ends it, which the caller consumes. Example: price decimal(18,4) not
// null default (0) gives type decimal, length 18, scale 4, notNull set and defaultValue 0.
ColumnDef readColumn(TokenCursor &in)
{
    ColumnDef column;
    // Only a name that starts with a double quote is marked quoted, so sqlName writes it back in
    // double quotes. A quoted name in any other form comes back bare.
    column.quoted = in.peek().kind == SqlToken::QuotedName && in.peek().text.startsWith(QLatin1Char('"'));
    column.name = in.takeName();
    const SqlToken type = in.take();
    // The type is lower-cased before the check, so VARCHAR and varchar both pass. A quoted type,
    // or one not in knownTypes, fails.
    column.type = type.text.toLower();
    if (type.kind != SqlToken::Word || !knownTypes().contains(column.type))
        in.fail(QStringLiteral("unknown type \"%1\"").arg(type.text));
    // integer is folded into int, so declaredType and info only ever see one spelling.
    if (column.type == QLatin1String("integer"))
        column.type = QStringLiteral("int");
    if (in.takeSymbol(QLatin1StringView("("))) {
        const SqlToken n = in.take();
        // max becomes length -1, which declaredType writes back as type(max). A second number
        // after a comma is the scale, as in decimal(18,4).
        if (n.kind == SqlToken::Word && n.isWord(QLatin1StringView("max")))
            column.length = -1;
        else
            column.length = n.text.toInt();
        if (in.takeSymbol(QLatin1StringView(",")))
            column.scale = in.take().text.toInt();
        in.expectSymbol(QLatin1StringView(")"));
    }
    if (column.type == QLatin1String("decimal") || column.type == QLatin1String("numeric")) {
        // A decimal or numeric without a precision gets 18 and keeps scale 0, so a bare decimal
        // reads back as decimal(18,0).
        if (column.length == 0)
            column.length = 18;
    }
    // Constraint words are read until the column's own end, because top-level commas and the
    // closing bracket belong to the enclosing list. Any word not handled below fails the parse.
    while (!in.atEnd() && !in.peek().isSymbol(QLatin1StringView(",")) && !in.peek().isSymbol(QLatin1StringView(")"))) {
        if (in.takeWord(QLatin1StringView("identity"))) {
            column.identity = true;
            // An identity seed and step, as in identity(1,1), are skipped and not kept.
            if (in.takeSymbol(QLatin1StringView("("))) {
                while (!in.takeSymbol(QLatin1StringView(")")))
                    in.take();
            }
        } else if (in.takeWord(QLatin1StringView("not"))) {
            if (!in.takeWord(QLatin1StringView("null")))
                in.fail(QStringLiteral("expected null after not"));
            column.notNull = true;
        } else if (in.takeWord(QLatin1StringView("null"))) {
            column.notNull = false;
        } else if (in.takeWord(QLatin1StringView("primary"))) {
            if (!in.takeWord(QLatin1StringView("key")))
                in.fail(QStringLiteral("expected key after primary"));
            column.primaryKey = true;
        } else if (in.takeWord(QLatin1StringView("collate"))) {
            in.take(); // case-insensitive on every backend anyway
        } else if (in.takeWord(QLatin1StringView("default"))) {
            // The default's text is rebuilt from its tokens, dropping blanks. It ends at a
            // top-level comma or closing bracket, or at a word once some value has been read, so
            // default 0 not null stops before not. Brackets are counted, so default (getdate()) is
            // read whole and then stripped to getdate().
            int depth = 0;
            QString value;
            while (!in.atEnd()) {
                const SqlToken &t = in.peek();
                if (depth == 0 && (t.isSymbol(QLatin1StringView(",")) || t.isSymbol(QLatin1StringView(")"))))
                    break;
                if (depth == 0 && t.kind == SqlToken::Word && !value.isEmpty())
                    break;
                if (t.isSymbol(QLatin1StringView("(")))
                    ++depth;
                if (t.isSymbol(QLatin1StringView(")")))
                    --depth;
                value += in.take().text;
            }
            // SQL Server writes defaults in parentheses: (0), ('1').
            while (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')))
                value = value.mid(1, value.size() - 2);
            column.defaultValue = value;
        } else {
            in.fail(QStringLiteral("unexpected \"%1\"").arg(in.peek().text));
        }
    }
    return column;
}

} // namespace

// The six character types. declaredType adds a length only to these.
bool ColumnDef::isText() const
{
    return type == QLatin1String("varchar") || type == QLatin1String("nvarchar") || type == QLatin1String("char")
        || type == QLatin1String("nchar") || type == QLatin1String("text") || type == QLatin1String("ntext");
}

// (max) is checked first, so varchar(max) never reaches the length branch. decimal and numeric
// always show precision and scale, as in decimal(18,4). Other character types show a positive
// length, and every other type is written bare.
QString ColumnDef::declaredType() const
{
    if (length == -1)
        return type + QStringLiteral("(max)");
    if (type == QLatin1String("decimal") || type == QLatin1String("numeric"))
        return QStringLiteral("%1(%2,%3)").arg(type).arg(length).arg(scale);
    if (length > 0 && isText())
        return QStringLiteral("%1(%2)").arg(type).arg(length);
    return type;
}

// storedLength is a byte size for each type: the character types count one byte per character and
// the n-types two, so nvarchar(20) gives 40 and nvarchar(max) stays -1. text and ntext count 16,
// and decimal steps by precision, so decimal(18,4) gives 9 and decimal(30,2) gives 17. Each type
// readColumn accepts falls into one branch.
ColumnInfo ColumnDef::info() const
{
    ColumnInfo info;
    info.name = name;
    info.type = type;
    info.length = length;
    info.scale = scale;
    if (type == QLatin1String("varchar") || type == QLatin1String("char"))
        info.storedLength = length;
    else if (type == QLatin1String("nvarchar") || type == QLatin1String("nchar"))
        info.storedLength = length < 0 ? -1 : 2 * length;
    else if (type == QLatin1String("text") || type == QLatin1String("ntext"))
        info.storedLength = 16;
    else if (type == QLatin1String("bit") || type == QLatin1String("tinyint"))
        info.storedLength = 1;
    else if (type == QLatin1String("smallint"))
        info.storedLength = 2;
    else if (type == QLatin1String("int") || type == QLatin1String("real") || type == QLatin1String("smalldatetime"))
        info.storedLength = 4;
    else if (type == QLatin1String("bigint") || type == QLatin1String("datetime") || type == QLatin1String("money")
             || type == QLatin1String("float"))
        info.storedLength = 8;
    else if (type == QLatin1String("decimal") || type == QLatin1String("numeric"))
        info.storedLength = length <= 9 ? 5 : length <= 19 ? 9 : length <= 28 ? 13 : 17;
    return info;
}

// Only names marked quoted by readColumn get their double quotes back.
QString ColumnDef::sqlName() const
{
    return quoted ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

// A case-insensitive linear search. The pointer refers into columns and becomes invalid after any
// change to that list.
const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns)
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The first case-insensitive match wins. parse refuses a second table of the same name, so a
// parsed schema holds at most one.
const TableDef *SchemaDefinition::table(const QString &tableName) const
{
    for (const TableDef &t : tables)
        if (t.name.compare(tableName, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Returns nullopt only when the first two tokens are not create table, so that
// SchemaDefinition::parse can try the next kind of statement. Once they match, any part it cannot
// read throws. Each entry of the list is either a primary key constraint, optionally named, or a
// column.
std::optional<TableDef> parseCreateTable(const QString &statement)
{
    TokenCursor in(statement);
    if (!in.peek().isWord(QLatin1StringView("create")) || !in.peek(1).isWord(QLatin1StringView("table")))
        return std::nullopt;
    in.take();
    in.take();
    TableDef table;
    table.name = in.takeName();
    in.expectSymbol(QLatin1StringView("("));
    do {
        // A constraint name is read and dropped. Only a following primary key is understood;
        // anything else is read as a column.
        if (in.peek().isWord(QLatin1StringView("constraint"))) {
            in.take();
            in.takeName();
        }
        if (in.takeWord(QLatin1StringView("primary"))) {
            if (!in.takeWord(QLatin1StringView("key")))
                in.fail(QStringLiteral("expected key after primary"));
            // clustered or nonclustered is skipped; only the column list is kept.
            if (in.takeWord(QLatin1StringView("clustered")) || in.takeWord(QLatin1StringView("nonclustered"))) {
            }
            table.primaryKey = in.takeNameList();
        } else {
            ColumnDef column = readColumn(in);
            table.columns.append(column);
        }
    } while (in.takeSymbol(QLatin1StringView(",")));
    in.expectSymbol(QLatin1StringView(")"));
    // Tokens after the closing bracket, such as a table option, fail the parse instead of being
    // ignored.
    if (!in.atEnd())
        in.fail(QStringLiteral("unexpected \"%1\" after the column list").arg(in.peek().text));
    if (table.columns.isEmpty())
        in.fail(QStringLiteral("a table needs columns"));

    // When no table-level key was given, the first column marked identity or inline primary key
    // becomes a one-column key, and later such columns do not add to it. Example: id int identity,
    // code varchar(6) primary key gives primaryKey {id}.
    for (ColumnDef &c : table.columns) {
        if ((c.identity || c.primaryKey) && table.primaryKey.isEmpty())
            table.primaryKey = {c.name};
    }
    // Columns named by the table key are flagged primaryKey, matched case-insensitively, so a key
    // declared in either way leaves the flag set.
    for (ColumnDef &c : table.columns) {
        if (table.primaryKey.contains(c.name, Qt::CaseInsensitive))
            c.primaryKey = true;
    }
    // Refuses a key that names a column the table does not have.
    for (const QString &key : std::as_const(table.primaryKey))
        if (!table.column(key))
            in.fail(QStringLiteral("the primary key names the unknown column \"%1\"").arg(key));
    return table;
}

// Returns nullopt for any statement other than create [unique] [clustered] [nonclustered] index,
// create table included. After the index keyword, any error throws. Tokens taken before a
// non-index word do not matter, because the cursor is discarded.
std::optional<IndexDef> parseCreateIndex(const QString &statement)
{
    TokenCursor in(statement);
    if (!in.takeWord(QLatin1StringView("create")))
        return std::nullopt;
    IndexDef index;
    index.unique = in.takeWord(QLatin1StringView("unique"));
    in.takeWord(QLatin1StringView("clustered"));
    in.takeWord(QLatin1StringView("nonclustered"));
    if (!in.takeWord(QLatin1StringView("index")))
        return std::nullopt;
    // Only the last part of a dotted table name is kept, which is how table names are stored in
    // SchemaDefinition.
    index.name = in.takeName();
    if (!in.takeWord(QLatin1StringView("on")))
        in.fail(QStringLiteral("expected on"));
    index.table = in.takeName();
    index.columns = in.takeNameList();
    if (!in.atEnd())
        in.fail(QStringLiteral("unexpected \"%1\"").arg(in.peek().text));
    return index;
}

// Wraps the name in double quotes, so a reserved word is still read as a name, and lets readColumn
// do the work. quoted is cleared afterwards because those quotes were added here. Any parse error
// becomes nullopt: ("x", "varchar(20)") gives type varchar with length 20, and "geometry" gives
// nullopt.
std::optional<ColumnDef> parseColumnType(const QString &name, const QString &declaredType)
{
    try {
        TokenCursor in(QLatin1Char('"') + name + QStringLiteral("\" ") + declaredType);
        ColumnDef column = readColumn(in);
        column.quoted = false;
        return column;
    } catch (const DatabaseError &) {
        return std::nullopt;
    }
}

SchemaDefinition SchemaDefinition::parse(const QString &script)
{
    SchemaDefinition schema;
    for (const QString &statement : splitSqlStatements(script)) {
        // A statement is tried as create table first, then as create index. An index is checked
        // against the tables read so far, so a script must create a table before any index on it.
        if (auto table = parseCreateTable(statement)) {
            if (schema.table(table->name))
                throw DatabaseError(QStringLiteral("数据库脚本两次定义了表 %1。").arg(table->name));
            schema.tables.append(*table);
        } else if (auto index = parseCreateIndex(statement)) {
            if (!schema.table(index->table))
                throw DatabaseError(QStringLiteral("索引 %1 所在的表 %2 没有定义。")
                                        .arg(index->name, index->table), statement);
            schema.indexes.append(*index);
        } else {
            throw DatabaseError(QStringLiteral("数据库脚本中有 create table、create index 以外的语句：") + statement, statement);
        }
    }
    return schema;
}

// The mutex guards only the one-time registration; the file is read outside it. A missing resource
// throws DatabaseError naming the file, and the content is decoded as UTF-8.
QString databaseScript(const QString &fileName)
{
    static QMutex mutex;
    {
        QMutexLocker lock(&mutex);
        static bool registered = false;
        if (!registered) {
            initDatabaseResources();
            registered = true;
        }
    }
    QFile file(QStringLiteral(":/database/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("程序缺少数据库脚本 %1。").arg(fileName));
    return QString::fromUtf8(file.readAll());
}

const SchemaDefinition &shippedSchema()
{
    // A function-local static is initialized once, even with concurrent callers. If parsing
    // throws, the next call tries again.
    static const SchemaDefinition schema = SchemaDefinition::parse(databaseScript(QStringLiteral("schema.sql")));
    return schema;
}

QStringList shippedRowStatements()
{
    // seed.sql's statements come first and dictionary.sql's after them. Each file is split on its
    // own, so no statement spans the two.
    QString seed = databaseScript(QStringLiteral("seed.sql"));
    // The administrator's password is bound afterwards, never written into
    // statement text that a server log could keep.
    seed.replace(QStringLiteral("{{ADMIN_PASSWORD}}"), QStringLiteral("NULL"));
    // The {{CRLF}} placeholders become real carriage-return line-feed pairs before the script is
    // split.
    seed.replace(QStringLiteral("{{CRLF}}"), QStringLiteral("\r\n"));
    return splitSqlStatements(seed) + splitSqlStatements(databaseScript(QStringLiteral("dictionary.sql")));
}

} // namespace vestra::db
