#include "openingstock.h"
#include "platform/db/connection.h"

namespace vestra {

QString OpeningStockSql(db::Backend backend, const QString &stockRows, int places, const QString &price,
                        const QString &priceJoin)
{
    const QString cost = price.isEmpty() ? QStringLiteral("coalesce(A.cbj,0)") : price;
    // One stock row per key (the key is the stock table's primary key): its
    // quantity is read as it is, without grouping. SQLite keeps floating
    // values: they are taken as the four-place decimals they stand for.
    const QString quantity = backend == db::Backend::SQLite ? QStringLiteral("round(coalesce(qckcsl,0),4)")
                                                            : QStringLiteral("coalesce(qckcsl,0)");
    return QStringLiteral("(select S.ckdh,S.item,S.cmdh,S.ysdh,S.qcsl,") + cost + QStringLiteral(" as qcj,")
           + DivideEvenSql(backend, QStringLiteral("S.qcsl*") + cost, QStringLiteral("1"), places)
           + QStringLiteral(" as qcje from (select ckdh,item,cmdh,ysdh,") + quantity
           + QStringLiteral(" as qcsl from cpkc where ") + stockRows
           + QStringLiteral(") S left join cpda A on A.item=S.item") + priceJoin + QLatin1Char(')');
}

} // namespace vestra
