// The report query windows on the generated shop (3,000,000 document lines
// over two years): every summary kind over a year and every detail kind over
// a month, from the click on 查询 to the grid, footer and chart shown,
// against the database executing the same statement with a bare QSqlQuery
// that reads every value. Runs on a copy of the cached shop (its own file
// and database), so the copy can take this build's indexes and payment
// terms without touching the cache other benchmarks share.
// With --first-screen: the stock query over every stock row and the sales
// detail report over both years, from the click on 查询 to the first painted
// screen, against the bare statement read to its end and to its 200th row;
// then the footer's totals, against the same totals as a bare statement.
//   bench_reports [--sqlite-only | --postgresql-only] [--small] [--only <class>] [--first-screen]
#include "benchkit.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "documents/ufrmcpkccx.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/schemaversion.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "reports/ufrmcprkmxhzb.h"
#include "reports/ufrmcpxsmxhzb.h"
#include "reports/ufrmreportdb.h"
#include "reports/ufrmreportrk.h"
#include "reports/ufrmreportxs.h"
#include "reports/ufrmxsfktjmxhzb.h"
#include "reports/ufrmxslrmxhzb.h"
#include "shopgen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <functional>

using namespace vestra;
using bench::median;
using bench::ShopGenerator;

namespace {

constexpr int Runs = 3;
QTextStream &out = bench::out();

// A private copy of the cached shop: a file beside it, or a database made
// from it as a template.
// When the cached PostgreSQL shop stays busy, the benchmark reads it as it
// is: no schema steps, no payment terms, nothing written.
bool g_sharedShop = false;

QString reportShop(const QString &backend, const bench::ShopSize &size)
{
    g_sharedShop = false;
    const QString shared = ShopGenerator::cachedConnectionString(backend, size);
    ShopGenerator::ensure(shared, size, [](const QString &step) {
        out << "  " << step << '\n';
        out.flush();
    });
    const QMap<QString, QString> parts = db::ConnectionString::parse(shared);
    const QString copyName = QStringLiteral("reports_") + size.signature();
    if (backend == QLatin1String("sqlite")) {
        const QString file = parts.value(QStringLiteral("data source"));
        const QString copy = QFileInfo(file).dir().filePath(copyName + QStringLiteral(".db"));
        if (!QFile::exists(copy)) {
            out << "  copying the shop to " << copy << '\n';
            out.flush();
            if (!QFile::copy(file, copy + QStringLiteral(".part")) || !QFile::rename(copy + QStringLiteral(".part"), copy))
                throw db::DatabaseError(QStringLiteral("cannot copy ") + file);
        }
        return db::ConnectionString::sqlite(copy);
    }
    const QString catalog = parts.value(QStringLiteral("initial catalog"));
    const QString copy = QStringLiteral("vestra_bench_") + copyName;
    QString server = shared;
    server.replace(catalog, QStringLiteral("postgres"));
    db::Connection admin(server);
    admin.setUpgradeSteps({});
    admin.open();
    if (!admin.execNative(QStringLiteral("select 1 from pg_database where datname='") + copy + QStringLiteral("'")).next()) {
        out << "  copying the shop to database " << copy << '\n';
        out.flush();
        // A template must have no other session; another benchmark may be on it.
        for (int attempt = 1;; ++attempt) {
            try {
                admin.execNative(QStringLiteral("create database ") + copy + QStringLiteral(" template ") + catalog);
                break;
            } catch (const db::DatabaseError &) {
                if (attempt == 10) {
                    out << "  the shop stays in use: measuring it as it is, read only\n";
                    g_sharedShop = true;
                    return shared;
                }
                QThread::sleep(30);
            }
        }
    }
    QString result = shared;
    return result.replace(catalog, copy);
}

// The copy's sales get payment terms and salesmen (the shop has none), once.
void prepareCopy(db::Connection &c)
{
    if (c.execNative(QStringLiteral("select 1 from xsdzb where fktj is not null limit 1")).next())
        return;
    out << "  giving the copy's sales payment terms, salesmen and costs\n";
    out.flush();
    db::Transaction unit(c);
    c.execNative(QStringLiteral("update xsdzb set fktj='00'||(1+cast(substr(xsdh,9,4) as integer)%6), ywy='admin'"));
    c.execNative(QStringLiteral("update xsdcb set cbj=6"));
    unit.commit();
    c.execNative(QStringLiteral("analyze"));
}

// Reads every value of the statement with a bare forward-only QSqlQuery.
double bare(db::Connection &c, const QString &statement, int *rows)
{
    const QString native = c.translate(statement);
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query(c.database());
    query.setForwardOnly(true);
    if (!query.exec(native))
        throw db::DatabaseError(QStringLiteral("bare statement failed: ") + native);
    const int columns = query.record().count();
    int count = 0;
    qsizetype characters = 0;
    while (query.next()) {
        ++count;
        for (int i = 0; i < columns; ++i)
            characters += query.value(i).toString().size();
    }
    *rows = count;
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Case {
    QString className;
    std::function<TReportQueryForm *()> create;
    QList<int> summaryKinds;
    QList<int> detailKinds;
};

void measure(db::Connection &c, const Case &report, int kind, const QString &from, const QString &to, bool summary)
{
    TReportQueryForm *window = report.create();
    window->CBreporttype->setCurrentIndex(kind);
    window->DateKS->setText(from);
    window->DateZZ->setText(to);
    QList<double> ours;
    QList<double> bares;
    QList<double> datasets;
    int rows = 0;
    int bareRows = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        window->BtnSearchClick();
        ours << double(clock.nsecsElapsed()) / 1e6;
        rows = window->MasterQuery->recordCount();
        bares << bare(c, window->MemoMaster->toPlainText(), &bareRows);
        // The platform's dataset alone on the same statement.
        db::DataSet data(&c);
        data.setSql(window->MemoMaster->toPlainText());
        clock.restart();
        data.open();
        datasets << double(clock.nsecsElapsed()) / 1e6;
    }
    if (rows != bareRows)
        qFatal("%s kind %d: %d rows, bare %d", qPrintable(report.className), kind, rows, bareRows);
    const double oursMs = median(ours);
    const double bareMs = median(bares);
    const double ratio = oursMs / bareMs;
    const bool ok = ratio <= 2 && (!summary || oursMs < 5000);
    out << QStringLiteral("  %1 %2 %3 %4 rows %5 ms, bare %6 ms, ratio %7 %8 (dataset alone %9 ms)\n")
               .arg(report.className, -16)
               .arg(window->CBreporttype->currentText(), -10)
               .arg(summary ? QStringLiteral("year ") : QStringLiteral("month"))
               .arg(rows, 7)
               .arg(oursMs, 8, 'f', 1)
               .arg(bareMs, 8, 'f', 1)
               .arg(ratio, 0, 'f', 2)
               .arg(ok ? QStringLiteral("ok") : QStringLiteral("TOO SLOW"))
               .arg(median(datasets), 0, 'f', 1);
    out.flush();
    delete window;
}

// The bare statement read as far as its first `limit` rows.
double bareFirst(db::Connection &c, const QString &statement, int limit)
{
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query = c.execForwardOnly(statement);
    const int columns = query.record().count();
    qsizetype characters = 0;
    for (int row = 0; row < limit && query.next(); ++row)
        for (int i = 0; i < columns; ++i)
            characters += query.value(i).toString().size();
    return double(clock.nsecsElapsed()) / 1e6;
}

// After the first screen, the footer's totals over every row, computed
// beside the window: the milliseconds until they show, and the longest the
// window went without handling its events meanwhile.
struct FooterWait {
    double arrivalMs = 0;
    double longestPauseMs = 0;
};

FooterWait waitForFooter(widgets::DBGrid *grid)
{
    FooterWait wait;
    QElapsedTimer clock;
    clock.start();
    while (grid->footerNeedsDatabase() && clock.elapsed() < 600000) {
        QElapsedTimer pause;
        pause.start();
        QCoreApplication::processEvents();
        wait.longestPauseMs = std::max(wait.longestPauseMs, bench::msSince(pause));
        QThread::msleep(1);
    }
    wait.arrivalMs = bench::msSince(clock);
    return wait;
}

// The same totals as one bare statement on the window's connection.
double bareTotals(db::Connection &c, Tfrmorderquery *window)
{
    std::vector<int> fields;
    for (const widgets::DBGridColumn *column : window->DGmasterDBTableView1->columns()) {
        const QStringList names = column->footer() == widgets::DBGridColumn::Footer::Sum
                                      ? QStringList{column->fieldName()}
                                  : column->footer() == widgets::DBGridColumn::Footer::Ratio
                                      ? QStringList{column->footerNumerator(), column->footerDenominator()}
                                      : QStringList{};
        for (const QString &name : names)
            if (const db::Field *field = window->MasterQuery->findField(name))
                fields.push_back(field->index());
    }
    const auto statement = window->MasterQuery->totalsStatement(fields);
    if (!statement)
        return 0;
    QElapsedTimer clock;
    clock.start();
    db::DataSet::readTotals(c, *statement);
    return bench::msSince(clock);
}

// From the click on 查询 to the first picture of the grid (rows, footer).
void firstScreen(db::Connection &c, const QString &what, Tfrmorderquery *window)
{
    window->resize(1024, 640);
    window->show();
    QList<double> ours, bares, firsts, arrivals, pauses, counts;
    int rows = 0;
    int read = 0;
    std::size_t bytes = 0;
    qint64 residentGrowth = 0;
    for (int run = 0; run < Runs; ++run) {
        window->MasterQuery->close();
        const std::size_t residentBefore = bench::residentBytes();
        QElapsedTimer clock;
        clock.start();
        window->BtnSearchClick();
        window->grab();
        ours << bench::msSince(clock);
        read = window->MasterQuery->fetchedCount();
        bytes = window->MasterQuery->memoryUsage();
        residentGrowth = qint64(bench::residentBytes()) - qint64(residentBefore);
        const FooterWait footer = waitForFooter(window->DGmasterDBTableView1);
        arrivals << footer.arrivalMs;
        pauses << footer.longestPauseMs;
        const QString statement = window->MemoMaster->toPlainText();
        counts << bareTotals(c, window);
        firsts << bareFirst(c, statement, 200);
        bares << bare(c, statement, &rows);
    }
    out << bench::ratioLine(QStringLiteral("%1 first screen (%2 rows)").arg(what).arg(rows), median(ours), median(bares),
                            300, 1)
        << QStringLiteral("    bare to the 200th row %1 ms; rows read then %2, holding %3 KiB; resident +%4 KiB\n")
               .arg(median(firsts), 0, 'f', 1)
               .arg(read)
               .arg(double(bytes) / 1024, 0, 'f', 0)
               .arg(residentGrowth / 1024)
        << QStringLiteral("    footer totals shown %1 ms after the first screen (the same totals as a bare statement %2 ms); "
                          "longest the window went without handling events meanwhile %3 ms\n")
               .arg(median(arrivals), 0, 'f', 0)
               .arg(median(counts), 0, 'f', 0)
               .arg(*std::max_element(pauses.begin(), pauses.end()), 0, 'f', 1);
    out.flush();
    window->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void runFirstScreens(db::Connection &c)
{
    auto *stock = CreateForm<Tfrmcpkccx>();
    stock->cxCheckBox1->setChecked(true); // every stock row, zero or not
    firstScreen(c, QStringLiteral("stock query (产品库存查询)"), stock);
    auto *sales = CreateForm<Tfrmreportxs>();
    sales->CBreporttype->setCurrentIndex(4);
    sales->DateKS->setText(QStringLiteral("2023-01-01"));
    sales->DateZZ->setText(QStringLiteral("2024-12-31"));
    firstScreen(c, QStringLiteral("sales detail, two years"), sales);
}

void run(const QString &backend, const bench::ShopSize &size, const QString &only, bool firstScreens)
{
    const QString cs = reportShop(backend, size);
    createDMPublic();
    auto connection = std::make_unique<db::Connection>(cs);
    if (g_sharedShop)
        connection->setUpgradeSteps({});
    connection->open(); // runs this build's schema steps on the copy
    DMPublic->useConnection(std::move(connection));
    db::Connection &c = *DMPublic->ADCNN;
    if (!g_sharedShop)
        prepareCopy(c);
    CurrentUserNo = CurrentRightsHolder = QStringLiteral("admin");
    createDMLookup();
    if (firstScreens) {
        out << backend << QStringLiteral(": shop of %1 document lines, first screens\n").arg(size.documentLines);
        runFirstScreens(c);
        destroyDMLookup();
        destroyDMPublic();
        return;
    }
    out << backend << QStringLiteral(": shop of %1 document lines; summaries over 2024, details over 2024-06\n")
                          .arg(size.documentLines);
    out.flush();

    const QList<Case> cases = {
        {"Tfrmreportxs", [] { return CreateForm<Tfrmreportxs>(); }, {0, 1, 2, 3}, {4}},
        {"Tfrmreportrk", [] { return CreateForm<Tfrmreportrk>(); }, {0, 1, 2, 3}, {4}},
        {"Tfrmreportdb", [] { return CreateForm<Tfrmreportdb>(); }, {0, 1, 2, 3}, {4}},
        {"TfrmcpRKMXHZB", [] { return CreateForm<TfrmcpRKMXHZB>(); }, {0}, {1}},
        {"TfrmcpXSMXHZB", [] { return CreateForm<TfrmcpXSMXHZB>(); }, {0}, {1}},
        {"TfrmXSLRMXHZB", [] { return CreateForm<TfrmXSLRMXHZB>(); }, {0, 1, 2, 3}, {4}},
        {"TfrmXSFKTJMXHZB", [] { return CreateForm<TfrmXSFKTJMXHZB>(); }, {0}, {1}},
    };
    for (const Case &report : cases) {
        if (!only.isEmpty() && report.className.compare(only, Qt::CaseInsensitive) != 0)
            continue;
        for (int kind : report.summaryKinds)
            measure(c, report, kind, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"), true);
        for (int kind : report.detailKinds)
            measure(c, report, kind, QStringLiteral("2024-06-01"), QStringLiteral("2024-06-30"), false);
    }
    destroyDMLookup();
    destroyDMPublic();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Options options(app.arguments());
    const QString only = options.value(QStringLiteral("--only"));
    forms::MessageScript messages;
    const bool firstScreens = options.has(QStringLiteral("--first-screen"));
    const int result =
        options.onEachBackend([&](const QString &backend) { run(backend, options.shop(), only, firstScreens); });
    if (!messages.texts().isEmpty())
        out << "messages: " << messages.texts().join(QStringLiteral(" / ")) << '\n';
    return result;
}
