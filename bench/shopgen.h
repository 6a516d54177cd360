#pragma once
#include <QString>
#include <functional>

namespace vestra {
namespace db {
class Connection;
}

namespace bench {

// How big the generated shop is. The default is a chain of ten shops with
// two years of business: 20,000 models in 5 sizes (one colour each), a stock
// row for every model, size and colour in every warehouse (1,000,000 rows),
// and 3,000,000 document lines: 30% receipts (50 lines each), 60% sales
// (10 lines each) and 10% transfers (30 lines each).
struct ShopSize {
    int warehouses = 10;
    int models = 20000;
    int documentLines = 3000000;
    int days = 730; // documents from 2023-01-01 on, spread evenly

    // Tells generated shops of different sizes apart (cache names).
    QString signature() const;
};

// The generated shop: codes and figures a benchmark can build on.
//
// Warehouses "W01".."W10" (ck), models "M000001".. (cpda, unit 001, supplier
// "GYS001".."GYS050", categories "001".."030"), sizes "S01".."S05" (cm),
// colours "C01".."C08" (ys; model m has colour m % 8 + 1). Every model, size
// and colour has one barcode, the same in every warehouse (barcode()).
// Receipts (rkdzb/rkdcb), sales (xsdzb/xsdcb) and transfers (dbdzb/dbdcb)
// numbered yyyymmdd + four digits; every stock row agrees with the
// documents: cksl = qckcsl (20) + receipts + transfers in - transfers out - sales.
class ShopGenerator {
public:
    // Makes sure the database the connection string names holds the shop,
    // generating it when it does not exist yet, and returns when it does.
    // SQLite: the file; PostgreSQL: the database (created on that server).
    // A shop is built under a temporary name and renamed when complete, so
    // an interrupted run never leaves a half-made shop to be reused.
    // `progress` (optional) hears what is being done.
    static void ensure(const QString &connectionString, const ShopSize &size = {},
                       const std::function<void(const QString &)> &progress = {});

    // Where benchmarks keep the shop between runs: "sqlite" gives a file in
    // $VESTRA_BENCH_CACHE (or the user's cache folder), "postgresql" a
    // database on the server VESTRA_TEST_PG names. Empty when there is none.
    static QString cachedConnectionString(const QString &backend, const ShopSize &size = {});

    // Fills an empty database that already has the schema, set-based.
    static void generate(db::Connection &connection, const ShopSize &size,
                         const std::function<void(const QString &)> &progress = {});

    static QString warehouse(int number); // 1-based: "W01"
    static QString item(int model);       // 1-based: "M000001"
    static QString sizeCode(int size);    // 1..5: "S01"
    static QString colourCode(int model); // the model's colour: "C01".."C08"
    static QString barcode(int model, int size);
    static constexpr int Sizes = 5;
    static constexpr int Colours = 8;
};

// Makes sure the database the connection string names exists, creating it
// with the schema and filling it with `fill` when it does not; built under a
// temporary name and renamed when complete, as the shop is.
void ensureDatabase(const QString &connectionString, const std::function<void(db::Connection &)> &fill);
// Where a benchmark keeps a database of its own between runs, beside the
// shop: a file `name`.db in the cache folder, or the database
// vestra_bench_`name` on the server. Empty when there is none.
QString cachedDatabase(const QString &backend, const QString &name);

} // namespace bench
} // namespace vestra
