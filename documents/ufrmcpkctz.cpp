/*
 * Loads the stock rows of cpkc into a batch-mode dataset and shows them in an editable grid, next
 * to a tree of warehouses and the category prefixes of their stock. Lookup fields resolve the
 * product name, unit, size and colour names through the shared lookup module. Selecting a tree
 * node filters the dataset, and the search box moves to a matching row. Grid edits stay pending
 * until 保存 sends them in one batch; 取消 drops them, and closing asks before discarding them. 新增
 * goes around the dataset: it inserts a row straight into cpkc inside a transaction.
 */
#include "ufrmcpkctz.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "documents/ufrmkctzadd.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Only category nodes carry a value in this role. Warehouse nodes leave it empty, and Tree1Change
// uses that to choose between a warehouse-only filter and a category filter.
constexpr int CategoryRole = Qt::UserRole + 1;
const QString Caption = QStringLiteral("库存数据直接调整");

// Builds the "name(#code)" label, e.g. name 总仓 with code 01 gives "总仓(#01)". WarehouseCodeOf and
// WarehouseNameOf split the label again at the last "(#".
QString nodeLabel(const QString &name, const QString &code)
{
    return name + QStringLiteral("(#") + code + QLatin1Char(')');
}

} // namespace

TfrmCpkcTz::TfrmCpkcTz(QWidget *parent) : TfrmBase(QStringLiteral("frmCpkcTz"), parent)
{
    setWindowTitle(Caption);
    CpkcData = new db::DataSet(&SharedConnection(), this);
    CpkcData->setObjectName(QStringLiteral("CpkcData"));
    // In batch mode, grid edits collect in the dataset. CMDRetunClick's updateBatch writes them,
    // and CMDCanceClick's cancelBatch drops them.
    CpkcData->setLockMode(db::LockMode::Batch);
    // cplb is not a cpkc column. It comes from a per-row sub-select on cpda, so that the category
    // filter in Tree1Change has a field to match.
    CpkcData->setSql(QStringLiteral("select ckdh,item,cmdh,ysdh,cksl,tm,(select cplb from cpda where item=K.item) as cplb,"
                                    "aqsl,bz from cpkc K "));
    CpkcDs = new db::DataSource(CpkcData, this);

    Tree1 = new QTreeWidget(this);
    Tree1->setObjectName(QStringLiteral("Tree1"));
    Tree1->setHeaderHidden(true);
    Tree1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Tree1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    ComBo1 = new QComboBox(this);
    ComBo1->setObjectName(QStringLiteral("ComBo1"));
    ComBo1->setMinimumWidth(120);
    TextEt1 = new QLineEdit(this);
    TextEt1->setObjectName(QStringLiteral("TextEt1"));
    TextEt1->setPlaceholderText(QStringLiteral("输入要查找的内容"));
    DBGridEh1 = new widgets::DBGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataSource(CpkcDs);
    DBGridEh1->setReadOnly(false);
    DBGridEh1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CMDRetun = new QPushButton(QStringLiteral("保 存(&S)"), this);
    CMDRetun->setObjectName(QStringLiteral("CMDRetun"));
    CMDCance = new QPushButton(QStringLiteral("取 消(&C)"), this);
    CMDCance->setObjectName(QStringLiteral("CMDCance"));
    cxButton1 = new QPushButton(QStringLiteral("新 增(&A)"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("查找"), right));
    search->addWidget(ComBo1);
    search->addWidget(TextEt1, 1);
    rightLayout->addLayout(search);
    rightLayout->addWidget(DBGridEh1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(CMDRetun);
    buttons->addWidget(CMDCance);
    rightLayout->addLayout(buttons);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(Tree1);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 740});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(splitter);

    TDMLookup *lookup = DMLookup;
    // Lookup fields are added only when a connection exists. fetchFields first brings in the real
    // columns, and the lookups sit on top of them. The lookup datasets are passed as null when
    // DMLookup is absent.
    if (CpkcData->connection()) {
        CpkcData->fetchFields();
        db::DataSet *products = lookup ? lookup->ADOCpda : nullptr;
        CpkcData->addLookupField(QStringLiteral("pm"), QStringLiteral("item"), products, QStringLiteral("item"), QStringLiteral("pm"));
        CpkcData->addLookupField(QStringLiteral("dwdh"), QStringLiteral("item"), products, QStringLiteral("item"),
                                 QStringLiteral("dwdh"));
        // dwmc is keyed on dwdh, which is itself a lookup from item, so the unit name resolves in
        // two steps (item → dwdh → dwmc). This is why dwdh must be added before dwmc.
        CpkcData->addLookupField(QStringLiteral("dwmc"), QStringLiteral("dwdh"), lookup ? lookup->ADODW : nullptr,
                                 QStringLiteral("dh"), QStringLiteral("mc"));
        CpkcData->addLookupField(QStringLiteral("cmmc"), QStringLiteral("cmdh"), lookup ? lookup->ADOCM : nullptr,
                                 QStringLiteral("dh"), QStringLiteral("mc"));
        CpkcData->addLookupField(QStringLiteral("ysmc"), QStringLiteral("ysdh"), lookup ? lookup->ADOYS : nullptr,
                                 QStringLiteral("dh"), QStringLiteral("mc"));
    }
    for (const char *name : {"ckdh", "tm", "item", "pm", "dwdh", "dwmc", "cmdh", "cmmc", "ysdh", "ysmc", "cksl", "aqsl",
                             "cplb", "bz"})
        DBGridEh1->addColumn(QLatin1String(name));
    for (const auto &[name, width] : {std::pair{"tm", 104}, {"item", 84}, {"pm", 136}, {"dwmc", 44}, {"cmmc", 50},
                                      {"ysmc", 56}, {"cksl", 72}, {"aqsl", 72}})
        DBGridEh1->columnByField(QLatin1String(name))->setWidth(width);

    connect(Tree1, &QTreeWidget::itemSelectionChanged, this, [this] { forms::runGuarded([this] { Tree1Change(); }); });
    // Every edit is upper-cased. The cursor position is saved first and restored afterwards
    // because setText moves the cursor to the end. setText does not emit textEdited, so this
    // handler does not run again.
    connect(TextEt1, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int cursor = TextEt1->cursorPosition();
        TextEt1->setText(text.toUpper());
        TextEt1->setCursorPosition(cursor);
        forms::runGuarded([this] { TextEt1Change(); });
    });
    connect(CMDRetun, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { CMDRetunClick(); }); });
    connect(CMDCance, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { CMDCanceClick(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { cxButton1Click(); }); });
    resize(960, 560);
}

TfrmCpkcTz::~TfrmCpkcTz() = default;

// The tree is built and the stock rows are opened before the base class finishes its own form
// creation.
void TfrmCpkcTz::FormCreate()
{
    BuildTree();
    OpenStockRows();
    TfrmBase::FormCreate();
}

void TfrmCpkcTz::showEvent(QShowEvent *event)
{
    if (windowTitle().isEmpty())
        setWindowTitle(Caption);
    TfrmBase::showEvent(event);
}

// The row still being typed in is posted first, so that hasPendingChanges counts it. Without this,
// an unposted cell edit would be lost without any question.
void TfrmCpkcTz::FormCloseQuery(bool &canClose)
{
    if (CpkcData->isEditing())
        CpkcData->post();
    if (CpkcData->hasPendingChanges()
        && !forms::confirm(QStringLiteral("库存数据已经修改但没有保存，确实要放弃修改并退出吗？")))
        canClose = false;
}

// The category names are read once into a hash keyed by the trimmed, upper-cased code. Each
// warehouse then gets one query for the distinct 3-, 6-, 9- and 12-character prefixes of the cplb
// values in its stock.
void TfrmCpkcTz::BuildTree()
{
    Tree1->clear();
    const auto warehouses = OpenSql(QStringLiteral("select dh,mc from ck order by dh"));
    const auto categories = OpenSql(QStringLiteral("select dh,mc from cplb"));
    QHash<QString, QString> categoryNames;
    for (categories->first(); !categories->eof(); categories->next())
        categoryNames.insert(categories->field(0)->asString().trimmed().toUpper(), categories->field(1)->asString());
    for (warehouses->first(); !warehouses->eof(); warehouses->next()) {
        const QString code = warehouses->field(0)->asString().trimmed();
        auto *top = new QTreeWidgetItem(Tree1, {nodeLabel(warehouses->field(1)->asString(), code)});
        const auto rows = OpenSql(QStringLiteral("select Distinct left(cplb,3) as cs1,left(cplb,6) as cs2,left(cplb,9) as cs3 ,"
                                                 "left(cplb,12) as cs4 from cpkc K left outer join cpda C on K.item=C.item "
                                                 "where K.ckdh=:ckdh and not(cplb is null) order by cs1"),
                                  {{QStringLiteral("ckdh"), code}});
        // The hash is rebuilt for each warehouse, so the same category can appear under several
        // warehouses but only once under each one.
        QHash<QString, QTreeWidgetItem *> nodes;
        for (rows->first(); !rows->eof(); rows->next()) {
            QTreeWidgetItem *parent = top;
            for (int level = 0; level < 4; ++level) {
                const QString category = rows->field(level)->asString().trimmed();
                // A level stops the chain when left() returns fewer characters than that level
                // needs, or when the code is not in the category table. Example: cplb "001002"
                // gives "001" (3), "001002" (6), then "001002" again at level 2; 6 is not 9, so
                // the chain ends after two levels.
                if (category.size() != 3 * (level + 1) || !categoryNames.contains(category.toUpper()))
                    break;
                // This takes a reference into the hash, so a node is created only the first time
                // its upper-cased code is seen. Later rows reuse it as the parent.
                QTreeWidgetItem *&node = nodes[category.toUpper()];
                if (!node) {
                    node = new QTreeWidgetItem(parent, {nodeLabel(categoryNames.value(category.toUpper()), category)});
                    node->setData(0, CategoryRole, category);
                }
                parent = node;
            }
        }
    }
}

void TfrmCpkcTz::OpenStockRows()
{
    // The dataset is closed before captions are applied, and reopened afterwards.
    CpkcData->close();
    ApplyFieldCaptions(*CpkcData, QStringLiteral("cpkc"));
    // Sets a fallback caption only when the field has no label, or when its label is just the
    // field name. Captions from the cpkc dictionary therefore win.
    const auto caption = [this](const char *name, const char *text) {
        db::Field *field = CpkcData->findField(QLatin1String(name));
        if (field && (field->displayLabel().isEmpty() || field->displayLabel() == field->name()))
            field->setDisplayLabel(QString::fromUtf8(text));
    };
    caption("pm", "品名");
    caption("dwmc", "单位");
    caption("cmmc", "尺码");
    caption("ysmc", "颜色");
    CpkcData->open();
    // The code columns are hidden after open(). ComBo1 lists only columns that are visible and
    // have a field, with the field name as the item data.
    for (const char *name : {"ckdh", "dwdh", "cmdh", "ysdh", "cplb", "bz"})
        DBGridEh1->columnByField(QLatin1String(name))->setVisible(false);
    for (const char *name : {"pm", "dwmc", "cmmc", "ysmc"})
        DBGridEh1->columnByField(QLatin1String(name))->setReadOnly(true);
    ComBo1->clear();
    for (widgets::DBGridColumn *column : DBGridEh1->columns()) {
        const db::Field *field = CpkcData->findField(column->fieldName());
        if (column->isVisible() && field)
            ComBo1->addItem(field->displayLabel(), column->fieldName());
    }
}

// Climbs to the top node, then cuts out what follows "(#": "总仓(#01)" → mid gives "01)" →
// chopped(1) gives "01". A null node or a label without "(#" gives an empty code, which
// cxButton1Click treats as no warehouse chosen.
QString TfrmCpkcTz::WarehouseCodeOf(const QTreeWidgetItem *node)
{
    while (node && node->parent())
        node = node->parent();
    if (!node)
        return {};
    const QString text = node->text(0);
    const qsizetype start = text.lastIndexOf(QStringLiteral("(#"));
    return start < 0 ? QString() : text.mid(start + 2).chopped(1);
}

QString TfrmCpkcTz::WarehouseNameOf(const QTreeWidgetItem *node)
{
    while (node && node->parent())
        node = node->parent();
    if (!node)
        return {};
    const QString text = node->text(0);
    const qsizetype start = text.lastIndexOf(QStringLiteral("(#"));
    // For "总仓(#01)" this returns "总仓". A label without "(#" is returned whole.
    return start < 0 ? text : text.left(start);
}

// Uses the current item, not the whole extended selection. A pending edit is posted before the
// filter changes. A warehouse node gives "ckdh='01'". A category node "001" gives " Cplb like
// '001%' and CKDH = '01'", and the prefix match also takes in its subcategories.
void TfrmCpkcTz::Tree1Change()
{
    QTreeWidgetItem *node = Tree1->currentItem();
    if (!node || !CpkcData->isActive())
        return;
    if (CpkcData->isEditing())
        CpkcData->post();
    const QString warehouse = WarehouseCodeOf(node);
    const QString category = node->data(0, CategoryRole).toString();
    const QString filter = category.isEmpty()
                               ? QString(QStringLiteral("ckdh=") + db::QuotedStr(warehouse))
                               : QString(QStringLiteral(" Cplb like ") + db::QuotedStr(category + QLatin1Char('%'))
                                         + QStringLiteral(" and CKDH = ") + db::QuotedStr(warehouse));
    CpkcData->setFilter(filter);
    CpkcData->setFiltered(true);
}

// Blank search text does nothing. A pending edit is posted before the current row moves, and
// nothing moves when no row matches.
void TfrmCpkcTz::TextEt1Change()
{
    const QString text = TextEt1->text().trimmed();
    if (text.isEmpty() || !CpkcData->isActive())
        return;
    if (CpkcData->isEditing())
        CpkcData->post();
    const int row = TfrmPicker::RowStartingWith(*CpkcData, text);
    if (row >= 0)
        CpkcData->setCurrentRow(row);
}

// Posting first makes sure the row being edited is part of the batch that updateBatch writes.
void TfrmCpkcTz::CMDRetunClick()
{
    if (CpkcData->isEditing())
        CpkcData->post();
    CpkcData->updateBatch();
}

// Cancels the open row edit, then drops every pending change in the batch.
void TfrmCpkcTz::CMDCanceClick()
{
    if (CpkcData->isEditing())
        CpkcData->cancel();
    CpkcData->cancelBatch();
}

// Any node works, category nodes included, because the warehouse is read from the top ancestor.
void TfrmCpkcTz::cxButton1Click()
{
    QTreeWidgetItem *node = Tree1->currentItem();
    const QString warehouse = WarehouseCodeOf(node);
    if (warehouse.isEmpty()) {
        ShowInfo(QStringLiteral("请先在左边选择仓库！"));
        return;
    }
    // The QPointer turns null if the dialog is deleted while it is shown modally. The scope guard
    // then calls deleteLater only on a dialog that still exists, on every way out of this method.
    QPointer<Tfrmkctzadd> dialog = CreateForm<Tfrmkctzadd>();
    const auto free = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->Setup(warehouse, WarehouseNameOf(node));
    forms::ShowModalForm(dialog);
    if (!dialog || !dialog->isConfirmed())
        return;
    // A failed insert is said, not swallowed: the row was not added.
    try {
        // The new row is written through SharedConnection, not through CpkcData, and CpkcData is
        // not reopened here. Quantity text that Decimal cannot parse is stored as a default
        // Decimal. commit is reached only when exec succeeds, and a DatabaseError is reported to
        // the user.
        db::Transaction unit(SharedConnection());
        SharedConnection().exec(QStringLiteral("insert into cpkc(ckdh,item,cmdh,ysdh,cksl,aqsl,bz) "
                                               "values(:ckdh,:item,:cmdh,:ysdh,:cksl,:aqsl,:bz)"),
                                {{QStringLiteral("ckdh"), dialog->warehouse()},
                                 {QStringLiteral("item"), dialog->item()},
                                 {QStringLiteral("cmdh"), dialog->size()},
                                 {QStringLiteral("ysdh"), dialog->colour()},
                                 {QStringLiteral("cksl"), db::Decimal::parse(dialog->quantity()).value_or(db::Decimal()).toVariant()},
                                 {QStringLiteral("aqsl"), db::Decimal::parse(dialog->safetyQuantity()).value_or(db::Decimal()).toVariant()},
                                 {QStringLiteral("bz"), dialog->remark()}});
        unit.commit();
    } catch (const db::DatabaseError &error) {
        forms::showError(QStringLiteral("新增库存数据失败！\n") + error.message());
    }
}

} // namespace vestra
