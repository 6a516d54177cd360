#pragma once
#include "setupinstaller.h"
#include <QDialog>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTreeView;

namespace vestra::setupkit {

// Asks for the administrator's first password of the new shop database:
// typed twice, never empty.
class TAdminPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAdminPasswordDialog(QWidget *parent = nullptr);
    QString password() const;

    QLineEdit *edtpassword = nullptr;
    QLineEdit *edtconfirm = nullptr;
    QPushButton *btnok = nullptr;

public Q_SLOTS:
    void accept() override;
};

// The setup window: the folder tree of the machine, the installation folder,
// the database kind, 开始安装 and the status line.
class TSetupkitForm : public QWidget {
    Q_OBJECT
public:
    explicit TSetupkitForm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLineEdit *edPath = nullptr;
    QTreeView *ShellTreeView1 = nullptr;
    QComboBox *cbxDatabase = nullptr;
    QCheckBox *ChkSoft = nullptr;
    QPushButton *BitBtn6 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusText = nullptr;
    QProgressBar *Progress = nullptr;

    // The PostgreSQL server the shop's database is made on, shown when that
    // kind is chosen: an empty address is this computer's local socket, an
    // empty role the system user.
    QGroupBox *grpServer = nullptr;
    QLineEdit *edtHost = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtRole = nullptr;
    QLineEdit *edtRolePassword = nullptr;
    QLineEdit *edtShopDatabase = nullptr;

    // Joining a shop's server: the connection file its computer exported,
    // and the passphrase it was sealed with.
    QGroupBox *grpJoin = nullptr;
    QLineEdit *edtConnectionFile = nullptr;
    QPushButton *btnConnectionFile = nullptr;
    QLineEdit *edtPassphrase = nullptr;

    // Where the archive is read from (the running program unless set).
    QString archiveFile;

    // The administration connection the server fields describe; throws a
    // Refusal naming the field when one cannot be used.
    QString postgresAdminConnection() const;

    // Shows the folder of the tree as the installation folder's parent.
    void selectFolder(const QString &path);
    // Called at every status text and unpacking step (screenshots, tests).
    std::function<void(const QString &)> onStatus;

public Q_SLOTS:
    void ShellTreeView1Change();
    void BitBtn6Click();

private:
    void buildServerFields();
    void buildJoinFields();
    void showDatabaseFields();
    void setInstalling(bool installing);

    QFileSystemModel *m_folders = nullptr;
    bool m_followChoice = true;
};

} // namespace vestra::setupkit
