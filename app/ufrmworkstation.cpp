/*
 * Helps a second computer use this computer's PostgreSQL account set. The dialog parses a
 * profile's connection string for database, role and server and fills three groups: what the other
 * computer needs (editable address and port), a passphrase-protected connection file to export,
 * and the server settings. The settings commands are rebuilt by updateAdvice whenever the network
 * or port text changes. CheckServer runs once from the constructor and asks the server its
 * listen_addresses to choose the explanation text. ImportConnectionFile is the other computer's
 * side: it reads such a file with its passphrase, tests the connection and adds the profile to
 * connect.ini as the default.
 */
#include "ufrmworkstation.h"
#include "common/connectionfile.h"
#include "common/workstationaccess.h"
#include "platform/db/connection.h"
#include "platform/forms/filechooser.h"
#include "platform/forms/messages.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QVBoxLayout>

namespace vestra {

namespace {

// Used when the profile's data source gives port 0, and when the port field is empty or not a
// number on export.
constexpr int DefaultPort = 5432;
constexpr int ConnectionFieldBytes = 250; // a connect.ini record's connection field

// The profile's server; its port, when it names none, is the server's default.
db::ServerAddress addressOf(const QString &connectionString)
{
    // When serverAddress cannot split the data source, the whole data source becomes the host with
    // port 0, and any port 0 becomes 5432. Example: if the split of dbhost fails, the result is
    // dbhost:5432.
    const QString source = db::ConnectionString::parse(connectionString).value(QStringLiteral("data source"));
    db::ServerAddress result = db::ConnectionString::serverAddress(source).value_or(db::ServerAddress{source, 0});
    if (result.port == 0)
        result.port = DefaultPort;
    return result;
}

// The address this computer has on the shop's network, with its prefix.
std::optional<NetworkAddress> shopAddress(const QString &host)
{
    // Prefers the local address equal to the profile's host, otherwise the first local address;
    // nullopt only when there is no local address at all.
    const QList<NetworkAddress> addresses = localNetworkAddresses();
    for (const NetworkAddress &a : addresses) {
        if (a.address == host)
            return a;
    }
    if (!addresses.isEmpty())
        return addresses.constFirst();
    return std::nullopt;
}

QLabel *wrappedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

Tfrmworkstation::Tfrmworkstation(const ConnectProfile &profile, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmworkstation"));
    setWindowTitle(QStringLiteral("增加工作站"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_connection = profile.connectionString();
    m_accountSet = profile.accountSetName;
    const QMap<QString, QString> keys = db::ConnectionString::parse(m_connection);
    // The keys are those of the connection string itself: initial catalog gives the database, user
    // id the role.
    m_database = keys.value(QStringLiteral("initial catalog"));
    m_role = keys.value(QStringLiteral("user id"));
    const db::ServerAddress server = addressOf(m_connection);
    // "localhost" reaches only this computer: offer its address in the shop.
    const std::optional<NetworkAddress> here = shopAddress(server.host);
    const QString address = isLocalOnlyHost(server.host) && here ? here->address : server.host;

    // What the other computer needs.
    auto *needs = new QGroupBox(QStringLiteral("第二台电脑需要的信息"), this);
    lblAccountSet = new QLabel(m_accountSet, needs);
    lblAccountSet->setObjectName(QStringLiteral("lblAccountSet"));
    edtaddress = new QLineEdit(address, needs);
    edtaddress->setObjectName(QStringLiteral("edtaddress"));
    edtaddress->setToolTip(QStringLiteral("其他电脑连接本服务器时用的地址：本机在店内网络中的 IP 地址或电脑名。"));
    edtport = new QLineEdit(QString::number(server.port), needs);
    edtport->setObjectName(QStringLiteral("edtport"));
    // Limits typed ports to 1–65535, but the field can still be left empty; writeFile then uses
    // 5432.
    edtport->setValidator(new QIntValidator(1, 65535, edtport));
    edtport->setMaximumWidth(70);
    lblDatabase = new QLabel(QStringLiteral("%1（数据库用户 %2）").arg(m_database, m_role), needs);
    lblDatabase->setObjectName(QStringLiteral("lblDatabase"));
    auto *addressRow = new QHBoxLayout;
    addressRow->addWidget(edtaddress, 1);
    addressRow->addWidget(new QLabel(QStringLiteral("端口"), needs));
    addressRow->addWidget(edtport);
    auto *needsForm = new QFormLayout(needs);
    needsForm->addRow(QStringLiteral("帐套名称"), lblAccountSet);
    needsForm->addRow(QStringLiteral("服务器地址"), addressRow);
    needsForm->addRow(QStringLiteral("数据库"), lblDatabase);

    // The connection file.
    auto *file = new QGroupBox(QStringLiteral("导出连接文件（含数据库密码，用口令保护）"), this);
    edtpassphrase = new QLineEdit(file);
    edtpassphrase->setObjectName(QStringLiteral("edtpassphrase"));
    edtpassphrase->setEchoMode(QLineEdit::Password);
    edtconfirm = new QLineEdit(file);
    edtconfirm->setObjectName(QStringLiteral("edtconfirm"));
    edtconfirm->setEchoMode(QLineEdit::Password);
    BtnExport = new QPushButton(QStringLiteral("导出连接文件[&X]..."), file);
    BtnExport->setObjectName(QStringLiteral("BtnExport"));
    auto *fileForm = new QFormLayout(file);
    fileForm->addRow(QStringLiteral("口令"), edtpassphrase);
    fileForm->addRow(QStringLiteral("再输一次"), edtconfirm);
    fileForm->addRow(QString(), BtnExport);
    fileForm->addRow(wrappedLabel(QStringLiteral("口令至少8个字符。请把连接文件和口令分开交给第二台电脑（例如文件用U盘拷过去，"
                                                 "口令当面告诉）。在第二台电脑上安装本软件后，在“选择服务器连接”窗口按“导入”，"
                                                 "选这个文件并输入口令即可。"),
                                  file));

    // The server's side.
    auto *access = new QGroupBox(QStringLiteral("服务器设置：允许店内其他电脑连接"), this);
    lblServer = wrappedLabel(QString(), access);
    lblServer->setObjectName(QStringLiteral("lblServer"));
    // Starts from this computer's own network when an address was found; otherwise empty, which
    // makes updateAdvice ask for it.
    edtnetwork = new QLineEdit(here ? networkOf(here->address, here->prefixLength) : QString(), access);
    edtnetwork->setObjectName(QStringLiteral("edtnetwork"));
    edtnetwork->setToolTip(QStringLiteral("店内网络，写成“网络地址/位数”，例如 192.168.1.0/24。"));
    memoCommands = new QPlainTextEdit(access);
    memoCommands->setObjectName(QStringLiteral("memoCommands"));
    memoCommands->setReadOnly(true);
    memoCommands->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoCommands->setMinimumHeight(170);
    memoCommands->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    BtnCopy = new QPushButton(QStringLiteral("复制命令[&C]"), access);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    auto *networkRow = new QHBoxLayout;
    networkRow->addWidget(new QLabel(QStringLiteral("本店网络"), access));
    networkRow->addWidget(edtnetwork, 1);
    networkRow->addWidget(BtnCopy);
    auto *accessLayout = new QVBoxLayout(access);
    accessLayout->addWidget(lblServer);
    accessLayout->addLayout(networkRow);
    accessLayout->addWidget(memoCommands, 1);
    lblRoot = wrappedLabel(QString(), access);
    accessLayout->addWidget(lblRoot);

    BtnClose = new QPushButton(QStringLiteral("关闭[&E]"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    // No button is auto-default, so Enter in a text field neither exports, copies nor closes the
    // dialog.
    BtnClose->setAutoDefault(false);
    BtnExport->setAutoDefault(false);
    BtnCopy->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(needs);
    layout->addWidget(file);
    layout->addWidget(access, 1);
    layout->addLayout(buttons);

    connect(BtnExport, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnExportClick(); }); });
    connect(BtnCopy, &QPushButton::clicked, this, [this] { BtnCopyClick(); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Edits in either field rebuild the commands and the port note at once.
    connect(edtnetwork, &QLineEdit::textChanged, this, [this] { updateAdvice(); });
    connect(edtport, &QLineEdit::textChanged, this, [this] { updateAdvice(); });

    resize(820, 680);
    // Called last, after lblServer, memoCommands and lblRoot exist, because showServerState and
    // updateAdvice fill them.
    CheckServer();
}

void Tfrmworkstation::CheckServer()
{
    QString listen;
    QString problem;
    // A failed open or query leaves listen empty and keeps the error text as problem; a query with
    // no row leaves both empty.
    try {
        db::Connection connection(m_connection);
        connection.open();
        QSqlQuery q = connection.execNative(QStringLiteral("show listen_addresses"));
        if (q.next())
            listen = q.value(0).toString();
    } catch (const db::DatabaseError &e) {
        problem = e.message();
    }
    showServerState(listen, problem);
}

void Tfrmworkstation::showServerState(const QString &listen, const QString &problem)
{
    QString text;
    // Three cases, checked in order: no connection, a server already listening on the network, or
    // one listening only locally.
    if (!problem.isEmpty())
        text = QStringLiteral("现在连不上数据库服务器（%1）。服务器启动后，按下面的命令设置。").arg(problem);
    else if (listensOnNetwork(listen))
        text = QStringLiteral("服务器已在网络上接受连接（listen_addresses = '%1'）。"
                              "只需确认 pg_hba.conf 里有下面列出的那一行。").arg(listen);
    else
        text = QStringLiteral("服务器现在只接受本机的连接（listen_addresses = '%1'），其他电脑连不上。"
                              "请执行下面的命令：让服务器在网络上接受连接，并允许本店网络用密码登录这个数据库。").arg(listen);
    lblServer->setText(text);
    // showServerState always ends here, so the command box is filled when the window first appears
    // too.
    updateAdvice();
}

void Tfrmworkstation::updateAdvice()
{
    // The port in this note is the field's trimmed text as typed, not a checked number.
    lblRoot->setText(QStringLiteral("这两个设置文件属于系统管理员，本软件无权修改。请在服务器电脑的终端中执行上面的命令"
                                    "（会要求输入系统管理员密码）；开着防火墙时，还要允许本店网络访问端口 %1。")
                         .arg(edtport->text().trimmed()));
    QString network = edtnetwork->text().trimmed();
    const qsizetype slash = network.indexOf(QLatin1Char('/'));
    const QString normal = slash > 0 ? networkOf(network.left(slash), network.mid(slash + 1).toInt()) : QString();
    if (normal.isEmpty()) {
        memoCommands->setPlainText(QStringLiteral("请在“本店网络”中填写店内网络，例如 192.168.1.0/24。"));
        return;
    }
    // The advice uses the normalised network, not the text as typed.
    const ServerAccessAdvice advice = serverAccessAdvice(m_database, m_role, normal);
    memoCommands->setPlainText(QStringLiteral("# postgresql.conf：\n#   %1\n# pg_hba.conf 加一行：\n#   %2\n\n%3")
                                   .arg(advice.listenSetting, advice.hbaLine, advice.commands));
}

void Tfrmworkstation::BtnCopyClick()
{
    QApplication::clipboard()->setText(memoCommands->toPlainText());
}

void Tfrmworkstation::BtnExportClick()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(this, QStringLiteral("保存连接文件"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({ConnectionFile::nameFilter()});
    dialog.setDefaultSuffix(ConnectionFile::suffix());
    dialog.setDirectory(folder);
    dialog.selectFile(m_accountSet + QLatin1Char('.') + ConnectionFile::suffix());
    // The save dialog is prepared first, in the Documents folder with the account set name as file
    // name, but is shown only after every check has passed.
    if (!checkBeforeExport())
        return;
    // Cancelling or choosing no file ends the export without a message.
    if (forms::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    writeFile(dialog.selectedFiles().constFirst());
}

bool Tfrmworkstation::checkBeforeExport()
{
    // Checks run in field order: passphrase length (QString size, in UTF-16 units), repeat,
    // address, then a local-only address; each failure puts focus on the field to fix.
    if (edtpassphrase->text().size() < ConnectionFile::MinimumPassphraseLength) {
        forms::ShowInfo(QStringLiteral("口令至少要%1个字符。").arg(ConnectionFile::MinimumPassphraseLength));
        edtpassphrase->setFocus();
        return false;
    }
    if (edtconfirm->text() != edtpassphrase->text()) {
        forms::ShowInfo(QStringLiteral("两次输入的口令不一致，请重新输入。"));
        // A mismatch clears only the repeat field, so the first entry is kept.
        edtconfirm->clear();
        edtconfirm->setFocus();
        return false;
    }
    const QString host = edtaddress->text().trimmed();
    if (host.isEmpty()) {
        forms::ShowInfo(QStringLiteral("请填写服务器地址：本机在店内网络中的地址（例如 192.168.1.10）。"));
        edtaddress->setFocus();
        return false;
    }
    // Other computers cannot reach "localhost"; only this one (a second
    // profile here, a tunnel) can use such a file.
    if (isLocalOnlyHost(host)
        && !forms::confirm(QStringLiteral("服务器地址“%1”只在本机有效，其他电脑用这个连接文件连不上服务器。\n"
                                          "应填写本机在店内网络中的地址（例如 192.168.1.10）。仍然用这个地址吗？").arg(host))) {
        edtaddress->setFocus();
        return false;
    }
    return true;
}

bool Tfrmworkstation::ExportTo(const QString &path)
{
    // The same checks as the button but without the save dialog; a failed check returns false
    // before any file is written.
    return checkBeforeExport() && writeFile(path);
}

bool Tfrmworkstation::writeFile(const QString &path)
{
    const QMap<QString, QString> keys = db::ConnectionString::parse(m_connection);
    const int port = edtport->text().toInt();
    // The exported string is rebuilt from the edited address and port with the role, the database
    // and the profile's own password, so the file carries the address the other computer must use;
    // a port field reading 0 or nothing gives 5432.
    const QString connection = db::ConnectionString::postgres(edtaddress->text().trimmed(), port > 0 ? port : DefaultPort,
                                                              m_role, keys.value(QStringLiteral("password")), m_database);
    QString error;
    // The file holds the account set name and connection string, written with the passphrase; on
    // failure error carries the reason shown to the user.
    if (!ConnectionFile::write(path, {m_accountSet, connection}, edtpassphrase->text(), &error)) {
        forms::ShowInfo(QStringLiteral("连接文件“%1”保存失败：%2").arg(QDir::toNativeSeparators(path), error));
        return false;
    }
    forms::ShowInfo(QStringLiteral("连接文件已保存到：\n%1\n\n请把它和口令分开交给第二台电脑。").arg(QDir::toNativeSeparators(path)));
    return true;
}

// ---------------------------------------------------------------------------

std::optional<ConnectProfile> ImportConnectionFile(QWidget *parent)
{
    const QString path = forms::chooseFileToOpen(parent, QStringLiteral("选择连接文件"),
                                                 {ConnectionFile::nameFilter(), QStringLiteral("所有文件 (*)")});
    // An empty path means the file choice was cancelled.
    if (path.isEmpty())
        return std::nullopt;
    QInputDialog ask(parent);
    ask.setObjectName(QStringLiteral("frmpassphrase"));
    ask.setWindowTitle(QStringLiteral("导入连接文件"));
    ask.setLabelText(QStringLiteral("连接文件：%1\n请输入导出这个连接文件时设置的口令：").arg(QFileInfo(path).fileName()));
    ask.setMinimumWidth(400);
    ask.setTextEchoMode(QLineEdit::Password);
    ask.setOkButtonText(QStringLiteral("确定"));
    ask.setCancelButtonText(QStringLiteral("取消"));
    if (forms::execModal(ask) != QDialog::Accepted)
        return std::nullopt;

    const ConnectionFile::Opened opened = ConnectionFile::read(path, ask.textValue());
    // Any read error is shown with ConnectionFile's own text, and nothing is stored.
    if (opened.error != ConnectionFile::Error::None) {
        forms::ShowInfo(ConnectionFile::errorText(opened.error));
        return std::nullopt;
    }
    const ConnectionFileContent &content = opened.content;
    QStringEncoder gbk("GBK");
    // Measured in GBK bytes against the 250-byte connect.ini field: ASCII takes one byte per
    // character and a Chinese character two, so 100 Chinese plus 60 ASCII characters need 260
    // bytes and are refused.
    if (QByteArray(gbk.encode(content.connectionString)).size() > ConnectionFieldBytes) {
        forms::ShowInfo(QStringLiteral("连接文件中的连接设置太长，无法保存。"));
        return std::nullopt;
    }
    const ConnectProfile profile = serverProfile(content.accountSetName, content.connectionString);
    // A failed test connection does not stop the import by itself: the user may still keep the
    // profile, for example while the server computer is off.
    try {
        db::Connection connection(content.connectionString);
        connection.open();
    } catch (const db::DatabaseError &e) {
        if (!forms::confirm(QStringLiteral("现在连不上数据库服务器 %1：\n%2\n\n请确认服务器电脑已开机，并已允许本店网络连接"
                                           "（见服务器电脑上的“增加工作站”窗口）。\n仍然保存这个帐套吗？")
                                .arg(profile.serverName, e.message())))
            return std::nullopt;
    }
    // Only a failed write to connect.ini stops here, and then no profile is returned.
    if (!ConnectProfileFile().addAsDefault(profile)) {
        forms::ShowInfo(QStringLiteral("文件connect.ini不能打开！"));
        return std::nullopt;
    }
    forms::ShowInfo(QStringLiteral("已导入帐套“%1”（服务器 %2，数据库 %3），并设为默认帐套。")
                        .arg(profile.accountSetName, profile.serverName, profile.databaseName));
    // BtnImportClick uses only whether a profile came back, then reloads its list from
    // connect.ini.
    return profile;
}

} // namespace vestra
