// The setup file: its appended archive as another reader sees it, the
// command-line installation into a private home (files, shortcuts, profile,
// the program opening on the database), a second run over the first, the
// PostgreSQL installation with its generated role password (also by the
// installer's advised role, with a second workstation joining), and the window.
#include "app/ufrmbegin.h"
#include "app/ufrmlogin.h"
#include "app/ufrmworkstation.h"
#include "common/connectionfile.h"
#include "common/connectprofiles.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/db/connection.h"
#include "platform/db/password.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "setup/installarchive.h"
#include "setup/setupinstaller.h"
#include "setup/usetupkitfrm.h"
#include "tests/support/shareddatamodule.h"
#include "tests/support/stockdocuments.h"
#include "tests/support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace vestra;
using namespace vestra::setupkit;

namespace {

const QString kSetupFile = QStringLiteral(VESTRA_SETUPKIT_PATH);
const QString kSource = QStringLiteral(VESTRA_SOURCE_DIR);
const QString kBundle = QStringLiteral(VESTRA_BUNDLE_DIR);
const QString kSystemLibraries = QStringLiteral(VESTRA_SYSTEM_LIBRARIES);

struct Run {
    int exitCode = -1;
    QString output;
};

// A private home for the installation's shortcuts.
QProcessEnvironment homeEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

Run runProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
               const QByteArray &input = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(300000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

Run runSetup(const QStringList &arguments, const QString &home, const QByteArray &input = {})
{
    return runProgram(kSetupFile, arguments, homeEnvironment(home), input);
}

// The entries of a folder as the archive lists them: files sorted, each
// preceded by its folders' entries; under `prefix` or at the top.
QStringList folderEntries(const QString &prefix, const QString &folder, const QStringList &filters = {})
{
    const QString base = prefix.isEmpty() ? QString() : prefix + QLatin1Char('/');
    QStringList entries;
    if (!prefix.isEmpty())
        entries += base;
    QStringList files;
    QDirIterator it(folder, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files += QDir(folder).relativeFilePath(it.next());
    files.sort();
    for (const QString &file : files) {
        const QStringList parts = file.split(QLatin1Char('/'));
        for (qsizetype depth = 1; depth < parts.size(); ++depth) {
            const QString level = base + parts.mid(0, depth).join(QLatin1Char('/')) + QLatin1Char('/');
            if (!entries.contains(level))
                entries += level;
        }
        entries += base + file;
    }
    return entries;
}

// The entries the archive must hold, from the sources it was built of.
QStringList expectedEntries()
{
    QStringList entries{QStringLiteral("Data/"), shippedDatabaseEntry()};
    entries += folderEntries(QStringLiteral("reports"), kSource + QStringLiteral("/reports/templates"), {QStringLiteral("*.vrpt")});
    entries += programFileName();
    entries += folderEntries(guideFolderName(), kSource + QStringLiteral("/guide"));
    entries += {QStringLiteral("icons/"), QStringLiteral("icons/vestra.svg"), QStringLiteral("icons/guide.svg")};
    entries += folderEntries(QString(), kBundle);
    return entries;
}

// What an installation holds: all but the setup window's own files.
QStringList installedEntries()
{
    QStringList entries = expectedEntries();
    entries.removeIf([](const QString &entry) { return isSetupOnlyEntry(entry); });
    return entries;
}

// Runs a command in a private mount namespace (unshare -rm): through the
// script that shows only a plain desktop's libraries, or through a shell
// line given the command as "$@". Empty when namespaces are not available.
QStringList inNamespace(const QStringList &command, const QString &scratch)
{
    return QStringList{QStringLiteral("-rm"), QStringLiteral("sh"), kSource + QStringLiteral("/tests/setup/without-system-qt.sh"),
                       kSystemLibraries, scratch} + command;
}

bool namespacesAvailable()
{
    QProcess unshare;
    unshare.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    return unshare.waitForFinished(10000) && unshare.exitStatus() == QProcess::NormalExit && unshare.exitCode() == 0;
}

bool readableByOthers(const QString &file)
{
    return QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                       | QFileDevice::WriteOther);
}

std::optional<ConnectProfile> defaultProfile(const QString &folder)
{
    return ConnectProfileFile::firstDefault(ConnectProfileFile(folder + QStringLiteral("/connect.ini")).load().profiles);
}

// A program started (through `command`, whose last word is the program) in
// its folder: whether it opened the database file and was still running
// then (waiting at its login window: the start-up connects, then asks), the
// libraries it had loaded, and what it printed.
struct Started {
    bool opened = false;
    QString maps;
    QString output;
};

Started startUntilOpened(const QStringList &command, const QString &databaseFile, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QFileInfo(command.last()).absolutePath());
    process.start(command.first(), command.mid(1));
    Started started;
    if (!process.waitForStarted())
        return started;
    const QString wanted = QFileInfo(databaseFile).canonicalFilePath();
    bool opened = false;
    QDeadlineTimer deadline(60000);
    while (!opened && !deadline.hasExpired() && process.state() == QProcess::Running) {
        QDirIterator fds(QStringLiteral("/proc/%1/fd").arg(process.processId()), QDir::System | QDir::Files);
        while (fds.hasNext())
            if (QFileInfo(fds.next()).symLinkTarget() == wanted)
                opened = true;
        if (!opened)
            process.waitForFinished(200);
    }
    if (opened && process.state() == QProcess::Running) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
        if (maps.open(QIODevice::ReadOnly))
            started.maps = QString::fromUtf8(maps.readAll());
        started.opened = process.state() == QProcess::Running;
    }
    process.kill();
    process.waitForFinished();
    started.output = QString::fromUtf8(process.readAll());
    return started;
}

// The program of the installation, started as the shortcut starts it.
bool programOpensOn(const QString &program, const QString &databaseFile, const QString &home)
{
    QProcessEnvironment env = homeEnvironment(home);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return startUntilOpened({program}, databaseFile, env).opened;
}

// The start-up of the installed program, in this process: the splash opens
// the default profile of the installation's connect.ini, and admin signs in;
// `signedIn` then works in the program before it closes.
void startsAndSignsIn(const QString &folder, const QString &password, const std::function<void()> &signedIn = {})
{
    overrideProgramDataFolder(folder);
    QTemporaryDir registryFolder;
    settings::ScopedRegistryFile registry(registryFolder.filePath(QStringLiteral("registry.ini")));
    const auto restore = qScopeGuard([] {
        overrideProgramDataFolder(QString());
        destroyDMPublic();
    });
    test::resetRunTimeValues();
    forms::MessageScript script;
    script.onModal([](QDialog &splash) { QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 30000); });
    TfrmBegin splash;
    forms::execModal(splash);
    QVERIFY2(ConnectedOK, qPrintable(script.texts().join(QLatin1Char('\n'))));
    QCOMPARE(script.modalRuns().size(), 1); // no profile window: the profile worked
    Tfrmlogin login;
    login.show();
    login.edtuserno->setText(QStringLiteral("admin"));
    login.edtPassword->setText(password);
    login.btnconfirm->click();
    QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(QLatin1Char('\n'))));
    QCOMPARE(CurrentUserNo, QStringLiteral("admin"));
    if (signedIn)
        signedIn();
}

// A number the signed-in program's database answers.
QVariant askDatabase(const QString &sql)
{
    QSqlQuery q = DMPublic->ADCNN->exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

// Whether PostgreSQL stored exactly this password for the role (SCRAM or md5).
bool serverKeepsPassword(const QString &storedForm, const QString &role, const QString &password)
{
    if (storedForm.startsWith(QLatin1String("md5")))
        return storedForm.mid(3) == QString::fromLatin1(QCryptographicHash::hash((password + role).toUtf8(), QCryptographicHash::Md5).toHex());
    // SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>
    static const QRegularExpression form(QStringLiteral("^SCRAM-SHA-256\\$(\\d+):([^$]+)\\$([^:]+):(.+)$"));
    const QRegularExpressionMatch m = form.match(storedForm);
    if (!m.hasMatch())
        return false;
    // PBKDF2-HMAC-SHA-256, one block.
    const QByteArray key = password.toUtf8();
    QByteArray block = QMessageAuthenticationCode::hash(QByteArray::fromBase64(m.captured(2).toLatin1()) + QByteArray("\0\0\0\1", 4),
                                                        key, QCryptographicHash::Sha256);
    QByteArray salted = block;
    for (int i = 1; i < m.captured(1).toInt(); ++i) {
        block = QMessageAuthenticationCode::hash(block, key, QCryptographicHash::Sha256);
        for (int b = 0; b < salted.size(); ++b)
            salted[b] = char(salted[b] ^ block[b]);
    }
    const QByteArray clientKey = QMessageAuthenticationCode::hash("Client Key", salted, QCryptographicHash::Sha256);
    return QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256).toBase64() == m.captured(3).toLatin1();
}

} // namespace

class TestSetupkit : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFileInfo(kSetupFile).isExecutable());
        // Shortcuts the window makes in this process land in a private home.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
    }

    // Another reader (Python's zipfile) opens the setup program itself as
    // the archive: offsets from the start of the file, GBK names without the
    // UTF-8 flag, every checksum right, exactly the expected entries.
    void archiveReadByAnotherReader()
    {
        QProcess python;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
        python.setProcessEnvironment(env);
        python.start(QStringLiteral("python3"), {kSource + QStringLiteral("/tests/setup/zipcheck.py"), kSetupFile});
        QVERIFY(python.waitForFinished(120000));
        const QString errors = QString::fromUtf8(python.readAllStandardError());
        QVERIFY2(python.exitCode() == 0, qPrintable(errors));
        const QStringList names = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(names, expectedEntries());

        InstallArchive archive;
        QVERIFY2(archive.open(kSetupFile), qPrintable(archive.errorString()));
        QCOMPARE(archive.entries().size(), names.size());
    }

    // A crafted archive naming a file outside the folder is refused whole.
    void unsafeArchiveNamesRefused()
    {
        QCOMPARE(isSafeEntryName(QStringLiteral("reports/a.vrpt")), true);
        QCOMPARE(isSafeEntryName(QStringLiteral("衡衣/说明.html")), true);
        for (const char *name : {"../evil", "a/../../evil", "/etc/passwd", "a\\b", "a//b", "./a", ""})
            QVERIFY2(!isSafeEntryName(QString::fromUtf8(name)), name);
        QTemporaryDir dir;
        const QString crafted = dir.filePath(QStringLiteral("crafted"));
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                                     "z.writestr('ok.txt','x'); z.writestr('../escape.txt','x'); z.close()"),
                      crafted});
        QVERIFY(python.waitForFinished() && python.exitCode() == 0);
        InstallArchive archive;
        QVERIFY(!archive.open(crafted));
        InstallArchive none;
        QVERIFY(!none.open(QStringLiteral(VESTRA_SETUP_STUB_PATH))); // the setup without its archive
    }

    void folderRule()
    {
        QCOMPARE(installationFolderFor(QStringLiteral("/")), QStringLiteral("/衡衣服装鞋业管理软件"));
        QCOMPARE(installationFolderFor(QStringLiteral("/home/shop")), QStringLiteral("/home/shop/衡衣服装鞋业管理软件"));
        QCOMPARE(installationFolderFor(QStringLiteral("/home/shop/")), QStringLiteral("/home/shop/衡衣服装鞋业管理软件"));
        QCOMPARE(quotedExecArgument(QStringLiteral("/opt/v/run")), QStringLiteral("/opt/v/run"));
        QCOMPARE(quotedExecArgument(QStringLiteral("/home/a b/$x\"%")), QStringLiteral("\"/home/a b/\\$x\\\"%%\""));
    }

    // An installation that cannot finish says why in words of its own and
    // leaves no launcher to a program without its database.
    void stopsWithoutLaunchers()
    {
        QTemporaryDir home;
        const QString launcher = home.filePath(QStringLiteral("Desktop/衡衣服装鞋业管理软件.desktop"));
        struct Case {
            const char *name;
            QString folder;
            QStringList extra;
            QString says;
        };
        const QList<Case> cases{
            // /proc/self is a folder even root cannot make files in.
            {"read-only folder", QStringLiteral("/proc/self/") + programFolderName(),
             {QStringLiteral("--admin-password"), QStringLiteral("pw")}, QStringLiteral("这个文件夹不能写入")},
            // No terminal and no password given: the prompt ends its line
            // before the reason is told.
            {"no administrator password", home.filePath(programFolderName()), {}, QStringLiteral("\n没有设置管理员密码")},
        };
        for (const Case &c : cases) {
            const Run run = runSetup(QStringList{QStringLiteral("--folder"), c.folder, QStringLiteral("--no-start")} + c.extra,
                                     home.path());
            QVERIFY2(run.exitCode == 1, c.name);
            QVERIFY2(run.output.contains(c.says), qPrintable(QString::fromLatin1(c.name) + QLatin1Char('\n') + run.output));
            QVERIFY2(!run.output.contains(QStringLiteral("Unknown error")), c.name);
            QVERIFY2(!QFileInfo::exists(launcher), c.name);
        }
    }

    // The command line into a fresh home: files with their Chinese names,
    // valid shortcuts, a private profile pointing at the private database,
    // and the program opening on it. A second run asks before overwriting
    // and never touches the shop's database.
    void installsFromTheCommandLine()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("店铺 软件/") + programFolderName());
        const Run refused = runSetup({QStringLiteral("--folder"), QString(), QStringLiteral("--no-start")}, home.path());
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.output.contains(QStringLiteral("请选择软件安装目录")), qPrintable(refused.output));

        const Run first = runSetup({QStringLiteral("--folder"), folder, QStringLiteral("--no-start"),
                                    QStringLiteral("--admin-password"), QStringLiteral("开店1")},
                                   home.path());
        QVERIFY2(first.exitCode == 0, qPrintable(first.output));
        const QStringList statuses{QStringLiteral("正在初始化安装，请稍等......"),
                                   QStringLiteral("正在附加服装鞋业数据库，请稍等......"),
                                   QStringLiteral("已成功附加服装鞋业数据库，请稍等......"),
                                   QStringLiteral("正在设置快捷方式，请稍等......"),
                                   QStringLiteral("已成功安装了衡衣服装鞋业管理软件！")};
        QCOMPARE(first.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts), statuses);
        for (const QString &entry : installedEntries())
            QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + entry), qPrintable(entry));
        QVERIFY(QFileInfo(folder + QLatin1Char('/') + programFileName()).isExecutable());
        const QString database = folder + QLatin1Char('/') + shippedDatabaseEntry();
        QVERIFY(!readableByOthers(database));
        QVERIFY(!readableByOthers(folder + QStringLiteral("/connect.ini")));

        const QStringList shortcuts{home.filePath(QStringLiteral("Desktop/衡衣服装鞋业管理软件.desktop")),
                                    home.filePath(QStringLiteral("Desktop/衡衣服装鞋业进销存管理软件操作手册.desktop")),
                                    home.filePath(QStringLiteral(".local/share/applications/vestra.desktop")),
                                    home.filePath(QStringLiteral(".local/share/applications/vestra-guide.desktop"))};
        for (const QString &shortcut : shortcuts) {
            QVERIFY2(QFileInfo::exists(shortcut), qPrintable(shortcut));
            const Run valid = runProgram(QStringLiteral("desktop-file-validate"), {shortcut}, QProcessEnvironment::systemEnvironment());
            QVERIFY2(valid.exitCode == 0 && valid.output.trimmed().isEmpty(), qPrintable(shortcut + QLatin1Char('\n') + valid.output));
        }
        QFile guideShortcut(shortcuts.at(1));
        QVERIFY(guideShortcut.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(guideShortcut.readAll()).contains(guideFolderName() + QStringLiteral("/index.html")));

        const auto profile = defaultProfile(folder);
        QVERIFY(profile);
        QCOMPARE(profile->connectionString(), db::ConnectionString::sqlite(database));
        QVERIFY(programOpensOn(folder + QLatin1Char('/') + programFileName(), database, home.path()));
        startsAndSignsIn(folder, QStringLiteral("开店1"));
        if (QTest::currentTestFailed())
            return;

        // The shop works; then the setup runs again over the installation.
        {
            db::Connection shop(profile->connectionString());
            shop.open();
            shop.exec(QStringLiteral("insert into ygda(dh,mc,flag) values('0001','店员',1)"));
        }
        const QStringList templates = QDir(folder + QStringLiteral("/reports")).entryList(QDir::Files);
        for (const QString &t : templates) {
            QFile f(folder + QStringLiteral("/reports/") + t);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("changed");
        }
        const Run second = runSetup({QStringLiteral("--folder"), folder, QStringLiteral("--no-start")}, home.path(),
                                    "y\nk\n");
        QVERIFY2(second.exitCode == 0, qPrintable(second.output));
        QCOMPARE(second.output.count(QStringLiteral("是否覆盖")), 2);
        QVERIFY(!second.output.contains(QStringLiteral("Mavrek.db")));
        int restored = 0;
        for (const QString &t : templates)
            restored += QFileInfo(folder + QStringLiteral("/reports/") + t).size() > 7 ? 1 : 0;
        QCOMPARE(restored, 1); // the one answered "y"; "k" kept the rest
        db::Connection shop(profile->connectionString());
        shop.open();
        QSqlQuery q = shop.exec(QStringLiteral("select count(*) from ygda where dh='0001'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(ConnectProfileFile(folder + QStringLiteral("/connect.ini")).load().profiles.size(), 1);
    }

    // A desktop without Qt: in a private mount namespace only the libraries
    // of a plain Debian desktop are visible (no Qt, no Qt plugins, none of
    // the libraries Qt pulls in). The build's own setup window cannot start
    // there; the setup file installs, leaves no temporary files, and the
    // installed program opens its database and waits at its login window
    // with the installation's Qt, on an X display when one can be started.
    void installsWithoutSystemQt()
    {
        if (!namespacesAvailable())
            QSKIP("unshare -rm does not work here: user and mount namespaces are needed to hide the system's Qt");
        QTemporaryDir home;
        QProcessEnvironment env = homeEnvironment(home.path());
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("tmp")));
        const auto hidden = [&](const QStringList &command, const QString &scratch) {
            return runProgram(QStringLiteral("unshare"), inNamespace(command, home.filePath(scratch)), env);
        };
        const Run stub = hidden({QStringLiteral(VESTRA_SETUP_STUB_PATH), QStringLiteral("--help")}, QStringLiteral("s1"));
        QVERIFY2(stub.exitCode == 127 && stub.output.contains(QStringLiteral("error while loading shared libraries")),
                 qPrintable(stub.output));

        const QString folder = home.filePath(programFolderName());
        const Run install = hidden({kSetupFile, QStringLiteral("--folder"), folder, QStringLiteral("--no-start"),
                                    QStringLiteral("--admin-password"), QStringLiteral("pw")},
                                   QStringLiteral("s2"));
        QVERIFY2(install.exitCode == 0, qPrintable(install.output));
        for (const QString &entry : installedEntries())
            QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + entry), qPrintable(entry));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/setup")));
        QCOMPARE(QDir(home.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        QProcess xvfb;
        QString platform = QStringLiteral("offscreen");
        if (!QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
            if (xvfb.waitForStarted() && xvfb.waitForReadyRead(20000)) {
                env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(xvfb.readLine().trimmed()));
                platform = QStringLiteral("xcb");
            }
        }
        const auto stopX = qScopeGuard([&] {
            xvfb.kill();
            xvfb.waitForFinished();
        });
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        const QString program = folder + QLatin1Char('/') + programFileName();
        const Started started = startUntilOpened(QStringList{QStringLiteral("unshare")} + inNamespace({program}, home.filePath(QStringLiteral("s3"))),
                                                 folder + QLatin1Char('/') + shippedDatabaseEntry(), env);
        QVERIFY2(started.opened, qPrintable(started.output));
        for (const QString &library : {QStringLiteral("/lib/libQt6Core.so.6"), QStringLiteral("/lib/libQt6Widgets.so.6"),
                                       QStringLiteral("/plugins/platforms/libq%1.so").arg(platform),
                                       QStringLiteral("/plugins/sqldrivers/libqsqlite.so")})
            QVERIFY2(started.maps.contains(folder + library), qPrintable(library));
    }

    // A damaged setup file (a flipped byte in the setup window it carries,
    // or its end cut off) says so and leaves no temporary files behind.
    void damagedSetupFileRefused()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("tmp")));
        QProcessEnvironment env = homeEnvironment(home.path());
        env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
        const QString flipped = home.filePath(QStringLiteral("flipped"));
        const QString cut = home.filePath(QStringLiteral("cut"));
        QVERIFY(QFile::copy(kSetupFile, flipped) && QFile::copy(kSetupFile, cut));
        const Run python = runProgram(QStringLiteral("python3"),
                                      {QStringLiteral("-c"),
                                       QStringLiteral("import sys, zipfile\n"
                                                      "info = zipfile.ZipFile(sys.argv[1]).getinfo('setup/vestra-setup')\n"
                                                      "with open(sys.argv[1], 'r+b') as f:\n"
                                                      "    f.seek(info.header_offset + 30 + len(info.filename) + len(info.extra) + 4096)\n"
                                                      "    b = f.read(1); f.seek(-1, 1); f.write(bytes([b[0] ^ 0xFF]))\n"),
                                       flipped},
                                      env);
        QVERIFY2(python.exitCode == 0, qPrintable(python.output));
        QVERIFY(QFile::resize(cut, QFileInfo(cut).size() - 100));
        for (const QString &file : {flipped, cut}) {
            const Run run = runProgram(file, {QStringLiteral("--folder"), home.filePath(QStringLiteral("shop")), QStringLiteral("--no-start")}, env);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.output.contains(QStringLiteral("安装程序文件已损坏")), qPrintable(run.output));
            QCOMPARE(QDir(home.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
            QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("shop"))));
        }
    }

    // A disk without room for the installation is refused before anything
    // is written, saying how much is needed; a disk that fills up while
    // unpacking (here: out of file entries) gives the system's reason. Both
    // leave the folder as it was: nothing of the run, the old file as it
    // was although the user chose to overwrite it.
    void unpackingFailsCleanly_data()
    {
        QTest::addColumn<QString>("mountOptions");
        QTest::addColumn<QString>("message");
        QTest::newRow("too small") << QStringLiteral("size=4m") << QStringLiteral("所在的磁盘空间不足：安装需要");
        QTest::newRow("fills up") << QStringLiteral("size=1g,nr_inodes=48") << QStringLiteral("失败：磁盘空间不足（");
    }

    void unpackingFailsCleanly()
    {
        QFETCH(QString, mountOptions);
        QFETCH(QString, message);
        if (!namespacesAvailable())
            QSKIP("unshare -rm does not work here: a mount namespace is needed for a small private disk");
        QTemporaryDir home;
        const QString disk = home.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(disk));
        const QString line = QStringLiteral(
            "mount -t tmpfs -o \"$1\" tmpfs \"$2\" && mkdir -p \"$2/shop/reports\" && printf old > \"$2/shop/reports/Rptfrmxsd.vrpt\" || exit 9\n"
            "\"$3\" --folder \"$2/shop\" --no-start --admin-password pw\n"
            "echo \"exit $?\"; echo '--files--'; cd \"$2\" && find . | sort; echo '--old--'; cat shop/reports/Rptfrmxsd.vrpt\n");
        QProcessEnvironment env = homeEnvironment(home.path());
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        const Run run = runProgram(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), line,
                                                               QStringLiteral("sh"), mountOptions, disk, kSetupFile},
                                   env, "a\n");
        QVERIFY2(run.output.contains(QStringLiteral("exit 1\n")), qPrintable(run.output));
        QVERIFY2(run.output.contains(message), qPrintable(run.output));
        QVERIFY2(!run.output.contains(QStringLiteral("Unknown error")), qPrintable(run.output));
        const QString files = run.output.section(QStringLiteral("--files--\n"), 1).section(QStringLiteral("--old--\n"), 0, 0);
        QCOMPARE(files, QStringLiteral(".\n./shop\n./shop/reports\n./shop/reports/Rptfrmxsd.vrpt\n"));
        QCOMPARE(run.output.section(QStringLiteral("--old--\n"), 1), QStringLiteral("old"));
    }

    // No server answers: one clear message, files in place and no
    // launcher or profile; once a server answers, running again completes the
    // installation with a new role whose generated password only the
    // private profile holds.
    void installsOnPostgres()
    {
        VESTRA_REQUIRE_POSTGRES();
        QTemporaryDir home;
        const QString folder = home.filePath(programFolderName());
        const QString name = QStringLiteral("vestra_setup_%1").arg(QCoreApplication::applicationPid());
        db::Connection admin(test::postgresServer());
        admin.open();
        const auto dropAll = qScopeGuard([&] {
            admin.execNative(QStringLiteral("drop database if exists %1").arg(name));
            admin.execNative(QStringLiteral("drop role if exists %1").arg(name));
        });

        const Run noServer = runSetup({QStringLiteral("--folder"), folder, QStringLiteral("--no-start"),
                                       QStringLiteral("--backend"), QStringLiteral("postgresql"),
                                       QStringLiteral("--pg-admin"),
                                       QStringLiteral("Provider=PostgreSQL;Password=;User ID=postgres;Initial Catalog=postgres;Data Source=127.0.0.1:1"),
                                       QStringLiteral("--pg-database"), name, QStringLiteral("--admin-password"), QStringLiteral("pw")},
                                      home.path());
        QCOMPARE(noServer.exitCode, 1);
        QVERIFY2(noServer.output.contains(QStringLiteral("apt install postgresql")), qPrintable(noServer.output));
        QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + programFileName()));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Desktop/衡衣服装鞋业管理软件.desktop"))));
        QVERIFY(!defaultProfile(folder));

        // A name the server already has is refused, and the server left as it was.
        const Run taken = runSetup({QStringLiteral("--folder"), folder, QStringLiteral("--no-start"), QStringLiteral("--backend"),
                                    QStringLiteral("postgresql"), QStringLiteral("--pg-admin"), test::postgresServer(),
                                    QStringLiteral("--pg-database"), QStringLiteral("postgres"), QStringLiteral("--admin-password"),
                                    QStringLiteral("pw")},
                                   home.path(), "k\n");
        QCOMPARE(taken.exitCode, 1);
        QVERIFY2(taken.output.contains(QStringLiteral("已经有名为")), qPrintable(taken.output));

        const Run done = runSetup({QStringLiteral("--folder"), folder, QStringLiteral("--no-start"), QStringLiteral("--backend"),
                                   QStringLiteral("postgresql"), QStringLiteral("--pg-admin"), test::postgresServer(),
                                   QStringLiteral("--pg-database"), name, QStringLiteral("--admin-password"), QStringLiteral("总店")},
                                  home.path(), "k\n");
        QVERIFY2(done.exitCode == 0, qPrintable(done.output));
        QVERIFY(done.output.contains(QStringLiteral("已成功建立服装鞋业数据库")));
        const auto profile = defaultProfile(folder);
        QVERIFY(profile);
        const QMap<QString, QString> keys = db::ConnectionString::parse(profile->connectionString());
        QCOMPARE(keys.value(QStringLiteral("user id")), name);
        QCOMPARE(keys.value(QStringLiteral("initial catalog")), name);
        const QString password = keys.value(QStringLiteral("password"));
        QVERIFY(password.size() >= 20);
        QVERIFY(!readableByOthers(folder + QStringLiteral("/connect.ini")));
        QSqlQuery stored = admin.execNative(QStringLiteral("select rolpassword, rolsuper, rolcreaterole from pg_authid where rolname = '%1'").arg(name));
        QVERIFY(stored.next());
        QVERIFY(serverKeepsPassword(stored.value(0).toString(), name, password));
        QVERIFY(!stored.value(1).toBool() && !stored.value(2).toBool());
        stored.finish();
        startsAndSignsIn(folder, QStringLiteral("总店"));
        if (QTest::currentTestFailed())
            return;

        // Run again: the database is kept, nothing asked but the files.
        const Run again = runSetup({QStringLiteral("--folder"), folder, QStringLiteral("--no-start"), QStringLiteral("--backend"),
                                    QStringLiteral("postgresql"), QStringLiteral("--pg-admin"), test::postgresServer(),
                                    QStringLiteral("--pg-database"), name},
                                   home.path(), "k\n");
        QVERIFY2(again.exitCode == 0, qPrintable(again.output));
        QCOMPARE(defaultProfile(folder)->connectionString(), profile->connectionString());
    }

    // A shop's first day on PostgreSQL, set up as the installer advises: the
    // installing role is made by "createuser --createdb --createrole" (no
    // superuser; since PostgreSQL 15 no member of the roles it creates), and
    // the setup file makes the shop's database and role with it over TCP.
    // Afterwards the installing role is a member of nothing it made. The
    // first computer exports its connection, a second computer's setup joins
    // with the file (another folder on this machine), and each signs in
    // through its own profile and saves a sale on the one database.
    void advisedRoleInstallServesTwoWorkstations()
    {
        VESTRA_REQUIRE_POSTGRES();
        QTemporaryDir home;
        QTemporaryDir secondHome;
        const QString folder = home.filePath(programFolderName());
        const QString secondFolder = secondHome.filePath(programFolderName());
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString name = QStringLiteral("vestra_shop_%1").arg(pid);
        const QString installer = QStringLiteral("vestra_installer_%1").arg(pid);
        const QString passphrase = QStringLiteral("两台电脑 2026");
        db::Connection admin(test::postgresServer());
        admin.open();
        // Nothing of this run stays on the server, whatever failed.
        const auto dropAll = qScopeGuard([&] {
            for (const QString &statement : {QStringLiteral("drop database if exists %1 with (force)").arg(name),
                                             QStringLiteral("drop role if exists %1").arg(name),
                                             QStringLiteral("drop role if exists %1").arg(installer)}) {
                try {
                    admin.execNative(statement);
                } catch (const db::DatabaseError &e) {
                    qWarning("%s", qPrintable(e.message()));
                }
            }
        });
        admin.execNative(QStringLiteral("create role %1 login createdb createrole nosuperuser password 'pw'").arg(installer));
        const std::optional<db::ServerAddress> server =
            db::ConnectionString::serverAddress(db::ConnectionString::parse(test::postgresServer()).value(QStringLiteral("data source")));
        QVERIFY(server);
        const QString tcp = QStringLiteral("127.0.0.1:%1").arg(server->port > 0 ? server->port : 5432);
        const QString installerText = db::ConnectionString::postgres(QStringLiteral("127.0.0.1"), server->port, installer,
                                                                     QStringLiteral("pw"), QStringLiteral("postgres"));

        const Run done = runSetup({QStringLiteral("--folder"), folder, QStringLiteral("--no-start"), QStringLiteral("--backend"),
                                   QStringLiteral("postgresql"), QStringLiteral("--pg-admin"), installerText,
                                   QStringLiteral("--pg-database"), name, QStringLiteral("--admin-password"), QStringLiteral("开店")},
                                  home.path(), "k\n");
        QVERIFY2(done.exitCode == 0, qPrintable(done.output));
        QSqlQuery owner = admin.execNative(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where datname = '%1'").arg(name));
        QVERIFY(owner.next());
        QCOMPARE(owner.value(0).toString(), name);
        owner.finish();
        QSqlQuery member = admin.execNative(QStringLiteral("select pg_has_role('%1', '%2', 'USAGE')").arg(installer, name));
        QVERIFY(member.next());
        QVERIFY(!member.value(0).toBool());
        member.finish();
        const std::optional<ConnectProfile> first = defaultProfile(folder);
        QVERIFY(first);
        QCOMPARE(db::ConnectionString::parse(first->connectionString()).value(QStringLiteral("data source")), tcp);

        // 增加工作站 on the first computer: the second one is this machine
        // too, so the loopback address stays (the window asks, and is told
        // to go on).
        const QString file = home.filePath(QStringLiteral("衡衣服装鞋业.vconn"));
        {
            forms::MessageScript script;
            script.answer(forms::Answer::Yes);
            Tfrmworkstation station(*first);
            QCOMPARE(station.edtport->text(), tcp.section(QLatin1Char(':'), 1));
            station.edtaddress->setText(QStringLiteral("127.0.0.1"));
            station.edtpassphrase->setText(passphrase);
            station.edtconfirm->setText(passphrase);
            QVERIFY2(station.ExportTo(file), qPrintable(script.texts().join(QLatin1Char('\n'))));
        }
        const Run joined = runSetup({QStringLiteral("--folder"), secondFolder, QStringLiteral("--no-start"),
                                     QStringLiteral("--connection-file"), file},
                                    secondHome.path(), passphrase.toUtf8() + '\n');
        QVERIFY2(joined.exitCode == 0, qPrintable(joined.output));
        const std::optional<ConnectProfile> second = defaultProfile(secondFolder);
        QVERIFY(second);
        QCOMPARE(second->connectionString(), first->connectionString());

        // Each computer signs in through its profile, over TCP, and sells.
        startsAndSignsIn(folder, QStringLiteral("开店"), [] {
            QVERIFY(!askDatabase(QStringLiteral("select inet_server_addr()")).isNull());
            VESTRA_TRY(test::saveSale(*DMPublic->ADCNN, QStringLiteral("202612140001")));
        });
        if (QTest::currentTestFailed())
            return;
        startsAndSignsIn(secondFolder, QStringLiteral("开店"), [] {
            QVERIFY(!askDatabase(QStringLiteral("select inet_server_addr()")).isNull());
            VESTRA_TRY(test::saveSale(*DMPublic->ADCNN, QStringLiteral("202612140002")));
            QCOMPARE(askDatabase(QStringLiteral("select count(*) from xsdzb")).toInt(), 2);
            const test::StockRow stock = test::stockRow(*DMPublic->ADCNN, QStringLiteral("A"), QStringLiteral("P1"),
                                                        QStringLiteral("001"), QStringLiteral("001"));
            QCOMPARE(stock.cksl.toString(2), QStringLiteral("-4.00"));
        });
    }

    // A workstation joins the shop's server through the connection file the
    // server's computer exported: a wrong passphrase or a damaged file stops
    // the installation before anything is unpacked; with the right one the
    // profile holds the server's connection and no database is made here.
    void joinsThroughConnectionFile()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(programFolderName());
        const QString connection = db::ConnectionString::postgres(QStringLiteral("192.168.1.10"), 5432, QStringLiteral("mavrek"),
                                                                  QStringLiteral("Ab3dEf7hJk9mNp2qRs4tUv6w"), QStringLiteral("mavrek"));
        const QString file = home.filePath(QStringLiteral("衡衣服装鞋业.vconn"));
        QVERIFY(ConnectionFile::write(file, {QStringLiteral("衡衣服装鞋业"), connection}, QStringLiteral("两台电脑 2026")));
        const QString damaged = home.filePath(QStringLiteral("damaged.vconn"));
        QVERIFY(QFile::copy(file, damaged));
        {
            QFile f(damaged);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(60);
            f.write("xx");
        }
        const QStringList arguments{QStringLiteral("--folder"), folder, QStringLiteral("--no-start"), QStringLiteral("--connection-file")};

        const Run wrong = runSetup(arguments + QStringList{file}, home.path(), "两台电脑 2025\n");
        QCOMPARE(wrong.exitCode, 1);
        QVERIFY2(wrong.output.contains(ConnectionFile::errorText(ConnectionFile::Error::WrongPassphrase)), qPrintable(wrong.output));
        const Run broken = runSetup(arguments + QStringList{damaged}, home.path(), "两台电脑 2026\n");
        QCOMPARE(broken.exitCode, 1);
        QVERIFY2(broken.output.contains(ConnectionFile::errorText(ConnectionFile::Error::Damaged)), qPrintable(broken.output));
        QVERIFY(!QFileInfo::exists(folder));

        const Run joined = runSetup(arguments + QStringList{file}, home.path(), "两台电脑 2026\n");
        QVERIFY2(joined.exitCode == 0, qPrintable(joined.output));
        QVERIFY(QFileInfo(folder + QLatin1Char('/') + programFileName()).isExecutable());
        const auto profile = defaultProfile(folder);
        QVERIFY(profile);
        QCOMPARE(profile->connectionString(), connection);
        QCOMPARE(profile->serverName, QStringLiteral("192.168.1.10:5432"));
        QCOMPARE(profile->databaseName, QStringLiteral("mavrek"));
        QVERIFY(!readableByOthers(folder + QStringLiteral("/connect.ini")));
    }

    // The window: an empty folder is refused; a folder chosen in the tree
    // gets the program's folder name; the installation reports its steps
    // in order and asks for the administrator's password.
    void windowInstalls()
    {
        TSetupkitForm window;
        window.archiveFile = kSetupFile;
        window.show();
        QCOMPARE(window.size(), QSize(495, 425));
        QCOMPARE(window.minimumSize(), QSize(495, 425));
        QCOMPARE(window.StatusText->text(), QStringLiteral("安装过程说明"));
        QVERIFY(window.edPath->isReadOnly());
        forms::MessageScript script;
        window.BitBtn6->click();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("请在下面的文件夹中选择软件的安装位置！")});
        QVERIFY(window.BitBtn6->isEnabled());

        QTemporaryDir parent;
        window.selectFolder(parent.path());
        QTRY_COMPARE(window.edPath->text(), parent.path() + QLatin1Char('/') + programFolderName());
        window.ChkSoft->setChecked(false);
        QStringList statuses;
        window.onStatus = [&](const QString &text) {
            if (!text.isEmpty())
                statuses += text;
        };
        script.clear();
        script.onModal([](QDialog &dialog) {
            auto &ask = dynamic_cast<TAdminPasswordDialog &>(dialog);
            ask.edtpassword->setText(QStringLiteral("pw1"));
            ask.edtconfirm->setText(QStringLiteral("pw2"));
            ask.btnok->click(); // differing: stays open
            QVERIFY(ask.isVisible());
            ask.edtconfirm->setText(QStringLiteral("pw1"));
            ask.btnok->click();
        });
        window.BitBtn6->click();
        QCOMPARE(statuses.first(), QStringLiteral("正在初始化安装，请稍等......"));
        QCOMPARE(statuses.last(), QStringLiteral("已成功安装了衡衣服装鞋业管理软件！"));
        QCOMPARE(script.texts(), QStringList({QStringLiteral("两次输入的密码不一致，请重新输入！"),
                                              QStringLiteral("已成功安装了衡衣服装鞋业管理软件！")}));
        QVERIFY(window.BitBtn6->isEnabled());
        const QString folder = window.edPath->text();
        QCOMPARE(folder, parent.path() + QLatin1Char('/') + programFolderName());
        QVERIFY(defaultProfile(folder));
        QVERIFY(QFileInfo::exists(m_home.filePath(QStringLiteral("Desktop/衡衣服装鞋业管理软件.desktop"))));
        db::Connection shop(defaultProfile(folder)->connectionString());
        shop.open();
        QSqlQuery q = shop.exec(QStringLiteral("select password from ygda where dh='admin'"));
        QVERIFY(q.next());
        QCOMPARE(db::verifyPassword(QStringLiteral("pw1"), q.value(0).toString()), db::PasswordCheck::Ok);
        q.finish();
        shop.close();

        // Installing again asks about the first file that exists, and 全部否
        // keeps that one and every other without asking again.
        script.clear();
        script.answer(forms::Answer::NoToAll);
        window.BitBtn6->click();
        QCOMPARE(script.texts().size(), 2);
        QVERIFY2(script.texts().first().contains(QStringLiteral("是否覆盖")), qPrintable(script.texts().first()));
        QCOMPARE(script.texts().last(), QStringLiteral("已成功安装了衡衣服装鞋业管理软件！"));
    }

    // The window joins a shop's server with the connection file and its
    // passphrase: both are asked for, a wrong passphrase is told, and the
    // right one leaves the server's connection as the profile.
    void windowJoinsAServer()
    {
        QTemporaryDir parent;
        const QString connection = db::ConnectionString::postgres(QStringLiteral("192.168.1.10"), 5432, QStringLiteral("mavrek"),
                                                                  QStringLiteral("Ab3dEf7hJk9mNp2qRs4tUv6w"), QStringLiteral("mavrek"));
        const QString file = parent.filePath(QStringLiteral("店里.vconn"));
        QVERIFY(ConnectionFile::write(file, {QStringLiteral("衡衣服装鞋业"), connection}, QStringLiteral("两台电脑 2026")));

        TSetupkitForm window;
        window.archiveFile = kSetupFile;
        window.show();
        window.cbxDatabase->setCurrentIndex(window.cbxDatabase->findData(int(DatabaseKind::Joined)));
        QVERIFY(window.grpJoin->isVisible() && !window.grpServer->isVisible());
        window.selectFolder(parent.path());
        QTRY_VERIFY(!window.edPath->text().isEmpty());
        window.ChkSoft->setChecked(false);

        forms::MessageScript script;
        window.BitBtn6->click();
        window.edtConnectionFile->setText(file);
        window.BitBtn6->click();
        window.edtPassphrase->setText(QStringLiteral("两台电脑 2025"));
        window.BitBtn6->click();
        QCOMPARE(script.texts().mid(0, 2), QStringList({QStringLiteral("请选择服务器电脑导出的连接文件！"),
                                                         QStringLiteral("请输入连接文件的口令！")}));
        QVERIFY2(script.texts().value(2).contains(ConnectionFile::errorText(ConnectionFile::Error::WrongPassphrase)),
                 qPrintable(script.texts().join(QLatin1Char('\n'))));
        QVERIFY(!QFileInfo::exists(window.edPath->text()));

        script.clear();
        window.edtPassphrase->setText(QStringLiteral("两台电脑 2026"));
        window.BitBtn6->click();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("已成功安装了衡衣服装鞋业管理软件！")});
        const auto profile = defaultProfile(window.edPath->text());
        QVERIFY(profile);
        QCOMPARE(profile->connectionString(), connection);
    }

    // The window makes the shop's database on the server its fields name:
    // the address, port and role of the administration connection, and the
    // database's name. Fields the connection text cannot carry are refused.
    void windowInstallsOnAServer()
    {
        VESTRA_REQUIRE_POSTGRES();
        const QString name = QStringLiteral("vestra_window_%1").arg(QCoreApplication::applicationPid());
        db::Connection admin(test::postgresServer());
        admin.open();
        const auto dropAll = qScopeGuard([&] {
            admin.execNative(QStringLiteral("drop database if exists %1").arg(name));
            admin.execNative(QStringLiteral("drop role if exists %1").arg(name));
        });
        const QMap<QString, QString> server = db::ConnectionString::parse(test::postgresServer());
        const QString source = server.value(QStringLiteral("data source"));
        const std::optional<db::ServerAddress> address = db::ConnectionString::serverAddress(source);
        QVERIFY(address);

        TSetupkitForm window;
        window.archiveFile = kSetupFile;
        window.show();
        QVERIFY(!window.grpServer->isVisible());
        window.cbxDatabase->setCurrentIndex(window.cbxDatabase->findData(int(DatabaseKind::PostgreSQL)));
        QVERIFY(window.grpServer->isVisible());
        QTemporaryDir parent;
        window.selectFolder(parent.path());
        QTRY_VERIFY(!window.edPath->text().isEmpty());
        window.ChkSoft->setChecked(false);
        window.edtHost->setText(address->host);
        window.edtPort->setText(QString::number(address->port));
        window.edtRole->setText(server.value(QStringLiteral("user id")));
        window.edtShopDatabase->setText(name);

        forms::MessageScript script;
        window.edtRolePassword->setText(QStringLiteral("a;b"));
        window.BitBtn6->click();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("“密码”不能含有分号（;）。")});
        QVERIFY(!QFileInfo::exists(window.edPath->text()));
        QVERIFY(window.BitBtn6->isEnabled());

        window.edtRolePassword->setText(server.value(QStringLiteral("password")));
        script.clear();
        script.onModal([](QDialog &dialog) {
            auto &ask = dynamic_cast<TAdminPasswordDialog &>(dialog);
            ask.edtpassword->setText(QStringLiteral("店长"));
            ask.edtconfirm->setText(QStringLiteral("店长"));
            ask.btnok->click();
        });
        window.BitBtn6->click();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("已成功安装了衡衣服装鞋业管理软件！")});
        const auto profile = defaultProfile(window.edPath->text());
        QVERIFY(profile);
        const QMap<QString, QString> keys = db::ConnectionString::parse(profile->connectionString());
        QCOMPARE(keys.value(QStringLiteral("initial catalog")), name);
        QCOMPARE(keys.value(QStringLiteral("data source")), source);
        db::Connection shop(profile->connectionString());
        shop.open();
        QVERIFY(shop.hasTable(QStringLiteral("ygda")));
    }
};

QTEST_MAIN(TestSetupkit)
#include "tst_setupkit.moc"
