/*
 * Goods receipt document form over rkdzb (header) and rkdcb (lines). The constructor sets the SQL
 * and builds the header, where the HeaderPickBox and BarcodeBox helpers drive the supplier code
 * box and the barcode box. SupplierPick, CheckSupplierCode and BarcodeBoxEnter forward to those
 * helpers. Line unit costs come from the product's cbj through UnitCostOf, both when a product is
 * chosen and when quantities are entered through the size-colour matrix. PickSizesColours writes
 * one line per matrix cell, reusing existing lines where it can.
 */
#include "ufrmrkd.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/documentparts.h"
#include "framework/udmlookup.h"
#include "framework/ufrmcmyssel.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QAbstractItemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

namespace vestra {

namespace {

// Built once during static initialisation, from the supplier partner kind.
const QString SupplierSearchSql =
    PartnerSearchSql(Partner::Supplier);

} // namespace

Tfrmrkd::Tfrmrkd(QWidget *parent) : TfrmOrdMulite(QStringLiteral("frmrkd"), parent)
{
    setWindowTitle(QStringLiteral("入库单"));
    // Adds an empty tm column to every header row alongside the stored rkdzb columns.
    MastData->setSql(QStringLiteral("select *,'' as tm from rkdzb"));
    OrdQuery->setSql(QStringLiteral("select rkdh,djrq,ckdh,khcsdh,bz,czy,checkflag,flag from rkdzb"));
    // The barcode of each line is that of its stock rows (not stored with the line).
    Detaildata->setSql(QStringLiteral("select *,(select max(K.tm) from cpkc K where K.item=D.item and K.cmdh=D.cmdh "
                                      "and K.ysdh=D.ysdh) as tm from rkdcb D where D.rkdh=:rkdh order by xh"));
    buildHeader();
    buildLines();
    resize(940, 540);
}

Tfrmrkd::~Tfrmrkd() = default;

void Tfrmrkd::buildHeader()
{
    TDMLookup *lookup = DMLookup;
    // Fields are fetched before opening only when a connection exists, so the supplier name field
    // csmc can be added next to the stored fields before the editors bind to it.
    if (MastData->connection()) {
        MastData->fetchFields();
        TDMLookup::AddPartnerNameField(MastData, QStringLiteral("csmc"), QStringLiteral("khcsdh"), Partner::Supplier,
                                       lookup);
    }
    const DocumentHeader header(this);
    cxDBTextEdit2 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit2"), QStringLiteral("rkdh"));
    cxDBTextEdit2->setReadOnly(true);
    cxDBDateEdit1 = header.editor<widgets::DBDateEdit>(QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBLookupComboBox1 =
        header.codeList(QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr);
    cxDBButtonEdit2 = header.editor<widgets::DBButtonEdit>(QStringLiteral("cxDBButtonEdit2"), QStringLiteral("khcsdh"));
    // The helper gets the search caption and SQL, the header code field, and a lookup statement
    // over khcsda restricted by khcsflag.
    m_supplierBox = new HeaderPickBox(this, cxDBButtonEdit2, QStringLiteral("厂商资料查询"), SupplierSearchSql,
                                      QStringLiteral("khcsdh"),
                                      QStringLiteral("select khcsdh as csdh,mc from khcsda where khcsflag = 2"));
    cxDBTextEdit1 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit1"), QStringLiteral("csmc"));
    // The supplier name follows the code, so it is neither editable nor reachable by Tab.
    cxDBTextEdit1->setReadOnly(true);
    cxDBTextEdit1->setFocusPolicy(Qt::NoFocus);
    cxDBLookupComboBox2 =
        header.codeList(QStringLiteral("cxDBLookupComboBox2"), QStringLiteral("fktj"), lookup ? lookup->ADOFktj : nullptr);
    cxDBMemo1 = header.memo(QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));
    cxDBTextEdit3 = header.barcodeBox(QStringLiteral("cxDBTextEdit3"));
    // Barcode entry in cxDBTextEdit3 is handled by the BarcodeBox helper.
    m_barcodeBox = new BarcodeBox(this, cxDBTextEdit3);

    header.place(QStringLiteral("Label1"), cxDBTextEdit2, 0, 0);
    header.place(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2);
    header.place(QStringLiteral("Label3"), cxDBLookupComboBox1, 0, 4);
    header.place(QStringLiteral("Label4"), cxDBButtonEdit2, 1, 0);
    header.place(QStringLiteral("Label5"), cxDBTextEdit1, 1, 2);
    header.place(QStringLiteral("Label6"), cxDBLookupComboBox2, 1, 4);
    header.place(QStringLiteral("Label7"), cxDBMemo1, 2, 0, 3);
    // Label8 gets its caption right away, and FormCreate sets it again later.
    header.place(QStringLiteral("Label8"), cxDBTextEdit3, 2, 4, 1, Qt::AlignTop)->setText(QStringLiteral("条码"));
    for (int column : {1, 3, 5})
        header.layout()->setColumnStretch(column, 1);
    header.followCode(QStringLiteral("khcsdh"), QStringLiteral("csmc"));
}

void Tfrmrkd::buildLines()
{
    // Adds the product lookup fields to the lines, with the supplier name under csmc.
    AddProductLookupFields(Detaildata, {.supplierName = QStringLiteral("csmc")});
    AddLineColumns(DetailGridDBTableView1,
                   {"xh", "rkdh", "tm", "item", "ItemName", "dwmc", "Ysmc", "cmmc", "sl", "dj", "je", "bz", "csmc",
                    "cplbmc", "flag", "cmdh", "ysdh", "dwbh"});
}

void Tfrmrkd::FormCreate()
{
    TfrmOrdMulite::FormCreate();
    // The barcode is the receipt's own box; its caption stands beside it.
    if (auto *label = findChild<QLabel *>(QStringLiteral("Label8")))
        label->setText(QStringLiteral("条码"));
    if (db::Field *field = MastData->findField(QStringLiteral("csmc")))
        field->setDisplayLabel(QStringLiteral("厂商名称"));
    UpdateButtons(this);
}

// --- Supplier and barcode ------------------------------------------------------

void Tfrmrkd::SupplierPick()
{
    // Picking, checking and barcode entry are done by the helpers created in buildHeader; these
    // methods only give the form's actions an entry point.
    m_supplierBox->Pick();
}

bool Tfrmrkd::CheckSupplierCode()
{
    return m_supplierBox->CheckCode();
}

void Tfrmrkd::BarcodeBoxEnter()
{
    m_barcodeBox->Enter();
}

// --- Lines -------------------------------------------------------------------

db::Decimal Tfrmrkd::UnitCostOf(const QVariant &costPrice)
{
    // The archive keeps cost prices at three places, a receipt's unit cost is money.
    const db::Decimal cost = RoundMoney(db::Decimal::fromVariant(costPrice));
    // A receipt line may not be saved at cost 0 (unless free): 0.1 stands in.
    return cost.isZero() ? db::Decimal::fromRaw(1000) : cost;
}

void Tfrmrkd::ApplyProductPrices(const db::DataSet &product)
{
    Detaildata->fieldByName(QStringLiteral("dj"))->setAsDecimal(UnitCostOf(product.fieldByName(QStringLiteral("cbj"))->value()));
}

void Tfrmrkd::PickSizesColours()
{
    const db::Field *itemField = Detaildata->findField(QStringLiteral("item"));
    const QString item = itemField ? itemField->asString().trimmed() : QString();
    // The product row supplies the size group cmzdh, the colour group yszdh and the name for the
    // matrix title; an unknown item leaves both groups empty.
    const auto product = OpenSql(QStringLiteral("select * from cpda where item=:item"), {{QStringLiteral("item"), item}});
    const QString sizeGroup = product->isEmpty() ? QString() : product->fieldByName(QStringLiteral("cmzdh"))->asString().trimmed();
    const QString colourGroup = product->isEmpty() ? QString() : product->fieldByName(QStringLiteral("yszdh"))->asString().trimmed();
    // The warehouse check comes after the product query but before any dialog opens.
    if (MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("仓库不能为空！"));
        return;
    }
    if (sizeGroup.isEmpty() && colourGroup.isEmpty()) {
        // A product with neither group falls back to the base form's picking.
        TfrmOrdMulite::PickSizesColours();
        return;
    }
    if (sizeGroup.isEmpty()) {
        ShowInfo(QStringLiteral("尺码不能为空！"));
        return;
    }
    if (colourGroup.isEmpty()) {
        ShowInfo(QStringLiteral("颜色不能为空！"));
        return;
    }

    QPointer<TfrmCMYSSel> matrix = CreateForm<TfrmCMYSSel>();
    const auto free = qScopeGuard([&matrix] {
        if (matrix)
            matrix->deleteLater();
    });
    // The matrix title is the item code followed by the product name.
    matrix->Setup(sizeGroup, colourGroup, item + QLatin1Char(' ') + product->fieldByName(QStringLiteral("pm"))->asString().trimmed());
    forms::ShowModalForm(matrix);
    // Without a quantity matrix after the dialog, the lines stay unchanged.
    if (!QuantityMatrix)
        return;
    // The cost is looked up once from the cached product list and reused for every cell.
    const QVariant cost = DMLookup ? DMLookup->ADOCpda->lookup(QStringLiteral("item"), item, QStringLiteral("cbj")) : QVariant();
    const db::Decimal unitCost = UnitCostOf(cost);
    for (const MatrixQuantity &cell : QuantityMatrixEntries(*QuantityMatrix)) {
        // A pending line edit is discarded before each locate, so the cursor can move between
        // lines.
        if (Detaildata->isEditing())
            Detaildata->cancel();
        // The cell's own line; else a line entered before sizes and colours
        // were chosen becomes this cell's line; else a new one.
        const auto find = [&](const QString &size, const QString &colour) {
            return !Detaildata->isEmpty()
                   && Detaildata->locate(QStringLiteral("item;cmdh;ysdh"), QVariantList{item, size, colour});
        };
        // Example: take cells (S1, C1, 3) and (S2, C1, 5) with an existing S1/C1 line and one
        // 999/999 line. The first cell edits the S1/C1 line, the second takes over the 999/999
        // line, and a third cell would append a new line. A reused line's quantity is replaced,
        // not added to.
        if (find(cell.sizeCode, cell.colourCode) || find(QStringLiteral("999"), QStringLiteral("999")))
            Detaildata->edit();
        else
            Detaildata->append();
        // The item is assigned only when it differs, so a reused line of the same product keeps
        // its item field untouched.
        if (Detaildata->fieldByName(QStringLiteral("item"))->asString() != item)
            Detaildata->fieldByName(QStringLiteral("item"))->setAsString(item);
        setLineField(Detaildata->fieldByName(QStringLiteral("cmdh")), cell.sizeCode);
        setLineField(Detaildata->fieldByName(QStringLiteral("ysdh")), cell.colourCode);
        // Every cell's line gets the same unit cost, overwriting whatever price a reused line
        // held.
        Detaildata->fieldByName(QStringLiteral("dj"))->setAsDecimal(unitCost);
        Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(cell.quantity);
        Detaildata->post();
    }
}

// --- Printing ----------------------------------------------------------------

bool Tfrmrkd::PrintRecord()
{
    // Previews the report registered as frmrkd.
    return PreviewDocument(QStringLiteral("frmrkd"));
}

} // namespace vestra
