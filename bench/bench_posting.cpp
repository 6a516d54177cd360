// Saving and modifying a 200-line goods receipt with its stock posting on
// the generated shop (10 warehouses, 1,000,000 stock rows, 3,000,000
// document lines), against the same database work run with bare QSqlQuery
// in one transaction; the consistency check over the whole shop; and, on
// PostgreSQL, eight workstations saving, modifying and deleting receipts
// and sales over the same stock rows at once, with the changes lost counted.
//   bench_posting [--sqlite-only] [--small] [--seconds N]
#include "benchkit.h"
#include "framework/stockposting.h"
#include "platform/db/connection.h"
#include "shopgen.h"
#include "tests/support/stockdocuments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <algorithm>

using namespace vestra;
using bench::median;
using bench::timed;
using bench::ratioLine;
using bench::ShopGenerator;
using db::Decimal;
using test::StockDocument;

namespace {

// Each receipt has this many lines, all with distinct model and size keys.
constexpr int Lines = 200;
// Nine runs per measure; medians are reported.
constexpr int Runs = 9;
QTextStream &out = bench::out();

// 200 distinct models, sizes and colours of the shop, in a random order.
QList<StockLine> randomLines(const bench::ShopSize &size, QRandomGenerator &random)
{
    // Draws (model, size) pairs until 200 distinct ones are found. Colour follows from the model,
    // and the quantity is 1 to 20. The loop only ends if the shop has at least 200 model–size
    // pairs.
    QList<StockLine> lines;
    QSet<QPair<int, int>> taken;
    while (lines.size() < Lines) {
        const int model = 1 + int(random.bounded(size.models));
        const int sz = 1 + int(random.bounded(ShopGenerator::Sizes));
        // A pair already drawn is skipped, so no stock key appears twice in one receipt.
        if (taken.contains({model, sz}))
            continue;
        taken.insert({model, sz});
        lines.append({ShopGenerator::item(model), ShopGenerator::sizeCode(sz), ShopGenerator::colourCode(model),
                      Decimal(1 + int(random.bounded(20)))});
    }
    return lines;
}

// The same database work as a save, with bare QSqlQuery in the backend's
// own SQL: header, the stored lines read back when modifying, one upsert of
// the netted changes, the lines deleted and inserted.
class BareSave {
public:
    // Keeps the connection's QSqlDatabase, so statements bypass the connection's own layer, and
    // notes whether the backend is PostgreSQL.
    explicit BareSave(db::Connection &connection)
        : m_db(connection.database()), m_pg(connection.backend() == db::Backend::PostgreSQL)
    {
    }

    // postingMs: the time of reading the stored lines, netting and the upsert.
    void save(const StockDocument &doc, bool modify, double *postingMs)
    {
        // Header, posting and lines all go in one transaction, committed at the end.
        if (!m_db.transaction())
            qFatal("begin failed");
        QElapsedTimer posting;
        const QString no = db::QuotedStr(doc.number);
        const QString ck = db::QuotedStr(doc.warehouse);
        QMap<QString, std::pair<StockLine, Decimal>> net;
        auto add = [&](const StockLine &l, Decimal d) {
            // The \x1f separator keeps the three codes apart inside the key. Lowering case makes
            // codes that differ only in letter case net into one entry.
            const QString key = (l.item + QLatin1Char('\x1f') + l.cmdh + QLatin1Char('\x1f') + l.ysdh).toLower();
            auto it = net.find(key);
            if (it == net.end())
                net.insert(key, {l, d});
            else
                it->second += d;
        };
        // Modifying rewrites the header, then reads the stored lines back as negative quantities.
        // The new lines added below net against them.
        if (modify) {
            exec(QStringLiteral("update rkdzb set ckdh=") + ck + QStringLiteral(" where rkdh=") + no);
            // The posting time starts after the header statement, matching the span that postingMs
            // reports.
            posting.start();
            QSqlQuery stored =
                exec(QStringLiteral("select item,cmdh,ysdh,sl from rkdcb where rkdh=") + no
                     + QStringLiteral(" order by xh") + (m_pg ? QStringLiteral(" for update") : QString()));
            while (stored.next())
                add({stored.value(0).toString(), stored.value(1).toString(), stored.value(2).toString(), {}},
                    -Decimal::fromVariant(stored.value(3)));
        } else {
            exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,czy,flag,checkflag) values (") + no
                 + QLatin1Char(',') + ck + QStringLiteral(",'2030-01-01 00:00:00','admin',1,'1')"));
            posting.start();
        }
        // Net per key: with 5 stored and 3 new the entry holds -2; an unchanged line nets to 0.
        for (const StockLine &l : doc.lines)
            add(l, l.sl);
        QStringList rows;
        for (const auto &[l, d] : std::as_const(net)) {
            // The ::citext casts go on the first row only, and only on PostgreSQL. The stock key
            // columns of the VALUES list take that type from it.
            const QString cast = m_pg && rows.isEmpty() ? QStringLiteral("::citext") : QString();
            rows << QLatin1Char('(') + ck + cast + QLatin1Char(',') + db::QuotedStr(l.item) + cast + QLatin1Char(',')
                        + db::QuotedStr(l.cmdh) + cast + QLatin1Char(',') + db::QuotedStr(l.ysdh) + cast
                        + QLatin1Char(',') + d.toString() + QLatin1Char(')');
        }
        // Inserts a missing stock row, copying tm from any row of the same item, size and colour
        // (or ''). On conflict it adds the net to cksl, skipping rows whose net is 0. In SQLite,
        // "where 1=1" is required before ON CONFLICT when the insert reads from a SELECT.
        exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,tm) select v.column1,v.column2,v.column3,"
                            "v.column4,v.column5,coalesce((select max(t.tm) from cpkc t where t.item=v.column2 and "
                            "t.cmdh=v.column3 and t.ysdh=v.column4),'') from (values ")
             + rows.join(QLatin1Char(','))
             + QStringLiteral(") v where 1=1 on conflict (ckdh,item,cmdh,ysdh) do update set "
                              "cksl=coalesce(cpkc.cksl,0)+excluded.cksl where excluded.cksl<>0"));
        *postingMs = double(posting.nsecsElapsed()) / 1e6;
        // The lines are replaced wholesale and numbered again from 1 through xh.
        exec(QStringLiteral("delete from rkdcb where rkdh=") + no);
        int xh = 0;
        // One INSERT per line, with dj 1 and je equal to the quantity.
        for (const StockLine &l : doc.lines)
            exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,je,flag,xh) values (") + no
                 + QLatin1Char(',') + db::QuotedStr(l.item) + QLatin1Char(',') + db::QuotedStr(l.cmdh)
                 + QLatin1Char(',') + db::QuotedStr(l.ysdh) + QLatin1Char(',') + l.sl.toString() + QStringLiteral(",1,")
                 + l.sl.toString() + QStringLiteral(",0,") + QString::number(++xh) + QLatin1Char(')'));
        if (!m_db.commit())
            qFatal("commit failed");
    }

private:
    // Any failing statement ends the benchmark, printing the error and the first 300 characters of
    // the SQL.
    QSqlQuery exec(const QString &sql)
    {
        QSqlQuery query(m_db);
        if (!query.exec(sql))
            qFatal("bare statement failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql.left(300)));
        return query;
    }
    QSqlDatabase m_db;
    bool m_pg;
};

void saving(db::Connection &c, const bench::ShopSize &size)
{
    // A fixed seed gives every benchmark run the same sequence of receipts.
    QRandomGenerator random(42);
    QList<double> oursAdd, oursEdit, bareAdd, bareEdit;
    QList<double> oursPostAdd, oursPostEdit, barePostAdd, barePostEdit;
    double ms = 0;
    BareSave bare(c);
    for (int run = 0; run < Runs; ++run) {
        StockDocument doc;
        doc.kind = StockDocument::Receipt;
        // Number "20300101" plus the run padded to four digits; for example, run 0 gives
        // 203001010001.
        doc.number = QStringLiteral("20300101%1").arg(run + 1, 4, 10, QLatin1Char('0'));
        doc.warehouse = ShopGenerator::warehouse(1);
        doc.lines = randomLines(size, random);
        // One modified line set serves both edits, so ours and bare modify toward the same lines.
        const QList<StockLine> modified = randomLines(size, random);

        // Ours: the editor's unit of work through the connection and StockPosting.
        oursAdd << timed([&] { test::saveDocument(c, doc, &ms); });
        oursPostAdd << ms;
        doc.lines = modified;
        oursEdit << timed([&] { test::saveDocument(c, doc, &ms); });
        oursPostEdit << ms;
        // Removes the receipt through ours, so the bare save can reuse the same number.
        test::deleteDocument(c, doc);

        // Bare: the same work; the document deleted again through ours.
        doc.lines = randomLines(size, random);
        // The flags are set before each bare save and before the delete through ours, which
        // receives this document.
        doc.saved = false;
        bareAdd << timed([&] { bare.save(doc, false, &ms); });
        barePostAdd << ms;
        doc.saved = true;
        doc.savedWarehouse = doc.warehouse;
        doc.lines = modified;
        bareEdit << timed([&] { bare.save(doc, true, &ms); });
        barePostEdit << ms;
        test::deleteDocument(c, doc);
    }
    out << ratioLine(QStringLiteral("new 200-line receipt saved"), median(oursAdd), median(bareAdd), 200)
        << ratioLine(QStringLiteral("200-line receipt modified"), median(oursEdit), median(bareEdit), 200)
        << ratioLine(QStringLiteral("  of it the posting, new"), median(oursPostAdd), median(barePostAdd), 200)
        << ratioLine(QStringLiteral("  of it the posting, modified"), median(oursPostEdit), median(barePostEdit), 200);
}

// Eight workstations on the same 40 stock rows of two warehouses.
void workstations(const QString &connectionString, int seconds)
{
    test::WorkstationRun run;
    run.milliseconds = seconds * 1000;
    run.warehouses = {ShopGenerator::warehouse(1), ShopGenerator::warehouse(2)};
    // Key k takes size 1 + k % Sizes of model 1 + k / Sizes, so the 40 keys are consecutive sizes
    // of the first models.
    for (int k = 0; k < 40; ++k) {
        const int model = 1 + k / ShopGenerator::Sizes;
        run.keys << StockLine{ShopGenerator::item(model),
                              ShopGenerator::sizeCode(1 + k % ShopGenerator::Sizes),
                              ShopGenerator::colourCode(model),
                              {}};
    }
    run.maxLines = 20;
    test::runWorkstations(connectionString, run);
    db::Connection c(connectionString);
    c.open();
    // Sums the stock rows that disagree in the two warehouses after the run.
    int lost = 0;
    for (const QString &warehouse : std::as_const(run.warehouses))
        lost += int(StockDiscrepancies(c, warehouse).size());
    out << QStringLiteral("  %1 workstations for %2 s: %3 saves and deletes (%4 line postings), %5 retried after a "
                          "deadlock or lock wait, %6 failed, stock rows wrong afterwards: %7 %8\n")
               .arg(run.workers)
               .arg(seconds)
               .arg(run.saves)
               .arg(run.linePostings)
               .arg(run.retries)
               .arg(run.failures.size())
               .arg(lost)
               .arg(lost == 0 && run.failures.isEmpty() ? QStringLiteral("ok") : QStringLiteral("LOST UPDATES"));
    // Each failure message is printed under the summary line.
    for (const QString &f : std::as_const(run.failures))
        out << "    " << f << '\n';
}

void run(const QString &backend, const bench::ShopSize &size, int seconds)
{
    // The cached shop is built or brought up to date first, with each step printed after its
    // elapsed seconds.
    const QString cs = ShopGenerator::cachedConnectionString(backend, size);
    QElapsedTimer clock;
    clock.start();
    ShopGenerator::ensure(cs, size, [&](const QString &step) {
        out << QStringLiteral("  [%1 s] %2\n").arg(double(clock.elapsed()) / 1000.0, 6, 'f', 1).arg(step);
        out.flush();
    });
    db::Connection c(cs);
    c.open();
    out << backend
        << QStringLiteral(": shop of %1 warehouses, %2 models, %3 document lines\n")
               .arg(size.warehouses)
               .arg(size.models)
               .arg(size.documentLines);
    out.flush();
    QList<StockDiscrepancy> wrong;
    // The consistency check is timed over every warehouse; its result list decides the status
    // word.
    const double check = timed([&] { wrong = StockDiscrepancies(c); });
    out << QStringLiteral("  consistency rule over the whole shop: %1 ms, %2 rows disagree %3\n")
               .arg(check, 0, 'f', 0)
               .arg(wrong.size())
               .arg(wrong.isEmpty() ? QStringLiteral("ok") : QStringLiteral("SHOP INCONSISTENT"));
    out.flush();
    saving(c, size);
    out.flush();
    // The concurrent workstations run only on PostgreSQL.
    if (backend == QLatin1String("postgresql"))
        workstations(cs, seconds);
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options(app.arguments());
    // Workstation run length in seconds; 20 unless --seconds is given.
    const int seconds = options.value(QStringLiteral("--seconds"), QStringLiteral("20")).toInt();
    return options.onEachBackend([&](const QString &backend) { run(backend, options.shop(), seconds); });
}
