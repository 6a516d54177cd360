// The backup window on every backend, through the dispatcher: file names to
// the minute, the question before replacing a file of the same minute,
// deleting, the real reason of a failed backup, and restores that bring the
// data back, refuse a file that is no backup, and refuse (PostgreSQL) while
// another workstation is connected, leaving the data as it was.
#include "admin/ufrmbackform.h"
#include "platform/db/backup.h"
#include "platform/db/password.h"
#include "platform/db/schemaversion.h"
#include "platform/settings/settings.h"
#include "tests/support/appfixture.h"
#include "tests/support/throwawayserver.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;

namespace {

const QDateTime kNow(QDate(2008, 3, 7), QTime(9, 5, 42));
const QString kFileName = QStringLiteral("系统备份数据文件2008年03月07日09点05分.bak");

TfrmBackForm *openBackForm(AppFixture &app)
{
    return qobject_cast<TfrmBackForm *>(app.openForm(QStringLiteral("frmBackForm")));
}

void selectFile(TfrmBackForm *form, const QString &name)
{
    const auto items = form->lstFiles->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    form->lstFiles->setCurrentItem(items.constFirst());
}

// Restores the listed file, answering the question Yes; what was shown last.
QString restore(AppFixture &app, TfrmBackForm *form, const QString &name)
{
    app.messages().clear();
    selectFile(form, name);
    app.messages().answer(forms::Answer::Yes);
    if (!AppFixture::clickButton(form, QStringLiteral("BtnRestore")))
        return QStringLiteral("(恢复 not clickable)");
    return app.messages().texts().value(app.messages().texts().size() - 1);
}

QStringList listed(TfrmBackForm *form)
{
    QStringList names;
    for (int i = 0; i < form->lstFiles->count(); ++i)
        names << form->lstFiles->item(i)->text();
    return names;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A message a user sees must be Chinese: with the file's path taken out, its
// first `lines` lines (all of them when 0) hold no English word. Below them
// the PostgreSQL tools' own text may follow as detail.
void verifyChinese(const QString &message, const QString &path, int lines = 0)
{
    QStringList text = message.split(QLatin1Char('\n'));
    if (lines > 0)
        text = text.mid(0, lines);
    QString checked = text.join(QLatin1Char('\n'));
    checked.remove(QDir::toNativeSeparators(path));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QVERIFY2(!word.match(checked).hasMatch(), qPrintable(message));
}

// The lines of a refused backup or restore above any tool text: the
// window's own first line, then the reason; on SQLite all of it.
int chineseLines(const QString &backend)
{
    return backend == QLatin1String("sqlite") ? 0 : 2;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// The connection string of another database or role on the test server.
QString onTestServer(const QString &user, const QString &password, const QString &database)
{
    const auto keys = db::ConnectionString::parse(test::postgresServer());
    const db::ServerAddress address = db::ConnectionString::serverAddress(keys.value(QStringLiteral("data source"))).value_or(db::ServerAddress{});
    return db::ConnectionString::postgres(address.host, address.port, user, password, database);
}

int scalar(db::Connection &connection, const QString &sql)
{
    QSqlQuery q = connection.exec(sql);
    return q.next() ? q.value(0).toInt() : -1;
}


// Restores as a program of its own would (tst_backup started again with
// this variable: "connection string\nfile"), so that a test can kill it.
const char kRestoreChild[] = "VESTRA_TEST_RESTORE_CHILD";

int restoreInChild(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList job = qEnvironmentVariable(kRestoreChild).split(QLatin1Char('\n'));
    db::Connection connection(job.value(0));
    try {
        connection.open();
        db::restoreDatabase(connection, job.value(1));
    } catch (const db::DatabaseError &error) {
        fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}

// The processes whose parent is `parent`: pid and command line.
QList<QPair<qint64, QString>> childrenOf(qint64 parent)
{
    QList<QPair<qint64, QString>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // pid (comm) state ppid ...
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields.at(1).toLongLong() != parent)
            continue;
        QByteArray command = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        command.replace('\0', ' ');
        children.append({pid, QString::fromUtf8(command)});
    }
    return children;
}

// Whether the process still runs (a zombie nobody reaps counts as ended).
bool running(qint64 pid)
{
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    const QByteArray rest = stat.mid(stat.lastIndexOf(')') + 2);
    return !rest.startsWith('Z') && !rest.startsWith('X');
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameMinuteAsksAndDeleteKeepsDeclinedFile_data() { test::addBackendRows(); }
    void sameMinuteAsksAndDeleteKeepsDeclinedFile();
    void listOffersBackupsOnly_data() { test::addBackendRows(); }
    void listOffersBackupsOnly();
    void backupThenRestoreBringsBackDeletedProduct_data() { test::addBackendRows(); }
    void backupThenRestoreBringsBackDeletedProduct();
    void failuresSayWhyAndChangeNothing_data() { test::addBackendRows(); }
    void failuresSayWhyAndChangeNothing();
    void restoreRefusedWhileAnotherWorkstationIsConnected();
    void restoresWithTheRoleTheSetupMakes();
    void restoreThatCannotWriteChangesNothing();
    void unfinishedBackupsAreRemovedAndNotListed_data() { test::addBackendRows(); }
    void unfinishedBackupsAreRemovedAndNotListed();
    void backupIntoBadFolderWritesNothing_data();
    void backupIntoBadFolderWritesNothing();
    void badRestoreFilesAreRefusedByName_data();
    void badRestoreFilesAreRefusedByName();
    void leftoverRestoreDatabasesAreDropped();
    void killedRestoreEndsItsToolsAndChangesNothing();
    void serverLostDuringBackupAndRestore();
};

void TestBackup::sameMinuteAsksAndDeleteKeepsDeclinedFile()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    QTemporaryDir folder;
    db::Clock::pin(kNow);

    TfrmBackForm *form = openBackForm(app);
    QVERIFY(form);
    QVERIFY(form->edtBackDir->text().isEmpty());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("请先选择一目录用以存放备份文件！")});

    form->setBackDir(folder.path());
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    const QString path = QDir(folder.path()).filePath(kFileName);
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("已经将系统数据成功地备份到文件：") + QDir::toNativeSeparators(path)
                         + QStringLiteral("中。")});
    QCOMPARE(listed(form), QStringList{kFileName});
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const QDateTime written = QFileInfo(path).lastModified();

    // The same minute again: the question, answered No, keeps the first backup.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("文件") + QDir::toNativeSeparators(path)
                                                 + QStringLiteral("已经存在，是否将它删除！")});
    QCOMPARE(QFileInfo(path).lastModified(), written);
    QCOMPARE(listed(form), QStringList{kFileName});

    // Deleting, answered No: gone from the list, still on disk, listed again next time.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("请先选择备份文件，后再进行删除！")});
    selectFile(form, kFileName);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts().last(),
             QStringLiteral("确实要删除文件") + QDir::toNativeSeparators(path) + QStringLiteral("！"));
    QVERIFY(listed(form).isEmpty());
    QVERIFY(QFile::exists(path));

    // Closing remembers the folder for the next opening.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnExit")));
    AppFixture::processEvents();
    QCOMPARE(settings::BackDir(), folder.path());
    form = openBackForm(app);
    QCOMPARE(listed(form), QStringList{kFileName});

    // Answered Yes, the file goes.
    selectFile(form, kFileName);
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QVERIFY(!QFile::exists(path));
    QVERIFY(listed(form).isEmpty());
}

// The list the restore chooses from offers the backups of the folder: those
// the window writes (by their extension) and those of earlier versions
// (without one, by their name), not the folder's other files.
void TestBackup::listOffersBackupsOnly()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    const QDir dir(folder.path());
    const QString older = QStringLiteral("系统备份数据文件2007年01月02日03点04分");
    for (const QString &name : {older, QStringLiteral("进货单.xlsx"), QStringLiteral("notes.txt")})
        writeFile(dir.filePath(name), "bytes");

    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    QCOMPARE(listed(form), QStringList{older});
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QCOMPARE(QFileInfo(dir.filePath(kFileName)).suffix(), QStringLiteral("bak"));
    QCOMPARE(listed(form), QStringList({older, kFileName}));
    form->setBackDir(folder.path());
    QCOMPARE(listed(form), QStringList({older, kFileName}));
}

void TestBackup::backupThenRestoreBringsBackDeletedProduct()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // The fixture's own second connection would count as another workstation.
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm, lsj) values ('P-001', '男式衬衫', 128.5)"));

    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QVERIFY(QFile::exists(QDir(folder.path()).filePath(kFileName)));

    exec(QStringLiteral("delete from cpda where item = 'P-001'"));
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-002', '后来的货品')"));
    // Another window is open; the restore closes it first.
    QVERIFY(app.openForm(QStringLiteral("frmykkq")));

    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnRestore")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("请先选择备份文件，后再进行恢复功能。")});
    QCOMPARE(restore(app, form, kFileName), QStringLiteral("数据库恢复成功！"));
    AppFixture::processEvents();
    QVERIFY(!app.findWindow(QStringLiteral("frmykkq")));
    QVERIFY(!form->isRunning());

    // The shared connection works on the restored data.
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-001' and pm = '男式衬衫'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-002'")), 0);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-003', '恢复之后')"));
    QCOMPARE(count(QStringLiteral("select count(*) from cpda")), 2);

    // Declining the question restores nothing.
    app.messages().clear();
    selectFile(form, kFileName);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnRestore")));
    QCOMPARE(app.messages().shown().size(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-003'")), 1);
}

void TestBackup::failuresSayWhyAndChangeNothing()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '现有货品')"));

    // A folder that is gone: the message names the real reason below the usual text.
    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.filePath(QStringLiteral("missing")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    const QStringList lines = app.messages().texts().value(0).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("系统数据数不存在，无法备份！"));
    QVERIFY2(lines.value(1).contains(QStringLiteral("无法创建备份文件")), qPrintable(lines.join('\n')));

    // Files that are no backup of ours: refused, the data stay.
    const QString text = folder.filePath(QStringLiteral("notes.bak"));
    QFile plain(text);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("not a database at all\n");
    plain.close();
    const QString foreign = folder.filePath(QStringLiteral("other.bak"));
    {
        db::Connection other(db::ConnectionString::sqlite(foreign));
        QFile(foreign).open(QIODevice::WriteOnly);
        other.open();
        other.execNative(QStringLiteral("create table t (a int)"));
    }
    form->setBackDir(folder.path());
    for (const QString &name : {QStringLiteral("notes.bak"), QStringLiteral("other.bak")}) {
        const QString shown = restore(app, form, name);
        QCOMPARE(app.messages().shown().size(), 2); // the question, then the refusal
        QVERIFY2(shown.startsWith(QStringLiteral("您选的备份文件在导入数据库时发生错误，无法恢复！\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("不是本软件的数据备份文件")), qPrintable(shown));
        QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-001'")), 1);
    }
}

void TestBackup::restoreRefusedWhileAnotherWorkstationIsConnected()
{
    VESTRA_REQUIRE_POSTGRES();
    AppFixture app(QStringLiteral("postgresql"));
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '备份里的货品')"));
    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-002', '备份之后的货品')"));

    {
        // Another workstation works on the database.
        auto workstation = app.database().openSecondConnection();
        QCOMPARE(db::otherSessions(app.connection()), 1);
        const QString shown = restore(app, form, kFileName);
        QVERIFY2(shown.startsWith(QStringLiteral("您选的备份文件在导入数据库时发生错误，无法恢复！\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("其他连接正在使用数据库")), qPrintable(shown));
        QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-002'")), 1);
        QSqlQuery still = workstation->exec(QStringLiteral("select count(*) from cpda"));
        QVERIFY(still.next());
        QCOMPARE(still.value(0).toInt(), 2);
    }

    // Once it has gone (the server ends its session a moment after the
    // workstation disconnects) the restore goes through.
    QTRY_COMPARE_WITH_TIMEOUT(db::otherSessions(app.connection()), 0, 10000);
    QCOMPARE(restore(app, form, kFileName), QStringLiteral("数据库恢复成功！"));
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-002'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-001'")), 1);
}


// The role the setup makes for a shop on PostgreSQL: it logs in, owns the
// shop's database and nothing more (no superuser, no CREATEDB), and the
// database is closed to other roles. Backup, change, restore with exactly
// that role brings the data back, keeps the database closed to others and
// leaves nothing else on the server.
void TestBackup::restoresWithTheRoleTheSetupMakes()
{
    VESTRA_REQUIRE_POSTGRES();
    const QString name = QStringLiteral("vestra_shoprole_%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("Shop-Role-Pw-1");
    db::Connection admin(test::postgresServer());
    VESTRA_TRY(admin.open());
    const auto dropAll = qScopeGuard([&] {
        try {
            admin.execNative(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where usename = '%1'").arg(name));
            admin.execNative(QStringLiteral("drop database if exists %1").arg(name));
            admin.execNative(QStringLiteral("drop role if exists %1").arg(name));
        } catch (const db::DatabaseError &e) {
            qWarning("%s", qPrintable(e.message()));
        }
    });
    VESTRA_TRY(admin.execNative(QStringLiteral("drop database if exists %1").arg(name));
               admin.execNative(QStringLiteral("drop role if exists %1").arg(name));
               admin.execNative(QStringLiteral("create role %1 login password '%2'").arg(name, password));
               admin.execNative(QStringLiteral("create database %1 owner %1").arg(name));
               admin.execNative(QStringLiteral("revoke all on database %1 from public").arg(name)));
    auto databases = [&] {
        QStringList names;
        QSqlQuery q = admin.execNative(QStringLiteral("select datname from pg_database order by 1"));
        while (q.next())
            names << q.value(0).toString();
        return names;
    };
    auto databaseAcl = [&] {
        QSqlQuery q = admin.execNative(QStringLiteral("select datacl::text from pg_database where datname = '%1'").arg(name));
        return q.next() ? q.value(0).toString() : QString();
    };

    db::Connection shop(onTestServer(name, password, name));
    VESTRA_TRY(shop.createDatabase(db::hashPassword(QStringLiteral("总店"))));
    VESTRA_TRY(shop.exec(QStringLiteral("insert into cpda (item, pm, lsj) values ('P-001', '男式衬衫', 128.5)")));
    const QStringList serverBefore = databases();
    const QString aclBefore = databaseAcl();

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("shop-backup"));
    VESTRA_TRY(db::backupDatabase(shop, file));
    VESTRA_TRY(shop.exec(QStringLiteral("delete from cpda where item = 'P-001'"));
               shop.exec(QStringLiteral("insert into cpda (item, pm) values ('P-002', '后来的货品')"));
               shop.exec(QStringLiteral("update ygda set password = 'changed' where dh = 'admin'")));
    VESTRA_TRY(db::restoreDatabase(shop, file));

    QCOMPARE(scalar(shop, QStringLiteral("select count(*) from cpda where item = 'P-001' and lsj = 128.5")), 1);
    QCOMPARE(scalar(shop, QStringLiteral("select count(*) from cpda where item = 'P-002'")), 0);
    QCOMPARE(scalar(shop, QStringLiteral("select count(*) from ygda where dh = 'admin' and password = 'changed'")), 0);
    // Case-insensitive codes and the program's functions work on the restored tables.
    QCOMPARE(scalar(shop, QStringLiteral("select count(*) from cpda where item = 'p-001' and isnull(pm, '') <> ''")), 1);
    VESTRA_TRY(shop.exec(QStringLiteral("insert into cpda (item, pm) values ('P-003', '恢复之后')")));
    QCOMPARE(databases(), serverBefore);
    QCOMPARE(databaseAcl(), aclBefore);

    // A second round trip from the restored database works the same way.
    const QString second = folder.filePath(QStringLiteral("shop-backup-2"));
    VESTRA_TRY(db::backupDatabase(shop, second));
    VESTRA_TRY(shop.exec(QStringLiteral("delete from cpda")));
    VESTRA_TRY(db::restoreDatabase(shop, second));
    QCOMPARE(scalar(shop, QStringLiteral("select count(*) from cpda")), 2);
}

// The shop's file cannot take the restored pages (no room beyond 16 KB in
// any file, as on a full disk): a Chinese message, the data as they were,
// and the next restore, once there is room, works.
void TestBackup::restoreThatCannotWriteChangesNothing()
{
    AppFixture app(QStringLiteral("sqlite"));
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '备份里的货品')"));
    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-002', '备份之后的货品')"));

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = 16 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto unlimit = qScopeGuard([&] { ::setrlimit(RLIMIT_FSIZE, &before); });
    const QString shown = restore(app, form, kFileName);
    ::setrlimit(RLIMIT_FSIZE, &before);
    QVERIFY2(shown.startsWith(QStringLiteral("您选的备份文件在导入数据库时发生错误，无法恢复！\n数据库没有恢复，仍是原来的数据")),
             qPrintable(shown));
    verifyChinese(shown, {});
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item in ('P-001', 'P-002')")), 2);

    QCOMPARE(restore(app, form, kFileName), QStringLiteral("数据库恢复成功！"));
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item in ('P-001', 'P-002')")), 1);
}

// Files a killed or failed backup left (the partial file, SQLite's journal
// beside it) go when the window lists the folder; a backup another program
// is still writing keeps its file; neither is ever listed, nor another
// program's partial download, which also stays.
void TestBackup::unfinishedBackupsAreRemovedAndNotListed()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    const QDir dir(folder.path());
    const QString killed = QStringLiteral("系统备份数据文件2008年03月07日09点01分");
    const QString journalOnly = QStringLiteral("系统备份数据文件2008年03月07日09点02分");
    const QString running = QStringLiteral("系统备份数据文件2008年03月07日09点03分");
    const QString download = QStringLiteral("download.zip.part");
    writeFile(dir.filePath(killed + QStringLiteral(".part")), "half a backup");
    writeFile(dir.filePath(killed + QStringLiteral(".part-journal")), "journal");
    writeFile(dir.filePath(journalOnly + QStringLiteral(".part-journal")), "journal");
    writeFile(dir.filePath(running + QStringLiteral(".part")), "being written");
    writeFile(dir.filePath(download), "another program's");
    QFile writer(dir.filePath(running + QStringLiteral(".part")));
    QVERIFY(writer.open(QIODevice::ReadWrite));
    QCOMPARE(::flock(writer.handle(), LOCK_EX | LOCK_NB), 0);

    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    QVERIFY(listed(form).isEmpty());
    QCOMPARE(filesIn(folder.path()), QStringList({download, running + QStringLiteral(".part")}));

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QVERIFY2(app.messages().texts().value(0).startsWith(QStringLiteral("已经将系统数据成功地备份到文件")),
             qPrintable(app.messages().texts().join('\n')));
    QCOMPARE(listed(form), QStringList{kFileName});

    // Once its writer has gone, the next listing removes it.
    writer.close();
    form->setBackDir(folder.path());
    QCOMPARE(filesIn(folder.path()), QStringList({download, kFileName}));
    QCOMPARE(listed(form), QStringList{kFileName});
}

void TestBackup::backupIntoBadFolderWritesNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("problem");
    for (const QString &backend : test::testBackends())
        for (const char *problem : {"missing", "read-only", "full"})
            QTest::addRow("%s %s", qPrintable(backend), problem) << backend << QString::fromLatin1(problem);
}

// A folder that is gone, one nobody may write into, a disk that fills up
// while the backup is written: a Chinese message naming the file, no file
// of that name and nothing half-written, the data as they were.
void TestBackup::backupIntoBadFolderWritesNothing()
{
    QFETCH(QString, backend);
    QFETCH(QString, problem);
    AppFixture app(backend);
    app.database().connection().close();
    QTemporaryDir parent;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '现有货品')"));
    QString folder = parent.filePath(QStringLiteral("backups"));
    QVERIFY(QDir().mkpath(folder));
    std::function<void()> undo = [] {};
    if (problem == QLatin1String("missing")) {
        folder = parent.filePath(QStringLiteral("gone"));
    } else if (problem == QLatin1String("read-only")) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The superuser writes into any folder that is not marked immutable.
        if (::geteuid() == 0 && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) != 0)
            QSKIP("chattr cannot make a folder read-only for the superuser here");
        undo = [folder] {
            if (::geteuid() == 0)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
    } else {
        // No room beyond 16 KB in any file this program or its tools write:
        // the backup breaks off part way, as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        rlimit limited = before;
        limited.rlim_cur = 16 * 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        undo = [before] { ::setrlimit(RLIMIT_FSIZE, &before); };
    }
    auto restoreFolder = qScopeGuard([&] { undo(); });

    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder);
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    undo();
    undo = [] {};
    const QString path = QDir(folder).filePath(kFileName);
    const QString shown = app.messages().texts().value(0);
    QCOMPARE(app.messages().shown().size(), 1);
    QVERIFY2(shown.startsWith(QStringLiteral("系统数据数不存在，无法备份！\n")), qPrintable(shown));
    QVERIFY2(shown.contains(QDir::toNativeSeparators(path)), qPrintable(shown));
    verifyChinese(shown, path, chineseLines(backend));
    QVERIFY(!QFileInfo::exists(folder) || filesIn(folder).isEmpty());
    QVERIFY(listed(form).isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-001'")), 1);

    // The same folder, once it is usable, takes the next backup.
    if (problem == QLatin1String("missing"))
        QVERIFY(QDir().mkpath(folder));
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QVERIFY2(app.messages().texts().value(0).startsWith(QStringLiteral("已经将系统数据成功地备份到文件")),
             qPrintable(app.messages().texts().join('\n')));
    QCOMPARE(filesIn(folder), QStringList{kFileName});
}

void TestBackup::badRestoreFilesAreRefusedByName_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString notOurs = QStringLiteral("不是本软件的数据备份文件");
    const QString damaged = QStringLiteral("已损坏或不完整");
    for (const QString &backend : test::testBackends()) {
        auto row = [&](const char *kind, const QString &reason) {
            QTest::addRow("%s %s", qPrintable(backend), kind) << backend << QString::fromLatin1(kind) << reason;
        };
        row("empty", notOurs);
        row("text", notOurs);
        row("binary", notOurs);
        row("other program's database", notOurs);
        if (test::testBackends().size() > 1)
            row("other backend's backup", notOurs);
        row("truncated", damaged);
        row("end cut off", damaged);
        row("newer version", QStringLiteral("来自较新版本的程序"));
    }
}

// Files that cannot be restored: a Chinese message naming the file and what
// is wrong with it, and the data as they were.
void TestBackup::badRestoreFilesAreRefusedByName()
{
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    AppFixture app(backend);
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '现有货品')"));
    const QString file = folder.filePath(QStringLiteral("chosen.bak"));

    auto backupTo = [&](db::Connection &connection, const QString &path) {
        VESTRA_TRY(db::backupDatabase(connection, path));
    };
    if (kind == QLatin1String("empty")) {
        writeFile(file, {});
    } else if (kind == QLatin1String("text")) {
        writeFile(file, "货号,数量\nP-001,3\n");
    } else if (kind == QLatin1String("binary")) {
        QByteArray bytes(4096, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) % 251);
        writeFile(file, bytes);
    } else if (kind == QLatin1String("other program's database")) {
        db::Connection other(db::ConnectionString::sqlite(file));
        writeFile(file, {});
        VESTRA_TRY(other.open(); other.execNative(QStringLiteral("create table ygda (dh text)")));
    } else if (kind == QLatin1String("other backend's backup")) {
        test::TestDatabase other(backend == QLatin1String("sqlite") ? QStringLiteral("postgresql") : QStringLiteral("sqlite"));
        backupTo(other.connection(), file);
    } else if (kind == QLatin1String("truncated") || kind == QLatin1String("end cut off")) {
        const QString whole = folder.filePath(QStringLiteral("whole"));
        backupTo(app.connection(), whole);
        const QByteArray bytes = readFile(whole);
        QVERIFY(bytes.size() > 1000);
        writeFile(file, bytes.left(kind == QLatin1String("truncated") ? bytes.size() * 2 / 3 : bytes.size() - 64));
        QFile::remove(whole);
    } else if (kind == QLatin1String("newer version")) {
        const QString newer = QString::number(db::latestSchemaVersion() + 1);
        exec(QStringLiteral("update xtcsb set csz = '%1' where dh = '000'").arg(newer));
        backupTo(app.connection(), file);
        exec(QStringLiteral("update xtcsb set csz = '%1' where dh = '000'").arg(db::latestSchemaVersion()));
    }
    if (QTest::currentTestFailed())
        return;

    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    const QString shown = restore(app, form, QStringLiteral("chosen.bak"));
    QCOMPARE(app.messages().shown().size(), 2); // the question, then the refusal
    QVERIFY2(shown.startsWith(QStringLiteral("您选的备份文件在导入数据库时发生错误，无法恢复！\n")), qPrintable(shown));
    const QStringList lines = shown.split(QLatin1Char('\n'));
    QVERIFY2(lines.value(1).contains(QDir::toNativeSeparators(file)), qPrintable(shown));
    QVERIFY2(lines.value(1).contains(reason), qPrintable(shown));
    verifyChinese(shown, file, chineseLines(backend));
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-001'")), 1);
    QCOMPARE(readFile(file).isEmpty(), kind == QLatin1String("empty"));
}

// Earlier versions restored into a database beside the shop's; one a killed
// or failed run left there (a full copy of the shop, password hashes and
// all) is dropped by the next backup.
void TestBackup::leftoverRestoreDatabasesAreDropped()
{
    VESTRA_REQUIRE_POSTGRES();
    AppFixture app(QStringLiteral("postgresql"));
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    const QString leftover = QStringLiteral("vestra_restoring_%1999").arg(QCoreApplication::applicationPid());
    db::Connection admin(test::postgresServer());
    VESTRA_TRY(admin.open(); admin.execNative(QStringLiteral("create database %1").arg(leftover)));
    const auto dropLeftover = qScopeGuard([&] { admin.execNative(QStringLiteral("drop database if exists %1").arg(leftover)); });
    auto present = [&] {
        QSqlQuery q = admin.execNative(QStringLiteral("select count(*) from pg_database where datname = '%1'").arg(leftover));
        return q.next() ? q.value(0).toInt() : -1;
    };
    QCOMPARE(present(), 1);

    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QVERIFY2(app.messages().texts().value(0).startsWith(QStringLiteral("已经将系统数据成功地备份到文件")),
             qPrintable(app.messages().texts().join('\n')));
    QCOMPARE(present(), 0);
}

// The program is killed while its restore runs: the client tools end with
// it rather than going on (and committing) without it, and the shop's data
// stay as they were. The restore's pg_restore is held still as soon as it
// starts, so psql waits inside its transaction when the program dies.
void TestBackup::killedRestoreEndsItsToolsAndChangesNothing()
{
    VESTRA_REQUIRE_POSTGRES();
    AppFixture app(QStringLiteral("postgresql"));
    app.database().connection().close();
    QTemporaryDir folder;
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '备份里的货品')"));
    const QString file = folder.filePath(QStringLiteral("backup"));
    VESTRA_TRY(db::backupDatabase(app.connection(), file));
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-002', '备份之后的货品')"));
    // The restore refuses while another session uses the database.
    app.connection().close();
    const QString database = db::ConnectionString::parse(app.database().connectionString()).value(QStringLiteral("initial catalog"));

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kRestoreChild), app.database().connectionString() + QLatin1Char('\n') + file);
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(client.waitForStarted());
    auto killClient = qScopeGuard([&] {
        client.kill();
        client.waitForFinished();
    });

    qint64 restorer = 0;
    QDeadlineTimer deadline(120000);
    while (restorer == 0 && !deadline.hasExpired() && client.state() == QProcess::Running) {
        for (const auto &[pid, command] : childrenOf(client.processId()))
            if (command.contains(QLatin1String("pg_restore")) && command.contains(QLatin1String("--no-owner"))) {
                ::kill(pid_t(pid), SIGSTOP);
                restorer = pid;
            }
    }
    QVERIFY2(restorer != 0, "the restore's pg_restore never started");
    auto resume = qScopeGuard([&] { ::kill(pid_t(restorer), SIGCONT); });
    qint64 loader = 0;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const auto &[pid, command] : childrenOf(client.processId()))
                                     if (command.contains(QLatin1String("psql")))
                                         loader = pid;
                                 return loader != 0;
                             }()),
                             30000);
    db::Connection admin(test::postgresServer());
    VESTRA_TRY(admin.open());
    auto sessions = [&](const QString &state) {
        QSqlQuery q = admin.execNative(QStringLiteral("select count(*) from pg_stat_activity where datname = '%1'%2")
                                           .arg(database, state));
        return q.next() ? q.value(0).toInt() : -1;
    };
    // psql has replaced the tables inside its transaction and waits for more.
    QTRY_COMPARE_WITH_TIMEOUT(sessions(QStringLiteral(" and state = 'idle in transaction'")), 1, 30000);

    client.kill();
    QVERIFY(client.waitForFinished());
    QTRY_VERIFY_WITH_TIMEOUT(!running(loader), 30000);
    ::kill(pid_t(restorer), SIGCONT);
    QTRY_VERIFY_WITH_TIMEOUT(!running(restorer), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(sessions({}), 0, 30000);

    VESTRA_TRY(app.connection().open());
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item in ('P-001', 'P-002')")), 2);
}

// The server stops while a backup or a restore runs: a Chinese message that
// says so, no backup file, the data as they were; once the server is back
// the next backup and restore work on the same connection.
void TestBackup::serverLostDuringBackupAndRestore()
{
    test::ThrowawayServer server;
    VESTRA_REQUIRE_THROWAWAY_SERVER(server);
    {
        db::Connection admin(server.connectionString(QStringLiteral("postgres")));
        VESTRA_TRY(admin.open(); admin.execNative(QStringLiteral("create database shop")));
    }
    db::Connection shop(server.connectionString(QStringLiteral("shop")));
    VESTRA_TRY(shop.createDatabase(db::hashPassword(QStringLiteral("总店"))));
    VESTRA_TRY(shop.exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '备份里的货品')")));
    // Enough rows in a table dumped late that the tools are still at work
    // when the server stops at the first table (a tiny shop is done first).
    VESTRA_TRY(shop.execNative(QStringLiteral("insert into ygda (dh, mc, password) select lpad(to_hex(g), 6, '0'), "
                                              "'员工', repeat('x', 200) from generate_series(1, 300000) g")));
    QTemporaryDir folder;
    const QString first = folder.filePath(QStringLiteral("first"));
    VESTRA_TRY(db::backupDatabase(shop, first));
    VESTRA_TRY(shop.exec(QStringLiteral("insert into cpda (item, pm) values ('P-002', '备份之后的货品')")));

    // The server stops once the work has begun.
    auto stopAt = [&](int step) {
        return [&server, step, stopped = false](int done, int) mutable {
            if (!stopped && done >= step) {
                stopped = true;
                QVERIFY(server.stop());
            }
        };
    };
    auto verifyLost = [&](const std::function<void()> &work, const QString &what) {
        try {
            work();
            QFAIL("went through without a server");
        } catch (const db::DatabaseError &error) {
            QCOMPARE(error.category(), db::ErrorCategory::ConnectionLost);
            const QString line = error.message().section(QLatin1Char('\n'), 0, 0);
            QVERIFY2(line.startsWith(QStringLiteral("与数据库服务器的连接断开了，") + what), qPrintable(error.message()));
            verifyChinese(line, {});
        }
    };

    const QString second = folder.filePath(QStringLiteral("second"));
    verifyLost([&] { db::backupDatabase(shop, second, stopAt(1)); }, QStringLiteral("备份没有完成"));
    QCOMPARE(filesIn(folder.path()), QStringList{QStringLiteral("first")});
    // Stopped before the work begins, the same.
    verifyLost([&] { db::backupDatabase(shop, second); }, QStringLiteral("备份没有完成"));
    QVERIFY(server.start());
    VESTRA_TRY(db::backupDatabase(shop, second));
    QVERIFY(QFileInfo::exists(second));

    verifyLost([&] { db::restoreDatabase(shop, first, stopAt(1)); }, QStringLiteral("数据库没有恢复"));
    QVERIFY(server.start());
    QCOMPARE(scalar(shop, QStringLiteral("select count(*) from cpda where item in ('P-001', 'P-002')")), 2);
    VESTRA_TRY(db::restoreDatabase(shop, first));
    QCOMPARE(scalar(shop, QStringLiteral("select count(*) from cpda where item in ('P-001', 'P-002')")), 1);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kRestoreChild))
        return restoreInChild(argc, argv);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestBackup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_backup.moc"
