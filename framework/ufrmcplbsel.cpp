#include "ufrmcplbsel.h"
#include "categorycodes.h"
#include "pickfilter.h"
#include "ufrmcpyscm.h"
#include "common/captions.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/udmlookup.h"
#include "framework/ufrmorderquery.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vestra {

namespace {

const QString SelectedField = QStringLiteral("selflag");
const QString QuantityField = QStringLiteral("selqty");

// The list's columns, left to right.
const QStringList ListColumns = {SelectedField,         QStringLiteral("tm"),   QStringLiteral("item"),
                                 QStringLiteral("pm"),  QStringLiteral("dwmc"), QStringLiteral("cmmc"),
                                 QStringLiteral("ysmc"), QStringLiteral("ckmc"), QStringLiteral("cksl"),
                                 QuantityField};

enum Scope { CurrentWarehouse = 0, AllWarehouses = 1 };

} // namespace

Tfrmcplbsel::Tfrmcplbsel(QWidget *parent) : TfrmPicker(QStringLiteral("frmcplbsel"), parent)
{
    setWindowTitle(QStringLiteral("产品库存资料"));
    CpkcData = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    CpkcData->setObjectName(QStringLiteral("CpkcData"));
    // Ticks and quantities stay in memory: nothing is ever written back.
    CpkcData->setLockMode(db::LockMode::Batch);
    CpkcDs = new db::DataSource(CpkcData, this);
    CpkcDs->setObjectName(QStringLiteral("CpkcDs"));
    buildContent();
    resize(760, 460);
}

Tfrmcplbsel::~Tfrmcplbsel() = default;

void Tfrmcplbsel::buildContent()
{
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);

    cbScope = new QComboBox(this);
    cbScope->setObjectName(QStringLiteral("cbScope"));
    cbScope->addItems({QStringLiteral("当前仓库"), QStringLiteral("全部仓库")});
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setPlaceholderText(QStringLiteral("条码、货号或品名"));
    edtSearch->setClearButtonEnabled(true);

    DBGrid1 = new widgets::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(CpkcDs);
    DBGrid1->setReadOnly(false);
    DBGrid1->installEventFilter(this);
    buildColumns();

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("范围"), this));
    top->addWidget(cbScope);
    top->addSpacing(12);
    auto *searchLabel = new QLabel(QStringLiteral("查找"), this);
    searchLabel->setBuddy(edtSearch);
    top->addWidget(searchLabel);
    top->addWidget(edtSearch, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonBox);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(top);
    rightLayout->addWidget(DBGrid1, 1);
    rightLayout->addLayout(buttons);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(TreeView1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 560});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { forms::runGuarded([this] { FilterByNode(); }); });
    connect(cbScope, &QComboBox::currentIndexChanged, this, [this] { forms::runGuarded([this] { OpenStockList(); }); });
    MakeUpperCaseSearch(edtSearch, {});
    Search = new PickFilter(edtSearch, CpkcData, DBGrid1, this);
    Search->setFields(StockRowSearchFields());
    Search->setCodeFields({QStringLiteral("tm"), QStringLiteral("item")});
    Search->onAccept = [this] { TakeCurrentRow(true); };
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click into the tick or the quantity edits it.
        const widgets::DBGridColumn *column = DBGrid1->column(index.column());
        if (column && !column->isReadOnly())
            return;
        forms::runGuarded([this] { DBGrid1DblClick(); });
    });
}

void Tfrmcplbsel::buildColumns()
{
    // Named by their field names, under which the widths are remembered.
    for (const QString &name : ListColumns) {
        widgets::DBGridColumn *column = DBGrid1->addColumn(name, name);
        column->setVisible(true);
        column->setWidth(90);
        column->setReadOnly(name != SelectedField && name != QuantityField);
    }
    DBGrid1->columnByField(QStringLiteral("ckmc"))->setCaption(QStringLiteral("仓库"));
}

void Tfrmcplbsel::Setup(const QString &caption, const QString &treeSql, QWidget *caller, const QString &warehouse,
                        const QString &keyColumn)
{
    setWindowTitle(caption);
    m_caller = caller;
    m_warehouse = warehouse;
    m_keyColumn = keyColumn.isEmpty() ? QStringLiteral("item") : keyColumn;
    const QSignalBlocker quiet(TreeView1);
    FillCategoryTree(*TreeView1, treeSql);
    TreeView1->expandAll();
    TreeView1->setCurrentItem(nullptr);
}

QString Tfrmcplbsel::StockSql(bool allWarehouses) const
{
    const QString head = QStringLiteral("select ckdh,item,cmdh,ysdh,cksl,tm,(select cplb from cpda where item=K.item) as cplb,"
                                        "selflag,selqty from cpkc K ");
    if (allWarehouses || m_warehouse.isEmpty())
        return head + QStringLiteral(" order by item,cmdh,ysdh,ckdh");
    return head + QStringLiteral("where ckdh=") + db::QuotedStr(m_warehouse) + QStringLiteral(" order by item,cmdh,ysdh,ckdh");
}

void Tfrmcplbsel::defineFields()
{
    // Names come from the lookup module; a unit through the product's unit code.
    TDMLookup *lookup = DMLookup;
    if (lookup)
        TDMLookup::EnsureOpen(lookup->ADOCK);
    CpkcData->fetchFields();
    CpkcData->addLookupField(QStringLiteral("pm"), QStringLiteral("item"), lookup ? lookup->ADOCpda : nullptr,
                             QStringLiteral("item"), QStringLiteral("pm"));
    CpkcData->addLookupField(QStringLiteral("dwdh"), QStringLiteral("item"), lookup ? lookup->ADOCpda : nullptr,
                             QStringLiteral("item"), QStringLiteral("dwdh"));
    CpkcData->addLookupField(QStringLiteral("dwmc"), QStringLiteral("dwdh"), lookup ? lookup->ADODW : nullptr,
                             QStringLiteral("dh"), QStringLiteral("mc"));
    CpkcData->addLookupField(QStringLiteral("cmmc"), QStringLiteral("cmdh"), lookup ? lookup->ADOCM : nullptr,
                             QStringLiteral("dh"), QStringLiteral("mc"));
    CpkcData->addLookupField(QStringLiteral("ysmc"), QStringLiteral("ysdh"), lookup ? lookup->ADOYS : nullptr,
                             QStringLiteral("dh"), QStringLiteral("mc"));
    CpkcData->addLookupField(QStringLiteral("ckmc"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr,
                             QStringLiteral("dh"), QStringLiteral("mc"));
    ApplyFieldCaptions(*CpkcData, QStringLiteral("cpkc"));

    InstallPickRules(*CpkcData);
    m_fieldsDefined = true;
}

void Tfrmcplbsel::OpenStockList()
{
    CpkcData->close();
    CpkcData->setSql(StockSql(cbScope->currentIndex() == AllWarehouses));
    if (!m_fieldsDefined) {
        defineFields();
        restoreGridLayout(DBGrid1);
    }
    CpkcData->open();
    listChanged();
}

void Tfrmcplbsel::FilterByNode()
{
    const QString code = CategoryCodeOf(TreeView1->currentItem());
    if (code.isEmpty())
        return;
    if (CpkcData->isEditing())
        CpkcData->post();
    CpkcData->setFilter(QStringLiteral("cplb like ") + db::QuotedStr(code + QLatin1Char('%')));
    CpkcData->setFiltered(true);
    listChanged();
}

void Tfrmcplbsel::listChanged()
{
    DBGrid1->setEnabled(CpkcData->isActive() && !CpkcData->isEmpty());
}

void Tfrmcplbsel::TakeCurrentRow(bool always)
{
    TakeStockRow(*CpkcData, always);
    BtnOKClick();
}

void Tfrmcplbsel::DBGrid1DblClick()
{
    if (!CpkcData->isActive() || CpkcData->isEmpty())
        return;
    if (CpkcData->isEditing())
        CpkcData->post();
    ShowFormOnRecord(QStringLiteral("frmcpdawh"), QStringLiteral("item"), CpkcData->fieldByName(m_keyColumn)->asString());
}

void Tfrmcplbsel::FormClose()
{
    TfrmPicker::FormClose();
    Search->release(); // every ticked row is handed back, found or not
    if (CpkcData->isActive()) {
        if (CpkcData->isEditing())
            CpkcData->post();
        CpkcData->setFilter(QStringLiteral("selflag=True"));
        CpkcData->setFiltered(true);
        CpkcData->first();
    }
    PickResult = CpkcData;
}

void Tfrmcplbsel::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    edtSearch->setFocus(); // ready for typing or a scan
    if (!CpkcData->isActive())
        forms::runGuarded([this] { OpenStockList(); });
}

bool Tfrmcplbsel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter in the list confirms (a cell editor takes its own Enter),
        // with the current row when none is ticked.
        if (enter && watched == DBGrid1) {
            forms::runGuarded([this] { TakeCurrentRow(false); });
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

} // namespace vestra
