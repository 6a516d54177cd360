// Scrolling a data grid over 100,000 rows from the first page to the last,
// painting every page, against reading the same rows with a bare
// forward-only QSqlQuery. SQLite always; PostgreSQL too when VESTRA_TEST_PG
// names a server.
//
//   bench_grid                      the timing
//   bench_grid --screenshot FILE    a picture of a 20-row grid with its totals line
#include "benchkit.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/testdb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <ctime>

using namespace vestra::db;
using vestra::widgets::DBGrid;

namespace {

constexpr int Rows = 100000;
constexpr int Runs = 3;
// Ordering by id makes both the bare read and the grid see rows in insertion order.
const QString Statement = QStringLiteral("select * from xsdmx order by id");

QTextStream &out = vestra::bench::out();

// Names, colours and sizes cycle with the row number, so the text varies from row to row.
const char *const Names[] = {"男式休闲衬衫", "女式牛仔长裤", "儿童运动鞋", "羊毛针织开衫", "真皮商务皮鞋",
                             "纯棉短袖T恤", "加绒连帽卫衣", "防水登山靴"};
const char *const Colours[] = {"黑色", "白色", "藏青", "卡其", "酒红"};
const char *const Sizes[] = {"S", "M", "L", "XL", "XXL", "38", "39", "40", "41", "42"};

// Sales lines: the widest grid the program shows is about this one.
void createLines(Connection &c, int rows)
{
    // Eleven columns; id is the key and is hidden in the grid.
    c.exec("create table xsdmx (id int not null primary key, xsdh varchar(20), item varchar(20), pm varchar(60), "
           "ysmc varchar(20), cmmc varchar(20), sl decimal(12,2), dj decimal(12,2), zk decimal(12,2), "
           "je decimal(12,2), bz varchar(200))");
    Transaction transaction(c);
    constexpr int Batch = 500;
    for (int start = 0; start < rows; start += Batch) {
        QStringList values;
        // The bound is min(rows, …) so that the 20-row screenshot table stops at row 19 inside the
        // first batch.
        for (int i = start; i < std::min(rows, start + Batch); ++i) {
            // For example, i = 2 gives price 39 + 74 = 113 and quantity 3, so je is 339.00. Prices
            // stay within 39–598.
            const int price = 39 + (i * 37) % 560;
            const int quantity = 1 + i % 6;
            // xsdh advances every 12 rows (i / 12), so twelve lines share a sales number. item
            // cycles over 3,000 codes padded to six digits.
            values << QStringLiteral("(%1, 'XS%2', 'P%3', '%4', '%5', '%6', %7, %8.00, 100, %9.00, %10)")
                          .arg(i)
                          .arg(20240301000 + i / 12)
                          .arg(i % 3000, 6, 10, QLatin1Char('0'))
                          .arg(QString::fromUtf8(Names[i % 8]) + QString::number(i % 97))
                          .arg(QString::fromUtf8(Colours[i % 5]))
                          .arg(QString::fromUtf8(Sizes[i % 10]))
                          .arg(quantity)
                          .arg(price)
                          .arg(price * quantity)
                          .arg(i % 9 == 0 ? QStringLiteral("'会员价'") : QStringLiteral("NULL"));
        }
        c.exec(QStringLiteral("insert into xsdmx (id, xsdh, item, pm, ysmc, cmmc, sl, dj, zk, je, bz) values ") +
               values.join(u','));
    }
    transaction.commit();
}

// Looks fields up by name, so the dataset's fields must already be known: scrollGrid calls
// fetchFields first, and screenshot calls open.
void captionLines(DataSet &lines)
{
    const std::pair<const char *, const char *> captions[] = {
        {"xsdh", "销售单号"}, {"item", "货品编号"}, {"pm", "品名"},    {"ysmc", "颜色"}, {"cmmc", "尺码"},
        {"sl", "数量"},       {"dj", "单价"},       {"zk", "折扣%"}, {"je", "金额"},   {"bz", "备注"}};
    for (auto [name, caption] : captions)
        lines.fieldByName(name)->setDisplayLabel(QString::fromUtf8(caption));
    // The key column stays in the dataset but is hidden from the grid.
    lines.fieldByName("id")->setVisible(false);
    for (const char *money : {"dj", "je"})
        lines.fieldByName(money)->setDisplayFormat("#,##0.00");
}

// Columns are looked up by field name, so this runs only after the source's dataset has its
// fields.
void setUpGrid(DBGrid &grid, DataSource &source)
{
    grid.setObjectName("DetailGridDBTableView1");
    grid.setDataSource(&source);
    grid.columnByField("pm")->setWidth(150);
    grid.columnByField("xsdh")->setWidth(130);
    // Footer sums on quantity and amount give the totals line that is painted with each page.
    grid.columnByField("sl")->setFooterSum("###,###,###,###,###.##");
    grid.columnByField("je")->setFooterSum("#,##0.00");
    grid.setFooterVisible(true);
}

// The baseline: every value of every row converted to text, roughly the work a grid does to show a
// cell.
double readBare(Connection &c)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query = c.execForwardOnly(Statement);
    const int columns = query.record().count();
    int rows = 0;
    std::size_t bytes = 0;
    while (query.next()) {
        ++rows;
        for (int i = 0; i < columns; ++i)
            bytes += std::size_t(query.value(i).toString().size()); // touch every value
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // A zero byte count would mean the values were never read, which makes the time meaningless.
    if (rows != Rows || bytes == 0)
        qFatal("read %d rows instead of %d", rows, Rows);
    return ms;
}

struct GridTimes {
    double openMs = 0;
    double scrollMs = 0;
    double scrollCpuMs = 0; // this thread's processor time: what other programs on the machine do not change
    int pages = 0;
};

// Processor time of the calling thread only, in milliseconds, from CLOCK_THREAD_CPUTIME_ID.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Opens the dataset under a shown grid, then pages from the top to the
// bottom, painting each page as the screen would.
GridTimes scrollGrid(Connection &c)
{
    GridTimes times;
    DataSet lines(&c);
    lines.setSql(Statement);
    // Only the field definitions are fetched, so captions and grid columns can be set up before
    // the timed open.
    lines.fetchFields();
    captionLines(lines);
    DataSource source(&lines);
    DBGrid grid;
    grid.resize(1100, 700);
    setUpGrid(grid, source);
    grid.show();

    // Lets the shown grid lay itself out, so the viewport has its final size before the image is
    // made to match it.
    QApplication::processEvents();
    // Each page is painted into one reused image, as the screen's backing store would be.
    QImage page(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] { grid.viewport()->render(&page); };

    // The open time includes painting the first page, as a user would wait for it.
    QElapsedTimer timer;
    timer.start();
    lines.open();
    paint();
    times.openMs = double(timer.nsecsElapsed()) / 1e6;
    // The grid's model must expose every row, or the scroll would not cover the whole table.
    if (grid.model()->rowCount() != Rows)
        qFatal("the grid shows %d rows instead of %d", grid.model()->rowCount(), Rows);

    QScrollBar *bar = grid.verticalScrollBar();
    // At least 1, so the loop still advances if the page step comes out as 0.
    const int step = std::max(1, bar->pageStep());
    timer.restart();
    const double cpuStart = threadCpuMs();
    // Tops run 0, step, 2·step… with each value clamped to the maximum. The pass that reaches or
    // passes the maximum paints the last page and ends. For example, with maximum 100 and step 40,
    // tops 0, 40, 80 and 120 (clamped to 100) paint 4 pages.
    for (int top = 0;; top += step) {
        bar->setValue(std::min(top, bar->maximum()));
        paint();
        ++times.pages;
        if (top >= bar->maximum())
            break;
    }
    times.scrollMs = double(timer.nsecsElapsed()) / 1e6;
    times.scrollCpuMs = threadCpuMs() - cpuStart;
    return times;
}

void run(const QString &backend)
{
    vestra::test::TestDatabase db(backend, vestra::test::Schema::Empty);
    Connection &c = db.connection();
    createLines(c, Rows);

    readBare(c); // warm the caches of the file system and the server
    double bare = 1e18;
    // Every time starts huge so that the first run sets each minimum.
    GridTimes grid{1e18, 1e18, 1e18, 0};
    for (int i = 0; i < Runs; ++i) {
        bare = std::min(bare, readBare(c));
        const GridTimes t = scrollGrid(c);
        grid.openMs = std::min(grid.openMs, t.openMs);
        grid.scrollMs = std::min(grid.scrollMs, t.scrollMs);
        grid.scrollCpuMs = std::min(grid.scrollCpuMs, t.scrollCpuMs);
        // The page count depends only on the grid's size and the rows, so it is the same each run.
        grid.pages = t.pages;
    }
    // Wall-clock scroll time over the bare read; 2 or less passes.
    const double ratio = grid.scrollMs / bare;
    out << backend << ": " << Rows << " rows, grid 1100 x 700\n"
        << QStringLiteral("  bare QSqlQuery read             %1 ms\n").arg(bare, 0, 'f', 1)
        << QStringLiteral("  open under the grid + 1st page  %1 ms\n").arg(grid.openMs, 0, 'f', 1)
        << QStringLiteral("  scroll end to end, %1 pages    %2 ms   ratio %3 (target <= 2) %4\n")
               .arg(grid.pages)
               .arg(grid.scrollMs, 0, 'f', 1)
               .arg(ratio, 0, 'f', 2)
               .arg(ratio <= 2 ? "ok" : "TOO SLOW")
        << QStringLiteral("  per page                        %1 ms (processor %2 ms)\n")
               .arg(grid.scrollMs / grid.pages, 0, 'f', 3)
               .arg(grid.scrollCpuMs / grid.pages, 0, 'f', 3);
    out.flush();
}

// Builds a 20-row SQLite table and saves a picture of the set-up grid to the file. It returns 1 if
// the image cannot be written.
int screenshot(const QString &file)
{
    vestra::test::TestDatabase db(QStringLiteral("sqlite"), vestra::test::Schema::Empty);
    Connection &c = db.connection();
    createLines(c, 20);
    DataSet lines(&c);
    lines.setSql(Statement);
    lines.open();
    captionLines(lines);
    DataSource source(&lines);
    DBGrid grid;
    setUpGrid(grid, source);
    grid.columnByField("zk")->setWidth(60);
    grid.columnByField("sl")->setWidth(60);
    grid.columnByField("cmmc")->setWidth(60);
    grid.columnByField("ysmc")->setWidth(60);
    grid.setMultiSelect(true);
    // The header's sort indicator and the dataset's sort both use item, so the picture shows rows
    // in item order with the matching arrow.
    grid.horizontalHeader()->setSortIndicator(grid.columnByField("item")->index(), Qt::AscendingOrder);
    lines.setSort("item");
    // Makes row 3 current, so the picture shows a selected row.
    lines.setCurrentRow(3);
    const int rowHeight = grid.verticalHeader()->defaultSectionSize();
    // The height is the header, 20 rows at the default row height, and 60 pixels more.
    grid.resize(1000, grid.horizontalHeader()->height() + 20 * rowHeight + 60);
    grid.show();
    QApplication::processEvents();
    if (!grid.grab().save(file)) {
        out << "cannot write " << file << '\n';
        return 1;
    }
    out << "wrote " << file << '\n';
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    // The screenshot mode applies only when a file name follows the flag. Every other command line
    // goes to the benchmark options.
    if (args.size() > 2 && args.at(1) == QLatin1String("--screenshot")) {
        try {
            return screenshot(args.at(2));
        } catch (const DatabaseError &e) {
            out << "database error: " << e.message() << '\n';
            return 1;
        }
    }
    return vestra::bench::Options(args).onEachBackend(run);
}
