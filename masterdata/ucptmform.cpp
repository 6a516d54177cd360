/*
 * Builds the barcode window over the stock table cpkc: a button row, an entry panel and a grid,
 * all bound to one batch-mode dataset. Rows are posted into the dataset and written together by
 * 保存. FormCreate refreshes the lookups and defines the fields from a statement without rows,
 * adding lookup names for product, colour, size, category, supplier and warehouse; the rows
 * themselves are read on the first show. Every post passes the beforePost handler, which checks
 * required fields, refuses a second stock key or a barcode held elsewhere, and copies the opening
 * quantity into cksl for a new row. UpdateButtons keeps buttons, panel and the quantity editor's
 * colour in step with the dataset's state.
 */
#include "ucptmform.h"
#include "framework/fieldrefusal.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/udmpublic.h"
#include "framework/lookupwrites.h"
#include "framework/udmlookup.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "stockrows.h"
#include "ufrmcpdasel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// The statement of the window's rows. defineFields swaps in a no-row variant only to fetch fields,
// then puts this one back before open. The ordering keeps a product's sizes and colours together.
const QString RowsSql =
    QStringLiteral("select Distinct ckdh,item,cmdh,ysdh,tm,cksl,qckcsl from cpkc order by item,cmdh,ysdh");
const QString OpeningField = QStringLiteral("qckcsl");

} // namespace

TCPTMForm::TCPTMForm(QWidget *parent) : TfrmBase(QStringLiteral("CPTMForm"), parent)
{
    setWindowTitle(QStringLiteral("商品条码设置"));
    CPTMData = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    CPTMData->setObjectName(QStringLiteral("CPTMData"));
    // Rows are written together by 保存.
    CPTMData->setLockMode(db::LockMode::Batch);
    CPTMData->setSql(RowsSql);
    // The opening quantity is typed only while a row is added; it becomes the stock.
    CPTMData->beforeInsert.connect(nullptr, [](db::DataSet &data) { data.fieldByName(OpeningField)->setReadOnly(false); });
    // Without this reset, a field made writable by an earlier append would stay writable when a
    // loaded row is changed with 修改.
    CPTMData->beforeEdit.connect(nullptr, [](db::DataSet &data) { data.fieldByName(OpeningField)->setReadOnly(true); });
    CPTMData->beforePost.connect(this, [this](db::DataSet &data) {
        // Refused rows stay as typed, on the field to correct.
        if (!CheckRequiredFields(this, &data))
            throw db::Abort();
        // Order matters: each check throws db::Abort and keeps the row in edit, so cksl is copied
        // only for a row that passed all three.
        refuseSecondStockRow();
        refuseTakenBarcode();
        // Only on insert: a new row typed with opening quantity 12 posts cksl = 12, while an
        // edited row keeps its stored cksl.
        if (data.state() == db::DataSetState::Insert)
            data.fieldByName(QStringLiteral("cksl"))->setValue(data.fieldByName(OpeningField)->value());
    });
    CPTMDs = new db::DataSource(CPTMData, this);
    CPTMDs->setObjectName(QStringLiteral("CPTMDs"));
    // Any state change (browse, edit, insert) re-runs UpdateButtons, besides the explicit calls in
    // the handlers.
    connect(CPTMDs, &db::DataSource::stateChanged, this, [this] { UpdateButtons(); });

    // CPTMDs must exist before these run, since the editors and the grid bind to it as they are
    // made; the layout below uses the buttons made here.
    buildToolBar();
    buildEntryPanel();
    buildGrid();
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {BtnFirst, BtnPrior, BtnNext, BtnLast, BtnSearch, BtnAppend, BtnEdit, BtnDelete, BtnSave,
                                btnCancel, BtnExit})
        buttons->addWidget(button);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(pnlEntry);
    layout->addWidget(DBGrid1, 1);
    resize(820, 520);
}

TCPTMForm::~TCPTMForm() = default;

void TCPTMForm::buildToolBar()
{
    // Every handler runs through forms::runGuarded rather than being connected directly to
    // clicked.
    const auto button = [this](const QString &name, const QString &caption, const std::function<void()> &handler) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [handler] { forms::runGuarded(handler); });
        return b;
    };
    BtnFirst = button(QStringLiteral("BtnFirst"), QStringLiteral("首条"), [this] { CPTMData->first(); });
    BtnPrior = button(QStringLiteral("BtnPrior"), QStringLiteral("上条"), [this] { CPTMData->prior(); });
    BtnNext = button(QStringLiteral("BtnNext"), QStringLiteral("下条"), [this] { CPTMData->next(); });
    BtnLast = button(QStringLiteral("BtnLast"), QStringLiteral("尾条"), [this] { CPTMData->last(); });
    // 查询 and 删除 get empty handlers so the layout loop finds every button pointer set; 删除 is also
    // hidden.
    BtnSearch = button(QStringLiteral("BtnSearch"), QStringLiteral("查询"), [] {});
    BtnAppend = button(QStringLiteral("BtnAppend"), QStringLiteral("新增"), [this] { BtnAppendClick(); });
    BtnEdit = button(QStringLiteral("BtnEdit"), QStringLiteral("修改"), [this] { BtnEditClick(); });
    BtnDelete = button(QStringLiteral("BtnDelete"), QStringLiteral("删除"), [] {});
    BtnDelete->hide();
    BtnSave = button(QStringLiteral("BtnSave"), QStringLiteral("保存"), [this] { BtnSaveClick(); });
    btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("取消"), [this] { btnCancelClick(); });
    BtnExit = button(QStringLiteral("BtnExit"), QStringLiteral("退出"), [this] { close(); });
}

void TCPTMForm::buildEntryPanel()
{
    pnlEntry = new QGroupBox(this);
    pnlEntry->setObjectName(QStringLiteral("pnlEntry"));
    auto *grid = new QGridLayout(pnlEntry);
    const auto text = [this](const QString &name, const QString &field) {
        auto *edit = new widgets::DBTextEdit(pnlEntry);
        edit->setObjectName(name);
        edit->setDataSource(CPTMDs);
        edit->setDataField(field);
        return edit;
    };
    // A lookup box writes the code (dh) into the bound field and lists the names (mc) of the given
    // name dataset.
    const auto list = [this](const QString &name, const QString &field, db::DataSet *names) {
        auto *box = new widgets::DBLookupComboBox(pnlEntry);
        box->setObjectName(name);
        box->setDataSource(CPTMDs);
        box->setDataField(field);
        box->setListDataSet(names);
        box->setKeyField(QStringLiteral("dh"));
        box->setListField(QStringLiteral("mc"));
        return box;
    };
    TDMLookup *lookup = DMLookup;
    edtItem = new widgets::DBButtonEdit(pnlEntry);
    edtItem->setObjectName(QStringLiteral("edtItem"));
    edtItem->setDataSource(CPTMDs);
    edtItem->setDataField(QStringLiteral("item"));
    edtItem->setUpperCase(true);
    connect(edtItem, &widgets::DBButtonEdit::buttonClicked, this, [this] { ItemButtonClick(); });
    edtPm = text(QStringLiteral("edtPm"), QStringLiteral("pm"));
    edtCplbmc = text(QStringLiteral("edtCplbmc"), QStringLiteral("cplbmc"));
    edtCsmc = text(QStringLiteral("edtCsmc"), QStringLiteral("csmc"));
    cbYs = list(QStringLiteral("cbYs"), QStringLiteral("ysdh"), lookup ? lookup->ADOYS : nullptr);
    cbCm = list(QStringLiteral("cbCm"), QStringLiteral("cmdh"), lookup ? lookup->ADOCM : nullptr);
    edtTm = text(QStringLiteral("edtTm"), QStringLiteral("tm"));
    cbCk = list(QStringLiteral("cbCk"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr);
    edtQty = text(QStringLiteral("edtQty"), OpeningField);

    const struct {
        const char *caption;
        QWidget *editor;
    } rows[] = {{"商品编码", edtItem}, {"商品名称", edtPm}, {"品牌", edtCplbmc}, {"供应商", edtCsmc}, {"颜色", cbYs},
                {"尺码", cbCm},        {"条码", edtTm},     {"仓库", cbCk},      {"库存数量", edtQty}};
    // Nine editors, three per grid row: entry i goes to row i/3, its label to column (i%3)*2 and
    // its editor to the next column. For example, i = 7 (仓库) lands in row 2, label column 2,
    // editor column 3.
    int i = 0;
    for (const auto &row : rows) {
        auto *label = new QLabel(QString::fromUtf8(row.caption), pnlEntry);
        label->setBuddy(row.editor);
        grid->addWidget(label, i / 3, (i % 3) * 2);
        grid->addWidget(row.editor, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
}

void TCPTMForm::buildGrid()
{
    DBGrid1 = new widgets::DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(CPTMDs);
    DBGrid1->setReadOnly(false);
    const struct {
        const char *field;
        const char *caption;
    } columns[] = {{"item", "商品编码"}, {"pm", "品名规格"}, {"ysmc", "颜色"},     {"cmmc", "尺码"},
                   {"tm", "条码"},       {"cplbmc", "品牌"}, {"csmc", "供应商"},   {"ckmc", "仓库名称"}};
    for (const auto &spec : columns) {
        const QString field = QString::fromLatin1(spec.field);
        widgets::DBGridColumn *column = DBGrid1->addColumn(field, field);
        column->setCaption(QString::fromUtf8(spec.caption));
        column->setVisible(true);
        // The grid itself is editable, but every column except tm is read-only, so only the
        // barcode can be changed in place.
        column->setReadOnly(field != QLatin1String("tm"));
    }
    // A 13-digit EAN barcode is shown whole.
    const int barcodeWidth = DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("8888888888888")) + 24;
    // qMax keeps at least 130 pixels for a narrow font; the 24 added pixels are padding beyond the
    // text width.
    DBGrid1->columnByField(QStringLiteral("tm"))->setWidth(qMax(130, barcodeWidth));
    DBGrid1->columnByField(QStringLiteral("pm"))->setWidth(160);
}

void TCPTMForm::defineFields()
{
    TDMLookup *lookup = DMLookup;
    // The fields from a statement without rows: the stock table is read once, by open.
    CPTMData->setSql(QStringLiteral("select Distinct ckdh,item,cmdh,ysdh,tm,cksl,qckcsl from cpkc where 1=0"));
    // The stored columns come from the empty statement; the lookup fields below are added on top
    // of them.
    CPTMData->fetchFields();
    const QString item = QStringLiteral("item"), dh = QStringLiteral("dh"), mc = QStringLiteral("mc");
    db::DataSet *products = lookup ? lookup->ADOCpda : nullptr;
    CPTMData->addLookupField(QStringLiteral("pm"), item, products, item, QStringLiteral("pm"));
    CPTMData->addLookupField(QStringLiteral("ysmc"), QStringLiteral("ysdh"), lookup ? lookup->ADOYS : nullptr, dh, mc);
    CPTMData->addLookupField(QStringLiteral("cmmc"), QStringLiteral("cmdh"), lookup ? lookup->ADOCM : nullptr, dh, mc);
    // cplbmc and csmc resolve in two steps: item gives the product's cplb or gysdh, and that code
    // gives the name. For example, a product whose cplb is 03 shows the name of category 03. The
    // intermediate fields are defined before the name fields keyed on them.
    CPTMData->addLookupField(QStringLiteral("cplb"), item, products, item, QStringLiteral("cplb"));
    CPTMData->addLookupField(QStringLiteral("cplbmc"), QStringLiteral("cplb"), lookup ? lookup->ADOCPLB : nullptr, dh, mc);
    CPTMData->addLookupField(QStringLiteral("gysdh"), item, products, item, QStringLiteral("gysdh"));
    TDMLookup::AddPartnerNameField(CPTMData, QStringLiteral("csmc"), QStringLiteral("gysdh"), Partner::Supplier, lookup);
    CPTMData->addLookupField(QStringLiteral("ckmc"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr, dh, mc);
    ApplyFieldCaptions(*CPTMData, QStringLiteral("cpkc"));
    CPTMData->setSql(RowsSql);
    // Starts read-only, so 修改 on a loaded row cannot change the opening quantity; only
    // beforeInsert makes it writable.
    CPTMData->fieldByName(OpeningField)->setReadOnly(true);
    // Name, category and supplier follow the product: their editors are told
    // that the values they show changed with it.
    CPTMData->fieldByName(item)->onChange.connect(this, [this](db::Field &) {
        for (const char *name : {"pm", "cplb", "cplbmc", "gysdh", "csmc"})
            Q_EMIT CPTMDs->dataChanged(CPTMData->fieldByName(QLatin1String(name)));
    });
}

void TCPTMForm::FormCreate()
{
    if (TDMLookup *lookup = DMLookup) {
        // Names added since the login (a new supplier, warehouse, category)
        // resolve too: the refresh reads every open lookup again once, and
        // those not open yet are opened.
        lookup->RefreshForDocument();
        for (db::DataSet *names : {lookup->ADOCK, lookup->ADOCPLB, lookup->ADOKhcs})
            TDMLookup::EnsureOpen(names);
    }
    // Fields are defined after the lookup datasets are refreshed and opened, and restoreGridLayout
    // then works on the columns buildGrid already added.
    defineFields();
    restoreGridLayout(DBGrid1);
    UpdateButtons();
    TfrmBase::FormCreate();
}

void TCPTMForm::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // Rows are read only while the dataset is inactive, so hiding and showing the window keeps
    // rows that are posted but not saved.
    if (!CPTMData->isActive())
        forms::runGuarded([this] { openRows(); });
}

void TCPTMForm::openRows()
{
    CPTMData->open();
    UpdateButtons();
}

void TCPTMForm::UpdateButtons()
{
    const bool editing = CPTMData->isEditing();
    for (QPushButton *button : {BtnSearch, BtnAppend, BtnEdit, BtnExit, BtnFirst, BtnPrior, BtnNext, BtnLast})
        button->setEnabled(!editing);
    // Rows refused by the database stay pending: they can be saved again or dropped.
    const bool pending = editing || (CPTMData->isActive() && CPTMData->hasPendingChanges());
    BtnSave->setEnabled(pending);
    btnCancel->setEnabled(pending);
    // The entry panel accepts typing only while a row is added or changed; otherwise the grid's
    // barcode column is the only place to edit.
    pnlEntry->setEnabled(editing);
    // The opening quantity shows whether it can be typed.
    QPalette colours = edtQty->palette();
    const bool adding = CPTMData->state() == db::DataSetState::Insert;
    // Base colour while inserting, tooltip colour otherwise, matching the read-only switch done in
    // beforeInsert and beforeEdit.
    colours.setColor(QPalette::Base, palette().color(adding ? QPalette::Base : QPalette::ToolTipBase));
    edtQty->setPalette(colours);
}

void TCPTMForm::BtnAppendClick()
{
    // 新增 may be pressed before the first show opened the rows, so the dataset is opened first.
    if (!CPTMData->isActive())
        openRows();
    CPTMData->append();
    edtItem->setFocus();
}

void TCPTMForm::BtnEditClick()
{
    // With no open or no loaded row there is nothing to change, and the click does nothing.
    if (!CPTMData->isActive() || CPTMData->isEmpty())
        return;
    CPTMData->edit();
}

void TCPTMForm::BtnSaveClick()
{
    // The post stays outside the try, so only errors from the batch write are reported by the
    // message below.
    if (CPTMData->isEditing())
        CPTMData->post();
    // On failure the rows stay pending, so nothing typed is lost.
    try {
        CPTMData->updateBatch();
        LookupTableWritten(QStringLiteral("cpkc")); // barcodes scanned in open documents find the new rows
    } catch (const db::DatabaseError &error) {
        forms::showError(QStringLiteral("库存记录没有保存：%1\n输入的行仍保留在窗口中，可以改正后再保存，或按“取消”放弃。")
                             .arg(error.message()));
    }
    // Runs after both success and failure, so 保存 and 取消 stay enabled while rows remain pending.
    UpdateButtons();
}

void TCPTMForm::btnCancelClick()
{
    // The row being typed goes first; without one, the rows not yet saved.
    if (CPTMData->isEditing())
        CPTMData->cancel();
    else if (CPTMData->isActive() && CPTMData->hasPendingChanges())
        CPTMData->cancelBatch();
    UpdateButtons();
}

void TCPTMForm::refuseSecondStockRow()
{
    const auto field = [this](const char *name) { return CPTMData->fieldByName(QLatin1String(name)); };
    const char *const keys[] = {"ckdh", "item", "cmdh", "ysdh"};
    // On an edit the check runs only when one of the four key fields differs from its stored
    // value. Changing just the barcode of a loaded row skips it, since that row itself would be
    // found.
    if (CPTMData->state() == db::DataSetState::Edit) {
        bool keyChanged = false;
        for (const char *name : keys)
            keyChanged = keyChanged || field(name)->asString() != field(name)->oldValue().toString();
        if (!keyChanged)
            return;
    }
    // The stored rows are asked through the shared connection; rows only in this window are
    // checked in the loop below.
    bool taken = StockRowExists(field("ckdh")->asString(), field("item")->asString(), field("cmdh")->asString(),
                                field("ysdh")->asString());
    // A row added in this window and not saved yet counts as well.
    for (int row = 0; !taken && row < CPTMData->recordCount(); ++row) {
        // The current row is the one being posted and would always match itself.
        if (row == CPTMData->currentRow())
            continue;
        bool same = true;
        for (const char *name : keys)
            same = same && CPTMData->value(row, field(name)->index()).toString().compare(field(name)->asString(), Qt::CaseInsensitive) == 0;
        taken = same;
    }
    if (taken) {
        // The message uses the names shown for warehouse, colour and size, and the product's code
        // as typed.
        forms::ShowInfo(StockRowExistsMessage(field("ckmc")->displayText(), field("item")->asString(),
                                              field("ysmc")->displayText(), field("cmmc")->displayText())
                        + QStringLiteral("\n请改正仓库、商品、颜色或尺码，或按“取消”放弃这一行。"));
        throw db::Abort(); // the row stays as typed
    }
}

void TCPTMForm::refuseTakenBarcode()
{
    const auto field = [this](const char *name) { return CPTMData->fieldByName(QLatin1String(name)); };
    const QString barcode = field("tm")->asString().trimmed();
    // An empty barcode is allowed and never checked, so any number of rows may carry none.
    if (barcode.isEmpty())
        return;
    const QString item = field("item")->asString(), cmdh = field("cmdh")->asString(), ysdh = field("ysdh")->asString();
    QString holder = BarcodeHolder(SharedConnection(), barcode, item, cmdh, ysdh);
    // A row typed in this window and not saved yet counts as well.
    const auto sameText = [](const QVariant &a, const QString &b) { return a.toString().compare(b, Qt::CaseInsensitive) == 0; };
    for (int row = 0; holder.isEmpty() && row < CPTMData->recordCount(); ++row) {
        // A window row counts only when its trimmed barcode matches and its product, size or
        // colour differs; the same product, size and colour in another warehouse may share the
        // barcode.
        if (row == CPTMData->currentRow() || !sameText(CPTMData->value(row, field("tm")->index()).toString().trimmed(), barcode))
            continue;
        const QVariant rowItem = CPTMData->value(row, field("item")->index());
        if (!sameText(rowItem, item) || !sameText(CPTMData->value(row, field("cmdh")->index()), cmdh)
            || !sameText(CPTMData->value(row, field("ysdh")->index()), ysdh))
            holder = rowItem.toString();
    }
    if (!holder.isEmpty()) {
        RefuseField(this, field("tm"), BarcodeTakenMessage(barcode, holder));
        throw db::Abort();
    }
}

void TCPTMForm::ItemButtonClick()
{
    if (!CPTMData->isEditing())
        return;
    // isEditing is checked again after the picker returns, since the row may have left edit
    // meanwhile; a cancelled pick gives no value and changes nothing.
    if (const auto item = Tfrmcpdasel::PickProduct(); item && CPTMData->isEditing())
        CPTMData->fieldByName(QStringLiteral("item"))->setAsString(*item);
}

} // namespace vestra
