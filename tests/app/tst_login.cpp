// The login dialog: operator check, password comparison, the day's
// attendance row, the ways out of the dialog and the profile switch; and the
// start-up of a fresh machine from the splash to the first login.
#include "app/ufrmadminpassword.h"
#include "app/ufrmbegin.h"
#include "app/ufrmconnectset.h"
#include "app/ufrmlogin.h"
#include "app/ufrmselectserver.h"
#include "common/connectprofiles.h"
#include "common/password.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "app/ufrmmain.h"
#include "platform/settings/settings.h"
#include "tests/support/appfixture.h"
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace vestra;
using forms::MessageScript;

namespace {

using test::resetRunTimeValues;

// A data module on a fresh database, as the splash leaves it.
struct Session : test::SharedDataModule {
    // Clears the run-time globals on top of the fresh database so that no test sees what an
    // earlier row or test left behind.
    explicit Session(const QString &backend) : SharedDataModule(backend) { resetRunTimeValues(); }
    // The stored password is written exactly as given, so callers pass an already encoded or
    // hashed value. flag is always 1 here.
    void addEmployee(const QString &no, const QString &name, const QString &storedPassword)
    {
        database.connection().exec(QStringLiteral("insert into ygda(dh,mc,password,flag) values(%1,%2,%3,1)")
                                       .arg(db::QuotedStr(no), db::QuotedStr(name), db::QuotedStr(storedPassword)));
    }
};

// Types a user number and password and presses 登录.
void tryLogin(Tfrmlogin &dialog, const QString &userNo, const QString &password)
{
    // The texts are set directly rather than typed. This means the leave-the-box lookup checked in
    // userNumberIsLookedUp does not run first, and only the confirm handler's checks decide the
    // outcome.
    dialog.edtuserno->setText(userNo);
    dialog.edtPassword->setText(password);
    dialog.btnconfirm->click();
}

// One ygkq row: the sign-in and sign-out columns as text, which the tests compare as hh:mm
// strings.
struct Attendance {
    QString sbsj, xbsj;
};

// Returns the rows for one user and one day, in insertion order by ID, so index 0 is the oldest.
// It returns an empty list when that day has no row.
QList<Attendance> attendanceOf(db::Connection &connection, const QString &userNo, const QString &day)
{
    QList<Attendance> rows;
    // The values go into the SQL text through db::QuotedStr, the same way as in
    // Session::addEmployee.
    QSqlQuery q = connection.exec(QStringLiteral("select sbsj, xbsj from ygkq where dh=") + db::QuotedStr(userNo)
                                  + QStringLiteral(" and khrq=") + db::QuotedStr(day) + QStringLiteral(" order by ID"));
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString()});
    return rows;
}

// A window that refuses to close while it holds an edit.
class EditingWindow : public TfrmBase {
public:
    // A bare TfrmBase under its own form name, so it can be shown as an MDI child and later found
    // or closed like the application's windows.
    EditingWindow() : TfrmBase(QStringLiteral("frmEditing")) {}
    // While this is true, FormCloseQuery refuses every close. Tests clear it to let the window go.
    bool keepEdit = true;

protected:
    // TfrmBase asks this before closing, and canClose false stops the close.
    void FormCloseQuery(bool &canClose) override { canClose = !keepEdit; }
};

// The text must match yyyy-MM-dd hh:mm:ss exactly. Any other shape gives an invalid QDateTime to
// pin.
void pinClock(const QString &at)
{
    // Login and RecordSignOut take their times from this pinned clock, which is how the attendance
    // test controls sbsj and xbsj.
    db::Clock::pin(QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

} // namespace

class TestLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths at separate test locations, so the tests do not touch
        // the user's real settings and data folders.
        QStandardPaths::setTestModeEnabled(true);
        // A display time of 0 keeps the splash in freshMachineReachesTheFirstLogin from standing
        // for a fixed interval before start-up continues.
        TfrmBegin::setDisplayTime(0);
    }

    // Leaving the user-number box: unknown numbers are refused with the
    // focus back in the box, known ones fill the name; an empty box says nothing.
    void userNumberIsLookedUp_data() { test::addBackendRows(); }
    void userNumberIsLookedUp()
    {
        QFETCH(QString, backend);
        Session session(backend);
        MessageScript script;
        Tfrmlogin dialog;
        dialog.show();
        // The focus checks below need an active window. QApplication::focusWidget stays null while
        // the dialog is not active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        // Return on the still empty box must raise no message and leave the name empty.
        QTest::keyClick(dialog.edtuserno, Qt::Key_Return);
        QVERIFY(script.texts().isEmpty());

        dialog.edtuserno->setText(QStringLiteral("nobody"));
        QTest::keyClick(dialog.edtuserno, Qt::Key_Return);
        // MessageScript records the message text instead of showing a box, so the test can compare
        // it.
        QCOMPARE(script.texts(), QStringList{QStringLiteral("您输入的操作员不存在,请重新输入！")});
        // Focus returns to the box with its text selected, so the next keystrokes replace the
        // wrong number.
        QCOMPARE(QApplication::focusWidget(), dialog.edtuserno);
        QCOMPARE(dialog.edtuserno->selectedText(), QStringLiteral("nobody"));
        QVERIFY(dialog.edtcaption->text().isEmpty());

        // Tab out of the box runs the same check.
        script.clear();
        QTest::keyClick(dialog.edtuserno, Qt::Key_Tab);
        // Tab moves focus through the event loop, so the check runs later. QTRY_ polls until the
        // message and the returned focus appear.
        QTRY_COMPARE(script.texts(), QStringList{QStringLiteral("您输入的操作员不存在,请重新输入！")});
        QTRY_COMPARE(QApplication::focusWidget(), dialog.edtuserno);

        script.clear();
        dialog.edtuserno->setText(QStringLiteral("admin"));
        QTest::keyClick(dialog.edtuserno, Qt::Key_Return);
        QVERIFY(script.texts().isEmpty());
        // A fresh database already has admin with this name. Focus then moves on to the password
        // box.
        QCOMPARE(dialog.edtcaption->text(), QStringLiteral("超级用户"));
        QCOMPARE(QApplication::focusWidget(), dialog.edtPassword);
        QVERIFY(dialog.isVisible());
        // Looking up a number fills the name only. No login happens until 登录.
        QVERIFY(!ConnectedOK);
    }

    // The dialog opens in the middle of the screen's free area, whether the
    // main window owns it or not.
    void centredOnTheScreen()
    {
        QMainWindow owner;
        owner.setGeometry(20, 30, 300, 200);
        owner.show();
        // Runs once without a parent and once owned by a main window placed off-centre, so the
        // centring cannot come from the owner's geometry.
        for (QWidget *parent : {static_cast<QWidget *>(nullptr), static_cast<QWidget *>(&owner)}) {
            Tfrmlogin dialog(parent);
            dialog.show();
            const QRect free = dialog.screen()->availableGeometry();
            const QPoint centre = dialog.frameGeometry().center();
            // Allows up to 2 pixels of Manhattan distance for rounding. For example, an odd width
            // of 401 with a frame puts the centre half a pixel off.
            QVERIFY2((centre - free.center()).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("centre %1,%2 of %3,%4 %5x%6")
                                    .arg(centre.x()).arg(centre.y())
                                    .arg(free.x()).arg(free.y()).arg(free.width()).arg(free.height())));
            // Hidden before the next iteration, and destroyed when the loop body ends.
            dialog.hide();
        }
    }

    // The password comparison: exact on the encoding of the trimmed text.
    void passwordIsCompared_data() { test::addBackendRows(); }
    void passwordIsCompared()
    {
        QFETCH(QString, backend);
        Session session(backend);
        // The name carries a trailing space, and the expected CurrentUserName below has none. This
        // shows the stored name is trimmed on login.
        session.addEmployee(QStringLiteral("0007"), QStringLiteral("张三 "), db::encodePassword(QStringLiteral("secret")));
        // 0008's stored value is the encoding of an empty password. switchingProfileReconnects
        // writes the same text literally for its branch user.
        session.addEmployee(QStringLiteral("0008"), QStringLiteral("李四"), db::encodePassword(QString()));
        QCOMPARE(db::encodePassword(QString()), QStringLiteral("004B004B")); // the letters K and K

        // This refusal text differs from the lookup message in userNumberIsLookedUp, because the
        // confirm path has its own message for an unknown number.
        const QString wrongUser = QStringLiteral("用户编号不正确！");
        const QString wrongPassword = QStringLiteral("用户密码不正确,请重新输入！");
        struct Case {
            QString userNo, password, message, loggedIn, name;
        };
        // Each failure is matched by a success case. The comparison is case-sensitive (SECRET
        // fails), and spaces and tabs around both fields are trimmed. A blank-only password equals
        // an empty one for 0008, and an empty password cannot open 0007.
        const QList<Case> cases{
            {QStringLiteral("nobody"), QStringLiteral("x"), wrongUser, {}, {}},
            {QStringLiteral("0007"), QStringLiteral("wrong"), wrongPassword, {}, {}},
            {QStringLiteral("0007"), QStringLiteral("SECRET"), wrongPassword, {}, {}},
            {QStringLiteral("0007"), QString(), wrongPassword, {}, {}},
            {QStringLiteral("0008"), QStringLiteral("x"), wrongPassword, {}, {}},
            {QStringLiteral("0007"), QStringLiteral("  secret \t"), {}, QStringLiteral("0007"), QStringLiteral("张三")},
            {QStringLiteral(" 0007 "), QStringLiteral("secret"), {}, QStringLiteral("0007"), QStringLiteral("张三")},
            {QStringLiteral("0008"), QString(), {}, QStringLiteral("0008"), QStringLiteral("李四")},
            {QStringLiteral("0008"), QStringLiteral("   "), {}, QStringLiteral("0008"), QStringLiteral("李四")},
            {QStringLiteral("admin"), QStringLiteral("admin"), {}, QStringLiteral("admin"), QStringLiteral("超级用户")},
        };
        for (const Case &c : cases) {
            const QByteArray label = (c.userNo + QLatin1Char('/') + c.password).toUtf8();
            // Every case starts from reset globals and a fresh dialog and script, so one case's
            // login cannot satisfy the next.
            resetRunTimeValues();
            // A marker user number lets a refused login be seen to leave the previous user in
            // place.
            CurrentUserNo = QStringLiteral("previous");
            MessageScript script;
            Tfrmlogin dialog;
            dialog.show();
            tryLogin(dialog, c.userNo, c.password);
            if (c.loggedIn.isEmpty()) {
                // Exactly one message, and it must be the expected one, not merely a message of
                // some kind.
                QVERIFY2(script.texts() == QStringList{c.message}, label.constData());
                QVERIFY2(dialog.isVisible(), label.constData());
                QVERIFY2(!ConnectedOK && CurrentUserNo == QStringLiteral("previous"), label.constData());
            } else {
                QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(QLatin1Char(' '))));
                // A successful login closes the dialog with Accepted.
                QVERIFY2(!dialog.isVisible() && dialog.result() == QDialog::Accepted, label.constData());
                QVERIFY2(ConnectedOK, label.constData());
                QCOMPARE(CurrentUserNo, c.loggedIn);
                // The rights holder is set to the same user number as the logged-in user.
                QCOMPARE(CurrentRightsHolder, c.loggedIn);
                QCOMPARE(CurrentUserName, c.name);
            }
        }
    }

    // A password still in the old reversible form lets its user in once and
    // is a salted hash from then on; a wrong password changes nothing.
    void legacyPasswordBecomesHash_data() { test::addBackendRows(); }
    void legacyPasswordBecomesHash()
    {
        QFETCH(QString, backend);
        Session session(backend);
        const QString legacy = db::encodePassword(QStringLiteral("secret"));
        session.addEmployee(QStringLiteral("0007"), QStringLiteral("张三"), legacy);
        session.addEmployee(QStringLiteral("0009"), QStringLiteral("王五"), legacy);
        // Reads the raw stored password, or returns an empty string when the user has no row.
        auto stored = [&](const char *userNo) {
            QSqlQuery row = session.database.connection().exec(
                QStringLiteral("select password from ygda where dh=") + db::QuotedStr(QLatin1String(userNo)));
            return row.next() ? row.value(0).toString() : QString();
        };
        // Counts as a login only when ConnectedOK is set and no message was raised. Each call uses
        // a fresh dialog after a reset.
        auto login = [&](const char *userNo, const char *password) {
            resetRunTimeValues();
            MessageScript script;
            Tfrmlogin dialog;
            dialog.show();
            tryLogin(dialog, QLatin1String(userNo), QLatin1String(password));
            return ConnectedOK && script.texts().isEmpty();
        };

        // A failed attempt against a legacy value leaves the row untouched.
        QVERIFY(!login("0007", "wrong"));
        QCOMPARE(stored("0007"), legacy);

        // The password is trimmed before it is checked against the legacy value, so " secret "
        // succeeds and triggers the rewrite.
        QVERIFY(login("0007", " secret "));
        const QString hash = stored("0007");
        // The stored text now starts with the argon2id identifier, and the plain password does not
        // appear inside it.
        QVERIFY2(hash.startsWith(QLatin1String("$argon2id$")), qPrintable(hash));
        QVERIFY(!hash.contains(QLatin1String("secret")));
        QCOMPARE(stored("0009"), legacy); // only the user who logged in

        QVERIFY(login("0007", "secret"));
        // A later login with a hash already in place does not rewrite the row.
        QCOMPARE(stored("0007"), hash); // a current hash is kept as it is
        // The hash still rejects a wrong password.
        QVERIFY(!login("0007", "wrong"));

        // The same password, upgraded for a second user: a different stored text.
        QVERIFY(login("0009", "secret"));
        QVERIFY(stored("0009").startsWith(QLatin1String("$argon2id$")));
        // The salt differs per user, so the same password gives a different stored text for 0009.
        QVERIFY(stored("0009") != hash);
    }

    // Enter in the password box logs in.
    void enterInPasswordLogsIn()
    {
        Session session(QStringLiteral("sqlite"));
        MessageScript script;
        Tfrmlogin dialog;
        dialog.show();
        dialog.edtuserno->setText(QStringLiteral("admin"));
        dialog.edtPassword->setText(QStringLiteral("admin"));
        // Return in the password box alone must log in, with no click on 登录.
        QTest::keyClick(dialog.edtPassword, Qt::Key_Return);
        QVERIFY(ConnectedOK);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The first login of the day signs in; later logins keep that time; every
    // sign-out overwrites the last one; the next day gets its own row.
    void attendanceKeepsFirstSignInAndLastSignOut_data() { test::addBackendRows(); }
    void attendanceKeepsFirstSignInAndLastSignOut()
    {
        QFETCH(QString, backend);
        Session session(backend);
        db::Connection &db = session.database.connection();
        MessageScript script;
        // The clock is pinned before the dialog opens, so the login's attendance write uses the
        // pinned time.
        auto loginAt = [&](const QString &at) {
            pinClock(at);
            Tfrmlogin dialog;
            dialog.show();
            tryLogin(dialog, QStringLiteral("admin"), QStringLiteral("admin"));
            QVERIFY(ConnectedOK);
        };

        // A login at 09:05:00 is stored as 09:05, with the seconds dropped.
        loginAt(QStringLiteral("2026-03-07 09:05:00"));
        QCOMPARE(attendanceOf(db, QStringLiteral("admin"), QStringLiteral("2026-03-07")).size(), 1);
        QCOMPARE(attendanceOf(db, QStringLiteral("admin"), QStringLiteral("2026-03-07"))[0].sbsj, QStringLiteral("09:05"));

        // A second login at 11:30 on the same day finds the existing row and leaves sbsj at 09:05.
        loginAt(QStringLiteral("2026-03-07 11:30:00"));
        pinClock(QStringLiteral("2026-03-07 17:00:00"));
        // Sign-outs at 17:00 and then 18:20 each overwrite xbsj, so 18:20 remains.
        RecordSignOut();
        pinClock(QStringLiteral("2026-03-07 18:20:00"));
        RecordSignOut();
        QList<Attendance> day = attendanceOf(db, QStringLiteral("admin"), QStringLiteral("2026-03-07"));
        QCOMPARE(day.size(), 1);
        QCOMPARE(day[0].sbsj, QStringLiteral("09:05"));
        QCOMPARE(day[0].xbsj, QStringLiteral("18:20"));

        // On the following day the first login inserts a new row, and its sign-out is still empty.
        loginAt(QStringLiteral("2026-03-08 08:00:00"));
        day = attendanceOf(db, QStringLiteral("admin"), QStringLiteral("2026-03-08"));
        QCOMPARE(day.size(), 1);
        QCOMPARE(day[0].sbsj, QStringLiteral("08:00"));
        QVERIFY(day[0].xbsj.isEmpty());

        // A sign-out without a sign-in row that day touches nothing.
        CurrentUserNo = QStringLiteral("0099");
        // User 0099 has no row that day, so nothing is inserted. The total stays at the two rows,
        // one per day, and no message is raised.
        RecordSignOut();
        QSqlQuery count = db.exec(QStringLiteral("select count(*) from ygkq"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 2);
        QVERIFY(script.texts().isEmpty());
    }

    // Every way out without a login leaves ConnectedOK false: 退出, Escape
    // and the close box alike.
    void leavingWithoutLoginIsExit()
    {
        Session session(QStringLiteral("sqlite"));
        MessageScript script;
        // The 退出 button, the Escape key and a plain close, each run on a fresh dialog.
        const QList<std::function<void(Tfrmlogin &)>> ways{
            [](Tfrmlogin &d) { d.btnexit->click(); },
            [](Tfrmlogin &d) { QTest::keyClick(&d, Qt::Key_Escape); },
            [](Tfrmlogin &d) { d.close(); },
        };
        for (const auto &leave : ways) {
            // Set true first so the test can see that the dialog itself clears it on the way out.
            ConnectedOK = true; // as the start-up connection left it
            Tfrmlogin dialog;
            dialog.show();
            leave(dialog);
            QVERIFY(!dialog.isVisible());
            QVERIFY(!ConnectedOK);
        }
        // None of these ways out asks a question or shows a message.
        QVERIFY(script.texts().isEmpty());
    }

    // 选择服务器 reconnects to the profile chosen (not the file's default),
    // shows its account set and requires a new login; leaving the profile
    // window without a choice keeps the connection and its values.
    void switchingProfileReconnects_data() { test::addBackendRows(); }
    void switchingProfileReconnects()
    {
        QFETCH(QString, backend);
        QTemporaryDir folder;
        // The profile file is written under this temporary folder. The scope guard restores the
        // default folder even if a check fails early.
        overrideProgramDataFolder(folder.path());
        const auto restoreFolder = qScopeGuard([] { overrideProgramDataFolder(QString()); });
        Session session(backend);
        // A second fresh database, reached only through the branch profile.
        test::TestDatabase branch(backend);
        // The branch user's password is the literal empty-password encoding, so the login below
        // needs no password.
        branch.connection().exec(QStringLiteral("insert into ygda(dh,mc,password) values('0100','分店员工','004B004B')"));

        auto profileOf = [](const QString &name, const QString &database, bool isDefault, const QString &connection) {
            ConnectProfile p;
            p.accountSetName = name;
            p.serverName = QStringLiteral(".");
            p.databaseName = database;
            p.isDefault = isDefault;
            p.setConnectionString(connection);
            return p;
        };
        // The main profile is the file's default. Choosing the non-default branch shows that the
        // choice, not the default, decides the connection.
        QVERIFY(ConnectProfileFile().rewrite({profileOf(QStringLiteral("总店"), QStringLiteral("main"), true, session.database.connectionString()),
                                              profileOf(QStringLiteral("分店"), QStringLiteral("branch"), false, branch.connectionString())}));
        CurrentAccountSet = QStringLiteral("总店");
        CurrentConnectionString = session.database.connectionString();

        MessageScript script;
        Tfrmlogin dialog;
        dialog.show();
        // The panel shows CurrentAccountSet as set just above.
        QCOMPARE(dialog.accountSetPanel->text(), QStringLiteral("总店"));

        // Out of the profile window without a choice.
        script.onModal([](QDialog &window) { dynamic_cast<TfrmSelectServer &>(window).BtnExit->click(); });
        ConnectedOK = true;
        dialog.BtnSelServer->click();
        // Even without a choice, the login state is dropped, while the connection string and the
        // open connection stay on the main database.
        QVERIFY(!ConnectedOK);
        QCOMPARE(CurrentConnectionString, session.database.connectionString());
        QCOMPARE(DMPublic->ADCNN->connectionString(), session.database.connectionString());

        // The branch chosen.
        script.onModal([](QDialog &window) {
            auto &select = dynamic_cast<TfrmSelectServer &>(window);
            // Row 1 is the second profile in the file, the branch.
            select.ListView1->setCurrentItem(select.ListView1->topLevelItem(1));
            select.BtnSelect->click();
        });
        dialog.BtnSelServer->click();
        // Both clicks opened the profile window once each.
        QCOMPARE(script.modalRuns(), QStringList({QStringLiteral("选择服务器连接"), QStringLiteral("选择服务器连接")}));
        // Switching to the branch does not log anyone in, and the dialog stays open for a new
        // login.
        QVERIFY(!ConnectedOK);
        QCOMPARE(dialog.accountSetPanel->text(), QStringLiteral("分店"));
        QCOMPARE(DMPublic->ADCNN->connectionString(), branch.connectionString());
        QVERIFY(dialog.isVisible());

        // The login now runs against the branch database, where only 0100 exists.
        tryLogin(dialog, QStringLiteral("0100"), QString());
        QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(QLatin1Char('\n'))));
        QVERIFY(ConnectedOK);
        QCOMPARE(CurrentUserName, QStringLiteral("分店员工"));
    }

    // At a re-login the open windows work on the old connection: a profile
    // switch closes them first, and one that refuses keeps the connection
    // (and its values) in use.
    void switchAtReloginClosesWindowsFirst()
    {
        test::AppFixture app(QStringLiteral("sqlite"));
        test::TestDatabase branch(QStringLiteral("sqlite"));
        ConnectProfile other;
        other.accountSetName = QStringLiteral("分店");
        other.serverName = QStringLiteral(".");
        other.databaseName = QStringLiteral("branch");
        other.setConnectionString(branch.connectionString());
        // The file holds only the branch profile, so it is row 0 in the profile window.
        QVERIFY(ConnectProfileFile().rewrite({other}));
        const QString before = DMPublic->ADCNN->connectionString();
        CurrentConnectionString = before;
        CurrentAccountSet = QStringLiteral("总店");

        // QPointer turns null once the window is deleted, which is how the closes below are
        // detected.
        QPointer<EditingWindow> editing = new EditingWindow;
        forms::ShowAsMdiChild(editing);
        auto chooseBranch = [](QDialog &window) {
            auto &select = dynamic_cast<TfrmSelectServer &>(window);
            select.ListView1->setCurrentItem(select.ListView1->topLevelItem(0));
            select.BtnSelect->click();
        };
        // Owned by the main window, as at a re-login while MDI windows are open.
        Tfrmlogin dialog(&app.mainWindow());
        dialog.show();

        app.messages().onModal(chooseBranch);
        dialog.BtnSelServer->click();
        // Lets any closes and deletions queued by the switch take place before the checks.
        test::AppFixture::processEvents();
        // The window refused to close, so the switch was abandoned. Connection, connection string
        // and panel all stay on 总店.
        QVERIFY(editing);
        QCOMPARE(DMPublic->ADCNN->connectionString(), before);
        QCOMPARE(CurrentConnectionString, before);
        QCOMPARE(dialog.accountSetPanel->text(), QStringLiteral("总店"));

        // With the edit released, the same switch can close the window and go ahead.
        editing->keepEdit = false;
        app.messages().onModal(chooseBranch);
        dialog.BtnSelServer->click();
        test::AppFixture::processEvents();
        // The window is gone and the branch is connected, but a new login is still required.
        QVERIFY(!editing);
        QCOMPARE(DMPublic->ADCNN->connectionString(), branch.connectionString());
        QCOMPARE(dialog.accountSetPanel->text(), QStringLiteral("分店"));
        QVERIFY(!ConnectedOK);
    }

    // 重新登录 → 选择服务器 → another account set → 退出: the previous user
    // goes on with the previous connection (their windows open, no 权限不足).
    // A re-login that completes brings the desktop back.
    void cancelledReloginKeepsTheAccountSet()
    {
        test::AppFixture app(QStringLiteral("sqlite"), {true, true});
        test::AppFixture::processEvents();
        test::TestDatabase branch(QStringLiteral("sqlite"));
        ConnectProfile other;
        other.accountSetName = QStringLiteral("分店");
        other.serverName = QStringLiteral(".");
        other.databaseName = QStringLiteral("branch");
        other.setConnectionString(branch.connectionString());
        QVERIFY(ConnectProfileFile().rewrite({other}));
        const QString before = DMPublic->ADCNN->connectionString();
        CurrentConnectionString = before;
        CurrentAccountSet = QStringLiteral("总店");
        // With admin's rights removed in the branch, an open connection to the branch would make
        // frmys fail with the 权限不足 message checked below.
        branch.connection().exec(QStringLiteral("delete from yhqxb where groupno='admin'"));

        // The first driver handles the re-login dialog. Its 选择服务器 click opens the profile window,
        // which takes the second driver as a nested modal before the panel is checked.
        app.messages().onModal([](QDialog &dialog) {
            auto &login = dynamic_cast<Tfrmlogin &>(dialog);
            login.BtnSelServer->click();
            QCOMPARE(login.accountSetPanel->text(), QStringLiteral("分店"));
            login.btnexit->click();
        });
        app.messages().onModal([](QDialog &window) {
            auto &select = dynamic_cast<TfrmSelectServer &>(window);
            select.ListView1->setCurrentItem(select.ListView1->topLevelItem(0));
            select.BtnSelect->click();
        });
        // Goes through the main window's re-login path, which opens the login dialog modally.
        app.mainWindow().NrestartClick();
        // Both drivers were used, so each dialog really opened.
        QCOMPARE(app.messages().pendingDrivers(), 0);
        QCOMPARE(DMPublic->ADCNN->connectionString(), before);
        QCOMPARE(CurrentConnectionString, before);
        QCOMPARE(CurrentAccountSet, QStringLiteral("总店"));
        QCOMPARE(CurrentUserNo, QStringLiteral("admin"));
        // Opening a form under the previous user on the previous connection must succeed without
        // any message.
        QVERIFY(app.openForm(QStringLiteral("frmys")));
        QVERIFY2(app.messages().texts().isEmpty(), qPrintable(app.messages().texts().join(u'\n')));
        QVERIFY(forms::FindMdiChild(QStringLiteral("frmSysTop")));

        // Logged in again: the windows close and the desktop is back.
        app.messages().onModal([](QDialog &dialog) {
            auto &login = dynamic_cast<Tfrmlogin &>(dialog);
            tryLogin(login, QStringLiteral("admin"), QStringLiteral("admin"));
        });
        app.mainWindow().NrestartClick();
        test::AppFixture::processEvents();
        QVERIFY(!forms::FindMdiChild(QStringLiteral("frmys")));
        QVERIFY(forms::FindMdiChild(QStringLiteral("frmSysTop")));
    }

    // A fresh machine: no connect.ini, so the start-up connection fails and
    // the profile window comes up; 新建 with the defaults creates the local
    // database (one password question), 选择 connects, admin logs in.
    void freshMachineReachesTheFirstLogin()
    {
        QTemporaryDir folder;
        overrideProgramDataFolder(folder.path());
        // Settings go to a file in the temporary folder instead of the real store for the duration
        // of the scope.
        settings::ScopedRegistryFile registry(folder.filePath(QStringLiteral("registry.ini")));
        // The splash creates DMPublic, so the guard destroys it along with restoring the folder,
        // and later tests start without it.
        const auto restore = qScopeGuard([] {
            overrideProgramDataFolder(QString());
            destroyDMPublic();
        });
        resetRunTimeValues();

        MessageScript script;
        QPointer<QDialog> shownSplash;
        // The first modal is the splash. This driver waits up to 20 seconds for the splash to hide
        // itself once its start-up work has run.
        script.onModal([&](QDialog &splash) {
            shownSplash = &splash;
            QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 20000);
        });
        // With no profiles, the window opens with focus on 新建.
        script.onModal([&](QDialog &window) {
            auto &select = dynamic_cast<TfrmSelectServer &>(window);
            // The splash is not left standing behind the dialogs.
            QVERIFY(shownSplash && !shownSplash->isVisible());
            QCOMPARE(select.focusWidget(), select.BtnNew);
            // The first account set created is chosen at once.
            select.BtnNew->click();
            QVERIFY(!select.isVisible());
            QCOMPARE(select.result(), int(QDialog::Accepted));
        });
        // The default settings are accepted unchanged.
        script.onModal([](QDialog &dialog) { dynamic_cast<Tfrmconnectset &>(dialog).btnok->click(); });
        script.onModal([](QDialog &dialog) {
            auto &ask = dynamic_cast<Tfrmadminpassword &>(dialog);
            // The new administrator password must be typed twice, and the two entries match.
            ask.edtpassword->setText(QStringLiteral("start"));
            ask.edtconfirm->setText(QStringLiteral("start"));
            ask.btnok->click();
        });
        TfrmBegin splash;
        // Runs the whole start-up; every later dialog opens inside this call.
        forms::execModal(splash);
        // Exactly these four modals, in this order, with no further password question.
        QCOMPARE(script.modalRuns(), QStringList({splash.windowTitle(), QStringLiteral("选择服务器连接"),
                                                  QStringLiteral("数据库连接设置"), QStringLiteral("设置管理员密码")}));
        QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(QLatin1Char('\n'))));
        QVERIFY(ConnectedOK);
        QVERIFY(DMPublic && DMPublic->ADCNN && DMPublic->ADCNN->isOpen());
        // The new account set takes its name from the default settings.
        QCOMPARE(CurrentAccountSet, QStringLiteral("mavrek"));

        // The new account set's administrator is offered; the password is next.
        Tfrmlogin login;
        login.show();
        QCOMPARE(login.accountSetPanel->text(), QStringLiteral("mavrek"));
        // The new account set's admin is already filled in, with its name shown, and focus waits
        // in the password box.
        QCOMPARE(login.edtuserno->text(), QStringLiteral("admin"));
        QCOMPARE(login.edtcaption->text().isEmpty(), false);
        QCOMPARE(login.focusWidget(), login.edtPassword);
        // The password set during start-up is the one accepted here.
        tryLogin(login, QStringLiteral("admin"), QStringLiteral("start"));
        QVERIFY(script.texts().isEmpty());
        QVERIFY(ConnectedOK);
        QCOMPARE(CurrentUserNo, QStringLiteral("admin"));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
