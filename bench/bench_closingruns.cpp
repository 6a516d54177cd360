// The closing runs on the generated shop (10 warehouses, about 1,000,000
// stock keys): closing every warehouse at one date against its floor, one
// INSERT … SELECT writing as many lines and columns; then each closing report
// kind over those lines as the report window opens it (a dataset) against
// the database running the same statement with a bare forward-only query.
// Works on a private copy of the cached shop.
//   bench_closingruns [--sqlite-only | --postgresql-only] [--small]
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

using namespace vestra;
using bench::ShopGenerator;

namespace {

QTextStream out(stdout);

void say(const QString &text)
{
    out << text << '\n';
    out.flush();
}

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// A private copy of the cached shop: a file beside it, or a database made
// from it as a template.
QString privateShop(const QString &backend, const bench::ShopSize &size)
{
    const QString shared = ShopGenerator::cachedConnectionString(backend, size);
    ShopGenerator::ensure(shared, size, [](const QString &step) { say(QStringLiteral("  ") + step); });
    const QMap<QString, QString> parts = db::ConnectionString::parse(shared);
    const QString copyName = QStringLiteral("closingruns_") + size.signature();
    if (backend == QLatin1String("sqlite")) {
        const QString file = parts.value(QStringLiteral("data source"));
        const QString copy = QFileInfo(file).dir().filePath(copyName + QStringLiteral(".db"));
        QFile::remove(copy);
        say(QStringLiteral("  copying the shop to ") + copy);
        if (!QFile::copy(file, copy))
            throw db::DatabaseError(QStringLiteral("cannot copy ") + file);
        return db::ConnectionString::sqlite(copy);
    }
    const QString catalog = parts.value(QStringLiteral("initial catalog"));
    const QString copy = QStringLiteral("vestra_bench_") + copyName;
    QString server = shared;
    server.replace(catalog, QStringLiteral("postgres"));
    db::Connection admin(server);
    admin.setUpgradeSteps({});
    admin.open();
    admin.execNative(QStringLiteral("drop database if exists ") + copy);
    say(QStringLiteral("  copying the shop to database ") + copy);
    for (int attempt = 1;; ++attempt) {
        try {
            admin.execNative(QStringLiteral("create database ") + copy + QStringLiteral(" template ") + catalog);
            break;
        } catch (const db::DatabaseError &) {
            if (attempt == 10)
                throw;
            QThread::sleep(30); // another benchmark is on the template
        }
    }
    QString result = shared;
    return result.replace(catalog, copy);
}

void dropPrivateShop(const QString &backend, const QString &connectionString)
{
    const QMap<QString, QString> parts = db::ConnectionString::parse(connectionString);
    if (backend == QLatin1String("sqlite")) {
        QFile::remove(parts.value(QStringLiteral("data source")));
        return;
    }
    const QString catalog = parts.value(QStringLiteral("initial catalog"));
    QString server = connectionString;
    server.replace(catalog, QStringLiteral("postgres"));
    db::Connection admin(server);
    admin.setUpgradeSteps({});
    admin.open();
    admin.execNative(QStringLiteral("drop database if exists ") + catalog);
}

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
    return elapsedMs(clock); // the unit rolls back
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

double readAll(db::Connection &c, const QString &native, int *rows)
{
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query(c.database());
    query.setForwardOnly(true);
    if (!query.exec(native))
        throw db::DatabaseError(QStringLiteral("bare statement failed: ") + native);
    const int columns = query.record().count();
    int count = 0;
    while (query.next()) {
        ++count;
        for (int i = 0; i < columns; ++i)
            (void)query.value(i);
    }
    *rows = count;
    return elapsedMs(clock);
}

void run(const QString &backend, const bench::ShopSize &size)
{
    say(backend + QStringLiteral(":"));
    const QString shop = privateShop(backend, size);
    {
        db::Connection c(shop);
        c.open();
        // Every document audited, so the audit check lets every warehouse close.
        for (const char *table : {"rkdzb", "xsdzb", "dbdzb", "pdtzzb"})
            c.exec(QStringLiteral("update %1 set checkflag='2' where checkflag='1'").arg(QLatin1String(table)));
        c.execNative(QStringLiteral("analyze"));

        int floorRows = 0;
        const double floor = closingFloor(c, &floorRows);
        QList<WarehouseClosing::Warehouse> warehouses;
        QSqlQuery q = c.exec(QStringLiteral("select dh,mc from ck order by dh"));
        while (q.next())
            warehouses.append({q.value(0).toString(), q.value(1).toString()});
        WarehouseClosing closing(c);
        QElapsedTimer clock;
        clock.start();
        const QList<ClosingOutcome> outcomes = closing.generate(warehouses, QDate(2030, 1, 1));
        const double closeMs = elapsedMs(clock);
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
            const double reportMs = elapsedMs(clock);
            out << QStringLiteral("  report %1: %2 ms, bare %3 ms, ratio %4 (%5 rows)\n")
                       .arg(QString::fromUtf8(kinds[kind]))
                       .arg(reportMs, 0, 'f', 0)
                       .arg(bare, 0, 'f', 0)
                       .arg(reportMs / bare, 0, 'f', 2)
                       .arg(report.recordCount());
            out.flush();
        }
    }
    dropPrivateShop(backend, shop);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    bench::ShopSize size;
    if (args.contains(QStringLiteral("--small"))) {
        size.models = 200;
        size.documentLines = 30000;
    }
    try {
        if (!args.contains(QStringLiteral("--postgresql-only")))
            run(QStringLiteral("sqlite"), size);
        if (!qEnvironmentVariableIsEmpty("VESTRA_TEST_PG") && !args.contains(QStringLiteral("--sqlite-only")))
            run(QStringLiteral("postgresql"), size);
        else
            say(QStringLiteral("postgresql: VESTRA_TEST_PG names no server, not run"));
    } catch (const db::DatabaseError &e) {
        say(QStringLiteral("failed: ") + e.message());
        return 1;
    } catch (const std::exception &e) {
        say(QStringLiteral("failed: ") + QString::fromLocal8Bit(e.what()));
        return 1;
    }
    return 0;
}
