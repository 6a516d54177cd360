/*
 * Builds a synthetic shop database with set-based SQL and keeps it cached between benchmark runs.
 * generate fills an empty schema inside one transaction: it creates a number table bench_n and
 * derives from it the master data, the headers and lines of three document kinds, and finally the
 * stock, which uses the same SQL fragments as the documents so the two always agree. Sql covers
 * the few SQLite and PostgreSQL differences, and fill substitutes {name} fields into statement
 * templates. ensureDatabase builds a database under a temporary name and renames it once it is
 * filled, while cachedConnectionString and cachedDatabase decide where those databases live.
 */
#include "shopgen.h"
#include "platform/db/connection.h"
#include "platform/db/password.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QStandardPaths>

namespace vestra::bench {

namespace {

using db::Backend;

// One kind of document: how many, how many lines each, their numbering.
struct Kind {
    // The header table, the line table and the number column they share; documents and
    // linesPerDocument set how many rows each one gets.
    QString header;
    QString lines;
    QString number;
    int documents = 0;
    int linesPerDocument = 0;
};

// SQL pieces that differ between the backends; everything else is plain
// SQL both understand. Statements run natively (execNative), untranslated.
class Sql {
public:
    // Any backend other than SQLite gets PostgreSQL syntax.
    explicit Sql(Backend backend) : m_sqlite(backend == Backend::SQLite) {}
    bool sqlite() const { return m_sqlite; }
    // An integer as text with leading zeros.
    QString pad(const QString &expr, int width) const
    {
        // With width 6 and expr "i", SQLite gets printf('%06d',i) and PostgreSQL gets
        // lpad((i)::text,6,'0'); for 42 both yield '000042'.
        const QString w = QString::number(width);
        if (m_sqlite)
            return QStringLiteral("printf('%0") + w + QStringLiteral("d',") + expr + QLatin1Char(')');
        return QStringLiteral("lpad((") + expr + QStringLiteral(")::text,") + w + QStringLiteral(",'0')");
    }
    // A day counted from 2023-01-01, as yyyymmdd and as a stored datetime.
    QString dayCode(const QString &day) const
    {
        // The day expression is spliced into a '+N days' date modifier: day 0 gives 20230101 and
        // day 31 gives 20230201.
        return m_sqlite ? QStringLiteral("strftime('%Y%m%d','2023-01-01','+'||(%1)||' days')").arg(day)
                        : QStringLiteral("to_char(date '2023-01-01'+(%1),'YYYYMMDD')").arg(day);
    }
    QString dayTime(const QString &day) const
    {
        return m_sqlite ? QStringLiteral("strftime('%Y-%m-%d 00:00:00','2023-01-01','+'||(%1)||' days')").arg(day)
                        : QStringLiteral("(timestamp '2023-01-01'+(%1)*interval '1 day')").arg(day);
    }

private:
    bool m_sqlite;
};

// The absolute folder that holds a file path; the cache files and private copies sit in it.
QString folderOf(const QString &file)
{
    return QFileInfo(file).absolutePath();
}

// Keeps the host, port, user id and password of a PostgreSQL connection string and names another
// database. Other keys are dropped, and a data source that cannot be parsed falls back to a
// default ServerAddress.
QString withCatalog(const QString &connectionString, const QString &catalog)
{
    const auto keys = db::ConnectionString::parse(connectionString);
    const db::ServerAddress address = db::ConnectionString::serverAddress(keys.value(QStringLiteral("data source"))).value_or(db::ServerAddress{});
    return db::ConnectionString::postgres(address.host, address.port, keys.value(QStringLiteral("user id")),
                                          keys.value(QStringLiteral("password")), catalog);
}

// Progress is optional, and an empty function is skipped.
void report(const std::function<void(const QString &)> &progress, const QString &text)
{
    if (progress)
        progress(text);
}

} // namespace

// The default size gives "w10_m20000_l3000000_d730_v2"; every field goes into the name, so shops
// of different sizes never share a cache.
QString ShopSize::signature() const
{
    return QStringLiteral("w%1_m%2_l%3_d%4_v2").arg(warehouses).arg(models).arg(documentLines).arg(days);
}

// These zero-padded codes match what generate writes: warehouse(3) is "W03", item(42) is "M000042"
// and sizeCode(2) is "S02".
QString ShopGenerator::warehouse(int number)
{
    return QStringLiteral("W%1").arg(number, 2, 10, QLatin1Char('0'));
}
QString ShopGenerator::item(int model)
{
    return QStringLiteral("M%1").arg(model, 6, 10, QLatin1Char('0'));
}
QString ShopGenerator::sizeCode(int size)
{
    return QStringLiteral("S%1").arg(size, 2, 10, QLatin1Char('0'));
}
// Uses the same rule as the SQL's model%8+1, so model 42 gives "C03".
QString ShopGenerator::colourCode(int model)
{
    return QStringLiteral("C%1").arg(model % Colours + 1, 2, 10, QLatin1Char('0'));
}
// A seven-digit model followed by the unpadded size: barcode(42,3) is "6900000423", the same as
// the tm value of the stock rows.
QString ShopGenerator::barcode(int model, int size)
{
    return QStringLiteral("69%1%2").arg(model, 7, 10, QLatin1Char('0')).arg(size);
}

void ShopGenerator::generate(db::Connection &c, const ShopSize &size,
                             const std::function<void(const QString &)> &progress)
{
    const Sql sql(c.backend());
    // With the default size, combos is 100,000. Receipts get 900,000 lines (18,000 documents of
    // 50), transfers 300,000 (10,000 of 30), and sales the rest, 1,800,000 (180,000 of 10).
    const int combos = size.models * Sizes;
    // Multiplied in 64 bits so that documentLines*3 cannot overflow int.
    const int receiptLines = int(qint64(size.documentLines) * 3 / 10);
    const int transferLines = size.documentLines / 10;
    const int saleLines = size.documentLines - receiptLines - transferLines;
    const QList<Kind> kinds = {
        {QStringLiteral("rkdzb"), QStringLiteral("rkdcb"), QStringLiteral("rkdh"), std::max(1, receiptLines / 50), 50},
        {QStringLiteral("xsdzb"), QStringLiteral("xsdcb"), QStringLiteral("xsdh"), std::max(1, saleLines / 10), 10},
        {QStringLiteral("dbdzb"), QStringLiteral("dbdcb"), QStringLiteral("dbdh"), std::max(1, transferLines / 30), 30},
    };
    // A transfer needs two warehouses, since ck2Index divides by w-1, and 99 is the most that
    // two-digit codes hold. Ten models give 50 combinations, so even a 50-line receipt has
    // distinct lines.
    if (size.warehouses < 2 || size.warehouses > 99 || size.models < 10 || size.days < 1)
        throw db::DatabaseError(QStringLiteral("a shop needs 2..99 warehouses, 10 models and a day"));
    // bench_n must reach the largest index any statement draws: every stock combination, every
    // warehouse, every document and every line number. The default gives max(100,000, 10, 18,000,
    // 180,000, 10,000, 50, 10, 30) = 180,000.
    int series = std::max(combos, size.warehouses);
    for (const Kind &k : kinds) {
        series = std::max({series, k.documents, k.linesPerDocument});
        // ceil(documents/days) documents share a day, and a day's number has four digits. The
        // default sales give ceil(180,000/730) = 247.
        if ((k.documents + size.days - 1) / size.days > 9999)
            throw db::DatabaseError(QStringLiteral("too many documents per day for four-digit numbers"));
    }

    QElapsedTimer clock;
    clock.start();
    // Statements are templates with {name} fields; '%' is SQL's modulo.
    auto fill = [](QString text, const QList<std::pair<QString, QString>> &fields) {
        for (const auto &[name, value] : fields)
            text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
        return text;
    };
    auto run = [&](const QString &what, const QString &statement) {
        report(progress, what);
        c.execNative(statement);
    };
    if (sql.sqlite()) {
        // A file being built is thrown away when anything fails: no journal.
        c.execNative(QStringLiteral("pragma journal_mode=off"));
        c.execNative(QStringLiteral("pragma synchronous=off"));
        // A negative cache_size is counted in KiB, which gives about 400 MB of page cache while
        // building.
        c.execNative(QStringLiteral("pragma cache_size=-400000"));
    }
    // Everything up to commit() is one transaction, so a failed build leaves no partial rows; the
    // transaction also bounds the set local further down.
    db::Transaction unit(c);

    // A number series 1..n every statement below draws from.
    c.execNative(QStringLiteral("create table bench_n (i integer primary key)"));
    // SQLite counts with a recursive CTE and PostgreSQL uses generate_series; both fill i =
    // 1..series.
    run(QStringLiteral("number series"),
        fill(sql.sqlite() ? QStringLiteral("insert into bench_n (i) with recursive s(i) as (select 1 union all "
                                           "select i+1 from s where i<{n}) select i from s")
                          : QStringLiteral("insert into bench_n (i) select generate_series(1,{n})"),
             {{QStringLiteral("n"), QString::number(series)}}));

    // Master data.
    const QList<std::pair<QString, QString>> master = {
        {QStringLiteral("i2"), sql.pad(QStringLiteral("i"), 2)},
        {QStringLiteral("i3"), sql.pad(QStringLiteral("i"), 3)},
        {QStringLiteral("i6"), sql.pad(QStringLiteral("i"), 6)},
        {QStringLiteral("sup"), sql.pad(QStringLiteral("i%50+1"), 3)},
        {QStringLiteral("cat"), sql.pad(QStringLiteral("i%30+1"), 3)},
        {QStringLiteral("warehouses"), QString::number(size.warehouses)},
        {QStringLiteral("sizes"), QString::number(Sizes)},
        {QStringLiteral("colours"), QString::number(Colours)},
        {QStringLiteral("models"), QString::number(size.models)},
    };
    // The fields i2, i3 and i6 pad the series value. sup and cat send model i to supplier i%50+1
    // and category i%30+1, both of which exist because exactly 50 suppliers and 30 categories are
    // inserted below.
    run(QStringLiteral("master data"),
        fill(QStringLiteral("insert into ck (dh,mc,flag,checkflag) select 'W'||{i2},'门店'||{i2},1,'1' "
                            "from bench_n where i<={warehouses}"),
             master));
    // The size names are spelled out for exactly five sizes, which the static_assert further down
    // holds to.
    c.execNative(fill(QStringLiteral("insert into cm (dh,mc,flag,checkflag) select 'S'||{i2},"
                                     "case i when 1 then 'S' when 2 then 'M' when 3 then 'L' when 4 then 'XL' "
                                     "else 'XXL' end,1,'1' from bench_n where i<={sizes}"),
                      master));
    c.execNative(fill(QStringLiteral("insert into ys (dh,mc,flag,checkflag) select 'C'||{i2},'颜色'||i,1,'1' "
                                     "from bench_n where i<={colours}"),
                      master));
    c.execNative(fill(QStringLiteral("insert into cplb (dh,mc,cs,flag,checkflag) select {i3},'类别'||i,1,1,'1' "
                                     "from bench_n where i<=30"),
                      master));
    // Suppliers GYS001..GYS050 get khcsflag '2' and customers KH001..KH050 get '1'; these are the
    // partners the document headers point at.
    c.execNative(fill(QStringLiteral("insert into khcsda (khcsdh,khcsflag,mc,flag) "
                                     "select 'GYS'||{i3},'2','供应商'||i,1 from bench_n where i<=50 union all "
                                     "select 'KH'||{i3},'1','客户'||i,1 from bench_n where i<=50"),
                      master));
    // Model 42 gets supplier GYS043, category 013, cost 50+42%40 = 52 and price 120+42%80 = 162.
    run(QStringLiteral("products"),
        fill(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,cbj,lsj,zk,flag) "
                            "select 'M'||{i6},'休闲服装 '||(i%977)||'号款','001','GYS'||{sup},{cat},"
                            "50+(i%40),120+(i%80),100,1 from bench_n where i<={models}"),
             master));

    // Documents. The documents of a kind are spread evenly over the days in
    // number order: document d is dated day (d-1) / perDay and numbered
    // (d-1) % perDay + 1 on that day. Line j holds the model, size and colour
    // combination (d*7919 + j*step) % combos, distinct within the document.
    // Warehouse d % W + 1; a transfer goes to another one. Rows are written
    // in key order, which keeps the index inserts local.
    const QString ck2Index = fill(QStringLiteral("((d.i%{w})+1+(d.i/{w})%({w}-1))%{w}+1"),
                                  {{QStringLiteral("w"), QString::number(size.warehouses)}});
    // Builds the SQL fragments for one kind in terms of d.i (the document) and j.i (the line). The
    // document inserts and the stock movements share them, so both derive the same warehouse,
    // combination and quantity.
    auto kindFields = [&](const Kind &k) {
        // Documents per day, rounded up. For the default sales perDay is 247, so document 250
        // falls on day 249/247 = 1 with number 249%247+1 = 3, giving docno 202301020003.
        const QString perDay = QString::number((k.documents + size.days - 1) / size.days);
        const QString day = QStringLiteral("((d.i-1)/") + perDay + QLatin1Char(')');
        const bool receipt = k.header == QLatin1String("rkdzb");
        // step*linesPerDocument never exceeds combos, so j*step for j = 1..linesPerDocument stays
        // distinct modulo combos and no document repeats a combination; receipts get step 2000 by
        // default.
        const QString step = QString::number(std::max(1, combos / k.linesPerDocument));
        const QString combo = QStringLiteral("((d.i*7919+j.i*") + step + QStringLiteral(")%") + QString::number(combos)
                              + QLatin1Char(')');
        // Combination 123 is model 123/5+1 = 25, size 123%5+1 = 4 and colour 25%8+1 = 2.
        const QString model =
            QStringLiteral("(") + combo + QStringLiteral("/") + QString::number(Sizes) + QStringLiteral("+1)");
        return QList<std::pair<QString, QString>>{
            {QStringLiteral("header"), k.header},
            {QStringLiteral("lines"), k.lines},
            {QStringLiteral("number"), k.number},
            {QStringLiteral("docno"), sql.dayCode(day) + QStringLiteral("||")
                                          + sql.pad(QStringLiteral("(d.i-1)%") + perDay + QStringLiteral("+1"), 4)},
            {QStringLiteral("date"), sql.dayTime(day)},
            {QStringLiteral("ck1"),
             QStringLiteral("'W'||") + sql.pad(QStringLiteral("d.i%%1+1").arg(size.warehouses), 2)},
            {QStringLiteral("ck2"), QStringLiteral("'W'||") + sql.pad(ck2Index, 2)},
            {QStringLiteral("w1"), QStringLiteral("(d.i%%1+1)").arg(size.warehouses)},
            {QStringLiteral("w2"), ck2Index},
            {QStringLiteral("partner"),
             (receipt ? QStringLiteral("'GYS'||") : QStringLiteral("'KH'||")) + sql.pad(QStringLiteral("d.i%50+1"), 3)},
            // Older documents audited, the last month's entered.
            {QStringLiteral("checkflag"), QStringLiteral("case when ") + day + QStringLiteral(">=")
                                              + QString::number(size.days - 30)
                                              + QStringLiteral(" then '1' else '2' end")},
            {QStringLiteral("combo"), combo},
            {QStringLiteral("item"), QStringLiteral("'M'||") + sql.pad(model, 6)},
            {QStringLiteral("size"), QStringLiteral("'S'||") + sql.pad(combo + QStringLiteral("%5+1"), 2)},
            {QStringLiteral("colour"), QStringLiteral("'C'||") + sql.pad(model + QStringLiteral("%8+1"), 2)},
            {QStringLiteral("qty"), receipt ? QStringLiteral("(5+(d.i+j.i)%10)") : QStringLiteral("(1+(d.i+j.i)%4)")},
            {QStringLiteral("docs"), QString::number(k.documents)},
            {QStringLiteral("perdoc"), QString::number(k.linesPerDocument)},
        };
    };
    // The stock-row statement and the size and colour fields hard-code %5 and %8, and the size
    // names cover exactly five sizes.
    static_assert(Sizes == 5 && Colours == 8, "the statements above spell the sizes and colours out");
    for (const Kind &k : kinds) {
        const auto fields = kindFields(k);
        // Transfer headers carry a source and a target warehouse in place of a partner; receipt
        // and sale headers share one template.
        if (k.header == QLatin1String("dbdzb"))
            run(QStringLiteral("dbdzb headers"),
                fill(QStringLiteral(
                         "insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,czy,flag,checkflag) "
                         "select {docno},{ck1},{ck2},{date},'admin',1,{checkflag} from bench_n d where d.i<={docs}"),
                     fields));
        else
            run(k.header + QStringLiteral(" headers"),
                fill(
                    QStringLiteral(
                        "insert into {header} ({number},ckdh,khcsdh,djrq,czy,flag,checkflag) "
                        "select {docno},{ck1},{partner},{date},'admin',1,{checkflag} from bench_n d where d.i<={docs}"),
                    fields));
        // Line j.i is stored as xh with unit price 10 and amount qty*10; a receipt line carries
        // 5..14 pieces and the other kinds 1..4.
        run(k.lines + QStringLiteral(" lines"),
            fill(QStringLiteral("insert into {lines} ({number},item,cmdh,ysdh,sl,dj,je,flag,xh) "
                                "select {docno},{item},{size},{colour},{qty},10,{qty}*10,0,j.i "
                                "from bench_n d cross join bench_n j where d.i<={docs} and j.i<={perdoc} "
                                "order by d.i,j.i"),
                 fields));
    }

    // The stock: every combination in every warehouse, cksl by the documents.
    QStringList moves;
    // Each document line becomes signed movements built from the same fragments: receipts add to
    // w1, sales subtract from w1, and transfers subtract from w1 and add to w2.
    for (const Kind &k : kinds) {
        const auto fields = kindFields(k);
        const QString from = QStringLiteral(" from bench_n d cross join bench_n j where d.i<={docs} and j.i<={perdoc}");
        if (k.header == QLatin1String("dbdzb")) {
            moves << fill(QStringLiteral("select {w1} as w,{combo} as c,-{qty} as sl") + from, fields);
            moves << fill(QStringLiteral("select {w2} as w,{combo} as c,{qty} as sl") + from, fields);
        } else if (k.header == QLatin1String("rkdzb")) {
            moves << fill(QStringLiteral("select {w1} as w,{combo} as c,{qty} as sl") + from, fields);
        } else {
            moves << fill(QStringLiteral("select {w1} as w,{combo} as c,-{qty} as sl") + from, fields);
        }
    }
    // The movements are summed per warehouse and combination, one row for each pair that any
    // document touched.
    run(QStringLiteral("stock movements"), QStringLiteral("create table bench_mv as select w,c,sum(sl) as sl from (")
                                               + moves.join(QStringLiteral(" union all "))
                                               + QStringLiteral(") m group by w,c"));
    // The index serves the stock-row join on (w,c).
    c.execNative(QStringLiteral("create index bench_mv_wc on bench_mv (w,c)"));
    // Without statistics of the helper tables the planner may join them row
    // by row (hours instead of seconds).
    c.execNative(QStringLiteral("analyze bench_n"));
    c.execNative(QStringLiteral("analyze bench_mv"));
    // Even so, PostgreSQL may merge-join on the warehouse alone and filter
    // the combination, a scan of a warehouse's movements per stock row.
    if (!sql.sqlite())
        c.execNative(QStringLiteral("set local enable_mergejoin = off"));
    // Stock row p.i is combination p.i-1, decoded as in kindFields: model (p-1)/5+1 and size
    // (p-1)%5+1.
    const QString model = QStringLiteral("((p.i-1)/5+1)");
    // cksl is the opening 20 plus the net movements, or 20 alone where the left join finds none. A
    // row with receipts of 12, sales of 3 and transfers out of 2 gets cksl 27, and its barcode
    // matches ShopGenerator::barcode.
    run(QStringLiteral("stock rows"),
        fill(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,aqsl,selflag,selqty,tm,qckcsl) "
                            "select 'W'||{k2},'M'||{m6},'S'||{s2},'C'||{c2},20+coalesce(mv.sl,0),5,0,0,"
                            "'69'||{m7}||((p.i-1)%5+1),20 "
                            "from bench_n k cross join bench_n p "
                            "left join bench_mv mv on mv.w=k.i and mv.c=p.i-1 "
                            "where k.i<={warehouses} and p.i<={combos} order by k.i,p.i"),
             {{QStringLiteral("k2"), sql.pad(QStringLiteral("k.i"), 2)},
              {QStringLiteral("m6"), sql.pad(model, 6)},
              {QStringLiteral("m7"), sql.pad(model, 7)},
              {QStringLiteral("s2"), sql.pad(QStringLiteral("(p.i-1)%5+1"), 2)},
              {QStringLiteral("c2"), sql.pad(model + QStringLiteral("%8+1"), 2)},
              {QStringLiteral("warehouses"), QString::number(size.warehouses)},
              {QStringLiteral("combos"), QString::number(combos)}}));
    // The helper tables are dropped before the commit, so the finished shop holds none of them.
    c.execNative(QStringLiteral("drop table bench_mv"));
    c.execNative(QStringLiteral("drop table bench_n"));
    unit.commit();
    // Runs after the commit over all the filled tables; on PostgreSQL the set local has already
    // ended with the transaction.
    run(QStringLiteral("statistics"), QStringLiteral("analyze"));
    report(progress, QStringLiteral("shop generated in %1 s").arg(double(clock.elapsed()) / 1000.0, 0, 'f', 1));
}

// Any backend other than "sqlite" is taken as PostgreSQL. When VESTRA_BENCH_CACHE is empty, the
// default SQLite shop is ~/.cache/vestra-bench/shop_w10_m20000_l3000000_d730_v2.db.
QString ShopGenerator::cachedConnectionString(const QString &backend, const ShopSize &size)
{
    if (backend == QLatin1String("sqlite")) {
        QString folder = qEnvironmentVariable("VESTRA_BENCH_CACHE");
        if (folder.isEmpty())
            folder = QDir::home().filePath(QStringLiteral(".cache/vestra-bench"));
        return db::ConnectionString::sqlite(QDir(folder).filePath(QStringLiteral("shop_%1.db").arg(size.signature())));
    }
    const QString server = qEnvironmentVariable("VESTRA_TEST_PG");
    if (server.isEmpty())
        return {};
    return withCatalog(server, QStringLiteral("vestra_bench_shop_") + size.signature());
}

void ShopGenerator::ensure(const QString &connectionString, const ShopSize &size,
                           const std::function<void(const QString &)> &progress)
{
    ensureDatabase(connectionString, [&](db::Connection &c) { generate(c, size, progress); });
}

void ensureDatabase(const QString &connectionString, const std::function<void(db::Connection &)> &fill)
{
    const auto keys = db::ConnectionString::parse(connectionString);
    // An existing file or database counts as done, whatever it holds, and only a missing one is
    // built.
    if (db::ConnectionString::backendOf(connectionString) == Backend::SQLite) {
        const QString file = keys.value(QStringLiteral("data source"));
        if (QFileInfo::exists(file))
            return;
        QDir().mkpath(folderOf(file));
        const QString building = file + QStringLiteral(".building");
        // Removes a .building file left behind by a failed run before building again.
        QFile::remove(building);
        {
            // The connection lives in its own block, so it is closed before the rename.
            db::Connection c(db::ConnectionString::sqlite(building));
            c.createDatabase(db::encodePassword(QStringLiteral("admin")));
            fill(c);
        }
        if (!QFile::rename(building, file))
            throw db::DatabaseError(QStringLiteral("cannot move the generated database to ") + file);
        return;
    }
    const QString name = keys.value(QStringLiteral("initial catalog"));
    const QString building = name + QStringLiteral("_building");
    // The existence check, drop, create and rename all go through the postgres database, because
    // PostgreSQL does not drop or rename the database a session is connected to.
    db::Connection admin(withCatalog(connectionString, QStringLiteral("postgres")));
    admin.open();
    if (admin.exec(QStringLiteral("select 1 from pg_database where datname=:name"), {{QStringLiteral("name"), name}})
            .next())
        return;
    // Drops a _building database left behind by an interrupted run.
    admin.exec(QStringLiteral("drop database if exists \"%1\"").arg(building));
    // Creating from template0 gives an empty UTF8 database whatever template1 holds.
    admin.exec(QStringLiteral("create database \"%1\" encoding 'UTF8' template template0").arg(building));
    {
        // Closed at the end of the block, since the rename below refuses a database that still has
        // open connections.
        db::Connection c(withCatalog(connectionString, building));
        c.open();
        c.createSchema(db::encodePassword(QStringLiteral("admin")));
        fill(c);
    }
    admin.exec(QStringLiteral("alter database \"%1\" rename to \"%2\"").arg(building, name));
}

QString cachedDatabase(const QString &backend, const QString &name)
{
    // Takes the location of the default-size shop. cachedDatabase("sqlite", "x") is x.db in that
    // folder, and PostgreSQL gets vestra_bench_x with the shop's server and credentials.
    const QString shop = ShopGenerator::cachedConnectionString(backend);
    if (shop.isEmpty())
        return {};
    const auto keys = db::ConnectionString::parse(shop);
    if (backend == QLatin1String("sqlite"))
        return db::ConnectionString::sqlite(
            QDir(folderOf(keys.value(QStringLiteral("data source")))).filePath(name + QStringLiteral(".db")));
    return withCatalog(shop, QStringLiteral("vestra_bench_") + name);
}

} // namespace vestra::bench
