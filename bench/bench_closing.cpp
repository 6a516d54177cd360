// The month's costing and closing on the generated shop (10 warehouses,
// 1,000,000 stock rows, 3,000,000 document lines over two years, about
// 125,000 a month), each against its floor: the database's own time for the
// least work that gives the same result.
//   costing: reading the month's opening once per product and its movements
//            once in product and date order, plus one set-based update of
//            the month's sales and transfer cost prices from a scratch table;
//   closing: one INSERT … SELECT writing as many rows (and columns) as the
//            closing writes.
// Twelve consecutive months (or --months N) are costed and closed, each
// against its floors measured just before it: the ratios should stay flat
// as the history grows. Works on a private copy of the cached shop (it
// writes prices, states and monthly rows).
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

// The costing's floor for a month: its opening read once per product (the
// previous month's closing, or the opening stock at the archive price before
// the first month), its movements read once in product and date order, and
// one update of its sales and transfer prices from a scratch table (rolled
// back).
double costingFloor(db::Connection &c, const MonthPeriod &p, const QString &previousNy)
{
    const QString range = QStringLiteral(" where M.djrq>=") + date(p.start) + QStringLiteral(" and M.djrq<") + date(p.end);
    const QString opening =
        previousNy.isEmpty()
            ? QStringLiteral("select S.item,sum(S.qckcsl),sum(S.qckcsl*A.cbj) from cpkc S left join cpda A on A.item=S.item "
                             "group by S.item")
            : QStringLiteral("select item,sum(qmkcsl),sum(qmkcje) from cpykc where ny=") + db::QuotedStr(previousNy)
                  + QStringLiteral(" group by item");
    const QString movements =
        QStringLiteral("select D.item,M.djrq,D.sl,D.je from rkdcb D join rkdzb M on D.rkdh=M.rkdh") + range
        + QStringLiteral(" union all select D.item,M.djrq,D.sl,D.je from pdtzcb D join pdtzzb M on D.tzdh=M.tzdh") + range
        + QStringLiteral(" union all select D.item,M.djrq,D.sl,D.je from xsdcb D join xsdzb M on D.xsdh=M.xsdh") + range
        + QStringLiteral(" union all select D.item,M.djrq,D.sl,D.je from dbdcb D join dbdzb M on D.dbdh=M.dbdh") + range
        + QStringLiteral(" order by 1,2");
    int rows = 0;
    double ms = readAll(c, opening, &rows) + readAll(c, movements, &rows);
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
    } else {
        c.execNative(QStringLiteral("create index floor_prices_dh on floor_prices (cklx, dh, item)"));
    }
    c.execNative(QStringLiteral("update xsdcb set cbj=s.cbj from floor_prices s where s.cklx='1' and s.dh=xsdcb.xsdh and "
                                "s.item=xsdcb.item"));
    c.execNative(QStringLiteral("update dbdcb set cbj=s.cbj from floor_prices s where s.cklx='3' and s.dh=dbdcb.dbdh and "
                                "s.item=dbdcb.item"));
    ms += msSince(clock);
    if (!pg)
        c.execNative(QStringLiteral("drop table temp.floor_prices"));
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

// Costs and closes `months` consecutive months, each against its floors
// measured just before it on the same state: the ratios should stay flat as
// the history grows.
void run(const QString &backend, const bench::ShopSize &size, int months)
{
    say(backend + QStringLiteral(":"));
    db::Connection c(privateShop(backend, size, QStringLiteral("closing")));
    c.open();
    c.exec(QStringLiteral("delete from xtcsb where dh='008'"));
    c.exec(QStringLiteral("insert into xtcsb(dh,csmc,csz) values('008','系统启用日期','20230101')"));
    c.execNative(QStringLiteral("analyze"));
    MonthCosting costing(c);
    MonthClosing closing(c);
    for (int m = 1; m <= months; ++m) {
        const MonthPeriod period = costing.nextPeriod();
        const double costFloor = costingFloor(c, period, closing.latestNy());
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
        costing.run(period, {}, timing);
        const double costMs = msSince(clock);
        if (m == 1) {
            for (const QString &step : std::as_const(steps))
                say(QStringLiteral("    ") + step);
        }
        const double closeFloor = closingFloor(c);
        clock.restart();
        closing.run(closing.nextPeriod());
        const double closeMs = msSince(clock);
        QSqlQuery q = c.exec(QStringLiteral("select count(*) from cpykc where ny=") + db::QuotedStr(period.ny));
        q.next();
        const int rows = q.value(0).toInt();
        q = c.exec(QStringLiteral("select count(*) from ydjqlsckb where ny=") + db::QuotedStr(period.ny));
        q.next();
        const int outbound = q.value(0).toInt();
        out << QStringLiteral("  month %1 (%2): %3 sales and transfer rows valued, %4 monthly rows written\n")
                   .arg(m)
                   .arg(period.ny)
                   .arg(outbound)
                   .arg(rows);
        out << bench::ratioLine(QStringLiteral("costing ") + period.ny, costMs, costFloor, 30000, 3)
            << bench::ratioLine(QStringLiteral("closing ") + period.ny, closeMs, closeFloor, 30000, 3);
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
