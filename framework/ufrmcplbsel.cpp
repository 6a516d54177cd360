/*
 * A picker over the stock rows (cpkc) with a category tree beside the grid. Setup fills the tree
 * and keeps the caller, the warehouse and the key column. The first show opens the stock list, and
 * the scope box reopens it for the current warehouse or every warehouse. Choosing a tree node
 * filters the open rows by category-code prefix. A double click on a read-only column passes the
 * current row's key value to ShowProduct.
 */
#include "ufrmcplbsel.h"
#include "categorycodes.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTreeWidget>

namespace vestra {

namespace {

// The values follow the order of the items added to cbScope.
enum Scope { CurrentWarehouse = 0, AllWarehouses = 1 };

} // namespace

Tfrmcplbsel::Tfrmcplbsel(QWidget *parent) : TStockRowPicker(QStringLiteral("frmcplbsel"), parent)
{
    TreeView1 = makeTree();
    cbScope = new QComboBox(this);
    cbScope->setObjectName(QStringLiteral("cbScope"));
    cbScope->addItems({QStringLiteral("当前仓库"), QStringLiteral("全部仓库")});
    buildRows({QStringLiteral("selflag"), QStringLiteral("tm"), QStringLiteral("item"), QStringLiteral("pm"),
               QStringLiteral("dwmc"), QStringLiteral("cmmc"), QStringLiteral("ysmc"), QStringLiteral("ckmc"),
               QStringLiteral("cksl"), QStringLiteral("selqty")},
              QStringLiteral("条码、货号或品名"), {QStringLiteral("tm"), QStringLiteral("item")});
    DBGrid1->columnByField(QStringLiteral("ckmc"))->setCaption(QStringLiteral("仓库"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("范围"), this));
    top->addWidget(cbScope);
    top->addSpacing(12);
    addSearchBox(top, edtSearch);
    layOutBesideTree(TreeView1, top, DBGrid1, {180, 560});

    // Every handler runs guarded, so a database error is shown and does not escape the signal.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { forms::runGuarded([this] { FilterByNode(); }); });
    connect(cbScope, &QComboBox::currentIndexChanged, this, [this] { forms::runGuarded([this] { OpenStockList(); }); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click into the tick or the quantity edits it.
        const widgets::DBGridColumn *column = DBGrid1->column(index.column());
        if (column && !column->isReadOnly())
            return;
        forms::runGuarded([this] { DBGrid1DblClick(); });
    });
    resize(760, 460);
}

Tfrmcplbsel::~Tfrmcplbsel() = default;

void Tfrmcplbsel::Setup(const QString &caption, const QString &treeSql, QWidget *caller, const QString &warehouse,
                        const QString &keyColumn)
{
    setWindowTitle(caption);
    m_caller = caller;
    m_warehouse = warehouse;
    // An empty key column falls back to item.
    m_keyColumn = keyColumn.isEmpty() ? QStringLiteral("item") : keyColumn;
    // Signals are blocked while the tree is refilled, so FilterByNode does not run on a list that
    // is not yet open. No node is current afterwards, so no category filter applies until one is
    // picked.
    const QSignalBlocker quiet(TreeView1);
    FillCategoryTree(*TreeView1, treeSql);
    TreeView1->expandAll();
    TreeView1->setCurrentItem(nullptr);
}

QString Tfrmcplbsel::StockSql(bool allWarehouses) const
{
    // cplb is fetched per row from cpda so the category filter can test it.
    const QString head = QStringLiteral("select ckdh,item,cmdh,ysdh,cksl,tm,(select cplb from cpda where item=K.item) as cplb,"
                                        "selflag,selqty from cpkc K ");
    // All warehouses, or no warehouse given, lists every stock row; otherwise the query is limited
    // to the given warehouse, quoted.
    if (allWarehouses || m_warehouse.isEmpty())
        return head + QStringLiteral(" order by item,cmdh,ysdh,ckdh");
    return head + QStringLiteral("where ckdh=") + db::QuotedStr(m_warehouse) + QStringLiteral(" order by item,cmdh,ysdh,ckdh");
}

void Tfrmcplbsel::OpenStockList()
{
    openRows(StockSql(cbScope->currentIndex() == AllWarehouses));
    listChanged();
}

void Tfrmcplbsel::FilterByNode()
{
    const QString code = CategoryCodeOf(TreeView1->currentItem());
    // A node without a code leaves the current filter as it is.
    if (code.isEmpty())
        return;
    // A pending tick or quantity edit is posted before the filter changes which rows are shown.
    if (CpkcData->isEditing())
        CpkcData->post();
    // A prefix match: code 01 matches 01 itself and every code beginning with it, such as 0103.
    CpkcData->setFilter(QStringLiteral("cplb like ") + db::QuotedStr(code + QLatin1Char('%')));
    CpkcData->setFiltered(true);
    listChanged();
}

void Tfrmcplbsel::listChanged()
{
    // The grid is disabled while the list is closed or shows no rows.
    DBGrid1->setEnabled(CpkcData->isActive() && !CpkcData->isEmpty());
}

void Tfrmcplbsel::DBGrid1DblClick()
{
    if (!CpkcData->isActive() || CpkcData->isEmpty())
        return;
    if (CpkcData->isEditing())
        CpkcData->post();
    ShowProduct(CpkcData->fieldByName(m_keyColumn)->asString());
}

void Tfrmcplbsel::showEvent(QShowEvent *event)
{
    TStockRowPicker::showEvent(event);
    // The list opens on the first show, after Setup has set the warehouse; a later show keeps the
    // list that is already open.
    if (!CpkcData->isActive())
        forms::runGuarded([this] { OpenStockList(); });
}

} // namespace vestra
