#pragma once
#include "common/udmpublic.h"
#include "tests/support/testdb.h"

namespace vestra::test {

// A fresh database on one backend, handed to DMPublic as its connection, so
// the helpers that work on the shared connection run against it.
class SharedDataModule {
public:
    explicit SharedDataModule(const QString &backend, Schema schema = Schema::Full) : database(backend, schema)
    {
        createDMPublic();
        DMPublic->useConnection(database.openSecondConnection());
    }
    ~SharedDataModule() { destroyDMPublic(); }
    SharedDataModule(const SharedDataModule &) = delete;
    SharedDataModule &operator=(const SharedDataModule &) = delete;

    db::Connection &connection() { return *DMPublic->ADCNN; }

    TestDatabase database;
};

} // namespace vestra::test
