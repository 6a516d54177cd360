#pragma once
#include "platform/widgets/gridlayout.h"
#include <QHash>
#include <QObject>
#include <QStringList>

class QTableView;

namespace vestra {

// Lets the window framework remember the column layout of a plain QTableView
// (until the data grids implement GridLayout themselves). It is a child of the
// view, so a window finds it by its object name, e.g. "DetailGridDBTableView1"
// inside the view "DetailGrid".
//
// Column names come from setColumnNames, else from the model's horizontal
// header data in ColumnNameRole, else from its display text.
class TableViewGridLayout : public QObject, public widgets::GridLayout {
    Q_OBJECT
public:
    static constexpr int ColumnNameRole = Qt::UserRole + 1;

    TableViewGridLayout(QTableView *view, const QString &objectName);

    void setColumnNames(const QStringList &names) { m_names = names; }
    QTableView *view() const { return m_view; }

    int columnCount() const override;
    QString columnName(int column) const override;
    int columnWidth(int column) const override;
    void setColumnWidth(int column, int width) override;
    bool isColumnVisible(int column) const override;
    int columnPosition(int column) const override;
    void moveColumn(int column, int position) override;

private:
    QTableView *m_view;
    QStringList m_names;
    // A hidden section reports no width; its width is kept here.
    QHash<int, int> m_hiddenWidths;
};

} // namespace vestra
