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
#include <QThread>
#include <sqlite3.h>

namespace vestra::db {

namespace {

// The tables every database of this program has; a backup without them is
// not one of ours.
const char *const kVestraTables[] = {"ygda", "xtcsb", "forminfo", "yhqxb"};

DatabaseError failure(const QString &summary, const QString &reason)
{
    return databaseError(ErrorCategory::Other, reason.trimmed(), {}, summary);
}

const QString &notABackup()
{
    static const QString text = QStringLiteral("所选文件不是本软件的数据备份文件。");
    return text;
}

void refuseNewerVersion(int version)
{
    const int latest = latestSchemaVersion();
    if (version > latest)
        throw failure(QStringLiteral("备份文件来自较新版本的程序（数据库版本 %1，本程序只认识到版本 %2），"
                                     "不能在这里恢复。")
                          .arg(version)
                          .arg(latest),
                      {});
}

// Creates the file a backup is written to, empty and readable by its owner only.
void createPrivateFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw failure(QStringLiteral("无法创建备份文件“%1”。").arg(QDir::toNativeSeparators(path)), file.errorString());
}

// Where the backup is written until it is complete; it gets its name last,
// so a file of that name is always a whole backup.
QString partialName(const QString &file)
{
    return file + QStringLiteral(".part");
}

void publish(const QString &partial, const QString &file)
{
    if (!QFile::rename(partial, file)) {
        QFile::remove(partial);
        throw failure(QStringLiteral("无法把备份写成文件“%1”。").arg(QDir::toNativeSeparators(file)),
                      QStringLiteral("rename failed"));
    }
}

// ---------------------------------------------------------------------------
// SQLite

sqlite3 *handleOf(Connection &connection)
{
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw failure(QStringLiteral("数据库没有打开。"), {});
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!db)
        throw failure(QStringLiteral("数据库没有打开。"), {});
    return db;
}

QString sqliteFile(const Connection &connection)
{
    return ConnectionString::parse(connection.connectionString()).value(QStringLiteral("data source"));
}

// A database handle of our own, closed when it goes.
class RawSqlite {
public:
    RawSqlite(const QString &path, int flags)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw failure(QStringLiteral("无法打开数据库文件“%1”。").arg(QDir::toNativeSeparators(path)), reason);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, kLockWaitSeconds * 1000);
    }
    ~RawSqlite() { sqlite3_close(m_db); }
    RawSqlite(const RawSqlite &) = delete;
    RawSqlite &operator=(const RawSqlite &) = delete;
    sqlite3 *get() const { return m_db; }
    QString lastError() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

    // The first column of the first row as text; empty without a row.
    // Throws with the library's text when the statement fails.
    QString scalar(const char *sql) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            throw failure(notABackup(), lastError());
        QString result;
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            if (const unsigned char *text = sqlite3_column_text(statement, 0))
                result = QString::fromUtf8(reinterpret_cast<const char *>(text));
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw failure(notABackup(), lastError());
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Copies every page of one database into another through the online
// backup, a slice at a time. The destination is written in one transaction:
// a copy that does not finish leaves it as it was.
void copyPages(sqlite3 *destination, sqlite3 *source, const BackupProgress &progress, const QString &summary)
{
    sqlite3_backup *backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup)
        throw failure(summary, QString::fromUtf8(sqlite3_errmsg(destination)));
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
        const QString reason = QString::fromUtf8(sqlite3_errstr(rc));
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            throw failure(summary + QStringLiteral("另一个程序或工作站正在使用数据库，请让它退出后再试。"), reason);
        throw failure(summary, reason);
    }
}

void backupSqlite(Connection &connection, const QString &file, const BackupProgress &progress)
{
    sqlite3 *source = handleOf(connection);
    const QString partial = partialName(file);
    QFile::remove(partial);
    createPrivateFile(partial);
    try {
        {
            RawSqlite destination(partial, SQLITE_OPEN_READWRITE);
            copyPages(destination.get(), source, progress, QStringLiteral("备份没有完成。"));
        }
        publish(partial, file);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
}

void checkSqliteBackup(const QString &file)
{
    RawSqlite backup(file, SQLITE_OPEN_READONLY);
    if (backup.scalar("pragma quick_check") != QLatin1String("ok"))
        throw failure(QStringLiteral("备份文件已损坏。"), backup.lastError());
    QStringList names;
    for (const char *table : kVestraTables)
        names << QLatin1Char('\'') + QLatin1String(table) + QLatin1Char('\'');
    const QByteArray sql = QStringLiteral("select count(*) from sqlite_master where type = 'table' and lower(name) in (%1)")
                               .arg(names.join(QLatin1Char(',')))
                               .toUtf8();
    if (backup.scalar(sql.constData()).toInt() != int(std::size(kVestraTables)))
        throw failure(notABackup(), {});
    refuseNewerVersion(backup.scalar("select csz from xtcsb where dh = '000'").toInt());
}

void restoreSqlite(Connection &connection, const QString &file, const BackupProgress &progress)
{
    checkSqliteBackup(file);
    const QString target = sqliteFile(connection);
    connection.close();
    try {
        RawSqlite destination(target, SQLITE_OPEN_READWRITE);
        RawSqlite source(file, SQLITE_OPEN_READONLY);
        copyPages(destination.get(), source.get(), progress, QStringLiteral("数据库没有恢复，仍是原来的数据。"));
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
    login.host = keys.value(QStringLiteral("data source"));
    const qsizetype colon = login.host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        login.port = login.host.mid(colon + 1);
        login.host = login.host.left(colon);
    }
    if (login.host.isEmpty() || login.host == QLatin1String("."))
        login.host = QStringLiteral("localhost");
    login.user = keys.value(QStringLiteral("user id"));
    login.password = keys.value(QStringLiteral("password"));
    login.database = keys.value(QStringLiteral("initial catalog"));
    if (login.database.isEmpty())
        throw failure(QStringLiteral("连接字符串没有指定数据库（Initial Catalog=…）。"), {});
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
        throw failure(QStringLiteral("找不到 PostgreSQL 的程序 %1，请安装 postgresql-client 软件包。").arg(name), {});
    return path;
}

struct ToolResult {
    int exitCode = -1;
    QByteArray output;
    QString messages; // what the tool reported as a problem
};

// Runs a client tool against the server, letting window events run while it
// works. The password travels in the environment, never on the command line.
// `onLine` sees every line the tool writes to its error stream.
ToolResult runTool(const ServerLogin &login, const QString &tool, const QStringList &arguments,
                   const std::function<void(const QString &line)> &onLine = {})
{
    QProcess process;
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
    process.setProcessEnvironment(environment);
    process.setProgram(findTool(tool));
    process.setArguments(arguments);

    ToolResult result;
    QByteArray pending;
    QStringList problems;
    auto takeLines = [&](bool all) {
        pending += process.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0 || (all && !pending.isEmpty())) {
            if (end < 0)
                end = pending.size();
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line.isEmpty())
                continue;
            if (onLine)
                onLine(line);
            static const QRegularExpression problem(
                QStringLiteral("\\b(error|fatal|detail|hint|warning|errors ignored)\\b|^Command was"),
                QRegularExpression::CaseInsensitiveOption);
            if (problem.match(line).hasMatch())
                problems << line;
        }
    };
    QEventLoop loop;
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] { takeLines(false); });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop,
                     [&] { result.output += process.readAllStandardOutput(); });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start();
    if (!process.waitForStarted())
        throw failure(QStringLiteral("无法启动 %1。").arg(tool), process.errorString());
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    result.output += process.readAllStandardOutput();
    takeLines(true);
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.messages = problems.mid(qMax(0, int(problems.size()) - 12)).join(QLatin1Char('\n'));
    if (result.exitCode != 0 && result.messages.isEmpty())
        result.messages = QStringLiteral("%1 exited with code %2").arg(tool).arg(process.exitCode());
    return result;
}

void backupPostgres(Connection &connection, const QString &file, const BackupProgress &progress)
{
    const ServerLogin login = loginOf(connection);
    const int tables = int(connection.userTables().size());
    const QString partial = partialName(file);
    QFile::remove(partial);
    createPrivateFile(partial); // pg_dump writes into it and keeps its permissions
    int done = 0;
    if (progress)
        progress(0, tables);
    const ToolResult result = runTool(
        login, QStringLiteral("pg_dump"),
        {QStringLiteral("--format=custom"), QStringLiteral("--verbose"), QStringLiteral("--no-password"),
         QStringLiteral("--file=") + partial, QStringLiteral("--dbname=") + login.database},
        [&](const QString &line) {
            if (progress && line.contains(QLatin1String("dumping contents of table")))
                progress(qMin(++done, tables), tables);
        });
    if (result.exitCode != 0) {
        QFile::remove(partial);
        throw failure(QStringLiteral("备份没有完成。"), result.messages);
    }
    publish(partial, file);
    if (progress)
        progress(tables, tables);
}

// The list of what a custom-format backup holds; throws when the file is none.
QString backupContents(const ServerLogin &login, const QString &file)
{
    const ToolResult list = runTool(login, QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    if (list.exitCode != 0)
        throw failure(notABackup(), list.messages);
    return QString::fromUtf8(list.output);
}

// The schema version the backup's xtcsb row records (0 without one).
int postgresBackupVersion(const ServerLogin &login, const QString &file)
{
    const ToolResult data = runTool(login, QStringLiteral("pg_restore"),
                                    {QStringLiteral("--data-only"), QStringLiteral("--table=xtcsb"),
                                     QStringLiteral("--file=-"), file});
    if (data.exitCode != 0)
        throw failure(notABackup(), data.messages);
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

// The number of tables whose rows the backup holds.
int checkPostgresBackup(const ServerLogin &login, const QString &file)
{
    const QString contents = backupContents(login, file);
    for (const char *table : kVestraTables) {
        const QRegularExpression entry(QStringLiteral("\\bTABLE \\S+ %1 ").arg(QLatin1String(table)));
        if (!entry.match(contents).hasMatch())
            throw failure(notABackup(), {});
    }
    refuseNewerVersion(postgresBackupVersion(login, file));
    return int(contents.count(QStringLiteral(" TABLE DATA ")));
}

// Client sessions other than ours on the database (not the server's own
// workers). A session that has just ended (a backup's pg_dump, a
// workstation that quit) leaves the list a moment later: it is waited for.
int otherPostgresSessions(Connection &connection, const QString &database = {})
{
    const QString which = database.isEmpty() ? QStringLiteral("current_database()") : QuotedStr(database);
    const QString sql = QStringLiteral("select count(*) from pg_stat_activity where datname = %1 "
                                       "and pid <> pg_backend_pid() and backend_type = 'client backend'")
                            .arg(which);
    QDeadlineTimer deadline(3000);
    for (;;) {
        QSqlQuery query = connection.execNative(sql);
        const int others = query.next() ? query.value(0).toInt() : 0;
        if (others == 0 || deadline.hasExpired())
            return others;
        QThread::msleep(100);
    }
}

QString identifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

DatabaseError othersConnected(int others)
{
    return failure(QStringLiteral("还有 %1 个其他连接正在使用数据库（其他工作站或本机的其他程序）。"
                                  "请让它们退出本软件后再恢复；数据库未作任何修改。")
                       .arg(others),
                   {});
}

// The backup is restored into a new database beside the profile's one; only
// when that has fully worked do the two swap names, in one transaction. A
// restore that fails anywhere leaves the profile's database untouched.
void restorePostgres(Connection &connection, const QString &file, const BackupProgress &progress)
{
    const ServerLogin login = loginOf(connection);
    const int tables = checkPostgresBackup(login, file);
    if (const int others = otherPostgresSessions(connection); others > 0)
        throw othersConnected(others);

    Connection server(ConnectionString::postgres(login.host, login.port.toInt(), login.user, login.password,
                                                 QStringLiteral("postgres")));
    server.open();
    QSqlQuery facts = server.execNative(QStringLiteral("select pg_encoding_to_char(encoding), datcollate, datctype "
                                                 "from pg_database where datname = ")
                                  + QuotedStr(login.database));
    if (!facts.next())
        throw failure(QStringLiteral("服务器上没有数据库“%1”。").arg(login.database), {});
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const QString fresh = QStringLiteral("vestra_restoring_") + stamp;
    const QString replaced = QStringLiteral("vestra_replaced_") + stamp;
    server.execNative(QStringLiteral("create database %1 template template0 encoding %2 lc_collate %3 lc_ctype %4")
                          .arg(identifier(fresh), QuotedStr(facts.value(0).toString()),
                               QuotedStr(facts.value(1).toString()), QuotedStr(facts.value(2).toString())));
    auto dropFresh = [&] {
        try {
            server.execNative(QStringLiteral("drop database if exists ") + identifier(fresh));
        } catch (const DatabaseError &error) {
            qWarning("The half-restored database %s stays: %s", qPrintable(fresh), qPrintable(error.message()));
        }
    };

    int done = 0;
    if (progress)
        progress(0, tables);
    ToolResult result;
    try {
        result = runTool(login, QStringLiteral("pg_restore"),
                         {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                          QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), QStringLiteral("--verbose"),
                          QStringLiteral("--no-password"), QStringLiteral("--dbname=") + fresh, file},
                         [&](const QString &line) {
                             if (progress && line.contains(QLatin1String("processing data for table")))
                                 progress(qMin(++done, tables), tables);
                         });
    } catch (...) {
        dropFresh();
        throw;
    }
    if (result.exitCode != 0) {
        dropFresh();
        throw failure(QStringLiteral("数据库没有恢复，仍是原来的数据。"), result.messages);
    }

    connection.close();
    try {
        if (const int others = otherPostgresSessions(server, login.database); others > 0)
            throw othersConnected(others);
        Transaction swap(server);
        server.execNative(QStringLiteral("alter database %1 rename to %2")
                              .arg(identifier(login.database), identifier(replaced)));
        server.execNative(QStringLiteral("alter database %1 rename to %2")
                              .arg(identifier(fresh), identifier(login.database)));
        swap.commit();
    } catch (...) {
        dropFresh();
        connection.open();
        throw;
    }
    try {
        server.execNative(QStringLiteral("drop database ") + identifier(replaced));
    } catch (const DatabaseError &error) {
        qWarning("The replaced database %s stays: %s", qPrintable(replaced), qPrintable(error.message()));
    }
    connection.open();
    if (progress)
        progress(tables, tables);
}

} // namespace

void backupDatabase(Connection &connection, const QString &file, const BackupProgress &progress)
{
    if (QFileInfo::exists(file))
        throw failure(QStringLiteral("文件“%1”已经存在。").arg(QDir::toNativeSeparators(file)), {});
    if (!connection.isOpen())
        connection.open();
    if (connection.backend() == Backend::SQLite)
        backupSqlite(connection, file, progress);
    else if (connection.backend() == Backend::PostgreSQL)
        backupPostgres(connection, file, progress);
    else
        throw failure(QStringLiteral("这种数据库不能在本程序中备份。"), {});
}

void checkBackupFile(Connection &connection, const QString &file)
{
    if (!QFileInfo(file).isFile())
        throw failure(QStringLiteral("备份文件“%1”不存在。").arg(QDir::toNativeSeparators(file)), {});
    if (connection.backend() == Backend::SQLite)
        checkSqliteBackup(file);
    else if (connection.backend() == Backend::PostgreSQL)
        checkPostgresBackup(loginOf(connection), file);
    else
        throw failure(QStringLiteral("这种数据库不能在本程序中恢复。"), {});
}

int otherSessions(Connection &connection)
{
    return connection.backend() == Backend::PostgreSQL ? otherPostgresSessions(connection) : 0;
}

void restoreDatabase(Connection &connection, const QString &file, const BackupProgress &progress)
{
    if (!QFileInfo(file).isFile())
        throw failure(QStringLiteral("备份文件“%1”不存在。").arg(QDir::toNativeSeparators(file)), {});
    if (connection.inTransaction())
        throw failure(QStringLiteral("还有未结束的事务，不能恢复。"), {});
    if (!connection.isOpen())
        connection.open();
    if (connection.backend() == Backend::SQLite)
        restoreSqlite(connection, file, progress);
    else if (connection.backend() == Backend::PostgreSQL)
        restorePostgres(connection, file, progress);
    else
        throw failure(QStringLiteral("这种数据库不能在本程序中恢复。"), {});
}

} // namespace vestra::db
