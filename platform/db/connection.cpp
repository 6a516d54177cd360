#include "connection.h"
#include "dialect.h"

#include <QAtomicInteger>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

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
    const QString provider = parse(text).value(QStringLiteral("provider")).toLower();
    if (provider == QLatin1String("sqlite"))
        return Backend::SQLite;
    if (provider == QLatin1String("postgresql") || provider == QLatin1String("postgres"))
        return Backend::PostgreSQL;
    if (provider.startsWith(QLatin1String("sqloledb")))
        return Backend::SqlServer;
    throw DatabaseError(QStringLiteral("Unknown database provider \"%1\" in the connection string.")
                            .arg(parse(text).value(QStringLiteral("provider"))));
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
    pinnedClock = at;
}

void Clock::unpin()
{
    QMutexLocker lock(&clockMutex);
    pinnedClock.reset();
}

bool Clock::isPinned()
{
    QMutexLocker lock(&clockMutex);
    return pinnedClock.has_value();
}

// ---------------------------------------------------------------------------
// Connection

namespace {
QString uniqueConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("vestra-%1").arg(++counter);
}
} // namespace

struct Connection::Private {
    QString connectionString;
    QString name;
    Backend backend = Backend::SQLite;
    std::unique_ptr<Dialect> dialect;
    int transactionDepth = 0; // 1 while a transaction is open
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
    switch (d->backend) {
    case Backend::SQLite:
        if (source.isEmpty())
            throw DatabaseError(QStringLiteral("The connection string names no database file."));
        if (!QFileInfo::exists(source))
            throw DatabaseError(QStringLiteral("The database file \"%1\" does not exist.").arg(source));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->name);
        db.setDatabaseName(source);
        break;
    case Backend::PostgreSQL: {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), d->name);
        QString host = source;
        const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            db.setPort(host.mid(colon + 1).toInt());
            host = host.left(colon);
        }
        db.setHostName(host.isEmpty() ? QStringLiteral("localhost") : host);
        db.setUserName(keys.value(QStringLiteral("user id")));
        db.setPassword(keys.value(QStringLiteral("password")));
        db.setDatabaseName(keys.value(QStringLiteral("initial catalog")));
        break;
    }
    case Backend::SqlServer:
        throw DatabaseError(QStringLiteral("SQL Server connections (Provider=SQLOLEDB) are not supported here."));
    }
    if (!db.open()) {
        const QString text = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(d->name);
        throw DatabaseError(QStringLiteral("Cannot open the database: ") + text);
    }
    d->dialect->prepareConnection(*this);
}

void Connection::close()
{
    if (!QSqlDatabase::contains(d->name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(d->name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(d->name);
    d->transactionDepth = 0;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(d->name) && QSqlDatabase::database(d->name, false).isOpen();
}

Backend Connection::backend() const { return d->backend; }
QString Connection::connectionString() const { return d->connectionString; }
QSqlDatabase Connection::database() const { return QSqlDatabase::database(d->name, false); }
const Dialect &Connection::dialect() const { return *d->dialect; }

QString Connection::translate(const QString &sql) const
{
    return d->dialect->translate(sql);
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
    d->dialect->beforeStatement(*this);
    const BoundStatement bound = d->dialect->bind(translate(sql), params);
    QSqlQuery query(database());
    query.setForwardOnly(forwardOnly);
    bool ok;
    if (bound.values.isEmpty()) {
        ok = query.exec(bound.sql);
    } else {
        ok = query.prepare(bound.sql);
        if (ok) {
            for (const QVariant &value : bound.values)
                query.addBindValue(value);
            ok = query.exec();
        }
    }
    if (!ok) {
        const QSqlError error = query.lastError();
        QString text = error.databaseText();
        if (text.isEmpty())
            text = error.text();
        throw DatabaseError(text, sql);
    }
    return query;
}

int Connection::execAffected(const QString &sql, const QVariantMap &params)
{
    return exec(sql, params).numRowsAffected();
}

void Connection::beginTransaction()
{
    if (d->transactionDepth > 0)
        throw DatabaseError(QStringLiteral("A transaction is already open on this connection."));
    if (!database().transaction())
        throw DatabaseError(QStringLiteral("Cannot start a transaction: ") + database().lastError().text());
    d->transactionDepth = 1;
}

void Connection::commit()
{
    if (d->transactionDepth == 0)
        throw DatabaseError(QStringLiteral("No transaction is open."));
    d->transactionDepth = 0;
    if (!database().commit()) {
        const QString text = database().lastError().text();
        database().rollback();
        throw DatabaseError(QStringLiteral("Cannot commit: ") + text);
    }
}

void Connection::rollback()
{
    if (d->transactionDepth == 0)
        return;
    d->transactionDepth = 0;
    if (!database().rollback())
        throw DatabaseError(QStringLiteral("Cannot roll back: ") + database().lastError().text());
}

bool Connection::inTransaction() const
{
    return d->transactionDepth > 0;
}


// ---------------------------------------------------------------------------
// Catalog and schema (filled in by the schema layer)

QStringList Connection::userTables() const { return {}; }
bool Connection::hasTable(const QString &table) const { return userTables().contains(table, Qt::CaseInsensitive); }
QStringList Connection::tablesWithColumn(const QString &) const { return {}; }
QList<ColumnInfo> Connection::columns(const QString &) const { return {}; }
QStringList Connection::primaryKey(const QString &) const { return {}; }
void Connection::createSchema(const QString &) {}

bool Connection::needsCreation() const
{
    if (d->backend != Backend::SQLite)
        return false;
    const QString file = ConnectionString::parse(d->connectionString).value(QStringLiteral("data source"));
    return !file.isEmpty() && !QFileInfo::exists(file);
}

void Connection::createDatabase(const QString &encodedAdminPassword)
{
    if (d->backend == Backend::SQLite) {
        if (!needsCreation())
            throw DatabaseError(QStringLiteral("The database file already exists."));
        const QString file = ConnectionString::parse(d->connectionString).value(QStringLiteral("data source"));
        QFile empty(file);
        if (!empty.open(QIODevice::NewOnly | QIODevice::WriteOnly))
            throw DatabaseError(QStringLiteral("Cannot create the database file \"%1\": %2").arg(file, empty.errorString()));
        empty.close();
        try {
            open();
            createSchema(encodedAdminPassword);
        } catch (...) {
            // Leave no half-made file behind: the next start would take it for a database.
            close();
            QFile::remove(file);
            throw;
        }
        return;
    }
    open();
    createSchema(encodedAdminPassword);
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
