#include "connection.h"
#include "password.h"
#include "dialect.h"
#include "schemaloader.h"
#include "schemaversion.h"
#include "selectstatement.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>

namespace vestra::db {

// ---------------------------------------------------------------------------
// Connection strings

QMap<QString, QString> ConnectionString::parse(const QString &text)
{
    QMap<QString, QString> result;
    const auto parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toLower();
        if (!key.isEmpty())
            result.insert(key, part.mid(eq + 1).trimmed());
    }
    return result;
}

Backend ConnectionString::backendOf(const QString &text)
{
    const QString provider = parse(text).value(QStringLiteral("provider"));
    const QString lower = provider.toLower();
    if (lower == QLatin1String("sqlite"))
        return Backend::SQLite;
    if (lower == QLatin1String("postgresql") || lower == QLatin1String("postgres"))
        return Backend::PostgreSQL;
    if (lower.startsWith(QLatin1String("sqloledb")))
        return Backend::SqlServer;
    if (provider.isEmpty())
        throw DatabaseError(QStringLiteral("连接字符串没有指定数据库类型（Provider=SQLite 或 Provider=PostgreSQL）。"));
    throw DatabaseError(QStringLiteral("连接字符串中的数据库类型“%1”无法识别（provider）。").arg(provider));
}

QString ConnectionString::sqlite(const QString &file)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + file;
}

QString ConnectionString::postgres(const QString &host, int port, const QString &user,
                                   const QString &password, const QString &database)
{
    QString source = host;
    if (port > 0) {
        if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('/')) && !host.startsWith(QLatin1Char('[')))
            source = QLatin1Char('[') + host + QLatin1Char(']');
        source += QLatin1Char(':') + QString::number(port);
    }
    return QStringLiteral("Provider=PostgreSQL;Password=%1;User ID=%2;Initial Catalog=%3;Data Source=%4")
        .arg(password, user, database, source);
}

std::optional<ServerAddress> ConnectionString::serverAddress(const QString &dataSource)
{
    const QString source = dataSource.trimmed();
    // A port is one to five digits, 1 to 65535; nothing else (no sign, no space).
    const auto portOf = [](QStringView text) -> std::optional<int> {
        if (text.isEmpty() || text.size() > 5)
            return std::nullopt;
        for (const QChar c : text) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        const int port = text.toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        return port;
    };
    if (source.startsWith(QLatin1Char('/')))
        return ServerAddress{source, 0};
    if (source.startsWith(QLatin1Char('['))) {
        const qsizetype close = source.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        ServerAddress address{source.mid(1, close - 1), 0};
        const QStringView rest = QStringView(source).mid(close + 1);
        if (rest.isEmpty())
            return address;
        if (!rest.startsWith(QLatin1Char(':')))
            return std::nullopt;
        const std::optional<int> port = portOf(rest.mid(1));
        if (!port)
            return std::nullopt;
        address.port = *port;
        return address;
    }
    // Two colons or more without brackets: an IPv6 address, no port.
    if (source.count(QLatin1Char(':')) != 1)
        return ServerAddress{source, 0};
    const qsizetype colon = source.indexOf(QLatin1Char(':'));
    const std::optional<int> port = portOf(QStringView(source).mid(colon + 1));
    if (!port)
        return std::nullopt;
    return ServerAddress{source.left(colon), *port};
}

// ---------------------------------------------------------------------------
// Clock

namespace {
QMutex clockMutex;
std::optional<QDateTime> pinnedClock;
QAtomicInteger<quint64> clockGeneration{1};
} // namespace

QDateTime Clock::now()
{
    QMutexLocker lock(&clockMutex);
    if (pinnedClock)
        return *pinnedClock;
    const QDateTime t = QDateTime::currentDateTime();
    // Whole seconds: stored datetimes carry no fractions.
    return t.addMSecs(-t.time().msec());
}

void Clock::pin(const QDateTime &at)
{
    QMutexLocker lock(&clockMutex);
    pinnedClock = at.addMSecs(-at.time().msec());
    ++clockGeneration;
}

void Clock::unpin()
{
    QMutexLocker lock(&clockMutex);
    pinnedClock.reset();
    ++clockGeneration;
}

bool Clock::isPinned()
{
    QMutexLocker lock(&clockMutex);
    return pinnedClock.has_value();
}

quint64 Clock::generation()
{
    return clockGeneration.loadRelaxed();
}

// ---------------------------------------------------------------------------
// Connection

namespace {

QString uniqueConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("vestra-%1").arg(++counter);
}

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    // The PostgreSQL driver appends the SQLSTATE in brackets, "()" when there is none.
    static const QRegularExpression sqlState(QStringLiteral("\\(([0-9A-Z]{5})?\\)$"));
    text.remove(sqlState);
    return text.trimmed();
}

// SQLite's extended result codes (sqlite3.h), kept here so that this file
// needs no SQLite header.
enum SqliteCode {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteCantOpen = 14,
    SqliteTooBig = 18,
    SqliteConstraint = 19,
    SqliteConstraintCheck = 275,
    SqliteBusySnapshot = 517,
    SqliteReadOnlyDbMoved = 1032,
    SqliteConstraintForeignKey = 787,
    SqliteConstraintPrimaryKey = 1555,
    SqliteConstraintUnique = 2067,
};

ErrorCategory sqliteCategory(const QString &nativeCode)
{
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    if (!ok)
        return ErrorCategory::Other;
    switch (code) {
    case SqliteConstraintPrimaryKey:
    case SqliteConstraintUnique:
        return ErrorCategory::DuplicateKey;
    case SqliteConstraintForeignKey:
        return ErrorCategory::ForeignKey;
    case SqliteBusySnapshot:
        return ErrorCategory::SerializationFailure;
    case SqliteReadOnlyDbMoved:
        return ErrorCategory::ConnectionLost; // the file is no longer where it was opened
    case SqliteConstraintCheck: // only the check triggers raise it
        return ErrorCategory::ValueOutOfRange;
    case SqliteTooBig:
        return ErrorCategory::ValueTooLong;
    default:
        break;
    }
    switch (code & 0xff) {
    case SqliteBusy:
    case SqliteLocked:
        return ErrorCategory::LockTimeout;
    case SqliteCantOpen:
        return ErrorCategory::ConnectionLost;
    default:
        return ErrorCategory::Other;
    }
}

ErrorCategory postgresCategory(const QString &sqlState)
{
    if (sqlState == QLatin1String("23505"))
        return ErrorCategory::DuplicateKey;
    if (sqlState == QLatin1String("23503"))
        return ErrorCategory::ForeignKey;
    if (sqlState == QLatin1String("40001") || sqlState == QLatin1String("40P01"))
        return ErrorCategory::SerializationFailure;
    if (sqlState == QLatin1String("55P03"))
        return ErrorCategory::LockTimeout;
    if (sqlState == QLatin1String("22003"))
        return ErrorCategory::ValueOutOfRange;
    // The only check constraints of the schema are the lengths of texts.
    if (sqlState == QLatin1String("22001") || sqlState == QLatin1String("23514"))
        return ErrorCategory::ValueTooLong;
    // Connection exceptions, and the server shutting down or restarting.
    if (sqlState.startsWith(QLatin1String("08")) || sqlState == QLatin1String("57P01")
        || sqlState == QLatin1String("57P02") || sqlState == QLatin1String("57P03"))
        return ErrorCategory::ConnectionLost;
    return ErrorCategory::Other;
}

} // namespace

// Says whether the PostgreSQL session behind `db` is gone (libpq.cpp).
bool postgresConnectionBroken(const QSqlDatabase &db, bool readPending);

namespace {

ErrorCategory categoryOf(Backend backend, const QSqlDatabase &db, const QSqlError &error)
{
    const QString code = error.nativeErrorCode().trimmed();
    if (backend == Backend::SQLite)
        return sqliteCategory(code);
    const ErrorCategory category = postgresCategory(code);
    // A failure without SQLSTATE came from the client library itself: a
    // connection that broke under the statement.
    if (category == ErrorCategory::Other && (code.isEmpty() || error.type() == QSqlError::ConnectionError)
        && postgresConnectionBroken(db, false))
        return ErrorCategory::ConnectionLost;
    return category;
}

} // namespace

QString userMessage(ErrorCategory category)
{
    switch (category) {
    case ErrorCategory::DuplicateKey:
        return QStringLiteral("数据已存在（代号或单据号重复），不能保存。");
    case ErrorCategory::ForeignKey:
        return QStringLiteral("数据仍被其他记录使用，或引用的记录不存在，不能保存。");
    case ErrorCategory::SerializationFailure:
        return QStringLiteral("另一个工作站同时修改了相同的数据，本次操作未完成，请再试一次。");
    case ErrorCategory::LockTimeout:
        return QStringLiteral("另一个工作站正在使用这些数据，请稍后再试。您的修改仍然保留。");
    case ErrorCategory::ConnectionLost:
        return lostConnectionMessage();
    case ErrorCategory::ValueOutOfRange:
        return QStringLiteral("数值超出字段允许的范围（数量、单价或金额过大），没有保存。请改小后再保存。");
    case ErrorCategory::ValueTooLong:
        return QStringLiteral("文字超过字段允许的长度，没有保存。请改短后再保存。");
    case ErrorCategory::Other:
        break;
    }
    return QStringLiteral("数据库操作失败。");
}

QString lostConnectionMessage(const QString &action)
{
    const QString again = action.isEmpty() ? QStringLiteral("请在服务器恢复后再试一次")
                                            : QStringLiteral("请在服务器恢复后再按“%1”").arg(action);
    return QStringLiteral("与数据库服务器的连接已断开，本次操作没有完成，没有保存任何修改。\n"
                          "窗口中的内容都还保留着，%1，程序会自动重新连接。")
        .arg(again);
}

DatabaseError databaseError(ErrorCategory category, const QString &serverText, const QString &statement,
                            const QString &summary)
{
    QString message = summary.isEmpty() ? userMessage(category) : summary;
    const bool saysAll = category == ErrorCategory::ValueOutOfRange || category == ErrorCategory::ValueTooLong;
    if (!serverText.isEmpty() && !saysAll)
        message += QLatin1Char('\n') + serverText;
    return DatabaseError(message, statement, category, serverText);
}

namespace {

// An SQLite file that cannot take writes: moved or deleted while the
// program had it open, or read-only (the file or its folder). What the user
// is told, or "" for other failures.
QString sqliteFileProblem(const QString &nativeCode, const QString &file)
{
    bool ok = false;
    const int code = nativeCode.toInt(&ok);
    if (!ok || (code & 0xff) != SqliteReadOnly)
        return {};
    const QString kept = QStringLiteral("本次操作没有完成，没有保存任何修改。\n窗口中的内容都还保留着，");
    if (code == SqliteReadOnlyDbMoved)
        return QStringLiteral("数据库文件“%1”已被移走或删除，").arg(file) + kept
               + QStringLiteral("请把数据库文件放回原处后再试一次。");
    return QStringLiteral("数据库文件“%1”是只读的（或所在的文件夹不能写入），").arg(file) + kept
           + QStringLiteral("请让它可以写入后再试一次。");
}

DatabaseError errorOf(Backend backend, const QSqlDatabase &db, const QSqlError &error, const QString &statement,
                      const QString &summary = {})
{
    const ErrorCategory category = categoryOf(backend, db, error);
    QString said = summary;
    if (backend == Backend::SQLite) {
        if (const QString problem = sqliteFileProblem(error.nativeErrorCode().trimmed(), db.databaseName());
            !problem.isEmpty())
            said = problem;
    } else if (category == ErrorCategory::ConnectionLost) {
        said.clear(); // a lost server is told the same way whichever step it broke
    }
    return databaseError(category, errorText(error), statement, said);
}

DatabaseError notOpen(const QString &statement)
{
    return DatabaseError(QStringLiteral("数据库没有打开。"), statement, ErrorCategory::ConnectionLost);
}

// A single select: safe to run again after reconnecting.
bool readsOnly(const QString &statement)
{
    static const QRegularExpression select(QStringLiteral("^\\s*select\\b[^;]*;?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression into(QStringLiteral("\\binto\\b"), QRegularExpression::CaseInsensitiveOption);
    return select.match(statement).hasMatch() && !into.match(statement).hasMatch();
}

bool changesSchema(const QString &statement)
{
    static const QRegularExpression ddl(QStringLiteral("^\\s*(create|alter|drop)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(statement).hasMatch();
}

// The shipped schema, or none when the program's script cannot be read
// (the catalog then reports what the backend knows).
const SchemaDefinition *shippedSchemaOrNull()
{
    try {
        return &shippedSchema();
    } catch (const DatabaseError &) {
        return nullptr;
    }
}

const char *const kSavepoint = "vestra_statement";

// Connections of this thread with a transaction open, for the rule that no
// box is shown while a unit of work holds locks. A connection lives in one
// thread; another thread's unit is not the one a box would hold open.
thread_local int openTransactions = 0;

struct UnitHooks {
    std::function<void()> committed;
    std::function<void()> rolledBack;
};

struct Unit {
    quint64 id = 0;
    std::vector<UnitHooks> hooks;
};

void runHook(const std::function<void()> &hook)
{
    if (!hook)
        return;
    try {
        hook();
    } catch (const std::exception &e) {
        qWarning("Hook at the end of a unit of work failed: %s", e.what());
    } catch (...) {
        qWarning("Hook at the end of a unit of work failed");
    }
}

QString unitSavepoint(std::size_t depth)
{
    return QStringLiteral("vestra_unit_%1").arg(depth);
}

} // namespace

struct Connection::Private {
    QString connectionString;
    QString name;
    Backend backend = Backend::SQLite;
    std::unique_ptr<Dialect> dialect;
    bool inTransaction = false;
    // The session broke (PostgreSQL): reopened before the next statement
    // outside a transaction; a unit that was open fails as a whole.
    bool lost = false;
    std::vector<Unit> units;       // the open units, outermost first
    quint64 transactionSerial = 0; // counts transactions begun
    quint64 unitSerial = 0;        // counts units begun
    bool savepointActive = false;  // PostgreSQL: the per-statement savepoint exists
    quint64 clockPushed = 0;       // PostgreSQL: the Clock generation the session has
    std::optional<SchemaFacts> facts;
    std::optional<QList<UpgradeStep>> upgradeSteps;
    // The catalog read once per schema state: datasets consult it on every open.
    std::optional<QList<CatalogTable>> catalog;
    // Writes per table (lower case), for caches of a table's rows.
    QHash<QString, quint64> writes;
    QSet<QString> writtenInTransaction;
    // Selects datasets read as they need their rows (addOpenReader).
    struct Reader {
        int id;
        bool sameSession;
        std::function<void()> finish;
    };
    std::vector<Reader> readers;
    int readerSerial = 0;
    std::unique_ptr<Connection> idleSession; // PostgreSQL: kept for the next reader

    void noteWrite(const QString &statement)
    {
        const QString table = TableWrittenBy(statement).toLower();
        if (table.isEmpty())
            return;
        ++writes[table];
        if (inTransaction)
            writtenInTransaction.insert(table);
    }
    // A rolled-back write changes the table back: whatever was read since is stale.
    void forgetTransactionWrites()
    {
        for (const QString &table : std::as_const(writtenInTransaction))
            ++writes[table];
        writtenInTransaction.clear();
    }

    void forgetSchema()
    {
        facts.reset();
        catalog.reset();
    }

    QSqlDatabase database() const { return QSqlDatabase::database(name, false); }
};

Connection::Connection(const QString &connectionString) : d(std::make_unique<Private>())
{
    d->connectionString = connectionString;
    d->name = uniqueConnectionName();
    d->backend = ConnectionString::backendOf(connectionString);
    d->dialect = Dialect::create(d->backend);
}

Connection::~Connection()
{
    close();
}

void Connection::open()
{
    if (isOpen())
        return;
    const auto keys = ConnectionString::parse(d->connectionString);
    const QString source = keys.value(QStringLiteral("data source"));
    QSqlDatabase db;
    if (d->backend == Backend::SQLite) {
        if (source.isEmpty())
            throw DatabaseError(QStringLiteral("连接字符串没有指定数据库文件（Data Source=…）。"));
        // Opening must never leave an empty file behind for a missing database.
        if (!QFileInfo::exists(source))
            throw DatabaseError(QStringLiteral("数据库文件“%1”不存在。").arg(source));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->name);
        db.setDatabaseName(source);
        // A file another workstation is writing is waited for a few seconds, not a minute.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitSeconds * 1000));
    } else {
        const std::optional<ServerAddress> server = ConnectionString::serverAddress(source);
        if (!server)
            throw DatabaseError(QStringLiteral("服务器地址“%1”无法识别：应写成“地址”或“地址:端口”，端口是 1 到 65535 之间的数字（例如 192.168.1.10:5432）。")
                                    .arg(source));
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), d->name);
        if (server->port > 0)
            db.setPort(server->port);
        db.setHostName(server->host.isEmpty() || server->host == QLatin1String(".") ? QStringLiteral("localhost") : server->host);
        db.setUserName(keys.value(QStringLiteral("user id")));
        db.setPassword(keys.value(QStringLiteral("password")));
        db.setDatabaseName(keys.value(QStringLiteral("initial catalog")));
        // A network that vanished without a word (a cable, a switch) is
        // noticed within about a minute, while idle or waiting for a reply,
        // instead of after the system's quarter of an hour of retries: the
        // statement then fails as a lost connection.
        db.setConnectOptions(QStringLiteral("connect_timeout=15;keepalives=1;keepalives_idle=30;keepalives_interval=10;"
                                            "keepalives_count=3;tcp_user_timeout=60000"));
    }
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->name);
        // A server that cannot be reached is a lost connection: the next statement tries again.
        throw databaseError(d->backend == Backend::PostgreSQL ? ErrorCategory::ConnectionLost : ErrorCategory::Other,
                            text, {}, QStringLiteral("无法打开数据库。"));
    }
    try {
        d->dialect->prepareConnection(db);
    } catch (...) {
        db = QSqlDatabase();
        close();
        throw;
    }
    d->lost = false;
    if (d->inTransaction)
        endTransaction(false);
    d->savepointActive = false;
    d->clockPushed = 0;
    d->forgetSchema();
    db = QSqlDatabase(); // closing below must find no handle in use
    try {
        checkSchemaVersion(*this, d->upgradeSteps ? *d->upgradeSteps : upgradeSteps());
    } catch (...) {
        close();
        throw;
    }
}

void Connection::setUpgradeSteps(const QList<UpgradeStep> &steps)
{
    d->upgradeSteps = steps;
}

void Connection::close()
{
    finishReaders(true);
    d->idleSession.reset();
    if (!QSqlDatabase::contains(d->name))
        return;
    {
        QSqlDatabase db = d->database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(d->name);
    d->savepointActive = false;
    d->lost = false;
    if (d->inTransaction)
        endTransaction(false); // closing drops what the transaction wrote
}

int Connection::addOpenReader(std::function<void()> finish, bool sameSession)
{
    const int id = ++d->readerSerial;
    d->readers.push_back({id, sameSession, std::move(finish)});
    return id;
}

void Connection::removeOpenReader(int id)
{
    std::erase_if(d->readers, [id](const Private::Reader &reader) { return reader.id == id; });
}

namespace detail {
void finishOtherReaders(const Connection &writer);
}

// SQLite: selects still being read in this file must not see a write, nor
// hold a read lock the write cannot pass.
void Connection::finishReaders(bool all)
{
    if (d->backend == Backend::SQLite && !all)
        detail::finishOtherReaders(*this);
    // Finishing one removes it; the newest first.
    for (;;) {
        const auto it = std::find_if(d->readers.rbegin(), d->readers.rend(),
                                     [all](const Private::Reader &reader) { return all || reader.sameSession; });
        if (it == d->readers.rend())
            return;
        const int id = it->id;
        const std::function<void()> finish = it->finish;
        try {
            finish();
        } catch (...) {
            removeOpenReader(id);
            throw;
        }
        removeOpenReader(id);
    }
}

std::unique_ptr<Connection> Connection::takeReaderSession()
{
    if (d->idleSession && d->idleSession->isOpen())
        return std::move(d->idleSession);
    auto session = std::make_unique<Connection>(d->connectionString);
    if (d->upgradeSteps)
        session->setUpgradeSteps(*d->upgradeSteps);
    session->open();
    return session;
}

void Connection::returnReaderSession(std::unique_ptr<Connection> session)
{
    if (session && session->isOpen() && !session->inTransaction())
        d->idleSession = std::move(session);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(d->name) && d->database().isOpen();
}

Backend Connection::backend() const { return d->backend; }
QString Connection::connectionString() const { return d->connectionString; }
QSqlDatabase Connection::database() const { return d->database(); }
const Dialect &Connection::dialect() const { return *d->dialect; }

namespace {

// Runs one statement in the backend's own SQL. On PostgreSQL inside a
// transaction, each statement gets a savepoint so that a failing statement
// undoes only itself, as on SQL Server and SQLite; otherwise one error that a
// caller chose to ignore would silently cost the whole transaction.
QSqlQuery runStatement(Backend backend, QSqlDatabase db, const QString &text, const QString &original,
                       bool forwardOnly, bool guardStatement, bool &savepointActive)
{
    const QString name = QLatin1String(kSavepoint);
    if (guardStatement) {
        QSqlQuery mark(db);
        const QString sql = savepointActive ? QStringLiteral("release savepoint %1; savepoint %1").arg(name)
                                            : QStringLiteral("savepoint %1").arg(name);
        if (!mark.exec(sql))
            throw errorOf(backend, db, mark.lastError(), original);
        savepointActive = true;
    }
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    if (!query.exec(text)) {
        const DatabaseError error = errorOf(backend, db, query.lastError(), original);
        if (guardStatement && error.category() != ErrorCategory::ConnectionLost)
            QSqlQuery(db).exec(QStringLiteral("rollback to savepoint %1").arg(name));
        throw error;
    }
    return query;
}

} // namespace

QString Connection::translate(const QString &sql) const
{
    return d->dialect->translate(sql, const_cast<Connection *>(this)->schemaFacts()).join(QStringLiteral(";\n"));
}

QSqlQuery Connection::exec(const QString &sql, const QVariantMap &params)
{
    return run(sql, params, false);
}

QSqlQuery Connection::execForwardOnly(const QString &sql, const QVariantMap &params)
{
    return run(sql, params, true);
}

void Connection::ensureConnected(const QString &sql)
{
    if (d->backend == Backend::PostgreSQL && !d->lost && !d->inTransaction && isOpen()
        && postgresConnectionBroken(database(), true))
        d->lost = true;
    if (!d->lost) {
        if (!isOpen())
            throw notOpen(sql);
        return;
    }
    // The unit's earlier statements died with the session: it fails as a
    // whole, and the statement after it reconnects.
    if (d->inTransaction)
        throw databaseError(ErrorCategory::ConnectionLost, {}, sql);
    close();
    d->lost = true;
    try {
        open();
    } catch (const DatabaseError &error) {
        // The server is still away: the same lost connection for the user,
        // whatever the client library says about the new attempt (below it).
        if (error.category() != ErrorCategory::ConnectionLost)
            throw;
        d->lost = true;
        throw databaseError(ErrorCategory::ConnectionLost, error.serverText(), sql);
    }
}

// Notes a broken session, so that the next statement reconnects.
void Connection::noteFailure(const DatabaseError &error)
{
    if (error.category() == ErrorCategory::ConnectionLost && d->backend == Backend::PostgreSQL)
        d->lost = true;
}

QSqlQuery Connection::run(const QString &sql, const QVariantMap &params, bool forwardOnly)
{
    if (d->backend == Backend::SQLite && !readsOnly(sql))
        finishReaders(false); // and those of other connections to the file
    ensureConnected(sql);
    try {
        return runOnce(sql, params, forwardOnly);
    } catch (const DatabaseError &error) {
        noteFailure(error);
        // A statement that only reads is run again on a fresh session; one
        // that writes is not (it may have been done before the link broke).
        if (!d->lost || d->inTransaction || !readsOnly(sql))
            throw;
    }
    ensureConnected(sql);
    return runOnce(sql, params, forwardOnly);
}

QSqlQuery Connection::runOnce(const QString &sql, const QVariantMap &params, bool forwardOnly)
{
    if (d->backend == Backend::PostgreSQL && d->clockPushed != Clock::generation()) {
        const quint64 generation = Clock::generation();
        runStatement(d->backend, database(), d->dialect->clockStatement(), sql, false, false, d->savepointActive);
        d->clockPushed = generation;
    }
    const QString text = d->dialect->inlineParameters(sql, params);
    const QStringList statements = d->dialect->translate(text, schemaFacts());
    const bool guard = d->backend == Backend::PostgreSQL && d->inTransaction;
    QSqlQuery query(database());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const bool last = i == statements.size() - 1;
        query = runStatement(d->backend, database(), statements.at(i), sql, forwardOnly && last, guard,
                             d->savepointActive);
        d->noteWrite(statements.at(i));
    }
    if (changesSchema(text))
        d->forgetSchema();
    return query;
}

int Connection::execAffected(const QString &sql, const QVariantMap &params)
{
    return exec(sql, params).numRowsAffected();
}

QSqlQuery Connection::execNative(const QString &sql)
{
    if (d->backend == Backend::SQLite && !readsOnly(sql))
        finishReaders(false); // and those of other connections to the file
    ensureConnected(sql);
    QSqlQuery query;
    try {
        query = runStatement(d->backend, database(), sql, sql, false, false, d->savepointActive);
    } catch (const DatabaseError &error) {
        noteFailure(error);
        throw;
    }
    if (changesSchema(sql))
        d->forgetSchema();
    return query;
}

void Connection::beginTransaction()
{
    if (d->inTransaction)
        throw DatabaseError(QStringLiteral("这个连接上已经有一个未结束的事务。"));
    if (d->backend == Backend::SQLite)
        finishReaders(false);
    ensureConnected(QStringLiteral("begin"));
    if (!database().transaction()) {
        const DatabaseError error = errorOf(d->backend, database(), database().lastError(), QStringLiteral("begin"),
                                            QStringLiteral("无法开始事务。"));
        noteFailure(error);
        if (!d->lost)
            throw error;
        // Nothing ran yet: a session that broke meanwhile is reopened and the unit starts.
        ensureConnected(QStringLiteral("begin"));
        if (!database().transaction())
            throw errorOf(d->backend, database(), database().lastError(), QStringLiteral("begin"),
                          QStringLiteral("无法开始事务。"));
    }
    d->inTransaction = true;
    d->savepointActive = false;
    d->units.assign(1, Unit{++d->unitSerial, {}});
    ++d->transactionSerial;
    ++openTransactions;
    d->writtenInTransaction.clear();
}

void Connection::endTransaction(bool committed)
{
    std::vector<Unit> units = std::move(d->units);
    d->units.clear();
    d->inTransaction = false;
    d->savepointActive = false;
    --openTransactions;
    if (committed) {
        for (const Unit &unit : units)
            for (const UnitHooks &hooks : unit.hooks)
                runHook(hooks.committed);
    } else {
        for (auto unit = units.rbegin(); unit != units.rend(); ++unit)
            for (auto hooks = unit->hooks.rbegin(); hooks != unit->hooks.rend(); ++hooks)
                runHook(hooks->rolledBack);
    }
}

void Connection::commit()
{
    if (!d->inTransaction)
        throw DatabaseError(QStringLiteral("没有未结束的事务可以提交。"));
    d->savepointActive = false;
    d->forgetTransactionWrites(); // a failed commit undoes them; counting once more is harmless
    // A reader of the file started meanwhile would hold the commit off its lock.
    if (d->backend == Backend::SQLite)
        detail::finishOtherReaders(*this);
    if (d->lost) {
        endTransaction(false);
        throw databaseError(ErrorCategory::ConnectionLost, {}, QStringLiteral("commit"));
    }
    if (!database().commit()) {
        DatabaseError error = errorOf(d->backend, database(), database().lastError(), QStringLiteral("commit"),
                                      QStringLiteral("无法提交事务，所做的修改没有保存。"));
        noteFailure(error);
        if (error.serverText().isEmpty())
            error = databaseError(error.category(), QStringLiteral("the server rolled the transaction back after an earlier error"),
                                  QStringLiteral("commit"), QStringLiteral("无法提交事务，所做的修改没有保存。"));
        // PostgreSQL has ended the transaction already; SQLite keeps it open (a busy file).
        if (d->backend == Backend::SQLite)
            database().rollback();
        d->clockPushed = 0;
        d->forgetSchema();
        endTransaction(false);
        throw error;
    }
    endTransaction(true);
}

void Connection::rollback()
{
    if (!d->inTransaction)
        return;
    d->savepointActive = false;
    d->forgetTransactionWrites();
    // A session setting made inside the transaction is undone with it, and
    // so is any table it created.
    d->clockPushed = 0;
    d->forgetSchema();
    if (d->lost) {
        endTransaction(false); // the server dropped the transaction with the session
        return;
    }
    if (!database().rollback()) {
        const DatabaseError error = errorOf(d->backend, database(), database().lastError(), QStringLiteral("rollback"),
                                            QStringLiteral("无法回滚事务。"));
        noteFailure(error);
        // Whatever the server says, the client no longer counts on what the
        // transaction wrote.
        endTransaction(false);
        if (!d->lost)
            throw error;
        return;
    }
    endTransaction(false);
}

int Connection::unitDepth() const
{
    return d->inTransaction ? int(d->units.size()) : 0;
}

quint64 Connection::unitId() const
{
    return d->inTransaction && !d->units.empty() ? d->units.back().id : 0;
}

void Connection::addUnitHooks(std::function<void()> committed, std::function<void()> rolledBack)
{
    if (!d->inTransaction) {
        runHook(committed);
        return;
    }
    d->units.back().hooks.push_back({std::move(committed), std::move(rolledBack)});
}

bool Connection::anyTransactionOpen()
{
    return openTransactions > 0;
}

void Connection::beginUnit()
{
    if (!d->inTransaction) {
        beginTransaction();
        return;
    }
    // On PostgreSQL the per-statement savepoint is released first: releasing
    // it later would release this unit's savepoint with it.
    if (d->savepointActive) {
        runStatement(d->backend, database(), QStringLiteral("release savepoint %1").arg(QLatin1String(kSavepoint)), QString(),
                     false, false, d->savepointActive);
        d->savepointActive = false;
    }
    const QString name = unitSavepoint(d->units.size() + 1);
    runStatement(d->backend, database(), QStringLiteral("savepoint ") + name, QString(), false, false, d->savepointActive);
    d->units.push_back(Unit{++d->unitSerial, {}});
}

void Connection::commitUnit()
{
    if (d->units.size() <= 1) {
        commit();
        return;
    }
    const QString name = unitSavepoint(d->units.size());
    runStatement(d->backend, database(), QStringLiteral("release savepoint ") + name, QString(), false, false,
                 d->savepointActive);
    d->savepointActive = false; // released with the unit's savepoint
    Unit unit = std::move(d->units.back());
    d->units.pop_back();
    auto &parent = d->units.back().hooks;
    parent.insert(parent.end(), std::make_move_iterator(unit.hooks.begin()), std::make_move_iterator(unit.hooks.end()));
}

void Connection::rollbackUnit()
{
    if (d->units.size() <= 1) {
        rollback();
        return;
    }
    const QString name = unitSavepoint(d->units.size());
    try {
        runStatement(d->backend, database(),
                     QStringLiteral("rollback to savepoint %1").arg(name), QString(), false, false, d->savepointActive);
        runStatement(d->backend, database(), QStringLiteral("release savepoint %1").arg(name), QString(), false, false,
                     d->savepointActive);
    } catch (const DatabaseError &) {
        // The transaction's state is unknown: end it whole rather than let the
        // enclosing units go on and commit half of it.
        rollback();
        throw;
    }
    d->savepointActive = false;
    d->forgetSchema();
    // What the unit wrote is undone: what was read since is stale (the
    // tables stay noted for the rest of the transaction).
    for (const QString &table : std::as_const(d->writtenInTransaction))
        ++d->writes[table];
    Unit unit = std::move(d->units.back());
    d->units.pop_back();
    for (auto hooks = unit.hooks.rbegin(); hooks != unit.hooks.rend(); ++hooks)
        runHook(hooks->rolledBack);
}

quint64 Connection::writeCount(const QString &table) const
{
    return d->writes.value(table.toLower());
}

bool Connection::inTransaction() const
{
    return d->inTransaction;
}

// ---------------------------------------------------------------------------
// Catalog

QList<CatalogTable> Connection::catalog() const
{
    if (!d->catalog)
        d->catalog = readCatalog();
    return *d->catalog;
}

QList<CatalogTable> Connection::readCatalog() const
{
    auto *self = const_cast<Connection *>(this);
    QSqlQuery q = self->execNative(d->dialect->catalogQuery());
    const SchemaDefinition *shipped = shippedSchemaOrNull();
    QList<CatalogTable> tables;
    QList<QList<QPair<int, QString>>> keys;
    while (q.next()) {
        const QString tableName = q.value(0).toString();
        if (tables.isEmpty() || tables.last().name.compare(tableName, Qt::CaseInsensitive) != 0) {
            const TableDef *declared = shipped ? shipped->table(tableName) : nullptr;
            tables.append({declared ? declared->name : tableName, {}, {}});
            keys.append(QList<QPair<int, QString>>());
        }
        const TableDef *declaredTable = shipped ? shipped->table(tableName) : nullptr;
        const ColumnDef *declared = declaredTable ? declaredTable->column(q.value(1).toString()) : nullptr;
        // The declared type is exact (bit, smallint, numeric); the backend's is the fallback.
        const ColumnInfo info = declared ? declared->info()
                                         : d->dialect->columnInfo(q.value(1).toString(), q.value(2).toString(),
                                                                  q.value(4).toString());
        tables.last().columns.append(info);
        if (const int position = q.value(3).toInt(); position > 0)
            keys.last().append({position, info.name});
    }
    for (qsizetype i = 0; i < tables.size(); ++i) {
        std::sort(keys[i].begin(), keys[i].end());
        for (const auto &key : std::as_const(keys.at(i)))
            tables[i].primaryKey.append(key.second);
    }
    return tables;
}

const SchemaFacts &Connection::schemaFacts()
{
    if (d->facts)
        return *d->facts;
    SchemaFacts facts;
    if (const SchemaDefinition *shipped = shippedSchemaOrNull()) {
        for (const TableDef &table : shipped->tables)
            for (const ColumnDef &column : table.columns)
                if (column.isDateTime())
                    facts.dateTimeColumns.insert(column.name.toLower());
    }
    if (isOpen()) {
        for (const CatalogTable &table : catalog()) {
            QStringList names;
            for (const ColumnInfo &column : table.columns) {
                names.append(column.name.toLower());
                if (column.type == QLatin1String("datetime") || column.type == QLatin1String("smalldatetime"))
                    facts.dateTimeColumns.insert(column.name.toLower());
            }
            facts.tableColumns.insert(table.name.toLower(), names);
        }
    }
    d->facts = facts;
    return *d->facts;
}

QStringList Connection::userTables() const
{
    QStringList names;
    for (const CatalogTable &table : catalog())
        names.append(table.name);
    return names;
}

bool Connection::hasTable(const QString &table) const
{
    return userTables().contains(table, Qt::CaseInsensitive);
}

QStringList Connection::tablesWithColumn(const QString &column) const
{
    QStringList names;
    for (const CatalogTable &table : catalog()) {
        for (const ColumnInfo &c : table.columns) {
            if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                names.append(table.name);
                break;
            }
        }
    }
    return names;
}

QList<ColumnInfo> Connection::columns(const QString &table) const
{
    for (const CatalogTable &t : catalog())
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            return t.columns;
    return {};
}

QStringList Connection::primaryKey(const QString &table) const
{
    for (const CatalogTable &t : catalog())
        if (t.name.compare(table, Qt::CaseInsensitive) == 0)
            return t.primaryKey;
    return {};
}

// ---------------------------------------------------------------------------
// Creating a database

void Connection::installSupport()
{
    open();
    Transaction transaction(*this);
    for (const QString &statement : d->dialect->installStatements())
        execNative(statement);
    transaction.commit();
}

void Connection::createSchema(const QString &adminPasswordHash)
{
    // Without a database named, PostgreSQL picks the user's default one (the
    // server's own "postgres"): never fill that with a shop's tables.
    if (d->backend == Backend::PostgreSQL
        && ConnectionString::parse(d->connectionString).value(QStringLiteral("initial catalog")).isEmpty())
        throw DatabaseError(QStringLiteral("连接字符串没有指定数据库（Initial Catalog=…），请先为本店建立一个数据库。"
                                           "未作任何修改。"));
    open();
    const SchemaDefinition &schema = shippedSchema();
    if (schema.tables.isEmpty())
        throw DatabaseError(QStringLiteral("程序的数据库脚本中没有表。"));
    const QStringList existing = userTables();
    for (const TableDef &table : schema.tables)
        if (existing.contains(table.name, Qt::CaseInsensitive))
            throw DatabaseError(QStringLiteral("数据库中已经有本程序的表（%1 已存在），数据库未作任何修改。")
                                    .arg(table.name));

    Transaction transaction(*this);
    installSupport();
    for (const TableDef &table : schema.tables)
        for (const QString &statement : d->dialect->createTable(table))
            execNative(statement);
    for (const IndexDef &index : schema.indexes)
        execNative(d->dialect->createIndex(index, schema.table(index.table)));
    d->forgetSchema();

    // The shipped rows are plain inserts; on PostgreSQL they travel in
    // batches, saving a round trip per row.
    const QStringList rows = shippedRowStatements();
    const SchemaFacts &facts = schemaFacts();
    const int batchSize = d->backend == Backend::PostgreSQL ? 200 : 1;
    QStringList batch;
    auto flush = [&] {
        if (!batch.isEmpty())
            execNative(batch.join(QStringLiteral(";\n")));
        batch.clear();
    };
    for (const QString &row : rows) {
        batch += d->dialect->translate(row, facts);
        if (batch.size() >= batchSize)
            flush();
    }
    flush();
    storePassword(*this, QStringLiteral("admin"), adminPasswordHash);
    setSchemaVersion(*this, qMax(schemaVersion(*this),
                                 latestSchemaVersion(d->upgradeSteps ? *d->upgradeSteps : upgradeSteps())));
    transaction.commit();
}

bool Connection::needsCreation() const
{
    if (d->backend != Backend::SQLite)
        return false;
    const QString file = ConnectionString::parse(d->connectionString).value(QStringLiteral("data source"));
    return !file.isEmpty() && !QFileInfo::exists(file);
}

void Connection::createDatabase(const QString &adminPasswordHash)
{
    if (d->backend != Backend::SQLite) {
        createSchema(adminPasswordHash);
        return;
    }
    const QString file = ConnectionString::parse(d->connectionString).value(QStringLiteral("data source"));
    if (file.isEmpty())
        throw DatabaseError(QStringLiteral("连接字符串没有指定数据库文件（Data Source=…）。"));
    if (!needsCreation())
        throw DatabaseError(QStringLiteral("数据库文件“%1”已经存在，未作任何修改。").arg(file));
    // The file holds the shop's data and the users' password hashes: readable by its owner only.
    QFile empty(file);
    if (!empty.open(QIODevice::NewOnly | QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw databaseError(ErrorCategory::Other, empty.errorString(), {},
                            QStringLiteral("无法创建数据库文件“%1”。").arg(file));
    empty.close();
    try {
        open();
        createSchema(adminPasswordHash);
    } catch (...) {
        // Leave no half-made file behind: the next start would take it for a database.
        close();
        QFile::remove(file);
        throw;
    }
}

// ---------------------------------------------------------------------------
// Transaction guard

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.beginUnit();
    m_depth = m_connection.unitDepth();
    m_serial = m_connection.d->transactionSerial;
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        // Only what this unit (and any unit left open inside it) did.
        while (m_connection.d->transactionSerial == m_serial && m_connection.unitDepth() >= m_depth)
            m_connection.rollbackUnit();
    } catch (const DatabaseError &) {
        // Never throw from a destructor that may run during unwinding.
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    if (m_connection.d->transactionSerial != m_serial || m_connection.unitDepth() < m_depth) {
        m_done = true;
        throw DatabaseError(QStringLiteral("这个工作单元的事务已经结束，没有提交任何修改。"));
    }
    // A unit left open inside this one commits with it.
    while (m_connection.unitDepth() > m_depth)
        m_connection.commitUnit();
    m_connection.commitUnit(); // a failed commit has ended the transaction
    m_done = true;
}

void Transaction::onCommit(std::function<void()> hook)
{
    m_connection.addUnitHooks(std::move(hook), {});
}

void Transaction::onRollback(std::function<void()> hook)
{
    m_connection.addUnitHooks({}, std::move(hook));
}

// ---------------------------------------------------------------------------

QString QuotedStr(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

QString QuotedName(const QString &name)
{
    QString result = name;
    result.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + result + QLatin1Char('"');
}

} // namespace vestra::db
