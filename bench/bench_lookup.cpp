// Creating the lookup data module over 100,000 products against reading the
// module's statements with a bare forward-only QSqlQuery. SQLite always;
// PostgreSQL too when VESTRA_TEST_PG names a server.
#include "benchkit.h"
#include "common/udmpublic.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "tests/support/testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <algorithm>

using namespace vestra;

namespace {

// addProducts writes exactly this many, as a whole multiple of its 500-row batch. createModule
// checks the module's product dataset against it.
constexpr int Products = 100000;
constexpr int Runs = 3;
QTextStream &out = bench::out();

void addProducts(db::Connection &c)
{
    db::Transaction transaction(c);
    constexpr int Batch = 500;
    for (int start = 0; start < Products; start += Batch) {
        QStringList values;
        for (int i = start; i < start + Batch; ++i) {
            // For example, i = 42 gives item P0000042, cbj 47.125 (42 % 400 + 5) and lsj 52.00 (42
            // % 500 + 10). tm is "69" followed by 1000000042 padded to 11 digits.
            values << QStringLiteral("('P%1','男式休闲衬衫 %2号款','001',%3.125,%4.00,100,0,'GYS%5','001002%6',1,'69%7',0,0)")
                          .arg(i, 7, 10, QLatin1Char('0'))
                          .arg(i % 977)
                          .arg(i % 400 + 5)
                          .arg(i % 500 + 10)
                          .arg(i % 50, 3, 10, QLatin1Char('0'))
                          .arg(i % 30, 3, 10, QLatin1Char('0'))
                          .arg(qint64(1000000000) + i, 11, 10, QLatin1Char('0'));
        }
        c.exec(QStringLiteral("insert into cpda (item,pm,dwdh,cbj,lsj,zk,zj,gysdh,cplb,flag,tm,selflag,selqty) values ")
               + values.join(u','));
    }
    transaction.commit();
}

// Every statement of the module, each value read once.
double readBare(db::Connection &c, const QStringList &statements)
{
    // Runs each statement forward-only and counts non-null values. The count only proves that
    // something was read; it is not a result.
    QElapsedTimer timer;
    timer.start();
    qint64 values = 0;
    for (const QString &statement : statements) {
        QSqlQuery query = c.execForwardOnly(statement);
        const int columns = query.record().count();
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                values += query.value(i).isNull() ? 0 : 1;
        }
    }
    if (values == 0)
        qFatal("nothing was read");
    return double(timer.nsecsElapsed()) / 1e6;
}

// Times the creation of the global lookup module alone. It checks the product count and then
// destroys the module, so each run creates it from nothing.
double createModule()
{
    QElapsedTimer timer;
    timer.start();
    createDMLookup();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (DMLookup->ADOCpda->recordCount() != Products)
        qFatal("the module holds %d products", DMLookup->ADOCpda->recordCount());
    destroyDMLookup();
    return ms;
}

void run(const QString &backend)
{
    test::TestDatabase database(backend);
    // The shared module's connection is a second connection to the test database. c below is that
    // same connection, so products, bare reads and the module all go through it.
    createDMPublic();
    DMPublic->useConnection(database.openSecondConnection());
    db::Connection &c = *DMPublic->ADCNN;
    addProducts(c);

    QStringList statements;
    {
        // A throwaway module, used only to collect each dataset's SQL. The block ends it before
        // any timing.
        TDMLookup module(&c);
        for (const db::DataSet *dataSet : module.dataSets())
            statements.append(dataSet->sql());
    }
    // Both start far above any real time, so the first run sets each minimum.
    double bare = 1e300, module = 1e300;
    // An untimed read that warms the caches before the measured runs.
    readBare(c, statements);
    // Bare reads and module creations alternate, so both see similar cache conditions.
    for (int run = 0; run < Runs; ++run) {
        bare = std::min(bare, readBare(c, statements));
        module = std::min(module, createModule());
    }
    out << backend << ": lookup module " << QString::number(module, 'f', 1) << " ms, bare QSqlQuery "
        << QString::number(bare, 'f', 1) << " ms, ratio " << QString::number(module / bare, 'f', 2)
        << " (target <= 2.00)" << Qt::endl;
    // Frees the shared module before the next backend makes its own.
    destroyDMPublic();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    out << "Lookup module over " << Products << " products, best of " << Runs << " runs" << Qt::endl;
    return bench::Options(app.arguments()).onEachBackend(run);
}
