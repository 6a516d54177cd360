// The month's costing and closing on the generated shop (10 warehouses,
// 1,000,000 stock rows, 3,000,000 document lines over two years, about
// 125,000 a month), each against its floor: the database's own time for the
// least work that gives the same result.
//   costing: reading the month's movements once in product and date order,
//            plus one set-based update of the month's sales and transfer
//            cost prices from a scratch table;
//   closing: one INSERT … SELECT writing as many rows (and columns) as the
//            closing writes.
// Then twelve consecutive months costed and closed: the time per month
// should stay flat as the history grows. Works on a private copy of the
// cached shop (it writes prices, states and monthly rows).
//   bench_closing [--sqlite-only | --postgresql-only] [--small] [--months N]
#include "benchkit.h"
#include "closing/monthclosing.h"
#include "closing/monthcosting.h"
#include "platform/db/connection.h"
#include "platform/db/schemaversion.h"
#include "shopgen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QThread>

using namespace vestra;
using bench::msSince;
using bench::say;
using bench::privateShop;
using bench::readAll;
using bench::ShopGenerator;

namespace {

QTextStream &out = bench::out();

QString date(const QDate &d)
{
    return QStringLiteral("'") + d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00'");
}

// The costing's floor for a month: its movements read once in product and
// date order, and one update of its sales and transfer prices from a scratch
// table (rolled back).
double costingFloor(db::Connection &c, const MonthPeriod &p)
{
    const QString range = QStringLiteral(" where M.djrq>=") + date(p.start) + QStringLiteral(" and M.djrq<") + date(p.end);
    const QString movements =
        QStringLiteral("select D.item,M.djrq,D.sl,D.je from rkdcb D join rkdzb M on D.rkdh=M.rkdh") + range
        + QStringLiteral(" union all select D.item,M.djrq,D.sl,D.je from pdtzcb D join pdtzzb M on D.tzdh=M.tzdh") + range
        + QStringLiteral(" union all select D.item,M.djrq,D.sl,D.je from xsdcb D join xsdzb M on D.xsdh=M.xsdh") + range
        + QStringLiteral(" union all select D.item,M.djrq,D.sl,D.je from dbdcb D join dbdzb M on D.dbdh=M.dbdh") + range
        + QStringLiteral(" order by 1,2");
    int rows = 0;
    double ms = readAll(c, movements, &rows);
    const bool pg = c.backend() == db::Backend::PostgreSQL;
    db::Transaction unit(c);
    c.execNative(QStringLiteral("create temporary table floor_prices (cklx text, dh %1, item %1, cbj %2)")
                     .arg(pg ? QStringLiteral("citext") : QStringLiteral("text collate nocase"),
                          pg ? QStringLiteral("numeric") : QStringLiteral("real")));
    c.execNative(QStringLiteral("insert into floor_prices select '1',D.xsdh,D.item,7.25 from xsdcb D join xsdzb M on "
                                "D.xsdh=M.xsdh") + range + QStringLiteral(" group by D.xsdh,D.item"));
    c.execNative(QStringLiteral("insert into floor_prices select '3',D.dbdh,D.item,7.25 from dbdcb D join dbdzb M on "
                                "D.dbdh=M.dbdh") + range + QStringLiteral(" group by D.dbdh,D.item"));
    QElapsedTimer clock;
    clock.start();
    if (pg) {
        c.execNative(QStringLiteral("create index on floor_prices (dh, item)"));
        c.execNative(QStringLiteral("analyze floor_prices"));
        c.execNative(QStringLiteral("update xsdcb d set cbj=s.cbj from floor_prices s where s.cklx='1' and s.dh=d.xsdh and s.item=d.item"));
        c.execNative(QStringLiteral("update dbdcb d set cbj=s.cbj from floor_prices s where s.cklx='3' and s.dh=d.dbdh and s.item=d.item"));
    } else {
        c.execNative(QStringLiteral("create index floor_prices_dh on floor_prices (cklx, dh, item)"));
        c.execNative(QStringLiteral("update xsdcb set cbj=(select s.cbj from floor_prices s where s.cklx='1' and s.dh=xsdcb.xsdh and "
                                    "s.item=xsdcb.item) where xsdh in (select dh from floor_prices where cklx='1')"));
        c.execNative(QStringLiteral("update dbdcb set cbj=(select s.cbj from floor_prices s where s.cklx='3' and s.dh=dbdcb.dbdh and "
                                    "s.item=dbdcb.item) where dbdh in (select dh from floor_prices where cklx='3')"));
    }
    ms += msSince(clock);
    Q_UNUSED(rows);
    return ms; // the unit rolls back
}

// The closing's floor: one INSERT … SELECT of as many rows and columns.
double closingFloor(db::Connection &c)
{
    db::Transaction unit(c);
    QElapsedTimer clock;
    clock.start();
    c.execNative(QStringLiteral(
        "insert into cpykc(ckdh,ny,item,cmdh,ysdh,qckcsl,qckccbj,qckcje,qmkcsl,qmkcpjj,qmkcje,bqrksl,bqrkje,bqxssl,"
        "bqxscbje,bqxsje,bqtzzjsl,bqtzzjje,bqtzjssl,bqtzjsje,bqdbcksl,bqdbckje,bqdbrksl,bqdbrkje,js) "
        "select ckdh,'FLOOR',item,cmdh,ysdh,cksl,cksl,cksl,cksl,cksl,cksl,cksl,cksl,cksl,cksl,cksl,cksl,cksl,cksl,cksl,"
        "cksl,cksl,cksl,cksl,0 from cpkc where ckdh in (select dh from ck)"));
    return msSince(clock);
}

void run(const QString &backend, const bench::ShopSize &size, int months)
{
    say(backend + QStringLiteral(":"));
    db::Connection c(privateShop(backend, size, QStringLiteral("closing")));
    c.open();
    c.exec(QStringLiteral("delete from xtcsb where dh='008'"));
    c.exec(QStringLiteral("insert into xtcsb(dh,csmc,csz) values('008','系统启用日期','20230101')"));
    if (backend == QLatin1String("postgresql"))
        c.execNative(QStringLiteral("analyze"));
    else
        c.execNative(QStringLiteral("analyze"));
    MonthCosting costing(c);
    MonthClosing closing(c);

    // Month 1 against the floors (the floors first, on the same cold state).
    MonthPeriod first = costing.nextPeriod();
    const double costFloor = costingFloor(c, first);
    QElapsedTimer clock;
    clock.start();
    QStringList steps;
    double last = 0;
    RunControl timing([&](const QString &status, int, int maximum) {
        if (maximum > 0)
            return;
        const double now = msSince(clock);
        steps.append(QStringLiteral("%1 ms").arg(now - last, 0, 'f', 0) + QStringLiteral(" → ") + status);
        last = now;
    });
    costing.run(first, {}, timing);
    const double costMs = msSince(clock);
    for (const QString &step : std::as_const(steps))
        say(QStringLiteral("    ") + step);
    const double closeFloor = closingFloor(c);
    clock.restart();
    closing.run(closing.nextPeriod());
    const double closeMs = msSince(clock);
    QSqlQuery q = c.exec(QStringLiteral("select count(*) from cpykc where ny=") + db::QuotedStr(first.ny));
    q.next();
    const int rows = q.value(0).toInt();
    q = c.exec(QStringLiteral("select count(*) from ydjqlsckb where ny=") + db::QuotedStr(first.ny));
    q.next();
    const int outbound = q.value(0).toInt();
    out << QStringLiteral("  costing %1: %2 ms, floor %3 ms, ratio %4 (%5 sales and transfer rows valued)\n")
               .arg(first.ny)
               .arg(costMs, 0, 'f', 0)
               .arg(costFloor, 0, 'f', 0)
               .arg(costMs / costFloor, 0, 'f', 2)
               .arg(outbound);
    out << QStringLiteral("  closing %1: %2 ms, floor %3 ms, ratio %4 (%5 rows written)\n")
               .arg(first.ny)
               .arg(closeMs, 0, 'f', 0)
               .arg(closeFloor, 0, 'f', 0)
               .arg(closeMs / closeFloor, 0, 'f', 2)
               .arg(rows);
    out.flush();

    // The months after it, one after another.
    for (int m = 2; m <= months; ++m) {
        const MonthPeriod p = costing.nextPeriod();
        clock.restart();
        costing.run(p);
        const double cost = msSince(clock);
        clock.restart();
        closing.run(closing.nextPeriod());
        const double close = msSince(clock);
        out << QStringLiteral("  month %1 (%2): costing %3 ms, closing %4 ms\n")
                   .arg(m)
                   .arg(p.ny)
                   .arg(cost, 0, 'f', 0)
                   .arg(close, 0, 'f', 0);
        out.flush();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options(app.arguments());
    const int months = qMax(1, options.value(QStringLiteral("--months"), QStringLiteral("12")).toInt());
    return options.onEachBackend([&](const QString &backend) { run(backend, options.shop(), months); });
}
