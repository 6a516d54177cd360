/*
 * Gives each test a private database on SQLite or PostgreSQL and picks the backends from the
 * environment. On SQLite the database is a file in a temporary folder, created with the full
 * schema or left empty. On PostgreSQL a uniquely named database is created on the server that
 * VESTRA_TEST_PG names, filled, and dropped again when the TestDatabase ends or its construction
 * fails. Its own connection and any second connections all use the same connection string.
 */
#include "testdb.h"
#include "platform/db/password.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace vestra::test {

namespace {

QString uniqueDatabaseName()
{
    // The process id, a per-process counter and a random number together keep names apart between
    // fixtures in one process and between processes sharing a server.
    static QAtomicInteger<quint32> counter;
    return QStringLiteral("vestra_test_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->bounded(1000000));
}

// The server string with another database named in it.
QString withCatalog(const QString &server, const QString &database)
{
    const auto keys = db::ConnectionString::parse(server);
    // Host and port come from the data source key; a source that does not parse leaves a default
    // ServerAddress.
    const db::ServerAddress address = db::ConnectionString::serverAddress(keys.value(QStringLiteral("data source"))).value_or(db::ServerAddress{});
    return db::ConnectionString::postgres(address.host, address.port, keys.value(QStringLiteral("user id")),
                                          keys.value(QStringLiteral("password")), database);
}

void dropPostgresDatabase(const QString &server, const QString &name)
{
    db::Connection admin(server);
    admin.open();
    // Other sessions on the database are ended first, this one excluded, because PostgreSQL
    // refuses to drop a database that still has connections.
    admin.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                              "where datname = ") + db::QuotedStr(name) +
               QStringLiteral(" and pid <> pg_backend_pid()"));
    admin.exec(QStringLiteral("drop database if exists \"%1\"").arg(name));
}

} // namespace

QString postgresServer()
{
    return qEnvironmentVariable("VESTRA_TEST_PG");
}

bool backendsRequired()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

QStringList testBackends()
{
    QStringList backends{QStringLiteral("sqlite")};
    // Under CI postgresql is listed even when no server is named, so its rows fail instead of
    // dropping out.
    if (!postgresServer().isEmpty() || backendsRequired())
        backends << QStringLiteral("postgresql");
    return backends;
}

void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    for (const QString &backend : testBackends())
        QTest::newRow(qPrintable(backend)) << backend;
}

struct TestDatabase::Private {
    QString backend;
    QString connectionString;
    QTemporaryDir dir;
    QString pgDatabase; // the database to drop again
    std::unique_ptr<db::Connection> connection;
};

TestDatabase::TestDatabase(const QString &backend, Schema schema) : d(std::make_unique<Private>())
{
    d->backend = backend;
    if (backend == QLatin1String("sqlite")) {
        d->connectionString = db::ConnectionString::sqlite(d->dir.filePath(QStringLiteral("vestra.db")));
        d->connection = std::make_unique<db::Connection>(d->connectionString);
        // With the Full schema, createDatabase builds the tables with the admin password "admin"
        // encoded. With Empty, a zero-byte file is written and opened instead.
        if (schema == Schema::Full) {
            d->connection->createDatabase(db::encodePassword(QStringLiteral("admin")));
        } else {
            // An empty file is an empty SQLite database.
            QFile file(d->dir.filePath(QStringLiteral("vestra.db")));
            if (!file.open(QIODevice::WriteOnly))
                throw db::DatabaseError(QStringLiteral("Cannot create the test database file."));
            file.close();
            d->connection->open();
        }
        return;
    }
    if (backend != QLatin1String("postgresql"))
        throw db::DatabaseError(QStringLiteral("Unknown test backend ") + backend);
    const QString server = postgresServer();
    if (server.isEmpty())
        throw db::DatabaseError(QStringLiteral("No PostgreSQL server to test on: VESTRA_TEST_PG names none (scripts/test.sh starts one)."));
    const QString name = uniqueDatabaseName();
    {
        db::Connection admin(server);
        admin.open();
        // template0 lets the encoding be set to UTF8 whatever the encoding of the server's default
        // template.
        admin.exec(QStringLiteral("create database \"%1\" encoding 'UTF8' template template0").arg(name));
    }
    // The name is recorded only once the database exists, so only a database that was actually
    // created is dropped later.
    d->pgDatabase = name;
    d->connectionString = withCatalog(server, name);
    try {
        d->connection = std::make_unique<db::Connection>(d->connectionString);
        d->connection->open();
        if (schema == Schema::Full)
            d->connection->createSchema(db::encodePassword(QStringLiteral("admin")));
        else
            d->connection->installSupport();
    } catch (...) {
        // The destructor does not run for a half-built fixture: drop it here.
        d->connection.reset();
        dropPostgresDatabase(server, name);
        throw;
    }
}

TestDatabase::~TestDatabase()
{
    // The connection is closed before the drop. A failed drop is only warned about, because an
    // exception leaving the destructor would end the program.
    d->connection.reset();
    if (!d->pgDatabase.isEmpty()) {
        try {
            dropPostgresDatabase(postgresServer(), d->pgDatabase);
        } catch (const db::DatabaseError &e) {
            qWarning("could not drop the test database %s: %s", qPrintable(d->pgDatabase),
                     qPrintable(e.message()));
        }
    }
}

db::Connection &TestDatabase::connection()
{
    return *d->connection;
}

QString TestDatabase::connectionString() const
{
    return d->connectionString;
}

std::unique_ptr<db::Connection> TestDatabase::openSecondConnection() const
{
    // Each call opens a new connection that the caller owns, on the same connection string as the
    // fixture's own.
    auto second = std::make_unique<db::Connection>(d->connectionString);
    second->open();
    return second;
}

} // namespace vestra::test
