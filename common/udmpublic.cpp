/*
 * Holds the program's single database connection and a scratch dataset bound to it.
 * DataModuleCreate reads the default profile and tries to open it. On failure it shows the profile
 * window once before a second try. useConnection is where a connection is installed, so DOQry,
 * ADCNN and the owning pointer change together there. The server date and time helpers run a query
 * through DOQry on that connection.
 */
#include "udmpublic.h"
#include "captions.h"
#include "connectprofiles.h"
#include "runtime.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"

namespace vestra {

TDMPublic *DMPublic = nullptr;

TDMPublic::TDMPublic(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMPublic"));
    DOQry = new db::DataSet(nullptr, this);
    DOQry->setObjectName(QStringLiteral("DOQry"));
}

TDMPublic::~TDMPublic()
{
    // The scratch query goes before the connection it reads through.
    delete DOQry;
    DOQry = nullptr;
    ADCNN = nullptr;
}

void TDMPublic::DataModuleCreate()
{
    ConnectedOK = true;
    LoadDefaultProfile();
    if (openCurrentProfile())
        return;
    // No message for the failure itself: the profile window is the answer.
    if (chooseProfile)
        chooseProfile();
    // The second try opens whatever CurrentConnectionString holds once the profile window returns.
    // ConnectedOK ends false only if this try fails too.
    if (!openCurrentProfile())
        ConnectedOK = false;
}

bool TDMPublic::LoadDefaultProfile()
{
    const ConnectProfileFile::Contents contents = ConnectProfileFile().load();
    if (contents.status == ConnectProfileFile::Status::CannotOpen)
        forms::ShowInfo(QStringLiteral("文件不能打开！"));
    else if (contents.status == ConnectProfileFile::Status::CannotCreate)
        forms::ShowInfo(QStringLiteral("文件不能创建！"));

    const std::optional<ConnectProfile> profile = ConnectProfileFile::firstDefault(contents.profiles);
    if (!profile)
        return false;
    CurrentConnectionString = profile->connectionString();
    CurrentAccountSet = profile->accountSetName;
    CurrentDatabase = profile->databaseName;
    return true;
}

bool TDMPublic::openCurrentProfile()
{
    if (ADCNN)
        ADCNN->close();
    std::unique_ptr<db::Connection> connection;
    try {
        connection = std::make_unique<db::Connection>(CurrentConnectionString);
        connection->open();
    } catch (const std::exception &) {
        // Keep the unopened connection as ADCNN, as the old data module did,
        // so its connection string is there to see.
        if (connection)
            useConnection(std::move(connection));
        // If constructing the connection throws, connection is null and ADCNN stays on the old
        // connection, which was closed above.
        return false;
    }
    useConnection(std::move(connection));
    return true;
}

QDateTime TDMPublic::serverClock()
{
    DOQry->close();
    DOQry->setSql(QStringLiteral("select getdate() as serverdate"));
    DOQry->open();
    return DOQry->fieldByName(QStringLiteral("serverdate"))->asDateTime();
}

QString TDMPublic::GetServerDate()
{
    return serverClock().toString(QStringLiteral("yyyy-MM-dd"));
}

QString TDMPublic::GetServerTime()
{
    return serverClock().toString(QStringLiteral("hh:mm"));
}

void TDMPublic::useConnection(std::unique_ptr<db::Connection> connection)
{
    // DOQry is rebound before m_connection is replaced, so the old connection is freed only after
    // nothing reads through it.
    DOQry->close();
    DOQry->setConnection(connection.get());
    m_connection = std::move(connection);
    ADCNN = m_connection.get();
    // Another database has another dictionary.
    InvalidateCaptionCache();
}

void createDMPublic()
{
    // An existing instance is deleted first, which closes its dataset and connection.
    destroyDMPublic();
    DMPublic = new TDMPublic();
}

void destroyDMPublic()
{
    delete DMPublic;
    DMPublic = nullptr;
}

} // namespace vestra
