#include "openingstock.h"
#include "platform/db/connection.h"

namespace vestra {

QString DivideEvenSql(db::Backend backend, const QString &amount, const QString &quantity, int places)
{
    // The function is called only for a quantity that is not 0 (most of a
    // closing's are): it takes its arguments as exact decimals first.
    if (backend == db::Backend::SQLite)
        return QStringLiteral("(case when %2=0 then 0 else vestra_div_even(%1,%2,%3) end)").arg(amount, quantity).arg(places);
    const QString scale = QStringLiteral("1") + QString(places, QLatin1Char('0'));
    const QString x = QStringLiteral("(cast(%1 as numeric)*%2)").arg(amount, scale);
    const QString b = QStringLiteral("cast(%1 as numeric)").arg(quantity);
    const QString q = QStringLiteral("div(%1,%2)").arg(x, b);
    const QString r = QStringLiteral("(%1-%2*%3)").arg(x, q, b);
    return QStringLiteral("(case when %2=0 then 0 else (%1+case when 2*abs(%3)>abs(%2) or (2*abs(%3)=abs(%2) and "
                          "mod(%1,2)<>0) then sign(%4)*sign(%2) else 0 end)/%5 end)")
        .arg(q, b, r, x, scale);
}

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
