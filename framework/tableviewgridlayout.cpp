/*
 * Lets the window framework store and restore a QTableView's column layout through GridLayout.
 * Widths, visibility and order come from the view's horizontal header, by logical column index.
 * Names come from the model unless set explicitly. Hidden columns keep their widths in a hash.
 */
#include "tableviewgridlayout.h"
#include <QHeaderView>
#include <QTableView>

namespace vestra {

// As a child of the view it is deleted with the view.
TableViewGridLayout::TableViewGridLayout(QTableView *view, const QString &objectName) : QObject(view), m_view(view)
{
    setObjectName(objectName);
}

int TableViewGridLayout::columnCount() const
{
    // A view without a model has no columns.
    return m_view->model() ? m_view->model()->columnCount() : 0;
}

QString TableViewGridLayout::columnName(int column) const
{
    // Explicit names cover only the first m_names.size() columns; later ones fall back to the
    // model.
    if (column < m_names.size())
        return m_names.at(column);
    if (!m_view->model())
        return {};
    const QVariant name = m_view->model()->headerData(column, Qt::Horizontal, ColumnNameRole);
    if (name.isValid())
        return name.toString();
    return m_view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int TableViewGridLayout::columnWidth(int column) const
{
    const QHeaderView *header = m_view->horizontalHeader();
    // A hidden column reports the width stored for it, or the header's default when none was ever
    // set.
    if (header->isSectionHidden(column))
        return m_hiddenWidths.value(column, header->defaultSectionSize());
    return header->sectionSize(column);
}

void TableViewGridLayout::setColumnWidth(int column, int width)
{
    // A width set while the column is hidden is only stored, so showing it again does not apply
    // it.
    if (m_view->horizontalHeader()->isSectionHidden(column))
        m_hiddenWidths.insert(column, width);
    else
        m_view->horizontalHeader()->resizeSection(column, width);
}

bool TableViewGridLayout::isColumnVisible(int column) const
{
    return !m_view->horizontalHeader()->isSectionHidden(column);
}

int TableViewGridLayout::columnPosition(int column) const
{
    return m_view->horizontalHeader()->visualIndex(column);
}

void TableViewGridLayout::moveColumn(int column, int position)
{
    QHeaderView *header = m_view->horizontalHeader();
    // moveSection works on visual indexes, so the column's logical index is mapped first; position
    // is a visual index.
    header->moveSection(header->visualIndex(column), position);
}

} // namespace vestra
