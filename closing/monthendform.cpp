/*
 * Builds the window shared by month-end runs: a period shown in two read-only date boxes, a note,
 * run, delete, cancel and close buttons, a read-only history grid and a status bar with a progress
 * bar. A subclass calls setupRun to name its buttons and add columns, and supplies the history
 * order, the next period, the run job and deletion through pure virtuals. A run goes from
 * BtnCBHSClick to startRun, which runs the job on a QThread with its own connection; progress
 * comes back through queued calls, and the thread's finished signal hands the job's exception to
 * the done callback in the window's thread. A non-null m_worker means a run is under way;
 * cancelRun, FormCloseQuery and the destructor cancel it through the shared RunControl.
 */
#include "monthendform.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/forms/progress.h"
#include "platform/widgets/dbgrid.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Every button gets one minimum width, so the button column keeps a single width whatever the
// texts set later.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumWidth(110);
    return b;
}

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setEnabled(false); // the chain decides the period, never the user
    edit->setMinimumWidth(120);
    // Without a start date there is no period: the box is blank rather
    // than showing the earliest date it can hold.
    edit->setSpecialValueText(QStringLiteral(" "));
    return edit;
}

} // namespace

// Lays out the period form and button column on top, the history grid in the middle and the status
// bar at the bottom; Cancel stays disabled until a run starts.
MonthEndForm::MonthEndForm(const QString &formName, const QString &historyTable, QWidget *parent)
    : TfrmBase(formName, parent), m_formNo(formName), m_historyTable(historyTable)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 0);
    outer->setSpacing(8);

    auto *top = new QHBoxLayout;
    m_periodLayout = new QFormLayout;
    m_periodLayout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DateTimeKS = dateEdit(this, "DateTimeKS");
    DateTimeJS = dateEdit(this, "DateTimeJS");
    MemoBZ = new QLineEdit(this);
    MemoBZ->setObjectName(QStringLiteral("MemoBZ"));
    MemoBZ->setMaxLength(50); // the history's bz holds 50 characters
    auto *dates = new QHBoxLayout;
    dates->addWidget(DateTimeKS);
    dates->addSpacing(16);
    dates->addWidget(new QLabel(QStringLiteral("结束日期:"), this));
    dates->addWidget(DateTimeJS);
    dates->addStretch(1);
    m_periodLayout->addRow(QStringLiteral("开始日期:"), dates);
    m_periodLayout->addRow(QStringLiteral("备注:"), MemoBZ);
    top->addLayout(m_periodLayout, 1);

    auto *buttons = new QVBoxLayout;
    // The run and delete buttons start without text; setupRun gives them their texts and connects
    // their clicks.
    BtnCBHS = button(this, "BtnCBHS", QString());
    BtnDelete = button(this, "BtnDelete", QString());
    BtnCancel = button(this, "BtnCancel", QStringLiteral("取消"));
    BtnExit = button(this, "BtnExit", QStringLiteral("关闭"));
    BtnCancel->setEnabled(false);
    for (QPushButton *b : {BtnCBHS, BtnDelete, BtnCancel, BtnExit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addSpacing(12);
    top->addLayout(buttons);
    outer->addLayout(top);

    GroupBox1 = new QGroupBox(QStringLiteral("成本核算历史"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *box = new QVBoxLayout(GroupBox1);
    // The history dataset uses the window's shared connection and is only read in the window's
    // thread; a worker opens a connection of its own.
    History = new db::DataSet(&SharedConnection(), this);
    History->setObjectName(QStringLiteral("History"));
    DsHistory = new db::DataSource(History, this);
    DBGridEh1 = new widgets::DBGrid(GroupBox1);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataSource(DsHistory);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid does not sort on its own; a click on column 0's title cycles m_sort, and
    // openHistory reads the rows again in the order the database returns.
    DBGridEh1->setSortsByTitleClick(false);
    box->addWidget(DBGridEh1);
    outer->addWidget(GroupBox1, 1);

    StuBar = new QStatusBar(this);
    StuBar->setObjectName(QStringLiteral("StuBar"));
    StuBar->setSizeGripEnabled(false);
    Par = new QProgressBar(this);
    Par->setObjectName(QStringLiteral("Par"));
    Par->setRange(0, 100);
    Par->setValue(0);
    Par->setMaximumWidth(220);
    Par->setMaximumHeight(16);
    StuBar->addPermanentWidget(Par);
    outer->addWidget(StuBar);

    // Only the first column's title changes the sort; clicks on other titles are ignored.
    connect(DBGridEh1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (logical == 0)
            forms::runGuarded([this] { DBGridEh1SortMarkingChanged(); });
    });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { cancelRun(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { BtnExitClick(); });
    resize(640, 440);
}

// Each call connects the run and delete clicks once more, so it is called once, from the
// subclass's constructor.
void MonthEndForm::setupRun(const RunTexts &texts, std::initializer_list<HistoryColumn> columns)
{
    m_texts = texts;
    BtnCBHS->setText(texts.runButton);
    BtnDelete->setText(texts.deleteButton);
    for (const HistoryColumn &c : columns) {
        widgets::DBGridColumn *column = DBGridEh1->addColumn(QLatin1String(c.field));
        column->setCaption(QString::fromUtf16(c.title));
        column->setWidth(c.width);
        // Picks out date fields by their second and third letters: for "ksrq" and "jsrq", field[1]
        // is 's' and field[2] is 'r', so both show as yyyy-MM-dd.
        if (c.field[1] == 's' && c.field[2] == 'r')
            column->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    connect(BtnCBHS, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnCBHSClick(); }, BtnCBHS->text()); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnDeleteClick(); }, BtnDelete->text()); });
}

// The worker's lambda captures this and writes m_error, so a run still going is cancelled and
// joined before the window goes away.
MonthEndForm::~MonthEndForm()
{
    if (m_worker) {
        m_control->cancel();
        m_worker->wait();
        delete m_worker;
    }
}

// The rights are read first because enableButtons consults them, and the history is opened before
// enableButtons because the delete button needs at least one row.
void MonthEndForm::FormCreate()
{
    m_rights.read(m_formNo);
    DBGridEh1->setReadOnly(true);
    openHistory();
    TfrmBase::FormCreate();
    restoreGridLayout(DBGridEh1);
    // With no run yet the chain starts at the system start date.
    showPeriod(nextPeriod(SharedConnection()));
    enableButtons();
}

// wait() blocks the window's thread until the worker has rolled back and ended.
void MonthEndForm::FormCloseQuery(bool &canClose)
{
    if (m_worker) {
        // The run is rolled back; the window waits for the rollback.
        setStatus(QStringLiteral("正在取消......"));
        m_control->cancel();
        m_worker->wait();
    }
    TfrmBase::FormCloseQuery(canClose);
}

void MonthEndForm::BtnExitClick()
{
    closeWindow();
}

// Checks in order: the edit right, no run under way, a valid period, and confirmation for a month
// not yet over; only then does it start the subclass's job.
void MonthEndForm::BtnCBHSClick()
{
    requireEditRight();
    if (isRunning())
        return;
    const MonthPeriod p = period();
    if (!p.isValid())
        throw forms::Refusal(MissingStartDateMessage());
    if (!confirmUnfinishedMonth(p, m_texts.action))
        return;
    // Whatever the outcome, the history is read again and the next period comes from the database,
    // so a failed run shows the same period as before.
    startRun(runOf(p, MemoBZ->text()), [this, p](std::exception_ptr error) {
        // Whatever the outcome, both buttons are enabled again.
        openHistory();
        showPeriod(nextPeriod(SharedConnection()));
        // On success the status names the month; a refusal or a cancel has already been shown as a
        // message by runSucceeded, and the status is cleared.
        if (runSucceeded(error, p.ny))
            setStatus(m_texts.finished.arg(p.ny));
        else
            setStatus(QString());
    });
}

// Deletes in the window's thread without a worker: a MonthEndError from checkDeletable becomes a
// forms::Refusal, and deleteRun returns the period to show, so nextPeriod is not queried.
void MonthEndForm::BtnDeleteClick()
{
    requireEditRight();
    // With no rows or while a run is under way the click does nothing and shows no message.
    if (History->isEmpty() || isRunning())
        return;
    const QString ny = selectedNy();
    try {
        checkDeletable(ny);
    } catch (const MonthEndError &e) {
        throw forms::Refusal(e.message());
    }
    if (!forms::confirm(deleteQuestion(ny)))
        return;
    const MonthPeriod next = deleteRun(ny);
    openHistory();
    showPeriod(next);
    enableButtons();
}

// m_sort 1 appends "order by ny desc", 2 appends "order by ny", and 0 appends the subclass's
// historyOrder.
void MonthEndForm::openHistory()
{
    QString sql = QStringLiteral("select * from ") + m_historyTable;
    if (m_sort == 1)
        sql += QStringLiteral(" order by ny desc");
    else if (m_sort == 2)
        sql += QStringLiteral(" order by ny");
    else
        sql += historyOrder();
    History->close();
    History->setSql(sql);
    // Because the caption call closes the dataset, the statement is set before it and the dataset
    // is opened after it.
    ApplyQueryCaptions(*History); // labels the fields from the data dictionary (closes the dataset)
    History->open();
    QHeaderView *titles = DBGridEh1->horizontalHeader();
    // The indicator sits on column 0 only while a sort of its own is in effect.
    titles->setSortIndicatorShown(m_sort != 0);
    if (m_sort != 0)
        titles->setSortIndicator(0, m_sort == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void MonthEndForm::DBGridEh1SortMarkingChanged()
{
    // Cycles 0 → 1 → 2 → 0: none, descending, ascending.
    m_sort = (m_sort + 1) % 3;
    openHistory();
}

MonthPeriod MonthEndForm::period() const
{
    // The periodSet property tells a real start apart from the blank minimum date; when no period
    // was set, an invalid QDate is passed.
    return MonthPeriod::starting(DateTimeKS->date().isValid() && DateTimeKS->property("periodSet").toBool()
                                     ? DateTimeKS->date()
                                     : QDate());
}

// An invalid period puts both boxes at their minimum date, which QDateEdit shows as the special
// value text, a blank.
void MonthEndForm::showPeriod(const MonthPeriod &p)
{
    DateTimeKS->setProperty("periodSet", p.isValid());
    if (p.isValid()) {
        DateTimeKS->setDate(p.start);
        DateTimeJS->setDate(p.end);
    } else {
        DateTimeKS->setDate(DateTimeKS->minimumDate());
        DateTimeJS->setDate(DateTimeJS->minimumDate());
    }
}

void MonthEndForm::enableButtons()
{
    // Run needs no worker, and delete also needs a history row; both are further subject to the
    // pedit right through m_rights.
    m_rights.enable(BtnCBHS, !m_worker, {&TUserRight::pedit});
    m_rights.enable(BtnDelete, !m_worker && !History->isEmpty(), {&TUserRight::pedit});
    BtnCancel->setEnabled(m_worker != nullptr);
    BtnExit->setEnabled(true);
}

void MonthEndForm::requireEditRight() const
{
    m_rights.require({&TUserRight::pedit});
}

QString MonthEndForm::selectedNy() const
{
    if (History->isEmpty())
        return {};
    return History->fieldByName(QStringLiteral("ny"))->asString().trimmed();
}

void MonthEndForm::setStatus(const QString &text)
{
    StuBar->showMessage(text);
}

// For example, progress(s, 3, 10) shows 3 of 10; a maximum of 0 or less sets the range to 0..0,
// which QProgressBar draws as a busy indicator.
void MonthEndForm::progress(const QString &status, int value, int maximum)
{
    setStatus(status);
    if (maximum > 0) {
        Par->setRange(0, maximum);
        Par->setValue(value);
    } else {
        Par->setRange(0, 0); // busy: a statement the database works on
    }
}

// A second call while a worker exists returns at once and drops job and done.
void MonthEndForm::startRun(Job job, std::function<void(std::exception_ptr)> done)
{
    if (m_worker)
        return; // one run at a time
    m_control = std::make_shared<RunControl>();
    QPointer<MonthEndForm> self(this);
    // The listener is called on the worker thread; the queued invokeMethod moves the update to the
    // window's thread, and the QPointer skips it if the window has been deleted by then.
    m_control->setListener([self](const QString &status, int value, int maximum) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, status, value, maximum] {
                if (self)
                    self->progress(status, value, maximum);
            },
            Qt::QueuedConnection);
    });
    m_done = std::move(done);
    m_error = nullptr;
    // The connection string is read here, in the window's thread; the worker builds its own
    // db::Connection from it and does not share the window's connection.
    const QString connectionString = SharedConnection().connectionString();
    // The worker holds its own shared_ptr copy, so the RunControl stays alive for the whole run
    // even if m_control is replaced.
    auto control = m_control;
    m_worker = QThread::create([this, job = std::move(job), connectionString, control] {
        try {
            db::Connection connection(connectionString);
            try {
                connection.open();
            } catch (const db::DatabaseError &e) {
                // The window's own connection worked a moment ago: a server
                // that cannot be reached now has gone away.
                if (e.category() != db::ErrorCategory::ConnectionLost)
                    throw;
                // On opening, only a ConnectionLost error is thrown again as a new ConnectionLost
                // error carrying the server text; other errors propagate unchanged.
                throw db::databaseError(db::ErrorCategory::ConnectionLost, e.serverText());
            }
            job(connection, *control);
        } catch (...) {
            // Any exception, the job's or the connection's, is kept in m_error; the window reads
            // it only in the finished handler, after wait().
            m_error = std::current_exception();
        }
    });
    // Runs in the window's thread. m_worker is cleared first, so isRunning is false and
    // enableButtons can enable the buttons again. m_done is moved out and cleared before it is
    // called, so a run started from done keeps its own callback.
    connect(m_worker, &QThread::finished, this, [this] {
        QThread *worker = m_worker;
        m_worker = nullptr;
        worker->wait();
        worker->deleteLater();
        const std::exception_ptr error = m_error;
        forms::EndProgress(Par, !error);
        m_error = nullptr;
        auto done = std::move(m_done);
        m_done = nullptr;
        forms::runGuarded([&] { done(error); }, BtnCBHS->text());
        enableButtons();
        Q_EMIT runFinished();
    });
    // The buttons are set directly here; enableButtons restores them only when the finished
    // handler runs.
    BtnCBHS->setEnabled(false);
    BtnDelete->setEnabled(false);
    BtnCancel->setEnabled(true);
    progress(QStringLiteral("正在启动......"), 0, 0);
    m_worker->start();
}

bool MonthEndForm::confirmUnfinishedMonth(const MonthPeriod &period, const QString &action)
{
    // end is the first day after the period, so once the server's date reaches it the month is
    // over and nothing is asked; otherwise the question names end minus one day as the last day.
    if (ServerNow().date() >= period.end)
        return true;
    const QString lastDay = period.end.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    return forms::confirm(QStringLiteral("年月%1到%2才结束，%3后本月其余日期的单据将不能再录入、修改或删除！\n"
                                         "确实要现在进行%3吗？")
                              .arg(period.ny, lastDay, action));
}

// Only MonthEndError and MonthEndCancelled are caught; any other exception leaves this function
// through rethrow_exception to the caller.
bool MonthEndForm::runSucceeded(std::exception_ptr error, const QString &ny)
{
    if (!error)
        return true;
    try {
        std::rethrow_exception(error);
    } catch (const MonthEndError &e) {
        forms::ShowInfo(e.message());
    } catch (const MonthEndCancelled &) {
        forms::ShowInfo(QStringLiteral("已取消，年月%1的数据未作任何修改。").arg(ny));
    }
    return false;
}

void MonthEndForm::cancelRun()
{
    if (!m_worker)
        return;
    // Cancel is disabled after one click; the buttons change again only when the finished handler
    // runs.
    BtnCancel->setEnabled(false);
    setStatus(QStringLiteral("正在取消，请稍候......"));
    m_control->cancel();
}

} // namespace vestra
