#pragma once
#include "connection.h"
#include <QList>
#include <QStringList>
#include <functional>

namespace vestra::db {

// One numbered change of the schema, written for each backend. A database
// records the last step it ran in xtcsb row dh '000' (csz, a number).
struct UpgradeStep {
    int version = 0;
    QStringList sqlite;
    QStringList postgres;
    // Statements worked out from the database itself when the step runs
    // (after the fixed ones), for a change that depends on its tables.
    std::function<QStringList(Connection &)> sqliteFromDatabase = {};
};

// The version of the first release's schema, as the shipped rows record it.
inline constexpr int kFirstSchemaVersion = 1;

// The steps that bring an older database up to database/schema.sql. A new
// database is created at the newest version.
const QList<UpgradeStep> &upgradeSteps();
int latestSchemaVersion(const QList<UpgradeStep> &steps = upgradeSteps());

// The version a database records (0 when the row is missing).
int schemaVersion(Connection &connection);
// Writes the version row, adding it when missing.
void setSchemaVersion(Connection &connection, int version);
// Runs every step newer than the database's version, all in one
// transaction, and records the new version. Returns the steps run.
int upgradeSchema(Connection &connection, const QList<UpgradeStep> &steps = upgradeSteps());
// Run on every open: a database newer than the steps know is refused
// (DatabaseError, nothing changed), an older one is upgraded. A database
// without the program's tables (one about to be created) is left alone.
void checkSchemaVersion(Connection &connection, const QList<UpgradeStep> &steps = upgradeSteps());

} // namespace vestra::db
