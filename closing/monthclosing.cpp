#include "monthclosing.h"
#include "openingstock.h"
#include "platform/db/connection.h"

namespace vestra {

using db::QuotedStr;

MonthPeriod MonthClosing::nextPeriod()
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select Top 1 jsrq from ckyjls order by ksrq desc"));
    if (q.next())
        return MonthPeriod::starting(DateOf(q.value(0)));
    return MonthPeriod::starting(ReadSystemStartDate(m_connection));
}

bool MonthClosing::hasHistory()
{
    return m_connection.exec(QStringLiteral("select Top 1 ny from ckyjls")).next();
}

QString MonthClosing::latestNy()
{
    QSqlQuery q = m_connection.exec(QStringLiteral("select Top 1 ny from ckyjls order by ny desc"));
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

// One statement writes the month: every stock row of every warehouse, and
// every row of the previous month whose stock row is gone and whose closing
// quantity is not 0 (carried forward under its own key), joined to the
// previous month and to one grouped list per kind of movement. A key the
// previous month does not hold (every key at the first closing) opens from
// its opening stock, valued as the month's costing valued it. Documents count whatever
// their audit state. Sales and transfers are valued at the cost prices of
// their lines, receipts and adjustments at their amounts.
QString MonthClosing::closingStatement(const MonthPeriod &period, const QString &previousNy) const
{
    const bool sqlite = m_connection.backend() == db::Backend::SQLite;
    // On SQLite the sums are of floating values: they are taken as the
    // decimals they stand for (Round is the program's, see the SQLite
    // functions); PostgreSQL sums numeric values exactly.
    const auto fix = [sqlite](const QString &expression) -> QString {
        return sqlite ? QStringLiteral("round(") + expression + QStringLiteral(",4)") : expression;
    };
    // On PostgreSQL the codes are grouped and joined as lower-cased text in
    // byte order: what citext compares, without citext's slow comparisons.
    // The written row keeps the stock row's (or the carried row's) spelling.
    const auto code = [sqlite](const QString &column) -> QString {
        return sqlite ? column : QStringLiteral("lower(cast(%1 as text)) collate \"C\"").arg(column);
    };
    // A row's key as the joins compare it: kc, ki, km, ky.
    const auto codes = [&code](const QString &warehouse, const QString &alias) -> QString {
        return QStringLiteral("%1 as kc,%2 as ki,%3 as km,%4 as ky")
            .arg(code(warehouse), code(alias + QStringLiteral("item")), code(alias + QStringLiteral("cmdh")),
                 code(alias + QStringLiteral("ysdh")));
    };
    const QString ks = SqlDate(period.start);
    const QString js = SqlDate(period.end);
    // No previous month: no row matches the empty key.
    const QString prev = QuotedStr(previousNy);
    const QString inMonth = QStringLiteral(" where M.djrq>=") + ks + QStringLiteral(" and M.djrq<") + js;
    const auto movement = [&](const QString &columns, const QString &lines, const QString &head, const QString &key,
                              const QString &warehouse, const QString &condition) -> QString {
        return QStringLiteral("(select %1,%2 from %3 D join %4 M on D.%5=M.%5")
                   .arg(codes(QStringLiteral("M.") + warehouse, QStringLiteral("D.")), columns, lines, head, key)
               + inMonth + condition + QStringLiteral(" group by 1,2,3,4)");
    };
    const QString sum = QStringLiteral("%1 as sl,%2 as je")
                            .arg(fix(QStringLiteral("sum(coalesce(D.sl,0))")), fix(QStringLiteral("sum(coalesce(D.je,0))")));
    const QString cost = QStringLiteral("round(sum(coalesce(D.sl*D.cbj,0)),2) as cb");
    const auto on = [](const QString &alias) -> QString {
        return QStringLiteral(" on %1.kc=K.kc and %1.ki=K.ki and %1.km=K.km and %1.ky=K.ky").arg(alias);
    };
    // Opening stock is valued at the price the month's costing opened the
    // product with (its archive price then: the costing moves the archive
    // price on), or at the archive price when the month is not costed. The
    // costing writes one opening row per product; the prices are joined to
    // the stock rows once, not looked up row by row.
    const QString costedOpening = QStringLiteral("coalesce(H.qcj,A.cbj,0)");
    const QString openingPrices =
        QStringLiteral(" left join (select item,max(je/sl) as qcj from ydjqlscbb where ny=") + QuotedStr(period.ny)
        + QStringLiteral(" and rklx='1' and sl<>0 group by item) H on H.item=S.item");
    const QString keys =
        QStringLiteral("(select O.ckdh,O.item,O.cmdh,O.ysdh,O.qcsl,O.qcje,") + codes(QStringLiteral("O.ckdh"), QStringLiteral("O."))
        + QStringLiteral(" from ")
        + OpeningStockSql(m_connection.backend(), QStringLiteral("ckdh in (select dh from ck)"), 2, costedOpening,
                          openingPrices)
        + QStringLiteral(" O union all select P.ckdh,P.item,P.cmdh,P.ysdh,0,0,") + codes(QStringLiteral("P.ckdh"), QStringLiteral("P."))
        + QStringLiteral(" from cpykc P where P.ny=") + prev
        + QStringLiteral(" and coalesce(P.qmkcsl,0)<>0 and P.ckdh in (select dh from ck) and not exists (select 1 from "
                         "cpkc C where %1=%2 and %3=%4 and %5=%6 and %7=%8))")
              .arg(code(QStringLiteral("C.ckdh")), code(QStringLiteral("P.ckdh")), code(QStringLiteral("C.item")),
                   code(QStringLiteral("P.item")), code(QStringLiteral("C.cmdh")), code(QStringLiteral("P.cmdh")),
                   code(QStringLiteral("C.ysdh")), code(QStringLiteral("P.ysdh")));
    const QString joined =
        QStringLiteral("select K.ckdh,K.item,K.cmdh,K.ysdh,case when P.item is null then K.qcsl else P.qmsl end as qc,"
                       "case when P.item is null then K.qcje else P.qmje end as qcje,"
                       "coalesce(R.sl,0) as rksl,coalesce(R.je,0) as rkje,"
                       "coalesce(X.sl,0) as xssl,coalesce(X.je,0) as xsje,coalesce(X.cb,0) as xscb,"
                       "coalesce(Z.sl,0) as zjsl,coalesce(Z.je,0) as zjje,coalesce(J.sl,0) as jssl,coalesce(J.je,0) as jsje,"
                       "coalesce(O.sl,0) as cksl,coalesce(O.cb,0) as ckje,coalesce(I.sl,0) as drsl,coalesce(I.cb,0) as drje from ")
        + keys + QStringLiteral(" K left join (select ") + codes(QStringLiteral("ckdh"), {})
        + QStringLiteral(",item,coalesce(qmkcsl,0) as qmsl,coalesce(qmkcje,0) as qmje from cpykc where ny=")
        + prev + QStringLiteral(") P") + on(QStringLiteral("P"))
        + QStringLiteral(" left join ")
        + movement(sum, QStringLiteral("rkdcb"), QStringLiteral("rkdzb"), QStringLiteral("rkdh"), QStringLiteral("ckdh"), {})
        + QStringLiteral(" R") + on(QStringLiteral("R")) + QStringLiteral(" left join ")
        + movement(sum + QLatin1Char(',') + cost, QStringLiteral("xsdcb"), QStringLiteral("xsdzb"), QStringLiteral("xsdh"),
                   QStringLiteral("ckdh"), {})
        + QStringLiteral(" X") + on(QStringLiteral("X")) + QStringLiteral(" left join ")
        + movement(sum, QStringLiteral("pdtzcb"), QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("ckdh"),
                   QStringLiteral(" and D.sl > 0"))
        + QStringLiteral(" Z") + on(QStringLiteral("Z")) + QStringLiteral(" left join ")
        + movement(QStringLiteral("abs(%1) as sl,abs(%2) as je")
                       .arg(fix(QStringLiteral("sum(coalesce(D.sl,0))")), fix(QStringLiteral("sum(coalesce(D.je,0))"))),
                   QStringLiteral("pdtzcb"), QStringLiteral("pdtzzb"), QStringLiteral("tzdh"), QStringLiteral("ckdh"),
                   QStringLiteral(" and D.sl < 0"))
        + QStringLiteral(" J") + on(QStringLiteral("J")) + QStringLiteral(" left join ")
        + movement(sum + QLatin1Char(',') + cost, QStringLiteral("dbdcb"), QStringLiteral("dbdzb"), QStringLiteral("dbdh"),
                   QStringLiteral("ckdh1"), {})
        + QStringLiteral(" O") + on(QStringLiteral("O")) + QStringLiteral(" left join ")
        + movement(sum + QLatin1Char(',') + cost, QStringLiteral("dbdcb"), QStringLiteral("dbdzb"), QStringLiteral("dbdh"),
                   QStringLiteral("ckdh2"), {})
        + QStringLiteral(" I") + on(QStringLiteral("I"));
    const QString closing =
        QStringLiteral("select B.*,%1 as qm,%2 as qmje from (").arg(fix(QStringLiteral("qc+rksl-xssl+zjsl-jssl-cksl+drsl")),
                                                                   fix(QStringLiteral("qcje+rkje-xscb+zjje-jsje-ckje+drje")))
        + joined + QStringLiteral(") B");
    return QStringLiteral("insert into cpykc(ckdh,ny,item,cmdh,ysdh,qckcsl,qckccbj,qckcje,qmkcsl,qmkcpjj,qmkcje,bqrksl,"
                          "bqrkje,bqxssl,bqxscbje,bqxsje,bqtzzjsl,bqtzzjje,bqtzjssl,bqtzjsje,bqdbcksl,bqdbckje,bqdbrksl,"
                          "bqdbrkje,js) select ckdh,")
           + QuotedStr(period.ny)
           + QStringLiteral(",item,cmdh,ysdh,qc,case when qc=0 then 0 else vestra_div_even(qcje,qc,2) end,qcje,qm,"
                            "case when qm=0 then 0 else vestra_div_even(qmje,qm,4) end,qmje,rksl,"
                            "rkje,xssl,xscb,xsje,zjsl,zjje,jssl,jsje,cksl,ckje,drsl,drje,0 from (")
           + closing + QStringLiteral(") C");
}

void MonthClosing::run(const MonthPeriod &period, const QString &note, RunControl &control)
{
    if (!period.isValid())
        throw MonthEndError(MissingStartDateMessage());
    db::Transaction unit(m_connection);
    TakeMonthEndLock(m_connection);
    const QString ny = QuotedStr(period.ny);
    if (hasHistory() && !m_connection.exec(QStringLiteral("select ny from cbhsls where ny=") + ny).next())
        throw MonthEndError(QStringLiteral("年月:%1成本核算数据没有全部核算完成！").arg(period.ny));
    if (m_connection.exec(QStringLiteral("select ny from ckyjls where ny=") + ny).next())
        throw MonthEndError(QStringLiteral("年月%1已经月结！请重新打开窗口。").arg(period.ny));
    // The month before is the latest closed one ("" at the first closing).
    const QString previousNy = latestNy();
    control.report(QStringLiteral("正在生成%1存货数据，请稍候.....").arg(period.ny));
    // Rows a failed run of another program version may have left.
    m_connection.exec(QStringLiteral("delete from cpykc where ny=") + ny);
    control.checkCancelled();
    m_connection.execNative(closingStatement(period, previousNy));
    control.report(QStringLiteral("正在记录%1月结历史......").arg(period.ny));
    m_connection.exec(QStringLiteral("insert into ckyjls(ny,ksrq,jsrq,bz) values(") + ny + QLatin1Char(',')
                      + SqlDate(period.start) + QLatin1Char(',') + SqlDate(period.end) + QLatin1Char(',')
                      + QuotedStr(note.left(50)) + QLatin1Char(')'));
    unit.commit();
}

void MonthClosing::checkDeletable(const QString &ny)
{
    if (ny.trimmed() != latestNy())
        throw MonthEndError(QStringLiteral("必需从最近一次月结开始删除！"));
}

void MonthClosing::deleteClosing(const QString &nyText)
{
    const QString ny = nyText.trimmed();
    db::Transaction unit(m_connection);
    TakeMonthEndLock(m_connection);
    checkDeletable(ny);
    m_connection.exec(QStringLiteral("delete from cpykc where ny=") + QuotedStr(ny));
    m_connection.exec(QStringLiteral("delete from ckyjls where ny=") + QuotedStr(ny));
    unit.commit();
}

} // namespace vestra
