#pragma once
#include "framework/uformregistry.h"
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

class QAction;
class QLabel;
class QMdiArea;
class QTimer;

namespace vestra {

namespace widgets {
class ImageButton;
}

// The main window: the MDI frame every other window lives in. It drives the
// start-up (splash, login), builds the menu from forminfo/yhqxb for the
// signed-in user, opens windows by form number through OpenForm (rights
// check, one instance per MDI child, class lookup), and shows the operator,
// computer, date and time in its status bar. Closing it asks every child
// window, records the sign-out and ends the program.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // The main window of the run, or null.
    static TfrmMain *instance();

    // The program's start-up: splash (connects), login, then StartSession.
    // False when the program must end (no connection or no login).
    bool FormCreate();
    // What follows a login: computer name, window classes, menu, system
    // start date. Tests call it directly instead of FormCreate. A failing
    // step shows its error and the others still run.
    void StartSession();

    // The dispatcher: rights check, an open MDI child of that exact name to
    // the front, built-in commands, then the registered class "T" + number.
    void OpenForm(const QString &formNo);
    // (Re)builds the menu for CurrentRightsHolder; an empty result leaves it.
    void showmenu();

    void NcloseallClick();
    void NclosedqckClick();
    void NexitClick();
    void NrestartClick();

    // The desktop opens on the first show; tests of other windows turn it off.
    void setOpenDesktopOnShow(bool open) { m_openDesktopOnShow = open; }

    // The menu entry (any level) whose component name is the form number, or null.
    QAction *menuItem(const QString &formNo) const;
    // The first-level menu that lists the open windows, or null.
    QMenu *windowMenu() const { return m_windowMenu; }

    QMdiArea *mdiArea() const { return m_mdiArea; }
    QWidget *Panel1 = nullptr;
    QLabel *contactCaption = nullptr;
    QList<widgets::ImageButton *> toolButtons;
    // The twelve panels of the status bar, in order.
    QList<QLabel *> statusPanels;
    QTimer *Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Connects again to the account set in use before a cancelled re-login.
    void returnToAccountSet(const QString &connectionString, const QString &accountSet, const QString &database);
    void buildToolbar();
    // Shows the toolbar's and the open desktop's buttons of the windows the
    // signed-in user may open, and hides the others.
    void showOpenableButtons();
    void buildStatusBar();
    void Timer1Timer();
    void FormShow();
    // Asks the children, then records the sign-out; false when one refused.
    bool FormCloseQuery();
    void Menuopen();
    void ReadSystemStartDate();
    void fillWindowMenu();
    // Runs a built-in command; true when the number names one.
    bool runBuiltIn(const QString &formNo);
    void showForm(const FormFactory &factory, const QString &className, const QString &caption,
                  const QString &formModel);

    QMdiArea *m_mdiArea = nullptr;
    QPointer<QMenu> m_windowMenu;
    QList<QAction *> m_windowListActions;
    bool m_openDesktopOnShow = true;
    bool m_shown = false;
};


// The computer's name, or "Unkown" when it cannot be read.
QString ReadComputerName();

} // namespace vestra
