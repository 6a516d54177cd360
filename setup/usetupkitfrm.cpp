/*
 * Lets the user pick an installation folder from a tree of the machine's folders, choose how the
 * database is provided, and start the installation; the steps themselves run in SetupInstaller.
 * BitBtn6Click gathers the choices into InstallOptions and refuses missing or unusable input by
 * throwing forms::Refusal. It then locks the choices through setInstalling and runs the installer,
 * with callbacks that feed the status bar and the progress bar, ask about overwriting, and ask for
 * the administrator's password through TAdminPasswordDialog. BitBtn6's enabled state doubles as
 * the sign that no installation is running, which ShellTreeView1Change checks before it changes
 * the folder.
 */
#include "usetupkitfrm.h"
#include "common/connectionfile.h"
#include "platform/db/connection.h"
#include "platform/forms/filechooser.h"
#include "platform/forms/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace vestra::setupkit {

TAdminPasswordDialog::TAdminPasswordDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AdminPasswordDialog"));
    setWindowTitle(QStringLiteral("设置管理员密码"));
    auto *hint = new QLabel(QStringLiteral("请为软件的管理员（用户编号 admin）设置登录密码："), this);
    edtpassword = new QLineEdit(this);
    edtpassword->setObjectName(QStringLiteral("edtpassword"));
    edtpassword->setEchoMode(QLineEdit::Password);
    edtconfirm = new QLineEdit(this);
    edtconfirm->setObjectName(QStringLiteral("edtconfirm"));
    edtconfirm->setEchoMode(QLineEdit::Password);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("密码"), edtpassword);
    fields->addRow(QStringLiteral("确认密码"), edtconfirm);
    auto *buttons = new QDialogButtonBox(this);
    btnok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    btnok->setObjectName(QStringLiteral("btnok"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAdminPasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TAdminPasswordDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(fields);
    layout->addWidget(buttons);
}

// The password is trimmed here, but accept compares the untrimmed texts, so "abc " and "abc" are
// refused as different even though both give "abc".
QString TAdminPasswordDialog::password() const
{
    return edtpassword->text().trimmed();
}

// Keeps the dialog open with focus on the offending field. It closes with Accepted only when the
// trimmed password is not empty and both fields match exactly.
void TAdminPasswordDialog::accept()
{
    if (password().isEmpty()) {
        forms::ShowInfo(QStringLiteral("密码不能为空！"));
        edtpassword->setFocus();
        return;
    }
    if (edtpassword->text() != edtconfirm->text()) {
        forms::ShowInfo(QStringLiteral("两次输入的密码不一致，请重新输入！"));
        edtconfirm->setFocus();
        edtconfirm->selectAll();
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------

TSetupkitForm::TSetupkitForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SetupkitForm"));
    setWindowTitle(QStringLiteral("衡衣服装鞋业管理软件配置安装软件"));
    resize(495, 425);
    setMinimumSize(495, 425);

    Label1 = new QLabel(QStringLiteral("请选择软件安装目录"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setReadOnly(true);
    // The read-only path field takes the tooltip colours so it reads as a display rather than an
    // input.
    QPalette info = edPath->palette();
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::Text, info.color(QPalette::ToolTipText));
    edPath->setPalette(info);

    // The machine's folders from its root, folders only.
    m_folders = new QFileSystemModel(this);
    // Folders only, without . and .., so the tree can never offer a file as the installation
    // place.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setRootPath(QStringLiteral("/"));
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(m_folders);
    ShellTreeView1->setRootIndex(m_folders->index(QStringLiteral("/")));
    // Only the name column stays; size, type and date columns of the file system model are hidden.
    for (int column = 1; column < m_folders->columnCount(); ++column)
        ShellTreeView1->hideColumn(column);
    ShellTreeView1->setHeaderHidden(true);
    ShellTreeView1->setAnimated(false);
    // The user's home folder is shown opened, without being chosen.
    const QModelIndex home = m_folders->index(QDir::homePath());
    for (QModelIndex i = home; i.isValid(); i = i.parent())
        ShellTreeView1->expand(i);
    ShellTreeView1->scrollTo(home);
    // Folders are read in the background: until the user takes the tree in
    // hand, the chosen folder (or the home folder) is kept in view.
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this, homeItem = QPersistentModelIndex(home)] {
        if (!m_followChoice)
            return;
        const QModelIndex current = ShellTreeView1->currentIndex();
        const QModelIndex shown = current.isValid() ? current : QModelIndex(homeItem);
        if (shown.isValid())
            ShellTreeView1->scrollTo(shown, QAbstractItemView::PositionAtCenter);
    });
    // Any mouse press in the tree ends the automatic scrolling, so the view no longer jumps while
    // the user browses.
    connect(ShellTreeView1, &QTreeView::pressed, this, [this] { m_followChoice = false; });
    // Only the user's choice counts: the model also moves the current row
    // while it reads folders in the background (and while the installation
    // creates one), which must not change the installation folder.
    connect(ShellTreeView1, &QTreeView::clicked, this, &TSetupkitForm::ShellTreeView1Change);
    // Keyboard moves count as choices because the tree has focus then; current-row changes made by
    // the model while focus is elsewhere leave edPath alone.
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (ShellTreeView1->hasFocus())
            ShellTreeView1Change();
    });

    cbxDatabase = new QComboBox(this);
    cbxDatabase->setObjectName(QStringLiteral("cbxDatabase"));
    // Each item carries its DatabaseKind as an int, which BitBtn6Click and showDatabaseFields turn
    // back into the enum.
    cbxDatabase->addItem(QStringLiteral("内置数据库（单机使用）"), int(DatabaseKind::Embedded));
    cbxDatabase->addItem(QStringLiteral("PostgreSQL 数据库服务器（多台电脑共用）"), int(DatabaseKind::PostgreSQL));
    cbxDatabase->addItem(QStringLiteral("加入店里已有的服务器（用连接文件）"), int(DatabaseKind::Joined));
    // The two group boxes must exist before the layout below adds them and before
    // showDatabaseFields can run on a selection change.
    buildServerFields();
    buildJoinFields();
    connect(cbxDatabase, &QComboBox::currentIndexChanged, this, &TSetupkitForm::showDatabaseFields);
    ChkSoft = new QCheckBox(QStringLiteral("安装完成后打开软件"), this);
    ChkSoft->setObjectName(QStringLiteral("ChkSoft"));
    ChkSoft->setChecked(true);
    BitBtn6 = new QPushButton(QStringLiteral("开始安装"), this);
    BitBtn6->setObjectName(QStringLiteral("BitBtn6"));
    BitBtn6->setMinimumWidth(96);
    // BitBtn6Click and postgresAdminConnection reject input by throwing forms::Refusal, so the
    // click handler runs inside forms::runGuarded.
    connect(BitBtn6, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BitBtn6Click(); }); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusText = new QLabel(QStringLiteral("安装过程说明"), StatusBar1);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setContentsMargins(6, 0, 0, 0);
    StatusBar1->addWidget(StatusText, 1);
    Progress = new QProgressBar(StatusBar1);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setMaximumWidth(140);
    Progress->setTextVisible(false);
    // The progress bar stays hidden until the installer's progress callback reports unfinished
    // work.
    Progress->hide();
    StatusBar1->addPermanentWidget(Progress);

    auto *databaseRow = new QHBoxLayout;
    databaseRow->addWidget(new QLabel(QStringLiteral("数据库"), this));
    databaseRow->addWidget(cbxDatabase, 1);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(ChkSoft);
    buttonRow->addStretch(1);
    buttonRow->addWidget(BitBtn6);
    auto *content = new QVBoxLayout;
    content->setContentsMargins(10, 10, 10, 6);
    content->addWidget(Label1);
    content->addWidget(edPath);
    content->addWidget(ShellTreeView1, 1);
    content->addLayout(databaseRow);
    content->addWidget(grpServer);
    content->addWidget(grpJoin);
    content->addLayout(buttonRow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(content, 1);
    layout->addWidget(StatusBar1);
}

// Expands only the ancestors, not the folder itself. It then calls ShellTreeView1Change directly
// because setCurrentIndex neither emits clicked nor happens with the tree focused. A path the
// model cannot index leaves everything unchanged.
void TSetupkitForm::selectFolder(const QString &path)
{
    const QModelIndex index = m_folders->index(path);
    if (!index.isValid())
        return;
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        ShellTreeView1->expand(i);
    ShellTreeView1->setCurrentIndex(index);
    ShellTreeView1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    ShellTreeView1Change();
}

void TSetupkitForm::ShellTreeView1Change()
{
    const QModelIndex current = ShellTreeView1->currentIndex();
    // While an installation runs BitBtn6 is disabled, so model-driven row changes cannot alter the
    // folder being installed into.
    if (!current.isValid() || !BitBtn6->isEnabled()) // not while installing
        return;
    // For example, choosing /opt shows /opt followed by the program's folder name, as
    // installationFolderFor builds it.
    edPath->setText(installationFolderFor(m_folders->filePath(current)));
}

void TSetupkitForm::BitBtn6Click()
{
    // The folder is the only choice without a default, since nothing fills edPath until a folder
    // is chosen.
    if (edPath->text().isEmpty()) {
        forms::ShowInfo(QStringLiteral("请在下面的文件夹中选择软件的安装位置！"));
        return;
    }
    InstallOptions options;
    options.folder = edPath->text();
    options.database = DatabaseKind(cbxDatabase->currentData().toInt());
    options.startProgram = ChkSoft->isChecked();
    // The form's archiveFile is passed on as it is; when it is empty the installer uses the
    // running program, per InstallOptions.
    options.archiveFile = archiveFile;
    if (options.database == DatabaseKind::PostgreSQL) {
        // May throw a Refusal for a semicolon in the server fields, before anything is locked or
        // started.
        options.postgresAdmin = postgresAdminConnection();
        options.postgresDatabase = edtShopDatabase->text().trimmed();
    }
    // Both the file and the passphrase are required here. askPassphrase is therefore never set,
    // since the options never carry an empty passphrase.
    if (options.database == DatabaseKind::Joined) {
        options.connectionFile = edtConnectionFile->text().trimmed();
        options.connectionPassphrase = edtPassphrase->text();
        if (options.connectionFile.isEmpty()) {
            edtConnectionFile->setFocus();
            throw forms::Refusal(QStringLiteral("请选择服务器电脑导出的连接文件！"));
        }
        if (options.connectionPassphrase.isEmpty()) {
            edtPassphrase->setFocus();
            throw forms::Refusal(QStringLiteral("请输入连接文件的口令！"));
        }
    }

    // Locks the choices before run, because the callbacks below process events and the user could
    // otherwise click or change choices mid-installation.
    setInstalling(true);

    SetupInstaller installer;
    installer.status = [this](const QString &text) {
        StatusText->setText(text);
        if (onStatus)
            onStatus(text);
        // The installer runs on this thread, so events are processed on each status line to
        // repaint the window and keep it responsive.
        QApplication::processEvents();
    };
    installer.progress = [this](int done, int total) {
        // The bar shows only while work remains: 3 of 10 shows it at 3, and 10 of 10 hides it.
        Progress->setVisible(done < total);
        Progress->setRange(0, total);
        Progress->setValue(done);
        if (onStatus)
            onStatus(QString());
        QApplication::processEvents();
    };
    installer.askOverwrite = [](const QString &file) {
        // Yes and the two "all" answers map directly; No, and any other way of closing the
        // question, mean Overwrite::No.
        switch (forms::showMessage(forms::MessageKind::Question, QStringLiteral("文件“%1”已经存在，是否覆盖？").arg(file),
                                   QStringLiteral("确认"), forms::Buttons::YesNoAll)) {
        case forms::Answer::Yes: return Overwrite::Yes;
        case forms::Answer::YesToAll: return Overwrite::YesToAll;
        case forms::Answer::NoToAll: return Overwrite::NoToAll;
        default: return Overwrite::No;
        }
    };
    installer.askAdminPassword = [this]() -> std::optional<QString> {
        TAdminPasswordDialog dialog(this);
        // Cancelling the dialog gives nullopt, which the installer receives as no password.
        if (forms::execModal(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.password();
    };
    const bool installed = installer.run(options);
    // Choices are unlocked whatever the result, so the user can correct them and run again; steps
    // already done stay done.
    setInstalling(false);
    if (installed) {
        forms::ShowInfo(QStringLiteral("已成功安装了衡衣服装鞋业管理软件！"));
    } else {
        // The status bar shows only the first line of the error; the full text goes into the error
        // dialog.
        StatusText->setText(QStringLiteral("安装未完成：") + installer.errorText().section(QLatin1Char('\n'), 0, 0));
        forms::showError(installer.errorText(), QStringLiteral("错误"));
    }
}

// Nothing of the choice changes while the installation runs.
void TSetupkitForm::setInstalling(bool installing)
{
    // ChkSoft is not locked, but its value was already copied into the options before the run.
    if (!installing)
        Progress->hide();
    for (QWidget *choice : {static_cast<QWidget *>(BitBtn6), static_cast<QWidget *>(ShellTreeView1),
                            static_cast<QWidget *>(cbxDatabase), static_cast<QWidget *>(grpServer),
                            static_cast<QWidget *>(grpJoin)})
        choice->setEnabled(!installing);
}

void TSetupkitForm::buildServerFields()
{
    grpServer = new QGroupBox(QStringLiteral("数据库服务器"), this);
    grpServer->setObjectName(QStringLiteral("grpServer"));
    // Every server field is a child of grpServer, so hiding the group hides all of them.
    const auto field = [this](const char *name, const QString &placeholder) {
        auto *edit = new QLineEdit(grpServer);
        edit->setObjectName(QLatin1String(name));
        edit->setPlaceholderText(placeholder);
        return edit;
    };
    edtHost = field("edtHost", QStringLiteral("空白为本机"));
    edtPort = field("edtPort", QStringLiteral("5432"));
    // The validator allows 1 to 65535 and an empty field; an empty port becomes 5432 in
    // postgresAdminConnection.
    edtPort->setValidator(new QIntValidator(1, 65535, edtPort));
    edtPort->setMaximumWidth(80);
    // The placeholder is the USER variable, or "postgres" without it, and is also used as the role
    // when the field is left empty.
    edtRole = field("edtRole", qEnvironmentVariable("USER", QStringLiteral("postgres")));
    edtRolePassword = field("edtRolePassword", QStringLiteral("本机登录通常不需要"));
    edtRolePassword->setEchoMode(QLineEdit::Password);
    edtShopDatabase = field("edtShopDatabase", QString());
    // Filled in rather than only suggested, so the shop database name is sent even if the user
    // never touches it.
    edtShopDatabase->setText(QStringLiteral("mavrek"));

    auto *address = new QHBoxLayout;
    address->addWidget(edtHost, 1);
    address->addWidget(new QLabel(QStringLiteral("端口"), grpServer));
    address->addWidget(edtPort);
    auto *account = new QHBoxLayout;
    account->addWidget(edtRole, 1);
    account->addWidget(new QLabel(QStringLiteral("密码"), grpServer));
    account->addWidget(edtRolePassword, 1);
    auto *fields = new QFormLayout(grpServer);
    fields->addRow(QStringLiteral("服务器地址"), address);
    fields->addRow(QStringLiteral("管理角色"), account);
    fields->addRow(QStringLiteral("数据库名称"), edtShopDatabase);

    grpServer->setVisible(false);
}

void TSetupkitForm::buildJoinFields()
{
    grpJoin = new QGroupBox(QStringLiteral("店里的服务器"), this);
    grpJoin->setObjectName(QStringLiteral("grpJoin"));
    edtConnectionFile = new QLineEdit(grpJoin);
    edtConnectionFile->setObjectName(QStringLiteral("edtConnectionFile"));
    edtConnectionFile->setPlaceholderText(QStringLiteral("服务器电脑上“增加工作站”导出的文件"));
    btnConnectionFile = new QPushButton(QStringLiteral("浏览..."), grpJoin);
    btnConnectionFile->setObjectName(QStringLiteral("btnConnectionFile"));
    // Cancelling the file chooser returns an empty name and keeps the previous text.
    connect(btnConnectionFile, &QPushButton::clicked, this, [this] {
        const QString file = forms::chooseFileToOpen(this, QStringLiteral("选择连接文件"),
                                                     {ConnectionFile::nameFilter(), QStringLiteral("所有文件 (*)")});
        if (!file.isEmpty())
            edtConnectionFile->setText(file);
    });
    edtPassphrase = new QLineEdit(grpJoin);
    edtPassphrase->setObjectName(QStringLiteral("edtPassphrase"));
    edtPassphrase->setEchoMode(QLineEdit::Password);
    auto *file = new QHBoxLayout;
    file->addWidget(edtConnectionFile, 1);
    file->addWidget(btnConnectionFile);
    auto *fields = new QFormLayout(grpJoin);
    fields->addRow(QStringLiteral("连接文件"), file);
    fields->addRow(QStringLiteral("口令"), edtPassphrase);
    grpJoin->setVisible(false);
}

// The fields of the chosen database kind, and no others.
void TSetupkitForm::showDatabaseFields()
{
    const auto kind = DatabaseKind(cbxDatabase->currentData().toInt());
    // Exactly one group, or none for the embedded database, is visible after each change of kind.
    grpServer->setVisible(kind == DatabaseKind::PostgreSQL);
    grpJoin->setVisible(kind == DatabaseKind::Joined);
}

QString TSetupkitForm::postgresAdminConnection() const
{
    // The connection text is split at semicolons: a value holding one
    // would be read as something else.
    const auto checked = [](QLineEdit *edit, const QString &label) {
        // Trims the value and refuses any semicolon, focusing that field so the user can correct
        // it.
        const QString value = edit->text().trimmed();
        if (value.contains(QLatin1Char(';'))) {
            edit->setFocus();
            throw forms::Refusal(QStringLiteral("“%1”不能含有分号（;）。").arg(label));
        }
        return value;
    };
    const QString host = checked(edtHost, QStringLiteral("服务器地址"));
    QString role = checked(edtRole, QStringLiteral("管理角色"));
    if (role.isEmpty())
        role = edtRole->placeholderText();
    // The password is taken untrimmed, so leading or trailing spaces in it are kept.
    const QString password = edtRolePassword->text();
    if (password.contains(QLatin1Char(';'))) {
        edtRolePassword->setFocus();
        throw forms::Refusal(QStringLiteral("“密码”不能含有分号（;）。"));
    }
    const int port = edtPort->text().trimmed().isEmpty() ? 5432 : edtPort->text().toInt();
    // An empty host selects the local socket folder, and the administration connection goes to the
    // postgres database. For example, with blank host, port and role and USER=shop, the call is
    // postgres("/var/run/postgresql", 5432, "shop", "", "postgres").
    return db::ConnectionString::postgres(host.isEmpty() ? QStringLiteral("/var/run/postgresql") : host, port, role,
                                          password, QStringLiteral("postgres"));
}

} // namespace vestra::setupkit
