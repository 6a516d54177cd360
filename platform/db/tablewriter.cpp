#include "tablewriter.h"
#include "connection.h"
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <map>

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

// Rows changed a hundred to a statement.
constexpr std::size_t kRowsPerStatement = 100;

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

void TableWriter::insertValues(const QVariantList &values, QStringList &names, QStringList &literals) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const QVariant &value = values.at(qsizetype(i));
        if (m_columns[i].identity || isNull(value))
            continue;
        names.append(m_columns[i].name);
        literals.append(literal(value, m_columns[i].type));
    }
}

std::vector<TableWriter::Inserted> TableWriter::insertRows(const std::vector<QVariantList> &rows)
{
    std::vector<Inserted> result(rows.size());
    QStringList pendingNames;
    QStringList pendingRows;
    const auto flush = [&] {
        if (pendingRows.isEmpty())
            return;
        m_connection.exec(QStringLiteral("insert into ") + m_table + QStringLiteral(" (") + pendingNames.join(u',')
                          + QStringLiteral(") values ") + pendingRows.join(u','));
        pendingRows.clear();
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QVariantList &values = rows[i];
        QStringList names, literals;
        insertValues(values, names, literals);
        // Alone: a key the database assigns comes back per row, and a row
        // without values is written with its defaults.
        if (names.isEmpty() || autoKeyColumn(values) >= 0) {
            flush();
            result[i].key = insertRow(values, &result[i].generatedColumn);
            continue;
        }
        if (names != pendingNames || pendingRows.size() == qsizetype(kRowsPerStatement)) {
            flush();
            pendingNames = names;
        }
        pendingRows.append(QLatin1Char('(') + literals.join(u',') + QLatin1Char(')'));
    }
    flush();
    return result;
}

QVariant TableWriter::insertRow(const QVariantList &values, int *generatedColumn)
{
    QStringList names, literals;
    insertValues(values, names, literals);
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

// One key-changing row: its update, its values and its key before and after.
struct TableWriter::KeyMove {
    PendingUpdate update;
    QVariantList oldValues;
    QVariantList newValues;
    QString from;
    QString to;
};

void TableWriter::updateRows(const std::vector<RowChange> &rows)
{
    std::vector<PendingUpdate> staying;
    std::vector<KeyMove> moves;
    // Rows keeping their keys, by the columns they change: a large group
    // goes through a scratch table.
    std::map<std::vector<int>, std::vector<const RowChange *>> groups;
    for (const RowChange &row : rows) {
        const std::vector<int> changed = changedColumns(row.oldValues, row.newValues);
        if (changed.empty())
            continue;
        if (m_keyed && std::none_of(changed.begin(), changed.end(), [this](int column) { return m_columns[std::size_t(column)].key; })) {
            groups[changed].push_back(&row);
            continue;
        }
        PendingUpdate update;
        update.where = whereClause(row.oldValues, changed);
        for (int column : changed)
            update.assignments.emplace_back(column, literal(row.newValues.at(column), m_columns[std::size_t(column)].type));
        if (!m_keyed) {
            // Without a key the criteria may not tell rows apart in one statement.
            checkSingleRow(update.where);
            writeUpdates({update});
            continue;
        }
        update.key = whereClause(row.oldValues, {});
        const bool keyChanges = std::any_of(changed.begin(), changed.end(), [this](int column) {
            return m_columns[std::size_t(column)].key;
        });
        if (keyChanges)
            moves.push_back({std::move(update), row.oldValues, row.newValues, keyIdentity(row.oldValues),
                             keyIdentity(row.newValues)});
        else
            staying.push_back(std::move(update));
    }
    for (const auto &[changed, group] : groups) {
        if (group.size() > kRowsPerStatement && writeThroughScratch(changed, group))
            continue;
        for (const RowChange *row : group) {
            PendingUpdate update;
            update.where = whereClause(row->oldValues, changed);
            update.key = whereClause(row->oldValues, {});
            for (int column : changed)
                update.assignments.emplace_back(column, literal(row->newValues.at(column), m_columns[std::size_t(column)].type));
            staying.push_back(std::move(update));
        }
    }
    writeInStatements(std::move(staying));
    writeKeyMoves(moves);
}

// Thousands of rows changing the same columns: their keys, old values and
// new values go into a scratch table (a few hundred rows to a statement),
// then one update joins it to the table. Each row is still chosen by its
// key and the old values of what it changes, so one changed elsewhere is
// left out and the count of rows written tells the conflict. The scratch
// table takes its column types from the table itself (text compared as the
// table compares it) and lives as long as the session, emptied after use
// (SQLite cannot drop a table while the connection has a statement
// pending). Keys and changed columns of types compared within a margin
// (numbers with places, datetimes) are written the usual way: false.
bool TableWriter::writeThroughScratch(const std::vector<int> &changed, const std::vector<const RowChange *> &rows)
{
    const auto exact = [](FieldType type) {
        return type != FieldType::Decimal && type != FieldType::Float && type != FieldType::DateTime;
    };
    std::vector<int> keys;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].key)
            keys.push_back(int(i));
    for (int column : keys) {
        if (!exact(m_columns[std::size_t(column)].type))
            return false;
        for (const RowChange *row : rows)
            if (isNull(row->oldValues.at(column)))
                return false;
    }
    for (int column : changed)
        if (m_columns[std::size_t(column)].type == FieldType::DateTime)
            return false;

    QString scratch = QStringLiteral("vestra_rows_") + m_table.toLower();
    QStringList columns, shape;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        columns << QStringLiteral("k%1").arg(k);
        shape << m_columns[std::size_t(keys[k])].name + QStringLiteral(" as k%1").arg(k);
    }
    for (std::size_t c = 0; c < changed.size(); ++c) {
        const QString &name = m_columns[std::size_t(changed[c])].name;
        columns << QStringLiteral("n%1").arg(c) << QStringLiteral("o%1").arg(c);
        shape << name + QStringLiteral(" as n%1").arg(c) << name + QStringLiteral(" as o%1").arg(c);
        scratch += u'_' + QString::number(changed[c]);
    }
    const bool pg = m_connection.backend() == Backend::PostgreSQL;
    QSqlQuery exists = m_connection.execNative(
        pg ? QStringLiteral("select 1 from pg_class where oid = to_regclass('pg_temp.%1')").arg(scratch)
           : QStringLiteral("select 1 from sqlite_temp_master where type = 'table' and name = '%1'").arg(scratch));
    if (!exists.next())
        m_connection.execNative(QStringLiteral("create temporary table %1 as select %2 from %3 where 1 = 0")
                                    .arg(scratch, shape.join(u','), m_table));
    exists.finish();
    const QString empty = (pg ? QStringLiteral("truncate ") : QStringLiteral("delete from ")) + scratch;
    m_connection.execNative(empty);

    constexpr qsizetype kRowsPerFill = 500;
    const QString insert = QStringLiteral("insert into ") + scratch + QStringLiteral(" (") + columns.join(u',')
                           + QStringLiteral(") values ");
    QStringList values;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        QStringList literals;
        for (int column : keys)
            literals << literal(rows[r]->oldValues.at(column), m_columns[std::size_t(column)].type);
        for (int column : changed) {
            const FieldType type = m_columns[std::size_t(column)].type;
            literals << literal(rows[r]->newValues.at(column), type) << literal(rows[r]->oldValues.at(column), type);
        }
        values << u'(' + literals.join(u',') + u')';
        if (values.size() == kRowsPerFill || r + 1 == rows.size()) {
            m_connection.execNative(insert + values.join(u','));
            values.clear();
        }
    }
    if (pg)
        m_connection.execNative(QStringLiteral("analyze ") + scratch);

    QStringList assignments, criteria;
    for (std::size_t k = 0; k < keys.size(); ++k)
        criteria << QStringLiteral("%1.%2 = s.k%3").arg(m_table, m_columns[std::size_t(keys[k])].name).arg(k);
    for (std::size_t c = 0; c < changed.size(); ++c) {
        const Column &column = m_columns[std::size_t(changed[c])];
        const QString target = m_table + u'.' + column.name;
        assignments << QStringLiteral("%1 = s.n%2").arg(column.name).arg(c);
        const QString same = exact(column.type) ? QStringLiteral("%1 = s.o%2") : QStringLiteral("abs(%1 - s.o%2) < 0.00005");
        criteria << QStringLiteral("(s.o%2 is null and %1 is null or ").arg(target).arg(c) + same.arg(target).arg(c) + u')';
    }
    const QString sql = QStringLiteral("update ") + m_table + QStringLiteral(" set ") + assignments.join(QStringLiteral(", "))
                        + QStringLiteral(" from ") + scratch + QStringLiteral(" s where ") + criteria.join(QStringLiteral(" and "));
    const int written = m_connection.execAffected(sql);
    m_connection.execNative(empty);
    if (written != int(rows.size()))
        throw ConflictError(conflictMessage(m_table), sql);
    return true;
}

void TableWriter::writeInStatements(std::vector<PendingUpdate> updates)
{
    for (std::size_t first = 0; first < updates.size(); first += kRowsPerStatement) {
        const auto begin = updates.begin() + std::ptrdiff_t(first);
        const auto end = updates.begin() + std::ptrdiff_t(std::min(first + kRowsPerStatement, updates.size()));
        writeUpdates(std::vector<PendingUpdate>(std::make_move_iterator(begin), std::make_move_iterator(end)));
    }
}

QString TableWriter::keyIdentity(const QVariantList &values) const
{
    QString identity;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column &column = m_columns[i];
        if (!column.key)
            continue;
        const QVariant &value = values.at(qsizetype(i));
        if (isNull(value))
            identity += u'\x01';
        else if (column.type == FieldType::String || column.type == FieldType::Memo || column.type == FieldType::Other)
            identity += Field::textOf(value, column.type).toCaseFolded(); // both backends compare text without case
        else
            identity += literal(value, column.type);
        identity += u'\x1f';
    }
    return identity;
}

// Rows exchanging keys among themselves ("tied": a row's new key is held
// by another moving row, or its own key is wanted by one) cannot be written
// one after another in every order, nor in one statement (keys are checked
// row by row). They first step aside to temporary keys, distinct and free,
// then take their new keys: two statements per hundred such rows, whatever
// the exchange (a swap, a shift, any permutation). Other moves go at once.
void TableWriter::writeKeyMoves(std::vector<KeyMove> &moves)
{
    if (moves.empty())
        return;
    QHash<QString, int> holder;
    for (std::size_t i = 0; i < moves.size(); ++i)
        holder.insert(moves[i].from, int(i));
    std::vector<bool> tied(moves.size(), false);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const auto other = holder.constFind(moves[i].to);
        if (other != holder.constEnd() && *other != int(i))
            tied[i] = tied[std::size_t(*other)] = true;
    }
    std::vector<PendingUpdate> direct;
    std::vector<int> tiedRows;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (tied[i])
            tiedRows.push_back(int(i));
        else
            direct.push_back(moves[i].update);
    }
    writeInStatements(std::move(direct));
    if (tiedRows.empty())
        return;
    const int column = temporaryKeyColumn();
    if (column < 0) {
        // No key column can take a temporary value: one by one, in order.
        for (int i : tiedRows)
            writeUpdates({moves[std::size_t(i)].update});
        return;
    }
    const QVariantList temporary = temporaryKeys(column, moves, tiedRows);
    const Column &spec = m_columns[std::size_t(column)];
    std::vector<PendingUpdate> aside, home;
    for (std::size_t k = 0; k < tiedRows.size(); ++k) {
        const KeyMove &move = moves[std::size_t(tiedRows[k])];
        // Aside: the row as read (a row changed elsewhere is a conflict).
        PendingUpdate step;
        step.key = move.update.key;
        step.where = move.update.where;
        step.assignments.emplace_back(column, literal(temporary.at(qsizetype(k)), spec.type));
        aside.push_back(std::move(step));
        // Home: found by its temporary key, every changed column set.
        QVariantList parked = move.oldValues;
        parked[column] = temporary.at(qsizetype(k));
        PendingUpdate last;
        last.key = last.where = whereClause(parked, {});
        last.assignments = move.update.assignments;
        if (std::none_of(last.assignments.begin(), last.assignments.end(), [column](const auto &a) { return a.first == column; }))
            last.assignments.emplace_back(column, literal(move.newValues.at(column), spec.type));
        home.push_back(std::move(last));
    }
    writeInStatements(std::move(aside));
    writeInStatements(std::move(home));
}

int TableWriter::temporaryKeyColumn() const
{
    int text = -1;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column &column = m_columns[i];
        if (!column.key || column.identity)
            continue;
        if (column.type == FieldType::Integer || column.type == FieldType::Decimal || column.type == FieldType::Float)
            return int(i);
        if (text < 0 && (column.type == FieldType::String || column.type == FieldType::Memo))
            text = int(i);
    }
    return text;
}

QVariantList TableWriter::temporaryKeys(int column, const std::vector<KeyMove> &moves, const std::vector<int> &rows) const
{
    const Column &spec = m_columns[std::size_t(column)];
    QVariantList keys;
    if (spec.type == FieldType::String || spec.type == FieldType::Memo) {
        // "~1", "~2", …: short enough for any code column; none the table
        // or the moves use.
        QSet<QString> used;
        for (const KeyMove &move : moves) {
            used.insert(Field::textOf(move.oldValues.at(column), spec.type).toCaseFolded());
            used.insert(Field::textOf(move.newValues.at(column), spec.type).toCaseFolded());
        }
        QSqlQuery taken = m_connection.exec(QStringLiteral("select %1 from %2 where %1 like '~%'").arg(spec.name, m_table));
        while (taken.next())
            used.insert(taken.value(0).toString().toCaseFolded());
        for (int n = 1; keys.size() < qsizetype(rows.size()); ++n) {
            const QString candidate = u'~' + QString::number(n);
            if (!used.contains(candidate))
                keys.append(candidate);
        }
        return keys;
    }
    // Numbers above every value of the column in the rows' part of the
    // table (the other key columns as read) and among the moves.
    QStringList groups;
    for (int row : rows) {
        QStringList criteria;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (m_columns[i].key && int(i) != column)
                criteria.append(criterion(m_columns[i], moves[std::size_t(row)].oldValues.at(qsizetype(i))));
        if (criteria.isEmpty()) {
            groups.clear();
            break;
        }
        const QString group = u'(' + criteria.join(QStringLiteral(" and ")) + u')';
        if (!groups.contains(group))
            groups.append(group);
    }
    QString sql = QStringLiteral("select max(%1) from %2").arg(spec.name, m_table);
    if (!groups.isEmpty())
        sql += QStringLiteral(" where ") + groups.join(QStringLiteral(" or "));
    QSqlQuery highest = m_connection.exec(sql);
    Decimal top;
    bool any = false;
    const auto consider = [&](const QVariant &value) {
        if (isNull(value))
            return;
        const Decimal number = Decimal::fromVariant(value);
        if (!any || number > top)
            top = number;
        any = true;
    };
    if (highest.next())
        consider(highest.value(0));
    for (const KeyMove &move : moves) {
        consider(move.oldValues.at(column));
        consider(move.newValues.at(column));
    }
    // Whole numbers above the highest, so integer columns take them as well.
    qlonglong next = any ? qlonglong(std::floor(top.toDouble())) + 1 : 1;
    for (std::size_t k = 0; k < rows.size(); ++k, ++next) {
        if (spec.type == FieldType::Integer)
            keys.append(next);
        else if (spec.type == FieldType::Float)
            keys.append(double(next));
        else
            keys.append(QVariant::fromValue(Decimal::fromInteger(next)));
    }
    return keys;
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
