#include "captions.h"
#include "dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include <QList>

namespace vestra {

namespace {

struct DictionaryEntry {
    QString fieldName;
    QString caption;
};

// The dictionary as the server returned it, for one connection.
struct CaptionCache {
    const db::Connection *connection = nullptr;
    QString connectionString;
    bool loaded = false;
    QList<DictionaryEntry> entries;
};

CaptionCache &captionCache()
{
    static CaptionCache cache;
    return cache;
}

const QList<DictionaryEntry> &dictionary()
{
    db::Connection &connection = SharedConnection();
    CaptionCache &cache = captionCache();
    if (cache.loaded && cache.connection == &connection && cache.connectionString == connection.connectionString())
        return cache.entries;

    QList<DictionaryEntry> entries;
    const auto query = OpenSql(QStringLiteral("select fieldname, dcompontcaption from sjzdcb"));
    for (query->first(); !query->eof(); query->next())
        entries.append({query->field(0)->asString(), query->field(1)->asString()});
    cache.entries = std::move(entries);
    cache.connection = &connection;
    cache.connectionString = connection.connectionString();
    cache.loaded = true;
    return cache.entries;
}

// A caption that is not a plain name ("折扣(%)") is quoted to stay an alias.
QString aliasOf(const QString &caption)
{
    bool plain = !caption.isEmpty() && !caption.front().isDigit();
    for (const QChar c : caption)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    if (plain)
        return caption;
    QString quoted = caption;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString FieldCaption(const QString &fieldName)
{
    for (const DictionaryEntry &entry : dictionary())
        if (entry.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return entry.caption;
    return {};
}

QString CaptionField(const QString &caption)
{
    for (const DictionaryEntry &entry : dictionary())
        if (entry.caption == caption)
            return entry.fieldName;
    return {};
}

void InvalidateCaptionCache()
{
    captionCache() = CaptionCache();
}

QString TableCaptionSelect(const QString &table)
{
    const auto query = OpenSql(QStringLiteral("select * from sjzdcb where tablename=") + db::QuotedStr(table));
    const db::Field *fieldName = query->fieldByName(QStringLiteral("fieldname"));
    const db::Field *caption = query->fieldByName(QStringLiteral("dcompontcaption"));
    QStringList items;
    for (query->first(); !query->eof(); query->next())
        items.append(fieldName->asString() + QStringLiteral(" as ") + aliasOf(caption->asString()));
    if (items.isEmpty())
        return QStringLiteral("select ");
    return QStringLiteral("select ") + items.join(QLatin1Char(',')) + QStringLiteral(" from ") + table;
}

void ApplyFieldCaptions(db::DataSet &dataSet, const QString &table)
{
    dataSet.close();
    if (dataSet.fieldCount() == 0 && dataSet.connection() && !dataSet.sql().trimmed().isEmpty())
        dataSet.fetchFields();

    const auto query = OpenSql(
        QStringLiteral("select FieldName,FieldLength, Flag,dcompontcaption As Language from sjzdcb where TableName = ")
        + db::QuotedStr(table));
    for (query->first(); !query->eof(); query->next()) {
        db::Field *field = dataSet.findField(query->field(0)->asString());
        if (!field)
            continue;
        field->setDisplayLabel(query->field(3)->asString());
        const db::Field *flag = query->field(2);
        field->setVisible(!flag->isNull() && flag->asInteger() == 1);
        const db::Field *length = query->field(1);
        const bool isText = field->type() == db::FieldType::String || field->type() == db::FieldType::Memo;
        if (isText && !length->isNull())
            field->setSize(int(length->asInteger()));
    }
}

void ApplyQueryCaptions(db::DataSet &dataSet)
{
    ApplyFieldCaptions(dataSet, TableOfSql(dataSet.sql()));
}

QString CaptionSelect(const QString &statement)
{
    return CaptionSelect(statement, [](const QString &name) { return FieldCaption(name); });
}

} // namespace vestra
