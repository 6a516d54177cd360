// Searching: locate, lookup and bookmarks.
#include "datasetinternal.h"
#include "rowstream.h"

namespace vestra::db {

using detail::isNull;
using detail::splitNames;
using detail::MoreRows;

namespace {

QVariantList valuesOf(const QVariant &values, qsizetype count)
{
    // With several fields, or a value that is already a list, the values are read as a list; a
    // single value is wrapped, so locate("id", 5) searches for [5].
    if (count > 1 || values.typeId() == QMetaType::QVariantList)
        return values.toList();
    return {values};
}

// A text that is equal for equal values of a type: the key of lookup indexes.
QString keyText(const QVariant &canonical, FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        // Case folding makes lookup keys of strings equal regardless of case.
        return canonical.toString().toCaseFolded();
    case FieldType::Integer:
    case FieldType::Bool:
    case FieldType::Decimal:
        // Integer, Bool and Decimal values all become the number text of their Decimal raw value,
        // so these types compare by that value.
        return QString::number(Decimal::fromVariant(canonical).raw());
    case FieldType::DateTime:
        return canonical.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return Field::textOf(canonical, type);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Searching

std::vector<int> DataSet::fieldIndexes(const QString &names) const
{
    std::vector<int> indexes;
    for (const QString &name : splitNames(names))
        indexes.push_back(fieldByName(name)->index());
    return indexes;
}

int DataSet::findRow(const std::vector<int> &fields, const QVariantList &values, LocateOptions options, int from) const
{
    // No fields, or a count of values different from the count of fields, matches nothing.
    if (fields.empty() || values.size() != qsizetype(fields.size()))
        return -1;
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    std::vector<QVariant> wanted;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        try {
            wanted.push_back(Field::convert(values[qsizetype(i)], field(fields[i])->type()));
        } catch (const DatabaseError &) {
            return -1; // a value the field cannot hold matches no row
        }
    }
    // The search starts at view row `from` and returns the first row where every field matches.
    for (int row = from; row < int(m_view.size()); ++row) {
        bool match = true;
        for (std::size_t i = 0; i < fields.size() && match; ++i) {
            const Field &f = *field(fields[i]);
            const QVariant have = value(row, fields[i]);
            // A null value matches only a null value.
            if (isNull(wanted[i]) || isNull(have)) {
                match = isNull(wanted[i]) && isNull(have);
            } else if (f.m_type == FieldType::String || f.m_type == FieldType::Memo || f.m_type == FieldType::Other) {
                const QString text = Field::textOf(have, f.m_type);
                const QString key = Field::textOf(wanted[i], f.m_type);
                const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
                // For text fields the options apply: PartialKey matches a prefix, so "ab" with
                // CaseInsensitive finds "Abc". Other types ignore both options and compare key
                // texts.
                match = partial ? text.startsWith(key, cs) : text.compare(key, cs) == 0;
            } else {
                match = keyText(have, f.m_type) == keyText(wanted[i], f.m_type);
            }
        }
        if (match)
            return row;
    }
    return -1;
}

// As findRow, reading further rows until one matches or none are left.
int DataSet::findRowFetching(const std::vector<int> &fields, const QVariantList &values, LocateOptions options)
{
    int from = 0;
    for (;;) {
        const int row = findRow(fields, values, options, from);
        // The search stops once a row is found or the statement has no rows left to read.
        if (row >= 0 || !m_stream)
            return row;
        // The next pass starts at the first row it has not yet searched, since fetchMore only
        // appends to the view.
        from = int(m_view.size());
        fetchMore(MoreRows);
    }
}

bool DataSet::locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const std::vector<int> indexes = fieldIndexes(fields);
    const int row = findRowFetching(indexes, valuesOf(values, qsizetype(indexes.size())), options);
    if (row < 0)
        return false;
    moveTo(row, false, false);
    return true;
}

QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const
{
    if (!isActive())
        return {};
    // Every remaining row is read first, so the index covers the whole view.
    const_cast<DataSet *>(this)->fetchAll();
    const std::vector<int> keys = fieldIndexes(keyFields);
    const QVariantList values = valuesOf(keyValues, qsizetype(keys.size()));
    if (values.size() != qsizetype(keys.size()))
        return {};

    QString wanted;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        QVariant v;
        try {
            v = Field::convert(values[qsizetype(i)], field(keys[i])->type());
        } catch (const DatabaseError &) {
            return {};
        }
        // A null key value finds nothing; records with a null in any key field are never indexed.
        if (isNull(v))
            return {};
        // A separator character ends each key part, so the values of several fields form one text.
        wanted += keyText(v, field(keys[i])->type()) + QChar(0x1F);
    }

    // One index per key-field list, rebuilt after any change of the rows.
    LookupIndex &index = m_lookupIndexes[keyFields.toLower()];
    if (index.version != m_version) {
        index.rows.clear();
        index.rows.reserve(qsizetype(m_view.size()));
        for (RecordId record : m_view) {
            QString key;
            bool complete = true;
            for (int k : keys) {
                const QVariant v = recordValue(record, *field(k));
                complete = complete && !isNull(v);
                key += keyText(v, field(k)->type()) + QChar(0x1F);
            }
            // Where several records have the same key, the first in view order is the one found.
            if (complete && !index.rows.contains(key))
                index.rows.insert(key, record);
        }
        index.version = m_version;
    }
    const auto found = index.rows.constFind(wanted);
    if (found == index.rows.constEnd())
        return {};
    const std::vector<int> results = fieldIndexes(resultFields);
    // One result field returns its value; several return a list of values in the order named.
    if (results.size() == 1)
        return recordValue(*found, *field(results.front()));
    QVariantList list;
    for (int r : results)
        list.append(recordValue(*found, *field(r)));
    return list;
}

Bookmark DataSet::bookmark() const
{
    // With no current record the bookmark is the default one.
    if (m_current < 0)
        return {};
    return Bookmark{m_view[std::size_t(m_current)]};
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    // A bookmark stays valid only while its record is in the view: a deleted or filtered-out
    // record makes it invalid.
    return bookmark.isValid() && rowOf(bookmark.record) >= 0;
}

bool DataSet::gotoBookmark(Bookmark bookmark)
{
    checkActive();
    checkBrowseMode();
    // An invalid bookmark, or one whose record is no longer in the view, returns false without
    // moving.
    const int row = bookmark.isValid() ? rowOf(bookmark.record) : -1;
    if (row < 0)
        return false;
    moveTo(row, false, false);
    return true;
}

} // namespace vestra::db
