/*
 * Sets up the sales window and runs its checks. The constructor gives the header, list and line
 * datasets their statements, builds the header editors, pick boxes and line grid, and hooks the
 * line dataset: new lines start at zero, posted lines lose zj, and ticking the gift flag zeroes
 * dj. RecalcLine warns about a low price only when dj was typed or defaulted; the new-line and
 * gift handlers raise m_quietPrice around their own writes to dj. ConfirmSave asks about negative
 * stock line by line, then about stock shortfalls and lowest prices. A save that completes is
 * reported to the counter panel, and the profit button opens TfrmXSLR on a statement built from
 * the saved lines.
 */
#include "ufrmxsd.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/documentparts.h"
#include "documents/salecounter.h"
#include "documents/saledefaults.h"
#include "documents/salewarnings.h"
#include "documents/ufrmxslr.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace vestra {

namespace {

const QString CustomerSearchSql =
    PartnerSearchSql(Partner::Customer);
// The check statement exposes the partner code as csdh and keeps only rows with khcsflag 1, the
// flag the audit window also uses for a sale's customer name.
const QString CustomerCheckSql = QStringLiteral("select khcsdh as csdh,mc from khcsda where khcsflag = 1");

} // namespace

Tfrmxsd::Tfrmxsd(QWidget *parent) : TfrmOrdMulite(QStringLiteral("frmxsd"), parent)
{
    setWindowTitle(QStringLiteral("销售单"));
    // tm is an empty computed column, so the header has a barcode field that is never stored.
    MastData->setSql(QStringLiteral("select *,'' as tm from xsdzb"));
    OrdQuery->setSql(QStringLiteral("select xsdh,djrq,ckdh,khcsdh,ywy,bz,czy,checkflag,flag from xsdzb"));
    // The barcode of each line is that of its stock rows (not stored with the line).
    Detaildata->setSql(QStringLiteral("select D.*,(select max(K.tm) from cpkc K where K.item=D.item and K.cmdh=D.cmdh "
                                      "and K.ysdh=D.ysdh) as tm from xsdcb D where D.xsdh=:xsdh order by xh"));
    buildHeader();
    buildLines();

    // A new line starts at zero; its product brings the prices.
    Detaildata->onNewRecord.connect(this, [this](db::DataSet &lines) {
        // Zeroing dj here would otherwise count as a defaulted price and could raise the
        // minimum-price warning. The scope guard lowers the flag again even if a setter throws.
        m_quietPrice = true;
        const auto done = qScopeGuard([this] { m_quietPrice = false; });
        for (const char *name : {"sl", "dj", "zk", "lsj"}) {
            // findField skips any of the four fields the line dataset lacks instead of failing.
            if (db::Field *field = lines.findField(QLatin1String(name)))
                field->setAsDecimal(db::Decimal());
        }
    });
    // An edited line loses its price reduction.
    Detaildata->beforePost.connect(this, [](db::DataSet &lines) {
        // This runs on every post of a line, so any edited or new line is saved with zj at zero.
        if (db::Field *reduction = lines.findField(QStringLiteral("zj")))
            reduction->setAsDecimal(db::Decimal());
    });
    // The handler is connected once and only if the line dataset already has a flag field at
    // construction.
    if (db::Field *gift = Detaildata->findField(QStringLiteral("flag")))
        gift->onChange.connect(this, [this](db::Field &flag) { giftChanged(flag); });
    resize(1000, 560);
}

Tfrmxsd::~Tfrmxsd()
{
    // The panel follows the datasets, which outlive this part of the window.
    delete m_counter;
}

void Tfrmxsd::buildHeader()
{
    TDMLookup *lookup = DMLookup;
    // Fields are fetched and the name lookups added only when a connection exists. Without one,
    // the read-only step for ywymc below finds no field and does nothing.
    if (MastData->connection()) {
        MastData->fetchFields();
        TDMLookup::AddPartnerNameField(MastData, QStringLiteral("khmc"), QStringLiteral("khcsdh"), Partner::Customer,
                                       lookup);
        MastData->addLookupField(QStringLiteral("ywymc"), QStringLiteral("ywy"), lookup ? lookup->ADOYGDA : nullptr,
                                 QStringLiteral("DH"), QStringLiteral("MC"));
    }
    const DocumentHeader header(this);
    cxDBTextEdit2 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit2"), QStringLiteral("xsdh"));
    cxDBTextEdit2->setReadOnly(true);
    cxDBDateEdit1 = header.editor<widgets::DBDateEdit>(QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBLookupComboBox1 =
        header.codeList(QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr);
    cxDBButtonEdit2 = header.editor<widgets::DBButtonEdit>(QStringLiteral("cxDBButtonEdit2"), QStringLiteral("khcsdh"));
    // The customer box gets both a search and a check statement, which is what CheckCustomerCode
    // relies on. The salesperson box below is given no check statement.
    m_customerBox = new HeaderPickBox(this, cxDBButtonEdit2, QStringLiteral("客户资料"), CustomerSearchSql,
                                      QStringLiteral("khcsdh"), CustomerCheckSql);
    cxDBTextEdit3 = header.editor<widgets::DBTextEdit>(QStringLiteral("cxDBTextEdit3"), QStringLiteral("khmc"));
    cxDBTextEdit3->setReadOnly(true);
    cxDBTextEdit3->setFocusPolicy(Qt::NoFocus);
    cxDBLookupComboBox4 =
        header.codeList(QStringLiteral("cxDBLookupComboBox4"), QStringLiteral("xsfs"), lookup ? lookup->ADOXsfs : nullptr);
    cxDBLookupComboBox2 =
        header.codeList(QStringLiteral("cxDBLookupComboBox2"), QStringLiteral("fktj"), lookup ? lookup->ADOFktj : nullptr);
    cxDBButtonEdit1 = header.editor<widgets::DBButtonEdit>(QStringLiteral("cxDBButtonEdit1"), QStringLiteral("ywymc"));
    // The name is looked up: the salesperson is chosen by the pick.
    if (db::Field *name = MastData->findField(QStringLiteral("ywymc")))
        name->setReadOnly(true);
    // The salesperson search lists only staff whose ywyflag is '1'.
    m_salespersonBox = new HeaderPickBox(this, cxDBButtonEdit1, QStringLiteral("业条员资料"),
                                         QStringLiteral("SELECT DH,MC FROM YGDA where ywyflag=") + db::QuotedStr(QStringLiteral("1")),
                                         QStringLiteral("ywy"));
    cxDBMemo1 = header.memo(QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));
    cxDBTextEdit4 = header.barcodeBox(QStringLiteral("cxDBTextEdit4"));
    // The barcode entry is shared: BarcodeBox handles its scans, and the SaleCounter created at
    // the end of this method is given the same widget.
    m_barcodeBox = new BarcodeBox(this, cxDBTextEdit4);
    cxButton1 = new QPushButton(QStringLiteral("本单利润"), headerArea());
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    // Like the other click handlers, ShowProfit runs inside forms::runGuarded.
    connect(cxButton1, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { ShowProfit(); }); });

    // Labels go in the even columns and editors in the odd ones. Only columns 1, 3 and 5 stretch,
    // so the labels keep their width.
    header.place(QStringLiteral("Label1"), cxDBTextEdit2, 0, 0);
    header.place(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2);
    header.place(QStringLiteral("Label3"), cxDBLookupComboBox1, 0, 4);
    header.place(QStringLiteral("Label4"), cxDBButtonEdit2, 1, 0);
    header.place(QStringLiteral("Label5"), cxDBTextEdit3, 1, 2);
    header.place(QStringLiteral("Label6"), cxDBLookupComboBox4, 1, 4);
    header.place(QStringLiteral("Label7"), cxDBLookupComboBox2, 2, 0);
    header.place(QStringLiteral("Label8"), cxDBButtonEdit1, 2, 2);
    header.layout()->addWidget(cxButton1, 2, 5, Qt::AlignLeft);
    // The memo starts at row 3, column 0 and spans three columns, leaving columns 4 and 5 for the
    // barcode label and box.
    header.place(QStringLiteral("Label9"), cxDBMemo1, 3, 0, 3);
    header.place(QStringLiteral("Label10"), cxDBTextEdit4, 3, 4, 1, Qt::AlignTop)->setText(QStringLiteral("条码"));
    for (int column : {1, 3, 5})
        header.layout()->setColumnStretch(column, 1);
    // followCode ties each code field to the name field shown beside it: khcsdh to khmc, and ywy
    // to ywymc.
    header.followCode(QStringLiteral("khcsdh"), QStringLiteral("khmc"));
    header.followCode(QStringLiteral("ywy"), QStringLiteral("ywymc"));
    m_counter = new SaleCounter(this, cxDBTextEdit4, headerArea());
    // The counter panel takes column 6 across all four header rows.
    header.layout()->addWidget(m_counter, 0, 6, 4, 1);
}

void Tfrmxsd::buildLines()
{
    // The product's supplier name is added under the field name khmc, and that name appears again
    // in the line column list below.
    AddProductLookupFields(Detaildata, {.supplierName = QStringLiteral("khmc")});
    AddLineColumns(DetailGridDBTableView1,
                   {"xsdh", "xh", "tm", "item", "ItemName", "dwbh", "dwmc", "ysdh", "Ysmc", "cmdh", "cmmc", "sl", "lsj",
                    "zk", "dj", "je", "cbj", "flag", "bz", "zj", "khmc", "cplbmc"});
    // The retail price is the product's at the time of sale: discount and
    // price are what the clerk changes.
    DetailGridDBTableView1->columnByField(QStringLiteral("lsj"))->setReadOnly(true);
}

void Tfrmxsd::UpdateButtons(QObject *sender)
{
    TfrmOrdMulite::UpdateButtons(sender);
    // The null check covers any call made before buildHeader has created the button. The profit
    // button is enabled exactly when the search button is.
    if (cxButton1)
        cxButton1->setEnabled(BtnSearch->isEnabled());
}

void Tfrmxsd::AppendRecord()
{
    TfrmOrdMulite::AppendRecord();
    // Defaults are applied only if the base append actually left the header being edited.
    if (MastData->isActive() && MastData->isEditing())
        SaleDefaults::read(CurrentUserNo).applyTo(*MastData);
}

void Tfrmxsd::BtnSaveClick()
{
    // Recorded before the save: a save that fails or is refused leaves the header editing, so only
    // a real change from editing to browsing reports the number to the counter.
    const bool wasEditing = MastData->isActive() && MastData->isEditing();
    TfrmOrdMulite::BtnSaveClick();
    if (wasEditing && !MastData->isEditing())
        m_counter->Saved(MastData->fieldByName(QStringLiteral("xsdh"))->asString());
}

// --- Header boxes ------------------------------------------------------------

void Tfrmxsd::CustomerPick()
{
    m_customerBox->Pick();
}

bool Tfrmxsd::CheckCustomerCode()
{
    return m_customerBox->CheckCode();
}

void Tfrmxsd::SalespersonPick()
{
    m_salespersonBox->Pick();
}

void Tfrmxsd::BarcodeBoxEnter()
{
    m_barcodeBox->Enter();
}

// --- Lines -------------------------------------------------------------------

void Tfrmxsd::giftChanged(db::Field &flag)
{
    // Only a tick made while the line is being edited has an effect. Clearing the flag again
    // leaves dj at zero.
    if (!Detaildata->isEditing() || !flag.asBool())
        return;
    // A gift is not charged; zk and je follow the price.
    if (db::Field *price = Detaildata->findField(QStringLiteral("dj"))) {
        m_quietPrice = true;
        const auto done = qScopeGuard([this] { m_quietPrice = false; });
        price->setAsDecimal(db::Decimal());
    }
}

void Tfrmxsd::ApplyProductPrices(const db::DataSet &product)
{
    // The base sets the line's prices from the product first. This override then overrides only
    // the cost, and only when the product's cbj is null.
    TfrmOrdMulite::ApplyProductPrices(product);
    // A product without a cost price leaves the line's cost empty: the
    // profit of such a line is its whole amount, and the costing fills it in.
    db::Field *cost = Detaildata->findField(QStringLiteral("cbj"));
    if (cost && product.fieldByName(QStringLiteral("cbj"))->isNull())
        cost->clear();
}

void Tfrmxsd::RecalcLine(db::Field &field)
{
    // A price the user typed, or the default of a newly chosen product; not
    // one that follows from the discount or the amount.
    const bool ownPrice = RecalcField.isEmpty() && !m_quietPrice && Detaildata->isEditing()
                          && field.name().compare(QLatin1String("dj"), Qt::CaseInsensitive) == 0;
    TfrmOrdMulite::RecalcLine(field);
    if (ownPrice)
        warnBelowMinimumPrice();
}

void Tfrmxsd::warnBelowMinimumPrice()
{
    // No lookup is made while any transaction is open, for example during a save.
    if (db::Connection::anyTransactionOpen())
        return;
    const QString item = Detaildata->fieldByName(QStringLiteral("item"))->asString().trimmed();
    if (item.isEmpty())
        return;
    // isnull turns a missing minimum into 0. Example: zdsj 12.50 and dj 10 gives the warning; zdsj
    // 0 with dj null compares 0 > 0 and stays silent.
    const auto product = OpenSql(QStringLiteral("select isnull(zdsj,0) as zdsj from cpda where item =:item"),
                                 {{QStringLiteral("item"), item}});
    if (product->isEmpty())
        return;
    const db::Field *price = Detaildata->fieldByName(QStringLiteral("dj"));
    const db::Decimal unitPrice = price->isNull() ? db::Decimal() : price->asDecimal();
    if (product->field(0)->asDecimal() > unitPrice)
        ShowInfo(QStringLiteral("销售单价低于最低售价!"));
}

// --- Save --------------------------------------------------------------------

bool Tfrmxsd::ConfirmSave()
{
    const db::Field *warehouse = MastData->findField(QStringLiteral("ckdh"));
    // A header without a ckdh field passes an empty warehouse code.
    const QList<NegativeStockLine> negative =
        NegativeStockLines(SharedConnection(), warehouse ? warehouse->asString().trimmed() : QString(), StockContext().lines);
    // The first No ends the check and returns false, so the later lines and the sale warnings are
    // never asked about.
    for (const NegativeStockLine &line : negative) {
        if (!forms::confirm(QStringLiteral("货品型号:%1 颜色:%2 尺码:%3的库存小于零，是否继续保存？")
                                .arg(line.item, line.colourName, line.sizeName),
                            forms::applicationTitle()))
            return false;
    }
    return ConfirmSaleWarnings();
}

bool Tfrmxsd::ConfirmSaleWarnings()
{
    const SaleWarnings warnings(SharedConnection());
    const QList<SaleLine> lines = SaleWarnings::LinesOf(*Detaildata);
    // A modified sale gives its stored lines back first, when it stays in
    // the warehouse they were taken from.
    const QString warehouse = MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed();
    QList<StockLine> givenBack;
    // Stored lines count as given back only when an existing sale is being modified and stays in
    // its saved warehouse (compared ignoring case). A new sale, or one moved to another warehouse,
    // passes an empty list.
    if (DocumentMode == QLatin1String("EDT") && SavedWarehouse.compare(warehouse, Qt::CaseInsensitive) == 0)
        givenBack = StockPosting(SharedConnection()).StoredLines(lineTable(), numberColumn(), documentNo());
    const QList<StockShortfall> shortfalls = warnings.StockShortfalls(warehouse, lines, givenBack);
    if (!shortfalls.isEmpty() && !forms::confirm(SaleWarnings::StockQuestion(shortfalls), forms::applicationTitle()))
        return false;
    const QList<PriceBelowLowest> cheap = warnings.LinesBelowLowestPrice(lines);
    // With no line below its lowest price the save goes ahead without a question. Otherwise the
    // user's price right shapes the question.
    return cheap.isEmpty() || forms::confirm(SaleWarnings::PriceQuestion(cheap, holdsPriceRight()), forms::applicationTitle());
}

// --- Profit and printing -----------------------------------------------------

QString Tfrmxsd::ProfitStatement(const QString &number)
{
    // Nulls are treated as zero in the profit, but xscb stays null when cbj is. Example: sl 2, dj
    // 30, cbj null gives xsje 60, xscbj 0, xscb null, xslr 60.
    return CaptionSelect(
        QStringLiteral("select D.item,(select pm from cpda C where c.item=D.item) as pmgg,(select mc from dw where "
                       "dh=(select dwdh from cpda C where c.item=D.item)) as dwmc,(select Y.mc from ys Y where "
                       "Y.dh=D.ysdh) as cxysmc,(select mc from cm M where M.dh=D.cmdh) as cxcmmc,sl as xssl,dj as "
                       "xsdj,(sl * dj) as xsje,isnull(cbj,0) as xscbj,(sl*cbj) as xscb,(sl * "
                       "(isnull(dj,0)-isnull(cbj,0))) as xslr  from xsdcb D where xsdh=")
        + db::QuotedStr(number));
}

void Tfrmxsd::ShowProfit()
{
    // Runs only while browsing a saved record, never during an edit or on an empty dataset.
    if (!MastData->isActive() || MastData->isEditing() || MastData->isEmpty())
        return;
    const QString statement = ProfitStatement(MastData->fieldByName(QStringLiteral("xsdh"))->asString());
    QPointer<TfrmXSLR> dialog = CreateForm<TfrmXSLR>();
    // QPointer keeps the guard from touching a dialog that is already destroyed. deleteLater runs
    // on every exit, including the early return below.
    const auto free = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->Setup(QStringLiteral("销售单据利润"), statement);
    if (dialog->subjectHidden())
        return; // it said why
    forms::ShowModalForm(dialog);
}

bool Tfrmxsd::PrintRecord()
{
    // The preview uses the same form name the window was created with.
    return PreviewDocument(QStringLiteral("frmxsd"));
}

} // namespace vestra
