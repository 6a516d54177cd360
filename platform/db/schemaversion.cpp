#include "schemaversion.h"

namespace vestra::db {

const QList<UpgradeStep> &upgradeSteps()
{
    // Add a step here, numbered from kFirstSchemaVersion + 1, for every change
    // of database/schema.sql after the first release.
    static const QList<UpgradeStep> steps = {
        // 5: the report windows select sales and receipts by customer or
        // supplier within a date range.
        {5,
         {QStringLiteral("create index ix_xsdzb_khcsdh_djrq on xsdzb (khcsdh, djrq)"),
          QStringLiteral("create index ix_rkdzb_khcsdh_djrq on rkdzb (khcsdh, djrq)")},
         {QStringLiteral("create index ix_xsdzb_khcsdh_djrq on xsdzb (khcsdh nulls first, djrq nulls first)"),
          QStringLiteral("create index ix_rkdzb_khcsdh_djrq on rkdzb (khcsdh nulls first, djrq nulls first)")}},
        // 9: at most one closing run per warehouse and date, and per number,
        // when several workstations close at once.
        {9,
         {QStringLiteral("drop index if exists ix_jzzqbzb_ckdh_djrq"),
          QStringLiteral("create unique index ux_jzzqbzb_ckdh_djrq on jzzqbzb (ckdh, djrq)"),
          QStringLiteral("drop index if exists ix_jzzqbzb_jzdh"),
          QStringLiteral("create unique index ux_jzzqbzb_jzdh on jzzqbzb (jzdh)")},
         {QStringLiteral("drop index if exists ix_jzzqbzb_ckdh_djrq"),
          QStringLiteral("create unique index ux_jzzqbzb_ckdh_djrq on jzzqbzb (ckdh nulls first, djrq nulls first)"),
          QStringLiteral("drop index if exists ix_jzzqbzb_jzdh"),
          QStringLiteral("create unique index ux_jzzqbzb_jzdh on jzzqbzb (jzdh nulls first)")}},
    };
    return steps;
}

int latestSchemaVersion(const QList<UpgradeStep> &steps)
{
    int latest = kFirstSchemaVersion;
    for (const UpgradeStep &step : steps)
        latest = qMax(latest, step.version);
    return latest;
}

int schemaVersion(Connection &connection)
{
    QSqlQuery q = connection.exec(QStringLiteral("select csz from xtcsb where dh = '000'"));
    return q.next() ? q.value(0).toString().trimmed().toInt() : 0;
}

void setSchemaVersion(Connection &connection, int version)
{
    const QVariantMap params = {{QStringLiteral("v"), QString::number(version)}};
    if (connection.execAffected(QStringLiteral("update xtcsb set csz = :v where dh = '000'"), params) == 0)
        connection.exec(QStringLiteral("insert into xtcsb (dh, csmc, csz, bz) values ('000', '数据库版本', :v, "
                                       "'schema version, kept by the program')"),
                        params);
}

int upgradeSchema(Connection &connection, const QList<UpgradeStep> &steps)
{
    const int current = schemaVersion(connection);
    QList<UpgradeStep> pending;
    for (const UpgradeStep &step : steps)
        if (step.version > current)
            pending.append(step);
    if (pending.isEmpty())
        return 0;
    std::sort(pending.begin(), pending.end(),
              [](const UpgradeStep &a, const UpgradeStep &b) { return a.version < b.version; });
    Transaction transaction(connection);
    for (const UpgradeStep &step : std::as_const(pending)) {
        const QStringList &statements = connection.backend() == Backend::SQLite ? step.sqlite : step.postgres;
        for (const QString &statement : statements)
            connection.execNative(statement);
    }
    setSchemaVersion(connection, pending.last().version);
    transaction.commit();
    return static_cast<int>(pending.size());
}

void checkSchemaVersion(Connection &connection, const QList<UpgradeStep> &steps)
{
    if (!connection.hasTable(QStringLiteral("xtcsb")))
        return;
    const int version = schemaVersion(connection);
    const int latest = latestSchemaVersion(steps);
    if (version > latest)
        throw DatabaseError(QStringLiteral("数据库的版本（%1）比本程序能使用的版本（%2）新，"
                                           "请先升级本程序。数据库未作任何修改。")
                                .arg(version)
                                .arg(latest));
    if (version == latest)
        return;
    try {
        upgradeSchema(connection, steps);
    } catch (const DatabaseError &e) {
        throw databaseError(e.category(), e.serverText().isEmpty() ? e.message() : e.serverText(), e.statement(),
                            QStringLiteral("数据库从版本 %1 升级到 %2 失败，数据库未作任何修改。").arg(version).arg(latest));
    }
}

} // namespace vestra::db
