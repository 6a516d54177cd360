/*
 * Looks up a user's starting values for a new sale in a single query and writes them into a sale
 * header without overwriting anything already there. read returns trimmed strings, each empty when
 * its subquery finds nothing. applyTo then fills ckdh, khcsdh, fktj and ywy from those values.
 */
#include "saledefaults.h"
#include "common/dbhelpers.h"
#include "common/shopsettings.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"

namespace vestra {

namespace {
const QString CashName = QStringLiteral("现金");
}

SaleDefaults SaleDefaults::read(const QString &userNo)
{
    // Each column is its own scalar subquery, so a value that is missing leaves only its own
    // column empty.
    const auto row = OpenSql(
        QStringLiteral(
            "select (select Y.mrckdh from ygda Y where Y.dh=:user and Y.czyflag=1 "
            "and exists (select 1 from ck C where C.dh=Y.mrckdh and C.flag=1)) as ckdh,"
            "(select X.csz from xtcsb X where X.dh=:walkin "
            "and exists (select 1 from khcsda K where K.khcsdh=X.csz and K.khcsflag='1')) as khcsdh,"
            "(select min(F.dh) from fktj F where F.flag=1 and F.mc=:cash) as fktj,"
            "(select Y.dh from ygda Y where Y.dh=:user and Y.ywyflag=1 and Y.flag=1) as ywy"),
        {{QStringLiteral("user"), userNo},
         {QStringLiteral("walkin"), QLatin1String(WalkInCustomerParameter)},
         {QStringLiteral("cash"), CashName}});
    SaleDefaults defaults;
    // An empty result leaves all four values empty.
    if (row->isEmpty())
        return defaults;
    defaults.warehouse = row->field(0)->asString().trimmed();
    defaults.customer = row->field(1)->asString().trimmed();
    defaults.payment = row->field(2)->asString().trimmed();
    defaults.salesperson = row->field(3)->asString().trimmed();
    return defaults;
}

void SaleDefaults::applyTo(db::DataSet &header) const
{
    const std::pair<const char *, const QString *> values[] = {
        {"ckdh", &warehouse}, {"khcsdh", &customer}, {"fktj", &payment}, {"ywy", &salesperson}};
    for (const auto &[name, value] : values) {
        db::Field *field = header.findField(QLatin1String(name));
        // A value is written only when the field exists, the default is not empty and the field
        // holds nothing but spaces, so a header the user has already filled keeps its values.
        if (field && !value->isEmpty() && field->asString().trimmed().isEmpty())
            field->setAsString(*value);
    }
}

} // namespace vestra
