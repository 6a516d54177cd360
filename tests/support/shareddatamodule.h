#pragma once
#include "tests/support/testdb.h"

namespace vestra::test {

// Puts every run-time value the program shares (signed-in user, account set,
// pick results, pinned clock, export hook…) back to its start, so no test
// sees what an earlier one left behind.
void resetRunTimeValues();

// A fresh database on one backend, handed to DMPublic as its connection, so
// the helpers that work on the shared connection run against it. Its end
// resets the run-time values, so the next test starts from none (a test's
// init() may set the ones it needs before building the module).
class SharedDataModule {
public:
    explicit SharedDataModule(const QString &backend, Schema schema = Schema::Full);
    ~SharedDataModule();
    SharedDataModule(const SharedDataModule &) = delete;
    SharedDataModule &operator=(const SharedDataModule &) = delete;

    // DMPublic's connection (ADCNN).
    db::Connection &connection();

    TestDatabase database;
};

// Statements on the shared connection, as the windows run them.
void exec(const QString &statement);
// The first column of the first row as text, trimmed (char columns come
// padded); empty when there is no row.
QString queryText(const QString &statement);
// The first column of the first row as a number (a count(*)), 0 without a row.
int count(const QString &statement);

} // namespace vestra::test
