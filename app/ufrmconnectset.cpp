/*
 * Turns the connection dialog's fields into connection strings and tests them. The free functions
 * map ConnectionSettings to a string: the local kind becomes an embedded file under the program's
 * data folder, and the PostgreSQL kind a host, port, user and password string. The server variant
 * swaps the database for the maintenance one. Tfrmconnectset gathers the trimmed fields and keeps
 * the server and user defaults in step with the chosen kind. On 确定 it opens a connection and, for
 * a new account set, creates the database or its tables after asking for the administrator's
 * password. Only a successful test updates CurrentConnectionString and the stored settings and
 * accepts; done() then drops the test connection.
 */
#include "ufrmconnectset.h"
#include "common/connectprofiles.h"
#include "common/password.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "ufrmadminpassword.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestra {

namespace {

// The defaults each kind offers while the user has not typed anything else.
const QString LocalServer = QStringLiteral(".");
const QString LocalUser = QStringLiteral("sa");
const QString PostgresServer = QStringLiteral("localhost");
const QString PostgresUser = QStringLiteral("postgres");
const QString PostgresMaintenanceDatabase = QStringLiteral("postgres");

} // namespace

QString localDatabaseFile(const QString &server, const QString &database)
{
    const QString dataFolder = programDataFolder();
    // An empty server or "." means the data folder itself. Any other name is resolved against it:
    // "shop" becomes a subfolder, while an absolute path stays as it is.
    const QString folder = (server.isEmpty() || server == LocalServer)
        ? dataFolder
        : QDir(dataFolder).absoluteFilePath(server);
    QString file = database;
    // Only a name without a suffix gets ".db": "mavrek" becomes "mavrek.db", while "mavrek.sqlite"
    // is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".db");
    // cleanPath removes ".." parts and doubled separators, so two spellings of the same file give
    // the same string.
    return QDir::cleanPath(QDir(folder).absoluteFilePath(file));
}

QString profileConnectionString(const ConnectionSettings &settings)
{
    if (settings.kind == DatabaseKind::Local)
        return embeddedProfileConnection(localDatabaseFile(settings.server, settings.database));
    // An address that is not understood is kept as typed: opening it says what is wrong.
    const db::ServerAddress server = db::ConnectionString::serverAddress(settings.server).value_or(db::ServerAddress{settings.server, 0});
    return postgresProfileConnection(server.host, server.port, settings.user, settings.password, settings.database);
}

QString serverConnectionString(const ConnectionSettings &settings)
{
    // For a local set, the server string is the file's own string, the same one the profile
    // stores.
    if (settings.kind == DatabaseKind::Local)
        return profileConnectionString(settings);
    // Works on a copy, so the caller's settings keep their database name.
    ConnectionSettings server = settings;
    server.database = PostgresMaintenanceDatabase;
    return profileConnectionString(server);
}

// ---------------------------------------------------------------------------

Tfrmconnectset::Tfrmconnectset(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmconnectset"));
    setWindowTitle(QStringLiteral("数据库连接设置"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto makeEdit = [this](const char *name, const QString &text) {
        auto *edit = new QLineEdit(text, this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    EdtZTMC = makeEdit("EdtZTMC", QStringLiteral("mavrek"));
    EdtZTMC->setMaxLength(50); // 100 GBK bytes in connect.ini
    cbxkind = new QComboBox(this);
    cbxkind->setObjectName(QStringLiteral("cbxkind"));
    // The kind is stored as item data, and kind() and setKind() read and look up that number
    // rather than the display text.
    cbxkind->addItem(QStringLiteral("本地数据库"), int(DatabaseKind::Local));
    cbxkind->addItem(QStringLiteral("PostgreSQL 服务器"), int(DatabaseKind::PostgreSQL));
    edtserver = makeEdit("edtserver", LocalServer);
    edtserver->setMaxLength(30);
    edtdatabase = makeEdit("edtdatabase", QStringLiteral("mavrek"));
    edtdatabase->setMaxLength(40);
    edtuser = makeEdit("edtuser", LocalUser);
    edtpassword = makeEdit("edtpassword", QString());
    edtpassword->setEchoMode(QLineEdit::Password);

    cbxkind->setToolTip(QStringLiteral("本地数据库：数据保存在本机的一个文件中，适合单机使用；\n"
                                       "PostgreSQL 服务器：多台电脑共用一个数据库。"));
    edtserver->setToolTip(QStringLiteral("本地数据库：数据文件所在的文件夹，“.”表示程序的数据文件夹；\n"
                                         "PostgreSQL 服务器：服务器地址，可写成“地址:端口”。"));
    edtdatabase->setToolTip(QStringLiteral("本地数据库：数据文件名，不存在时自动新建；\n"
                                           "PostgreSQL 服务器：数据库名称。"));

    auto *fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(9);
    fields->addRow(QStringLiteral("帐套名称"), EdtZTMC);
    fields->addRow(QStringLiteral("数据库类型"), cbxkind);
    fields->addRow(QStringLiteral("服务名称"), edtserver);
    fields->addRow(QStringLiteral("数据库"), edtdatabase);
    fields->addRow(QStringLiteral("SA"), edtuser);
    fields->addRow(QStringLiteral("密码"), edtpassword);

    btnok = new QPushButton(QStringLiteral("确定"), this);
    btnok->setObjectName(QStringLiteral("btnok"));
    btnok->setDefault(true);
    btnexit = new QPushButton(QStringLiteral("退出[&C]"), this);
    btnexit->setObjectName(QStringLiteral("btnexit"));
    btnexit->setAutoDefault(false);
    connect(btnok, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { TestConnection(); }); });
    connect(btnexit, &QPushButton::clicked, this, &Tfrmconnectset::reject);
    // Connected only after the items are added, so selecting the first item does not call
    // cbxkindChange. The constructor calls it once itself at the end.
    connect(cbxkind, &QComboBox::currentIndexChanged, this, &Tfrmconnectset::cbxkindChange);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnok);
    buttons->addWidget(btnexit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(16);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setMinimumSize(283, 281);
    resize(320, 300);
    // Applies the starting kind, local, which disables the user and password boxes.
    cbxkindChange();
}

Tfrmconnectset::~Tfrmconnectset() = default;

DatabaseKind Tfrmconnectset::kind() const
{
    return DatabaseKind(cbxkind->currentData().toInt());
}

void Tfrmconnectset::setKind(DatabaseKind kind)
{
    cbxkind->setCurrentIndex(cbxkind->findData(int(kind)));
}

// A local database has no server login: its user and password boxes rest.
// The server and user boxes follow the kind while they hold the other's default.
void Tfrmconnectset::cbxkindChange()
{
    // Example: switching to PostgreSQL with server "." and user "sa" gives "localhost" and
    // "postgres". A typed server such as "db1" stays. Switching back only undoes exactly these two
    // defaults.
    const bool local = kind() == DatabaseKind::Local;
    if (local) {
        if (edtserver->text().trimmed() == PostgresServer)
            edtserver->setText(LocalServer);
        if (edtuser->text().trimmed() == PostgresUser)
            edtuser->setText(LocalUser);
    } else {
        // An empty server also becomes localhost for PostgreSQL, because for the local kind an
        // empty server already means the data folder.
        if (edtserver->text().trimmed() == LocalServer || edtserver->text().trimmed().isEmpty())
            edtserver->setText(PostgresServer);
        if (edtuser->text().trimmed() == LocalUser)
            edtuser->setText(PostgresUser);
    }
    edtuser->setEnabled(!local);
    edtpassword->setEnabled(!local);
}

ConnectionSettings Tfrmconnectset::settings() const
{
    ConnectionSettings result;
    result.kind = kind();
    result.server = edtserver->text().trimmed();
    result.database = edtdatabase->text().trimmed();
    result.user = edtuser->text().trimmed();
    // The password is trimmed like the other fields, so spaces around it are never sent.
    result.password = edtpassword->text().trimmed();
    return result;
}

bool Tfrmconnectset::TestConnection()
{
    const ConnectionSettings fields = settings();
    const QString text = profileConnectionString(fields);
    // Drops the connection of any earlier test before making a new one.
    ADOConnection1.reset();
    bool connected = false;
    try {
        ADOConnection1 = std::make_unique<db::Connection>(text);
        connected = prepareDatabase(*ADOConnection1);
        if (!connected)
            return false; // the password was not given: stay, nothing to report
    } catch (const db::DatabaseError &) {
        // A database error while opening or preparing counts as a failed test. Other exception
        // types are not caught here.
        connected = false;
    }
    if (!connected) {
        forms::ShowInfo(QStringLiteral("连接失败，请重新设置！"));
        return false;
    }
    // Only a tested string becomes current: a failed attempt leaves the
    // values in use (and the registry) as they were.
    CurrentConnectionString = text;
    // Recorded for testedConnectionString.
    m_tested = text;
    // Both the server string and the profile string are written only after a successful test.
    settings::setLianjieServ(serverConnectionString(fields));
    accept();
    settings::setLianjie(text);
    return true;
}

namespace {

// The system start date of a new account set (xtcsb "008", yyyymmdd).
void WriteStartDate(db::Connection &connection, const QDate &date)
{
    // The date is stored as eight digits, year then month then day with leading zeros, so the
    // first of March ends in "0301".
    connection.exec(QStringLiteral("insert into xtcsb (dh, csmc, csz) values ('008', '系统启用日期', :d)"),
                    {{QStringLiteral("d"), date.toString(QStringLiteral("yyyyMMdd"))}});
}

} // namespace

bool Tfrmconnectset::prepareDatabase(db::Connection &connection)
{
    if (connection.needsCreation()) {
        // The "data source" entry of the string names the file, and its folder must exist before
        // the file can be made there.
        const QString file = db::ConnectionString::parse(connection.connectionString()).value(QStringLiteral("data source"));
        if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
            throw db::DatabaseError(QStringLiteral("数据库文件“%1”所在的文件夹不存在。").arg(file));
        const std::optional<NewAccountSet> answer = AskNewAccountSet(this);
        if (!answer)
            return false;
        // Only the hash of the password is passed to the database.
        connection.createDatabase(HashPassword(answer->password));
        WriteStartDate(connection, answer->startDate);
        // The next time the login window is shown, it fills in admin and looks that user up.
        SuggestedOperator = QStringLiteral("admin");
        return true;
    }
    connection.open();
    // A database without a single table is a new account set as well
    // (an empty PostgreSQL database made for the shop, an empty file).
    if (connection.userTables().isEmpty()) {
        const std::optional<NewAccountSet> answer = AskNewAccountSet(this);
        if (!answer)
            return false;
        // createSchema rather than createDatabase, because the database exists and is open; only
        // the tables are missing.
        connection.createSchema(HashPassword(answer->password));
        WriteStartDate(connection, answer->startDate);
        SuggestedOperator = QStringLiteral("admin");
    }
    // A database that already has tables is used as it is, with no password asked.
    return true;
}

void Tfrmconnectset::done(int result)
{
    QDialog::done(result);
    // Resetting after done() covers accept, reject and closing the window alike, so the test
    // connection does not outlive the dialog's run.
    ADOConnection1.reset();
}

} // namespace vestra
