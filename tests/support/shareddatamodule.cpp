/*
 * Ties a fresh TestDatabase to DMPublic so the shared-connection helpers exec, queryText and count
 * run against it. When the module ends, DMPublic is destroyed first and then the program's global
 * run-time values are put back to their start.
 */
#include "shareddatamodule.h"
#include "common/dbhelpers.h"
#include "common/exportgrid.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace vestra::test {

void resetRunTimeValues()
{
    CurrentConnectionString.clear();
    CurrentAccountSet.clear();
    CurrentDatabase.clear();
    ConnectedOK = false;
    CurrentUserNo.clear();
    CurrentUserName.clear();
    CurrentRightsHolder.clear();
    ComputerName.clear();
    SystemStartDate = QDate();
    PickResult.clear();
    PickConfirmed = false;
    QuantityMatrix.clear();
    OpenExportedFile = nullptr;
    db::Clock::unpin();
}

SharedDataModule::SharedDataModule(const QString &backend, Schema schema) : database(backend, schema)
{
    createDMPublic();
    // DMPublic gets a second connection of its own rather than database.connection(), so the two
    // work as separate sessions on one database.
    DMPublic->useConnection(database.openSecondConnection());
}

SharedDataModule::~SharedDataModule()
{
    destroyDMPublic();
    resetRunTimeValues();
}

db::Connection &SharedDataModule::connection()
{
    return *DMPublic->ADCNN;
}

void exec(const QString &statement)
{
    SharedConnection().exec(statement);
}

QString queryText(const QString &statement)
{
    const auto rows = OpenSql(statement);
    // No row gives an empty string, which toInt in count turns into 0.
    return rows->isEmpty() ? QString() : rows->field(0)->asString().trimmed();
}

int count(const QString &statement)
{
    return queryText(statement).toInt();
}

} // namespace vestra::test
