/*
 * Reads the caption dictionary (sjzdcb) through the shared connection and keeps one cached copy,
 * reloaded when the connection object, its connection string or its count of writes to sjzdcb
 * changes. Rows are ordered with the program's shipped rows first, in the order of their inserts
 * in dictionary.sql, so the linear lookups below resolve a name found in several tables by its
 * first shipped row. The same table also supplies select lists with caption aliases and the
 * display label, visibility and text size applied to a data set's fields.
 */
#include "captions.h"
#include "dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/schemaloader.h"
#include "platform/db/sqltokens.h"
#include <QHash>
#include <QList>
#include <algorithm>

namespace vestra {

namespace {

struct DictionaryEntry {
    QString tableName;
    QString fieldName;
    QString caption;
};

// The dictionary of one connection, in the order in which the first row
// of a name or caption wins.
struct CaptionCache {
    const db::Connection *connection = nullptr;
    QString connectionString;
    quint64 writeCount = 0; // the connection's writes of sjzdcb when read
    bool loaded = false;
    QList<DictionaryEntry> entries;
};

QString dictionaryKey(const QString &table, const QString &field)
{
    // Lowercased on both parts so lookups ignore case; the separator keeps ("ab","c") and
    // ("a","bc") as different keys.
    return table.toLower() + QLatin1Char('\x1f') + field.toLower();
}

// Where each (table, field) row stands in the dictionary shipped with the
// program: a field named in several tables takes the caption of its first
// shipped row, however the rows were edited since.
const QHash<QString, int> &shippedPositions()
{
    // Built once per process: each insert statement is scanned for its column names (words inside
    // the first parentheses before "values") and its values (literals inside parentheses after
    // it).
    static const QHash<QString, int> positions = [] {
        QHash<QString, int> result;
        for (const QString &statement : db::splitSqlStatements(db::databaseScript(QStringLiteral("dictionary.sql")))) {
            QStringList columns;
            QStringList values;
            bool inValues = false;
            int depth = 0;
            const QList<db::SqlToken> tokens = db::tokenizeSql(statement);
            if (tokens.isEmpty() || !tokens.front().isWord(QLatin1StringView("insert")))
                continue;
            bool sjzdcb = false;
            for (const db::SqlToken &token : tokens) {
                if (!token.isSignificant())
                    continue;
                if (token.isWord(QLatin1StringView("sjzdcb")))
                    sjzdcb = true;
                else if (token.isWord(QLatin1StringView("values")))
                    inValues = true;
                else if (token.isSymbol(QLatin1StringView("(")))
                    ++depth;
                else if (token.isSymbol(QLatin1StringView(")")))
                    --depth;
                else if (depth == 1 && !inValues && token.kind == db::SqlToken::Word)
                    columns.append(token.text.toLower());
                else if (depth == 1 && inValues && !token.isSymbol(QLatin1StringView(",")))
                    values.append(token.stringValue());
            }
            const qsizetype table = columns.indexOf(QStringLiteral("tablename"));
            const qsizetype field = columns.indexOf(QStringLiteral("fieldname"));
            // Statements not naming sjzdcb, lacking tablename or fieldname, or with too few values
            // are skipped.
            if (!sjzdcb || table < 0 || field < 0 || qMax(table, field) >= values.size())
                continue;
            // The position is the count of keys so far: the first qualifying insert gets 0, the
            // next 1.
            result.insert(dictionaryKey(values.at(table), values.at(field)), int(result.size()));
        }
        return result;
    }();
    return positions;
}

CaptionCache &captionCache()
{
    static CaptionCache cache;
    return cache;
}

const QList<DictionaryEntry> &dictionary()
{
    db::Connection &connection = SharedConnection();
    CaptionCache &cache = captionCache();
    const QString dictionaryTable = QStringLiteral("sjzdcb");
    // A write to sjzdcb through this connection raises its write count and forces a reload on the
    // next call.
    if (cache.loaded && cache.connection == &connection && cache.connectionString == connection.connectionString()
        && cache.writeCount == connection.writeCount(dictionaryTable))
        return cache.entries;

    // A server gives the rows of a table without key in whatever order its
    // storage has them, and an edit may move a row: the shipped rows come
    // first in their shipped order, the others (captions added at run time)
    // after them by table and field.
    QList<DictionaryEntry> entries;
    // The count is taken before the query runs, so a write made while reading leaves the cache
    // stale by one count and the next call reloads.
    const quint64 writeCount = connection.writeCount(dictionaryTable);
    const auto query = OpenSql(QStringLiteral(
        "select tablename, fieldname, dcompontcaption from sjzdcb order by tablename, fieldname, dcompontcaption"));
    for (query->first(); !query->eof(); query->next())
        entries.append({query->field(0)->asString(), query->field(1)->asString(), query->field(2)->asString()});
    const QHash<QString, int> &shipped = shippedPositions();
    const auto position = [&shipped](const DictionaryEntry &entry) {
        // Rows not in the shipped script all take shipped.size(), so they sort after every shipped
        // row; the stable sort keeps the query's table, field, caption order among them.
        return shipped.value(dictionaryKey(entry.tableName, entry.fieldName), int(shipped.size()));
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&position](const DictionaryEntry &a, const DictionaryEntry &b) { return position(a) < position(b); });
    cache.entries = std::move(entries);
    cache.connection = &connection;
    cache.connectionString = connection.connectionString();
    cache.writeCount = writeCount;
    cache.loaded = true;
    return cache.entries;
}

// A caption that is not a plain name ("折扣(%)") is quoted to stay an alias.
QString aliasOf(const QString &caption)
{
    // "折扣(%)" fails on '(', "1abc" on its leading digit and an empty caption at once, so each is
    // quoted.
    bool plain = !caption.isEmpty() && !caption.front().isDigit();
    for (const QChar c : caption)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    return plain ? caption : db::QuotedName(caption);
}

} // namespace

QString FieldCaption(const QString &fieldName)
{
    // The first match in dictionary order wins, regardless of table; an unknown field gives an
    // empty string.
    for (const DictionaryEntry &entry : dictionary())
        if (entry.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return entry.caption;
    return {};
}

QString CaptionField(const QString &caption)
{
    // Captions compare case-sensitively, unlike field names.
    for (const DictionaryEntry &entry : dictionary())
        if (entry.caption == caption)
            return entry.fieldName;
    return {};
}

void InvalidateCaptionCache()
{
    // Clearing `loaded` makes the next lookup read the table again.
    captionCache() = CaptionCache();
}

QString TableCaptionSelect(const QString &table)
{
    const auto query = OpenSql(QStringLiteral("select * from sjzdcb where tablename=:table"), {{QStringLiteral("table"), table}});
    const db::Field *fieldName = query->fieldByName(QStringLiteral("fieldname"));
    const db::Field *caption = query->fieldByName(QStringLiteral("dcompontcaption"));
    QStringList items;
    for (query->first(); !query->eof(); query->next())
        items.append(fieldName->asString() + QStringLiteral(" as ") + aliasOf(caption->asString()));
    // With no rows for the table the result is a bare "select " without a from clause.
    if (items.isEmpty())
        return QStringLiteral("select ");
    return QStringLiteral("select ") + items.join(QLatin1Char(',')) + QStringLiteral(" from ") + table;
}

void ApplyFieldCaptions(db::DataSet &dataSet, const QString &table)
{
    // Closed first so the field definitions can be fetched; they are fetched only when the set has
    // none yet, has a connection and has SQL.
    dataSet.close();
    if (dataSet.fieldCount() == 0 && dataSet.connection() && !dataSet.sql().trimmed().isEmpty())
        dataSet.fetchFields();

    const auto query = OpenSql(
        QStringLiteral("select FieldName,FieldLength, Flag,dcompontcaption As Language from sjzdcb where TableName = :table"),
        {{QStringLiteral("table"), table}});
    for (query->first(); !query->eof(); query->next()) {
        db::Field *field = dataSet.findField(query->field(0)->asString());
        if (!field)
            continue;
        field->setDisplayLabel(query->field(3)->asString());
        const db::Field *flag = query->field(2);
        // A null flag or any value other than 1 hides the field.
        field->setVisible(!flag->isNull() && flag->asInteger() == 1);
        const db::Field *length = query->field(1);
        const bool isText = field->type() == db::FieldType::String || field->type() == db::FieldType::Memo;
        // Only string and memo fields take the stored length, and only when it is not null.
        if (isText && !length->isNull())
            field->setSize(int(length->asInteger()));
    }
}

void ApplyQueryCaptions(db::DataSet &dataSet)
{
    // The table is the one TableOfSql finds in the data set's own statement.
    ApplyFieldCaptions(dataSet, TableOfSql(dataSet.sql()));
}

QString CaptionSelect(const QString &statement)
{
    return CaptionSelect(statement, [](const QString &name) { return FieldCaption(name); });
}

} // namespace vestra
