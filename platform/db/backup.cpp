#include "backup.h"
#include "connection.h"
#include "schemaversion.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>
#include <memory>
#include <sqlite3.h>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/file.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace vestra::db {

namespace {

// The tables every database of this program has; a backup without them is
// not one of ours.
const char *const kVestraTables[] = {"ygda", "xtcsb", "forminfo", "yhqxb"};

const QLatin1String kPartSuffix(".part");
const QLatin1String kJournalSuffix("-journal");

DatabaseError failure(const QString &summary, const QString &detail = {},
                      ErrorCategory category = ErrorCategory::Other)
{
    return databaseError(category, detail.trimmed(), {}, summary);
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

DatabaseError notABackup(const QString &file, const QString &detail = {})
{
    return failure(QStringLiteral("文件“%1”不是本软件的数据备份文件，不能恢复。").arg(shown(file)), detail);
}

DatabaseError damagedBackup(const QString &file, const QString &detail = {})
{
    return failure(QStringLiteral("备份文件“%1”已损坏或不完整，不能恢复。").arg(shown(file)), detail);
}

DatabaseError unreadableBackup(const QString &file)
{
    const QFileInfo info(file);
    const QString why = !info.exists()     ? QStringLiteral("文件不存在。")
                        : !info.isReadable() ? QStringLiteral("没有读取它的权限。")
                                             : QStringLiteral("文件无法打开。");
    return failure(QStringLiteral("无法读取备份文件“%1”：%2").arg(shown(file), why));
}

void refuseNewerVersion(const QString &file, int version)
{
    const int latest = latestSchemaVersion();
    if (version > latest)
        throw failure(QStringLiteral("备份文件“%1”来自较新版本的程序（数据库版本 %2，本程序只认识到版本 %3），"
                                     "不能在这里恢复。")
                          .arg(shown(file))
                          .arg(version)
                          .arg(latest));
}

// Why a file cannot be made in the folder, in words a user can act on.
QString folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists() || !info.isDir())
        return QStringLiteral("文件夹不存在。");
    if (!info.isWritable())
        return QStringLiteral("没有在这个文件夹中写入的权限（文件夹是只读的）。");
    if (QStorageInfo(folder).bytesAvailable() < 64 * 1024)
        return QStringLiteral("磁盘空间不足。");
    return QStringLiteral("文件无法建立。");
}

// After a write into `folder` failed: a full disk, or some other fault.
QString writeProblem(const QString &folder)
{
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() < 1024 * 1024)
        return QStringLiteral("磁盘空间不足。");
    if (!QFileInfo(folder).isWritable())
        return QStringLiteral("文件夹变成了只读的。");
    return QStringLiteral("写入磁盘时出错。");
}

// The server went away during a backup or restore; said once, however
// deep the failure was found.
class ServerLost : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

ServerLost serverLost(const QString &what, const QString &detail)
{
    const DatabaseError error = failure(
        QStringLiteral("与数据库服务器的连接断开了，%1请在服务器恢复正常后再试，不必重新启动本软件。").arg(what), detail,
        ErrorCategory::ConnectionLost);
    return ServerLost(error.message(), {}, error.category(), error.serverText());
}

#ifdef Q_OS_UNIX
// A partial backup is held locked while it is written: a lock that can be
// taken means the program writing it has ended.
bool beingWritten(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path); // someone else's: left alone
    const bool locked = ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0;
    return locked;
}
#else
bool beingWritten(const QString &)
{
    return false; // a file another program has open cannot be removed here
}
#endif

void removePartial(const QString &partial)
{
    QFile::remove(partial);
    QFile::remove(partial + kJournalSuffix);
}

// The file a backup is written to until it is complete; it gets its real
// name last, so a file of that name is always a whole backup. It is created
// empty and readable by its owner only (it holds password hashes), and
// removed again, with the journal SQLite may leave beside it, unless
// published.
class PartialFile {
public:
    explicit PartialFile(const QString &file) : m_target(file), m_path(file + kPartSuffix), m_file(m_path)
    {
        if (QFileInfo::exists(m_path)) {
            if (beingWritten(m_path))
                throw failure(QStringLiteral("无法创建备份文件“%1”：另一个备份正在写入同名的文件，请稍后再试。")
                                  .arg(shown(file)));
            removePartial(m_path);
        }
        if (!m_file.open(QIODevice::NewOnly | QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw failure(QStringLiteral("无法创建备份文件“%1”：%2")
                              .arg(shown(file), folderProblem(QFileInfo(file).absolutePath())));
#ifdef Q_OS_UNIX
        ::flock(m_file.handle(), LOCK_EX | LOCK_NB);
#endif
    }
    ~PartialFile()
    {
        m_file.close();
        if (!m_published)
            removePartial(m_path);
    }
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    QString path() const { return m_path; }

    void publish()
    {
        if (!QFile::rename(m_path, m_target))
            throw failure(QStringLiteral("无法把备份写成文件“%1”：%2")
                              .arg(shown(m_target), folderProblem(QFileInfo(m_target).absolutePath())));
        m_published = true;
    }

private:
    QString m_target;
    QString m_path;
    QFile m_file;
    bool m_published = false;
};

// ---------------------------------------------------------------------------
// SQLite

sqlite3 *handleOf(Connection &connection)
{
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw failure(QStringLiteral("数据库没有打开。"));
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!db)
        throw failure(QStringLiteral("数据库没有打开。"));
    return db;
}

QString sqliteFile(const Connection &connection)
{
    return ConnectionString::parse(connection.connectionString()).value(QStringLiteral("data source"));
}

// What a failing SQLite call means for the user, without the library's
// English text.
QString sqliteProblem(int rc, const QString &folder)
{
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足。");
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return QStringLiteral("文件是只读的。");
    case SQLITE_IOERR:
        return writeProblem(folder);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足。");
    default:
        return QStringLiteral("数据库文件无法读写（错误代码 %1）。").arg(rc);
    }
}

// A database handle of our own, closed when it goes. A file that cannot be
// opened throws what `onFailure` makes of the result code.
class RawSqlite {
public:
    RawSqlite(const QString &path, int flags, const std::function<DatabaseError(int rc)> &onFailure)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            throw onFailure(rc);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, kLockWaitSeconds * 1000);
    }
    ~RawSqlite() { sqlite3_close(m_db); }
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;
    sqlite3 *get() const { return m_db; }

    // The first column of the first row as text; empty without a row. A
    // failing statement gives its result code in `rc` (SQLITE_OK otherwise).
    QString scalar(const char *sql, int &rc) const
    {
        sqlite3_stmt *statement = nullptr;
        rc = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        if (rc != SQLITE_OK)
            return {};
        QString result;
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            if (const unsigned char *text = sqlite3_column_text(statement, 0))
                result = QString::fromUtf8(reinterpret_cast<const char *>(text));
        }
        sqlite3_finalize(statement);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Copies every page of one database into another through the online
// backup, a slice at a time. The destination is written in one transaction:
// a copy that does not finish leaves it as it was. `summary` begins the
// message of a failure; `folder` holds the destination.
void copyPages(sqlite3 *destination, sqlite3 *source, const BackupProgress &progress, const QString &summary,
               const QString &folder)
{
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup)
        throw failure(summary + sqliteProblem(sqlite3_extended_errcode(destination), folder));
    constexpr int kPagesPerStep = 256;
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK) {
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const int total = sqlite3_backup_pagecount(backup);
            progress(total - sqlite3_backup_remaining(backup), total);
        }
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            throw failure(summary + QStringLiteral("另一个程序或工作站正在使用数据库，请让它退出后再试。"),
                          {}, ErrorCategory::LockTimeout);
        throw failure(summary + sqliteProblem(rc, folder));
    }
}

void backupSqlite(Connection &connection, const QString &file, const BackupProgress &progress)
{
    sqlite3 *source = handleOf(connection);
    const QString folder = QFileInfo(file).absolutePath();
    PartialFile partial(file);
    {
        RawSqlite destination(partial.path(), SQLITE_OPEN_READWRITE, [&](int rc) {
            return failure(QStringLiteral("无法创建备份文件“%1”：%2").arg(shown(file), sqliteProblem(rc, folder)));
        });
        copyPages(destination.get(), source, progress,
                  QStringLiteral("备份文件“%1”没有写完，已经删除：").arg(shown(file)), folder);
    }
    partial.publish();
}

void checkSqliteBackup(const QString &file)
{
    RawSqlite backup(file, SQLITE_OPEN_READONLY, [&](int rc) {
        return (rc & 0xff) == SQLITE_NOTADB ? notABackup(file) : unreadableBackup(file);
    });
    auto refuse = [&](int rc) {
        if ((rc & 0xff) == SQLITE_NOTADB)
            throw notABackup(file);
        if ((rc & 0xff) == SQLITE_CORRUPT)
            throw damagedBackup(file);
        throw failure(QStringLiteral("无法读取备份文件“%1”：%2")
                          .arg(shown(file), sqliteProblem(rc, QFileInfo(file).absolutePath())));
    };
    int rc = SQLITE_OK;
    const QString check = backup.scalar("pragma quick_check", rc);
    if (rc != SQLITE_OK)
        refuse(rc);
    if (check != QLatin1String("ok"))
        throw damagedBackup(file);
    // A file cut short reads as zeros where it ends, which the check above
    // does not always notice: its header still counts every page.
    const qint64 pages = backup.scalar("pragma page_count", rc).toLongLong();
    if (rc != SQLITE_OK)
        refuse(rc);
    const qint64 pageSize = backup.scalar("pragma page_size", rc).toLongLong();
    if (rc != SQLITE_OK)
        refuse(rc);
    if (QFileInfo(file).size() < pages * pageSize)
        throw damagedBackup(file);
    QStringList names;
    for (const char *table : kVestraTables)
        names << QLatin1Char('\'') + QLatin1String(table) + QLatin1Char('\'');
    const QByteArray sql = QStringLiteral("select count(*) from sqlite_master where type = 'table' and lower(name) in (%1)")
                               .arg(names.join(QLatin1Char(',')))
                               .toUtf8();
    const QString found = backup.scalar(sql.constData(), rc);
    if (rc != SQLITE_OK)
        refuse(rc);
    if (found.toInt() != int(std::size(kVestraTables)))
        throw notABackup(file);
    const QString version = backup.scalar("select csz from xtcsb where dh = '000'", rc);
    if (rc != SQLITE_OK)
        refuse(rc);
    refuseNewerVersion(file, version.toInt());
}

void restoreSqlite(Connection &connection, const QString &file, const BackupProgress &progress)
{
    checkSqliteBackup(file);
    const QString target = sqliteFile(connection);
    const QString folder = QFileInfo(target).absolutePath();
    const QString summary = QStringLiteral("数据库没有恢复，仍是原来的数据：");
    connection.close();
    try {
        RawSqlite destination(target, SQLITE_OPEN_READWRITE,
                              [&](int rc) { return failure(summary + sqliteProblem(rc, folder)); });
        RawSqlite source(file, SQLITE_OPEN_READONLY, [&](int) { return unreadableBackup(file); });
        copyPages(destination.get(), source.get(), progress, summary, folder);
    } catch (...) {
        connection.open();
        throw;
    }
    connection.open();
}

// ---------------------------------------------------------------------------
// PostgreSQL

struct ServerLogin {
    QString host;
    QString port;
    QString user;
    QString password;
    QString database;
};

ServerLogin loginOf(const Connection &connection)
{
    const auto keys = ConnectionString::parse(connection.connectionString());
    ServerLogin login;
    // The connection opened, so its address is a valid one.
    const ServerAddress server = ConnectionString::serverAddress(keys.value(QStringLiteral("data source"))).value_or(ServerAddress{});
    login.host = server.host;
    if (server.port > 0)
        login.port = QString::number(server.port);
    if (login.host.isEmpty() || login.host == QLatin1String("."))
        login.host = QStringLiteral("localhost");
    login.user = keys.value(QStringLiteral("user id"));
    login.password = keys.value(QStringLiteral("password"));
    login.database = keys.value(QStringLiteral("initial catalog"));
    if (login.database.isEmpty())
        throw failure(QStringLiteral("连接字符串没有指定数据库（Initial Catalog=…）。"));
    return login;
}

// The tool of the PostgreSQL client programs: on the search path, else the
// newest of Debian's versioned folders.
QString findTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) {
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList folders = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(folders.begin(), folders.end(),
                  [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
        for (const QString &folder : std::as_const(folders)) {
            path = QStandardPaths::findExecutable(name, {versions.filePath(folder + QStringLiteral("/bin"))});
            if (!path.isEmpty())
                break;
        }
    }
    if (path.isEmpty())
        throw failure(QStringLiteral("找不到 PostgreSQL 的程序 %1，请安装 postgresql-client 软件包。").arg(name));
    return path;
}

struct ToolCall {
    QString tool;
    QStringList arguments;
};

struct ToolResult {
    int exitCode = -1; // the first failing tool's, 0 when all succeeded
    QByteArray output; // the last tool's standard output
    QString messages;  // what the tools reported as a problem
};

using LineHandler = std::function<void(const QString &line)>;

// Runs client tools against the server, each one's output feeding the next
// one's input, letting window events run while they work. The password
// travels in the environment, never on the command line. `onError` sees
// every line the tools write to their error streams, `onOutput` every line
// of the last one's output. The tools end when this program ends, however
// it ends: a restore must not go on, or commit, after the program that
// started it was killed.
ToolResult runTools(const ServerLogin &login, const QList<ToolCall> &calls, const LineHandler &onError = {},
                    const LineHandler &onOutput = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), login.host);
    if (!login.port.isEmpty())
        environment.insert(QStringLiteral("PGPORT"), login.port);
    environment.insert(QStringLiteral("PGUSER"), login.user);
    environment.insert(QStringLiteral("PGPASSWORD"), login.password);
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    // A table another workstation holds makes the restore fail, not hang.
    environment.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=%1s").arg(kLockWaitSeconds));
    // Messages in one language, so progress lines can be recognised.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));

    std::vector<std::unique_ptr<QProcess>> processes;
    for (const ToolCall &call : calls) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProgram(findTool(call.tool));
        process->setArguments(call.arguments);
#ifdef Q_OS_LINUX
        const pid_t parent = ::getpid();
        process->setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) // the program ended before the line above
                ::_exit(1);
        });
#endif
        if (!processes.empty())
            processes.back()->setStandardOutputProcess(process.get());
        processes.push_back(std::move(process));
    }
    QProcess &last = *processes.back();

    ToolResult result;
    std::vector<QByteArray> pendingErrors(processes.size());
    QByteArray pendingOutput;
    QStringList problems;
    auto lines = [](QByteArray &pending, bool all, const LineHandler &handle) {
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0 || (all && !pending.isEmpty())) {
            if (end < 0)
                end = pending.size();
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty())
                handle(line);
        }
    };
    auto onErrorLine = [&](const QString &line) {
        if (onError)
            onError(line);
        static const QRegularExpression problem(
            QStringLiteral("\\b(error|fatal|detail|hint|warning|errors ignored)\\b|^Command was"),
            QRegularExpression::CaseInsensitiveOption);
        if (problem.match(line).hasMatch())
            problems << line;
    };
    auto onOutputLine = [&](const QString &line) {
        if (onOutput)
            onOutput(line);
    };
    auto takeErrors = [&](std::size_t i, bool all) {
        pendingErrors[i] += processes[i]->readAllStandardError();
        lines(pendingErrors[i], all, onErrorLine);
    };
    auto takeOutput = [&](bool all) {
        const QByteArray chunk = last.readAllStandardOutput();
        result.output += chunk;
        pendingOutput += chunk;
        lines(pendingOutput, all, onOutputLine);
    };

    QEventLoop loop;
    std::size_t running = processes.size();
    for (std::size_t i = 0; i < processes.size(); ++i) {
        QProcess *process = processes[i].get();
        QObject::connect(process, &QProcess::readyReadStandardError, &loop, [&, i] { takeErrors(i, false); });
        QObject::connect(process, &QProcess::finished, &loop, [&] {
            if (--running == 0)
                loop.quit();
        });
    }
    QObject::connect(&last, &QProcess::readyReadStandardOutput, &loop, [&] { takeOutput(false); });
    for (std::size_t i = 0; i < processes.size(); ++i) {
        processes[i]->start();
        if (!processes[i]->waitForStarted()) {
            for (auto &process : processes) {
                process->kill();
                process->waitForFinished();
            }
            throw failure(QStringLiteral("无法启动 PostgreSQL 的程序 %1。").arg(calls.at(int(i)).tool));
        }
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    takeOutput(true);
    result.exitCode = 0;
    QString failedTool;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        takeErrors(i, true);
        const QProcess &process = *processes[i];
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        if (code != 0 && result.exitCode == 0) {
            result.exitCode = code;
            failedTool = calls.at(int(i)).tool;
        }
    }
    result.messages = problems.mid(qMax(0, int(problems.size()) - 12)).join(QLatin1Char('\n'));
    if (result.exitCode != 0 && result.messages.isEmpty())
        result.messages = QStringLiteral("%1 异常结束（代码 %2）。").arg(failedTool).arg(result.exitCode);
    return result;
}

ToolResult runTool(const ServerLogin &login, const QString &tool, const QStringList &arguments,
                   const LineHandler &onError = {})
{
    return runTools(login, {{tool, arguments}}, onError);
}

// Whether the server went away under a tool that failed: the program's own
// session, asked again, cannot reach it either (it reconnects when it can).
bool serverGone(Connection &connection)
{
    try {
        connection.execNative(QStringLiteral("select 1"));
        return false;
    } catch (const DatabaseError &error) {
        return error.category() == ErrorCategory::ConnectionLost;
    }
}

QString identifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Earlier versions restored into a database of their own beside the shop's
// and swapped names; a run that was killed or failed there left that
// database (a full copy, password hashes and all) on the server. Those of
// this role that nobody uses any more are dropped.
void dropLeftoverDatabases(Connection &connection)
{
    QStringList names;
    {
        QSqlQuery q = connection.execNative(
            QStringLiteral("select datname from pg_database where (datname like 'vestra\\_restoring\\_%' "
                           "or datname like 'vestra\\_replaced\\_%') and datdba = "
                           "(select oid from pg_roles where rolname = current_user)"));
        while (q.next())
            names << q.value(0).toString();
    }
    for (const QString &name : std::as_const(names)) {
        try {
            connection.execNative(QStringLiteral("drop database if exists ") + identifier(name));
        } catch (const DatabaseError &error) {
            if (error.category() == ErrorCategory::ConnectionLost)
                throw;
            // Still in use (a restore of an older program still running): the next time.
        }
    }
}

void backupPostgres(Connection &connection, const QString &file, const BackupProgress &progress)
{
    const ServerLogin login = loginOf(connection);
    dropLeftoverDatabases(connection);
    const int tables = int(connection.userTables().size());
    const QString folder = QFileInfo(file).absolutePath();
    PartialFile partial(file); // pg_dump writes into it and keeps its permissions
    int done = 0;
    if (progress)
        progress(0, tables);
    const ToolResult result = runTool(
        login, QStringLiteral("pg_dump"),
        {QStringLiteral("--format=custom"), QStringLiteral("--verbose"), QStringLiteral("--no-password"),
         QStringLiteral("--file=") + partial.path(), QStringLiteral("--dbname=") + login.database},
        [&](const QString &line) {
            if (progress && line.contains(QLatin1String("dumping contents of table")))
                progress(qMin(++done, tables), tables);
        });
    if (result.exitCode != 0) {
        if (serverGone(connection))
            throw serverLost(QStringLiteral("备份没有完成，没有留下备份文件；数据没有改动。"), result.messages);
        throw failure(QStringLiteral("备份文件“%1”没有写完，已经删除：%2").arg(shown(file), writeProblem(folder)),
                      result.messages);
    }
    partial.publish();
    if (progress)
        progress(tables, tables);
}

// What a custom-format backup holds, as pg_restore lists it.
struct BackupContents {
    QString list;
    int tables = 0; // the tables whose rows it holds
};

// The schema version the backup's xtcsb row records (0 without one).
int postgresBackupVersion(const ServerLogin &login, const QString &file)
{
    const ToolResult data = runTool(login, QStringLiteral("pg_restore"),
                                    {QStringLiteral("--data-only"), QStringLiteral("--table=xtcsb"),
                                     QStringLiteral("--file=-"), file});
    if (data.exitCode != 0)
        throw damagedBackup(file, data.messages);
    const QStringList lines = QString::fromUtf8(data.output).split(QLatin1Char('\n'));
    int dh = -1;
    int csz = -1;
    bool inCopy = false;
    static const QRegularExpression copy(QStringLiteral("^COPY \\S+ \\(([^)]*)\\) FROM stdin;"));
    for (const QString &line : lines) {
        if (!inCopy) {
            const auto match = copy.match(line);
            if (match.hasMatch()) {
                const QStringList columns = match.captured(1).split(QLatin1Char(','));
                for (qsizetype i = 0; i < columns.size(); ++i) {
                    const QString name = columns.at(i).trimmed().remove(QLatin1Char('"'));
                    if (name == QLatin1String("dh"))
                        dh = int(i);
                    else if (name == QLatin1String("csz"))
                        csz = int(i);
                }
                inCopy = true;
            }
            continue;
        }
        if (line == QLatin1String("\\."))
            break;
        const QStringList values = line.split(QLatin1Char('\t'));
        if (dh >= 0 && csz >= 0 && qMax(dh, csz) < values.size() && values.at(dh) == QLatin1String("000"))
            return values.at(csz).toInt();
    }
    return 0;
}

// Checks the file from end to end without touching the server: its list,
// every block of data it holds, and the version it comes from.
BackupContents checkPostgresBackup(const ServerLogin &login, const QString &file)
{
    if (!QFileInfo(file).isReadable())
        throw unreadableBackup(file);
    const ToolResult list = runTool(login, QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    if (list.exitCode != 0) {
        // pg_dump's files begin so; one that does but cannot be listed was cut short or damaged.
        QFile head(file);
        if (head.open(QIODevice::ReadOnly) && head.read(5) == "PGDMP")
            throw damagedBackup(file, list.messages);
        throw notABackup(file, list.messages);
    }
    BackupContents contents;
    contents.list = QString::fromUtf8(list.output);
    for (const char *table : kVestraTables) {
        const QRegularExpression entry(QStringLiteral("\\bTABLE \\S+ %1 ").arg(QLatin1String(table)));
        if (!entry.match(contents.list).hasMatch())
            throw notABackup(file);
    }
    // A file cut short still lists its contents; reading it through finds the cut.
    const ToolResult whole = runTool(login, QStringLiteral("pg_restore"),
                                     {QStringLiteral("--file=") + QProcess::nullDevice(), file});
    if (whole.exitCode != 0)
        throw damagedBackup(file, whole.messages);
    refuseNewerVersion(file, postgresBackupVersion(login, file));
    contents.tables = int(contents.list.count(QStringLiteral(" TABLE DATA ")));
    return contents;
}

// Client sessions other than ours on the database (not the server's own
// workers). A session that has just ended (a backup's pg_dump, a
// workstation that quit) leaves the list a moment later: it is waited for.
int otherPostgresSessions(Connection &connection)
{
    const QString sql = QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                       "and pid <> pg_backend_pid() and backend_type = 'client backend'");
    QDeadlineTimer deadline(3000);
    for (;;) {
        QSqlQuery query = connection.execNative(sql);
        const int others = query.next() ? query.value(0).toInt() : 0;
        if (others == 0 || deadline.hasExpired())
            return others;
        QThread::msleep(100);
    }
}

DatabaseError othersConnected(int others)
{
    return failure(QStringLiteral("还有 %1 个其他连接正在使用数据库（其他工作站或本机的其他程序）。"
                                  "请让它们退出本软件后再恢复；数据库未作任何修改。")
                       .arg(others));
}

// The backup replaces the database's tables in one transaction of psql's:
// the schema holding them is dropped and made again, and pg_restore's
// script fills it. Nothing needs the right to create databases, so the
// role the setup makes for the shop (owner of its database, nothing more)
// restores its own backups. A restore that fails, or whose program dies
// (its tools die with it), rolls back and leaves the data as they were;
// nothing of it stays on the server.
void restorePostgres(Connection &connection, const QString &file, const BackupProgress &progress)
{
    const ServerLogin login = loginOf(connection);
    const int tables = checkPostgresBackup(login, file).tables;
    dropLeftoverDatabases(connection);
    // The program's own sessions reading lists are no others: closing ends them.
    connection.close();
    connection.open();
    if (const int others = otherPostgresSessions(connection); others > 0)
        throw othersConnected(others);

    // Notices (what the drop cascades to) would read as problems.
    const QString replaceSchema = QStringLiteral(
        "set client_min_messages = warning;"
        "drop schema public cascade;"
        "create schema public authorization pg_database_owner;"
        "grant usage on schema public to public;"
        "comment on schema public is 'standard public schema'");
    int done = 0;
    if (progress)
        progress(0, tables);
    const ToolResult result = runTools(
        login,
        {{QStringLiteral("pg_restore"),
          {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--file=-"), file}},
         {QStringLiteral("psql"),
          {QStringLiteral("--no-psqlrc"), QStringLiteral("--no-password"), QStringLiteral("--set=ON_ERROR_STOP=1"),
           QStringLiteral("--single-transaction"), QStringLiteral("--dbname=") + login.database,
           QStringLiteral("--command=") + replaceSchema, QStringLiteral("--file=-")}}},
        {}, [&](const QString &line) {
            if (progress && line.startsWith(QLatin1String("COPY ")))
                progress(qMin(++done, tables), tables);
        });
    if (result.exitCode != 0) {
        if (serverGone(connection))
            throw serverLost(QStringLiteral("数据库没有恢复，仍是原来的数据。"), result.messages);
        throw failure(QStringLiteral("数据库没有恢复，仍是原来的数据。"), result.messages);
    }
    // A fresh session sees the new tables (an older backup is upgraded as it opens).
    connection.close();
    try {
        connection.open();
    } catch (const DatabaseError &error) {
        if (error.category() == ErrorCategory::ConnectionLost)
            throw serverLost(QStringLiteral("数据已经恢复，但程序没能重新连接。"), error.serverText());
        throw;
    }
    if (progress)
        progress(tables, tables);
}

// A server that went away before or between the tools: the program's own
// statements fail with a lost connection.
template <typename Work>
void onServer(const QString &what, Work work)
{
    try {
        work();
    } catch (const ServerLost &) {
        throw;
    } catch (const DatabaseError &error) {
        if (error.category() != ErrorCategory::ConnectionLost)
            throw;
        throw serverLost(what, error.serverText());
    }
}

} // namespace

void backupDatabase(Connection &connection, const QString &file, const BackupProgress &progress)
{
    if (QFileInfo::exists(file))
        throw failure(QStringLiteral("文件“%1”已经存在。").arg(shown(file)));
    if (connection.backend() == Backend::SQLite) {
        if (!connection.isOpen())
            connection.open();
        backupSqlite(connection, file, progress);
    } else if (connection.backend() == Backend::PostgreSQL) {
        onServer(QStringLiteral("备份没有完成，没有留下备份文件；数据没有改动。"), [&] {
            if (!connection.isOpen())
                connection.open();
            backupPostgres(connection, file, progress);
        });
    } else {
        throw failure(QStringLiteral("这种数据库不能在本程序中备份。"));
    }
}

void checkBackupFile(Connection &connection, const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw failure(QStringLiteral("备份文件“%1”不存在。").arg(shown(file)));
    if (connection.backend() == Backend::SQLite)
        checkSqliteBackup(file);
    else if (connection.backend() == Backend::PostgreSQL)
        checkPostgresBackup(loginOf(connection), file);
    else
        throw failure(QStringLiteral("这种数据库不能在本程序中恢复。"));
}

int otherSessions(Connection &connection)
{
    return connection.backend() == Backend::PostgreSQL ? otherPostgresSessions(connection) : 0;
}

void restoreDatabase(Connection &connection, const QString &file, const BackupProgress &progress)
{
    if (!QFileInfo(file).isFile())
        throw failure(QStringLiteral("备份文件“%1”不存在。").arg(shown(file)));
    if (connection.inTransaction())
        throw failure(QStringLiteral("还有未结束的事务，不能恢复。"));
    if (connection.backend() == Backend::SQLite) {
        if (!connection.isOpen())
            connection.open();
        restoreSqlite(connection, file, progress);
    } else if (connection.backend() == Backend::PostgreSQL) {
        onServer(QStringLiteral("数据库没有恢复，仍是原来的数据。"), [&] {
            if (!connection.isOpen())
                connection.open();
            restorePostgres(connection, file, progress);
        });
    } else {
        throw failure(QStringLiteral("这种数据库不能在本程序中恢复。"));
    }
}

bool isUnfinishedBackup(const QString &fileName)
{
    return fileName.endsWith(kPartSuffix) || fileName.endsWith(kPartSuffix + kJournalSuffix);
}

void removeUnfinishedBackups(const QString &folder, const QString &namePrefix)
{
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    const QStringList names = dir.entryList({namePrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!isUnfinishedBackup(name))
            continue;
        QString partial = dir.filePath(name);
        if (partial.endsWith(kJournalSuffix))
            partial.chop(kJournalSuffix.size());
        if (!beingWritten(partial))
            removePartial(partial);
    }
}

} // namespace vestra::db
