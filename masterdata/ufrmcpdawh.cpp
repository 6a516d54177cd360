/*
 * Maintains the product master (cpda) in a single-record window. An editor panel and a tab of
 * prices sit above a read-only list of every product, and a second tab shows the stock rows (cpkc)
 * of the current product, which are read again when the list reaches another code. Field rules
 * hooked in defineFields derive the lowest selling price from the retail price and the discount,
 * fill a new product from an existing one with the typed code, and refuse to rename a product to
 * another product's code. A save runs CheckBeforeSave's checks first; SaveInTransaction then locks
 * the old and new codes and the category, checks the category again, and carries a renamed code
 * into every other table with an item column. When 复制 is ticked, each saved product is remembered
 * and laid over the next new one.
 */
#include "ufrmcpdawh.h"
#include "ufrmcpdasel.h"
#include "framework/categorycodes.h"
#include "productcodelock.h"
#include "ufrmcpqcsd.h"
#include "ufrmlbsel.h"
#include "common/numberformats.h"
#include "common/captions.h"
#include "common/codehelpers.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/udmlookup.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dbgrid.h"
#include "platform/widgets/dbgridfooter.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// The key column of the product table, and the column that CarryProductCode renames in every other
// table.
const QString CodeField = QStringLiteral("item");
// What 复制 remembers: the texts (cut to their column's length) and the numbers.
const struct {
    const char *name;
    int size;
} CopiedTexts[] = {{"item", 20}, {"pm", 60}, {"dwdh", 6}, {"gysdh", 20}, {"cmzdh", 6}, {"yszdh", 6}, {"cplb", 30}};
// Prices, discount and zj are remembered as raw field values, nulls included, and are never cut.
const char *const CopiedNumbers[] = {"pfj", "lsj", "zdsj", "cbj1", "cbj2", "cbj3", "zk", "zj"};

// A price editor: right-aligned, the number shown in its field's display
// format (199 reads 199.00) whenever the field is shown anew.
class PriceEdit : public widgets::DBTextEdit {
public:
    // The editor is named edt plus its field, like the panel's other editors, and is bound to that
    // field through source.
    PriceEdit(db::DataSource *source, const QString &fieldName, QWidget *parent) : widgets::DBTextEdit(parent)
    {
        setObjectName(QStringLiteral("edt") + fieldName);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setDataSource(source);
        setDataField(fieldName);
        // Connected after the editor's own link, so this runs once the
        // editor has shown the plain value.
        connect(source, &db::DataSource::dataChanged, this, [this](db::Field *changed) {
            // A null field stands for the whole record being shown anew. The text is formatted
            // again then, or when this editor's own field changes.
            if (!changed || changed == boundField())
                showFormatted();
        });
    }

private:
    void showFormatted()
    {
        const db::Field *field = boundField();
        // A null price is left as the editor shows it.
        if (!field || field->isNull())
            return;
        // Signals are blocked so that listeners to the editor's text do not take the formatted
        // text as a newly typed value.
        const QSignalBlocker quiet(this);
        setText(field->displayText());
        // The cursor goes back to the start so that a long number shows from its first digit.
        setCursorPosition(0);
    }
};

// Makes an empty, right-aligned caption whose mnemonic gives focus to its buddy. In this file only
// the unit's label gets its text, in FormCreate.
QLabel *captionLabel(const QString &name, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Asks cpda whether a row with exactly this item code already exists. It is used by the save
// checks and by the rename check.
bool productExists(const QString &code)
{
    return ExistsSql(QStringLiteral("select item from cpda where item=:item"), {{QStringLiteral("item"), code}});
}

} // namespace

// Rounds retail × discount to a whole number, then divides by 100, so the result has at most two
// decimals. For example, 199 at 85 gives 16915, which becomes 169.15; at a discount of 100 the
// lowest price equals the retail price.
db::Decimal LowestSellingPrice(db::Decimal retailPrice, db::Decimal discountRate)
{
    return (retailPrice * discountRate).roundTo(0) / db::Decimal(100);
}

// Renames old to new in every table of the connection that has an item column, except cpda, whose
// row is the record being saved. A failure in any table propagates, and SaveInTransaction turns it
// into the user's message.
void CarryProductCode(db::Connection &connection, const QString &oldCode, const QString &newCode)
{
    for (const QString &table : connection.tablesWithColumn(CodeField)) {
        if (table.compare(QLatin1String("cpda"), Qt::CaseInsensitive) == 0)
            continue;
        connection.exec(QStringLiteral("update ") + table + QStringLiteral(" set item=:new where item=:old"),
                        {{QStringLiteral("new"), newCode}, {QStringLiteral("old"), oldCode}});
    }
}

// Nothing is opened here. FormCreate opens the supplier list and defines the fields.
Tfrmcpdawh::Tfrmcpdawh(QWidget *parent) : TfrmSingle(QStringLiteral("frmcpdawh"), parent)
{
    setWindowTitle(QStringLiteral("产品档案维护"));
    resize(900, 620);
    MastData->setSql(QStringLiteral("select * from cpda"));
    KeyFieldName = CodeField;

    db::Connection *connection = MastData->connection();
    ADOSuppliers = new db::DataSet(connection, this);
    ADOSuppliers->setObjectName(QStringLiteral("ADOSuppliers"));
    // The rows in which the name shown for gysdh (csmc) is looked up.
    ADOSuppliers->setSql(QStringLiteral("select khcsdh,mc from khcsda where khcsflag='2'"));

    ADOCPKC = new db::DataSet(connection, this);
    ADOCPKC->setObjectName(QStringLiteral("ADOCPKC"));
    // The stock rows of one product, read by OpenStock through the :item parameter.
    ADOCPKC->setSql(QStringLiteral("select * from cpkc where item=:item"));
    DSCPKC = new db::DataSource(ADOCPKC, this);
    DSCPKC->setObjectName(QStringLiteral("DSCPKC"));

    // A new product starts with zero prices and a discount of 100. Until the discount is changed,
    // typing a retail price therefore sets the lowest selling price equal to it.
    MastData->afterInsert.connect(nullptr, [](db::DataSet &data) {
        for (const char *price : {"pfj", "lsj", "zdsj", "cbj"})
            data.fieldByName(QLatin1String(price))->setAsDecimal(db::Decimal(0));
        data.fieldByName(QStringLiteral("zk"))->setAsDecimal(db::Decimal(100));
        data.fieldByName(QStringLiteral("selflag"))->setAsBool(false);
        data.fieldByName(QStringLiteral("selqty"))->setAsDecimal(db::Decimal(0));
    });

    buildContent();
    hideToolButton(btnPriview);
    hideToolButton(BtnPrint);
    // A null field stands for a move to another record, and the stock tab follows it. A single
    // field's change only refreshes the lookup name that goes with that field.
    connect(MastDs, &db::DataSource::dataChanged, this, [this](db::Field *field) {
        if (!field)
            forms::runGuarded([this] { currentProductChanged(); });
        else
            showLookupOf(field);
    });
}

Tfrmcpdawh::~Tfrmcpdawh() = default;

// --- Layout ------------------------------------------------------------------

void Tfrmcpdawh::hideToolButton(QWidget *button)
{
    // A widget in a tool bar is shown and hidden through its action.
    for (QAction *action : ToolBar1->actions()) {
        if (ToolBar1->widgetForAction(action) == button)
            action->setVisible(false);
    }
}

void Tfrmcpdawh::buildContent()
{
    // The list is created first: it is the grid whose layout the window remembers.
    buildList();
    QWidget *panel = buildPanel();
    QWidget *tabs = buildTabs();
    auto *layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(10, 8, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(panel);
    // The user decides how much room the stock rows and the list take.
    auto *splitter = new QSplitter(Qt::Vertical, contentArea());
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(tabs);
    splitter->addWidget(cxGrid1DBTableView1);
    splitter->setChildrenCollapsible(false);
    // The list, the second child, takes any extra height, and neither part can be dragged shut.
    // 210 and 300 are only the starting heights.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({210, 300});
    layout->addWidget(splitter, 1);
}

QWidget *Tfrmcpdawh::buildPanel()
{
    auto *panel = new QFrame(contentArea());
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);

    // A plain text editor bound to a field of the current product.
    auto textEdit = [&](const QString &field) {
        auto *edit = new widgets::DBTextEdit(panel);
        edit->setObjectName(QStringLiteral("edt") + field);
        edit->setDataSource(MastDs);
        edit->setDataField(field);
        return edit;
    };
    // An editor with a pick button that upper-cases what is typed. Both its button and Enter call
    // the given pick method.
    auto buttonEdit = [&](const QString &field, void (Tfrmcpdawh::*pick)()) {
        auto *edit = new widgets::DBButtonEdit(panel);
        edit->setObjectName(QStringLiteral("edt") + field);
        edit->setDataSource(MastDs);
        edit->setDataField(field);
        edit->setUpperCase(true);
        connect(edit, &widgets::DBButtonEdit::buttonClicked, this, [this, pick] { (this->*pick)(); });
        // Enter in the box does what its button does.
        connect(edit, &QLineEdit::returnPressed, this, [this, edit, pick] {
            // UpdateButtons enables the button only while editing, so Enter in browse mode opens
            // no picker.
            if (edit->buttonAction()->isEnabled())
                forms::runGuarded([this, pick] { (this->*pick)(); });
        });
        return edit;
    };
    // A combo over a group list whose rows are keyed by zdh and shown by zmc. The field stores the
    // zdh.
    auto groupBox = [&](const QString &field, db::DataSet *list) {
        auto *box = new widgets::DBLookupComboBox(panel);
        box->setObjectName(QStringLiteral("cb") + field);
        box->setDataSource(MastDs);
        box->setDataField(field);
        box->setKeyField(QStringLiteral("zdh"));
        box->setListField(QStringLiteral("zmc"));
        box->setListDataSet(list);
        return box;
    };

    edtitem = buttonEdit(CodeField, &Tfrmcpdawh::PickProductCode);
    edtpm = textEdit(QStringLiteral("pm"));
    cbdwdh = new widgets::DBLookupComboBox(panel);
    cbdwdh->setObjectName(QStringLiteral("cbdwdh"));
    cbdwdh->setDataSource(MastDs);
    cbdwdh->setDataField(QStringLiteral("dwdh"));
    cbdwdh->setKeyField(QStringLiteral("dh"));
    cbdwdh->setListField(QStringLiteral("mc"));
    // Without the lookup module the combo gets no list. The same holds for the two group combos
    // below.
    cbdwdh->setListDataSet(DMLookup ? DMLookup->ADODW : nullptr);
    edtgysdh = buttonEdit(QStringLiteral("gysdh"), &Tfrmcpdawh::PickSupplier);
    edtcsmc = textEdit(QStringLiteral("csmc"));
    // The supplier's name follows gysdh through the lookup field set up in defineFields, and the
    // box takes no focus.
    edtcsmc->setFocusPolicy(Qt::NoFocus);
    // The category is picked through its name box, but PickCategory writes the code field cplb,
    // and the name then follows by lookup.
    edtcplbmc = buttonEdit(QStringLiteral("cplbmc"), &Tfrmcpdawh::PickCategory);
    cbcmzdh = groupBox(QStringLiteral("cmzdh"), DMLookup ? DMLookup->ADOCMZ : nullptr);
    cbyszdh = groupBox(QStringLiteral("yszdh"), DMLookup ? DMLookup->ADOYSZ : nullptr);

    chkCopy = new QCheckBox(QStringLiteral("复制"), panel);
    chkCopy->setObjectName(QStringLiteral("chkCopy"));
    chkCopy->setToolTip(QStringLiteral("勾选后，新增的货品沿用上一次保存的货品资料"));
    btnQCSD = new QPushButton(QStringLiteral("期初设定"), panel);
    btnQCSD->setObjectName(QStringLiteral("btnQCSD"));
    // The button is neither default nor focusable, so Enter in an editor never presses it.
    btnQCSD->setAutoDefault(false);
    btnQCSD->setFocusPolicy(Qt::NoFocus);
    connect(btnQCSD, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { btnQCSDClick(); }); });

    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(captionLabel(QStringLiteral("lblitem"), edtitem, panel), 0, 0);
    grid->addWidget(edtitem, 0, 1);
    grid->addWidget(captionLabel(QStringLiteral("lblpm"), edtpm, panel), 0, 2);
    grid->addWidget(edtpm, 0, 3);
    grid->addWidget(captionLabel(QStringLiteral("lbldwdh"), cbdwdh, panel), 0, 4);
    grid->addWidget(cbdwdh, 0, 5);

    grid->addWidget(captionLabel(QStringLiteral("lblgysdh"), edtgysdh, panel), 1, 0);
    grid->addWidget(edtgysdh, 1, 1);
    grid->addWidget(captionLabel(QStringLiteral("lblcsmc"), edtcsmc, panel), 1, 2);
    grid->addWidget(edtcsmc, 1, 3);

    grid->addWidget(captionLabel(QStringLiteral("lblcplbmc"), edtcplbmc, panel), 2, 0);
    grid->addWidget(edtcplbmc, 2, 1);
    // The size and colour groups: the goods receipt's size-by-colour entry
    // and the opening stock read them.
    grid->addWidget(captionLabel(QStringLiteral("lblcmzdh"), cbcmzdh, panel), 1, 4);
    grid->addWidget(cbcmzdh, 1, 5);
    grid->addWidget(captionLabel(QStringLiteral("lblyszdh"), cbyszdh, panel), 2, 2);
    grid->addWidget(cbyszdh, 2, 3);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    actions->addStretch(1);
    actions->addWidget(chkCopy);
    actions->addWidget(btnQCSD);
    // The copy box and the opening-stock button share the last two columns of the third row.
    grid->addLayout(actions, 2, 4, 1, 2);

    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 3);
    grid->setColumnStretch(5, 1);
    edtitem->setMinimumWidth(150);
    cbdwdh->setMinimumWidth(90);
    return panel;
}

QWidget *Tfrmcpdawh::buildTabs()
{
    PageControl1 = new QTabWidget(contentArea());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setMinimumHeight(150);

    auto *basic = new QWidget(PageControl1);
    basic->setObjectName(QStringLiteral("TabSheet1"));
    edtlsj = new PriceEdit(MastDs, QStringLiteral("lsj"), basic);
    edtzk = new PriceEdit(MastDs, QStringLiteral("zk"), basic);
    edtzdsj = new PriceEdit(MastDs, QStringLiteral("zdsj"), basic);
    edtpfj = new PriceEdit(MastDs, QStringLiteral("pfj"), basic);
    edtcbj = new PriceEdit(MastDs, QStringLiteral("cbj"), basic);
    auto *prices = new QGridLayout;
    prices->setHorizontalSpacing(8);
    prices->setVerticalSpacing(10);
    const struct {
        widgets::DBTextEdit *edit;
        int row, column;
    } places[] = {{edtlsj, 0, 0}, {edtzk, 0, 1}, {edtzdsj, 0, 2}, {edtpfj, 1, 0}, {edtcbj, 1, 1}};
    for (const auto &place : places) {
        QLabel *label = captionLabel(QStringLiteral("lbl") + place.edit->dataField(), place.edit, basic);
        // The cost label is kept so that FormCreate can hide it together with its editor.
        if (place.edit == edtcbj)
            lblcbj = label;
        place.edit->setFixedWidth(110);
        prices->addWidget(label, place.row, place.column * 2);
        prices->addWidget(place.edit, place.row, place.column * 2 + 1);
    }
    for (int labelColumn : {0, 2, 4})
        prices->setColumnMinimumWidth(labelColumn, 70);
    // A dimmed line explaining the rule that defineFields hooks to lsj.
    auto *hint = new QLabel(QStringLiteral("最低售价 = 零售价 × 折扣(%)，修改零售价时自动计算。"), basic);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setEnabled(false);
    auto *column = new QVBoxLayout;
    column->addLayout(prices);
    column->addSpacing(6);
    column->addWidget(hint);
    column->addStretch(1);
    auto *row = new QHBoxLayout(basic);
    row->setContentsMargins(16, 14, 16, 10);
    row->addLayout(column);
    row->addStretch(1);
    PageControl1->addTab(basic, QStringLiteral("基本资料"));

    auto *stock = new QWidget(PageControl1);
    stock->setObjectName(QStringLiteral("TabSheet2"));
    cxGridKCDBTableView1 = new widgets::DBGrid(stock);
    cxGridKCDBTableView1->setObjectName(QStringLiteral("cxGridKCDBTableView1"));
    // The stock rows are only shown here. They change through 期初设定, after which OpenStock reads
    // them again.
    cxGridKCDBTableView1->setDataSource(DSCPKC);
    cxGridKCDBTableView1->setReadOnly(true);
    cxGridKCDBTableView1->setFooterVisible(true);
    const struct {
        const char *field;
        int width;
    } stockColumns[] = {{"ckmc", 130}, {"ysmc", 90}, {"cmmc", 90}, {"qckcsl", 90}, {"cksl", 90}, {"bz", 200}};
    for (const auto &spec : stockColumns) {
        widgets::DBGridColumn *column = cxGridKCDBTableView1->addColumn(QLatin1String(spec.field));
        column->setVisible(true);
        column->setWidth(spec.width);
    }
    // The two quantity columns are totalled in the footer.
    for (const char *summed : {"qckcsl", "cksl"})
        cxGridKCDBTableView1->columnByField(QLatin1String(summed))->setFooterSum();
    cxGridKCDBTableView1->horizontalHeader()->setStretchLastSection(true);
    // The caption of the totals line, at its left end under the warehouse names.
    if (auto *footer = cxGridKCDBTableView1->findChild<widgets::DBGridFooter *>()) {
        auto *totals = new QLabel(QStringLiteral("合计:"), footer);
        totals->setObjectName(QStringLiteral("lblHJ"));
        auto *row = new QHBoxLayout(footer);
        row->setContentsMargins(6, 0, 0, 0);
        row->addWidget(totals);
        row->addStretch(1);
    }
    auto *stockLayout = new QVBoxLayout(stock);
    stockLayout->setContentsMargins(4, 4, 4, 4);
    stockLayout->addWidget(cxGridKCDBTableView1);
    PageControl1->addTab(stock, QStringLiteral("库存资料"));
    return PageControl1;
}

void Tfrmcpdawh::buildList()
{
    cxGrid1DBTableView1 = new widgets::DBGrid(contentArea());
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // The list shares MastDs with the editors, so the row selected in it is the product the panel
    // shows.
    cxGrid1DBTableView1->setDataSource(MastDs);
    cxGrid1DBTableView1->setReadOnly(true);
    const struct {
        const char *field;
        int width;
    } listColumns[] = {{"item", 95}, {"pm", 150}, {"csmc", 110}, {"cplbmc", 80}, {"zdsj", 70},
                       {"lsj", 70},  {"pfj", 70}, {"zk", 60},    {"zj", 60},     {"bz", 100}};
    for (const auto &spec : listColumns) {
        widgets::DBGridColumn *column = cxGrid1DBTableView1->addColumn(QLatin1String(spec.field));
        column->setVisible(true);
        column->setWidth(spec.width);
    }
    cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);
    // Connected after the grid's own sorting, which this then decides.
    connect(cxGrid1DBTableView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { forms::runGuarded([this, section] { cycleListSort(section); }); });
}

// --- Start-up ------------------------------------------------------------------

void Tfrmcpdawh::defineFields()
{
    MastData->fetchFields(); // the fields only: no rows are read
    // csmc shows the name of the supplier whose khcsdh equals gysdh, and cplbmc the name of the
    // category whose dh equals cplb.
    MastData->addLookupField(QStringLiteral("csmc"), QStringLiteral("gysdh"), ADOSuppliers, QStringLiteral("khcsdh"),
                             QStringLiteral("mc"));
    MastData->addLookupField(QStringLiteral("cplbmc"), QStringLiteral("cplb"), DMLookup ? DMLookup->ADOCPLB : nullptr,
                             QStringLiteral("dh"), QStringLiteral("mc"));
    for (const char *price : {"pfj", "lsj", "zdsj", "zk", "zj"})
        MastData->fieldByName(QLatin1String(price))->setDisplayFormat(MoneyFormat);
    // The prices and the discount use MoneyFormat. The cost keeps two decimals and shows a third
    // only when it has one.
    MastData->fieldByName(QStringLiteral("cbj"))->setDisplayFormat(QStringLiteral("0.00#"));

    // Typing a retail price rewrites the lowest selling price from that price and the current
    // discount. Changing the discount alone leaves zdsj as it is.
    MastData->fieldByName(QStringLiteral("lsj"))->onChange.connect(nullptr, [](db::Field &retail) {
        db::DataSet &data = retail.dataSet();
        data.fieldByName(QStringLiteral("zdsj"))
            ->setAsDecimal(LowestSellingPrice(retail.asDecimal(), data.fieldByName(QStringLiteral("zk"))->asDecimal()));
    });
    MastData->fieldByName(CodeField)->onChange.connect(this, [this](db::Field &) { fillFromExistingProduct(); });
    MastData->fieldByName(CodeField)->onValidate.connect(this, [this](db::Field &, const QVariant &value) {
        refuseTakenCodeWhileEditing(value.toString());
    });

    // The stock rows get the names of their colour, size and warehouse codes, and their captions
    // come from those of cpkc.
    ADOCPKC->fetchFields();
    TDMLookup *lookup = DMLookup;
    ADOCPKC->addLookupField(QStringLiteral("ysmc"), QStringLiteral("ysdh"), lookup ? lookup->ADOYS : nullptr,
                            QStringLiteral("dh"), QStringLiteral("mc"));
    ADOCPKC->addLookupField(QStringLiteral("cmmc"), QStringLiteral("cmdh"), lookup ? lookup->ADOCM : nullptr,
                            QStringLiteral("dh"), QStringLiteral("mc"));
    ADOCPKC->addLookupField(QStringLiteral("ckmc"), QStringLiteral("ckdh"), lookup ? lookup->ADOCK : nullptr,
                            QStringLiteral("dh"), QStringLiteral("mc"));
    ApplyFieldCaptions(*ADOCPKC, QStringLiteral("cpkc"));
    for (const char *quantity : {"qckcsl", "cksl"})
        ADOCPKC->fieldByName(QLatin1String(quantity))->setDisplayFormat(QuantityFormat);
}

// Code tables and categories may have changed since the login built the
// lookup module: the window reads the small ones again.
void Tfrmcpdawh::refreshLookups()
{
    // Without the lookup module there is nothing to read again, and the combos have no lists.
    if (!DMLookup)
        return;
    for (db::DataSet *list : {DMLookup->ADODW, DMLookup->ADOCPLB, DMLookup->ADOCMZ, DMLookup->ADOYSZ, DMLookup->ADOYS,
                              DMLookup->ADOCM, DMLookup->ADOCK}) {
        // An open list is read again, and one that is not yet open is opened.
        if (list->isActive())
            list->refresh();
        else
            list->open();
    }
}

void Tfrmcpdawh::FormCreate()
{
    // The lists and fields are prepared before TfrmSingle::FormCreate runs.
    forms::runGuarded([this] {
        refreshLookups();
        ADOSuppliers->open();
        defineFields();
    });
    TfrmSingle::FormCreate();
    restoreGridLayout(cxGrid1DBTableView1);

    // The unit's label keeps its own caption, not the code's.
    if (auto *unitLabel = findChild<QLabel *>(QStringLiteral("lbldwdh")))
        unitLabel->setText(QStringLiteral("单位"));
    // The cost price and its label show only when Rights is set and its pother1 is true. Without
    // Rights they stay hidden.
    const bool seesCost = Rights && Rights->pother1;
    edtcbj->setVisible(seesCost);
    lblcbj->setVisible(seesCost);
    // Sets the buttons for the starting state.
    UpdateButtons(this);
}

// --- State ---------------------------------------------------------------------

void Tfrmcpdawh::UpdateButtons(QObject *sender)
{
    TfrmSingle::UpdateButtons(sender);
    const bool editing = MastData->isActive() && MastData->isEditing();
    // The opening-stock button follows the enabled state of the search button.
    btnQCSD->setEnabled(BtnSearch->isEnabled());
    // The pick buttons work only while a record is being edited or inserted.
    for (widgets::DBButtonEdit *edit : {edtitem, edtgysdh, edtcplbmc})
        edit->buttonAction()->setEnabled(editing);
    // Moving to another row would post the one being typed past the checks.
    cxGrid1DBTableView1->setEnabled(!editing);
}

// The supplier's and the category's names follow their codes as they are
// typed or picked (the editors of lookup fields hear only of their own field).
void Tfrmcpdawh::showLookupOf(const db::Field *key)
{
    const struct {
        const char *key;
        const char *lookup;
    } lookups[] = {{"gysdh", "csmc"}, {"cplb", "cplbmc"}};
    for (const auto &pair : lookups) {
        // Names compare without case, so a field named GYSDH refreshes csmc just as gysdh does.
        if (key->name().compare(QLatin1String(pair.key), Qt::CaseInsensitive) == 0)
            Q_EMIT MastDs->dataChanged(MastData->fieldByName(QLatin1String(pair.lookup)));
    }
}

QString Tfrmcpdawh::currentCode() const
{
    // Gives empty text when the data set has no item field.
    const db::Field *code = MastData->findField(CodeField);
    return code ? code->asString() : QString();
}

void Tfrmcpdawh::currentProductChanged()
{
    // While a record is being typed, the stock stays on the product it was read for. In browse
    // mode it is read again only when the code differs from the one last loaded: moving from A01
    // to A02 reopens it, while a refresh on A01 does not.
    if (!MastData->isActive() || MastData->isEditing())
        return;
    if (!m_stockLoaded || currentCode() != m_stockItem)
        OpenStock();
}

void Tfrmcpdawh::OpenStock()
{
    // When the product list is closed, the stock is read for an empty code.
    m_stockItem = MastData->isActive() ? currentCode() : QString();
    ADOCPKC->close();
    ADOCPKC->setParam(CodeField, m_stockItem);
    ADOCPKC->open();
    // Marks the first read as done, so that later moves compare codes.
    m_stockLoaded = true;
}

// Each header click cycles that column's sort, and the click is decided after the grid's own
// handling.
void Tfrmcpdawh::cycleListSort(int section)
{
    const db::Field *field = cxGrid1DBTableView1->dataModel()->fieldAt(section);
    if (!field || !MastData->isActive())
        return;
    if (field->name().compare(m_sortField, Qt::CaseInsensitive) == 0) {
        // Clicking the same column again steps 1 → 2 → 0 → 1, that is ascending, descending, then
        // unsorted. Clicking pm three times gives "pm", "pm desc", then no sort.
        m_sortStep = (m_sortStep + 1) % 3;
    } else {
        m_sortField = field->name();
        // A newly clicked column always starts ascending.
        m_sortStep = 1;
    }
    // Sorting moves the cursor, so the bookmark brings the same product back into place.
    const db::Bookmark at = MastData->bookmark();
    MastData->setSort(m_sortStep == 0 ? QString()
                      : m_sortStep == 1 ? m_sortField
                                        : m_sortField + QStringLiteral(" desc"));
    if (at.isValid())
        MastData->gotoBookmark(at);
}

// --- Record operations ---------------------------------------------------------

QString Tfrmcpdawh::NewCode()
{
    return {};
}

void Tfrmcpdawh::AppendRecord()
{
    // The copy is laid only over a fresh insert. It is not laid when a record was already being
    // edited, or when the base did not enter insert state.
    const bool wasEditing = MastData->isEditing();
    TfrmSingle::AppendRecord();
    // The copied code is the last saved product's own, so CheckProduct refuses the save until
    // another code is typed.
    if (!wasEditing && MastData->state() == db::DataSetState::Insert && chkCopy->isChecked())
        applyCopy();
}

void Tfrmcpdawh::EditRecord()
{
    TfrmSingle::EditRecord();
    // Only continues when the base actually entered edit state.
    if (MastData->state() != db::DataSetState::Edit)
        return;
    // The code may be changed; the save carries the change everywhere.
    MastData->fieldByName(CodeField)->setReadOnly(false);
    // The code as read before editing. The rename, CheckProduct and the taken-code check all
    // compare against it.
    m_oldCode = currentCode();
}

void Tfrmcpdawh::DeleteRecord()
{
    // The usage check runs only in browse mode on a real row; otherwise the base delete decides
    // alone.
    if (MastData->isActive() && !MastData->isEmpty() && !MastData->isEditing()) {
        // Any stock row under the code blocks the delete.
        if (ExistsSql(QStringLiteral("select item from cpkc where item=:item"), {{QStringLiteral("item"), currentCode()}})) {
            ShowInfo(QStringLiteral("货品已被使用，不能删除！"));
            return;
        }
    }
    TfrmSingle::DeleteRecord();
}

void Tfrmcpdawh::SearchRecord()
{
    // Nothing moves when the picker is cancelled.
    if (const auto code = Tfrmcpdasel::PickProduct())
        MastData->locate(CodeField, *code);
}

void Tfrmcpdawh::BtnSaveClick()
{
    if (MastData->isActive() && MastData->isEditing()) {
        // What is being typed counts (the save button takes no focus).
        Q_EMIT MastDs->updateData();
        // CheckCode is the base check, and a false result stops the save here.
        if (!CheckCode(currentCode()))
            return;
    }
    TfrmSingle::BtnSaveClick();
}

bool Tfrmcpdawh::CheckProduct()
{
    const auto text = [this](const char *name) { return MastData->fieldByName(QLatin1String(name))->asString().trimmed(); };
    const auto number = [this](const char *name) { return MastData->fieldByName(QLatin1String(name))->asDecimal(); };
    const struct {
        const char *field;
        const char *message;
    } required[] = {{"item", "货品编号不能为空！"}, {"pm", "品名规格不能为空！"}, {"dwdh", "单位不能为空！"},
                    {"cplb", "产品类别不能为空！"}, {"gysdh", "供应商不能为空！"}};
    // The required texts are checked in this order and only the first empty one is reported. For
    // example, a filled item with an empty pm reports 品名规格.
    for (const auto &check : required) {
        if (text(check.field).isEmpty()) {
            ShowInfo(QString::fromUtf8(check.message));
            return false;
        }
    }
    // Zero is refused as well as negative values, here and for the discount below.
    if (number("zdsj") <= db::Decimal(0)) {
        ShowInfo(QStringLiteral("最低售价不能为小于0！"));
        return false;
    }
    if (number("zk") <= db::Decimal(0)) {
        ShowInfo(QStringLiteral("最小折扣不能小于0！"));
        return false;
    }
    const QString code = currentCode();
    // A code counts as new on insert, or on edit when its trimmed text differs from m_oldCode.
    // Renaming A01 to A02 checks A02, while saving A01 unchanged checks nothing.
    const bool newCode = MastData->state() == db::DataSetState::Insert || code.trimmed() != m_oldCode.trimmed();
    if (newCode && productExists(code)) {
        ShowInfo(QStringLiteral("货品编号%1在货品档案中已经存在,请用其它的编号！").arg(code));
        return false;
    }
    return true;
}

void Tfrmcpdawh::CheckBeforeSave()
{
    // Every check comes before the save's unit of work opens: a refusal
    // writes nothing and holds no lock while it is read.
    if (MastData->isEditing() && !CheckProduct())
        throw db::Abort();
}

// Runs inside the save's unit of work, after CheckBeforeSave. It locks, checks the category again,
// renames, and remembers the copy.
void Tfrmcpdawh::SaveInTransaction()
{
    if (!MastData->isEditing())
        return; // the save that completes a delete
    db::Connection &connection = *MastData->connection();
    const QString newCode = currentCode().trimmed();
    const QString category = MastData->fieldByName(QStringLiteral("cplb"))->asString().trimmed();
    // Another workstation may take the new code, rename the old one (an open
    // opening-stock window writes under it) or delete the category while this
    // window is open: those units and this one take turns, so the checks
    // below see what they wrote.
    QStringList codes{newCode};
    if (MastData->state() == db::DataSetState::Edit)
        codes += m_oldCode.trimmed();
    // On insert only the new code is locked; an edit locks both the new and the old code.
    LockProductCodes(connection, codes);
    // An empty category is neither locked nor checked here.
    if (!category.isEmpty())
        LockCategory(connection, category);
    // The questions were asked before the unit opened; what another
    // workstation did meanwhile is refused here without a box.
    if (!category.isEmpty()
        && !ExistsSql(QStringLiteral("select dh from cplb where dh=:code"), {{QStringLiteral("code"), category}}))
        throw db::DatabaseError(QStringLiteral("产品类别%1已不存在，可能已被其他用户删除，请重新选择！").arg(category));
    // Only a real rename is carried, compared on trimmed codes, so A01 saved as "A01 " changes
    // nothing elsewhere.
    if (MastData->state() == db::DataSetState::Edit && newCode != m_oldCode.trimmed()) {
        try {
            CarryProductCode(connection, m_oldCode.trimmed(), newCode);
        } catch (const db::DatabaseError &error) {
            // Rows under the new code already exist somewhere (left over, or
            // written by another workstation): say so in the user's words.
            qWarning("Carrying product code %s to %s failed: %s", qPrintable(m_oldCode.trimmed()), qPrintable(newCode),
                     qPrintable(error.message()));
            // The new message keeps the statement that failed.
            throw db::DatabaseError(
                QStringLiteral("货品编号不能改为%1：库存或单据中已有这个编号的记录，请用其它的编号！").arg(newCode),
                error.statement());
        }
    }
    // The copy is remembered inside the save, from the values being written.
    if (chkCopy->isChecked())
        rememberCopy();
}

QString Tfrmcpdawh::DuplicateKeyMessage() const
{
    // Another workstation saved the same code between the check and the save.
    return QStringLiteral("货品编号%1在货品档案中已经存在,请用其它的编号！").arg(currentCode());
}

// --- Copy memory -------------------------------------------------------------------

void Tfrmcpdawh::rememberCopy()
{
    // Each save replaces the whole memory: the texts first, in CopiedTexts order, then the
    // numbers.
    m_copy.clear();
    for (const auto &text : CopiedTexts) {
        const db::Field *field = MastData->fieldByName(QLatin1String(text.name));
        // A null text stays null and a long one is cut. For example, a 70-character pm keeps its
        // first 60 characters.
        m_copy.append({field->name(), field->isNull() ? QVariant() : QVariant(field->asString().left(text.size))});
    }
    for (const char *name : CopiedNumbers) {
        const db::Field *field = MastData->fieldByName(QLatin1String(name));
        m_copy.append({field->name(), field->value()});
    }
}

void Tfrmcpdawh::applyCopy()
{
    // Sets each remembered value by field name, in the order it was remembered. An empty memory
    // changes nothing.
    for (const auto &[name, value] : std::as_const(m_copy))
        MastData->fieldByName(name)->setValue(value);
}

// --- Field rules -------------------------------------------------------------------

void Tfrmcpdawh::refuseTakenCodeWhileEditing(const QString &typed)
{
    // A product being modified may take a new code, never another product's:
    // its own data must not be replaced by that product's.
    if (MastData->state() != db::DataSetState::Edit)
        return;
    // The code is compared trimmed and without case, so typing "a01 " over A01 is accepted as the
    // product's own code.
    const QString code = typed.trimmed();
    if (code.isEmpty() || code.compare(m_oldCode.trimmed(), Qt::CaseInsensitive) == 0)
        return;
    if (productExists(code)) {
        ShowInfo(QStringLiteral("货品编号%1在货品档案中已经存在,请用其它的编号！").arg(code));
        // The code box shows the product's code again once the refusal has unwound.
        db::Field *field = MastData->fieldByName(CodeField);
        QMetaObject::invokeMethod(this, [this, field] { Q_EMIT MastDs->dataChanged(field); }, Qt::QueuedConnection);
        throw db::Abort(); // the code and everything else stay as they were
    }
}

void Tfrmcpdawh::fillFromExistingProduct()
{
    // Filling from an existing product helps to add a new one only.
    if (MastData->state() != db::DataSetState::Insert)
        return;
    // An empty code reads nothing.
    const QString code = currentCode().trimmed();
    if (code.isEmpty())
        return;
    const auto product = OpenSql(QStringLiteral("select * from cpda where item=:item"), {{QStringLiteral("item"), code}});
    // An unknown code is a new product, and nothing is filled.
    if (product->isEmpty())
        return;
    // Only the supplier, category, name and unit are taken. The prices and the typed code stay as
    // they are.
    for (const char *name : {"gysdh", "cplb", "pm", "dwdh"})
        MastData->fieldByName(QLatin1String(name))->setValue(product->fieldByName(QLatin1String(name))->value());
}

// --- Pickers -----------------------------------------------------------------------

void Tfrmcpdawh::PickProductCode()
{
    // A code can be picked only while editing.
    if (!MastData->isEditing())
        return;
    if (const auto code = Tfrmcpdasel::PickProduct())
        MastData->fieldByName(CodeField)->setAsString(*code);
}

void Tfrmcpdawh::PickSupplier()
{
    if (!MastData->isEditing())
        return;
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    dialog->SetupSearch(QStringLiteral("厂商资料查询"),
                        PartnerSearchSql(Partner::Supplier));
    // The flag is reset before showing, so a result left by an earlier picker is not taken as this
    // one's.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    if (!PickConfirmed || !PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return;
    // The first column of the chosen row is the supplier's code.
    const QString code = PickResult->field(0)->asString();
    // A supplier added since the window opened gets its name too.
    if (!ADOSuppliers->lookup(QStringLiteral("khcsdh"), code, QStringLiteral("mc")).isValid())
        ADOSuppliers->refresh();
    MastData->fieldByName(QStringLiteral("gysdh"))->setAsString(code);
}

void Tfrmcpdawh::PickCategory()
{
    if (!MastData->isEditing())
        return;
    const auto choice = Tfrmlbsel::PickCategory();
    if (!choice)
        return;
    // A category added since the lookup module was read would show no name, so the list is read
    // again first.
    if (DMLookup && !DMLookup->ADOCPLB->lookup(QStringLiteral("dh"), choice->code, QStringLiteral("mc")).isValid())
        DMLookup->ADOCPLB->refresh();
    MastData->fieldByName(QStringLiteral("cplb"))->setAsString(choice->code);
}

void Tfrmcpdawh::btnQCSDClick()
{
    // Only for a saved product shown in browse mode.
    if (!MastData->isActive() || MastData->isEmpty() || MastData->isEditing())
        return;
    const auto field = [this](const char *name) { return MastData->fieldByName(QLatin1String(name))->asString(); };
    // The opening-stock window gets the product's size and colour groups, which it reads.
    Tfrmcpqcsd::ShowOpeningStock(currentCode(), field("cmzdh"), field("yszdh"));
    // The stock tab is read again, since the opening stock may have changed.
    OpenStock();
}

} // namespace vestra
