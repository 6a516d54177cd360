// The closing runs on the generated shop (10 warehouses, about 1,000,000
// stock keys): closing every warehouse at one date against its floor, one
// INSERT … SELECT writing as many lines and columns; then each closing report
// kind over those lines as the report window opens it (a dataset) against
// the database running the same statement with a bare forward-only query.
// Works on a private copy of the cached shop.
//   bench_closingruns [--sqlite-only | --postgresql-only] [--small]
#include "benchkit.h"
#include "closing/closingreport.h"
#include "closing/warehouseclosing.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/schemaversion.h"
#include "shopgen.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QThread>
#include <sys/resource.h>
#include <unistd.h>

using namespace vestra;
using bench::msSince;
using bench::say;
using bench::privateShop;
using bench::dropPrivateShop;
using bench::readAll;
using bench::ShopGenerator;

namespace {

// CPU seconds used so far: this process's (SQLite works in it) plus the
// server backend's when the server runs on this machine (PostgreSQL). Less
// disturbed than the wall clock when other work shares the machine.
double cpuSeconds(db::Connection &c)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    double total = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                   + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (c.backend() == db::Backend::PostgreSQL) {
        QSqlQuery q = c.execNative(QStringLiteral("select pg_backend_pid()"));
        q.next();
        QFile stat(QStringLiteral("/proc/%1/stat").arg(q.value(0).toInt()));
        if (stat.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = stat.readAll().split(' ');
            total += (fields.value(13).toDouble() + fields.value(14).toDouble()) / sysconf(_SC_CLK_TCK);
        }
    }
    return total;
}

QTextStream &out = bench::out();

// The closing's floor: one INSERT … SELECT writing as many lines (and
// columns) as the closing of every warehouse writes, rolled back.
double closingFloor(db::Connection &c, int *rows)
{
    db::Transaction unit(c);
    QElapsedTimer clock;
    clock.start();
    QStringList values;
    for (int i = 0; i < 27; ++i)
        values.append(QStringLiteral("cksl"));
    *rows = c.execAffected(QStringLiteral(
        "insert into jzzqbcb(jzdh,xh,item,ysdh,cmdh,qckcsl,qckccbj,qckcje,bqrksl,bqrkje,bqrkpjj,bqxssl,bqxsje,bqxspjj,"
        "bqxscbje,bqtzzjsl,bqtzzjje,bqtzzjcbj,bqtzjssl,bqtzjsje,bqtzjscbj,bqdbcksl,bqdbckje,bqdbckpjj,bqdbckcbje,bqdbrksl,"
        "bqdbrkje,bqdbrkpjj,bqdbrkcbje,qmkcsl,qmkcpjj,qmkcje) select ckdh,1,item,ysdh,cmdh,")
        + values.join(QLatin1Char(',')) + QStringLiteral(" from cpkc where ckdh in (select dh from ck)"));
    return msSince(clock); // the unit rolls back
}

// What the runs wrote, so that two builds can be compared on the same shop:
// the number of lines and every column's total (rounded to cents), and the
// order of the lines through xh.
QString linesDigest(db::Connection &c)
{
    static const char *columns[] = {
        "qckcsl", "qckccbj", "qckcje", "bqrksl", "bqrkje", "bqrkpjj", "bqxssl", "bqxsje", "bqxspjj", "bqxscbje",
        "bqtzzjsl", "bqtzzjje", "bqtzzjcbj", "bqtzjssl", "bqtzjsje", "bqtzjscbj", "bqdbcksl", "bqdbckje", "bqdbckpjj",
        "bqdbckcbje", "bqdbrksl", "bqdbrkje", "bqdbrkpjj", "bqdbrkcbje", "qmkcsl", "qmkcpjj", "qmkcje"};
    QStringList sums{QStringLiteral("count(*)"), QStringLiteral("sum(xh*qmkcsl)")};
    for (const char *column : columns)
        sums.append(QStringLiteral("sum(%1)").arg(QLatin1String(column)));
    QSqlQuery q = c.exec(QStringLiteral("select ") + sums.join(QLatin1Char(',')) + QStringLiteral(" from jzzqbcb"));
    QStringList values;
    if (q.next())
        for (int i = 0; i < sums.size(); ++i)
            values.append(QString::number(q.value(i).toDouble(), 'f', 2));
    const QByteArray hash = QCryptographicHash::hash(values.join(QLatin1Char(',')).toUtf8(), QCryptographicHash::Md5);
    return QString::fromLatin1(hash.toHex().left(12)) + QStringLiteral(" (") + values.mid(0, 2).join(QLatin1Char(','))
           + QLatin1Char(')');
}

void run(const QString &backend, const bench::ShopSize &size)
{
    say(backend + QStringLiteral(":"));
    const QString shop = privateShop(backend, size, QStringLiteral("closingruns"));
    {
        db::Connection c(shop);
        c.open();
        // Every document audited, so the audit check lets every warehouse close.
        for (const char *table : {"rkdzb", "xsdzb", "dbdzb", "pdtzzb"})
            c.exec(QStringLiteral("update %1 set checkflag='2' where checkflag='1'").arg(QLatin1String(table)));
        c.execNative(QStringLiteral("analyze"));

        int floorRows = 0;
        const double cpu0 = cpuSeconds(c);
        const double floor = closingFloor(c, &floorRows);
        const double floorCpu = cpuSeconds(c) - cpu0;
        QList<WarehouseClosing::Warehouse> warehouses;
        QSqlQuery q = c.exec(QStringLiteral("select dh,mc from ck order by dh"));
        while (q.next())
            warehouses.append({q.value(0).toString(), q.value(1).toString()});
        WarehouseClosing closing(c);
        QElapsedTimer clock;
        clock.start();
        const QList<ClosingOutcome> outcomes = closing.generate(warehouses, QDate(2030, 1, 1));
        const double closeMs = msSince(clock);
        const double closeCpu = cpuSeconds(c) - cpu0 - floorCpu;
        out << QStringLiteral("  cpu: closing %1 s, floor %2 s, ratio %3\n")
                   .arg(closeCpu, 0, 'f', 1)
                   .arg(floorCpu, 0, 'f', 1)
                   .arg(closeCpu / floorCpu, 0, 'f', 2);
        int lines = 0;
        for (const ClosingOutcome &outcome : outcomes) {
            if (outcome.result != ClosingOutcome::Result::Closed)
                say(QStringLiteral("  warehouse %1 not closed: %2").arg(outcome.name, outcome.message));
            lines += outcome.lines;
        }
        out << QStringLiteral("  closing %1 warehouses: %2 ms, floor %3 ms (%4 rows), ratio %5 (%6 lines written)\n")
                   .arg(warehouses.size())
                   .arg(closeMs, 0, 'f', 0)
                   .arg(floor, 0, 'f', 0)
                   .arg(floorRows)
                   .arg(closeMs / floor, 0, 'f', 2)
                   .arg(lines);
        out << QStringLiteral("  lines digest %1\n").arg(linesDigest(c));
        out.flush();
        c.execNative(QStringLiteral("analyze"));

        static const char *kinds[] = {"按产品汇总报表", "按品牌汇总报表", "按仓库汇总报表", "明细报表"};
        for (int kind = 0; kind < 4; ++kind) {
            const QString statement = ClosingReportForm::HeadStatement(
                ClosingReportForm::Source::Runs, kind, QStringLiteral(" where 1=1 ") + ClosingReportForm::ZeroFilter());
            int bareRows = 0;
            const double bare = readAll(c, c.translate(statement), &bareRows);
            clock.restart();
            db::DataSet report(&c);
            report.setSql(statement);
            report.open();
            const double reportMs = msSince(clock);
            out << QStringLiteral("  report %1: %2 ms, bare %3 ms, ratio %4 (%5 rows)\n")
                       .arg(QString::fromUtf8(kinds[kind]))
                       .arg(reportMs, 0, 'f', 0)
                       .arg(bare, 0, 'f', 0)
                       .arg(reportMs / bare, 0, 'f', 2)
                       .arg(report.recordCount());
            out.flush();
        }
    }
    dropPrivateShop(shop);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options(app.arguments());
    return options.onEachBackend([&](const QString &backend) { run(backend, options.shop()); });
}
