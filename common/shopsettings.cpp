/*
 * Reads and writes the walk-in customer parameter row of xtcsb. SetWalkInCustomer checks the
 * trimmed code against the eight-character limit before touching the database, then deletes,
 * updates or inserts the row inside one transaction.
 */
#include "shopsettings.h"
#include "common/dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/forms/messages.h"

namespace vestra {

namespace {
constexpr int ValueLength = 8; // xtcsb.csz
}

QString WalkInCustomer()
{
    return ScalarSql(QStringLiteral("select csz from xtcsb where dh=:dh"),
                     {{QStringLiteral("dh"), QLatin1String(WalkInCustomerParameter)}})
        .toString()
        .trimmed();
}

void SetWalkInCustomer(const QString &code)
{
    // Trimming comes before the length check: "  C0001  " is stored as "C0001", and a
    // nine-character code is refused before any statement runs.
    const QString value = code.trimmed();
    if (value.size() > ValueLength)
        throw forms::Refusal(QStringLiteral("散客的客户编号不能超过%1个字符！").arg(ValueLength));
    db::Connection &connection = SharedConnection();
    const QVariantMap params = {{QStringLiteral("dh"), QLatin1String(WalkInCustomerParameter)},
                                {QStringLiteral("v"), value}};
    // All three statements share one transaction; an exception before commit skips the commit.
    db::Transaction unit(connection);
    if (value.isEmpty())
        connection.exec(QStringLiteral("delete from xtcsb where dh=:dh"), params);
    else if (connection.execAffected(QStringLiteral("update xtcsb set csz=:v where dh=:dh"), params) == 0)
        connection.exec(QStringLiteral("insert into xtcsb (dh,csmc,csz,bz) values (:dh,'门市散客',:v,"
                                       "'新销售单的默认客户')"),
                        params);
    unit.commit();
}

} // namespace vestra
