/*
 * Lists goods-receipt lines chosen by receipt number, product range, supplier, date range and
 * category, and lets the user retype the dj price in the grid. Every listed row then goes to
 * CostPriceMaintenance in one apply call. BtnSearchClick builds a ReceiptListFilter, cancels
 * unapplied edits and reopens ADOCPRKCBJ with the statement CostPriceMaintenance builds; m_listed
 * then allows BtnChangeRKandHPClick. The dataset is in batch mode, so typed prices stay in it
 * until the apply reads them row by row. After a successful apply the held edits are dropped and
 * the same query runs again.
 */
#include "ufrmcprkcbjwh.h"
#include "common/dbhelpers.h"
#include "costpricemaintenance.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "reports/reportquery.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vestra {

TfrmCPRKCBJWH::TfrmCPRKCBJWH(QWidget *parent) : TfrmBase(QStringLiteral("frmCPRKCBJWH"), parent)
{
    setWindowTitle(QStringLiteral("货品入库成本价维护"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(8);

    auto *conditions = new QGridLayout;
    conditions->setHorizontalSpacing(6);
    conditions->setVerticalSpacing(6);
    // Each condition takes two grid columns, with the label at column*2 and the box at column*2+1,
    // so place(1, 2, ...) fills columns 4 and 5.
    const auto place = [&](int row, int column, const QString &text, QWidget *box) {
        auto *label = new QLabel(text, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(box);
        conditions->addWidget(label, row, column * 2);
        conditions->addWidget(box, row, column * 2 + 1);
    };
    const auto box = [this](ReportBox::Kind kind, const char *name) {
        auto *b = new ReportBox(kind, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(120);
        return b;
    };
    BtnEdtDH = box(ReportBox::Text, "BtnEdtDH");
    BtnEdtCP1 = box(ReportBox::Text, "BtnEdtCP1");
    BtnEdtCP2 = box(ReportBox::Text, "BtnEdtCP2");
    BtnEdtCSMC = box(ReportBox::Code, "BtnEdtCSMC");
    BtnEdtCPLB = box(ReportBox::Code, "BtnEdtCPLB");
    DateEdt1 = new QLineEdit(this);
    DateEdt1->setObjectName(QStringLiteral("DateEdt1"));
    DateEdt2 = new QLineEdit(this);
    DateEdt2->setObjectName(QStringLiteral("DateEdt2"));
    for (QLineEdit *date : {DateEdt1, DateEdt2})
        date->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    place(0, 0, QStringLiteral("入库单号"), BtnEdtDH);
    place(0, 1, QStringLiteral("货品型号从"), BtnEdtCP1);
    place(0, 2, QStringLiteral("到"), BtnEdtCP2);
    place(1, 0, QStringLiteral("厂商名称"), BtnEdtCSMC);
    place(1, 1, QStringLiteral("单据日期从"), DateEdt1);
    place(1, 2, QStringLiteral("到"), DateEdt2);
    place(2, 0, QStringLiteral("品牌名称"), BtnEdtCPLB);

    auto *order = new QGroupBox(QStringLiteral("排序方式"), this);
    auto *orderRow = new QHBoxLayout(order);
    orderRow->setContentsMargins(8, 2, 8, 2);
    // The radios share one button group, so only one order is chosen at a time; RBtnrkdh is
    // checked at start.
    auto *orders = new QButtonGroup(this);
    const auto radio = [&](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, order);
        r->setObjectName(QLatin1String(name));
        orders->addButton(r);
        orderRow->addWidget(r);
        return r;
    };
    RBtnrkdh = radio("RBtnrkdh", QStringLiteral("按入库单号"));
    RBtncs = radio("RBtncs", QStringLiteral("按厂商"));
    RBtncphh = radio("RBtncphh", QStringLiteral("按货品型号"));
    RBtndjrq = radio("RBtndjrq", QStringLiteral("单据日期"));
    RBtnrkdh->setChecked(true);
    // The order box sits in row 2 from grid column 2 across four columns, beside the category box
    // in columns 0 and 1.
    conditions->addWidget(order, 2, 2, 1, 4);

    auto *top = new QHBoxLayout;
    top->addLayout(conditions, 1);
    auto *buttons = new QVBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    BtnSearch = button("BtnSearch", QStringLiteral("查询[&S]"));
    BtnChangeRKandHP = button("BtnChangeRKandHP", QStringLiteral("更新入库成本价并更新货品成本价[&A]"));
    BtnExit = button("BtnExit", QStringLiteral("退出[&Q]"));
    buttons->addStretch(1);
    top->addSpacing(12);
    top->addLayout(buttons);
    outer->addLayout(top);

    ADOCPRKCBJ = new db::DataSet(&SharedConnection(), this);
    ADOCPRKCBJ->setObjectName(QStringLiteral("ADOCPRKCBJ"));
    // Batch mode keeps typed prices in the dataset until cancelBatch or a reload. This form never
    // applies the batch itself: the rows are read out and passed to CostPriceMaintenance.
    ADOCPRKCBJ->setLockMode(db::LockMode::Batch);
    DsCPRKCBJ = new db::DataSource(ADOCPRKCBJ, this);
    DBGridEh1 = new widgets::DBGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataSource(DsCPRKCBJ);
    const struct {
        const char *field;
        const char *caption;
        int width;
    } columns[] = {{"rkdh", "入库单号", 110}, {"djrq", "入库日期", 140},  {"csmc", "厂商名称", 130},
                   {"item", "货品编号", 100}, {"pm", "货品名称", 150},    {"dwmc", "单位", 50},
                   {"cplbmc", "品牌", 90},    {"dj", "进货单价", 80}};
    for (const auto &column : columns) {
        widgets::DBGridColumn *c = DBGridEh1->addColumn(QLatin1String(column.field));
        c->setCaption(QString::fromUtf8(column.caption));
        c->setWidth(column.width);
        // Only dj is editable here, and FormCreate also locks it without the edit right.
        c->setReadOnly(QLatin1String(column.field) != QLatin1String("dj"));
    }
    DBGridEh1->columnByField(QStringLiteral("djrq"))->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    outer->addWidget(DBGridEh1, 1);

    connect(BtnEdtDH, &ReportBox::pickRequested, this, [this] {
        forms::runGuarded([this] {
            // The receipt picker lists only receipts with checkflag '1', showing the supplier's
            // name from khcsda where khcsflag is '2'.
            PickWithSearch(BtnEdtDH, QStringLiteral("入库单号资料"),
                           QStringLiteral("select rkdh,djrq,K.mc as csmc from rkdzb M left outer join khcsda K on "
                                          "M.khcsdh=K.khcsdh and K.khcsflag='2' where M.checkflag='1'"));
        });
    });
    // Each product box gets its own lambda capturing its pointer, so each picker fills the box
    // that asked.
    for (ReportBox *product : {BtnEdtCP1, BtnEdtCP2})
        connect(product, &ReportBox::pickRequested, this, [product] { forms::runGuarded([product] { PickProduct(product); }); });
    connect(BtnEdtCSMC, &ReportBox::pickRequested, this, [this] {
        forms::runGuarded([this] {
            PickWithSearch(BtnEdtCSMC, QStringLiteral("供应商资料查询"),
                           PartnerSearchSql(Partner::Supplier));
        });
    });
    connect(BtnEdtCPLB, &ReportBox::pickRequested, this, [this] { forms::runGuarded([this] { PickCategory(BtnEdtCPLB); }); });
    connect(BtnSearch, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnSearchClick(); }); });
    connect(BtnChangeRKandHP, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnChangeRKandHPClick(); }); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { closeWindow(); });
    resize(900, 520);
}

TfrmCPRKCBJWH::~TfrmCPRKCBJWH() = default;

void TfrmCPRKCBJWH::FormCreate()
{
    m_rights.read(QStringLiteral("frmCPRKCBJWH"));
    m_rights.enable(BtnChangeRKandHP, true, {&TUserRight::pedit, &TUserRight::pcheck});
    DBGridEh1->columnByField(QStringLiteral("dj"))->setReadOnly(!m_rights.holds({&TUserRight::pedit}));
    TfrmBase::FormCreate();
    restoreGridLayout(DBGridEh1);
}

void TfrmCPRKCBJWH::BtnSearchClick()
{
    // Each date is checked before anything changes; a bad entry shows a message and leaves the
    // current list and its edits as they are.
    const std::optional<QString> from = DateBoxValue(DateEdt1->text());
    if (!from) {
        ShowInfo(QStringLiteral("开始日期输入错误！"));
        return;
    }
    const std::optional<QString> to = DateBoxValue(DateEdt2->text());
    if (!to) {
        ShowInfo(QStringLiteral("终止日期输入错误！"));
        return;
    }
    ReceiptListFilter filter;
    filter.from = *from;
    filter.to = *to;
    filter.rkdh = BtnEdtDH->text();
    // Category and supplier filter by their kept code only when given; otherwise they are left as
    // a null QString.
    filter.category = BtnEdtCPLB->given() ? BtnEdtCPLB->keptCode() : QString();
    filter.itemFrom = BtnEdtCP1->text();
    filter.itemTo = BtnEdtCP2->text();
    filter.supplier = BtnEdtCSMC->given() ? BtnEdtCSMC->keptCode() : QString();
    // Order 1 is supplier, 2 product and 3 date; receipt number and no checked radio both give 0.
    filter.order = RBtncs->isChecked() ? 1 : RBtncphh->isChecked() ? 2 : RBtndjrq->isChecked() ? 3 : 0;
    // Unapplied price edits are discarded before the query changes, so a new search never carries
    // typed prices over.
    if (ADOCPRKCBJ->isActive() && ADOCPRKCBJ->hasPendingChanges())
        ADOCPRKCBJ->cancelBatch();
    ADOCPRKCBJ->close();
    ADOCPRKCBJ->setSql(CostPriceMaintenance::listStatement(filter));
    ADOCPRKCBJ->open();
    m_listed = true;
}

void TfrmCPRKCBJWH::BtnChangeRKandHPClick()
{
    m_rights.require({&TUserRight::pedit, &TUserRight::pcheck});
    if (!m_listed || !ADOCPRKCBJ->isActive()) {
        ShowInfo(QStringLiteral("请先选择要更改的入库单数据!"));
        return;
    }
    // Posting a cell still being edited makes its typed price part of the rows read below.
    if (ADOCPRKCBJ->isEditing())
        ADOCPRKCBJ->post();
    if (!forms::confirm(QStringLiteral("确实更新货品的成本数据，同时更新相应入库单据状态为已审核及入库单价！"),
                        QStringLiteral("更新提示")))
        return;
    // An empty list returns after the question without a message.
    if (ADOCPRKCBJ->isEmpty())
        return;
    QList<ReceiptPrice> rows;
    const int rkdh = ADOCPRKCBJ->fieldByName(QStringLiteral("rkdh"))->index();
    const int item = ADOCPRKCBJ->fieldByName(QStringLiteral("item"))->index();
    const int dj = ADOCPRKCBJ->fieldByName(QStringLiteral("dj"))->index();
    // Rows are read by index, so every record counts regardless of the grid's current row. Codes
    // are trimmed and dj is read as an ExactDecimal. Example: three listed lines give three
    // ReceiptPrice entries and one apply call.
    for (int row = 0; row < ADOCPRKCBJ->recordCount(); ++row)
        rows.append({ADOCPRKCBJ->value(row, rkdh).toString().trimmed(), ADOCPRKCBJ->value(row, item).toString().trimmed(),
                     db::ExactDecimal::fromVariant(ADOCPRKCBJ->value(row, dj))});
    try {
        CostPriceMaintenance(SharedConnection()).apply(rows);
    } catch (const db::DatabaseError &error) {
        forms::showError(QStringLiteral("更新入库成本价失败，没有任何数据被修改。\n")
                         + (error.serverText().isEmpty() ? error.message() : error.serverText()));
        return;
    }
    // The updated receipts are audited now: they leave the list.
    ADOCPRKCBJ->cancelBatch();
    ADOCPRKCBJ->close();
    ADOCPRKCBJ->open();
    ShowInfo(QStringLiteral("入库成本价与货品成本价已更新！"));
}

} // namespace vestra
