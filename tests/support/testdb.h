#pragma once
#include "platform/db/connection.h"
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vestra::test {

// Adds the column "backend" and one row per backend the environment offers:
// "sqlite" always, "postgresql" when VESTRA_TEST_PG names a server.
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

// Fails the test with the driver's text when a statement throws.
#define VESTRA_TRY(statement)                                                        \
    do {                                                                             \
        try {                                                                        \
            statement;                                                               \
        } catch (const vestra::db::DatabaseError &e) {                               \
            QFAIL(qPrintable(QStringLiteral("database error: ") + e.message()));     \
        }                                                                            \
    } while (0)
