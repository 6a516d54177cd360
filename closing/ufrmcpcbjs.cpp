/*
 * Runs the date-range costing from a start date to an end date and shows the products of cpcbb
 * with their cost prices. FormCreate seeds the start date from the latest closing, loads the list
 * and reads the window's rights. cxButton1Click runs RangeCosting with a progress bar and status
 * text, then reloads the list. The start button is enabled by the edit right, both at creation and
 * after each run.
 */
#include "ufrmcpcbjs.h"
#include "common/dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/forms/messages.h"
#include "platform/forms/progress.h"
#include "platform/widgets/dbgrid.h"
#include "rangecosting.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vestra {

TfrmCPCBJS::TfrmCPCBJS(QWidget *parent) : TfrmBase(QStringLiteral("frmCPCBJS"), parent)
{
    setWindowTitle(QStringLiteral("货品成本计算与分摊"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 0);
    auto *top = new QHBoxLayout;
    auto *fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtcbhsf = new QLineEdit(QStringLiteral("移动加权平均法"), this);
    edtcbhsf->setObjectName(QStringLiteral("edtcbhsf"));
    edtcbhsf->setReadOnly(true);
    const auto dateEdit = [this](const char *name) {
        auto *edit = new QDateEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
        return edit;
    };
    DateTimeKS = dateEdit("DateTimeKS");
    DateTimeJS = dateEdit("DateTimeJS");
    ChkKCTZ = new QCheckBox(QStringLiteral("包含库存调整单"), this);
    ChkKCTZ->setObjectName(QStringLiteral("ChkKCTZ"));
    // Checked at start, so adjustment documents go into the run unless the user clears the box.
    ChkKCTZ->setChecked(true);
    fields->addRow(QStringLiteral("系统采用的成本计算法:"), edtcbhsf);
    fields->addRow(QStringLiteral("上次计算日期"), DateTimeKS);
    fields->addRow(QStringLiteral("到本次计算日期"), DateTimeJS);
    fields->addRow(QString(), ChkKCTZ);
    top->addLayout(fields, 1);
    auto *buttons = new QVBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("开始进行成本核算与分摊"), this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new QPushButton(QStringLiteral("退出[&E]"), this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    buttons->addStretch(1);
    top->addLayout(buttons);
    outer->addLayout(top);

    auto *group = new QGroupBox(QStringLiteral("货品成本核算后的成本单价一览表"), this);
    auto *box = new QVBoxLayout(group);
    ADOCPDA = new db::DataSet(&SharedConnection(), this);
    ADOCPDA->setObjectName(QStringLiteral("ADOCPDA"));
    // Left joins keep a product listed even with no matching unit or category; its name columns
    // are then empty.
    ADOCPDA->setSql(QStringLiteral("select C.item,C.pm,W.mc as dwmc,C.cbj,P.mc as cplbmc from cpda C left outer join dw W on "
                                   "C.dwdh=W.dh left outer join cplb P on C.cplb=P.dh where C.item in (select item from cpcbb) "
                                   "order by C.item"));
    DsCPDA = new db::DataSource(ADOCPDA, this);
    cxGrid1 = new widgets::DBGrid(group);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(DsCPDA);
    cxGrid1->setReadOnly(true);
    const struct {
        const char *field, *caption;
        int width;
    } columns[] = {{"item", "货品编号", 110}, {"pm", "货品名称", 180}, {"dwmc", "单位", 60}, {"cbj", "成本价", 90},
                   {"cplbmc", "品牌", 120}};
    for (const auto &column : columns) {
        widgets::DBGridColumn *c = cxGrid1->addColumn(QLatin1String(column.field));
        c->setCaption(QString::fromUtf8(column.caption));
        c->setWidth(column.width);
    }
    box->addWidget(cxGrid1);
    outer->addWidget(group, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setMaximumWidth(220);
    PBar->setMaximumHeight(16);
    StatusBar->addPermanentWidget(PBar);
    outer->addWidget(StatusBar);

    connect(cxButton1, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { cxButton1Click(); }); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { closeWindow(); });
    resize(640, 460);
}

TfrmCPCBJS::~TfrmCPCBJS() = default;

void TfrmCPCBJS::FormCreate()
{
    // The range starts at the latest closing: its lines are the opening costs.
    const QDate today = ServerNow().date();
    const QDate closing = RangeCosting(SharedConnection()).latestClosing();
    // Without a closing, the start is the first day of the server's current month.
    DateTimeKS->setDate(closing.isValid() ? closing : QDate(today.year(), today.month(), 1));
    DateTimeJS->setDate(QDate::currentDate());
    openResult();
    m_rights.read(QStringLiteral("frmCPCBJS"));
    m_rights.enable(cxButton1, true, {&TUserRight::pedit});
    TfrmBase::FormCreate();
}

void TfrmCPCBJS::openResult()
{
    ADOCPDA->close();
    ADOCPDA->open();
}

void TfrmCPCBJS::cxButton1Click()
{
    // The right is checked again at click time, not only through the button's enabled state.
    m_rights.require({&TUserRight::pedit});
    if (!forms::confirm(QStringLiteral("确实要开始进行成本核与分摊!")))
        return;
    cxButton1->setEnabled(false);
    bool completed = false;
    // The button stays disabled during the run. The guard runs on every exit, including the
    // refusal return and thrown errors: it re-enables the button by rights, clears the status and
    // ends the progress, marked completed only when run returned.
    const auto done = qScopeGuard([this, &completed] {
        m_rights.enable(cxButton1, true, {&TUserRight::pedit});
        StatusBar->clearMessage();
        forms::EndProgress(PBar, completed);
    });
    StatusBar->showMessage(QStringLiteral("正在进行成本核算与分摊,请稍等......"));
    int products = 0;
    try {
        products = RangeCosting(SharedConnection())
            .run(DateTimeKS->date(), DateTimeJS->date(), ChkKCTZ->isChecked(), [this](int index, int count) {
                PBar->setRange(0, count);
                PBar->setValue(index);
                if (index % 50 == 0)
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
    } catch (const RangeCosting::Refused &refused) {
        ShowInfo(refused.message());
        ShowInfo(QStringLiteral("成本核算前出现错误，系统已终止进行成本核算!"));
        return;
    }
    completed = true;
    // Zero products means nothing in the range needed costing; the message names both dates.
    if (products == 0)
        ShowInfo(QStringLiteral("开始日期%1到结束日期%2间没有需要核算与分摊的货品成本数据！")
                     .arg(DateTimeKS->date().toString(QStringLiteral("yyyy-MM-dd")),
                          DateTimeJS->date().toString(QStringLiteral("yyyy-MM-dd"))));
    else
        ShowInfo(QStringLiteral("系统已经成功地将货品成本分摊到销售单与调拨单对应的成本中,并且更新了货品档案对应的成本价!"));
    // Reloads so the grid shows the rewritten cost prices.
    openResult();
}

} // namespace vestra
