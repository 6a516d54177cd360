#include "closedmonths.h"
#include "platform/db/connection.h"
#include "platform/forms/messages.h"

namespace vestra {

namespace {

QString dayLiteral(const QDate &date)
{
    return db::QuotedStr(date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"));
}

} // namespace

ClosedMonth ClosedMonthOf(db::Connection &connection, const QDate &date)
{
    ClosedMonth month;
    if (!date.isValid())
        return month;
    // Periods start at midnight: a day lies in [ksrq, jsrq) as its midnight does.
    const QString day = dayLiteral(date);
    const QString inPeriod = QStringLiteral(" where ksrq<=") + day + QStringLiteral(" and jsrq>") + day;
    QSqlQuery costed = connection.exec(QStringLiteral("select ny from cbhsls") + inPeriod);
    if (costed.next()) {
        month.ny = costed.value(0).toString().trimmed();
        month.costed = true;
        return month;
    }
    QSqlQuery closed = connection.exec(QStringLiteral("select ny from ckyjls") + inPeriod);
    if (closed.next())
        month.ny = closed.value(0).toString().trimmed();
    return month;
}

QString ClosedMonthMessage(const ClosedMonth &month, const QDate &date)
{
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    if (month.costed)
        return QStringLiteral("年月%1已经成本核算，不能再录入、修改或删除日期%2的数据！\n"
                              "（删除年月%1的成本核算后才能再录入）")
            .arg(month.ny, day);
    return QStringLiteral("年月%1已经月结帐，不能再录入、修改或删除日期%2的数据！\n"
                          "（删除年月%1的月结帐后才能再录入）")
        .arg(month.ny, day);
}

void WaitForMonthEnd(db::Connection &connection)
{
    // A costing or closing holds the month-end lock for its whole run. On
    // SQLite the run holds the one write lock instead.
    if (connection.backend() == db::Backend::PostgreSQL)
        connection.execNative(QStringLiteral("select pg_advisory_xact_lock_shared(hashtext('%1'))")
                                  .arg(QLatin1String(MonthEndLockName)));
    else
        connection.execNative(QStringLiteral("delete from xtcsb where 1=0"));
}

void RefuseClosedMonths(db::Connection &connection, const QDate &date, const QDate &savedDate)
{
    for (const QDate &d : {date, savedDate}) {
        const ClosedMonth month = ClosedMonthOf(connection, d);
        if (month.isClosed())
            throw forms::Refusal(ClosedMonthMessage(month, d));
    }
}

void CheckMonthsOpen(db::Connection &connection, const QDate &date, const QDate &savedDate)
{
    // The check sees a month costed while the document waited.
    WaitForMonthEnd(connection);
    RefuseClosedMonths(connection, date, savedDate);
}

} // namespace vestra
