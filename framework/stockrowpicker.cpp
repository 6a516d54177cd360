/*
 * Builds a picker window over stock rows kept in memory, where the user ticks rows and sets
 * quantities, and hands back the ticked rows on closing. A subclass calls buildRows to make the
 * search box and grid, then openRows. The first openRows defines the lookup fields, captions and
 * tick/quantity rules before the dataset opens; later calls only swap the statement. Enter in the
 * list or the search box ticks a row through TakeStockRow and confirms. FormClose posts any
 * pending edit and filters the dataset to the ticked rows as PickResult.
 */
#include "stockrowpicker.h"
#include "common/captions.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/pickfilter.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/widgets/dbgrid.h"

#include <QLineEdit>

namespace vestra {

namespace {

const QString SelectedField = QStringLiteral("selflag");
const QString QuantityField = QStringLiteral("selqty");

// Null and a decimal zero both count as no quantity, so a quantity never entered unticks the row
// just as 0 does.
bool isZero(const db::Field &field)
{
    return field.isNull() || field.asDecimal().isZero();
}

} // namespace

void InstallPickRules(db::DataSet &rows)
{
    // Before each post the tick follows the quantity: a row posted with selqty 3 and selflag null
    // or false gets true, one with selqty 0 gets false. The onChange rule this write fires leaves
    // the quantity at the same value, since tick and quantity now agree.
    rows.beforePost.connect(nullptr, [](db::DataSet &data) {
        db::Field *selected = data.fieldByName(SelectedField);
        const bool chosen = !isZero(*data.fieldByName(QuantityField));
        if (selected->isNull() || selected->asBool() != chosen)
            selected->setAsBool(chosen);
    });
    // Unticking sets the quantity to 0. Ticking a row with no quantity gives it 1; ticking one
    // that already holds 5 keeps 5.
    rows.fieldByName(SelectedField)->onChange.connect(nullptr, [](db::Field &field) {
        db::Field *quantity = field.dataSet().fieldByName(QuantityField);
        if (!field.asBool())
            quantity->setAsDecimal(db::Decimal(0));
        else if (isZero(*quantity))
            quantity->setAsDecimal(db::Decimal(1));
    });
}

QStringList StockRowSearchFields()
{
    return {QStringLiteral("tm"), QStringLiteral("item"), QStringLiteral("pm"), QStringLiteral("cmmc"),
            QStringLiteral("ysmc")};
}

void TakeStockRow(db::DataSet &rows, bool always)
{
    if (!rows.isActive() || rows.isEmpty())
        return;
    // A pending edit is posted first, so the scan below sees the tick that the beforePost rule
    // gave the row being typed in.
    if (rows.isEditing())
        rows.post();
    // With always false, any ticked record leaves the current row alone: after ticking two rows,
    // Enter in the list confirms just those two.
    if (!always) {
        const int selected = rows.fieldByName(SelectedField)->index();
        for (int row = 0; row < rows.recordCount(); ++row) {
            if (rows.value(row, selected).toBool())
                return;
        }
    }
    // An already ticked current row is not edited again, so its quantity stays as the user set it.
    if (rows.fieldByName(SelectedField)->asBool())
        return;
    // With the pick rules installed, this tick fires the onChange rule, which gives a row with no
    // quantity the quantity 1.
    rows.edit();
    rows.fieldByName(SelectedField)->setAsBool(true);
    rows.post();
}

TStockRowPicker::TStockRowPicker(const QString &formName, QWidget *parent) : TfrmPicker(formName, parent)
{
    setWindowTitle(QStringLiteral("产品库存资料"));
    CpkcData = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    CpkcData->setObjectName(QStringLiteral("CpkcData"));
    // Ticks and quantities stay in memory: nothing is ever written back.
    CpkcData->setLockMode(db::LockMode::Batch);
    CpkcDs = new db::DataSource(CpkcData, this);
    CpkcDs->setObjectName(QStringLiteral("CpkcDs"));
}

TStockRowPicker::~TStockRowPicker() = default;

void TStockRowPicker::buildRows(const QStringList &columns, const QString &placeholder, const QStringList &codeFields)
{
    edtSearch = makeSearchBox(placeholder);
    DBGrid1 = makeList(CpkcDs, columns);
    // The grid accepts edits, but every listed column except the tick and the quantity is made
    // read-only.
    DBGrid1->setReadOnly(false);
    for (const QString &name : columns)
        DBGrid1->columnByField(name)->setReadOnly(name != SelectedField && name != QuantityField);

    Search = new PickFilter(edtSearch, CpkcData, DBGrid1, this);
    Search->setFields(StockRowSearchFields());
    Search->setCodeFields(codeFields);
    // Accepting in the search box ticks the current row even when other rows are already ticked.
    Search->onAccept = [this] { TakeCurrentRow(true); };
}

void TStockRowPicker::defineFields()
{
    // Names come from the lookup module; a unit through the product's unit code.
    TDMLookup *lookup = DMLookup;
    // The warehouse list is opened, and the ckmc lookup added, only for grids that show a ckmc
    // column.
    const bool warehouses = DBGrid1->columnByField(QStringLiteral("ckmc")) != nullptr;
    if (lookup && warehouses)
        TDMLookup::EnsureOpen(lookup->ADOCK);
    // The statement's own fields are fetched before the lookup fields are added to them.
    CpkcData->fetchFields();
    // Each entry: lookup field added, key field in these rows, list dataset, key in the list,
    // field shown. dwmc is keyed by dwdh, itself a lookup added just before it.
    const struct {
        const char *name;
        const char *key;
        db::DataSet *list;
        const char *listKey;
        const char *listField;
    } lookups[] = {
        {"pm", "item", lookup ? lookup->ADOCpda : nullptr, "item", "pm"},
        {"dwdh", "item", lookup ? lookup->ADOCpda : nullptr, "item", "dwdh"},
        {"dwmc", "dwdh", lookup ? lookup->ADODW : nullptr, "dh", "mc"},
        {"cmmc", "cmdh", lookup ? lookup->ADOCM : nullptr, "dh", "mc"},
        {"ysmc", "ysdh", lookup ? lookup->ADOYS : nullptr, "dh", "mc"},
        {"ckmc", "ckdh", lookup ? lookup->ADOCK : nullptr, "dh", "mc"},
    };
    // Without a lookup module every list is null, but the fields are still added.
    for (const auto &field : lookups) {
        if (!warehouses && qstrcmp(field.name, "ckmc") == 0)
            continue;
        CpkcData->addLookupField(QLatin1String(field.name), QLatin1String(field.key), field.list,
                                 QLatin1String(field.listKey), QLatin1String(field.listField));
    }
    ApplyFieldCaptions(*CpkcData, QStringLiteral("cpkc"));
    InstallPickRules(*CpkcData);
    m_fieldsDefined = true;
}

void TStockRowPicker::openRows(const QString &sql)
{
    CpkcData->close();
    CpkcData->setSql(sql);
    // Fields and grid layout are set up only on the first call; the statement is set before
    // defineFields so the fields are fetched from it.
    if (!m_fieldsDefined) {
        defineFields();
        restoreGridLayout(DBGrid1);
    }
    CpkcData->open();
}

void TStockRowPicker::TakeCurrentRow(bool always)
{
    TakeStockRow(*CpkcData, always);
    BtnOKClick();
}

void TStockRowPicker::ListEnter()
{
    TakeCurrentRow(false);
}

void TStockRowPicker::showEvent(QShowEvent *event)
{
    TfrmPicker::showEvent(event);
    edtSearch->setFocus(); // ready for typing or a scan
}

void TStockRowPicker::FormClose()
{
    TfrmPicker::FormClose();
    Search->release(); // every ticked row is handed back, found or not
    if (CpkcData->isActive()) {
        // Posting first makes the last quantity typed count before the filter keeps only the
        // ticked rows.
        if (CpkcData->isEditing())
            CpkcData->post();
        CpkcData->setFilter(QStringLiteral("selflag=True"));
        CpkcData->setFiltered(true);
        CpkcData->first();
    }
    // PickResult is set even when the dataset never opened.
    PickResult = CpkcData;
}

} // namespace vestra
