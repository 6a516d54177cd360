#include "ufrmcpdasel.h"
#include "framework/categorycodes.h"
#include "framework/pickfilter.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <set>

namespace vestra {

namespace {

// The root node stands for every product with a category.
constexpr int RootRole = CategoryNameRole + 1;

} // namespace

QString ProductBarcodeSql()
{
    // A product's barcodes are those of its stock rows, and its own.
    return QStringLiteral("select item from cpkc where tm like :pattern escape '!' "
                          "union select item from cpda where tm like :pattern escape '!'");
}

QString ProductPickerSql()
{
    // The names by outer joins on their tables' keys: the same rows as a
    // subquery per name, without three look-ups per product on the server.
    // In code order, so that the first product found is the same everywhere.
    return QStringLiteral("select C.item as item,C.pm as pm,D.mc as dwmc,K.mc as csmc,L.mc as cplbmc,C.cplb as cplb\n"
                          "  from cpda C left outer join dw D on D.dh=C.dwdh\n"
                          "  left outer join khcsda K on K.khcsflag='2' and K.khcsdh=C.gysdh\n"
                          "  left outer join cplb L on L.dh=C.cplb\n"
                          "  order by C.item");
}

Tfrmcpdasel::Tfrmcpdasel(QWidget *parent) : TfrmPicker(QStringLiteral("frmcpdasel"), parent)
{
    setWindowTitle(QStringLiteral("货品档案资料"));
    CpdaData = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    CpdaData->setObjectName(QStringLiteral("CpdaData"));
    CpdaData->setSql(ProductPickerSql());
    // A list to choose from: nothing is ever written back.
    CpdaData->setLockMode(db::LockMode::Batch);
    CpdaDs = new db::DataSource(CpdaData, this);
    CpdaDs->setObjectName(QStringLiteral("CpdaDs"));
    CpdaDs->setAutoEdit(false);
    buildContent();
    resize(760, 480);
}

Tfrmcpdasel::~Tfrmcpdasel() = default;

std::optional<QString> Tfrmcpdasel::PickProduct()
{
    QPointer<Tfrmcpdasel> picker = CreateForm<Tfrmcpdasel>();
    PickConfirmed = false;
    forms::ShowModalForm(picker);
    if (!PickConfirmed || !PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return std::nullopt;
    return PickResult->fieldByName(QStringLiteral("item"))->asString();
}

void Tfrmcpdasel::buildContent()
{
    TreeView1 = makeTree();
    edtSearch = makeSearchBox(QStringLiteral("货号、品名或条码"));
    DBGrid1 = makeList(CpdaDs, {QStringLiteral("item"), QStringLiteral("pm"), QStringLiteral("dwmc"),
                                QStringLiteral("csmc"), QStringLiteral("cplbmc")});
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setMultiSelect(true);

    auto *search = new QHBoxLayout;
    addSearchBox(search, edtSearch);
    layOutBesideTree(TreeView1, search, DBGrid1, {190, 570});

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { forms::runGuarded([this] { FilterByNode(); }); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { forms::runGuarded([this] { FilterByNode(); }); });
    Search = new PickFilter(edtSearch, CpdaData, DBGrid1, this);
    Search->setFields({QStringLiteral("item"), QStringLiteral("pm")});
    Search->setCodeFields({QStringLiteral("item")});
    Search->setKeyQuery(QStringLiteral("item"), ProductBarcodeSql());
    Search->onAccept = [this] { BtnOKClick(); };
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { forms::runGuarded([this] { DBGrid1DblClick(); }); });
}

void Tfrmcpdasel::FormCreate()
{
    forms::runGuarded([this] { LoadTree(); });
    TfrmBase::FormCreate();
}

void Tfrmcpdasel::LoadTree()
{
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, {QStringLiteral("全部")});
    root->setData(0, RootRole, true);

    // The categories' names, and every prefix of a product's category code.
    QHash<QString, QString> names;
    const auto categories = OpenSql(QStringLiteral("select dh,mc from cplb"));
    for (categories->first(); !categories->eof(); categories->next())
        names.insert(categories->field(0)->asString().trimmed(), categories->field(1)->asString().trimmed());
    std::set<QString> prefixes; // in code order: a parent before its children
    const auto used = OpenSql(QStringLiteral("select Distinct left(cplb,3) as cs1,left(cplb,6) as cs2,"
                                             "left(cplb,9) as cs3 ,left(cplb,12) as cs4 from cpda order by cs1"));
    for (used->first(); !used->eof(); used->next()) {
        for (int level = 0; level < used->fieldCount(); ++level)
            prefixes.insert(used->field(level)->asString().trimmed());
    }

    // Each prefix that is a category becomes one node, under the node of
    // its parent prefix (under 全部 when the parent is no category).
    QHash<QString, QTreeWidgetItem *> nodes;
    for (const QString &code : prefixes) {
        if (code.isEmpty() || !names.contains(code))
            continue;
        QTreeWidgetItem *parent = root;
        for (QString up = ParentCategoryCode(code); !up.isEmpty(); up = ParentCategoryCode(up)) {
            if (QTreeWidgetItem *node = nodes.value(up)) {
                parent = node;
                break;
            }
        }
        const QString name = names.value(code);
        auto *node = new QTreeWidgetItem(parent, {CategoryNodeText(name, code)});
        node->setData(0, CategoryCodeRole, code);
        node->setData(0, CategoryNameRole, name);
        nodes.insert(code, node);
    }
    TreeView1->expandAll();
    TreeView1->setCurrentItem(nullptr);
}

void Tfrmcpdasel::OpenProductList()
{
    CpdaData->close();
    if (!m_fieldsDefined) {
        CpdaData->fetchFields(); // the fields only: no rows are read
        ApplyFieldCaptions(*CpdaData, QStringLiteral("cpda"));
        restoreGridLayout(DBGrid1);
        m_fieldsDefined = true;
    }
    CpdaData->open();
}

void Tfrmcpdasel::FilterByNode()
{
    const QTreeWidgetItem *node = TreeView1->currentItem();
    if (!node || !CpdaData->isActive())
        return;
    if (node->data(0, RootRole).toBool())
        CpdaData->setFilter(QStringLiteral("cplb <> ") + db::QuotedStr(QString()));
    else
        CpdaData->setFilter(QStringLiteral(" Cplb like ") + db::QuotedStr(CategoryCodeOf(node) + QLatin1Char('%')));
    CpdaData->setFiltered(true);
    CpdaData->first();
}

void Tfrmcpdasel::DBGrid1DblClick()
{
    if (!CpdaData->isActive() || CpdaData->isEmpty())
        return;
    ShowProduct(CpdaData->fieldByName(QStringLiteral("item"))->asString());
}

void Tfrmcpdasel::FormClose()
{
    if (Search->isPending())
        Search->apply(); // what was typed last counts
    TfrmPicker::FormClose();
    PickResult = CpdaData;
}

void Tfrmcpdasel::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    edtSearch->setFocus(); // ready for typing or a scan
    if (!CpdaData->isActive())
        forms::runGuarded([this] { OpenProductList(); });
}

} // namespace vestra
