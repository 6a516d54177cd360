// Opening a dataset of 100,000 product rows against reading the same
// statement with a bare forward-only QSqlQuery: time and memory ratios.
// SQLite always; PostgreSQL too when VESTRA_TEST_PG names a server.
#include "benchkit.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <malloc.h>
#include <unistd.h>

using namespace vestra::db;
using vestra::bench::residentBytes;

namespace {

// Both row checks compare against this count. createProducts reaches it only because it is a whole
// multiple of Batch (100,000 / 500 = 200 batches): the inner loop there is not bounded by Rows.
constexpr int Rows = 100000;
// Each time is the best of these runs, taken as the minimum.
constexpr int Runs = 3;
// The bare read and the dataset run this one statement, so both ratios compare the same rows and
// columns.
const QString Statement = QStringLiteral("select * from cpda");

QTextStream &out = vestra::bench::out();

// Fills cpda with Rows products, inside one transaction and 500 rows per INSERT.
void createProducts(Connection &c)
{
    c.exec("create table cpda (item varchar(20) primary key, pm varchar(60), dwdh varchar(6), pfj decimal(12,2), "
           "lsj decimal(12,2), zdsj decimal(12,2), cbj decimal(12,3), cbj1 decimal(12,3), cbj2 decimal(12,3), "
           "cbj3 decimal(12,3), gysdh varchar(20), zk decimal(12,2), zj decimal(12,2), djrq datetime, bz varchar(200), "
           "czy varchar(6), cplb varchar(30), flag bit, tm varchar(50), selflag bit default 0, selqty decimal(12,2), "
           "checkflag char(1) default '1', cmzdh varchar(6), yszdh varchar(6))");
    // One transaction around every batch, committed once at the end.
    Transaction transaction(c);
    constexpr int Batch = 500;
    // There are 200 batches, each a single multi-row INSERT of 500 value tuples.
    for (int start = 0; start < Rows; start += Batch) {
        QStringList values;
        for (int i = start; i < start + Batch; ++i) {
            // Zero-padded to seven digits. For example, i = 42 gives "P0000042", so keys stay
            // unique and sort in insertion order.
            const QString item = QStringLiteral("P%1").arg(i, 7, 10, QLatin1Char('0'));
            // Values are varied with i so that rows differ. For i = 1234: pm ends "257号款" (1234 %
            // 977), pfj 34.50, lsj 244.00, zdsj 39.00, cbj 34.125, and bz is NULL because 1234 % 7
            // is 2. tm is "69" plus 1000001234 padded to 11 digits, giving "6901000001234".
            values << QStringLiteral("('%1', '男式休闲衬衫 %2号款', '001', %3.50, %4.00, %5.00, %6.125, 0, 0, 0, "
                                     "'GYS%7', 100, 0, '2024-03-01 08:30:00', %8, '0001', '001002%9', 1, "
                                     "'69%10', 0, 0, '1', '001', '002')")
                          .arg(item)
                          .arg(i % 977)
                          .arg(i % 300)
                          .arg(i % 500 + 10)
                          .arg(i % 400 + 5)
                          .arg(i % 200)
                          .arg(i % 50, 3, 10, QLatin1Char('0'))
                          .arg(i % 7 == 0 ? QStringLiteral("'常规款，注意尺码偏小'") : QStringLiteral("NULL"))
                          .arg(i % 30, 3, 10, QLatin1Char('0'))
                          .arg(qint64(1000000000) + i, 11, 10, QLatin1Char('0'));
        }
        c.exec(QStringLiteral("insert into cpda (item, pm, dwdh, pfj, lsj, zdsj, cbj, cbj1, cbj2, cbj3, gysdh, zk, zj, "
                              "djrq, bz, czy, cplb, flag, tm, selflag, selqty, checkflag, cmzdh, yszdh) values ")
               + values.join(u','));
    }
    transaction.commit();
}

// Heap bytes in use (glibc), and resident memory.
std::size_t heapInUse()
{
    // glibc's count of heap bytes currently handed out by malloc. It is compared before and after
    // opening the dataset.
    return mallinfo2().uordblks;
}

// One bare read: its time and an estimate of the bytes the values would take.
struct Bare {
    double ms = 0;
    std::size_t rawBytes = 0; // text as UTF-16, numbers and dates 8 bytes, NULL nothing
};

// Reads every value of every row through a forward-only query. It counts the estimated bytes so
// the dataset's heap can be set against them.
Bare readBare(Connection &c)
{
    QElapsedTimer timer;
    timer.start();
    Bare result;
    QSqlQuery query = c.execForwardOnly(Statement);
    const int columns = query.record().count();
    int rows = 0;
    while (query.next()) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            const QVariant v = query.value(i);
            if (v.isNull())
                continue;
            // A string of 8 characters counts 16 bytes, and any non-string value counts 8.
            result.rawBytes += v.typeId() == QMetaType::QString ? std::size_t(v.toString().size()) * 2 : 8;
        }
    }
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    // Any other count means the table or statement is not what the ratios assume, so the benchmark
    // stops.
    if (rows != Rows)
        qFatal("read %d rows instead of %d", rows, Rows);
    return result;
}

// Only open() is timed: building the dataset and setting its SQL are excluded.
double openDataSet(Connection &c)
{
    DataSet ds(&c);
    ds.setSql(Statement);
    QElapsedTimer timer;
    timer.start();
    ds.open();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // Checks that the dataset really loaded every row before its time is trusted.
    if (ds.recordCount() != Rows)
        qFatal("the dataset holds %d rows instead of %d", ds.recordCount(), Rows);
    return ms;
}

void run(const QString &backend)
{
    vestra::test::TestDatabase db(backend, vestra::test::Schema::Empty);
    Connection &c = db.connection();
    createProducts(c);

    readBare(c); // warm the caches of both the file system and the server
    Bare bare;
    // Starts far above any real time so that the first run's value wins the minimum.
    double datasetMs = 1e18;
    bare.ms = 1e18;
    for (int i = 0; i < Runs; ++i) {
        const Bare b = readBare(c);
        // The byte estimate is the same on every run, so the last one is kept.
        bare.rawBytes = b.rawBytes;
        bare.ms = std::min(bare.ms, b.ms);
        datasetMs = std::min(datasetMs, openDataSet(c));
    }

    // Gives free heap back to the system before the baseline, so memory left over from the timed
    // runs does not shift the deltas.
    malloc_trim(0);
    const std::size_t heapBefore = heapInUse();
    const std::size_t residentBefore = residentBytes();
    DataSet ds(&c);
    ds.setSql(Statement);
    ds.open();
    // Trims again with ds still alive, so the deltas are what the open dataset holds.
    malloc_trim(0);
    // Unsigned arithmetic: this assumes the heap grew while ds was opened.
    const std::size_t heapDelta = heapInUse() - heapBefore;
    const std::size_t residentDelta = residentBytes() - residentBefore;

    const double mb = 1024.0 * 1024.0;
    const double timeRatio = datasetMs / bare.ms;
    // Dataset heap over the raw estimate. For example, 60 MiB of heap over 30 MiB of raw data
    // gives 2.00, which still meets the target.
    const double memoryRatio = double(heapDelta) / double(bare.rawBytes);
    out << backend << ": " << Rows << " rows, " << ds.fieldCount() << " columns\n"
        << QStringLiteral("  bare QSqlQuery   %1 ms\n").arg(bare.ms, 0, 'f', 1)
        << QStringLiteral("  DataSet::open    %1 ms   ratio %2 (target <= 2) %3\n")
               .arg(datasetMs, 0, 'f', 1).arg(timeRatio, 0, 'f', 2).arg(timeRatio <= 2 ? "ok" : "TOO SLOW")
        << QStringLiteral("  raw data         %1 MiB\n").arg(double(bare.rawBytes) / mb, 0, 'f', 1)
        << QStringLiteral("  dataset heap     %1 MiB   ratio %2 (target <= 2) %3   (rows report %4 MiB, resident +%5 MiB)\n")
               .arg(double(heapDelta) / mb, 0, 'f', 1).arg(memoryRatio, 0, 'f', 2)
               .arg(memoryRatio <= 2 ? "ok" : "TOO LARGE")
               .arg(double(ds.memoryUsage()) / mb, 0, 'f', 1).arg(double(residentDelta) / mb, 0, 'f', 1);
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // main returns whatever onEachBackend returns after running run for each backend.
    return vestra::bench::Options(app.arguments()).onEachBackend(run);
}
