// The main window: menu from the database, the dispatcher's rules, the
// toolbar and desktop buttons, re-login, exit and sign-out.
#include "app/calculator.h"
#include "app/ufrmabout.h"
#include "app/ufrmlogin.h"
#include "app/ufrmmain.h"
#include "app/ufrmsystop.h"
#include "app/vestraapplication.h"
#include "common/dbhelpers.h"
#include "common/guide.h"
#include "common/password.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/uformregistry.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/settings/settings.h"
#include "tests/support/appfixture.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// A stand-in for the real windows: named like them, optionally refusing to close.
class TestWindow : public TfrmBase {
public:
    // The form name is passed to TfrmBase, and the tests read it back as the window's object name,
    // for example "frmUsersec" from a factory registered for "frmUsersec". The window title is not
    // set here; it comes from elsewhere.
    explicit TestWindow(const QString &formName, bool refuseClose = false)
        : TfrmBase(formName), refuseClose(refuseClose)
    {
    }
    // Left public so a test can let a refusing window close later. exitAsksAndSignsOut clears it
    // through a static_cast once the refusal has been checked.
    bool refuseClose;

protected:
    // Called when the window is asked to close. A refusing window stays open through
    // close-current, close-all and program exit, so those paths must keep the frame running.
    void FormCloseQuery(bool &canClose) override { canClose = !refuseClose; }
};

// The factory captures formName and refuseClose by value and ignores the parent widget. Each call
// therefore builds a new, independent TestWindow, which lets one class name open a second instance
// in oneInstanceAndCaseRules.
void registerTestWindow(const QString &className, const QString &formName, bool refuseClose = false)
{
    RegisterFormClass(className, [formName, refuseClose](QWidget *) -> TfrmBase * {
        return new TestWindow(formName, refuseClose);
    });
}

// Inserts one rights row with ponoff 1 (on) by default or 0 (off). The tests pass a user number as
// the holder, because the dispatcher checks the user's own row and not the group's. Both strings
// go through db::QuotedStr, and the int needs its own arg call.
void grant(const QString &holder, const QString &formNo, int ponoff = 1)
{
    exec(QStringLiteral("insert into yhqxb (groupno, formno, ponoff, flag) values (%1, %2, %3, '2')")
             .arg(db::QuotedStr(holder), db::QuotedStr(formNo))
             .arg(ponoff));
}

// Adds a menu row under funcno '09' with image index 0. An empty formModel is written as SQL NULL.
// Any other value is quoted, so "fsNormal" in modalWindowsAndBuiltIns marks a window that runs
// modally.
void addMenuRow(const QString &formNo, const QString &name, const QString &order, const QString &formModel = {})
{
    exec(QStringLiteral("insert into forminfo (formno, name, funcno, menu_order, imgindex, formmodel) "
                        "values (%1, %2, '09', %3, 0, %4)")
             .arg(db::QuotedStr(formNo), db::QuotedStr(name), db::QuotedStr(order),
                  formModel.isEmpty() ? QStringLiteral("NULL") : db::QuotedStr(formModel)));
}

// The password is stored in its db::encodePassword form. The login dialog driven by logInAs types
// the plain text, so the comparison must happen on the encoded value.
void addUser(const QString &userNo, const QString &name, const QString &password)
{
    exec(QStringLiteral("insert into ygda (dh, mc, password, czyflag, flag, checkflag) values (%1, %2, %3, 1, 1, '1')")
             .arg(db::QuotedStr(userNo), db::QuotedStr(name), db::QuotedStr(db::encodePassword(password))));
}

// The titles and component names of a menu's entries, "name:title" each.
QStringList entriesOf(const QList<QAction *> &actions)
{
    // Separators carry no form number, so they are skipped. Two menus are then equal when they
    // hold the same entries in the same order.
    QStringList entries;
    for (const QAction *action : actions) {
        if (!action->isSeparator())
            entries << action->objectName() + QLatin1Char(':') + action->text();
    }
    return entries;
}

// Only the top-level actions of the menu bar, which are the headings; their submenus are not
// walked.
QStringList headingsOf(TfrmMain &main)
{
    return entriesOf(main.menuBar()->actions());
}

// Returns null when the form number has no entry or the entry has no submenu.
QMenu *headingMenu(TfrmMain &main, const QString &formNo)
{
    QAction *heading = main.menuItem(formNo);
    return heading ? heading->menu() : nullptr;
}

// Drives the login dialog of a re-login: types the user and password and logs in.
forms::MessageScript::ModalDriver logInAs(const QString &userNo, const QString &password)
{
    // The order matters. edtusernoExit runs after the user number is typed, as leaving the field
    // would, and only then come the password and confirm. QVERIFY inside the lambda just returns
    // from it on failure.
    return [userNo, password](QDialog &dialog) {
        auto *login = qobject_cast<Tfrmlogin *>(&dialog);
        QVERIFY(login);
        login->edtuserno->setText(userNo);
        login->edtusernoExit();
        login->edtPassword->setText(password);
        login->btnconfirmClick();
    };
}

} // namespace

// Each slot with a _data partner runs once per row added by test::addBackendRows and reads the
// database kind from the "backend" column. The others run once on sqlite.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void menuLevelsFromMenuOrder_data() { test::addBackendRows(); }
    void menuLevelsFromMenuOrder();
    void shippedAdminMenu_data() { test::addBackendRows(); }
    void shippedAdminMenu();
    void dispatcherRightsCheck_data() { test::addBackendRows(); }
    void dispatcherRightsCheck();
    void oneInstanceAndCaseRules_data() { test::addBackendRows(); }
    void oneInstanceAndCaseRules();
    void modalWindowsAndBuiltIns_data() { test::addBackendRows(); }
    void modalWindowsAndBuiltIns();
    void buttonsOpenTheirForms_data() { test::addBackendRows(); }
    void buttonsOpenTheirForms();
    void buttonsShowWhatTheUserMayOpen_data() { test::addBackendRows(); }
    void buttonsShowWhatTheUserMayOpen();
    void missingWindowsSaySo();
    void desktopOnFirstShow_data() { test::addBackendRows(); }
    void desktopOnFirstShow();
    void reloginKeepsMenuWithoutRights_data() { test::addBackendRows(); }
    void reloginKeepsMenuWithoutRights();
    void exitAsksAndSignsOut_data() { test::addBackendRows(); }
    void exitAsksAndSignsOut();
    void systemStartDate_data();
    void systemStartDate();
    void calculator();
    void helpOpensTheGuide_data();
    void helpOpensTheGuide();
    void registeredClassesAndAbout();
    void exceptionsStopAtTheEventLoop();
    void qtDialogsSpeakChinese();
};

// main constructs a VestraApplication, and several tests depend on its start-up, such as the
// Chinese Qt texts and the exception handling during event delivery. The check stops the run early
// if the instance is of another type.
void TestMainWindow::initTestCase()
{
    QVERIFY(qobject_cast<VestraApplication *>(QCoreApplication::instance()));
}

// Runs after every test function, so a clock pinned in exitAsksAndSignsOut cannot leak its time
// into later tests.
void TestMainWindow::cleanup()
{
    db::Clock::unpin();
}

// Worked levels: "90" has length 2, so (2+1)/3 = 1, a heading. "90101" gives 6/3 = 2, an item.
// "90101011" gives 9/3 = 3, a submenu entry. "9" gives 2/3 = 0 and "90101011000" gives 12/3 = 4;
// neither makes an entry. "95   " trims to "95", level 1.
void TestMainWindow::menuLevelsFromMenuOrder()
{
    QFETCH(QString, backend);
    AppFixture app(backend);

    // Level = (trimmed length + 1) div 3; lengths 1 and 11 make no entry.
    const struct {
        const char *formNo;
        const char *order;
    } rows[] = {
        {"tmNone1", "9"},           {"tmHead", "90"},         {"tmHead3", "901"},
        {"tmItem5", "90101"},       {"tmItem6", "901010"},    {"tmItem7", "9010101"},
        {"tmSub8", "90101011"},     {"tmSub10", "9010101100"}, {"tmNone11", "90101011000"},
        {"tmHead4", "9011"},        {"frmview", "90111"},     {"frmhelpfile", "90112"},
        {"tmPadded", "95   "},
    };
    // Each row also gets an active right for tmuser, so only the menu_order rule decides whether
    // an entry appears.
    for (const auto &row : rows) {
        const QString formNo = QString::fromLatin1(row.formNo);
        addMenuRow(formNo, QStringLiteral("菜单") + formNo, QString::fromLatin1(row.order));
        grant(QStringLiteral("tmuser"), formNo);
    }
    // Neither a right without a forminfo row nor a right that is off makes an entry.
    grant(QStringLiteral("tmuser"), QStringLiteral("tmOrphan"));
    // "9012" would be a level-1 heading, so its absence is due only to the off right granted next.
    addMenuRow(QStringLiteral("tmOff"), QStringLiteral("关闭"), QStringLiteral("9012"));
    grant(QStringLiteral("tmuser"), QStringLiteral("tmOff"), 0);

    // Signing in alone does not rebuild the menu; showmenu reads tmuser's rights and forminfo
    // rows.
    app.signInAs(QStringLiteral("tmuser"), QStringLiteral("测试"));
    TfrmMain &main = app.mainWindow();
    main.showmenu();

    // Rows nest under the nearest earlier row one level up in menu_order text order. tmHead3 sorts
    // after tmHead, so tmItem5 to tmItem7 land under tmHead3 and tmHead keeps none.
    QCOMPARE(headingsOf(main), QStringList({QStringLiteral("tmHead:菜单tmHead"), QStringLiteral("tmHead3:菜单tmHead3"),
                                            QStringLiteral("tmHead4:菜单tmHead4"),
                                            QStringLiteral("tmPadded:菜单tmPadded")}));
    QCOMPARE(entriesOf(headingMenu(main, QStringLiteral("tmHead"))->actions()), QStringList());
    QCOMPARE(entriesOf(headingMenu(main, QStringLiteral("tmHead3"))->actions()),
             QStringList({QStringLiteral("tmItem5:菜单tmItem5"), QStringLiteral("tmItem6:菜单tmItem6"),
                          QStringLiteral("tmItem7:菜单tmItem7")}));
    // tmItem7 (level 2) is followed by tmSub8 and tmSub10 (level 3), so it becomes a submenu
    // rather than a plain command.
    QMenu *sub = main.menuItem(QStringLiteral("tmItem7"))->menu();
    QVERIFY(sub);
    QCOMPARE(entriesOf(sub->actions()),
             QStringList({QStringLiteral("tmSub8:菜单tmSub8"), QStringLiteral("tmSub10:菜单tmSub10")}));
    QCOMPARE(entriesOf(headingMenu(main, QStringLiteral("tmHead4"))->actions()),
             QStringList({QStringLiteral("frmview:菜单frmview"), QStringLiteral("frmhelpfile:菜单frmhelpfile")}));
    for (const char *missing : {"tmNone1", "tmNone11", "tmOrphan", "tmOff"})
        QVERIFY2(!main.menuItem(QString::fromLatin1(missing)), missing);

    // The shortcuts follow the form numbers frmview and frmhelpfile, not their position in the
    // menu.
    QCOMPARE(main.menuItem(QStringLiteral("frmview"))->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(main.menuItem(QStringLiteral("frmhelpfile"))->shortcut(), QKeySequence(Qt::Key_F1));
    // The window list attaches to the last heading, here the one from the space-padded order.
    QCOMPARE(main.windowMenu(), headingMenu(main, QStringLiteral("tmPadded")));
}

// Uses the admin rights and menu rows that AppFixture starts with; nothing is added before the
// checks.
void TestMainWindow::shippedAdminMenu()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    TfrmMain &main = app.mainWindow();

    QStringList titles;
    for (QAction *heading : main.menuBar()->actions())
        titles << heading->text();
    QCOMPARE(titles, QStringList({QStringLiteral("基础设置"), QStringLiteral("进货管理"), QStringLiteral("库存管理"),
                                  QStringLiteral("销售管理"), QStringLiteral("系统维护"), QStringLiteral("窗口"),
                                  QStringLiteral("帮助")}));
    // actions() counts separators too, so 17 is the full length of that heading's menu.
    QCOMPARE(headingMenu(main, QStringLiteral("frmsystem"))->actions().size(), 17);
    // A stored name ending in a line break is shown without it.
    QCOMPARE(main.menuItem(QStringLiteral("frmRptCPYKC"))->text(), QStringLiteral("结帐明细(汇总)报表"));

    // The last heading lists the open windows; choosing one brings it to the front.
    QMenu *help = main.windowMenu();
    QCOMPARE(help, headingMenu(main, QStringLiteral("frmHelp")));
    // Only TfrmUsersec is faked; frmSysTop opens with its own class.
    registerTestWindow(QStringLiteral("TfrmUsersec"), QStringLiteral("frmUsersec"));
    QVERIFY(app.openForm(QStringLiteral("frmSysTop")));
    TfrmBase *rights = app.openForm(QStringLiteral("frmUsersec"));
    QVERIFY(rights);
    // Emitting aboutToShow rebuilds the window list without popping the menu up on screen.
    QMetaObject::invokeMethod(help, "aboutToShow");
    QStringList listed;
    QAction *desktopEntry = nullptr;
    for (QAction *action : help->actions()) {
        // Only the window entries are checkable; the heading's fixed entries are not, which
        // separates the two kinds.
        if (action->isCheckable()) {
            listed << action->text();
            if (action->text().contains(QStringLiteral("软件主窗口")))
                desktopEntry = action;
        }
    }
    // Entries are numbered with & accelerators in opening order and show window titles, not form
    // numbers.
    QCOMPARE(listed, QStringList({QStringLiteral("&1 软件主窗口"), QStringLiteral("&2 用户权限管理")}));
    QVERIFY(desktopEntry);
    desktopEntry->trigger();
    QCOMPARE(forms::ActiveMdiChild(), app.findWindow(QStringLiteral("frmSysTop")));
    // Shown again, the list is rebuilt rather than appended.
    QMetaObject::invokeMethod(help, "aboutToShow");
    // The count after a second show still lists the two open windows once. An appended list would
    // hold four window entries.
    QCOMPARE(help->actions().size(), 2 + 1 + 2);
}

// Both windows are faked so the outcome depends only on rights rows and forminfo.
void TestMainWindow::dispatcherRightsCheck()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    registerTestWindow(QStringLiteral("TfrmUsersec"), QStringLiteral("frmUsersec"));
    registerTestWindow(QStringLiteral("TfrmOrphanWin"), QStringLiteral("frmOrphanWin"));

    // A right without a forminfo row: no menu entry, but the window opens by name.
    grant(QStringLiteral("admin"), QStringLiteral("frmOrphanWin"));
    // showmenu finds no forminfo row for frmOrphanWin, so there is no entry; the right alone still
    // lets OpenForm create the window.
    app.mainWindow().showmenu();
    QVERIFY(!app.mainWindow().menuItem(QStringLiteral("frmOrphanWin")));
    TfrmBase *orphan = app.openForm(QStringLiteral("frmOrphanWin"));
    QVERIFY(orphan);
    QCOMPARE(forms::MdiChildren(), QList<QWidget *>({orphan}));
    // The caption comes from the forminfo row. Without one the title stays empty and no message is
    // shown.
    QCOMPARE(orphan->windowTitle(), QString());
    QVERIFY(app.messages().shown().isEmpty());

    // A user without the row gets the window's caption in the refusal, and nothing opens.
    addUser(QStringLiteral("clerk"), QStringLiteral("店员"), QStringLiteral("1"));
    // clerk has no rights rows at all, so the refusal names the caption from forminfo inside
    // "打开…权限不足！".
    app.signInAs(QStringLiteral("clerk"));
    QVERIFY(!app.openForm(QStringLiteral("frmUsersec")));
    QCOMPARE(app.messages().texts(), QStringList({QStringLiteral("打开用户权限管理权限不足！")}));
    QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
    // A right that is off is no right; the check is the user's own row, not
    // his group's (group 0001 may open it).
    grant(QStringLiteral("clerk"), QStringLiteral("frmUsersec"), 0);
    // The group is changed after the off row is written. The repeated refusal shows that neither
    // the off row nor the group grants the form.
    exec(QStringLiteral("update ygda set groupno='0001' where dh='clerk'"));
    app.messages().clear();
    QVERIFY(!app.openForm(QStringLiteral("frmUsersec")));
    QCOMPARE(app.messages().texts(), QStringList({QStringLiteral("打开用户权限管理权限不足！")}));
    // The only MDI child is still the orphan window from the admin part; neither refusal opened
    // anything.
    QCOMPARE(forms::MdiChildren().size(), 1);

    // A quote in a form number is text, not SQL.
    app.messages().clear();
    // With the quote inside, the lookup still runs and finds neither caption nor right, giving the
    // refusal with an empty caption instead of a database error.
    app.openForm(QStringLiteral("frm'x"));
    QCOMPARE(app.messages().texts(), QStringList({QStringLiteral("打开权限不足！")}));

    // A right for a number without a registered class: no window, and the
    // user is told so.
    app.signInAs(QStringLiteral("admin"));
    // The row and right exist but no class T… is registered for the number, so the dispatcher
    // reports the function as unavailable.
    addMenuRow(QStringLiteral("frmNoSuchClass"), QStringLiteral("无此窗口"), QStringLiteral("0901"));
    grant(QStringLiteral("admin"), QStringLiteral("frmNoSuchClass"));
    app.messages().clear();
    QVERIFY(!app.openForm(QStringLiteral("frmNoSuchClass")));
    QCOMPARE(app.messages().texts(), QStringList({QStringLiteral("该功能尚未提供。")}));
    QCOMPARE(forms::MdiChildren().size(), 1);
}

// The query base, the general search and the about window resolve by form
// number; the about window opens from its menu row and closes with 确定.
void TestMainWindow::registeredClassesAndAbout()
{
    // Runs on sqlite only; class registration does not depend on the database.
    AppFixture app(QStringLiteral("sqlite"));
    const QStringList registered = RegisteredFormClasses();
    for (const char *className : {"Tfrmorderquery", "TfrmPublicSearch", "TfrmAbout"})
        QVERIFY2(registered.contains(QLatin1String(className)), className);

    // openForm resolves "frmAbout" to TfrmAbout through the registry. No message means the rights
    // check passed for admin.
    auto *about = qobject_cast<TfrmAbout *>(app.openForm(QStringLiteral("frmAbout")));
    QVERIFY(about);
    QVERIFY(app.messages().shown().isEmpty());
    QCOMPARE(about->objectName(), QStringLiteral("frmAbout"));
    QVERIFY(about->lblVersion->text().contains(QStringLiteral("1.0")));
    // QPointer turns null when the object is destroyed, which shows that the 确定 button closes and
    // deletes the window once pending events run.
    QPointer<TfrmAbout> alive = about;
    QVERIFY(AppFixture::clickButton(about, QStringLiteral("BtnOK")));
    AppFixture::processEvents();
    QVERIFY(!alive);
}

// The class lookup ignores case, while finding an open child compares names exactly. Both rules
// are checked here.
void TestMainWindow::oneInstanceAndCaseRules()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    registerTestWindow(QStringLiteral("TfrmUsersec"), QStringLiteral("frmUsersec"));

    // The lower-case number of the desktop's rights button finds the class.
    TfrmBase *first = app.openForm(QStringLiteral("frmusersec"));
    // The factory gives the window the registered form name "frmUsersec", not the lower-case
    // number that was asked for. The title comes from the forminfo row.
    QVERIFY(first);
    QCOMPARE(first->objectName(), QStringLiteral("frmUsersec"));
    QCOMPARE(first->windowTitle(), QStringLiteral("用户权限管理"));

    // The menu's number finds the open child: no second window, brought to the front.
    QVERIFY(app.openForm(QStringLiteral("frmSysTop")));
    QCOMPARE(forms::ActiveMdiChild(), app.findWindow(QStringLiteral("frmSysTop")));
    // The menu uses the exact name "frmUsersec", which matches the open child, so it is activated
    // instead of a second window being made.
    app.mainWindow().menuItem(QStringLiteral("frmUsersec"))->trigger();
    QCOMPARE(app.windowsNamed(QStringLiteral("frmUsersec")).size(), 1);
    QCOMPARE(forms::ActiveMdiChild(), first);

    // A minimised child comes back when chosen again.
    forms::MdiHostOf(first)->showMinimized();
    // Asking again for a minimised child returns the same pointer and restores its MDI host.
    QCOMPARE(app.openForm(QStringLiteral("frmUsersec")), first);
    QVERIFY(!forms::MdiHostOf(first)->isMinimized());

    // The names compare exactly: the lower-case number opens a second window.
    TfrmBase *second = app.openForm(QStringLiteral("frmusersec"));
    QVERIFY(second && second != first);
    QCOMPARE(second->objectName(), QStringLiteral("frmUsersec_1"));
    // Three children: the desktop, first and second.
    QCOMPARE(forms::MdiChildren().size(), 3);

    // The desktop chosen again from the menu: the existing one.
    app.mainWindow().menuItem(QStringLiteral("frmSysTop"))->trigger();
    QCOMPARE(app.windowsNamed(QStringLiteral("frmSysTop")).size(), 1);
    QCOMPARE(forms::ActiveMdiChild(), app.findWindow(QStringLiteral("frmSysTop")));
}

// Modal windows and the built-in close commands share OpenForm with ordinary windows but take
// other paths.
void TestMainWindow::modalWindowsAndBuiltIns()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    TfrmMain &main = app.mainWindow();

    // fsNormal windows run modally and are not MDI children.
    addMenuRow(QStringLiteral("frmModalWin"), QStringLiteral("模态窗口"), QStringLiteral("0902"),
               QStringLiteral("fsNormal"));
    grant(QStringLiteral("admin"), QStringLiteral("frmModalWin"));
    registerTestWindow(QStringLiteral("TfrmModalWin"), QStringLiteral("frmModalWin"));
    bool ranModally = false;
    // The handler runs while the modal loop is active. It looks for the form inside the dialog and
    // checks that no MDI child was created for it.
    app.messages().onModal([&](QDialog &dialog) {
        ranModally = dialog.findChild<TfrmBase *>(QStringLiteral("frmModalWin")) != nullptr;
        QVERIFY(forms::MdiChildren().isEmpty());
    });
    main.OpenForm(QStringLiteral("frmModalWin"));
    QVERIFY(ranModally);
    // modalRuns records the caption of each modal run, here the forminfo name.
    QCOMPARE(app.messages().modalRuns(), QStringList({QStringLiteral("模态窗口")}));

    // Close current, then close all; a window may refuse.
    registerTestWindow(QStringLiteral("TfrmUsersec"), QStringLiteral("frmUsersec"));
    registerTestWindow(QStringLiteral("Tfrmgroupsec"), QStringLiteral("frmgroupsec"), true);
    QVERIFY(app.openForm(QStringLiteral("frmSysTop")));
    // The refusing window is opened before frmUsersec, so frmUsersec is the active child when the
    // current window is closed.
    TfrmBase *refuser = app.openForm(QStringLiteral("frmgroupsec"));
    QVERIFY(app.openForm(QStringLiteral("frmUsersec")));
    main.OpenForm(QStringLiteral("frmclosewindow"));
    // Closing goes through the event loop, so pending events are processed before counting
    // children.
    AppFixture::processEvents();
    QCOMPARE(forms::MdiChildren().size(), 2);
    QVERIFY(!forms::FindMdiChild(QStringLiteral("frmUsersec")));
    // Close-all closes the desktop and keeps only the window whose FormCloseQuery refuses; a
    // refusal produces no message.
    main.OpenForm(QStringLiteral("frmcloseallwindow"));
    AppFixture::processEvents();
    QCOMPARE(forms::MdiChildren(), QList<QWidget *>({refuser}));
    QVERIFY(app.messages().shown().isEmpty());
}

void TestMainWindow::missingWindowsSaySo()
{
    AppFixture app(QStringLiteral("sqlite"));
    TfrmMain &main = app.mainWindow();
    // The desktop is needed because one of the three routes is its button.
    auto *desktop = qobject_cast<TfrmSysTop *>(app.openForm(QStringLiteral("frmSysTop")));
    QVERIFY(desktop);
    // A window this build does not have: the menu entry, the toolbar button
    // and the desktop button say so instead of doing nothing.
    RegisterFormClass(QStringLiteral("Tfrmrkd"), {});
    QAction *entry = main.menuItem(QStringLiteral("frmrkd"));
    QVERIFY(entry);
    const QString notYet = QStringLiteral("该功能尚未提供。");
    entry->trigger();
    QVERIFY(AppFixture::clickButton(&main, QStringLiteral("ImgBtn1")));
    QVERIFY(AppFixture::clickButton(desktop, QStringLiteral("ImgBtn3")));
    // One message per route, three in all, and no window named frmrkd.
    QCOMPARE(app.messages().texts(), QStringList({notYet, notYet, notYet}));
    QVERIFY(!forms::FindMdiChild(QStringLiteral("frmrkd")));

    // Built-in commands have no window and say nothing.
    app.messages().clear();
    // frmcloseallwindow is handled inside the frame, so the missing-class message must not appear
    // for it.
    main.OpenForm(QStringLiteral("frmcloseallwindow"));
    QVERIFY(app.messages().shown().isEmpty());
}

void TestMainWindow::buttonsOpenTheirForms()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    TfrmMain &main = app.mainWindow();
    TfrmBase *desktopWindow = app.openForm(QStringLiteral("frmSysTop"));
    auto *desktop = qobject_cast<TfrmSysTop *>(desktopWindow);
    QVERIFY(desktop);

    // Each row pairs a button's object name on a window with the form number it opens. There are 8
    // toolbar rows and 36 desktop rows.
    const struct {
        QWidget *window;
        const char *button;
        const char *formNo;
    } buttons[] = {
        {&main, "ImgBtn2", "frmcpdawh"},           {&main, "ImgBtn3", "frmTMManager"},
        {&main, "ImgBtn5", "frmcpkccx"},           {&main, "ImgBtn1", "frmrkd"},
        {&main, "ImgBtn6", "frmdbd"},              {&main, "ImgBtn4", "frmxsd"},
        {&main, "ImgBtn7", "frmKCPDD"},            {&main, "ImgBtn8", "frmKCTZD"},
        {desktop, "ImgBtn3", "frmrkd"},            {desktop, "ImgBtnDBD", "frmdbd"},
        {desktop, "ImgBtnXSD", "frmxsd"},          {desktop, "ImgKCPDZBD", "frmKCPDZBD"},
        {desktop, "ImgBtnKCPDD", "frmKCPDD"},      {desktop, "ImgBtnKCTZD", "frmKCTZD"},
        {desktop, "ImgBtn1", "frmcpcbhs"},         {desktop, "ImgBtnKCYJ", "frmCPYJZ"},
        {desktop, "ImgBtnRKBB", "frmreportrk"},    {desktop, "ImgBtnDBBB", "frmreportdb"},
        {desktop, "ImgBtnXSBB", "frmreportxs"},    {desktop, "ImgBtnXSLRBB", "frmXSLRMXHZB"},
        {desktop, "ImgBtnXSFKBB", "frmXSFKTJMXHZB"}, {desktop, "ImgBtnKCFBBB", "frmcpkccx"},
        {desktop, "ImgBtnHPJCBB", "frmcxgn"},      {desktop, "ImgBtn2", "frmRptCPCBJLSCX"},
        {desktop, "ImgBtnJZBB", "frmRptCPYKC"},    {desktop, "ImgBtn6", "frmykkq"},
        {desktop, "ImgBtn5", "SendEMailForm"},     {desktop, "ImgBtn4", "frmgsda"},
        {desktop, "ImgBtnYGDA", "frmygda"},        {desktop, "ImgBtnKHDA", "frmkhda"},
        {desktop, "ImgBtnCSDA", "frmcsda"},        {desktop, "ImgBtnCPDA", "frmcpdawh"},
        {desktop, "ImgBtnHPTM", "frmTMManager"},   {desktop, "ImgBtnDWDA", "frmdw"},
        {desktop, "ImgBtnGGMM", "frmChgMM"},       {desktop, "ImgBtnBMDA", "frmbm"},
        {desktop, "ImgBtnFKTJ", "frmfktj"},        {desktop, "ImgBtnXSFS", "frmxsfs"},
        {desktop, "ImgBtnHPLB", "frmcplb"},        {desktop, "ImgBtnCMDA", "frmcm"},
        {desktop, "ImgBtnYSDA", "frmys"},          {desktop, "ImgBtnCKDA", "frmck"},
        {desktop, "ImgBtnCXFP", "frmusersec"},     {desktop, "ImgBtnXTBF", "frmBackForm"},
    };
    // 36 matches the number of desktop rows in the table, so every desktop button is covered.
    QCOMPARE(desktop->buttonNames().size(), 36);
    // Each form number gets a fake class "T" + number, so a click opens a window whatever the real
    // class would need.
    for (const auto &entry : buttons) {
        const QString formNo = QString::fromLatin1(entry.formNo);
        registerTestWindow(QStringLiteral("T") + formNo, formNo);
    }
    for (const auto &entry : buttons) {
        const QString formNo = QString::fromLatin1(entry.formNo);
        // The context names button and form number, so a failure shows which pairing broke.
        const QString context = QStringLiteral("%1 → %2").arg(QLatin1String(entry.button), formNo);
        QVERIFY2(AppFixture::clickButton(entry.window, QString::fromLatin1(entry.button)), qPrintable(context));
        QVERIFY2(forms::FindMdiChild(formNo), qPrintable(context));
        QVERIFY2(app.messages().shown().isEmpty(), qPrintable(context));
    }

    // Buttons obey the same rights as the menu.
    addUser(QStringLiteral("clerk"), QStringLiteral("店员"), QStringLiteral("1"));
    app.signInAs(QStringLiteral("clerk"));
    QVERIFY(AppFixture::clickButton(desktop, QStringLiteral("ImgBtnXTBF")));
    QVERIFY(AppFixture::clickButton(&main, QStringLiteral("ImgBtn4")));
    QCOMPARE(app.messages().texts(), QStringList({QStringLiteral("打开系统数据备份及恢复权限不足！"),
                                                  QStringLiteral("打开销售单权限不足！")}));
}

void TestMainWindow::buttonsShowWhatTheUserMayOpen()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    TfrmMain &main = app.mainWindow();
    auto *desktop = qobject_cast<TfrmSysTop *>(app.openForm(QStringLiteral("frmSysTop")));
    QVERIFY(desktop);
    // formNumberOf maps each button name to its form number, so the fake classes follow the
    // desktop's own table.
    for (const QString &name : desktop->buttonNames()) {
        const QString formNo = desktop->formNumberOf(name);
        registerTestWindow(QStringLiteral("T") + formNo, formNo);
    }

    // The names of the shown buttons and dividers of the toolbar, and of the
    // shown buttons, arrows and groups of the desktop.
    const auto shownOn = [](QWidget *window, const QStringList &names) {
        QStringList shown;
        for (const QString &name : names) {
            QWidget *widget = window->findChild<QWidget *>(name);
            if (widget && !widget->isHidden())
                shown << name;
        }
        return shown;
    };
    // Panel1's children are visited in their child order. contactCaption is left out, and each
    // shown divider is written as "|", so gaps between groups show in the text.
    const auto toolbarShows = [&] {
        QStringList shown;
        for (QObject *child : main.Panel1->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            if (widget && widget != main.contactCaption && !widget->isHidden())
                shown << (widget->objectName() == QLatin1String("toolDivider") ? QStringLiteral("|") : widget->objectName());
        }
        return shown.join(QLatin1Char(' '));
    };
    // Besides the buttons, the three images and the group boxes whose visibility follows them.
    const QStringList desktopParts = QStringList(desktop->buttonNames())
                                     << QStringLiteral("Image5") << QStringLiteral("Image1") << QStringLiteral("Image2")
                                     << QStringLiteral("ProcessArea") << QStringLiteral("GroupBoxXSGL")
                                     << QStringLiteral("GroupBox2");

    // The administrator sees every button.
    QCOMPARE(toolbarShows(), QStringLiteral("ImgBtn2 ImgBtn3 ImgBtn5 | ImgBtn1 ImgBtn6 ImgBtn4 ImgBtn7 ImgBtn8 | ImgBtn9 ImgBtn10"));
    QCOMPARE(shownOn(desktop, desktopParts).size(), desktopParts.size());

    // A clerk sees the buttons of the windows their rights open (the rights
    // row's case does not matter: 权限分配 opens frmusersec), and only arrows
    // between shown steps and groups that keep a button.
    addUser(QStringLiteral("clerk"), QStringLiteral("店员"), QStringLiteral("1"));
    for (const char *formNo : {"frmSysTop", "frmrkd", "frmxsd", "frmreportxs", "frmkhda", "frmUsersec"})
        grant(QStringLiteral("clerk"), QString::fromLatin1(formNo));
    // frmdbd is present but off, so its buttons (toolbar ImgBtn6, desktop ImgBtnDBD) must stay
    // hidden.
    grant(QStringLiteral("clerk"), QStringLiteral("frmdbd"), 0);
    app.signInAs(QStringLiteral("clerk"));
    main.showmenu(); // as the login does
    // Only frmrkd and frmxsd open from the toolbar. The first group is empty, so its divider goes,
    // and the frame's ImgBtn9 and ImgBtn10 remain.
    QCOMPARE(toolbarShows(), QStringLiteral("ImgBtn1 ImgBtn4 | ImgBtn9 ImgBtn10"));
    // ImgBtnCXFP opens "frmusersec" while the right is "frmUsersec", so matching rights to buttons
    // ignores case. The three Image parts are not expected.
    QStringList expected{QStringLiteral("ImgBtn3"), QStringLiteral("ImgBtnXSD"), QStringLiteral("ImgBtnXSBB"),
                         QStringLiteral("ImgBtnKHDA"), QStringLiteral("ImgBtnCXFP"), QStringLiteral("ProcessArea"),
                         QStringLiteral("GroupBoxXSGL"), QStringLiteral("GroupBox2")};
    QStringList shown = shownOn(desktop, desktopParts);
    // Both lists are sorted, so the order of desktopParts does not matter.
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
    // A desktop opened by the clerk shows the same.
    QVERIFY(desktop->closeWindow());
    AppFixture::processEvents();
    desktop = qobject_cast<TfrmSysTop *>(app.openForm(QStringLiteral("frmSysTop")));
    QVERIFY(desktop);
    shown = shownOn(desktop, desktopParts);
    shown.sort();
    QCOMPARE(shown, expected);

    // Every shown button opens its window without a word; a direct call for
    // a window without the right is still refused.
    for (const QString &name : {QStringLiteral("ImgBtn1"), QStringLiteral("ImgBtn4")})
        QVERIFY(AppFixture::clickButton(&main, name));
    // Hidden buttons are skipped, and each shown one must open its window with no message.
    for (const QString &name : desktop->buttonNames()) {
        if (!desktop->findChild<QWidget *>(name)->isHidden())
            QVERIFY2(AppFixture::clickButton(desktop, name), qPrintable(name));
    }
    QCOMPARE(app.messages().texts(), QStringList());
    for (const char *formNo : {"frmrkd", "frmxsd", "frmreportxs", "frmkhda", "frmusersec"})
        QVERIFY2(forms::FindMdiChild(QString::fromLatin1(formNo)), formNo);
    // Hiding a button is not the only guard: a direct OpenForm for frmdbd is still refused with
    // its caption.
    main.OpenForm(QStringLiteral("frmdbd"));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("打开调拨单权限不足！")});

    // Without any right only the frame's own commands are left.
    exec(QStringLiteral("update yhqxb set ponoff=0 where groupno='clerk'"));
    main.showmenu();
    QCOMPARE(toolbarShows(), QStringLiteral("ImgBtn9 ImgBtn10"));
    // With frmSysTop itself off, the open desktop keeps no visible part.
    QCOMPARE(shownOn(desktop, desktopParts), QStringList());

    // The next administrator's login shows everything again.
    app.signInAs(QStringLiteral("admin"));
    // After the admin signs in, every part hidden for the clerk is shown again; nothing stays
    // hidden.
    main.showmenu();
    QCOMPARE(toolbarShows(), QStringLiteral("ImgBtn2 ImgBtn3 ImgBtn5 | ImgBtn1 ImgBtn6 ImgBtn4 ImgBtn7 ImgBtn8 | ImgBtn9 ImgBtn10"));
    QCOMPARE(shownOn(desktop, desktopParts).size(), desktopParts.size());
}

void TestMainWindow::desktopOnFirstShow()
{
    // Two fixtures in separate scopes, each with its own main window and database.
    QFETCH(QString, backend);
    {
        AppFixture::Options options;
        // openDesktop opens frmSysTop when the frame is first shown, after the fixture is built,
        // so the test waits with QTRY.
        options.openDesktop = true;
        AppFixture app(backend, options);
        QTRY_VERIFY(app.findWindow<TfrmSysTop>(QStringLiteral("frmSysTop")));
        TfrmSysTop *desktop = app.findWindow<TfrmSysTop>(QStringLiteral("frmSysTop"));
        QMdiSubWindow *host = forms::MdiHostOf(desktop);
        QVERIFY(host);
        QCOMPARE(host->windowTitle(), QStringLiteral("软件主窗口"));
        // The desktop host sits at the top-left corner of the MDI area with its own title.
        QCOMPARE(host->pos(), QPoint(0, 0));
        // Its own close stores no bounds.
        QVERIFY(desktop->closeWindow());
        // Closing the desktop writes no saved bounds for "frmSysTop", so the next desktop starts
        // at (0, 0) again.
        QVERIFY(settings::ReadWindowBounds(QStringLiteral("frmSysTop")).isEmpty());
    }
    {
        // Without the right the refusal names the desktop, and the frame works on.
        AppFixture::Options options;
        // The frame stays hidden so the right can be turned off before the first show triggers the
        // desktop.
        options.showMainWindow = false;
        options.openDesktop = true;
        AppFixture app(backend, options);
        exec(QStringLiteral("update yhqxb set ponoff=0 where groupno='admin' and formno='frmSysTop'"));
        app.mainWindow().show();
        // The refusal appears asynchronously after show; no child is left, and the frame itself
        // keeps running.
        QTRY_COMPARE(app.messages().texts(), QStringList({QStringLiteral("打开软件主窗口权限不足！")}));
        QVERIFY(forms::MdiChildren().isEmpty());
    }
}

void TestMainWindow::reloginKeepsMenuWithoutRights()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    TfrmMain &main = app.mainWindow();
    // The admin menu before re-login, compared later to show that an off-only rights set keeps it.
    const QStringList adminMenu = headingsOf(main);
    QVERIFY(app.openForm(QStringLiteral("frmSysTop")));

    // The new user's rights rows are all off: the previous menu stays, yet
    // the dispatcher refuses its entries.
    addUser(QStringLiteral("u2"), QStringLiteral("乙"), QStringLiteral("pw"));
    grant(QStringLiteral("u2"), QStringLiteral("frmSysTop"), 0);
    grant(QStringLiteral("u2"), QStringLiteral("frmwindows"), 0);
    // The login dialog opened by the re-login is answered by the driver as u2.
    app.messages().onModal(logInAs(QStringLiteral("u2"), QStringLiteral("pw")));
    // ImgBtn9 is the toolbar's re-login. It closes all children, which is why the desktop is gone
    // afterwards.
    QVERIFY(AppFixture::clickButton(&main, QStringLiteral("ImgBtn9")));
    AppFixture::processEvents();
    QCOMPARE(CurrentUserNo, QStringLiteral("u2"));
    QVERIFY(forms::MdiChildren().isEmpty());
    // u2 has only off rows, and the headings stay as they were. Each entry still goes through the
    // rights check, as the next trigger shows.
    QCOMPARE(headingsOf(main), adminMenu);
    main.menuItem(QStringLiteral("frmSysTop"))->trigger();
    QCOMPARE(app.messages().texts().last(), QStringLiteral("打开软件主窗口权限不足！"));

    // A user with rights gets his own menu.
    addUser(QStringLiteral("u3"), QStringLiteral("丙"), QStringLiteral("pw"));
    // "99" has length 2, so it is a level-1 heading and the whole menu of u3.
    addMenuRow(QStringLiteral("frmU3"), QStringLiteral("丙的菜单"), QStringLiteral("99"));
    grant(QStringLiteral("u3"), QStringLiteral("frmU3"));
    app.messages().onModal(logInAs(QStringLiteral("u3"), QStringLiteral("pw")));
    // The re-login itself is a form number and needs a right. u2 has none, so no dialog runs and
    // the user stays u2.
    main.OpenForm(QStringLiteral("frmafreshlogin")); // the rights of u2 do not cover it
    QCOMPARE(CurrentUserNo, QStringLiteral("u2"));
    grant(QStringLiteral("u2"), QStringLiteral("frmafreshlogin"));
    main.OpenForm(QStringLiteral("frmafreshlogin"));
    QCOMPARE(CurrentUserNo, QStringLiteral("u3"));
    QCOMPARE(headingsOf(main), QStringList({QStringLiteral("frmU3:丙的菜单")}));

    // A re-login left without logging in keeps the user and still closes the windows.
    registerTestWindow(QStringLiteral("TfrmU3"), QStringLiteral("frmU3"));
    QVERIFY(app.openForm(QStringLiteral("frmU3")));
    // The dialog is rejected this time, so no new login happens.
    app.messages().onModal([](QDialog &dialog) { dialog.reject(); });
    // The children are closed before the dialog, so they are gone even though the user and menu
    // stay.
    main.NrestartClick();
    AppFixture::processEvents();
    QCOMPARE(CurrentUserNo, QStringLiteral("u3"));
    QVERIFY(forms::MdiChildren().isEmpty());
    QCOMPARE(headingsOf(main), QStringList({QStringLiteral("frmU3:丙的菜单")}));
}

void TestMainWindow::exitAsksAndSignsOut()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    TfrmMain &main = app.mainWindow();
    // The sign-out time comes from db::Clock, so pinning makes the written value predictable;
    // cleanup unpins it.
    db::Clock::pin(QDateTime(QDate(2024, 5, 6), QTime(18, 30)));
    // A sign-in row for admin with no sign-out value yet; signOut reads that column back.
    exec(QStringLiteral("insert into ygkq (dh, khrq, sbsj) values ('admin', '2024-05-06', '08:10')"));
    const QString signOut = QStringLiteral("select xbsj from ygkq where dh='admin'");

    // Cancel: nothing closes.
    QVERIFY(app.openForm(QStringLiteral("frmSysTop")));
    // The scripted answer goes to the exit confirmation, which must be a single OK/Cancel question
    // with the 提示 caption.
    app.messages().answer(forms::Answer::Cancel);
    QVERIFY(AppFixture::clickButton(&main, QStringLiteral("ImgBtn10")));
    QCOMPARE(app.messages().shown().size(), 1);
    QCOMPARE(app.messages().shown().first().text, QStringLiteral("您确定要退出系统吗？"));
    QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(app.messages().shown().first().buttons, forms::Buttons::OkCancel);
    QVERIFY(main.isVisible());
    QCOMPARE(forms::MdiChildren().size(), 1);

    // A child that refuses keeps the frame open, before any sign-out.
    registerTestWindow(QStringLiteral("Tfrmgroupsec"), QStringLiteral("frmgroupsec"), true);
    TfrmBase *refuser = app.openForm(QStringLiteral("frmgroupsec"));
    QVERIFY(refuser);
    app.messages().answer(forms::Answer::Ok);
    // frmexitsystem is the exit command's form number and takes the same path as ImgBtn10 and
    // NexitClick.
    main.OpenForm(QStringLiteral("frmexitsystem"));
    AppFixture::processEvents();
    QVERIFY(main.isVisible());
    QCOMPARE(forms::MdiChildren(), QList<QWidget *>({refuser}));
    // The refusing child stops the exit before the sign-out is written, so the column stays empty.
    QCOMPARE(queryText(signOut), QString());

    // A window being edited is asked once; keeping the edit keeps the program open.
    TfrmBase *colours = app.openForm(QStringLiteral("frmys"));
    QVERIFY(colours);
    // BtnAppend puts the colours window in edit mode, which makes it ask before closing.
    QVERIFY(AppFixture::clickButton(colours, QStringLiteral("BtnAppend")));
    app.messages().clear();
    // The answers are used in order: Ok to the exit question, No to quitting without saving. The
    // No keeps the edit and the frame.
    app.messages().answer(forms::Answer::Ok).answer(forms::Answer::No);
    main.NexitClick();
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(),
             QStringList({QStringLiteral("您确定要退出系统吗？"), QStringLiteral("确定不保存数据退出？")}));
    QVERIFY(main.isVisible());
    // Cancelling the edit lets that window close without asking at the next exit.
    QVERIFY(AppFixture::clickButton(colours, QStringLiteral("btnCancel")));

    // OK with children that agree: they close, the sign-out is written, the frame closes.
    static_cast<TestWindow *>(refuser)->refuseClose = false;
    app.messages().answer(forms::Answer::Ok);
    main.NexitClick();
    AppFixture::processEvents();
    QVERIFY(!main.isVisible());
    QVERIFY(forms::MdiChildren().isEmpty());
    // The written value is the pinned time as hours and minutes.
    QCOMPARE(queryText(signOut), QStringLiteral("18:30"));

    // Every close of the frame writes the latest sign-out.
    main.show();
    db::Clock::pin(QDateTime(QDate(2024, 5, 6), QTime(19, 5)));
    // Closing the frame directly also signs out, and it overwrites the earlier sign-out value.
    QVERIFY(main.close());
    QCOMPARE(queryText(signOut), QStringLiteral("19:05"));
    // Only the sign-out column changes; the sign-in value stays as inserted.
    QCOMPARE(queryText(QStringLiteral("select sbsj from ygkq where dh='admin'")), QStringLiteral("08:10"));
}

// "stored" is the value put into the system parameter table, and a null string means no row is
// inserted. The valid row is read as year, month and day digits; a four-digit value yields an
// invalid date.
void TestMainWindow::systemStartDate_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("date") << QStringLiteral("20240301") << QDate(2024, 3, 1);
    QTest::newRow("missing row") << QString() << QDate();
    QTest::newRow("not a date") << QStringLiteral("2024") << QDate();
}

void TestMainWindow::systemStartDate()
{
    QFETCH(QString, stored);
    QFETCH(QDate, expected);
    AppFixture::Options options;
    options.showMainWindow = false;
    AppFixture app(QStringLiteral("sqlite"), options);
    // Reset first, so a value left from an earlier run cannot satisfy the comparison.
    SystemStartDate = QDate();
    if (!stored.isNull())
        exec(QStringLiteral("insert into xtcsb (dh, csmc, csz) values ('008', '系统启用日期', %1)")
                 .arg(db::QuotedStr(stored)));
    // StartSession reads the start date. A missing or unreadable value leaves the date invalid and
    // shows no message.
    app.mainWindow().StartSession();
    QCOMPARE(SystemStartDate, expected);
    QVERIFY(app.messages().shown().isEmpty());
    QVERIFY(!ComputerName.isEmpty());
    // Status panel 1 shows the signed-in user's name and panel 3 the computer name.
    QCOMPARE(app.mainWindow().statusPanels.at(1)->text(), QStringLiteral("超级用户"));
    QCOMPARE(app.mainWindow().statusPanels.at(3)->text(), ComputerName);
}

void TestMainWindow::calculator()
{
    // PATH is pointed at an empty temporary folder, so the search finds nothing on the system.
    const QByteArray savedPath = qgetenv("PATH");
    QTemporaryDir bin;
    qputenv("PATH", bin.path().toLocal8Bit());
    {
        // Each scope has its own MessageScript, so the second block sees only its own messages.
        forms::MessageScript script;
        QVERIFY(!StartCalculator());
        QCOMPARE(script.texts(), QStringList({QStringLiteral("没有找到计算器程序。")}));
    }
    // The first calculator found is started.
    const QString marker = bin.filePath(QStringLiteral("started"));
    // A shell script named xcalc is the calculator found here; when run it writes the marker file.
    QFile program(bin.filePath(QStringLiteral("xcalc")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(marker).toLocal8Bit());
    program.close();
    // The owner must be able to execute it, or the search and the start would fail.
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        forms::MessageScript script;
        QCOMPARE(FindCalculator(), program.fileName());
        QVERIFY(StartCalculator());
        QVERIFY(script.shown().isEmpty());
        // The program runs on its own, so the test waits for the marker file instead of for the
        // process.
        QTRY_VERIFY(QFile::exists(marker));
    }
    // Restores the PATH saved at the start for the tests that follow.
    qputenv("PATH", savedPath);
}

void TestMainWindow::helpOpensTheGuide_data()
{
    // Folders are relative to the program's directory. A leading "!" means the folder is made
    // without its index.html.
    QTest::addColumn<QStringList>("present"); // guide folders beside this program
    QTest::addColumn<QString>("opened");      // the one 帮助主题 opens; empty: none
    const QString setup = InstalledGuideFolderName();
    const QString package = QStringLiteral("../share/vestra/guide");
    const QString beside = QStringLiteral("guide");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("beside the program") << QStringList{beside} << beside;
    QTest::newRow("package before beside") << QStringList{beside, package} << package;
    // The order of precedence: the setup folder, then the package folder, then the folder beside
    // the program.
    QTest::newRow("setup file before all") << QStringList{beside, package, setup} << setup;
    // A folder without its start page is not a guide.
    QTest::newRow("empty folder") << QStringList{QStringLiteral("!") + setup, beside} << beside;
}

// Builds the folders a row asks for, replaces the page opener, and checks which guide 帮助主题 opens.
void TestMainWindow::helpOpensTheGuide()
{
    QFETCH(QStringList, present);
    QFETCH(QString, opened);
    AppFixture app(QStringLiteral("sqlite"));
    const QDir program(QCoreApplication::applicationDirPath());
    QStringList made;
    // The guard removes the folders made here even when a check fails part way.
    const auto removeMade = qScopeGuard([&made] {
        for (const QString &folder : made)
            QDir(folder).removeRecursively();
    });
    for (QString folder : present) {
        const bool withoutPage = folder.startsWith(QLatin1Char('!'));
        folder = folder.mid(withoutPage ? 1 : 0);
        // The outermost folder made here, removed at the end.
        const QString outermost = QDir::cleanPath(program.filePath(folder.startsWith(QLatin1String("../")) ? QStringLiteral("../share") : folder));
        // The folder must not exist beforehand, so the cleanup never deletes anything the test did
        // not make.
        QVERIFY2(!QFileInfo::exists(outermost), qPrintable(outermost));
        made.append(outermost);
        folder = QDir::cleanPath(program.filePath(folder));
        QVERIFY(QDir().mkpath(folder));
        if (!withoutPage) {
            // Opening for writing creates an empty start page, which is enough to count as a
            // guide.
            QFile page(folder + QStringLiteral("/index.html"));
            QVERIFY(page.open(QIODevice::WriteOnly));
        }
    }
    QList<QUrl> pages;
    // The hook records the requested page instead of starting a browser. Returning true reports
    // success.
    OpenGuidePage = [&pages](const QUrl &page) {
        pages.append(page);
        return true;
    };
    // Clears the hook when the test ends, so later code no longer calls the local lambda that
    // captures pages.
    const auto restore = qScopeGuard([] { OpenGuidePage = {}; });

    QAction *entry = app.mainWindow().menuItem(QStringLiteral("frmHelpZT"));
    QVERIFY(entry);
    entry->trigger();
    if (opened.isEmpty()) {
        QVERIFY(pages.isEmpty());
        QCOMPARE(app.messages().texts().size(), 1);
        const QString text = app.messages().texts().constFirst();
        QVERIFY2(text.startsWith(QStringLiteral("没有找到操作手册。")), qPrintable(text));
        // It names every place it looked.
        for (const QString &place : GuidePlaces(program.path()))
            QVERIFY2(text.contains(place), qPrintable(place));
        return;
    }
    QVERIFY(app.messages().shown().isEmpty());
    // Exactly one page was opened: index.html in the chosen folder, as a local-file URL.
    QCOMPARE(pages, QList<QUrl>{QUrl::fromLocalFile(QDir::cleanPath(program.filePath(opened + QStringLiteral("/index.html"))))});

    // A desktop without a browser: the user learns where the guide is.
    OpenGuidePage = [](const QUrl &) { return false; };
    entry->trigger();
    QCOMPARE(app.messages().texts().size(), 1);
    QVERIFY(app.messages().texts().constFirst().contains(pages.constFirst().toLocalFile()));
}

void TestMainWindow::exceptionsStopAtTheEventLoop()
{
    // Whatever a handler throws is shown in the default error box; Abort is silent.
    class Thrower : public QObject {
    public:
        std::function<void()> action;

    protected:
        // A User event runs the stored action, so a throw starts inside event delivery.
        bool event(QEvent *event) override
        {
            if (event->type() == QEvent::User)
                action();
            return QObject::event(event);
        }
    };
    Thrower thrower;
    forms::MessageScript script;
    QEvent event(QEvent::User);

    thrower.action = [] { throw db::DatabaseError(QStringLiteral("服务器不可用")); };
    // sendEvent delivers through the application object, which catches the exception before it
    // leaves the event loop.
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(script.texts(), QStringList({QStringLiteral("服务器不可用")}));
    // A DatabaseError shows its own text as an Error message with the program's caption.
    QCOMPARE(script.shown().first().kind, forms::MessageKind::Error);
    QCOMPARE(script.shown().first().caption, QStringLiteral("衡衣服装行业管理"));

    thrower.action = [] { throw db::Abort(); };
    QCoreApplication::sendEvent(&thrower, &event);
    // Abort shows nothing, so the count stays at the one message from before.
    QCOMPARE(script.shown().size(), 1);
}

// The program's start-up loads Qt's Chinese texts: the standard buttons and
// the file and print dialogs Qt draws itself speak Chinese.
void TestMainWindow::qtDialogsSpeakChinese()
{
    // Standard buttons get their texts from Qt's translations, which only show in Chinese if
    // start-up loaded them.
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QFileDialog files;
    // A non-native dialog is drawn by Qt, so its labels come from Qt's translations and its child
    // widgets can be found.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto *lookIn = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    // "lookInLabel" is the object name Qt gives that label. The text must differ from the English
    // one and contain a Han character.
    QVERIFY2(lookIn->text() != QLatin1String("Look in:") && lookIn->text().contains(QRegularExpression(QStringLiteral("\\p{Han}"))),
             qPrintable(lookIn->text()));
    // Asks for the translation of "Print" in the QPrintDialog context directly, without building a
    // print dialog.
    const QString print = QCoreApplication::translate("QPrintDialog", "Print");
    QVERIFY2(print.contains(QRegularExpression(QStringLiteral("\\p{Han}"))), qPrintable(print));
}

int main(int argc, char *argv[])
{
    // Constructed before any test so its start-up, such as loading translations and catching
    // exceptions during event delivery, is in effect for all of them.
    VestraApplication app(argc, argv);
    TestMainWindow test;
    // Lets QTest find files relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
