// Opening the barcode list on 50,000 products with 80 stock rows each
// (4 warehouses x 5 sizes x 4 colours: 4,000,000 stock rows, 1,000,000 list
// rows) until its first screen is painted, against reading the list's
// statement with a bare forward-only QSqlQuery (every row, and the first 200).
// SQLite always; PostgreSQL too when VESTRA_TEST_PG names a server. The
// generated database is kept beside the shop (barcodes_list), and only read.
//   bench_barcodes [--sqlite-only | --postgresql-only]
#include "benchkit.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "framework/udmlookup.h"
#include "masterdata/ufrmtmmanager.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <limits>

using namespace vestra;

namespace {

constexpr int Products = 50000;
constexpr int Runs = 3;
const QString ListSql = QStringLiteral("select Distinct item,cmdh,ysdh,tm from cpkc order by item,cmdh,ysdh,tm");

QTextStream &out = bench::out();

// Set-based: the products from a number series, the stock rows from products
// x warehouses x sizes x colours. A barcode per product, size and colour,
// the same in every warehouse.
void generate(db::Connection &c)
{
    const bool sqlite = c.backend() == db::Backend::SQLite;
    for (int i = 1; i <= 4; ++i)
        c.exec(QStringLiteral("insert into ck (dh,mc,flag) values ('00%1','仓库%1',1)").arg(i));
    for (int i = 1; i <= 5; ++i)
        c.exec(QStringLiteral("insert into cm (dh,mc,flag) values ('00%1','%2',1)").arg(i).arg(QStringLiteral("SMLXY").at(i - 1)));
    const char *colours[] = {"黑色", "白色", "藏青", "卡其"};
    for (int i = 1; i <= 4; ++i)
        c.exec(QStringLiteral("insert into ys (dh,mc,flag) values ('00%1','%2',1)").arg(i).arg(QString::fromUtf8(colours[i - 1])));
    for (int i = 1; i <= 30; ++i)
        c.exec(QStringLiteral("insert into cplb (dh,mc,cs,flag) values ('%1','类别%2',1,1)").arg(i, 3, 10, QLatin1Char('0')).arg(i));
    for (int i = 1; i <= 50; ++i)
        c.exec(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('GYS%1','2','供应商%1',1)")
                   .arg(i, 3, 10, QLatin1Char('0')));

    const QString products =
        sqlite ? QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,flag) "
                                "with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                                "select printf('P%07d',i), '男式休闲衬衫 ' || (i % 977) || '号款', '001', "
                                "printf('GYS%03d', i % 50 + 1), printf('%03d', i % 30 + 1), 1 from n")
                     .arg(Products)
               : QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,flag) "
                                "select 'P' || lpad(i::text,7,'0'), '男式休闲衬衫 ' || (i % 977) || '号款', '001', "
                                "'GYS' || lpad((i % 50 + 1)::text,3,'0'), lpad((i % 30 + 1)::text,3,'0'), 1 "
                                "from generate_series(1,%1) as i")
                     .arg(Products);
    c.execNative(products);
    c.execNative(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl,tm) "
                                "select ck.dh, p.item, cm.dh, ys.dh, 10, 10, '69' || substr(p.item,2) || cm.dh || ys.dh "
                                "from cpda p cross join ck cross join cm cross join ys"));
    c.execNative(QStringLiteral("analyze"));
}

// How the backend runs the list's statement, one line per step.
QString plan(db::Connection &c)
{
    const bool sqlite = c.backend() == db::Backend::SQLite;
    QSqlQuery query = c.execNative((sqlite ? QStringLiteral("explain query plan ") : QStringLiteral("explain "))
                                   + c.translate(ListSql));
    QStringList steps;
    while (query.next())
        steps << query.value(sqlite ? 3 : 0).toString().trimmed();
    return steps.join(QStringLiteral(" / "));
}

// The statement read bare, to its end or only as far as its first rows.
double readBare(db::Connection &c, int *rows, int limit = std::numeric_limits<int>::max())
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query = c.execForwardOnly(ListSql);
    const int columns = query.record().count();
    int count = 0;
    qsizetype characters = 0;
    while (count < limit && query.next()) {
        ++count;
        for (int i = 0; i < columns; ++i)
            characters += query.value(i).toString().size();
    }
    *rows = count;
    return double(timer.nsecsElapsed()) / 1e6;
}

// From creating the window to its first picture on screen; the rows read
// then and the bytes they hold.
double openWindow(int *rows, int *readFirst, std::size_t *bytesFirst)
{
    QElapsedTimer timer;
    timer.start();
    auto *window = CreateForm<TfrmTMManager>();
    window->show();
    window->grab(); // the first paint: the rows on screen with their names
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *readFirst = window->TMData->fetchedCount();
    *bytesFirst = window->TMData->memoryUsage();
    *rows = window->TMData->recordCount(); // reads the rest
    window->closeWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

void run(const QString &backend)
{
    const QString cs = bench::cachedDatabase(backend, QStringLiteral("barcodes_list"));
    QElapsedTimer timer;
    timer.start();
    bench::ensureDatabase(cs, [](db::Connection &c) {
        bench::say(QStringLiteral("  generating the barcode list's database"));
        generate(c);
    });
    const double generateSeconds = double(timer.elapsed()) / 1000.0;

    // The data modules as a login leaves them, without the whole-stock lookup
    // (the list does not use it).
    createDMPublic();
    auto connection = std::make_unique<db::Connection>(cs);
    connection->open();
    DMPublic->useConnection(std::move(connection));
    CurrentUserNo = QStringLiteral("admin");
    DMLookup = new TDMLookup(DMPublic->ADCNN);
    for (db::DataSet *lookup : {DMLookup->ADOCpda, DMLookup->ADOYS, DMLookup->ADOCM, DMLookup->ADOCK,
                                DMLookup->ADOCPLB, DMLookup->ADOKhcs})
        lookup->open();
    db::Connection &c = *DMPublic->ADCNN;

    int bareRows = 0;
    int firstRows = 0;
    int listRows = 0;
    int readFirst = 0;
    std::size_t bytesFirst = 0;
    readBare(c, &bareRows); // warm the caches of the file system and the server
    double bare = 1e18;
    double bareFirst = 1e18;
    double window = 1e18;
    double firstOpen = 0;
    for (int i = 0; i < Runs; ++i) {
        bare = std::min(bare, readBare(c, &bareRows));
        bareFirst = std::min(bareFirst, readBare(c, &firstRows, 200));
        const double opened = openWindow(&listRows, &readFirst, &bytesFirst);
        if (i == 0)
            firstOpen = opened;
        window = std::min(window, opened);
    }
    if (bareRows != listRows)
        qFatal("the window lists %d rows, the statement gives %d", listRows, bareRows);

    out << backend << ": " << Products << " products, " << Products * 80 << " stock rows, " << listRows
        << " list rows (ready in " << QString::number(generateSeconds, 'f', 1) << " s)\n"
        << "  plan: " << plan(c) << '\n'
        << QStringLiteral("  bare QSqlQuery, every row    %1 ms\n").arg(bare, 0, 'f', 1)
        << QStringLiteral("  bare QSqlQuery, 200 rows     %1 ms\n").arg(bareFirst, 0, 'f', 1)
        << QStringLiteral("  barcode list first screen    %1 ms (target < 300) %2; ratio %3 to every row bare\n")
               .arg(window, 0, 'f', 1)
               .arg(window < 300 ? "ok" : "TOO SLOW")
               .arg(window / bare, 0, 'f', 3)
        << QStringLiteral("  first open of the run          %1 ms\n").arg(firstOpen, 0, 'f', 1)
        << QStringLiteral("  rows read then %1, holding %2 KiB\n").arg(readFirst).arg(double(bytesFirst) / 1024, 0, 'f', 0);
    out.flush();

    destroyDMLookup();
    destroyDMPublic();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::Options(app.arguments()).onEachBackend(run);
}
