#pragma once
#include "platform/db/connection.h"
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vestra::test {

// The PostgreSQL server VESTRA_TEST_PG names (a connection string), or empty.
QString postgresServer();

// Whether a backend the environment lacks fails the run instead of being left
// out: under CI (the variable CI set) a missing PostgreSQL server must not
// pass as a run of the SQLite rows alone.
bool backendsRequired();

// The backends to run on: "sqlite" always, "postgresql" when VESTRA_TEST_PG
// names a server or backends are required (its databases then fail to open
// with a message naming the missing server).
QStringList testBackends();

// Adds the column "backend" and one row per backend of testBackends().
void addBackendRows();

enum class Schema { Full, Empty };

// A fresh, private database on one backend (a temporary SQLite file, or a new
// PostgreSQL database dropped again on destruction), open and ready.
// Schema::Full creates every table and the shipped rows (admin password "admin").
class TestDatabase {
public:
    explicit TestDatabase(const QString &backend, Schema schema = Schema::Full);
    ~TestDatabase();
    db::Connection &connection();
    QString connectionString() const;
    // A second, independent connection to the same database (another workstation).
    std::unique_ptr<db::Connection> openSecondConnection() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vestra::test

// For a test that needs a PostgreSQL server of its own: skips it when none is
// named, fails it when backends are required.
#define VESTRA_REQUIRE_POSTGRES()                                                     \
    do {                                                                              \
        if (vestra::test::postgresServer().isEmpty()) {                               \
            if (vestra::test::backendsRequired())                                     \
                QFAIL("CI is set but VESTRA_TEST_PG names no PostgreSQL server");    \
            QSKIP("VESTRA_TEST_PG names no PostgreSQL server");                       \
        }                                                                             \
    } while (0)

// Fails the test with the driver's text when a statement throws.
#define VESTRA_TRY(statement)                                                        \
    do {                                                                             \
        try {                                                                        \
            statement;                                                               \
        } catch (const vestra::db::DatabaseError &e) {                               \
            QFAIL(qPrintable(QStringLiteral("database error: ") + e.message()));     \
        }                                                                            \
    } while (0)
