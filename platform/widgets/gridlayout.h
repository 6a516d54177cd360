#pragma once
#include <QString>
#include <QtGlobal>

namespace vestra::widgets {

// What the window framework needs of a grid to remember its column layout per
// user: column names, widths, visibility and positions. Grids (and grid table
// views) implement it next to QObject; the framework finds them by object name
// and reaches this interface with dynamic_cast.
//
// A column is addressed by a stable index (its logical number, which moving it
// does not change); its position is where it is shown, 0 = leftmost.
class GridLayout {
public:
    GridLayout();
    virtual ~GridLayout();
    GridLayout(const GridLayout &) = delete;
    GridLayout &operator=(const GridLayout &) = delete;

    virtual int columnCount() const = 0;
    // The name the layout is stored under: the column's object name for table
    // views, its field name for field-bound grids.
    virtual QString columnName(int column) const = 0;
    virtual int columnWidth(int column) const = 0;
    virtual void setColumnWidth(int column, int width) = 0;
    virtual bool isColumnVisible(int column) const = 0;
    virtual int columnPosition(int column) const = 0;
    // Shows the column at the given position; the others keep their order.
    virtual void moveColumn(int column, int position) = 0;

    // Sum of the widths of the visible columns.
    virtual int visibleWidthSum() const;

    // Grids count in the order they were created; a window stores the layout
    // of the first one it created.
    quint64 creationSerial() const { return m_creationSerial; }

private:
    quint64 m_creationSerial;
};

} // namespace vestra::widgets
