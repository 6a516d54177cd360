// The stock queries on the generated shop (10 warehouses, 1,000,000 stock
// rows, 3,000,000 document lines), each through its window against the
// database running the same statement with a bare QSqlQuery (every row and
// column read): the stock distribution over all warehouses, the goods
// movement over a month, and the stock check (with 100 stock rows put wrong
// and put right again afterwards). The stock distribution as one
// sub-select per warehouse and row is timed once for comparison.
//   bench_stockqueries [--sqlite-only] [--small] [--no-subselects]
#include "benchkit.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "documents/ufrmcheckcpkc.h"
#include "documents/ufrmcpkccx.h"
#include "documents/ufrmcxgn.h"
#include "framework/stockposting.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"
#include "shopgen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>

using namespace vestra;
using bench::median;
using bench::timed;
using bench::ratioLine;
using bench::ShopGenerator;

namespace {

// Times three stock reports, each through its window and then as the same SQL run bare. For each
// backend, run() makes sure the cached shop exists, gives DMPublic an open connection and creates
// DMLookup. It then clicks each window's search or check button Runs times. After each click the
// text the window shows in MemoMaster goes through bare(), so both sides run the same statement.
// The medians of the two sets of timings go to ratioLine. Runs is three so that the median, not
// one slow run, sets each figure.
constexpr int Runs = 3;
QTextStream &out = bench::out();

// Runs a statement as the backend runs it and reads every value; the rows.
int bare(db::Connection &c, const QString &statement, const QVariantMap &params = {})
{
    QSqlQuery query(c.database());
    // Rows are read once and never revisited, so forward-only is enough and spares the driver from
    // keeping them.
    query.setForwardOnly(true);
    // The statement is first translated for the connection's backend. Then each :name placeholder
    // is replaced by db::QuotedStr of its value, so the database receives literal text and no bind
    // variables.
    QString sql = c.translate(statement);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        sql.replace(QLatin1Char(':') + it.key(), db::QuotedStr(it.value().toString()));
    // Any failure ends the whole benchmark and prints the error together with the first 400
    // characters of the SQL.
    if (!query.exec(sql))
        qFatal("bare statement failed: %s\n%s", qPrintable(query.lastError().text()), qPrintable(sql.left(400)));
    int rows = 0;
    // The column count is read once. Every cell is then fetched and thrown away, so the driver
    // converts each value, just as a window that shows all columns must.
    const int columns = query.record().count();
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            query.value(i);
        ++rows;
    }
    return rows;
}

// The distribution as one sub-select per warehouse and row.
QString subselectDistribution(db::Connection &c)
{
    QString head = QStringLiteral("select distinct C.item,P.pm as pmgg,(select Y.mc from ys Y where Y.dh=C.ysdh) as "
                                  "cxysmc,(select mc from cm M where M.dh=C.cmdh) as cxcmmc,");
    // One ck<code> column is added per warehouse, in code order, each as a correlated sub-select
    // on cpkc. On the 10-warehouse shop that gives ten such sub-selects per row, plus the two sum
    // sub-selects added below.
    QSqlQuery warehouses = c.exec(QStringLiteral("select dh from ck order by dh"));
    while (warehouses.next()) {
        const QString code = warehouses.value(0).toString();
        head += QStringLiteral("isnull((select distinct cksl from cpkc K where K.item=C.item and K.ysdh=C.ysdh and "
                               "K.cmdh=C.cmdh and K.ckdh=")
                + db::QuotedStr(code) + QStringLiteral("),0) as ck") + code + QLatin1Char(',');
    }
    // The total and the value column repeat the same sum sub-select. Rows with C.cksl<>0 are the
    // only ones kept, and distinct merges rows with the same item, ysdh and cmdh.
    return head
           + QStringLiteral("isnull((select sum(cksl) from cpkc K where K.item=C.item and K.ysdh=C.ysdh and "
                            "K.cmdh=C.cmdh),0) as ckslzj,P.cbj as rkcbj,(isnull((select sum(cksl) from cpkc K where "
                            "K.item=C.item and K.ysdh=C.ysdh and K.cmdh=C.cmdh),0) * P.cbj) as cxqhje "
                            "from cpkc C left outer join cpda P on C.item=P.item where 1=1 and C.cksl<>0");
}

void run(const QString &backend, const bench::ShopSize &size, bool subselects)
{
    // The shop is generated on first use and kept under a connection string built from the backend
    // and the size. The callback prints and flushes each generation step so progress shows while
    // it runs.
    const QString cs = ShopGenerator::cachedConnectionString(backend, size);
    ShopGenerator::ensure(cs, size, [](const QString &step) {
        out << "  " << step << '\n';
        out.flush();
    });
    createDMPublic();
    // Ownership of the opened connection moves into DMPublic, and c refers to the connection
    // DMPublic holds. The user names are set before DMLookup is created.
    auto connection = std::make_unique<db::Connection>(cs);
    connection->open();
    DMPublic->useConnection(std::move(connection));
    db::Connection &c = *DMPublic->ADCNN;
    CurrentUserNo = CurrentRightsHolder = QStringLiteral("admin");
    createDMLookup();
    out << backend << QStringLiteral(": shop of %1 warehouses, %2 models, %3 document lines\n")
                          .arg(size.warehouses)
                          .arg(size.models)
                          .arg(size.documentLines);
    out.flush();

    // Stock distribution over every warehouse.
    {
        auto *window = CreateForm<Tfrmcpkccx>();
        QList<double> ours, bareRuns;
        int rows = 0;
        for (int run = 0; run < Runs; ++run) {
            // rows keeps the record count from the last run, and that count is used in the label.
            ours << timed([&] { window->BtnSearchClick(); });
            rows = window->MasterQuery->recordCount();
            const QString statement = window->MemoMaster->toPlainText();
            bareRuns << timed([&] { bare(c, statement); });
        }
        out << ratioLine(QStringLiteral("stock distribution, %1 rows").arg(rows), median(ours), median(bareRuns));
        out.flush();
        if (subselects) {
            int subselectRows = 0;
            // The sub-select statement is built inside the timed lambda, so the query on the
            // warehouse list counts toward the time. It runs once and is reported without a ratio.
            const double once = timed([&] { subselectRows = bare(c, subselectDistribution(c)); });
            out << QStringLiteral("  %1 %2 ms, %3 rows (bare, once)\n")
                       .arg(QStringLiteral("  as one sub-select per warehouse and row"), -40)
                       .arg(once, 8, 'f', 0)
                       .arg(subselectRows);
            out.flush();
        }
        // Each window is deleted before the next section creates its own.
        delete window;
    }

    // Goods movement over a month.
    {
        auto *window = CreateForm<Tfrmcxgn>();
        // The date range is entered as text in the window's two date fields before any search
        // runs.
        window->DateKS->setText(QStringLiteral("2024-06-01"));
        window->DateZZ->setText(QStringLiteral("2024-06-30"));
        QList<double> ours, bareRuns;
        int rows = 0;
        for (int run = 0; run < Runs; ++run) {
            ours << timed([&] { window->BtnSearchClick(); });
            rows = window->MasterQuery->recordCount();
            const QString statement = window->MemoMaster->toPlainText();
            bareRuns << timed([&] { bare(c, statement); });
        }
        out << ratioLine(QStringLiteral("goods movement of June 2024, %1 rows").arg(rows), median(ours),
                         median(bareRuns));
        out.flush();
        delete window;
    }

    // The stock check, with 100 rows put wrong (and put right afterwards).
    {
        forms::MessageScript messages;
        auto *window = CreateForm<Tfrmcheckcpkc>();
        // The same where clause adds 1 to cksl here and takes it away again at the end of this
        // section, so the stock goes back to its generated values once the timings are done.
        const QString wrongRows = QStringLiteral(" where ckdh='W03' and item<='M000020'");
        c.exec(QStringLiteral("update cpkc set cksl=cksl+1") + wrongRows);
        QList<double> ours, bareRuns;
        for (int run = 0; run < Runs; ++run) {
            ours << timed([&] { window->BtnCheckClick(); });
            // The window's whole check is timed against only the candidate statement from
            // StockDiscrepancyCandidatesSql for this backend.
            bareRuns << timed([&] { bare(c, StockDiscrepancyCandidatesSql(c.backend(), false)); });
        }
        // The listed count is read after the last run and before the rows are put right.
        const QString listed = window->LBCount->text();
        c.exec(QStringLiteral("update cpkc set cksl=cksl-1") + wrongRows);
        // The 30000 passed to ratioLine also requires the check to finish under 30 seconds before
        // the line can say ok.
        out << ratioLine(QStringLiteral("stock check, %1 rows listed").arg(listed), median(ours), median(bareRuns),
                         30000);
        out.flush();
        delete window;
    }
    // The modules are destroyed in the reverse order of their creation.
    destroyDMLookup();
    destroyDMPublic();
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the windows be created and clicked with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options options(app.arguments());
    // The sub-select comparison runs unless --no-subselects is given.
    const bool subselects = !options.has(QStringLiteral("--no-subselects"));
    // The exit code is 0 when every backend ran, and 1 when a run threw an error.
    return options.onEachBackend([&](const QString &backend) { run(backend, options.shop(), subselects); });
}
