/*
 * Implements the dialog that collects the first administrator password and the system start date
 * for a new account set, plus two helpers that run it modally. accept() checks the two password
 * boxes before it lets the dialog close. So once a run returns Accepted, the password is known to
 * be non-blank and typed the same way twice. AskAdminPassword returns only the password;
 * AskNewAccountSet also returns the chosen start date.
 */
#include "ufrmadminpassword.h"
#include "platform/forms/messages.h"
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

Tfrmadminpassword::Tfrmadminpassword(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmadminpassword"));
    setWindowTitle(QStringLiteral("设置管理员密码"));
    // Drops the context-help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *hint = new QLabel(QStringLiteral("新建的帐套数据库还没有密码。\n请设置管理员（admin）的初始密码："), this);
    hint->setWordWrap(true);

    edtpassword = new QLineEdit(this);
    edtpassword->setObjectName(QStringLiteral("edtpassword"));
    edtpassword->setEchoMode(QLineEdit::Password);
    edtconfirm = new QLineEdit(this);
    edtconfirm->setObjectName(QStringLiteral("edtconfirm"));
    edtconfirm->setEchoMode(QLineEdit::Password);

    auto *fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->addRow(QStringLiteral("密    码："), edtpassword);
    fields->addRow(QStringLiteral("确认密码："), edtconfirm);
    edtstartdate = new QDateEdit(this);
    edtstartdate->setObjectName(QStringLiteral("edtstartdate"));
    edtstartdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtstartdate->setCalendarPopup(true);
    const QDate today = QDate::currentDate();
    // Defaults to day 1 of the current month: any day in March shows the first of March of the
    // same year.
    edtstartdate->setDate(QDate(today.year(), today.month(), 1));
    edtstartdate->setToolTip(QStringLiteral("成本核算与月结从此日期所在的月份开始"));
    fields->addRow(QStringLiteral("系统启用日期："), edtstartdate);

    auto *buttons = new QDialogButtonBox(this);
    btnok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    btnok->setObjectName(QStringLiteral("btnok"));
    btnok->setDefault(true);
    btncancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    btncancel->setObjectName(QStringLiteral("btncancel"));
    // The button box's accepted signal goes to the overridden accept(), so pressing 确定 is always
    // validated.
    connect(buttons, &QDialogButtonBox::accepted, this, &Tfrmadminpassword::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &Tfrmadminpassword::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(12);
    layout->addWidget(hint);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    setMinimumWidth(300);
}

QString Tfrmadminpassword::password() const
{
    return edtpassword->text();
}

QDate Tfrmadminpassword::startDate() const
{
    return edtstartdate->date();
}

void Tfrmadminpassword::accept()
{
    // Only blank or all-space input is refused. The password that is returned is the untrimmed
    // text, so leading and trailing spaces are kept.
    if (edtpassword->text().trimmed().isEmpty()) {
        forms::ShowInfo(QStringLiteral("密码不能为空，请输入管理员密码！"));
        edtpassword->setFocus();
        return;
    }
    // Compares the texts untrimmed. On a mismatch only the confirm box is cleared, so the first
    // entry stays.
    if (edtconfirm->text() != edtpassword->text()) {
        forms::ShowInfo(QStringLiteral("两次输入的密码不一致，请重新输入！"));
        edtconfirm->clear();
        edtconfirm->setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<QString> AskAdminPassword(QWidget *parent)
{
    Tfrmadminpassword dialog(parent);
    // Any result other than Accepted, such as closing the window, gives nullopt.
    if (forms::execModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.password();
}

std::optional<NewAccountSet> AskNewAccountSet(QWidget *parent)
{
    Tfrmadminpassword dialog(parent);
    if (forms::execModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return NewAccountSet{dialog.password(), dialog.startDate()};
}

} // namespace vestra
