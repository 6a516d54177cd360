/*
 * Saves and restores one user's column widths and positions for one window's grid in
 * UserFormGridSet, with rows selected by user number and form name. The position column
 * GridItemIndex is used only when the table has it, which is checked on every call. restore reads
 * the window's rows once, matches the grid's columns by name without case, sets their widths and
 * then moves them from left to right. store updates or inserts one row per column inside one
 * transaction.
 */
#include "gridlayoutstore.h"
#include "platform/db/connection.h"
#include "platform/widgets/gridlayout.h"
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace vestra {


namespace {

struct StoredColumn {
    int width = 0;
    // A null position means the column keeps its place.
    QVariant position; // null without GridItemIndex or when unset
};

// Column names compare without case, as the database compares them.
QString nameKey(const QString &name)
{
    return name.trimmed().toLower();
}

// The grid's columns from left to right.
QList<int> columnsInPositionOrder(const widgets::GridLayout &grid)
{
    QList<int> columns;
    for (int column = 0; column < grid.columnCount(); ++column)
        columns.append(column);
    // The sort is stable, so columns reporting the same position keep their index order.
    std::stable_sort(columns.begin(), columns.end(),
                     [&grid](int a, int b) { return grid.columnPosition(a) < grid.columnPosition(b); });
    return columns;
}

} // namespace

GridLayoutStore::GridLayoutStore(db::Connection &connection, const QString &userNo, const QString &formName)
    : m_connection(connection), m_userNo(userNo), m_formName(formName)
{
}

bool GridLayoutStore::hasPositionColumn() const
{
    const QList<db::ColumnInfo> columns = m_connection.columns(QStringLiteral("UserFormGridSet"));
    return std::any_of(columns.begin(), columns.end(), [](const db::ColumnInfo &column) {
        return column.name.compare(QLatin1String("GridItemIndex"), Qt::CaseInsensitive) == 0;
    });
}

QString GridLayoutStore::rowsCondition() const
{
    // The user and form values are bound as parameters, not written into the statement.
    return QStringLiteral(" where userno=:user and FormName=:form");
}

QVariantMap GridLayoutStore::rowsParams() const
{
    return {{QStringLiteral("user"), m_userNo}, {QStringLiteral("form"), m_formName}};
}

void GridLayoutStore::restore(widgets::GridLayout &grid) const
{
    const bool withPosition = hasPositionColumn();
    // One statement for the window's rows instead of one per column.
    QSqlQuery rows = m_connection.exec(
        QStringLiteral("select GridItemName, GridItemLen") + (withPosition ? QStringLiteral(", GridItemIndex") : QString())
        + QStringLiteral(" from UserFormGridSet") + rowsCondition(),
        rowsParams());
    QHash<QString, StoredColumn> stored;
    while (rows.next()) {
        const QString key = nameKey(rows.value(0).toString());
        if (stored.contains(key))
            continue; // the table has no key: the first row counts
        StoredColumn column;
        column.width = rows.value(1).toInt();
        if (withPosition && !rows.value(2).isNull())
            column.position = rows.value(2).toInt();
        stored.insert(key, column);
    }

    // Columns are taken by identity, not by position, so moving one does not
    // make the walk skip or repeat another.
    QList<QPair<int, int>> moves; // (target position, column)
    for (int column : columnsInPositionOrder(grid)) {
        const auto found = stored.constFind(nameKey(grid.columnName(column)));
        if (found == stored.constEnd())
            continue;
        // A stored width of zero or less leaves the column's width as it is.
        if (found->width > 0)
            grid.setColumnWidth(column, found->width);
        if (found->position.isValid())
            moves.append({found->position.toInt(), column});
    }
    // Placing from the left keeps every column already placed where it belongs.
    std::stable_sort(moves.begin(), moves.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // A stored position past the end is clamped. For example, 9 in a five-column grid moves the
    // column to 4.
    const int last = grid.columnCount() - 1;
    for (const auto &[position, column] : moves)
        grid.moveColumn(column, std::clamp(position, 0, last));
}

void GridLayoutStore::store(const widgets::GridLayout &grid) const
{
    db::Transaction transaction(m_connection);
    const bool withPosition = hasPositionColumn();
    QSqlQuery rows = m_connection.exec(QStringLiteral("select GridItemName from UserFormGridSet") + rowsCondition(), rowsParams());
    // The existing names are read first, so each grid column becomes either an update or an
    // insert. The names are compared without case.
    QSet<QString> existing;
    while (rows.next())
        existing.insert(nameKey(rows.value(0).toString()));

    for (int column : columnsInPositionOrder(grid)) {
        const QString name = grid.columnName(column);
        QVariantMap params = rowsParams();
        params.insert(QStringLiteral("name"), name);
        params.insert(QStringLiteral("width"), grid.columnWidth(column));
        // The position parameter is always bound, but the statements use it only when the table
        // has GridItemIndex.
        params.insert(QStringLiteral("position"), grid.columnPosition(column));
        if (existing.contains(nameKey(name))) {
            m_connection.exec(QStringLiteral("update UserFormGridSet set GridItemLen=:width")
                                  + (withPosition ? QStringLiteral(", GridItemIndex=:position") : QString())
                                  + rowsCondition() + QStringLiteral(" and GridItemName=:name"),
                              params);
        } else {
            m_connection.exec(QStringLiteral("insert into UserFormGridSet (UserNo, FormName, GridItemName, GridItemLen")
                                  + (withPosition ? QStringLiteral(", GridItemIndex) values (:user,:form,:name,:width,:position)")
                                                  : QStringLiteral(") values (:user,:form,:name,:width)")),
                              params);
            // Recording the new name means a second grid column whose name differs only in case
            // updates the inserted row instead of inserting another.
            existing.insert(nameKey(name));
        }
    }
    transaction.commit();
}

} // namespace vestra
