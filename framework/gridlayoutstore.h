#pragma once
#include <QVariantMap>
#include <QString>

namespace vestra::db {
class Connection;
}
namespace vestra::widgets {
class GridLayout;
}

namespace vestra {

// The column layout of one grid, remembered per user and window in
// UserFormGridSet: widths always, positions when the table has the optional
// column GridItemIndex.
class GridLayoutStore {
public:
    GridLayoutStore(db::Connection &connection, const QString &userNo, const QString &formName);

    // Applies the stored widths (and positions) to the grid's columns; a
    // column without a row keeps its designed width. Throws DatabaseError.
    void restore(widgets::GridLayout &grid) const;
    // Writes every column's width (and position) in one transaction: all rows
    // or none. Throws DatabaseError after rolling back.
    void store(const widgets::GridLayout &grid) const;

private:
    bool hasPositionColumn() const;
    // The window's rows of this user: the condition and its :user and :form.
    QString rowsCondition() const;
    QVariantMap rowsParams() const;

    db::Connection &m_connection;
    QString m_userNo;
    QString m_formName;
};

} // namespace vestra
