#include "monthend.h"
#include "platform/db/connection.h"
#include "framework/closedmonths.h"
#include "platform/db/errors.h"

namespace vestra {

MonthPeriod MonthPeriod::starting(const QDate &start)
{
    MonthPeriod p;
    if (!start.isValid())
        return p;
    p.start = start;
    // QDate::addMonths keeps the day, or takes the month's last day when the
    // day does not exist in it.
    p.end = start.addMonths(1);
    p.ny = start.toString(QStringLiteral("yyyyMM"));
    return p;
}

void RunControl::report(const QString &status, int value, int maximum)
{
    checkCancelled();
    m_status = status;
    if (m_listener)
        m_listener(status, value, maximum);
}

void RunControl::step(int value, int maximum)
{
    checkCancelled();
    if (m_listener)
        m_listener(m_status, value, maximum);
}

void RunControl::checkCancelled() const
{
    if (m_cancelled)
        throw MonthEndCancelled();
}

QDate ReadSystemStartDate(db::Connection &connection)
{
    QSqlQuery q = connection.exec(QStringLiteral("select csz from xtcsb where dh='008'"));
    if (!q.next())
        return {};
    const QString code = q.value(0).toString().trimmed();
    return QDate::fromString(code, QStringLiteral("yyyyMMdd"));
}

void WriteParameter(db::Connection &connection, const QString &dh, const QString &name, const QString &value)
{
    const QVariantMap params = {{QStringLiteral("dh"), dh}, {QStringLiteral("v"), value}, {QStringLiteral("n"), name}};
    if (connection.execAffected(QStringLiteral("update xtcsb set csz=:v where dh=:dh"), params) == 0)
        connection.exec(QStringLiteral("insert into xtcsb(dh,csmc,csz) values(:dh,:n,:v)"), params);
}

void WriteSystemStartDate(db::Connection &connection, const QDate &date)
{
    db::Transaction unit(connection);
    WriteParameter(connection, QStringLiteral("008"), QStringLiteral("系统启用日期"),
                   date.toString(QStringLiteral("yyyyMMdd")));
    unit.commit();
}

QString SqlDate(const QDate &date)
{
    return db::QuotedStr(date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

QString DateKey(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    QString text = value.toString().trimmed().replace(QLatin1Char('T'), QLatin1Char(' '));
    if (text.size() == 10)
        text += QStringLiteral(" 00:00:00");
    return text.left(19);
}

QDate DateOf(const QVariant &value)
{
    return QDate::fromString(DateKey(value).left(10), QStringLiteral("yyyy-MM-dd"));
}

QString MissingStartDateMessage()
{
    return QStringLiteral("系统启用日期没有设置，不能进行成本核算或月结！\n"
                          "请由系统管理员设置系统启用日期（vestra-admin init --start-date，或首次启动时的设置）。");
}

void TakeMonthEndLock(db::Connection &connection)
{
    const QString busy = QStringLiteral("其他工作站正在进行成本核算或月结，请等其完成后再试！");
    // PostgreSQL: the advisory lock, which document saves take shared for
    // the moment of their check; the run waits for those, and another run
    // holding it makes this one wait a few seconds and then be refused.
    // SQLite has one writer at a time: the unit takes the file's write lock
    // now and keeps it to its end.
    const QString take = connection.backend() == db::Backend::PostgreSQL
                             ? QStringLiteral("select pg_advisory_xact_lock(hashtext('%1'))")
                                   .arg(QLatin1String(MonthEndLockName))
                             : QStringLiteral("delete from xtcsb where 1=0");
    try {
        connection.execNative(take);
    } catch (const db::DatabaseError &e) {
        if (e.category() == db::ErrorCategory::LockTimeout || e.category() == db::ErrorCategory::SerializationFailure)
            throw MonthEndError(busy);
        throw;
    }
    // The run groups and sorts a month of lines and a million stock rows: room
    // to do it in memory instead of spilling to disk, for this unit only.
    if (connection.backend() == db::Backend::PostgreSQL)
        connection.execNative(QStringLiteral("set local work_mem = '%1MB'").arg(MonthEndWorkMemMB));
}

} // namespace vestra
