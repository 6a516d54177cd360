#include "tablewriter.h"
#include "connection.h"
#include <QSqlQuery>
#include <algorithm>

namespace vestra::db::detail {

namespace {

QString conflictMessage(const QString &table)
{
    return QStringLiteral("表 %1 中的这条记录已被其他用户修改或删除，请刷新数据后重试。").arg(table);
}

QString dateTimeLiteral(const QDateTime &at, bool withMilliseconds)
{
    return QuotedStr(at.toString(withMilliseconds ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                                  : QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

} // namespace

TableWriter::TableWriter(Connection &connection, const QString &table, std::vector<Column> columns)
    : m_connection(connection), m_table(table), m_columns(std::move(columns))
{
    for (const Column &column : m_columns)
        m_keyed = m_keyed || column.key;
}

QString TableWriter::literal(const QVariant &value, FieldType type)
{
    if (isNull(value))
        return QStringLiteral("NULL");
    switch (type) {
    case FieldType::Integer:
        return QString::number(value.toLongLong());
    case FieldType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldType::Decimal:
        return Decimal::fromVariant(value).toString();
    case FieldType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    case FieldType::DateTime: {
        const QDateTime at = value.toDateTime();
        return dateTimeLiteral(at, at.time().msec() != 0);
    }
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Other:
        break;
    }
    return QuotedStr(Field::textOf(value, type));
}

QString TableWriter::criterion(const Column &column, const QVariant &oldValue) const
{
    if (isNull(oldValue))
        return column.name + QStringLiteral(" is null");
    switch (column.type) {
    case FieldType::Decimal:
    case FieldType::Float:
        // The stored number may carry binary noise (REAL columns) beyond four places.
        return QStringLiteral("abs(%1 - (%2)) < 0.00005").arg(column.name, literal(oldValue, column.type));
    case FieldType::DateTime: {
        // Within the second that was read: the server may keep finer fractions,
        // and statements carry datetimes in the stored form, to the second (a
        // bound with milliseconds would be cut to an empty range).
        const QDateTime at = oldValue.toDateTime();
        const QDateTime second = at.addMSecs(-at.time().msec());
        return QStringLiteral("(%1 >= %2 and %1 < %3)")
            .arg(column.name, dateTimeLiteral(second, false), dateTimeLiteral(second.addSecs(1), false));
    }
    default:
        return column.name + QStringLiteral(" = ") + literal(oldValue, column.type);
    }
}

QString TableWriter::whereClause(const QVariantList &oldValues, const std::vector<int> &changed) const
{
    QStringList criteria;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const bool isChanged = std::find(changed.begin(), changed.end(), int(i)) != changed.end();
        if (!m_keyed || m_columns[i].key || isChanged)
            criteria.append(criterion(m_columns[i], oldValues.value(qsizetype(i))));
    }
    return criteria.join(QStringLiteral(" and "));
}

void TableWriter::checkSingleRow(const QString &where) const
{
    QSqlQuery count = m_connection.exec(QStringLiteral("select count(*) from ") + m_table + QStringLiteral(" where ") + where);
    const qlonglong rows = count.next() ? count.value(0).toLongLong() : 0;
    if (rows == 0)
        throw ConflictError(conflictMessage(m_table));
    if (rows > 1)
        throw DatabaseError(QStringLiteral("表 %1 没有主键，且有 %2 行与这条记录完全相同，无法确定要修改哪一行。").arg(m_table).arg(rows));
}

int TableWriter::autoKeyColumn(const QVariantList &values) const
{
    int keys = 0;
    int candidate = -1;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].identity)
            return int(i);
        if (m_columns[i].key) {
            ++keys;
            if (m_columns[i].type == FieldType::Integer && isNull(values.value(qsizetype(i))))
                candidate = int(i);
        }
    }
    return keys == 1 ? candidate : -1;
}

QVariant TableWriter::insertRow(const QVariantList &values, int *generatedColumn)
{
    QStringList names, literals;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const QVariant &value = values.at(qsizetype(i));
        if (m_columns[i].identity || isNull(value))
            continue;
        names.append(m_columns[i].name);
        literals.append(literal(value, m_columns[i].type));
    }
    QString sql = QStringLiteral("insert into ") + m_table;
    if (names.isEmpty())
        sql += QStringLiteral(" default values");
    else
        sql += QStringLiteral(" (") + names.join(u',') + QStringLiteral(") values (") + literals.join(u',') + u')';

    const int autoKey = autoKeyColumn(values);
    if (generatedColumn)
        *generatedColumn = autoKey;
    if (autoKey < 0) {
        m_connection.exec(sql);
        return {};
    }
    if (m_connection.backend() == Backend::PostgreSQL) {
        QSqlQuery query = m_connection.exec(sql + QStringLiteral(" returning ") + m_columns[std::size_t(autoKey)].name);
        return query.next() ? query.value(0) : QVariant();
    }
    return m_connection.exec(sql).lastInsertId();
}

// One row's update: its key, its full criteria and its new values by column.
struct TableWriter::PendingUpdate {
    QString key;
    QString where;
    std::vector<std::pair<int, QString>> assignments;
};

std::vector<int> TableWriter::changedColumns(const QVariantList &oldValues, const QVariantList &newValues) const
{
    std::vector<int> changed;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const QVariant &before = oldValues.at(qsizetype(i));
        const QVariant &after = newValues.at(qsizetype(i));
        if (m_columns[i].identity || (isNull(before) && isNull(after)) || (!isNull(before) && !isNull(after) && before == after))
            continue;
        changed.push_back(int(i));
    }
    return changed;
}

void TableWriter::updateRow(const QVariantList &oldValues, const QVariantList &newValues)
{
    updateRows({{oldValues, newValues}});
}

void TableWriter::updateRows(const std::vector<RowChange> &rows)
{
    constexpr std::size_t kRowsPerStatement = 100;
    std::vector<PendingUpdate> pending;
    for (const RowChange &row : rows) {
        const std::vector<int> changed = changedColumns(row.oldValues, row.newValues);
        if (changed.empty())
            continue;
        PendingUpdate update;
        update.where = whereClause(row.oldValues, changed);
        if (!m_keyed)
            checkSingleRow(update.where);
        else
            update.key = whereClause(row.oldValues, {});
        for (int column : changed)
            update.assignments.emplace_back(column, literal(row.newValues.at(column), m_columns[std::size_t(column)].type));
        // A row whose key changes is written alone and in its turn: keys are
        // checked row by row, so a statement moving several keys could
        // collide where the same moves one after another do not. Without a
        // key the criteria may not tell rows apart in one statement.
        const bool alone = !m_keyed || std::any_of(changed.begin(), changed.end(), [this](int column) {
            return m_columns[std::size_t(column)].key;
        });
        if (alone && !pending.empty()) {
            writeUpdates(pending);
            pending.clear();
        }
        pending.push_back(std::move(update));
        if (pending.size() == kRowsPerStatement || alone) {
            writeUpdates(pending);
            pending.clear();
        }
    }
    if (!pending.empty())
        writeUpdates(pending);
}

// A single row is set directly. Several rows are set in one statement: each
// column any of them changes takes, by the row's key, that row's new value
// (`else` keeps the others' and gives the literals the column's type); the
// rows are chosen by their full criteria, so every one of them must match.
void TableWriter::writeUpdates(const std::vector<PendingUpdate> &updates)
{
    QStringList assignments;
    QString where;
    if (updates.size() == 1) {
        for (const auto &[column, value] : updates.front().assignments)
            assignments.append(m_columns[std::size_t(column)].name + QStringLiteral(" = ") + value);
        where = updates.front().where;
    } else {
        std::vector<QStringList> cases(m_columns.size());
        QStringList criteria;
        for (const PendingUpdate &update : updates) {
            for (const auto &[column, value] : update.assignments)
                cases[std::size_t(column)].append(QStringLiteral(" when ") + update.key + QStringLiteral(" then ") + value);
            criteria.append(u'(' + update.where + u')');
        }
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (!cases[i].isEmpty())
                assignments.append(m_columns[i].name + QStringLiteral(" = case") + cases[i].join(QString()) + QStringLiteral(" else ")
                                   + m_columns[i].name + QStringLiteral(" end"));
        where = criteria.join(QStringLiteral(" or "));
    }
    const QString sql = QStringLiteral("update ") + m_table + QStringLiteral(" set ") + assignments.join(QStringLiteral(", "))
                        + QStringLiteral(" where ") + where;
    if (m_connection.execAffected(sql) != int(updates.size()))
        throw ConflictError(conflictMessage(m_table), sql);
}

void TableWriter::deleteRow(const QVariantList &oldValues)
{
    const QString where = whereClause(oldValues, {});
    if (!m_keyed)
        checkSingleRow(where);
    const QString sql = QStringLiteral("delete from ") + m_table + QStringLiteral(" where ") + where;
    if (m_connection.execAffected(sql) == 0)
        throw ConflictError(conflictMessage(m_table), sql);
}

} // namespace vestra::db::detail
