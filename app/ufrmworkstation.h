#pragma once
#include "common/connectprofiles.h"
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vestra {

// 增加工作站: shown on the server's computer for a PostgreSQL account set.
// It tells what another computer of the shop needs (server address, database),
// exports the profile's connection, password included, as a connection file
// sealed with a passphrase, and says what the server must allow so that the
// shop's network reaches it (listen_addresses, a pg_hba.conf line). Those two
// files belong to the system administrator and the shop's database role may
// not change them: the window shows the exact lines and the commands.
class Tfrmworkstation : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmworkstation(const ConnectProfile &profile, QWidget *parent = nullptr);

    // Checks the address and passphrase, then exports to this file; false
    // when refused. 导出连接文件 does the same after asking for the file.
    bool ExportTo(const QString &path);
    void BtnExportClick();
    void BtnCopyClick();
    // Reads the server's listening addresses again and updates the advice.
    void CheckServer();
    // Shows what the server listens on (or why it could not be asked).
    void showServerState(const QString &listenAddresses, const QString &problem);

    QLabel *lblAccountSet = nullptr;
    QLineEdit *edtaddress = nullptr;
    QLineEdit *edtport = nullptr;
    QLabel *lblDatabase = nullptr;
    QLineEdit *edtpassphrase = nullptr;
    QLineEdit *edtconfirm = nullptr;
    QPushButton *BtnExport = nullptr;
    QLabel *lblServer = nullptr;
    QLineEdit *edtnetwork = nullptr;
    QPlainTextEdit *memoCommands = nullptr;
    QPushButton *BtnCopy = nullptr;
    QLabel *lblRoot = nullptr;
    QPushButton *BtnClose = nullptr;

private:
    void updateAdvice();
    // Says what is missing (address, passphrase) and returns false.
    bool checkBeforeExport();
    bool writeFile(const QString &path);

    QString m_connection;
    QString m_accountSet;
    QString m_database;
    QString m_role;
};

// Imports a connection file into connect.ini as the new default profile
// (the profile window's 导入): asks for the file and its passphrase, refuses
// a wrong passphrase or a damaged file with nothing changed, and tries the
// connection first. Returns the profile added (or marked default), nothing
// when the user stopped or the file was refused.
std::optional<ConnectProfile> ImportConnectionFile(QWidget *parent);

} // namespace vestra
