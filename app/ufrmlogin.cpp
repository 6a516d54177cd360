/*
 * Implements the login dialog and the attendance records kept at sign-in and sign-out. An operator
 * number that is typed and then left, by Enter or by focus moving inside the dialog, is looked up
 * in ygda to show the name. Enter in the password box or 登录 runs login(). It checks the password
 * against the stored value, rehashes one kept in the old form, sets the current-user globals and
 * ConnectedOK, records the day's sign-in and rebuilds the lookup module. 选择服务器 lets the user pick
 * another profile and swaps the shared connection once the open child windows have closed. Every
 * query uses the shared DMPublic connection.
 */
#include "ufrmlogin.h"
#include "common/password.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "ufrmselectserver.h"
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QIcon>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

// Registers the compiled-in icon resources so ":/icons/app.svg" can be found. It is static, so it
// does not clash with the function of the same name in the splash file.
static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

namespace {

// Every query in this file goes through here, so a missing data module or connection becomes a
// DatabaseError instead of a null dereference.
db::Connection &connection()
{
    if (!DMPublic || !DMPublic->ADCNN)
        throw db::DatabaseError(QStringLiteral("没有数据库连接。"));
    return *DMPublic->ADCNN;
}

} // namespace

Tfrmlogin::Tfrmlogin(QWidget *owner) : QDialog(owner)
{
    initIcons();
    setObjectName(QStringLiteral("frmlogin"));
    setWindowTitle(QStringLiteral("用户登录"));
    // The explicit flags leave out the context-help and maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *picture = new QLabel(this);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/app.svg")).pixmap(56, 56));
    picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    picture->setContentsMargins(0, 4, 0, 0);

    edtuserno = new QLineEdit(this);
    edtuserno->setObjectName(QStringLiteral("edtuserno"));
    edtuserno->setMaxLength(6);
    edtcaption = new QLineEdit(this);
    edtcaption->setObjectName(QStringLiteral("edtcaption"));
    // The name box is filled only by edtusernoExit. The user can neither type in it nor tab to it.
    edtcaption->setReadOnly(true);
    edtcaption->setFocusPolicy(Qt::NoFocus);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(10);
    const QStringList captions{QStringLiteral("操作员："), QStringLiteral("姓  名："), QStringLiteral("密  码：")};
    const QList<QLineEdit *> edits{edtuserno, edtcaption, edtPassword};
    for (int row = 0; row < edits.size(); ++row) {
        auto *label = new QLabel(captions[row], this);
        label->setBuddy(edits[row]);
        fields->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(edits[row], row, 1);
    }

    // Enter is handled by the boxes themselves: no button is a default one.
    auto makeButton = [this](const char *name, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        button->setMinimumWidth(84);
        return button;
    };
    BtnSelServer = makeButton("BtnSelServer", QStringLiteral("选择服务器"));
    BtnSelServer->setFocusPolicy(Qt::NoFocus); // not in the tab order
    btnconfirm = makeButton("btnconfirm", QStringLiteral("登录[&L]"));
    btnexit = makeButton("btnexit", QStringLiteral("退出[&C]"));
    connect(BtnSelServer, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnSelServerClick(); }); });
    connect(btnconfirm, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { btnconfirmClick(); }); });
    // 退出 only rejects, so it is not run through runGuarded.
    connect(btnexit, &QPushButton::clicked, this, [this] { btnexitClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(BtnSelServer);
    buttons->addStretch(1);
    buttons->addWidget(btnconfirm);
    buttons->addWidget(btnexit);

    auto *body = new QHBoxLayout;
    body->setSpacing(18);
    body->addWidget(picture);
    body->addLayout(fields, 1);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(22, 20, 22, 14);
    content->setSpacing(18);
    content->addLayout(body);
    content->addStretch(1);
    content->addLayout(buttons);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto *accountSetCaption = new QLabel(QStringLiteral("帐套"), StatusBar1);
    accountSetCaption->setMinimumWidth(50);
    accountSetCaption->setAlignment(Qt::AlignCenter);
    accountSetPanel = new QLabel(StatusBar1);
    accountSetPanel->setObjectName(QStringLiteral("accountSetPanel"));
    StatusBar1->addWidget(accountSetCaption);
    StatusBar1->addWidget(accountSetPanel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(content, 1);
    layout->addWidget(StatusBar1);

    // The tab order skips the read-only name box and BtnSelServer: number, password, 登录, 退出.
    setTabOrder(edtuserno, edtPassword);
    setTabOrder(edtPassword, btnconfirm);
    setTabOrder(btnconfirm, btnexit);

    // This filter on the two boxes gives Enter its meaning and notices when the number box loses
    // focus.
    edtuserno->installEventFilter(this);
    edtPassword->installEventFilter(this);

    // Shows the account set in effect when the dialog is built; BtnSelServerClick refreshes it.
    showAccountSet();
    // The size is fixed at the layout's size hint, but no smaller than 382 by 241. For example, a
    // hint of 360 by 260 gives 382 by 260.
    setFixedSize(sizeHint().expandedTo(QSize(382, 241)));
}

void Tfrmlogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centred on the free part of the screen (without the desktop's panels),
    // on the owner's screen when it has one.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        // Centres the frame, title bar included, not just the client area.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    edtuserno->setFocus();
    // Right after a new account set was created its administrator logs in first.
    if (edtuserno->text().isEmpty() && !SuggestedOperator.isEmpty()) {
        edtuserno->setText(SuggestedOperator);
        // Cleared at once, so a later show does not fill in admin again.
        SuggestedOperator.clear();
        forms::runGuarded([this] { edtusernoExit(); });
    }
}

void Tfrmlogin::showAccountSet()
{
    accountSetPanel->setText(CurrentAccountSet);
}

bool Tfrmlogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtuserno)
                forms::runGuarded([this] { edtusernoExit(); });
            else if (watched == edtPassword)
                forms::runGuarded([this] { btnconfirmClick(); });
            // Enter and Return are consumed here, so neither the box nor the dialog's own Enter
            // handling sees them.
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == edtuserno) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only moves inside the dialog count as leaving the box. Going to a
        // button needs no check: 登录 checks the number itself, 退出 none.
        const QWidget *next = QApplication::focusWidget();
        // Losing focus because the window was deactivated or a popup opened does not count as
        // leaving the box.
        const bool insideMove = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        // While a check runs, the focus changes it causes, such as its message box, do not start
        // another check.
        if (insideMove && !m_checkingUser && next != btnconfirm && next != btnexit) {
            // The check waits for the event loop so the focus change can finish first. isVisible()
            // skips it if the dialog closed in the meantime.
            QTimer::singleShot(0, this, [this] {
                if (isVisible())
                    forms::runGuarded([this] { edtusernoExit(); });
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool Tfrmlogin::edtusernoExit()
{
    const QString userNo = edtuserno->text();
    // An empty number is left without a check or a message.
    if (userNo.isEmpty())
        return false;
    m_checkingUser = true;
    // The guard clears the flag on every exit, including an exception thrown by the query.
    const auto done = qScopeGuard([this] { m_checkingUser = false; });
    QSqlQuery row = connection().exec(QStringLiteral("select * from ygda where dh=:user"), {{QStringLiteral("user"), userNo}});
    if (!row.next()) {
        forms::ShowInfo(QStringLiteral("您输入的操作员不存在,请重新输入！"));
        edtuserno->setFocus();
        edtuserno->selectAll();
        return false;
    }
    edtcaption->setText(row.value(QStringLiteral("mc")).toString().trimmed());
    edtPassword->setFocus();
    edtPassword->selectAll();
    return true;
}

void Tfrmlogin::btnconfirmClick()
{
    login();
}

bool Tfrmlogin::login()
{
    const QString typed = edtPassword->text();
    const QString userNo = edtuserno->text().trimmed();
    // Looks the user up again by number, so 登录 works even when the number box was never left.
    QSqlQuery row = connection().exec(QStringLiteral("select * from ygda where dh=:user"), {{QStringLiteral("user"), userNo}});
    if (!row.next()) {
        forms::ShowInfo(QStringLiteral("用户编号不正确！"));
        return false;
    }
    const db::PasswordCheck check = VerifyPassword(typed, row.value(QStringLiteral("password")).toString());
    if (check == db::PasswordCheck::Wrong) {
        forms::ShowInfo(QStringLiteral("用户密码不正确,请重新输入！"));
        edtPassword->setFocus();
        edtPassword->selectAll();
        return false;
    }
    // OkRehash means the typed text matched a password kept in the old reversible form.
    if (check == db::PasswordCheck::OkRehash) {
        // A password still stored in the old reversible form becomes a hash
        // now that the typed text is known. Should the write fail (a
        // read-only copy of the data), the login stands and the next one
        // tries again.
        try {
            db::storePassword(connection(), row.value(QStringLiteral("dh")).toString(), HashPassword(typed));
        } catch (const db::DatabaseError &error) {
            qWarning("The password of %s stays in its old form: %s", qPrintable(userNo), qPrintable(error.message()));
        }
    }
    // The globals are set only after the password has passed.
    ConnectedOK = true;
    CurrentUserNo = row.value(QStringLiteral("dh")).toString().trimmed();
    CurrentUserName = row.value(QStringLiteral("mc")).toString().trimmed();
    // Rights are checked against the user's own number.
    CurrentRightsHolder = CurrentUserNo;
    RecordSignIn(CurrentUserNo);
    RecreateLookupModule();
    accept();
    return true;
}

void Tfrmlogin::btnexitClick()
{
    reject();
}

void Tfrmlogin::reject()
{
    // Every way out other than a successful login, including Esc and the close button, leaves
    // ConnectedOK false.
    ConnectedOK = false;
    QDialog::reject();
}

void Tfrmlogin::BtnSelServerClick()
{
    // These values are saved first because ChooseConnectionProfile may change them, and two of the
    // branches below put them back.
    const QString previous = CurrentConnectionString;
    const QString previousAccountSet = CurrentAccountSet;
    const QString previousDatabase = CurrentDatabase;
    // Cleared so that an empty string afterwards means nothing was chosen.
    CurrentConnectionString.clear();
    ChooseConnectionProfile();
    if (CurrentConnectionString.isEmpty()) {
        // Nothing chosen: the connection in use stays, and so does its string.
        CurrentConnectionString = previous;
    } else if (!forms::CloseAllMdiChildren()) {
        // At a re-login, open windows work on the old connection: they close
        // before it goes. One that refuses (an edit kept) keeps it in use.
        CurrentConnectionString = previous;
        CurrentAccountSet = previousAccountSet;
        CurrentDatabase = previousDatabase;
    } else if (DMPublic) {
        // Reconnect with the chosen string itself (the default profile of the
        // file may be another one). A failure leaves no working connection:
        // the login then fails on its first query.
        try {
            auto chosen = std::make_unique<db::Connection>(CurrentConnectionString);
            // The open error is swallowed here so that useConnection still installs the chosen
            // connection.
            try {
                chosen->open();
            } catch (const db::DatabaseError &) {
            }
            DMPublic->useConnection(std::move(chosen));
            // Always: the old module's datasets point at the connection just replaced.
            RecreateLookupModule();
        } catch (const db::DatabaseError &) {
            // If making the connection itself throws, the current connection is closed, not left
            // open on the old database.
            if (DMPublic->ADCNN)
                DMPublic->ADCNN->close();
        }
    }
    // The status bar now shows whichever account set is current.
    showAccountSet();
    // Changing the server never counts as a login; the user must still sign in.
    ConnectedOK = false;
}

// ---------------------------------------------------------------------------

void RecordSignIn(const QString &userNo)
{
    try {
        db::Connection &db = connection();
        // The date and time come from GetServerDate and GetServerTime on the data module, not from
        // the local clock.
        const QVariantMap sign{{QStringLiteral("user"), userNo},
                               {QStringLiteral("day"), DMPublic->GetServerDate()},
                               {QStringLiteral("time"), DMPublic->GetServerTime()}};
        // One row per user per day: logging in again the same day keeps the first sign-in time.
        if (db.exec(QStringLiteral("select * from ygkq where dh=:user and khrq=:day"), sign).next())
            return; // the first sign-in of the day stays
        db.exec(QStringLiteral("insert into ygkq(dh,khrq,sbsj) values(:user,:day,:time)"), sign);
    } catch (const std::exception &) {
        // Attendance never stops a login.
    }
}

void RecordSignOut()
{
    try {
        db::Connection &db = connection();
        // Sets the sign-out time on today's row for the current user, and changes nothing if there
        // is no such row. Each sign-out overwrites the time, so the last one stays.
        db.exec(QStringLiteral("update ygkq set xbsj=:time where dh=:user and khrq=:day"),
                {{QStringLiteral("time"), DMPublic->GetServerTime()},
                 {QStringLiteral("user"), CurrentUserNo},
                 {QStringLiteral("day"), DMPublic->GetServerDate()}});
    } catch (const std::exception &) {
        // Closing is never refused on this account.
    }
}

void RecreateLookupModule()
{
    // Rebuilding the lookup module is delegated entirely to createDMLookup.
    createDMLookup();
}

} // namespace vestra
