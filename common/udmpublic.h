#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace vestra {

namespace db {
class Connection;
class DataSet;
}

// The shared data module: the one connection of the program (ADCNN) and a
// general-purpose dataset on it (DOQry).
class TDMPublic : public QObject {
    Q_OBJECT
public:
    explicit TDMPublic(QObject *parent = nullptr);
    ~TDMPublic() override;

    // Null until the first connection is made; DOQry always exists.
    db::Connection *ADCNN = nullptr;
    db::DataSet *DOQry = nullptr;

    // Shows the profile window so the user can pick or fix the account set;
    // set by the application. Called once when the start-up connection fails.
    std::function<void()> chooseProfile;

    // The start-up connection: the default profile of connect.ini, opened;
    // on failure the profile window once and a second try. ConnectedOK tells
    // whether it worked.
    void DataModuleCreate();
    // Reads the default profile of connect.ini into CurrentConnectionString,
    // CurrentAccountSet and CurrentDatabase; false when there is none.
    bool LoadDefaultProfile();

    // The server's date as "yyyy-mm-dd" and time as "hh:mm".
    QString GetServerDate();
    QString GetServerTime();

    // Replaces the connection (tests, re-login on another account set);
    // DOQry moves to the new one.
    void useConnection(std::unique_ptr<db::Connection> connection);

private:
    bool openCurrentProfile();
    QDateTime serverClock();

    std::unique_ptr<db::Connection> m_connection;
};

// The one instance of the run. createDMPublic only creates it (replacing
// one that exists); the splash connects it with DataModuleCreate, tests hand
// it a connection with useConnection.
extern TDMPublic *DMPublic;
void createDMPublic();
void destroyDMPublic();

} // namespace vestra
