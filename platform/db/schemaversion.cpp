#include "schemaversion.h"
#include "dialect.h"
#include "schemaloader.h"

namespace vestra::db {

namespace {
const QString kAdminCostRightsUpgrade = QStringLiteral(
    "update yhqxb set psearch = 1, pinsert = 1, pedit = 1, pdelete = 1, pprint = 1, papprove = 1, pcheck = 1, "
    "pother1 = 1, pother2 = 1, pother3 = 1 "
    "where groupno = 'admin' and flag = '2' and formno in ('frmCPYJZ', 'frmRptCPCBJLSCX') and ponoff = 1 "
    "and psearch is null and pinsert is null and pedit is null and pdelete is null and pprint is null "
    "and papprove is null and pcheck is null and pother1 is null and pother2 is null and pother3 is null");

const QString kDefaultWarehouseCaption = QStringLiteral(
    "insert into sjzdcb (tablename,fieldname,dcompontcaption,Tcompontcaption,Ecompontcaption,fieldtype,fieldlength,"
    "flag,bz) select 'ygda','mrckdh','默认仓库','默認倉庫','Default warehouse','varchar',6,1,NULL "
    "where not exists (select 1 from sjzdcb where tablename='ygda' and fieldname='mrckdh')");

// SQLite: the column, when a database made before it lacks it, and the
// length checks of ygda written again so they include it.
QStringList sqliteDefaultWarehouseUpgrade(Connection &connection)
{
    QStringList out;
    bool present = false;
    for (const ColumnInfo &column : connection.columns(QStringLiteral("ygda")))
        present = present || column.name.compare(QLatin1String("mrckdh"), Qt::CaseInsensitive) == 0;
    if (!present)
        out.append(QStringLiteral("alter table ygda add column mrckdh VARCHAR(6) COLLATE NOCASE"));
    out.append(QStringLiteral("drop trigger if exists vestra_check_ygda_insert"));
    out.append(QStringLiteral("drop trigger if exists vestra_check_ygda_update"));
    QList<ColumnInfo> columns;
    if (const TableDef *ygda = shippedSchema().table(QStringLiteral("ygda")))
        for (const ColumnDef &column : ygda->columns)
            columns.append(column.info());
    out += sqliteCheckTriggers(QStringLiteral("ygda"), checkedColumns(columns));
    out.append(kDefaultWarehouseCaption);
    return out;
}
}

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
        // 7: the costing remembers each document's state before it marks the
        // month costed, so that deleting the costing restores exactly that
        // state; the closing rounds its average prices halves to even on the
        // server (vestra_div_even; SQLite registers it in the program).
        {7,
         {QStringLiteral("create table cbhsdjzt (\n"
                         "  ny VARCHAR(6) COLLATE NOCASE not null,\n"
                         "  djlx VARCHAR(10) COLLATE NOCASE not null,\n"
                         "  dh VARCHAR(12) COLLATE NOCASE not null,\n"
                         "  checkflag CHAR(1) COLLATE NOCASE,\n"
                         "  primary key (ny, djlx, dh)\n)")},
         {QStringLiteral("create table cbhsdjzt (\n"
                         "  ny citext check (char_length(ny) <= 6) not null,\n"
                         "  djlx citext check (char_length(djlx) <= 10) not null,\n"
                         "  dh citext check (char_length(dh) <= 12) not null,\n"
                         "  checkflag citext check (char_length(checkflag) <= 1),\n"
                         "  primary key (ny, djlx, dh)\n)"),
          QStringLiteral("comment on column cbhsdjzt.ny is 'varchar(6)';\n"
                         "comment on column cbhsdjzt.djlx is 'varchar(10)';\n"
                         "comment on column cbhsdjzt.dh is 'varchar(12)';\n"
                         "comment on column cbhsdjzt.checkflag is 'char(1)'"),
          QString::fromUtf8(kPostgresDivEven)}},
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
        // 10: SQLite stores every decimal at its column's declared scale, as
        // PostgreSQL does: the stored values are rounded once, and triggers
        // round whatever is written from then on.
        {10, {}, {}, sqliteScaleUpgrade},
        // 11: SQLite refuses a decimal beyond its declared precision and a
        // text longer than its column, as PostgreSQL does. Rows stored
        // before stay as they are.
        {11, {}, {}, sqliteCheckUpgrade},
        // 12: running and deleting month-end closing now needs the edit
        // right, and cost price history shows costs only with the price
        // right. The administrator's rows for both were shipped with only
        // the open right: give him every right there, unless someone has
        // already set any of them.
        {12, {kAdminCostRightsUpgrade}, {kAdminCostRightsUpgrade}},
        // 13: an operator's default warehouse (ygda.mrckdh), which a new
        // sale starts with.
        {13,
         {},
         {QStringLiteral("alter table ygda add column if not exists mrckdh citext check (char_length(mrckdh) <= 6)"),
          QStringLiteral("comment on column ygda.mrckdh is 'varchar(6)'"), kDefaultWarehouseCaption},
         sqliteDefaultWarehouseUpgrade},
        // 14: the monthly stock's product index is led by the month, so that
        // a closing's rows go into one place of it instead of all over the
        // years of history before them.
        {14,
         {QStringLiteral("drop index if exists ix_cpykc_item"),
          QStringLiteral("create index if not exists ix_cpykc_ny_item on cpykc (ny, item)")},
         {QStringLiteral("drop index if exists ix_cpykc_item"),
          QStringLiteral("create index if not exists ix_cpykc_ny_item on cpykc (ny nulls first, item nulls first)")}},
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
        if (connection.backend() == Backend::SQLite && step.sqliteFromDatabase)
            for (const QString &statement : step.sqliteFromDatabase(connection))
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
