/*
 * Builds the change-password window, with three masked fields and two buttons. On 更改 it reads the
 * signed-in user's row from ygda, checks the old password and the confirmation, then stores a new
 * hash inside a transaction. The outcome is reported only after the transaction object has left
 * scope, and the window closes after any attempt to store.
 */
#include "ufrmchgmm.h"
#include "common/dbhelpers.h"
#include "common/password.h"
#include "common/runtime.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include <QMdiSubWindow>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

TfrmChgMM::TfrmChgMM(QWidget *parent) : TfrmBase(QStringLiteral("frmChgMM"), parent)
{
    setWindowTitle(QStringLiteral("更改密码"));
    auto masked = [this](const char *name, int maxLength) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setEchoMode(QLineEdit::Password);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        edit->setMinimumWidth(180);
        return edit;
    };
    // The old password has no length limit, so a stored password of any length can still be typed;
    // new passwords are capped at 20 characters.
    edtOldPassword = masked("edtOldPassword", 0);
    edtNewPassword = masked("edtNewPassword", 20);
    edtConfirmPassword = masked("edtConfirmPassword", 20);

    auto *fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(10);
    fields->addRow(QStringLiteral("旧密码："), edtOldPassword);
    fields->addRow(QStringLiteral("新密码："), edtNewPassword);
    fields->addRow(QStringLiteral("确认密码："), edtConfirmPassword);

    BtnChange = new QPushButton(QStringLiteral("更改[&C]"), this);
    BtnChange->setObjectName(QStringLiteral("BtnChange"));
    BtnExit = new QPushButton(QStringLiteral("退出[&Q]"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    connect(BtnChange, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnChangeClick(); }); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { closeWindow(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnChange);
    buttons->addWidget(BtnExit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(340, 190);
}

void TfrmChgMM::showEvent(QShowEvent *event)
{
    // Runs after the base showEvent; when the form has no MDI host, its flags stay as they are.
    TfrmBase::showEvent(event);
    // Not sizeable; the maximize button is there for restoring it when it
    // was maximized with the other windows.
    if (QMdiSubWindow *host = forms::MdiHostOf(this))
        host->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                             | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                             | Qt::WindowCloseButtonHint);
}

void TfrmChgMM::BtnChangeClick()
{
    // Reads the signed-in user's row by number, and an empty result stops before any password is
    // checked.
    const auto row = OpenSql(QStringLiteral("select * from ygda where dh=:user"), {{QStringLiteral("user"), CurrentUserNo}});
    if (row->isEmpty()) {
        ShowInfo(QStringLiteral("用户不存！"));
        return;
    }
    const QString stored = row->fieldByName(QStringLiteral("password"))->asString();
    // Only a Wrong result refuses; any other result of VerifyPassword lets the change go on.
    if (VerifyPassword(edtOldPassword->text(), stored) == db::PasswordCheck::Wrong) {
        ShowInfo(QStringLiteral("旧密码不正确！"));
        return;
    }
    // Blanks around either entry are ignored in the comparison, e.g. "abc " matches "abc", while
    // the untrimmed new text is what gets hashed.
    if (edtNewPassword->text().trimmed() != edtConfirmPassword->text().trimmed()) {
        ShowInfo(QStringLiteral("新密码与确认密码不同，无法更新！"));
        return;
    }

    QString failure;
    try {
        db::Connection &connection = SharedConnection();
        // If storePassword throws or returns false, the Transaction leaves scope without commit;
        // the false return is turned into a DatabaseError so that both paths end in the same
        // failure message.
        db::Transaction unit(connection);
        if (!db::storePassword(connection, CurrentUserNo, HashPassword(edtNewPassword->text())))
            throw db::DatabaseError(QStringLiteral("用户不存！"));
        unit.commit();
    } catch (const db::DatabaseError &error) {
        failure = error.message();
    }
    // Reported once the unit has ended.
    if (failure.isEmpty())
        ShowInfo(QStringLiteral("密码更新成功，下次登录系统请用新密码！"));
    else
        ShowInfo(QStringLiteral("密码更新失败，请使用原密码！") + QLatin1Char('\n') + failure);
    // Closes after success and failure alike, while the early refusals above keep the window open
    // for another try.
    closeWindow();
}

} // namespace vestra
