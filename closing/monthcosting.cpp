#include "monthcosting.h"
#include "openingstock.h"
#include "platform/db/connection.h"
#include "platform/db/exactdecimal.h"

#include <QHash>
#include <QList>
#include <algorithm>

namespace vestra {

using db::ExactDecimal;
using db::QuotedStr;
using Rounding = db::ExactDecimal::Rounding;

namespace {

// The opening row of the movement list is dated before every document.
const QString kOpeningDate = QStringLiteral("'1900-01-01 00:00:00'");

// The documents whose states a costing sets: table, number column.
struct DocumentTable {
    const char *table;
    const char *number;
};
const DocumentTable kDocumentTables[] = {
    {"rkdzb", "rkdh"}, {"pdtzzb", "tzdh"}, {"xsdzb", "xsdh"}, {"dbdzb", "dbdh"}, {"pdzbzb", "pddh"},
};

struct Inbound {
    QString date;
    ExactDecimal sl;
    ExactDecimal je;
};

struct Outbound {
    QString dh;
    QString cklx;
    QString item;
    QString dateText; // as stored, written back into the history
    QString date;     // comparable form
    ExactDecimal sl;
    ExactDecimal je;
    // False when no price could be found (no average and the product is
    // missing from the archive): the line keeps the cost price it has.
    bool valued = true;
};

QString itemKey(const QString &item)
{
    return item.toCaseFolded();
}

// The price a statement would carry: a plain decimal.
QString number(const ExactDecimal &value)
{
    return value.toString();
}

} // namespace

MonthPeriod MonthCosting::nextPeriod()
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select Top 1 jsrq from cbhsls order by ksrq desc"));
    if (q.next())
        return MonthPeriod::starting(DateOf(q.value(0)));
    return MonthPeriod::starting(ReadSystemStartDate(m_connection));
}

bool MonthCosting::hasHistory()
{
    return m_connection.exec(QStringLiteral("select Top 1 ny from cbhsls")).next();
}

QString MonthCosting::latestNy()
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select Top 1 ny from cbhsls order by ny desc"));
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

void MonthCosting::run(const MonthPeriod &period, const QString &note, RunControl &control)
{
    if (!period.isValid())
        throw MonthEndError(MissingStartDateMessage());
    db::Transaction unit(m_connection);
    TakeMonthEndLock(m_connection);
    // The month before must be closed: the latest costed month, whatever
    // day of the month the chain started on.
    const QString previousNy = latestNy();
    if (!previousNy.isEmpty()) {
        if (!m_connection.exec(QStringLiteral("select ny from ckyjls where ny=") + QuotedStr(previousNy)).next())
            throw MonthEndError(QStringLiteral("年月%1数据不存在！").arg(previousNy));
    }
    if (m_connection.exec(QStringLiteral("select ny from cbhsls where ny=") + QuotedStr(period.ny)).next())
        throw MonthEndError(QStringLiteral("年月%1已经做过成本核算！请重新打开窗口。").arg(period.ny));
    if (m_connection.backend() == db::Backend::PostgreSQL) {
        // A document saved into the month while it is costed waits for the
        // costing (or fails after the lock wait and can be saved again): no
        // document ends marked costed without its cost price.
        m_connection.execNative(QStringLiteral("lock table rkdzb, rkdcb, pdtzzb, pdtzcb, xsdzb, xsdcb, dbdzb, dbdcb, "
                                               "pdzbzb in share mode"));
    }
    control.report(QStringLiteral("正在生成年月%1成本数据，请稍候......").arg(period.ny));
    buildMovements(period);
    control.checkCancelled();
    rememberStates(period);
    control.report(QStringLiteral("正在分摊年月%1成本数据，请稍候......").arg(period.ny));
    allocate(period, control);
    control.report(QStringLiteral("正在回写单据状态......"));
    markDocuments(period, QStringLiteral("3"));
    control.report(QStringLiteral("正在生成年月%1成本历史数据，请稍候......").arg(period.ny));
    const QString ny = QuotedStr(period.ny);
    m_connection.exec(QStringLiteral("insert into cbhsls(ny,ksrq,jsrq,hsff,bz) values(") + ny + QLatin1Char(',')
                      + SqlDate(period.start) + QLatin1Char(',') + SqlDate(period.end) + QStringLiteral(",'3',")
                      + QuotedStr(note.left(50)) + QLatin1Char(')'));
    WriteParameter(m_connection, QStringLiteral("009"), QStringLiteral("成本核算截止日期"),
                             period.end.toString(QStringLiteral("yyyyMMdd")));
    m_connection.exec(QStringLiteral("delete from ydjqlscbb where ny=") + ny);
    m_connection.exec(QStringLiteral("insert into ydjqlscbb(ny,dh,item,djrq,sl,je,rklx) select ") + ny
                      + QStringLiteral(",dh,item,djrq,sl,je,rklx from ydjqcbb"));
    m_connection.exec(QStringLiteral("delete from ydjqcbb "));
    control.report(QStringLiteral("正在提交年月%1成本数据......").arg(period.ny));
    unit.commit();
}

void MonthCosting::buildMovements(const MonthPeriod &period)
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select Top 1 ny from cbhsls order by ny desc"));
    const QString openingNy = q.next() ? q.value(0).toString().trimmed() : QStringLiteral("200311");
    const QString ks = SqlDate(period.start);
    const QString js = SqlDate(period.end);
    // Sums are rounded to four places: on SQLite they are sums of floating
    // values, and the list must hold the decimals the lines hold.
    m_connection.exec(QStringLiteral("delete from ydjqcbb "));
    // The opening, one row per product: the latest costed month's closing
    // over all warehouses, totalled per product as its (ny, item) index
    // gives the rows (no million-row sort), and the opening stock (at the
    // archive price) of the keys that month does not hold: every key in the
    // first month. On PostgreSQL the codes are grouped and compared as
    // lower-cased text in byte order: what citext compares, without
    // citext's slow comparisons.
    const bool pg = m_connection.backend() == db::Backend::PostgreSQL;
    const auto code = [pg](const QString &column) {
        return pg ? QStringLiteral("lower(cast(%1 as text)) collate \"C\"").arg(column) : column;
    };
    // The product's code as one of its spellings: the least on PostgreSQL.
    const QString item = pg ? QStringLiteral("min(cast(item as text))") : QStringLiteral("item");
    const QString opening = QuotedStr(openingNy);
    // The keys the month does not hold: on SQLite the difference of the two
    // key lists, read in key order from their unique indexes and merged
    // instead of one look-up per stock row; on PostgreSQL an anti-join.
    QString stockRows = QStringLiteral("ckdh in (select dh from ck)");
    QString notHeld;
    if (m_connection.exec(QStringLiteral("select Top 1 ny from cpykc where ny=") + opening).next()) {
        if (pg) {
            QStringList same;
            for (const char *column : {"ckdh", "item", "cmdh", "ysdh"}) {
                const QString c = QString::fromLatin1(column);
                same.append(code(QStringLiteral("P.") + c) + QLatin1Char('=') + code(QStringLiteral("O.") + c));
            }
            notHeld = QStringLiteral(" and not exists (select 1 from cpykc P where P.ny=") + opening + QStringLiteral(" and ")
                      + same.join(QStringLiteral(" and ")) + QLatin1Char(')');
        } else {
            stockRows += QStringLiteral(" and (ckdh,item,cmdh,ysdh) in (select ckdh,item,cmdh,ysdh from cpkc except select "
                                        "ckdh,item,cmdh,ysdh from cpykc where ny=")
                         + opening + QStringLiteral(" order by 1,2,3,4)");
        }
    }
    m_connection.exec(
        QStringLiteral("insert into ydjqcbb(dh,rklx,item,djrq,sl,je) select ") + QuotedStr(QStringLiteral("000000000000"))
        + QStringLiteral(",'1',") + item + QLatin1Char(',') + kOpeningDate
        + QStringLiteral(",isnull(Round(sum(sl),4),0) as sl,isnull(Round(sum(je),4),0) as je from (select ") + item
        + QStringLiteral(" as item,sum(qmkcsl) as sl,sum(qmkcje) as je from cpykc where ny=") + opening
        + QStringLiteral(" group by ") + code(QStringLiteral("item")) + QStringLiteral(" union all select O.item,O.qcsl,O.qcje from ")
        + OpeningStockSql(m_connection.backend(), stockRows, 2) + QStringLiteral(" O where O.qcsl<>0") + notHeld
        + QStringLiteral(") Q group by ") + code(QStringLiteral("item"))
        + QStringLiteral(" union all select D.rkdh,'2',D.item,M.djrq,Round(Sum(D.sl),4) as sl,Round(sum(D.je),4) as je "
                         "from rkdcb D join rkdzb M on D.rkdh=M.rkdh where M.djrq>=")
        + ks + QStringLiteral(" and M.djrq < ") + js + QStringLiteral(" group by D.rkdh,D.item,M.djrq ")
        + QStringLiteral(" union all select D.tzdh,'3',D.item,M.djrq,Round(Sum(D.sl),4) as sl,Round(sum(D.je),4) as je "
                         "from pdtzcb D join pdtzzb M on D.tzdh=M.tzdh where M.djrq>=")
        + ks + QStringLiteral(" and M.djrq < ") + js + QStringLiteral(" group by D.tzdh,D.item,M.djrq"));
    m_connection.exec(QStringLiteral("delete from ydjqckb "));
    m_connection.exec(
        QStringLiteral("insert into ydjqckb(dh,cklx,item,djrq,sl,je) select D.xsdh,'1',D.item,M.djrq,Round(Sum(D.sl),4) as sl,"
                       "Round(sum(D.je),4) as je from xsdcb D join xsdzb M on D.xsdh=M.xsdh where M.djrq>=")
        + ks + QStringLiteral(" and M.djrq < ") + js + QStringLiteral(" group by D.xsdh,D.item,M.djrq ")
        + QStringLiteral("union all select D.dbdh,'3',D.item,M.djrq,Round(Sum(D.sl),4) as sl,Round(sum(D.je),4) as je "
                         "from dbdcb D join dbdzb M on D.dbdh=M.dbdh where M.djrq>=")
        + ks + QStringLiteral(" and M.djrq < ") + js + QStringLiteral(" group by D.dbdh,D.item,M.djrq"));
}

void MonthCosting::rememberStates(const MonthPeriod &period)
{
    const QString ny = QuotedStr(period.ny);
    m_connection.exec(QStringLiteral("delete from cbhsdjzt where ny=") + ny);
    for (const DocumentTable &t : kDocumentTables) {
        const QString table = QString::fromLatin1(t.table);
        m_connection.exec(QStringLiteral("insert into cbhsdjzt(ny,djlx,dh,checkflag) select ") + ny + QLatin1Char(',')
                          + QuotedStr(table) + QLatin1Char(',') + QString::fromLatin1(t.number)
                          + QStringLiteral(",checkflag from ") + table + QStringLiteral(" where djrq>=")
                          + SqlDate(period.start) + QStringLiteral(" and djrq <") + SqlDate(period.end));
    }
}

void MonthCosting::markDocuments(const MonthPeriod &period, const QString &state)
{
    for (const DocumentTable &t : kDocumentTables)
        m_connection.exec(QStringLiteral("update ") + QString::fromLatin1(t.table) + QStringLiteral(" set checkflag=")
                          + QuotedStr(state) + QStringLiteral(" where djrq>=") + SqlDate(period.start)
                          + QStringLiteral(" and djrq <") + SqlDate(period.end));
}

// The moving average of each product, worked out in the client in one pass
// over its movements, then written with set-based statements.
int MonthCosting::allocate(const MonthPeriod &period, RunControl &control)
{
    QHash<QString, QList<Inbound>> inbound;
    {
        QSqlQuery q = m_connection.execForwardOnly(
            QStringLiteral("select item,djrq,isnull(sl,0) as sl,isnull(je,0) as je from ydjqcbb where item is not null "
                           "order by item,djrq,rklx,dh"));
        while (q.next())
            inbound[itemKey(q.value(0).toString())].append(
                {DateKey(q.value(1)), ExactDecimal::fromVariant(q.value(2)), ExactDecimal::fromVariant(q.value(3))});
    }
    control.checkCancelled();
    QHash<QString, QList<Outbound>> outbound;
    QStringList items; // first spelling met, in order
    {
        QSqlQuery q = m_connection.execForwardOnly(
            QStringLiteral("select dh,cklx,item,djrq,isnull(sl,0) as sl from ydjqckb where item is not null "
                           "order by item,djrq,cklx,dh"));
        while (q.next()) {
            Outbound row;
            row.dh = q.value(0).toString();
            row.cklx = q.value(1).toString().trimmed();
            row.item = q.value(2).toString();
            row.dateText = DateText(q.value(3));
            row.date = DateKey(q.value(3));
            row.sl = ExactDecimal::fromVariant(q.value(4));
            auto &list = outbound[itemKey(row.item)];
            if (list.isEmpty())
                items.append(row.item);
            list.append(row);
        }
    }
    control.checkCancelled();
    QHash<QString, ExactDecimal> fallback;
    {
        QSqlQuery q = m_connection.execForwardOnly(
            QStringLiteral("select item,isnull(cbj,0) as cbj from cpda where item in (select item from ydjqckb)"));
        while (q.next())
            fallback.insert(itemKey(q.value(0).toString()), ExactDecimal::fromVariant(q.value(1)));
    }

    QList<QPair<QString, ExactDecimal>> archivePrices;
    int done = 0;
    for (const QString &item : std::as_const(items)) {
        if (++done % 500 == 0)
            control.step(done, int(items.size()));
        const QString key = itemKey(item);
        QList<Outbound> &rows = outbound[key];
        const QList<Inbound> in = inbound.value(key);
        // The archive price where the average gives none; a product missing
        // from the archive has none at all.
        const auto archive = fallback.constFind(key);
        const bool inArchive = archive != fallback.cend();
        const ExactDecimal fallbackPrice = inArchive ? *archive : ExactDecimal();
        const auto value = [](Outbound &row, const ExactDecimal &price) {
            row.je = (row.sl * price).rounded(2, Rounding::HalfAwayFromZero);
        };
        const auto valueAtArchive = [&](Outbound &row) {
            if (inArchive)
                value(row, fallbackPrice);
            else
                row.valued = false;
        };
        if (in.isEmpty()) {
            for (Outbound &row : rows)
                valueAtArchive(row);
        } else if (in.size() == 1) {
            const Inbound &only = in.first();
            if (only.sl.isZero()) {
                for (Outbound &row : rows)
                    valueAtArchive(row);
            } else {
                archivePrices.append({item, ExactDecimal::divide(only.je, only.sl, 2, Rounding::HalfEven)});
                const ExactDecimal price = ExactDecimal::divideSignificant(only.je, only.sl);
                for (Outbound &row : rows)
                    value(row, price);
            }
        } else {
            // Each outbound row belongs to the interval (d', d] of the first
            // inbound date d on or after it; rows after the last date to the
            // last interval's end.
            const qsizetype n = in.size();
            QList<qsizetype> slot(rows.size());
            QList<ExactDecimal> sales(n + 1);
            for (qsizetype r = 0; r < rows.size(); ++r) {
                const auto it = std::lower_bound(in.cbegin(), in.cend(), rows[r].date,
                                                 [](const Inbound &a, const QString &date) { return a.date < date; });
                slot[r] = it - in.cbegin();
                if (rows[r].cklx == QLatin1String("1"))
                    sales[slot[r]] += rows[r].sl;
            }
            QList<ExactDecimal> priceAt(n + 1);
            ExactDecimal p = in[0].sl.isZero() ? ExactDecimal() : ExactDecimal::divideSignificant(in[0].je, in[0].sl);
            ExactDecimal q = in[0].sl;
            for (qsizetype i = 0; i < n; ++i) {
                q -= sales[i];
                priceAt[i] = p;
                if (i + 1 < n) {
                    const ExactDecimal s = in[i + 1].sl;
                    const ExactDecimal a = in[i + 1].je;
                    q += s;
                    if (!q.isZero())
                        p = ExactDecimal::divide(a + (q - s) * p, q, 2, Rounding::HalfEven);
                }
            }
            priceAt[n] = p;
            if (!p.isZero())
                archivePrices.append({item, p});
            for (qsizetype r = 0; r < rows.size(); ++r) {
                const ExactDecimal &price = priceAt[slot[r]];
                if (price.isZero())
                    valueAtArchive(rows[r]);
                else
                    value(rows[r], price);
            }
        }
    }
    control.step(int(items.size()), int(items.size()));
    control.report(QStringLiteral("正在生成年月%1成本历史数据，请稍候......").arg(period.ny));

    // Scratch tables of the valued rows and the archive prices, then one
    // set-based statement per table written.
    const bool pg = m_connection.backend() == db::Backend::PostgreSQL;
    const QString text = pg ? QStringLiteral("citext") : QStringLiteral("text collate nocase");
    const QString num = pg ? QStringLiteral("numeric") : QStringLiteral("real");
    // PostgreSQL drops the scratch tables at the end of the transaction,
    // whatever its end; SQLite keeps them for the connection's life, emptied
    // (a table cannot be dropped while the connection has a statement pending).
    const QString temp = pg ? QStringLiteral("create temporary table %1 (%2) on commit drop")
                            : QStringLiteral("create temporary table if not exists %1 (%2)");
    m_connection.execNative(temp.arg(QStringLiteral("vestra_cost_out"),
                                     QStringLiteral("dh %1, cklx text, item %1, djrq %3, sl %2, je %2, cbj %2")
                                         .arg(text, num, pg ? QStringLiteral("timestamp") : QStringLiteral("text"))));
    m_connection.execNative(
        temp.arg(QStringLiteral("vestra_cost_price"), QStringLiteral("item %1, cbj %2").arg(text, num)));
    if (!pg) {
        m_connection.execNative(QStringLiteral("delete from vestra_cost_out"));
        m_connection.execNative(QStringLiteral("delete from vestra_cost_price"));
    }
    QStringList values;
    const auto flush = [&](const QString &table, const QString &columns) {
        if (values.isEmpty())
            return;
        m_connection.execNative(QStringLiteral("insert into ") + table + QLatin1Char('(') + columns
                                + QStringLiteral(") values ") + values.join(QLatin1Char(',')));
        values.clear();
    };
    int written = 0;
    for (const QString &item : std::as_const(items)) {
        for (const Outbound &row : outbound.value(itemKey(item))) {
            // The line's cost price: the valued amount over the quantity, or
            // the amount itself for a quantity of 0. A row not valued is kept
            // in the history without amount and writes no price.
            const ExactDecimal price =
                row.sl.isZero() ? row.je : ExactDecimal::divide(row.je, row.sl, 2, Rounding::HalfEven);
            const QString null = QStringLiteral("NULL");
            values.append(QLatin1Char('(') + QuotedStr(row.dh) + QLatin1Char(',') + QuotedStr(row.cklx) + QLatin1Char(',')
                          + QuotedStr(row.item) + QLatin1Char(',') + QuotedStr(row.dateText) + QLatin1Char(',')
                          + number(row.sl) + QLatin1Char(',') + (row.valued ? number(row.je) : null) + QLatin1Char(',')
                          + (row.valued ? number(price) : null) + QLatin1Char(')'));
            if (values.size() == 500) {
                flush(QStringLiteral("vestra_cost_out"), QStringLiteral("dh,cklx,item,djrq,sl,je,cbj"));
                control.checkCancelled();
            }
            ++written;
        }
    }
    flush(QStringLiteral("vestra_cost_out"), QStringLiteral("dh,cklx,item,djrq,sl,je,cbj"));
    for (const auto &[item, price] : std::as_const(archivePrices)) {
        values.append(QLatin1Char('(') + QuotedStr(item) + QLatin1Char(',') + number(price) + QLatin1Char(')'));
        if (values.size() == 500)
            flush(QStringLiteral("vestra_cost_price"), QStringLiteral("item,cbj"));
    }
    flush(QStringLiteral("vestra_cost_price"), QStringLiteral("item,cbj"));
    control.checkCancelled();

    // The scratch tables get their indexes once filled; each table written
    // is then one joined update (SQLite has "update … from" as PostgreSQL).
    if (pg) {
        m_connection.execNative(QStringLiteral("create index on vestra_cost_out (dh, item)"));
        m_connection.execNative(QStringLiteral("analyze vestra_cost_out"));
        m_connection.execNative(QStringLiteral("analyze vestra_cost_price"));
    } else {
        m_connection.execNative(QStringLiteral("create index if not exists vestra_cost_out_dh on vestra_cost_out (cklx, dh, item)"));
        m_connection.execNative(QStringLiteral("create index if not exists vestra_cost_price_item on vestra_cost_price (item)"));
    }
    for (const auto &[table, number, kind] : {std::tuple{"xsdcb", "xsdh", "1"}, std::tuple{"dbdcb", "dbdh", "3"}})
        m_connection.execNative(QStringLiteral("update %1 set cbj=s.cbj from vestra_cost_out s where s.cklx='%3' and "
                                               "s.dh=%1.%2 and s.item=%1.item and s.cbj is not null")
                                    .arg(QLatin1String(table), QLatin1String(number), QLatin1String(kind)));
    m_connection.execNative(QStringLiteral("update cpda set cbj=s.cbj from vestra_cost_price s where s.item=cpda.item"));
    const QString ny = QuotedStr(period.ny);
    m_connection.exec(QStringLiteral("delete from ydjqlsckb where ny=") + ny);
    m_connection.execNative(QStringLiteral("insert into ydjqlsckb(ny,dh,cklx,item,djrq,sl,je) select ") + ny
                            + QStringLiteral(",dh,cklx,item,djrq,sl,je from vestra_cost_out"));
    m_connection.exec(QStringLiteral("delete from ydjqckb "));
    if (pg) {
        m_connection.execNative(QStringLiteral("drop table vestra_cost_out"));
        m_connection.execNative(QStringLiteral("drop table vestra_cost_price"));
    } else {
        m_connection.execNative(QStringLiteral("delete from vestra_cost_out"));
        m_connection.execNative(QStringLiteral("delete from vestra_cost_price"));
    }
    return written;
}

void MonthCosting::checkDeletable(const QString &ny)
{
    if (ny.trimmed() != latestNy())
        throw MonthEndError(QStringLiteral("必需从最近一笔开始删除！"));
    if (m_connection.exec(QStringLiteral("select ny from ckyjls where ny=") + QuotedStr(ny.trimmed())).next())
        throw MonthEndError(QStringLiteral("年月：%1仓库月结没有删除！").arg(ny.trimmed()));
}

MonthPeriod MonthCosting::deleteCosting(const QString &nyText)
{
    const QString ny = nyText.trimmed();
    db::Transaction unit(m_connection);
    TakeMonthEndLock(m_connection);
    checkDeletable(ny);
    QSqlQuery row = m_connection.exec(QStringLiteral("select ksrq,jsrq from cbhsls where ny=") + QuotedStr(ny));
    if (!row.next())
        throw MonthEndError(QStringLiteral("年月%1没有成本核算记录！").arg(ny));
    MonthPeriod period = MonthPeriod::starting(DateOf(row.value(0)));
    period.end = DateOf(row.value(1)); // the period as it was costed
    const QString q = QuotedStr(ny);
    m_connection.exec(QStringLiteral("delete from ydjqlscbb where ny=") + q);
    m_connection.exec(QStringLiteral("delete from ydjqlsckb where ny=") + q);
    m_connection.exec(QStringLiteral("delete from cbhsls where ny=") + q);
    WriteParameter(m_connection, QStringLiteral("009"), QStringLiteral("成本核算截止日期"),
                             period.start.toString(QStringLiteral("yyyyMMdd")));
    // Each document goes back to the state it had before the costing. A
    // month costed before the states were remembered has none: its documents
    // become audited (2), as they always did.
    const bool remembered = m_connection.exec(QStringLiteral("select Top 1 ny from cbhsdjzt where ny=") + q).next();
    if (!remembered) {
        markDocuments(period, QStringLiteral("2"));
    } else {
        for (const DocumentTable &t : kDocumentTables) {
            const QString table = QString::fromLatin1(t.table);
            m_connection.execNative(QStringLiteral("update %1 set checkflag=s.checkflag from cbhsdjzt s where s.ny=%3 "
                                                   "and s.djlx=%4 and s.dh=%1.%2")
                                        .arg(table, QString::fromLatin1(t.number), q, QuotedStr(table)));
        }
        m_connection.exec(QStringLiteral("delete from cbhsdjzt where ny=") + q);
    }
    unit.commit();
    return period;
}

} // namespace vestra
