#include "ufrmrkd.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/documentprint.h"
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
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace vestra {

namespace {

const QString SupplierSearchSql =
    QStringLiteral("select khcsdh as csdh,mc,gj,address,tel,fax from khcsda where khcsflag = 2 ");
const QString TotalFormat = QStringLiteral("###,###,###,###,###.##");

template <typename Editor>
Editor *boundEditor(QWidget *parent, db::DataSource *source, const QString &name, const QString &field)
{
    auto *editor = new Editor(parent);
    editor->setObjectName(name);
    editor->setDataSource(source);
    editor->setDataField(field);
    return editor;
}

} // namespace

Tfrmrkd::Tfrmrkd(QWidget *parent) : TfrmOrdMulite(QStringLiteral("frmrkd"), parent)
{
    setWindowTitle(QStringLiteral("入库单"));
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
    if (MastData->connection()) {
        MastData->fetchFields();
        MastData->addLookupField(QStringLiteral("csmc"), QStringLiteral("khcsdh"), lookup ? lookup->ADOKhcs : nullptr,
                                 QStringLiteral("khcsdh"), QStringLiteral("mc"));
    }
    QWidget *area = headerArea();
    auto *layout = new QGridLayout(area);
    layout->setContentsMargins(10, 8, 10, 4);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(6);
    const auto label = [&](const QString &name, QWidget *buddy, int row, int column) {
        auto *text = new QLabel(QStringLiteral("Label"), area);
        text->setObjectName(name);
        text->setBuddy(buddy);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(text, row, column);
        return text;
    };

    cxDBTextEdit2 = boundEditor<widgets::DBTextEdit>(area, MastDs, QStringLiteral("cxDBTextEdit2"), QStringLiteral("rkdh"));
    cxDBTextEdit2->setReadOnly(true);
    cxDBDateEdit1 = boundEditor<widgets::DBDateEdit>(area, MastDs, QStringLiteral("cxDBDateEdit1"), QStringLiteral("djrq"));
    cxDBLookupComboBox1 =
        boundEditor<widgets::DBLookupComboBox>(area, MastDs, QStringLiteral("cxDBLookupComboBox1"), QStringLiteral("ckdh"));
    cxDBLookupComboBox1->setListDataSet(lookup ? lookup->ADOCK : nullptr);
    cxDBLookupComboBox1->setKeyField(QStringLiteral("dh"));
    cxDBLookupComboBox1->setListField(QStringLiteral("mc"));
    cxDBButtonEdit2 = boundEditor<widgets::DBButtonEdit>(area, MastDs, QStringLiteral("cxDBButtonEdit2"), QStringLiteral("khcsdh"));
    cxDBButtonEdit2->setUpperCase(true);
    cxDBButtonEdit2->installEventFilter(this);
    cxDBTextEdit1 = boundEditor<widgets::DBTextEdit>(area, MastDs, QStringLiteral("cxDBTextEdit1"), QStringLiteral("csmc"));
    cxDBTextEdit1->setReadOnly(true);
    cxDBTextEdit1->setFocusPolicy(Qt::NoFocus);
    cxDBLookupComboBox2 =
        boundEditor<widgets::DBLookupComboBox>(area, MastDs, QStringLiteral("cxDBLookupComboBox2"), QStringLiteral("fktj"));
    cxDBLookupComboBox2->setListDataSet(lookup ? lookup->ADOFktj : nullptr);
    cxDBLookupComboBox2->setKeyField(QStringLiteral("dh"));
    cxDBLookupComboBox2->setListField(QStringLiteral("mc"));
    cxDBMemo1 = boundEditor<widgets::DBMemo>(area, MastDs, QStringLiteral("cxDBMemo1"), QStringLiteral("bz"));
    cxDBMemo1->setFixedHeight(46);
    cxDBMemo1->setTabChangesFocus(true);
    cxDBTextEdit3 = new QLineEdit(area);
    cxDBTextEdit3->setObjectName(QStringLiteral("cxDBTextEdit3"));
    cxDBTextEdit3->setPlaceholderText(QStringLiteral("扫描或输入条码后回车"));
    cxDBTextEdit3->installEventFilter(this);

    label(QStringLiteral("Label1"), cxDBTextEdit2, 0, 0);
    layout->addWidget(cxDBTextEdit2, 0, 1);
    label(QStringLiteral("Label2"), cxDBDateEdit1, 0, 2);
    layout->addWidget(cxDBDateEdit1, 0, 3);
    label(QStringLiteral("Label3"), cxDBLookupComboBox1, 0, 4);
    layout->addWidget(cxDBLookupComboBox1, 0, 5);
    label(QStringLiteral("Label4"), cxDBButtonEdit2, 1, 0);
    layout->addWidget(cxDBButtonEdit2, 1, 1);
    label(QStringLiteral("Label5"), cxDBTextEdit1, 1, 2);
    layout->addWidget(cxDBTextEdit1, 1, 3);
    label(QStringLiteral("Label6"), cxDBLookupComboBox2, 1, 4);
    layout->addWidget(cxDBLookupComboBox2, 1, 5);
    label(QStringLiteral("Label7"), cxDBMemo1, 2, 0)->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(cxDBMemo1, 2, 1, 1, 3);
    auto *barcodeLabel = label(QStringLiteral("Label8"), cxDBTextEdit3, 2, 4);
    barcodeLabel->setText(QStringLiteral("条码"));
    barcodeLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(cxDBTextEdit3, 2, 5, Qt::AlignTop);
    for (int column : {1, 3, 5})
        layout->setColumnStretch(column, 1);

    connect(cxDBButtonEdit2, &widgets::DBButtonEdit::buttonClicked, this, [this] { SupplierPick(); });
    // The supplier's name follows its code.
    if (db::Field *code = MastData->findField(QStringLiteral("khcsdh"))) {
        code->onChange.connect(this, [this](db::Field &) {
            if (db::Field *name = MastData->findField(QStringLiteral("csmc")))
                Q_EMIT MastDs->dataChanged(name);
        });
    }
}

void Tfrmrkd::buildLines()
{
    TDMLookup *lookup = DMLookup;
    if (Detaildata->connection()) {
        Detaildata->fetchFields();
        const auto addLookup = [&](const char *name, const char *key, db::DataSet *list, const char *listKey,
                                   const char *result) {
            Detaildata->addLookupField(QLatin1String(name), QLatin1String(key), list, QLatin1String(listKey),
                                       QLatin1String(result));
        };
        db::DataSet *products = lookup ? lookup->ADOCpda : nullptr;
        addLookup("ItemName", "item", products, "item", "pm");
        addLookup("dwbh", "item", products, "item", "dwdh");
        addLookup("dwmc", "dwbh", lookup ? lookup->ADODW : nullptr, "dh", "mc");
        addLookup("Ysmc", "ysdh", lookup ? lookup->ADOYS : nullptr, "dh", "mc");
        addLookup("cmmc", "cmdh", lookup ? lookup->ADOCM : nullptr, "dh", "mc");
        addLookup("gysdh", "item", products, "item", "gysdh");
        addLookup("csmc", "gysdh", lookup ? lookup->ADOKhcs : nullptr, "khcsdh", "mc");
        addLookup("cplb", "item", products, "item", "cplb");
        addLookup("cplbmc", "cplb", lookup ? lookup->ADOCPLB : nullptr, "dh", "mc");
    }
    widgets::DBGrid *grid = DetailGridDBTableView1;
    for (const char *name : {"xh", "rkdh", "tm", "item", "ItemName", "dwmc", "Ysmc", "cmmc", "sl", "dj", "je", "bz",
                             "csmc", "cplbmc", "flag", "cmdh", "ysdh", "dwbh"})
        grid->addColumn(QLatin1String(name));
    grid->columnByField(QStringLiteral("xh"))->setReadOnly(true);
    grid->columnByField(QStringLiteral("tm"))->setReadOnly(true);
    // Widths that show a 200-line receipt's figures without scrolling sideways.
    for (const auto &[name, width] : {std::pair{"xh", 44}, {"item", 96}, {"ItemName", 150}, {"dwmc", 44}, {"Ysmc", 56},
                                      {"cmmc", 50}, {"sl", 70}, {"dj", 72}, {"je", 86}, {"bz", 110}, {"csmc", 110},
                                      {"cplbmc", 70}})
        grid->columnByField(QLatin1String(name))->setWidth(width);
    grid->columnByField(QStringLiteral("sl"))->setFooterSum(TotalFormat);
    grid->columnByField(QStringLiteral("je"))->setFooterSum(TotalFormat);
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

void Tfrmrkd::UpdateButtons(QObject *sender)
{
    TfrmOrdMulite::UpdateButtons(sender);
    if (cxDBTextEdit3)
        cxDBTextEdit3->setEnabled(MastData->isActive() && MastData->isEditing());
}

// --- Supplier ----------------------------------------------------------------

void Tfrmrkd::SupplierPick()
{
    if (!MastData->isActive() || !MastData->isEditing())
        return;
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    const auto free = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->SetupSearch(QStringLiteral("厂商资料查询"), SupplierSearchSql);
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    if (PickConfirmed && PickResult && PickResult->isActive() && !PickResult->isEmpty() && MastData->isEditing()) {
        MastData->fieldByName(QStringLiteral("khcsdh"))->setAsString(PickResult->field(0)->asString().trimmed());
        cxDBButtonEdit2->setFocus();
    }
}

bool Tfrmrkd::CheckSupplierCode()
{
    if (!MastData->isActive() || !MastData->isEditing())
        return true;
    cxDBButtonEdit2->updateRecord();
    const QString code = MastData->fieldByName(QStringLiteral("khcsdh"))->asString();
    if (code.trimmed().isEmpty())
        return true; // the save asks for it
    const auto suppliers = OpenSql(QStringLiteral("select khcsdh as csdh,mc from khcsda where khcsflag = 2"));
    for (suppliers->first(); !suppliers->eof(); suppliers->next()) {
        if (suppliers->field(0)->asString() == code)
            return true;
    }
    cxDBButtonEdit2->setFocus();
    SupplierPick();
    return false;
}

// --- Barcode -----------------------------------------------------------------

void Tfrmrkd::BarcodeBoxEnter()
{
    const QString barcode = cxDBTextEdit3->text().trimmed();
    const auto keepFocus = qScopeGuard([this] { cxDBTextEdit3->setFocus(); });
    if (BarcodeEntry(barcode))
        cxDBTextEdit3->clear();
    else
        cxDBTextEdit3->selectAll(); // the next scan replaces the refused code
}

bool Tfrmrkd::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                           && key->modifiers() == Qt::NoModifier;
        if (enter && watched == cxDBTextEdit3) {
            forms::runGuarded([this] { BarcodeBoxEnter(); });
            return true;
        }
        if (enter && watched == cxDBButtonEdit2) {
            forms::runGuarded([this] {
                cxDBButtonEdit2->updateRecord();
                SupplierPick();
            });
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut && watched == cxDBButtonEdit2) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Not when a dialog or another window takes the focus.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && isVisible())
            QTimer::singleShot(0, this, [this] { forms::runGuarded([this] { CheckSupplierCode(); }); });
    }
    return TfrmOrdMulite::eventFilter(watched, event);
}

// --- Lines -------------------------------------------------------------------

db::Decimal Tfrmrkd::UnitCostOf(const QVariant &costPrice)
{
    const db::Decimal cost = db::Decimal::fromVariant(costPrice);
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
    const auto product = OpenSql(QStringLiteral("select * from cpda where item=:item"), {{QStringLiteral("item"), item}});
    const QString sizeGroup = product->isEmpty() ? QString() : product->fieldByName(QStringLiteral("cmzdh"))->asString().trimmed();
    const QString colourGroup = product->isEmpty() ? QString() : product->fieldByName(QStringLiteral("yszdh"))->asString().trimmed();
    if (MastData->fieldByName(QStringLiteral("ckdh"))->asString().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("仓库不能为空！"));
        return;
    }
    if (sizeGroup.isEmpty() && colourGroup.isEmpty()) {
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
    matrix->Setup(sizeGroup, colourGroup);
    forms::ShowModalForm(matrix);
    if (!QuantityMatrix)
        return;
    const QVariant cost = DMLookup ? DMLookup->ADOCpda->lookup(QStringLiteral("item"), item, QStringLiteral("cbj")) : QVariant();
    const db::Decimal unitCost = UnitCostOf(cost);
    for (const MatrixQuantity &cell : QuantityMatrixEntries(*QuantityMatrix)) {
        if (Detaildata->isEditing())
            Detaildata->cancel();
        // The cell's own line; else a line entered before sizes and colours
        // were chosen becomes this cell's line; else a new one.
        const auto find = [&](const QString &size, const QString &colour) {
            return !Detaildata->isEmpty()
                   && Detaildata->locate(QStringLiteral("item;cmdh;ysdh"), QVariantList{item, size, colour});
        };
        if (find(cell.sizeCode, cell.colourCode) || find(QStringLiteral("999"), QStringLiteral("999")))
            Detaildata->edit();
        else
            Detaildata->append();
        if (Detaildata->fieldByName(QStringLiteral("item"))->asString() != item)
            Detaildata->fieldByName(QStringLiteral("item"))->setAsString(item);
        setLineField(Detaildata->fieldByName(QStringLiteral("cmdh")), cell.sizeCode);
        setLineField(Detaildata->fieldByName(QStringLiteral("ysdh")), cell.colourCode);
        Detaildata->fieldByName(QStringLiteral("dj"))->setAsDecimal(unitCost);
        Detaildata->fieldByName(QStringLiteral("sl"))->setAsDecimal(cell.quantity);
        Detaildata->post();
    }
}

// --- Printing ----------------------------------------------------------------

bool Tfrmrkd::PrintRecord()
{
    if (!MastData->isActive() || MastData->isEmpty())
        return true;
    PrintWhere = QStringLiteral(" where rkdh=") + db::QuotedStr(MastData->fieldByName(QStringLiteral("rkdh"))->asString());
    ShowDocumentReport(QStringLiteral("frmrkd"), Rights && Rights->pother2, Rights && Rights->pother1);
    return false;
}

} // namespace vestra
