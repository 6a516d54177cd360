/*
 * Costs products over a date range. run first checks that the start is the latest closing date on
 * or before it. Then, in one transaction, it rebuilds the cpcbb rows of the range from closing
 * lines, goods receipts and, when asked, stock adjustments. It then walks each item's cost rows in
 * date order, keeping a moving weighted average that it writes into the sales and transfer lines
 * between consecutive cost dates and, at the end, into cpda. The arithmetic uses ExactDecimal with
 * four-place half-even division, and dates enter the SQL as quoted text literals.
 */
#include "rangecosting.h"
#include "platform/db/connection.h"
#include "platform/db/exactdecimal.h"
#include "platform/db/field.h"
#include "warehouseclosing.h"

#include <QList>

namespace vestra {

using db::ExactDecimal;
using db::QuotedStr;

namespace {

// djrq holds a quoted literal, so it can be pasted directly into later statements as an interval
// bound.
struct CostRow {
    QString djrq; // as stored, ordered
    ExactDecimal sl, cbj, cbje;
};

// Converts whatever the driver returns to a DateTime and quotes it as "yyyy-MM-dd hh:mm:ss".
QString dateLiteral(const QVariant &value)
{
    const QDateTime dt = db::Field::convert(value, db::FieldType::DateTime).toDateTime();
    return QuotedStr(dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

} // namespace

// The opening rows come from the closing lines at the opening date, one per item and closing
// price; the receipt and adjustment rows are grouped per date, item and price within [start, end).
// The same item on one date at two prices gives two rows.
QString RangeCosting::costListStatement(const QDate &opening, const QDate &start, const QDate &end,
                                        bool withAdjustments) const
{
    const QString ks = ClosingSqlDate(start);
    const QString js = ClosingSqlDate(end);
    QString sql = QStringLiteral("insert into cpcbb(item,djrq,sl,cbj,cbje,bz) select item,djrq,sl,cbj,cbje,bz from ("
                                 "select M.djrq,D.item,sum(isnull(D.qmkcsl,0)) as sl,isnull(D.qmkcpjj,0) as cbj,"
                                 "sum(isnull(D.qmkcje,0)) as cbje,'期初成本' as bz from jzzqbcb D left outer join jzzqbzb M "
                                 "on D.jzdh=M.jzdh where M.djrq=")
                  + ClosingSqlDate(opening)
                  + QStringLiteral(" group by M.djrq,D.item,D.qmkcpjj union all "
                                   "select M.djrq,D.item,sum(isnull(D.sl,0)) as sl,D.dj as cbj,sum(isnull(D.je,0)) as cbje,"
                                   "'入库成本' as bz from rkdcb D left outer join rkdzb M on D.rkdh=M.rkdh where M.djrq>=")
                  + ks + QStringLiteral(" and M.djrq<") + js + QStringLiteral(" group by M.djrq,D.item,D.dj");
    if (withAdjustments)
        sql += QStringLiteral(" union all select M.djrq,D.item,sum(isnull(D.sl,0)) as sl,D.cbj,sum(isnull(D.je,0)) as cbje,"
                              "'调整成本' as bz from pdtzcb D left outer join pdtzzb M on D.tzdh=M.tzdh where M.djrq>=")
               + ks + QStringLiteral(" and M.djrq<") + js + QStringLiteral(" group by M.djrq,D.item,D.cbj");
    return sql + QStringLiteral(") U");
}

// A null max(djrq), when there are no closings, gives an invalid date.
QDate RangeCosting::latestClosing()
{
    QSqlQuery last = m_connection.exec(QStringLiteral("select max(djrq) as djrq from jzzqbzb"));
    return last.next() && !last.value(0).isNull()
               ? db::Field::convert(last.value(0), db::FieldType::DateTime).toDateTime().date()
               : QDate();
}

int RangeCosting::run(const QDate &start, const QDate &end, bool withAdjustments,
                      const std::function<void(int, int)> &progress)
{
    // opening is the latest closing on or before the start; the checks below accept it only when
    // it equals the start.
    QSqlQuery last = m_connection.exec(QStringLiteral("select max(djrq) as djrq from jzzqbzb where djrq <=")
                                       + ClosingSqlDate(start));
    const QDate opening = last.next() && !last.value(0).isNull()
                              ? db::Field::convert(last.value(0), db::FieldType::DateTime).toDateTime().date()
                              : QDate();
    if (!opening.isValid())
        throw Refused(QStringLiteral("开始日期选择得不正确,或是系统没有期初结帐数据(请先结完期初帐款数据并核对正确后，"
                                     "再开始进行成本核算与分摊)!"));
    // The opening rows are the stock at the closing date: from a later
    // start they would miss what moved in between, and their rows, dated
    // before the range, would never be replaced.
    if (opening != start)
        throw Refused(QStringLiteral("开始日期%1没有结帐数据，不能从这一天开始成本核算与分摊！\n"
                                     "请以结帐日期%2作为开始日期。")
                          .arg(start.toString(QStringLiteral("yyyy-MM-dd")),
                               opening.toString(QStringLiteral("yyyy-MM-dd"))));
    if (end <= start)
        throw Refused(QStringLiteral("结束日期必须在开始日期之后！"));
    const QString ks = ClosingSqlDate(start);
    const QString js = ClosingSqlDate(end);
    db::Transaction unit(m_connection);
    m_connection.exec(QStringLiteral("delete from cpcbb where djrq>=") + ks + QStringLiteral(" and djrq<=") + js);
    m_connection.exec(costListStatement(opening, start, end, withAdjustments));

    QStringList items;
    QSqlQuery list = m_connection.exec(QStringLiteral("select distinct item from cpcbb where djrq>=") + ks
                                       + QStringLiteral(" and djrq<") + js + QStringLiteral(" order by item"));
    while (list.next())
        items.append(list.value(0).toString());

    // Sets cbj on the sales (xsdcb) and transfer (dbdcb) lines whose header date lies in [from,
    // to).
    const auto setPrices = [&](const QString &item, const ExactDecimal &price, const QString &from, const QString &to) {
        const QString range = QStringLiteral(" where djrq>=") + from + QStringLiteral(" and djrq<") + to + QStringLiteral(")");
        const QVariantMap p{{QStringLiteral("item"), item}};
        m_connection.exec(QStringLiteral("update xsdcb set cbj=") + price.toString()
                              + QStringLiteral(" where item=:item and xsdh in (select xsdh from xsdzb") + range,
                          p);
        m_connection.exec(QStringLiteral("update dbdcb set cbj=") + price.toString()
                              + QStringLiteral(" where item=:item and dbdh in (select dbdh from dbdzb") + range,
                          p);
    };
    int index = 0;
    for (const QString &item : std::as_const(items)) {
        // progress receives indexes 0 to count−1, each called before that item is costed.
        if (progress)
            progress(index++, static_cast<int>(items.size()));
        const QVariantMap p{{QStringLiteral("item"), item}};
        QList<CostRow> rows;
        QSqlQuery q = m_connection.exec(QStringLiteral("select djrq,isnull(sl,0) as sl,isnull(cbj,0) as cbj,isnull(cbje,0) as cbje "
                                                       "from cpcbb where item=:item and djrq >=")
                                            + ks + QStringLiteral(" and djrq<") + js + QStringLiteral(" order by djrq"),
                                        p);
        while (q.next())
            rows.append({dateLiteral(q.value(0)), ExactDecimal::fromVariant(q.value(1)), ExactDecimal::fromVariant(q.value(2)),
                         ExactDecimal::fromVariant(q.value(3))});
        if (rows.isEmpty())
            continue;
        // With a single cost row, its price holds for the whole range and becomes the archive
        // price.
        if (rows.size() == 1) {
            m_connection.exec(QStringLiteral("update cpda set cbj=") + rows.first().cbj.toString() + QStringLiteral(" where item=:item"), p);
            setPrices(item, rows.first().cbj, ks, js);
            continue;
        }
        ExactDecimal price = rows.first().cbj;
        ExactDecimal quantity = rows.first().sl;
        // Interval i runs from the previous row's date to row i's date and is priced at the
        // average before row i. Example: the opening row has sl 10 at cbj 5; 4 are sold before the
        // next row, leaving 6; the next row adds sl 6 with cbje 42, giving 12, and the price
        // becomes (42 + 6×5)/12 = 6.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString from = i == 0 ? ks : rows[i - 1].djrq;
            const QString to = rows[i].djrq;
            QSqlQuery sold = m_connection.exec(QStringLiteral("select sum(isnull(D.sl,0)) from xsdcb D join xsdzb M on D.xsdh=M.xsdh "
                                                              "where D.item=:item and M.djrq>=")
                                                   + from + QStringLiteral(" and M.djrq<") + to,
                                               p);
            if (sold.next())
                quantity -= ExactDecimal::fromVariant(sold.value(0));
            setPrices(item, price, from, to);
            if (i + 1 < rows.size()) {
                const CostRow &next = rows[i + 1];
                quantity += next.sl;
                // At a zero quantity the previous price is kept and no division happens.
                if (!quantity.isZero())
                    price = ExactDecimal::divide(next.cbje + (quantity - next.sl) * price, quantity, 4,
                                                 ExactDecimal::Rounding::HalfEven);
            }
        }
        // A final price of zero leaves the archive price and the last interval, from the last cost
        // date to the end, unchanged.
        if (!price.isZero()) {
            m_connection.exec(QStringLiteral("update cpda set cbj=") + price.toString() + QStringLiteral(" where item=:item"), p);
            setPrices(item, price, rows.last().djrq, js);
        }
    }
    // The delete, the insert and every price update are committed together here.
    unit.commit();
    return static_cast<int>(items.size());
}

} // namespace vestra
