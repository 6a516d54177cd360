#pragma once
#include "framework/tableviewgridlayout.h"
#include "framework/ufrmbase.h"
#include "platform/forms/formhost.h"
#include <QMdiArea>
#include <QStandardItemModel>
#include <QTableView>

// Small windows shaped like the program's: a detail grid with its table view,
// an optional totals caption, and a close question the test answers.
class GridWindow : public vestra::TfrmBase {
public:
    // masterColumns: a master grid created before the detail grid.
    explicit GridWindow(const QString &formName = QStringLiteral("frmxsd"), const QStringList &columns = {"cpdm", "cpmc", "sl"},
                        const QStringList &masterColumns = {})
        : TfrmBase(formName)
    {
        if (!masterColumns.isEmpty())
            master = addGrid(QStringLiteral("DGmaster"), QStringLiteral("DGmasterDBTableView1"), masterColumns, QRect(0, 0, 560, 40));
        grid = addGrid(QStringLiteral("DetailGrid"), QStringLiteral("DetailGridDBTableView1"), columns, QRect(0, 40, 560, 300));
        resize(600, 400);
    }

    vestra::TableViewGridLayout *addGrid(const QString &gridName, const QString &viewName, const QStringList &columns,
                                         const QRect &where)
    {
        auto *view = new QTableView(this);
        view->setObjectName(gridName);
        auto *model = new QStandardItemModel(1, int(columns.size()), view);
        model->setHorizontalHeaderLabels(columns);
        view->setModel(model);
        view->setGeometry(where);
        for (int column = 0; column < columns.size(); ++column)
            view->setColumnWidth(column, 100);
        return new vestra::TableViewGridLayout(view, viewName);
    }

    vestra::TableViewGridLayout *grid;
    vestra::TableViewGridLayout *master = nullptr;
    bool allowClose = true;
    int closeQuestions = 0;
    int closes = 0;

protected:
    void FormCloseQuery(bool &canClose) override
    {
        ++closeQuestions;
        canClose = allowClose;
    }
    void FormClose() override
    {
        ++closes;
        TfrmBase::FormClose();
    }
};

// Widths of the grid's columns in column order, and their names left to right.
inline QList<int> columnWidths(const vestra::widgets::GridLayout &grid)
{
    QList<int> widths;
    for (int column = 0; column < grid.columnCount(); ++column)
        widths.append(grid.columnWidth(column));
    return widths;
}

inline QStringList namesLeftToRight(const vestra::widgets::GridLayout &grid)
{
    QStringList names(grid.columnCount());
    for (int column = 0; column < grid.columnCount(); ++column)
        names[grid.columnPosition(column)] = grid.columnName(column);
    return names;
}

// The frame's MDI area while a test runs.
struct MdiFrame {
    MdiFrame()
    {
        area.resize(1000, 700);
        area.show();
        vestra::forms::SetMainMdiArea(&area);
    }
    ~MdiFrame()
    {
        vestra::forms::SetMainMdiArea(nullptr);
    }
    QMdiArea area;
};
