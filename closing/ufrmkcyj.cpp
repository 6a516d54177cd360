/*
 * Warehouse closing window. The user picks one warehouse or 全部 and types a closing date.
 * Generating passes the chosen warehouses to WarehouseClosing::generate, whose callbacks drive the
 * progress bar and status bar. Deleting removes that date's runs through deleteRuns. Both actions
 * need the edit right, and their buttons are disabled while a generation runs. Afterwards
 * openHistory reloads the jzzqbzb history grid, taking each warehouse name from DMLookup's
 * warehouse list. The outcomes of the last generation stay in LastOutcomes, and the summary
 * message is built from them.
 */
#include "ufrmkcyj.h"
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/forms/progress.h"
#include "platform/widgets/dbgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vestra {

namespace {

// This is the first combo entry. It is matched against the combo's trimmed text, and choosing it
// selects every warehouse in the lookup list.
const QString AllWarehouses = QStringLiteral("全部");

std::optional<QDate> dateOfText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The formats are tried in order and the first valid parse wins. A text with a single-digit
    // month and day fails yyyy-MM-dd but passes yyyy-M-d, and eight digits without separators
    // match only yyyyMMdd. Any other text, including an empty box, gives nullopt.
    for (const char *format : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyyMMdd"}) {
        const QDate date = QDate::fromString(trimmed, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

} // namespace

Tfrmkcyj::Tfrmkcyj(QWidget *parent) : TfrmBase(QStringLiteral("frmkcyj"), parent)
{
    setWindowTitle(QStringLiteral("结帐作业"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 0);
    outer->setSpacing(8);

    auto *top = new QHBoxLayout;
    CmbCK = new QComboBox(this);
    CmbCK->setObjectName(QStringLiteral("CmbCK"));
    CmbCK->setMinimumWidth(150);
    DateEdtJZRQ = new QLineEdit(this);
    DateEdtJZRQ->setObjectName(QStringLiteral("DateEdtJZRQ"));
    DateEdtJZRQ->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    DateEdtJZRQ->setFixedWidth(110);
    const auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(110);
        return b;
    };
    BtnOutData = button("BtnOutData", QStringLiteral("生成结帐数据"));
    BtnDel = button("BtnDel", QStringLiteral("删除结帐数据"));
    BtnExit = button("BtnExit", QStringLiteral("关闭"));
    top->addWidget(new QLabel(QStringLiteral("结帐仓库:"), this));
    top->addWidget(CmbCK);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("结帐日期:"), this));
    top->addWidget(DateEdtJZRQ);
    top->addStretch(1);
    top->addWidget(BtnOutData);
    top->addWidget(BtnDel);
    top->addWidget(BtnExit);
    outer->addLayout(top);

    GroupBox1 = new QGroupBox(QStringLiteral("结帐历史数据"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *box = new QVBoxLayout(GroupBox1);
    ADOJZZQBZB = new db::DataSet(&SharedConnection(), this);
    ADOJZZQBZB->setObjectName(QStringLiteral("ADOJZZQBZB"));
    ADOJZZQBZB->setSql(QStringLiteral("select * from jzzqbzb order by djrq desc,jzdh"));
    DsJZZQBZB = new db::DataSource(ADOJZZQBZB, this);
    DGmaster = new widgets::DBGrid(GroupBox1);
    DGmaster->setObjectName(QStringLiteral("DGmaster"));
    DGmaster->setDataSource(DsJZZQBZB);
    DGmaster->setReadOnly(true);
    DGmaster->setSelectionBehavior(QAbstractItemView::SelectRows);
    box->addWidget(DGmaster);
    outer->addWidget(GroupBox1, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setMaximumWidth(220);
    PBar->setMaximumHeight(16);
    // A range of 0..1 at value 0 shows an empty bar until a generation sets the real range.
    PBar->setRange(0, 1);
    PBar->setValue(0);
    StatusBar->addPermanentWidget(PBar);
    outer->addWidget(StatusBar);

    // Both actions run inside forms::runGuarded with the button's caption, so an exception they
    // throw is handled there and does not leave the slot.
    connect(BtnOutData, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnOutDataClick(); }, BtnOutData->text()); });
    connect(BtnDel, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnDelClick(); }, BtnDel->text()); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { closeWindow(); });
    resize(720, 460);
}

Tfrmkcyj::~Tfrmkcyj() = default;

void Tfrmkcyj::FormCreate()
{
    m_rights.read(QStringLiteral("frmkcyj"));
    enableActions(true);
    // The list is rebuilt each time the form is created: 全部 first, then each trimmed warehouse
    // name from the reread lookup. Without DMLookup only 全部 remains.
    CmbCK->clear();
    CmbCK->addItem(AllWarehouses);
    if (DMLookup) {
        TDMLookup::Reread(DMLookup->ADOCK);
        db::DataSet *list = DMLookup->ADOCK;
        for (int row = 0; row < list->recordCount(); ++row)
            CmbCK->addItem(list->value(row, list->fieldByName(QStringLiteral("mc"))->index()).toString().trimmed());
    }
    // No entry is selected at first, so the user must pick a warehouse or 全部. An empty text
    // matches only a warehouse whose trimmed name is empty.
    CmbCK->setCurrentIndex(-1);
    // The default is the server's current date, not the workstation's.
    DateEdtJZRQ->setText(ServerNow().date().toString(QStringLiteral("yyyy-MM-dd")));
    openHistory();
    TfrmBase::FormCreate();
    restoreGridLayout(DGmaster);
}

void Tfrmkcyj::openHistory()
{
    // The dataset is closed and its fields are fetched before the lookup field is added. The
    // findField check stops repeated calls from adding ckmc twice.
    ADOJZZQBZB->close();
    ADOJZZQBZB->fetchFields();
    // ckmc shows the mc of the DMLookup warehouse row whose dh equals the run's ckdh.
    if (!ADOJZZQBZB->findField(QStringLiteral("ckmc")))
        ADOJZZQBZB->addLookupField(QStringLiteral("ckmc"), QStringLiteral("ckdh"), DMLookup ? DMLookup->ADOCK : nullptr,
                                   QStringLiteral("dh"), QStringLiteral("mc"));
    ADOJZZQBZB->open();
    // The warehouse's name, the number, the date and the note; the codes and
    // flags stay hidden.
    if (!DGmaster->columnByField(QStringLiteral("ckmc")) || DGmaster->columnCount() != 4) {
        // Columns are rebuilt only when ckmc is missing or the count is not four. A layout
        // restored after the first open therefore survives later reloads.
        DGmaster->clearColumns();
        const auto column = [this](const char *field, const QString &caption, int width) {
            widgets::DBGridColumn *c = DGmaster->addColumn(QLatin1String(field));
            c->setCaption(caption);
            c->setWidth(width);
        };
        column("ckmc", QStringLiteral("仓库名称"), 140);
        column("jzdh", QStringLiteral("结帐单号"), 120);
        column("djrq", QStringLiteral("结帐日期"), 100);
        column("bz", QStringLiteral("备注"), 260);
        DGmaster->columnByField(QStringLiteral("djrq"))->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
}

void Tfrmkcyj::setStatus(const QString &text)
{
    StatusBar->showMessage(text);
    // Pending events are processed so the message paints during a long generation. User input
    // stays queued, so no second action can start meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::optional<QDate> Tfrmkcyj::closingDate() const
{
    return dateOfText(DateEdtJZRQ->text());
}

QList<WarehouseClosing::Warehouse> Tfrmkcyj::chosenWarehouses() const
{
    QList<WarehouseClosing::Warehouse> chosen;
    if (!DMLookup)
        return chosen;
    db::DataSet *list = DMLookup->ADOCK;
    TDMLookup::EnsureOpen(list);
    const int dh = list->fieldByName(QStringLiteral("dh"))->index();
    const int mc = list->fieldByName(QStringLiteral("mc"))->index();
    const QString text = CmbCK->currentText().trimmed();
    for (int row = 0; row < list->recordCount(); ++row) {
        const QString name = list->value(row, mc).toString().trimmed();
        // With 全部 every row is taken, in the lookup's order. Otherwise the first row whose trimmed
        // name equals the text is taken and the loop stops, so duplicate names give only the first
        // warehouse. An unknown name gives an empty list.
        if (text == AllWarehouses || name == text) {
            chosen.append({list->value(row, dh).toString().trimmed(), name});
            if (text != AllWarehouses)
                break;
        }
    }
    return chosen;
}

void Tfrmkcyj::enableActions(bool idle)
{
    for (QPushButton *button : {BtnOutData, BtnDel})
        m_rights.enable(button, idle, {&TUserRight::pedit});
}

void Tfrmkcyj::BtnOutDataClick()
{
    m_rights.require({&TUserRight::pedit});
    const std::optional<QDate> date = closingDate();
    if (!date) {
        ShowInfo(QStringLiteral("结帐日期输入错误！"));
        return;
    }
    const QList<WarehouseClosing::Warehouse> warehouses = chosenWarehouses();
    // When no warehouse matches, nothing is generated and no message is shown.
    if (warehouses.isEmpty())
        return;
    db::Connection &connection = SharedConnection();
    enableActions(false);
    bool completed = false;
    // The guard runs on every exit, including an exception from generate or openHistory. It
    // re-enables the buttons, clears the status and ends the bar with the completed flag.
    const auto enable = qScopeGuard([this, &completed] {
        enableActions(true);
        StatusBar->clearMessage();
        forms::EndProgress(PBar, completed);
    });
    PBar->setRange(0, static_cast<int>(warehouses.size()));
    WarehouseClosing closing(connection);
    // One generation: the documents are read once for every warehouse.
    LastOutcomes = closing.generate(
        warehouses, *date,
        [this](const QString &name, int index, int) {
            PBar->setValue(index);
            setStatus(QStringLiteral("仓库:") + name + QStringLiteral("正在结帐......."));
        },
        [this](const ClosingOutcome &outcome) {
            // A refusal is told once, in the summary below.
            if (outcome.result == ClosingOutcome::Result::Closed)
                setStatus(QStringLiteral("仓库:") + outcome.name + QStringLiteral("结帐完成......."));
        });
    PBar->setValue(static_cast<int>(warehouses.size()));
    // Every warehouse had its turn (the summary tells the refused ones).
    completed = LastOutcomes.size() == warehouses.size();
    try {
        openHistory();
    } catch (const db::DatabaseError &error) {
        // Without the server the summary below still tells what was done.
        if (error.category() != db::ErrorCategory::ConnectionLost)
            throw;
    }

    // What became of every warehouse: the closed ones, and the others with why.
    QStringList closed, notClosed;
    // failed chooses between an error box and an info box, and decides whether the failure log
    // path is shown. Refusals alone leave it false.
    bool failed = false;
    QString lostText; // the server's words when it went away, shown last
    for (const ClosingOutcome &outcome : std::as_const(LastOutcomes)) {
        if (outcome.result == ClosingOutcome::Result::Closed) {
            // A closed warehouse appears as name（number，lines行）.
            closed.append(QStringLiteral("%1（%2，%3行）").arg(outcome.name, outcome.number).arg(outcome.lines));
        } else if (outcome.connectionLost) {
            failed = true;
            lostText = outcome.message;
            notClosed.append(outcome.name + QStringLiteral("：与数据库服务器的连接已断开，没有结帐。"));
        } else {
            // A refusal adds its message without the database-error prefix. Newlines are removed
            // so each warehouse keeps to one line of the summary.
            failed = failed || outcome.result == ClosingOutcome::Result::Failed;
            notClosed.append(outcome.name + QStringLiteral("：")
                             + (outcome.result == ClosingOutcome::Result::Failed ? QStringLiteral("数据库错误，")
                                                                                 : QString())
                             + QString(outcome.message).replace(QLatin1Char('\n'), QString()));
        }
    }
    // Outcomes follow the order of warehouses. Those from LastOutcomes.size() on were never
    // attempted and are listed as not run.
    for (qsizetype index = LastOutcomes.size(); index < warehouses.size(); ++index)
        notClosed.append(warehouses.at(index).name + QStringLiteral("：没有进行。"));
    QString summary;
    // Only the last outcome can be a lost connection, because generate stops there. In that case
    // the standard lost-connection text heads the summary.
    if (LastOutcomes.last().connectionLost)
        summary = db::lostConnectionMessage(BtnOutData->text()) + QStringLiteral("\n\n");
    summary += QStringLiteral("结帐日期%1：\n").arg(date->toString(QStringLiteral("yyyy-MM-dd")));
    summary += closed.isEmpty() ? QStringLiteral("没有仓库结帐。") : QStringLiteral("已结帐仓库：") + closed.join(QStringLiteral("、"));
    if (!notClosed.isEmpty())
        summary += QStringLiteral("\n未结帐仓库：\n") + notClosed.join(QLatin1Char('\n'));
    // This is the file appendFailureLog writes to for the same date.
    if (failed)
        summary += QStringLiteral("\n失败记录已写入：") + WarehouseClosing::failureLogPath(*date);
    if (!lostText.isEmpty())
        summary += QLatin1Char('\n') + lostText;
    if (failed)
        forms::showError(summary);
    else
        ShowInfo(summary);
}

void Tfrmkcyj::BtnDelClick()
{
    m_rights.require({&TUserRight::pedit});
    const std::optional<QDate> date = closingDate();
    if (!date) {
        ShowInfo(QStringLiteral("结帐日期输入错误！"));
        return;
    }
    // deletableDate refuses invalid dates and any date that is not after its fixed earliest date.
    if (!WarehouseClosing::deletableDate(*date)) {
        ShowInfo(QStringLiteral("结帐日期不能小于2004年01月02日"));
        return;
    }
    const QString dayText = date->toString(QStringLiteral("yyyy-MM-dd"));
    // The user confirms before the later-run check, so the database is read only after the user
    // agrees.
    if (!forms::confirm(QStringLiteral("确实要删除结帐仓库:") + CmbCK->currentText() + QStringLiteral("结帐日期:") + dayText
                        + QStringLiteral("的已结数据？")))
        return;
    WarehouseClosing closing(SharedConnection());
    // Runs are deleted newest date first: a run of any warehouse after this date blocks the
    // deletion. deleteRuns repeats this check inside its own transaction.
    if (closing.hasLaterRun(*date)) {
        ShowInfo(QStringLiteral("请从最近一个结帐月开始删除数据！"));
        return;
    }
    // With 全部, ckdh stays empty and deleteRuns removes every warehouse's runs of that date.
    QString ckdh;
    if (CmbCK->currentText().trimmed() != AllWarehouses) {
        const QList<WarehouseClosing::Warehouse> chosen = chosenWarehouses();
        if (chosen.isEmpty())
            return; // no such warehouse: nothing is deleted
        ckdh = chosen.first().ckdh;
    }
    try {
        closing.deleteRuns(*date, ckdh);
    } catch (const ClosingRefused &refused) {
        ShowInfo(refused.message());
        return;
    }
    // The history reloads only after a successful deletion, because a refusal returns before this
    // line.
    openHistory();
}

} // namespace vestra
