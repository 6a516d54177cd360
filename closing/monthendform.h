#pragma once
#include "framework/ufrmbase.h"
#include "framework/windowrights.h"
#include "monthend.h"

#include <QPointer>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>

class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QFormLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QThread;

namespace vestra::db {
class Connection;
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// What the costing and closing windows share: the period (DateTimeKS,
// DateTimeJS, never edited), the note, the run, delete and close buttons, the
// history grid whose first column's title cycles its sort (descending,
// ascending, none), the status bar with its progress bar.
//
// The run button starts the next month's run after the checks every run
// makes (the edit right, a period, a month not yet over confirmed); the
// delete button deletes the selected month's run once it is deletable and
// the user confirms.
//
// A run goes to a worker thread with a connection of its own: the window
// stays responsive, shows the run's progress, accepts no second start, and
// offers 取消 (BtnCancel), which rolls the whole run back. Closing the window
// during a run cancels it and waits for the rollback.
class MonthEndForm : public TfrmBase {
    Q_OBJECT
public:
    MonthEndForm(const QString &formName, const QString &historyTable, QWidget *parent);
    ~MonthEndForm() override;

    QDateEdit *DateTimeKS = nullptr;
    QDateEdit *DateTimeJS = nullptr;
    QLineEdit *MemoBZ = nullptr;
    QPushButton *BtnCBHS = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnExit = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    widgets::DBGrid *DBGridEh1 = nullptr;
    db::DataSet *History = nullptr;
    db::DataSource *DsHistory = nullptr;
    QStatusBar *StuBar = nullptr;
    QProgressBar *Par = nullptr;

    bool isRunning() const { return m_worker != nullptr; }
    // Runs the next period (BtnCBHS).
    void BtnCBHSClick();
    // Deletes the selected month's run (BtnDelete).
    void BtnDeleteClick();
    // The sort of the history by its first column: 0 none, 1 descending, 2 ascending.
    int historySort() const { return m_sort; }
    void DBGridEh1SortMarkingChanged();
    void BtnExitClick();

    // Shows a run's status and progress (maximum 0: busy, no count).
    void progress(const QString &status, int value, int maximum);

    // The period the window shows.
    MonthPeriod period() const;

Q_SIGNALS:
    // A run ended (completed, refused, failed or cancelled).
    void runFinished();

protected:
    // What a kind of run is called: the texts of its buttons, its name in
    // the question about a month not yet over (成本核算, 月结帐), the status
    // once it completed ("年月%1…完成。", %1 the month).
    struct RunTexts {
        QString runButton;
        QString deleteButton;
        QString action;
        QString finished;
    };
    // A column of the history grid; dates (ksrq, jsrq) show as yyyy-mm-dd.
    struct HistoryColumn {
        const char *field;
        const char16_t *title;
        int width;
    };
    // Names the run and lays out the history's columns (in the constructor).
    void setupRun(const RunTexts &texts, std::initializer_list<HistoryColumn> columns);

    // Shows the history and the next period, the buttons enabled as the rights say.
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;

    // Reads the history again with the current sort.
    void openHistory();
    // The history statement without its order.
    virtual QString historyOrder() const = 0;
    // Shows the dates of the next period and enables the buttons.
    void showPeriod(const MonthPeriod &period);
    void enableButtons();
    // The period of the next run, as the history gives it.
    virtual MonthPeriod nextPeriod(db::Connection &connection) = 0;
    // The ny of the selected history row ("" when none).
    QString selectedNy() const;
    void setStatus(const QString &text);
    // Running and deleting change costs: both need the edit right. The
    // handlers refuse without it, also when they are not started by the button.
    void requireEditRight() const;

    // Runs the job on a worker thread with its own connection; `done` runs in
    // the window's thread afterwards with the job's exception (null when it
    // completed).
    using Job = std::function<void(db::Connection &, RunControl &)>;
    void startRun(Job job, std::function<void(std::exception_ptr)> done);
    // The run of a period with the note, for the worker thread: it must not
    // touch the window.
    virtual Job runOf(const MonthPeriod &period, const QString &note) const = 0;
    // Refuses (MonthEndError) when the month's run cannot be deleted.
    virtual void checkDeletable(const QString &ny) = 0;
    // The question asked before deleting the month's run.
    virtual QString deleteQuestion(const QString &ny) const = 0;
    // Deletes the month's run (MonthEndError refuses); the period to show next.
    virtual MonthPeriod deleteRun(const QString &ny) = 0;
    QFormLayout *periodLayout() const { return m_periodLayout; }
    // A month whose last day is still to come: asks before `action` (成本核算,
    // 月结帐), saying that documents of the rest of the month will be
    // refused. False when the user says No.
    static bool confirmUnfinishedMonth(const MonthPeriod &period, const QString &action);
    // After a run: a refusal or a cancel is shown as a message, any other
    // error is thrown on to the default error box. True when the run completed.
    static bool runSucceeded(std::exception_ptr error, const QString &ny);

private:
    void cancelRun();

    RunTexts m_texts;
    QString m_formNo;
    QString m_historyTable;
    WindowRights m_rights;
    int m_sort = 0;
    QFormLayout *m_periodLayout = nullptr;
    QThread *m_worker = nullptr;
    std::shared_ptr<RunControl> m_control;
    std::function<void(std::exception_ptr)> m_done;
    std::exception_ptr m_error;
};

} // namespace vestra
