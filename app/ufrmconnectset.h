#pragma once
#include "platform/db/connection.h"
#include <QDialog>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vestra {

// Where an account set keeps its data.
enum class DatabaseKind { Local, PostgreSQL };

// What the connection dialog's fields say, already trimmed.
struct ConnectionSettings {
    DatabaseKind kind = DatabaseKind::Local;
    QString server;   // local: a folder, "." = the program's data folder; else host[:port]
    QString database; // local: the file name, ".db" added when it has no suffix
    QString user;
    QString password;
};

// The file of a local account set.
QString localDatabaseFile(const QString &server, const QString &database);
// The connection string a profile of these settings stores.
QString profileConnectionString(const ConnectionSettings &settings);
// The connection string to the server itself (its maintenance database; for
// a local account set, the file), which the backup window reads.
QString serverConnectionString(const ConnectionSettings &settings);

// The connection dialog: the fields of one profile and a test of them. A
// successful test accepts the dialog (and creates a new local database, or
// the tables of an empty one, asking once for the administrator's password);
// 退出 cancels without testing.
class Tfrmconnectset : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmconnectset(QWidget *parent = nullptr);
    ~Tfrmconnectset() override;

    ConnectionSettings settings() const;
    DatabaseKind kind() const;
    void setKind(DatabaseKind kind);
    // The connection string of the last successful test; empty before one.
    QString testedConnectionString() const { return m_tested; }

    // Tests the fields; true when connected (the dialog is then accepted).
    bool TestConnection();

    QLineEdit *EdtZTMC = nullptr;
    QComboBox *cbxkind = nullptr;
    QLineEdit *edtserver = nullptr;
    QLineEdit *edtdatabase = nullptr;
    QLineEdit *edtuser = nullptr;
    QLineEdit *edtpassword = nullptr;
    QPushButton *btnok = nullptr;
    QPushButton *btnexit = nullptr;

public Q_SLOTS:
    void done(int result) override;

private:
    void cbxkindChange();
    // Opens the connection, creating what a new account set lacks; false
    // when the user declined to give the administrator's password.
    bool prepareDatabase(db::Connection &connection);

    std::unique_ptr<db::Connection> ADOConnection1;
    QString m_tested;
};

} // namespace vestra
