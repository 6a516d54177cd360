#include "openingstock.h"
#include "platform/db/connection.h"

namespace vestra {

QString OpeningStockSql(db::Backend backend, const QString &stockRows, int places, const QString &price)
{
    const QString cost = price.isEmpty() ? QStringLiteral("coalesce(A.cbj,0)") : price;
    // SQLite sums floating values: they are taken as the four-place decimals
    // they stand for.
    const QString quantity = backend == db::Backend::SQLite ? QStringLiteral("round(sum(coalesce(qckcsl,0)),4)")
                                                            : QStringLiteral("sum(coalesce(qckcsl,0))");
    return QStringLiteral("(select S.ckdh,S.item,S.cmdh,S.ysdh,S.qcsl,") + cost + QStringLiteral(" as qcj,")
           + DivideEvenSql(backend, QStringLiteral("S.qcsl*") + cost, QStringLiteral("1"), places)
           + QStringLiteral(" as qcje from (select ckdh,item,cmdh,ysdh,") + quantity
           + QStringLiteral(" as qcsl from cpkc where ") + stockRows
           + QStringLiteral(" group by ckdh,item,cmdh,ysdh) S left join cpda A on A.item=S.item)");
}

} // namespace vestra
