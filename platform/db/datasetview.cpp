// The visible rows: client-side filter and sort.
#include "datasetinternal.h"
#include <numeric>
#include <algorithm>

namespace vestra::db {

using detail::Scoped;

// ---------------------------------------------------------------------------
// Filter and sort

std::optional<FilterExpression::FieldRef> DataSet::resolveField(const QString &name) const
{
    const Field *field = findField(name);
    // A qualified name such as "orders.total" falls back to the part after the last dot ("total").
    if (!field && name.contains(u'.'))
        field = findField(name.section(u'.', -1));
    if (!field)
        return std::nullopt;
    return FilterExpression::FieldRef{field->m_index, field->m_type};
}

bool DataSet::passesFilter(RecordId record)
{
    // While the record is checked, m_context holds it, so onFilterRecord, which receives only the
    // dataset, can read this record's fields.
    Scoped<std::optional<RecordId>> context(m_context, record);
    if (m_filter && !m_filter->matches([&](int index) { return recordValue(record, *m_fields[std::size_t(index)]); }))
        return false;
    // A record passes only if both the expression and the handler accept it. A missing handler
    // accepts every record.
    return !onFilterRecord || onFilterRecord(*this);
}

void DataSet::rebuildView()
{
    m_view.clear();
    // The filter applies only while filtering is switched on and there is a non-empty expression
    // or a handler.
    const bool filtering = m_filtered && ((m_filter && !m_filter->isEmpty()) || onFilterRecord);
    if (filtering && m_filter)
        m_filter->bind([this](const QString &name) { return resolveField(name); });
    const auto sortKeys = sortKeysOf(m_sortText);
    m_view.reserve(m_rows.size());
    for (RecordId record : m_rows) {
        // Deleted records are dropped from the view whether or not filtering is on.
        if (status(record) == Status::Deleted || (filtering && !passesFilter(record)))
            continue;
        m_view.push_back(record);
    }
    // A stable sort keeps records with equal keys in their original order.
    if (!sortKeys.empty())
        std::stable_sort(m_view.begin(), m_view.end(), [&](RecordId a, RecordId b) { return sortsBefore(a, b, sortKeys); });
    bumpVersion();
}

bool DataSet::sortsBefore(RecordId a, RecordId b, const std::vector<std::pair<int, bool>> &keys) const
{
    for (const auto &[index, descending] : keys) {
        const Field &field = *m_fields[std::size_t(index)];
        int order;
        if (field.m_column >= 0) {
            order = m_store.compare(a, b, field.m_column);
        } else {
            // Fields without a stored column compare as case-insensitive text, so "10" sorts
            // before "9".
            order = Field::textOf(recordValue(a, field), field.m_type)
                        .compare(Field::textOf(recordValue(b, field), field.m_type), Qt::CaseInsensitive);
        }
        if (order != 0)
            return descending ? order > 0 : order < 0;
    }
    return false;
}

// Returns view positions in the order the given fields produce, and leaves the view itself
// unchanged. For a three-row view this might be {2, 0, 1}. Callers index m_view with these
// positions.
std::vector<int> DataSet::sortedRows(const QString &fields) const
{
    const_cast<DataSet *>(this)->fetchAll();
    std::vector<int> rows(m_view.size());
    std::iota(rows.begin(), rows.end(), 0);
    // An inactive dataset gets the identity order.
    if (!isActive())
        return rows;
    const auto keys = sortKeysOf(fields);
    if (!keys.empty())
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return sortsBefore(m_view[std::size_t(a)], m_view[std::size_t(b)], keys);
        });
    return rows;
}

std::vector<std::pair<int, bool>> DataSet::sortKeysOf(const QString &text) const
{
    std::vector<std::pair<int, bool>> keys;
    // For "amount desc, name" this gives {(amount, true), (name, false)}. Any second word other
    // than "desc" means ascending, and words after the second are ignored.
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(u' ');
        if (words.isEmpty() || words.front().isEmpty())
            continue;
        const Field *field = findField(words.front());
        if (!field)
            throw DatabaseError(QStringLiteral("排序字段 %1 不存在。").arg(words.front()));
        const bool descending = words.size() > 1 && words[1].compare(u"desc", Qt::CaseInsensitive) == 0;
        keys.emplace_back(field->m_index, descending);
    }
    return keys;
}

void DataSet::applyView()
{
    if (!isActive())
        return;
    checkBrowseMode();
    // Filtering and sorting happen on the client, so every row must be loaded first.
    fetchAll();
    // Check names before telling anyone: a bad filter or sort leaves the rows as they are.
    if (m_filtered && m_filter)
        m_filter->bind([this](const QString &name) { return resolveField(name); });
    // This is called only for its exception: an unknown sort field throws here, before observers
    // are told about a reset.
    sortKeysOf(m_sortText);
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);
    rebuildView();
    // The cursor moves to the first row, or to -1 when nothing is visible.
    m_current = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyCurrent();
    fire(afterScroll);
}

void DataSet::setFilter(const QString &expression)
{
    // The expression is parsed into a local first, so if parsing or binding throws, the previous
    // filter and text stay in place.
    auto parsed = std::make_unique<FilterExpression>(expression);
    if (m_filtered && isActive())
        parsed->bind([this](const QString &name) { return resolveField(name); });
    m_filter = std::move(parsed);
    m_filterText = expression;
    if (m_filtered)
        applyView();
}

void DataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    // If the view cannot be rebuilt, the flag is restored so it matches the rows still shown.
    try {
        applyView();
    } catch (...) {
        m_filtered = !filtered;
        throw;
    }
}

void DataSet::setSort(const QString &fields)
{
    // Names are checked only while the dataset is active, since the fields may not exist before it
    // opens.
    if (isActive())
        sortKeysOf(fields);
    m_sortText = fields;
    applyView();
}

} // namespace vestra::db
