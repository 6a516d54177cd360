/*
 * Lists the prices of the receipt lines for correction and writes the corrected prices back.
 * listStatement filters the receipts and orders them. apply takes the chosen rows in order inside
 * one transaction: for each it reads the product's total stock, archive cost price and receipt
 * quantity through scalar, and computes the new cost price with newCostPrice. It then writes that
 * cost price, the line prices and amounts, and the receipt's state. Rows share the transaction, so
 * a later row of the same product reads the cost price an earlier row wrote.
 */
#include "costpricemaintenance.h"
#include "platform/db/connection.h"

namespace vestra {

using db::ExactDecimal;
using db::QuotedStr;

QString CostPriceMaintenance::listStatement(const ReceiptListFilter &filter)
{
    // Only receipts with checkflag 1 are listed. apply sets them to 2, so applied receipts leave
    // the list.
    QString where = QStringLiteral(" where M.checkflag=1 ");
    const auto date = [](const QString &day) { return QuotedStr(day + QStringLiteral(" 00:00:00")); };
    if (!filter.from.isEmpty())
        where += QStringLiteral(" and M.djrq >= ") + date(filter.from);
    if (!filter.to.isEmpty()) // the whole end day
        where += QStringLiteral(" and M.djrq <= ") + QuotedStr(filter.to + QStringLiteral(" 23:59:59"));
    if (!filter.rkdh.trimmed().isEmpty())
        where += QStringLiteral(" and D.rkdh=") + QuotedStr(filter.rkdh.trimmed());
    // An exact match, unlike the report's prefix match.
    if (!filter.category.trimmed().isEmpty())
        where += QStringLiteral(" and C.cplb=") + QuotedStr(filter.category.trimmed());
    if (!filter.itemFrom.trimmed().isEmpty())
        where += QStringLiteral(" and D.item >= ") + QuotedStr(filter.itemFrom.trimmed());
    if (!filter.itemTo.trimmed().isEmpty())
        where += QStringLiteral(" and D.item <= ") + QuotedStr(filter.itemTo.trimmed());
    if (!filter.supplier.trimmed().isEmpty())
        where += QStringLiteral(" and M.khcsdh=") + QuotedStr(filter.supplier.trimmed());
    // The ties in a stable order: the rows of a receipt by product and price.
    static const char *orders[] = {" order by D.rkdh,D.item,dj", " order by K.mc,D.rkdh,D.item,dj",
                                   " order by D.item,D.rkdh,dj", " order by M.djrq,D.rkdh,D.item,dj"};
    // Any order outside 0 to 3 falls back to ordering by receipt number.
    const int order = filter.order >= 0 && filter.order < 4 ? filter.order : 0;
    // The grouping makes one row per receipt, product and price, so a product entered at two
    // prices in one receipt lists twice.
    return QStringLiteral("select Distinct D.rkdh,M.djrq,K.mc as csmc,D.item,C.pm,W.mc as dwmc,P.mc as cplbmc,dj from rkdcb D "
                          "left outer join rkdzb M on D.rkdh=M.rkdh left outer join cpda C on D.item=C.item "
                          "left outer join cplb P on C.cplb=P.dh left outer join dw W on C.dwdh=W.dh "
                          "left outer join khcsda K on M.khcsdh=K.khcsdh and K.khcsflag='2' ")
           + where + QStringLiteral(" group by D.rkdh,M.djrq,K.mc,D.item,C.pm,W.mc,P.mc,dj")
           + QLatin1String(orders[order]);
}

ExactDecimal CostPriceMaintenance::newCostPrice(const ExactDecimal &stock, const ExactDecimal &costPrice,
                                                const ExactDecimal &quantity, const ExactDecimal &price)
{
    // Zero stock returns the receipt price as given, without rounding.
    if (stock.isZero())
        return price;
    // Example: stock 10, cost 5, quantity 4, price 8. Old is 6 × 5 = 30.000, received is 8 × 4 =
    // 32.000, and 62 / 10 gives 6.200.
    const ExactDecimal old = ((stock - quantity) * costPrice).rounded(3, ExactDecimal::Rounding::HalfEven);
    const ExactDecimal received = (price * quantity).rounded(3, ExactDecimal::Rounding::HalfEven);
    return ExactDecimal::divide(old + received, stock, 3, ExactDecimal::Rounding::HalfEven);
}

ExactDecimal CostPriceMaintenance::scalar(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = m_connection.exec(sql, params);
    // With no row, the result is a default-constructed ExactDecimal.
    return q.next() ? ExactDecimal::fromVariant(q.value(0)) : ExactDecimal();
}

void CostPriceMaintenance::apply(const QList<ReceiptPrice> &rows)
{
    // Committed only after every row is written.
    db::Transaction unit(m_connection);
    for (const ReceiptPrice &row : rows) {
        const QVariantMap item{{QStringLiteral("item"), row.item}};
        const QVariantMap line{{QStringLiteral("item"), row.item}, {QStringLiteral("rkdh"), row.rkdh}};
        // The stock is summed over every cpkc row of the product.
        const ExactDecimal stock = scalar(QStringLiteral("select sum(isnull(cksl,0)) as cksl from cpkc where item=:item"), item);
        const ExactDecimal cost = scalar(QStringLiteral("select cbj from cpda where item=:item"), item);
        const ExactDecimal quantity =
            scalar(QStringLiteral("select sum(isnull(sl,0)) sl from rkdcb where rkdh=:rkdh and item=:item"), line);
        const ExactDecimal price = newCostPrice(stock, cost, quantity, row.dj);
        // The price goes into the text as a plain decimal; the item is bound as a parameter.
        m_connection.exec(QStringLiteral("update cpda set cbj=") + price.toString() + QStringLiteral(" where item=:item"), item);
        // Every line of the product in the receipt gets the new price, and its amount is
        // recomputed from its own quantity.
        m_connection.exec(QStringLiteral("update rkdcb set dj=") + row.dj.toString() + QStringLiteral(",je=sl*")
                              + row.dj.toString() + QStringLiteral(" where item=:item and rkdh=:rkdh"),
                          line);
        // Repeated for each row of the same receipt, with the same result each time.
        m_connection.exec(QStringLiteral("update rkdzb set checkflag='2' where rkdh=:rkdh"),
                          {{QStringLiteral("rkdh"), row.rkdh}});
    }
    unit.commit();
}

} // namespace vestra
