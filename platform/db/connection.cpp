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
        throw DatabaseError(QStringLiteral("The connection string names no provider "
                                           "(Provider=SQLite or Provider=PostgreSQL)."));
    throw DatabaseError(QStringLiteral("Unknown database provider \"%1\" in the connection string.").arg(provider));
}

QString ConnectionString::sqlite(const QString &file)
{
    return QStringLiteral("Provider=SQLite;Data Source=") + file;
}

QString ConnectionString::postgres(const QString &host, int port, const QString &user,
                                   const QString &password, const QString &database)
{
    QString source = host;
    if (port > 0)
        source += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("Provider=PostgreSQL;Password=%1;User ID=%2;Initial Catalog=%3;Data Source=%4")
        .arg(password, user, database, source);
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
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text() : text;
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

} // namespace

struct Connection::Private {
    QString connectionString;
    QString name;
    Backend backend = Backend::SQLite;
    std::unique_ptr<Dialect> dialect;
    bool inTransaction = false;
    bool savepointActive = false;  // PostgreSQL: the per-statement savepoint exists
    quint64 clockPushed = 0;       // PostgreSQL: the Clock generation the session has
    std::optional<SchemaFacts> facts;
    // The catalog read once per schema state: datasets consult it on every open.
    std::optional<QList<CatalogTable>> catalog;
    // Writes per table (lower case), for caches of a table's rows.
    QHash<QString, quint64> writes;
    QSet<QString> writtenInTransaction;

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
            throw DatabaseError(QStringLiteral("The connection string names no database file (Data Source=…)."));
        // Opening must never leave an empty file behind for a missing database.
        if (!QFileInfo::exists(source))
            throw DatabaseError(QStringLiteral("The database file \"%1\" does not exist.").arg(source));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->name);
        db.setDatabaseName(source);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), d->name);
        QString host = source;
        const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            db.setPort(host.mid(colon + 1).toInt());
            host = host.left(colon);
        }
        db.setHostName(host.isEmpty() || host == QLatin1String(".") ? QStringLiteral("localhost") : host);
        db.setUserName(keys.value(QStringLiteral("user id")));
        db.setPassword(keys.value(QStringLiteral("password")));
        db.setDatabaseName(keys.value(QStringLiteral("initial catalog")));
        db.setConnectOptions(QStringLiteral("connect_timeout=60"));
    }
    if (!db.open()) {
        const QString text = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->name);
        throw DatabaseError(QStringLiteral("Cannot open the database: ") + text);
    }
    d->dialect->prepareConnection(db);
    d->inTransaction = false;
    d->savepointActive = false;
    d->clockPushed = 0;
    d->forgetSchema();
}

void Connection::close()
{
    if (!QSqlDatabase::contains(d->name))
        return;
    {
        QSqlDatabase db = d->database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(d->name);
    d->inTransaction = false;
    d->savepointActive = false;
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
QSqlQuery runStatement(QSqlDatabase db, const QString &text, const QString &original, bool forwardOnly,
                       bool guardStatement, bool &savepointActive)
{
    const QString name = QLatin1String(kSavepoint);
    if (guardStatement) {
        QSqlQuery mark(db);
        const QString sql = savepointActive ? QStringLiteral("release savepoint %1; savepoint %1").arg(name)
                                            : QStringLiteral("savepoint %1").arg(name);
        if (!mark.exec(sql))
            throw DatabaseError(errorText(mark.lastError()), original);
        savepointActive = true;
    }
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    if (!query.exec(text)) {
        const QString message = errorText(query.lastError());
        if (guardStatement)
            QSqlQuery(db).exec(QStringLiteral("rollback to savepoint %1").arg(name));
        throw DatabaseError(message, original);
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

QSqlQuery Connection::run(const QString &sql, const QVariantMap &params, bool forwardOnly)
{
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."), sql);
    if (d->backend == Backend::PostgreSQL && d->clockPushed != Clock::generation()) {
        const quint64 generation = Clock::generation();
        runStatement(database(), d->dialect->clockStatement(), sql, false, false, d->savepointActive);
        d->clockPushed = generation;
    }
    const QString text = d->dialect->inlineParameters(sql, params);
    const QStringList statements = d->dialect->translate(text, schemaFacts());
    const bool guard = d->backend == Backend::PostgreSQL && d->inTransaction;
    QSqlQuery query(database());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const bool last = i == statements.size() - 1;
        query = runStatement(database(), statements.at(i), sql, forwardOnly && last, guard, d->savepointActive);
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
    if (!isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."), sql);
    QSqlQuery query = runStatement(database(), sql, sql, false, false, d->savepointActive);
    if (changesSchema(sql))
        d->forgetSchema();
    return query;
}

void Connection::beginTransaction()
{
    if (d->inTransaction)
        throw DatabaseError(QStringLiteral("A transaction is already open on this connection."));
    if (!database().transaction())
        throw DatabaseError(QStringLiteral("Cannot start a transaction: ") + errorText(database().lastError()));
    d->inTransaction = true;
    d->savepointActive = false;
    d->writtenInTransaction.clear();
}

void Connection::commit()
{
    if (!d->inTransaction)
        throw DatabaseError(QStringLiteral("No transaction is open."));
    d->inTransaction = false;
    d->savepointActive = false;
    d->forgetTransactionWrites(); // a failed commit undoes them; counting once more is harmless
    if (!database().commit()) {
        QString text = errorText(database().lastError());
        if (text.isEmpty() || text == QLatin1String("()"))
            text = QStringLiteral("the server rolled the transaction back after an earlier error");
        // PostgreSQL has ended the transaction already; SQLite keeps it open (a busy file).
        if (d->backend == Backend::SQLite)
            database().rollback();
        d->clockPushed = 0;
        d->forgetSchema();
        throw DatabaseError(QStringLiteral("Cannot commit: ") + text);
    }
}

void Connection::rollback()
{
    if (!d->inTransaction)
        return;
    d->inTransaction = false;
    d->savepointActive = false;
    d->forgetTransactionWrites();
    // A session setting made inside the transaction is undone with it, and
    // so is any table it created.
    d->clockPushed = 0;
    d->forgetSchema();
    if (!database().rollback())
        throw DatabaseError(QStringLiteral("Cannot roll back: ") + errorText(database().lastError()));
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
    open();
    const SchemaDefinition &schema = shippedSchema();
    if (schema.tables.isEmpty())
        throw DatabaseError(QStringLiteral("The program's schema script declares no tables."));
    const QStringList existing = userTables();
    for (const TableDef &table : schema.tables)
        if (existing.contains(table.name, Qt::CaseInsensitive))
            throw DatabaseError(QStringLiteral("The database already has the program's tables (%1 exists); "
                                               "it is left unchanged.")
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
    setSchemaVersion(*this, qMax(schemaVersion(*this), latestSchemaVersion()));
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
        throw DatabaseError(QStringLiteral("The connection string names no database file (Data Source=…)."));
    if (!needsCreation())
        throw DatabaseError(QStringLiteral("The database file \"%1\" already exists; it is left unchanged.").arg(file));
    QFile empty(file);
    if (!empty.open(QIODevice::NewOnly | QIODevice::WriteOnly))
        throw DatabaseError(QStringLiteral("Cannot create the database file \"%1\": %2").arg(file, empty.errorString()));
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
    if (!m_connection.inTransaction()) {
        m_connection.beginTransaction();
        m_owns = true;
    }
}

Transaction::~Transaction()
{
    if (m_owns && !m_done) {
        try {
            m_connection.rollback();
        } catch (const DatabaseError &) {
            // Never throw from a destructor that may run during unwinding.
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_done = true;
    if (m_owns)
        m_connection.commit();
}

// ---------------------------------------------------------------------------

QString QuotedStr(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

} // namespace vestra::db
