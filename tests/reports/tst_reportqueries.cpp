// The report query windows on a small shop whose figures the tests compute
// themselves from the lines they wrote: every kind of the sales, receipt,
// transfer, product, profit and payment-term reports, their conditions,
// captions, charts, export and the documents they open.
#include "common/captions.h"
#include "common/exportgrid.h"
#include "framework/uformregistry.h"
#include "platform/db/dataset.h"
#include "platform/sheet/sheetreader.h"
#include "platform/widgets/dbgrid.h"
#include "reports/reportchart.h"
#include "reports/ufrmcprkmxhzb.h"
#include "reports/ufrmcpxsmxhzb.h"
#include "reports/ufrmreportdb.h"
#include "reports/ufrmreportrk.h"
#include "reports/ufrmreportxs.h"
#include "reports/ufrmxsfktjmxhzb.h"
#include "reports/ufrmxslrmxhzb.h"
#include "reportshop.h"
#include "tests/support/appfixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTest>
#include <cmath>
#include <functional>

using namespace vestra;
using namespace vestra::test;
using db::Decimal;

namespace {

// Figures of a report row, by a key made of some of its columns.
using Rows = QMap<QString, QList<Decimal>>;
using Line = ReportLine;

bool inJanuary(const Line &line)
{
    // Dates compare as text, which orders correctly only for ISO date strings. A value carrying a
    // time of day on the last day would sort after the upper bound and be left out.
    return line.date >= QLatin1String("2024-01-01") && line.date <= QLatin1String("2024-01-31");
}

// The oracle: lines through the filter, grouped by key, figures summed.
Rows group(const QList<Line> &lines, const std::function<bool(const Line &)> &filter,
           const std::function<QString(const Line &)> &key, const std::function<QList<Decimal>(const Line &)> &figures)
{
    // The expected side of every comparison: keys come back sorted because Rows is a QMap, in the
    // same way as the window side built by shown.
    Rows rows;
    for (const Line &line : lines) {
        if (!filter(line))
            continue;
        const QList<Decimal> values = figures(line);
        QList<Decimal> &sums = rows[key(line)];
        // A key seen for the first time gets as many default Decimals as there are figures, used
        // as zeros, before the line's figures are added.
        if (sums.isEmpty())
            sums = QList<Decimal>(values.size());
        for (qsizetype i = 0; i < values.size(); ++i)
            sums[i] = sums[i] + values[i];
    }
    return rows;
}

// The rows the window shows, keyed and valued by head aliases.
Rows shown(TReportQueryForm *window, const QStringList &keys, const QStringList &values)
{
    Rows rows;
    db::DataSet *data = window->MasterQuery;
    // An inactive dataset gives no rows, so a search that failed compares as an empty report.
    if (!data->isActive())
        return rows;
    // Fields are looked up once by head alias through ResultField, then read for every record.
    QList<db::Field *> keyFields;
    QList<db::Field *> valueFields;
    for (const QString &alias : keys)
        keyFields.append(window->ResultField(alias));
    for (const QString &alias : values)
        valueFields.append(window->ResultField(alias));
    for (data->first(); !data->eof(); data->next()) {
        QStringList key;
        for (const db::Field *field : std::as_const(keyFields))
            key.append(field ? field->asString().trimmed() : QStringLiteral("?"));
        QList<Decimal> figures;
        for (const db::Field *field : std::as_const(valueFields))
            figures.append(field ? field->asDecimal() : Decimal(-999999));
        const QString joined = key.join(QLatin1Char('|'));
        if (rows.contains(joined))
            return {{QStringLiteral("duplicate row ") + joined, {}}};
        rows.insert(joined, figures);
    }
    return rows;
}

template <typename T>
T *openReport(const QString &className)
{
    const FormFactory factory = FindFormClass(className);
    // The window is created without a parent. The result is null when the class name is
    // unregistered or the object is not a T.
    return factory ? qobject_cast<T *>(factory(nullptr)) : nullptr;
}

void search(TReportQueryForm *window, int kind, const QString &from = QStringLiteral("2024-01-01"),
            const QString &to = QStringLiteral("2024-01-31"))
{
    // The kind is chosen before the dates are typed, and only then is the search clicked.
    window->CBreporttype->setCurrentIndex(kind);
    window->DateKS->setText(from);
    window->DateZZ->setText(to);
    window->BtnSearchClick();
}

QString categoryOf(const QString &item)
{
    // A default ReportShop built once, on first use, and used only to map an item to its category
    // code, independent of the backend under test.
    static const ReportShop shop;
    return shop.categoryOf(item);
}

double rate(Decimal margin, Decimal amount)
{
    // A zero amount divides by 1, so the rate equals the margin. For example, margin -40 on amount
    // 0 gives -40.
    const double divisor = amount == Decimal() ? 1.0 : amount.toDouble();
    // The result is rounded to four places. For example, margin 30 on amount 110 gives 0.2727.
    return std::round(margin.toDouble() / divisor * 10000.0) / 10000.0;
}

// Each argument is evaluated once. On a mismatch every shown and every expected row is printed,
// and QFAIL returns from the calling test. The do-while makes the macro a single statement.
#define COMPARE_ROWS(actual, expected)                                                                          \
    do {                                                                                                        \
        const Rows a_ = (actual);                                                                               \
        const Rows e_ = (expected);                                                                             \
        if (a_ != e_) {                                                                                         \
            QString text;                                                                                       \
            for (auto it = a_.begin(); it != a_.end(); ++it) {                                                  \
                text += "\n  shown " + it.key() + ":";                                                          \
                for (const Decimal &v : it.value())                                                             \
                    text += " " + v.toString();                                                                 \
            }                                                                                                   \
            for (auto it = e_.begin(); it != e_.end(); ++it) {                                                  \
                text += "\n  expected " + it.key() + ":";                                                       \
                for (const Decimal &v : it.value())                                                             \
                    text += " " + v.toString();                                                                 \
            }                                                                                                   \
            QFAIL(qPrintable(text));                                                                            \
        }                                                                                                       \
    } while (0)

class ReportWorld {
public:
    // app is declared first, so it exists before the body adds the shop through its connection,
    // and it is destroyed after shop.
    explicit ReportWorld(const QString &backend) : app(backend) { shop = addReportShop(app.connection()); }
    AppFixture app;
    ReportShop shop;
};

} // namespace

class TestReportQueries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Standard locations point at test directories, so exports and settings stay out of the user's
    // own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Windows closed by a test are freed before its database goes.
    void cleanup() { AppFixture::processEvents(); }

    // addBackendRows supplies the backend column that each data-driven test fetches first.
    void sales_data() { addBackendRows(); }

    // 客户销售汇总(明细)报表: every kind over January against the lines; the
    // dictionary labels (cbje 成本金额); the margin rate of a customer whose
    // sales sum to 0 divides by 1; the document kind names the customer, not
    // the supplier of the same code, once per document.
    void sales()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        auto *window = openReport<Tfrmreportxs>("Tfrmreportxs");
        QVERIFY(window);
        // Quantity, amount, cost as quantity × cost price, and margin as amount less that cost, in
        // the order of values below.
        const auto figures = [](const Line &l) { return QList<Decimal>{l.sl, l.je, l.sl * l.cbj, l.je - l.sl * l.cbj}; };
        const auto withRate = [](Rows rows) {
            for (QList<Decimal> &values : rows)
                values.append(*Decimal::parse(QString::number(rate(values[3], values[1]), 'f', 4)));
            return rows;
        };
        const QStringList values = {"xssl", "xsje", "cbje", "mlje", "mll"};

        VESTRA_TRY(search(window, 0));
        COMPARE_ROWS(shown(window, {"khdh"}, values),
                     withRate(group(world.shop.sales, inJanuary, [](const Line &l) -> QString { return l.partner; }, figures)));
        // C03 sold nothing, so its rate is its margin over 1.
        QCOMPARE(shown(window, {"khdh"}, {"mll"}).value("C03").value(0), Decimal(-40)); // 0 sold: divisor 1
        const widgets::DBGrid *grid = window->DGmasterDBTableView1;
        // The rate in percent; its total is the total margin over the total
        // sales, not the sum of the customers' rates.
        {
            Decimal margin, sales;
            for (const Line &l : world.shop.sales)
                if (inJanuary(l)) {
                    margin += l.je - l.sl * l.cbj;
                    sales += l.je;
                }
            const int rate = grid->columnByName("TcxGDBCummll")->index();
            // The rate footer is the January margin over the January sales, formatted as a
            // percentage, not the sum of each customer's rate.
            QCOMPARE(grid->footerText(rate), db::formatDecimal(margin / sales, "0.00%"));
            QVERIFY(grid->footerText(rate).endsWith('%'));
            QVERIFY(grid->model()->index(0, rate).data().toString().endsWith('%'));
        }
        // The cost column takes its caption from the dictionary, 成本金额; the amount column takes
        // whatever FieldCaption gives for xsje.
        QCOMPARE(grid->columnByName("TcxGDBCumcbje")->caption(), QString("成本金额"));
        QCOMPARE(grid->columnByName("TcxGDBCumxsje")->caption(), FieldCaption("xsje"));

        VESTRA_TRY(search(window, 1));
        const auto categoryName = [](const Line &l) {
            const QString code = categoryOf(l.item);
            // The category codes are mapped to names here, so the window's category rows are
            // checked against names and not codes.
            return code == "001001" ? QString("衬衫") : code == "001" ? QString("男装") : code == "002" ? QString("女装") : QString("鞋");
        };
        COMPARE_ROWS(shown(window, {"cplbmc"}, values), withRate(group(world.shop.sales, inJanuary, categoryName, figures)));

        VESTRA_TRY(search(window, 2));
        COMPARE_ROWS(shown(window, {"item"}, values),
                     withRate(group(world.shop.sales, inJanuary, [](const Line &l) -> QString { return l.item; }, figures)));
        // Each product with its own name from the archive.
        const QHash<QString, QString> productNames = {{"A100", "男衬衫"}, {"A200", "男夹克"}, {"B100", "连衣裙"}, {"X100", "皮鞋"}};
        // Keyed by item and its archive name, so each product must show its own name.
        COMPARE_ROWS(shown(window, {"item", "pm"}, {"xssl"}),
                     group(world.shop.sales, inJanuary,
                           [&](const Line &l) -> QString { return l.item + "|" + productNames.value(l.item); },
                           [](const Line &l) { return QList<Decimal>{l.sl}; }));

        VESTRA_TRY(search(window, 3));
        COMPARE_ROWS(shown(window, {"xsdh", "khmc"}, values),
                     withRate(group(world.shop.sales, inJanuary,
                                    [](const Line &l) -> QString {
                                        // Customer names by code: anything not C01 or C02 is
                                        // expected to be 丁客户.
                                        return l.number + "|" + (l.partner == "C01" ? "甲客户" : l.partner == "C02" ? "乙客户" : "丁客户");
                                    },
                                    figures)));

        VESTRA_TRY(search(window, 4));
        // The detail kind shows one row per January line, six in all.
        QCOMPARE(window->MasterQuery->recordCount(), 6);
        COMPARE_ROWS(shown(window, {"xsdh", "item"}, {"xssl", "xsdj", "sjxsje"}),
                     group(world.shop.sales, inJanuary, [](const Line &l) -> QString { return l.number + "|" + l.item; },
                           [](const Line &l) { return QList<Decimal>{l.sl, l.dj, l.je}; }));
        // 销售折价: what a line was sold below its list price (the sale window
        // keeps its discount in the price; zj stays 0).
        const Line &sold = *std::find_if(world.shop.sales.begin(), world.shop.sales.end(), inJanuary);
        // Setting the list price 5 above the sold price makes the discount predictable. For
        // example, 2 sold for 200 at 100 each, with list price 105, shows 2 × 105 − 200 = 10.
        const Decimal listPrice = sold.dj + Decimal(5);
        // The statement uses named bind values, so the document number and item need no quoting.
        world.app.connection().exec(QStringLiteral("update xsdcb set lsj=:lsj, zj=0 where xsdh=:n and item=:item"),
                                    {{"lsj", listPrice.toVariant()}, {"n", sold.number}, {"item", sold.item}});
        VESTRA_TRY(search(window, 4));
        QCOMPARE(shown(window, {"xsdh", "item"}, {"xsjj"}).value(sold.number + "|" + sold.item).value(0),
                 sold.sl * listPrice - sold.je);
        // closeWindow is called at the end so that cleanup can free the window before ReportWorld
        // drops the database.
        window->closeWindow();
    }

    void salesByDayAndSalesman_data() { addBackendRows(); }

    // 按日期汇总报表 and 按业务员汇总报表 of the sales report: their rows and
    // footer totals against the lines; a sale dated with a time of day counts
    // on its day; the day chart shows every day in date order, the salesman
    // chart the largest first.
    void salesByDayAndSalesman()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        // The first sale of the 10th at a time of day (another workstation's import).
        exec("update xsdzb set djrq='2024-01-10 15:30:00' where xsdh='202401100001'");
        auto *window = openReport<Tfrmreportxs>("Tfrmreportxs");
        // Kinds 5 and 6 are checked by their labels before they are used by index.
        QCOMPARE(window->CBreporttype->itemText(5), QString("按日期汇总报表"));
        QCOMPARE(window->CBreporttype->itemText(6), QString("按业务员汇总报表"));
        const auto figures = [](const Line &l) { return QList<Decimal>{l.sl, l.je, l.sl * l.cbj, l.je - l.sl * l.cbj}; };
        const QStringList values = {"xssl", "xsje", "cbje", "mlje"};
        const widgets::DBGrid *grid = window->DGmasterDBTableView1;
        // Reads a column's footer by the column's object name.
        const auto footer = [grid](const char *name) { return grid->footerText(grid->columnByName(name)->index()); };

        VESTRA_TRY(search(window, 5));
        const Rows days = group(world.shop.sales, inJanuary, [](const Line &l) -> QString { return l.date; }, figures);
        COMPARE_ROWS(shown(window, {"xsrq"}, values), days);
        QCOMPARE(grid->columnByName("TcxGDBCumxsrq")->caption(), FieldCaption("xsrq"));
        // The footer totals must agree across kinds: the same 770.00 appears for both the day and
        // the salesman summaries.
        QCOMPARE(footer("TcxGDBCumxsje"), QString("770.00"));
        QCOMPARE(footer("TcxGDBCumxssl"), QString("9.00"));
        // Quantities and money each in their one format, in the cells as in the footer.
        const auto cell = [grid](int row, const char *name) {
            return grid->model()->index(row, grid->columnByName(name)->index()).data().toString();
        };
        // Quantities show two decimals in the cells as in the footer, 3.00 and not 3.
        QCOMPARE(cell(0, "TcxGDBCumxssl"), QString("3.00"));
        QCOMPARE(cell(1, "TcxGDBCumxsje"), QString("440.00"));
        QVERIFY(window->Chart->isVisibleTo(window));
        QCOMPARE(window->Chart->layout(), ReportChart::Columns);
        // One column per day in date order, including a day whose amount is 0; the sale with a
        // time of day counts on its own day.
        QCOMPARE(window->Chart->bars(), QList<ChartBar>({{"2024-01-05", Decimal(230)},
                                                         {"2024-01-10", Decimal(440)},
                                                         {"2024-01-20", Decimal(100)},
                                                         {"2024-01-25", Decimal(0)}}));

        VESTRA_TRY(search(window, 6));
        COMPARE_ROWS(shown(window, {"SalerID", "SalerName"}, values),
                     group(world.shop.sales, inJanuary,
                           [](const Line &l) -> QString { return l.salesman + "|" + (l.salesman == "Y01" ? "王五" : "赵六"); },
                           figures));
        QCOMPARE(footer("TcxGDBCumxsje"), QString("770.00"));
        QCOMPARE(window->Chart->layout(), ReportChart::Bars);
        // The salesman bars come largest first, each labelled with code and name.
        QCOMPARE(window->Chart->bars(), QList<ChartBar>({{"Y02 赵六", Decimal(440)}, {"Y01 王五", Decimal(330)}}));
        // The conditions hold: one customer's sales by salesman.
        window->edtuserno->setPicked("C02", "乙客户");
        VESTRA_TRY(search(window, 6));
        COMPARE_ROWS(shown(window, {"SalerID"}, {"xsje"}), Rows({{"Y02", {Decimal(440)}}}));
        window->closeWindow();
    }

    void datesWithoutTime_data() { addBackendRows(); }

    // Document dates hold midnight: every report kind of every report window
    // shows them as the date alone, in its grid and in its export.
    void datesWithoutTime()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        QString exported;
        // The export hook records the path instead of opening the file; the guard clears it again
        // even if a check fails.
        OpenExportedFile = [&](const QString &path) { exported = path; };
        const auto restore = qScopeGuard([] { OpenExportedFile = {}; });
        QStringList dated; // the columns that showed a date, so the check is not empty
        for (const char *name : {"Tfrmreportxs", "Tfrmreportrk", "Tfrmreportdb", "TfrmcpRKMXHZB", "TfrmcpXSMXHZB",
                                 "TfrmXSLRMXHZB", "TfrmXSFKTJMXHZB"}) {
            auto *window = openReport<TReportQueryForm>(name);
            QVERIFY(window);
            for (int kind = 0; kind < window->CBreporttype->count(); ++kind) {
                // Every kind of every window is searched over the whole year, so documents from
                // every month are included.
                VESTRA_TRY(search(window, kind, "2024-01-01", "2024-12-31"));
                const QAbstractItemModel *model = window->DGmasterDBTableView1->model();
                for (int column = 0; column < model->columnCount(); ++column)
                    for (int row = 0; row < model->rowCount(); ++row) {
                        const QString text = model->index(row, column).data().toString();
                        // No cell may carry a midnight time.
                        QVERIFY2(!text.contains("00:00:00"), qPrintable(QString("%1 kind %2: %3").arg(name).arg(kind).arg(text)));
                        // Cells holding a bare date are recorded to prove that date columns were
                        // actually seen.
                        if (QRegularExpression("^2024-\\d\\d-\\d\\d$").match(text).hasMatch())
                            dated << QString("%1/%2/%3").arg(name).arg(kind).arg(column);
                    }
                // Windows without an export button, and empty results, are skipped for the export
                // check.
                if (!window->btnecceporttoexcel || model->rowCount() == 0)
                    continue;
                window->btnecceporttoexcelClick();
                const sheet::SheetData sheet = sheet::ReadSheet(exported);
                // Sheet rows 0 and 1 hold the title and the captions, so the data starts at row 2.
                for (int row = 2; row < sheet.rowCount(); ++row)
                    for (int column = 0; column < model->columnCount(); ++column)
                        QVERIFY2(!sheet.cell(row, column).toString().contains("00:00:00"),
                                 qPrintable(QString("%1 kind %2 export: %3").arg(name).arg(kind).arg(sheet.cell(row, column).toString())));
            }
            window->closeWindow();
        }
        // At least six date-bearing columns must have been seen, or the checks above could pass
        // without looking at a date.
        QVERIFY2(dated.size() >= 6, qPrintable(dated.join(u',')));
    }

    void conditions_data() { addBackendRows(); }

    // The boxes: a lone category selects it and its subcategories, two
    // select the code range; product bounds are exact in the sales report
    // and prefixes in the product reports; customer, warehouse; a code typed
    // without a pick finds nothing.
    void conditions()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        auto *sales = openReport<Tfrmreportxs>("Tfrmreportxs");
        // The distinct trimmed item codes of the current result, sorted so that the order of rows
        // does not matter.
        const auto items = [](TReportQueryForm *window) {
            QStringList result;
            db::Field *item = window->ResultField("item");
            for (window->MasterQuery->first(); !window->MasterQuery->eof(); window->MasterQuery->next())
                if (!result.contains(item->asString().trimmed()))
                    result.append(item->asString().trimmed());
            result.sort();
            return result;
        };

        // A lone category selects itself and its subcategories: 001 brings in A100, which lies
        // under 001001.
        sales->edtlb1->setPicked("001", "男装");
        VESTRA_TRY(search(sales, 2));
        QCOMPARE(items(sales), QStringList({"A100", "A200"}));
        sales->edtlb2->setPicked("002", "女装");
        sales->edtlb1->setPicked("001001", "衬衫");
        VESTRA_TRY(search(sales, 2));
        // Two boxes form a code range, here 001001 up to 002. A200, of category 001, falls below
        // the lower bound, so only A100 and B100 remain.
        QCOMPARE(items(sales), QStringList({"A100", "B100"}));
        sales->edtlb1->clearBox();
        sales->edtlb2->clearBox();

        sales->edthh1->setText("A");
        VESTRA_TRY(search(sales, 2));
        // In the sales report an item box is exact, so A alone matches nothing.
        QCOMPARE(items(sales), QStringList());
        sales->edthh1->setText("A100");
        VESTRA_TRY(search(sales, 2));
        QCOMPARE(items(sales), QStringList({"A100"}));
        sales->edthh1->clear();

        sales->edtuserno->setPicked("C02", "乙客户");
        sales->cbedtck1->setPicked("02", "分店");
        VESTRA_TRY(search(sales, 2));
        // The customer and warehouse conditions combine.
        QCOMPARE(items(sales), QStringList({"A200", "X100"}));
        sales->cbedtck1->clearBox();
        sales->edtuserno->clearBox();
        // Text typed without a pick matches no customer, so the search returns no rows rather than
        // ignoring the box.
        sales->edtuserno->setText("C01"); // typed, never picked
        VESTRA_TRY(search(sales, 2));
        QCOMPARE(sales->MasterQuery->recordCount(), 0);
        sales->closeWindow();

        for (const char *name : {"TfrmcpXSMXHZB", "TfrmcpRKMXHZB"}) {
            auto *product = openReport<TProductReportForm>(name);
            QVERIFY(product);
            // The product reports show the view button and have no export button.
            QVERIFY(!product->btnecceporttoexcel && product->BtnView->isVisibleTo(product));
            product->edthh1->setText("A");
            VESTRA_TRY(search(product, 0));
            QCOMPARE(items(product), QStringList({"A100", "A200"}));
            product->edthh1->setText("A200");
            product->edthh2->setText("X100");
            VESTRA_TRY(search(product, 0));
            // A range A200 to X100 gives three items in the sales report; the receipt report gives
            // only two, A200 and B100.
            QCOMPARE(items(product), QStringList({"A200", "B100", "X100"}).mid(0, QString(name) == "TfrmcpRKMXHZB" ? 2 : 3));
            product->edthh1->clear();
            // An upper bound given alone also acts as a prefix, giving only B100.
            product->edthh2->setText("B");
            VESTRA_TRY(search(product, 0));
            QCOMPARE(items(product), QStringList({"B100"}));
            product->closeWindow();
        }
    }

    void receiptsAndTransfers_data() { addBackendRows(); }

    // 入库明细(汇总)报表 and 调拨明细(汇总)报表: every kind over January; the
    // receipt's document kind names the supplier C01, not the customer of
    // that code; the out-warehouse condition.
    void receiptsAndTransfers()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        const auto byItem = [](const Line &l) -> QString { return l.item; };
        const auto qtyAmount = [](const Line &l) { return QList<Decimal>{l.sl, l.je}; };

        auto *receipts = openReport<Tfrmreportrk>("Tfrmreportrk");
        VESTRA_TRY(search(receipts, 0));
        // Receipts by supplier value each line at quantity × price, and C01 here names a supplier.
        COMPARE_ROWS(shown(receipts, {"csdh", "csjc"}, {"cxsl", "cbhj"}),
                     group(world.shop.receipts, inJanuary,
                           [](const Line &l) -> QString { return l.partner + "|" + (l.partner == "C01" ? "甲厂商" : "丙厂商"); },
                           [](const Line &l) { return QList<Decimal>{l.sl, l.sl * l.dj}; }));
        VESTRA_TRY(search(receipts, 2));
        COMPARE_ROWS(shown(receipts, {"item"}, {"cxsl", "rkje"}), group(world.shop.receipts, inJanuary, byItem, qtyAmount));
        VESTRA_TRY(search(receipts, 3));
        COMPARE_ROWS(shown(receipts, {"rkdh", "csmc", "ckmc"}, {"cxsl", "rkje"}),
                     group(world.shop.receipts, inJanuary,
                           [](const Line &l) -> QString {
                               return l.number + "|" + (l.partner == "C01" ? "甲厂商" : "丙厂商") + "|"
                                      + (l.warehouse == "01" ? "总店" : "分店");
                           },
                           qtyAmount));
        VESTRA_TRY(search(receipts, 4));
        COMPARE_ROWS(shown(receipts, {"rkdh", "item"}, {"xssl", "rkcbj", "cbhj"}),
                     group(world.shop.receipts, inJanuary, [](const Line &l) -> QString { return l.number + "|" + l.item; },
                           [](const Line &l) { return QList<Decimal>{l.sl, l.dj, l.je}; }));
        // A picked supplier narrows the category kind to fixed sums for that supplier's receipts.
        receipts->edtuserno->setPicked("S01", "丙厂商");
        VESTRA_TRY(search(receipts, 1));
        COMPARE_ROWS(shown(receipts, {"cplbmc"}, {"cxsl", "rkje"}),
                     Rows({{"衬衫", {Decimal(10), Decimal(600)}}, {"女装", {Decimal(5), Decimal(150)}}}));
        receipts->closeWindow();

        auto *transfers = openReport<Tfrmreportdb>("Tfrmreportdb");
        const auto route = [](const Line &l) {
            // The route is out-warehouse then in-warehouse, taken from the line's warehouse code.
            return QString(l.warehouse == "01" ? "总店|分店" : "分店|总店");
        };
        VESTRA_TRY(search(transfers, 1));
        COMPARE_ROWS(shown(transfers, {"item", "dcck", "dlck"}, {"xssl", "xsje"}),
                     group(world.shop.transfers, inJanuary, [&](const Line &l) -> QString { return l.item + "|" + route(l); }, qtyAmount));
        VESTRA_TRY(search(transfers, 2));
        COMPARE_ROWS(shown(transfers, {"item", "cxysmc", "cxcmmc"}, {"dbsl", "cxje"}),
                     group(world.shop.transfers, inJanuary,
                           [](const Line &l) -> QString {
                               // Colour and size codes map to their names: R and S, and any other
                               // code to the second name.
                               return l.item + "|" + (l.colour == "R" ? "红" : "黑") + "|" + (l.size == "S" ? "S码" : "M码");
                           },
                           qtyAmount));
        VESTRA_TRY(search(transfers, 3));
        COMPARE_ROWS(shown(transfers, {"dbdh"}, {"xssl", "xsje"}),
                     group(world.shop.transfers, inJanuary, [](const Line &l) -> QString { return l.number; }, qtyAmount));
        transfers->edtCK1->setPicked("02", "分店");
        transfers->edtlb1->setPicked("001", "男装");
        VESTRA_TRY(search(transfers, 0));
        // The out-warehouse and category conditions together leave a single row.
        COMPARE_ROWS(shown(transfers, {"cplbmc", "dcck"}, {"xssl", "xsje"}), Rows({{"男装|分店", {Decimal(1), Decimal(50)}}}));
        VESTRA_TRY(search(transfers, 4));
        // The detail kind under the same conditions shows one line.
        QCOMPARE(transfers->MasterQuery->recordCount(), 1);
        transfers->closeWindow();
    }

    void profit_data() { addBackendRows(); }

    // 销售利润明细汇总报表: the customer kind values sales at quantity ×
    // price, the others at the line amount; lone document bounds are bounds,
    // a lone customer bound is equality.
    void profit()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        auto *window = openReport<TfrmXSLRMXHZB>("TfrmXSLRMXHZB");
        const QStringList values = {"xsje", "xscb", "xslr"};
        // Every kind except the customer kind values sales at the line amount.
        const auto byLine = [](const Line &l) { return QList<Decimal>{l.je, l.sl * l.cbj, l.je - l.sl * l.cbj}; };

        VESTRA_TRY(search(window, 0));
        // The customer kind values sales at quantity × price and the profit at quantity × (price −
        // cost).
        COMPARE_ROWS(shown(window, {"khdh"}, values),
                     group(world.shop.sales, inJanuary, [](const Line &l) -> QString { return l.partner; },
                           [](const Line &l) { return QList<Decimal>{l.sl * l.dj, l.sl * l.cbj, l.sl * (l.dj - l.cbj)}; }));
        VESTRA_TRY(search(window, 1));
        COMPARE_ROWS(shown(window, {"item", "cxysmc", "cxcmmc"}, values),
                     group(world.shop.sales, inJanuary,
                           [](const Line &l) -> QString {
                               return l.item + "|" + (l.colour == "R" ? "红" : "黑") + "|" + (l.size == "S" ? "S码" : "M码");
                           },
                           byLine));
        VESTRA_TRY(search(window, 2));
        COMPARE_ROWS(shown(window, {"SalerID", "SalerName"}, values),
                     group(world.shop.sales, inJanuary,
                           [](const Line &l) -> QString { return l.salesman + "|" + (l.salesman == "Y01" ? "王五" : "赵六"); }, byLine));
        VESTRA_TRY(search(window, 4));
        QCOMPARE(window->MasterQuery->recordCount(), 6);

        window->edtxsdh1->setText("202401100001");
        VESTRA_TRY(search(window, 3));
        // A lone lower document bound keeps that document and every later one; the keys come back
        // sorted.
        QCOMPARE(shown(window, {"xsdh"}, {}).keys(), QStringList({"202401100001", "202401200001", "202401250001"}));
        window->edtxsdh1->clear();
        window->edtxsdh2->setText("202401100001");
        VESTRA_TRY(search(window, 3));
        // A lone upper bound keeps that document and every earlier one.
        QCOMPARE(shown(window, {"xsdh"}, {}).keys(), QStringList({"202401050001", "202401100001"}));
        window->edtxsdh2->clear();
        // The expectation filters on the customer alone, so the salesman pick is expected to
        // remove nothing from C01's documents.
        window->edtuserno2->setPicked("C01", "甲客户");
        window->edtSaler->setPicked("Y01", "王五");
        VESTRA_TRY(search(window, 3));
        COMPARE_ROWS(shown(window, {"xsdh"}, values),
                     group(world.shop.sales, [](const Line &l) { return inJanuary(l) && l.partner == "C01"; },
                           [](const Line &l) -> QString { return l.number; }, byLine));
        window->closeWindow();
    }

    void paymentTerms_data() { addBackendRows(); }

    // 销售付款条件明细(汇总)报表: one column per payment term captioned with
    // its name and the total; a term's caption row is added once and kept
    // when the term is renamed; a term bound lists the terms of the range;
    // without any payment term the customers show with their total only.
    void paymentTerms()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        auto *window = openReport<TfrmXSFKTJMXHZB>("TfrmXSFKTJMXHZB");
        // This window opens with both date boxes empty.
        QVERIFY(window->DateKS->text().isEmpty() && window->DateZZ->text().isEmpty());
        QVERIFY(!window->edtlb1->isVisibleTo(window));
        const QStringList terms = {"001", "002", "003", "004", "005", "006"};
        QStringList columns = {"ckslzj"};
        for (const QString &term : terms)
            columns.prepend("fktj" + term);
        std::sort(columns.begin(), columns.end() - 1);
        // Each term's column holds the line amount when the line carries that term, and zero
        // otherwise; the last figure is the total.
        const auto byTerm = [&](const Line &l) {
            QList<Decimal> values;
            for (const QString &term : terms)
                values.append(l.term == term ? l.je : Decimal());
            values.append(l.je);
            return values;
        };

        // Empty dates place no date bound, so every sale counts.
        VESTRA_TRY(search(window, 0, "", ""));
        COMPARE_ROWS(shown(window, {"khdh"}, columns),
                     group(world.shop.sales, [](const Line &) { return true; }, [](const Line &l) -> QString { return l.partner; }, byTerm));
        const widgets::DBGrid *grid = window->DGmasterDBTableView1;
        QCOMPARE(grid->column(2)->caption(), QString("现金"));
        // Column 8 is 2 + 6, the total after the six term columns.
        QCOMPARE(grid->column(8)->caption(), QString("总计"));
        QCOMPARE(window->Chart->bars().size(), 3);
        // Captioning the term columns leaves exactly one dictionary row for fktj001.
        QCOMPARE(count("select count(*) from sjzdcb where fieldname='fktj001'"), 1);

        VESTRA_TRY(search(window, 1));
        COMPARE_ROWS(shown(window, {"khdh", "cxxsdh"}, columns),
                     group(world.shop.sales, inJanuary, [](const Line &l) -> QString { return l.partner + "|" + l.number; }, byTerm));

        // Renamed: the column keeps the caption it was given, and no row is added.
        exec("update fktj set mc='现款' where dh='001'");
        VESTRA_TRY(search(window, 0));
        // The rename changes neither the caption nor the dictionary row count.
        QCOMPARE(grid->column(2)->caption(), QString("现金"));
        QCOMPARE(count("select count(*) from sjzdcb where fieldname='fktj001'"), 1);

        // A lone term bound: that term's column and its documents.
        window->edtfktj1->setPicked("002", "转帐");
        // This search uses the default January range again, matching inJanuary below.
        VESTRA_TRY(search(window, 0));
        COMPARE_ROWS(shown(window, {"khdh"}, {"fktj002", "ckslzj"}),
                     group(world.shop.sales, [](const Line &l) { return inJanuary(l) && l.term == "002"; },
                           [](const Line &l) -> QString { return l.partner; }, [](const Line &l) { return QList<Decimal>{l.je, l.je}; }));
        // Only the picked term's column remains: 4 columns where there were 9.
        QCOMPARE(grid->columnCount(), 4);
        window->edtfktj1->clearBox();

        exec("delete from fktj");
        VESTRA_TRY(search(window, 0));
        // With no terms, only the total column is left beside the customer columns.
        QCOMPARE(grid->columnCount(), 3);
        COMPARE_ROWS(shown(window, {"khdh"}, {"ckslzj"}),
                     group(world.shop.sales, inJanuary, [](const Line &l) -> QString { return l.partner; },
                           [](const Line &l) { return QList<Decimal>{l.je}; }));
        window->closeWindow();
    }

    void paymentTermCodes_data() { addBackendRows(); }
    // Payment-term codes with '-', '.' and a quote each get their column,
    // captioned with the term's name, with the amounts sold under it.
    void paymentTermCodes()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        const QStringList oldCodes = {"001", "002", "003"};
        const QStringList codes = {"A-1", "B.2", "C'3"};
        const QStringList names = {"甲条件", "乙条件", "丙条件"};
        QStringList columns;
        for (int i = 0; i < codes.size(); ++i) {
            // QuotedStr quotes the code, including its quote character, in the statement.
            exec(QStringLiteral("insert into fktj (dh,mc,flag) values (%1,'%2',1)").arg(db::QuotedStr(codes[i]), names[i]));
            // The sales are moved from the old codes to the new ones, so each new column should
            // carry the old term's amounts.
            exec(QStringLiteral("update xsdzb set fktj=%1 where fktj='%2'").arg(db::QuotedStr(codes[i]), oldCodes[i]));
            // Columns are named fktj plus the raw code, including the '-', '.' and quote.
            columns << "fktj" + codes[i];
        }
        columns << "ckslzj";
        auto *window = openReport<TfrmXSFKTJMXHZB>("TfrmXSFKTJMXHZB");
        VESTRA_TRY(search(window, 0, "", ""));
        QStringList captions;
        for (const widgets::DBGridColumn *column : window->DGmasterDBTableView1->columns())
            captions << column->caption();
        for (const QString &name : names)
            QVERIFY2(captions.contains(name), qPrintable(captions.join(u',')));
        COMPARE_ROWS(shown(window, {"khdh"}, columns),
                     group(world.shop.sales, [](const Line &) { return true; }, [](const Line &l) -> QString { return l.partner; },
                           [&](const Line &l) {
                               QList<Decimal> values;
                               for (const QString &old : oldCodes)
                                   values.append(l.term == old ? l.je : Decimal());
                               values.append(l.je);
                               return values;
                           }));
        window->closeWindow();
    }

    void datesAndMessages_data() { addBackendRows(); }

    // A date box that holds no date stops the search with its message; the
    // statements carry ISO dates, so a workstation whose short date format
    // is another one finds the same rows.
    void datesAndMessages()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        auto *window = openReport<Tfrmreportdb>("Tfrmreportdb");
        // An impossible day stops the search with the start-date message and leaves the query
        // closed.
        window->DateKS->setText("2024-02-30");
        window->BtnSearchClick();
        QCOMPARE(world.app.messages().texts(), QStringList({"开始日期输入错误！"}));
        QVERIFY(!window->MasterQuery->isActive());
        window->DateKS->setText("2024-01-01");
        // Trailing junk makes the end date unreadable.
        window->DateZZ->setText("01/31/2024x");
        window->BtnSearchClick();
        QCOMPARE(world.app.messages().texts().last(), QString("终止日期输入错误！"));
        QVERIFY(!window->MasterQuery->isActive());
        window->closeWindow();

        const QLocale previous;
        // The German locale's short date format differs from the ISO form, and the guard restores
        // the previous default.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        auto *sales = openReport<Tfrmreportxs>("Tfrmreportxs");
        sales->DateKS->setText("2024/1/10");
        sales->DateZZ->setText("20240120");
        VESTRA_TRY(sales->BtnSearchClick());
        // Both the slash form and the compact form reach the statement as ISO dates.
        QVERIFY(sales->MemoMaster->toPlainText().contains("M.djrq >= '2024-01-10' and M.djrq <= '2024-01-20'"));
        COMPARE_ROWS(shown(sales, {"khdh"}, {"xsje"}), Rows({{"C01", {Decimal(100)}}, {"C02", {Decimal(440)}}}));
        // The German-locale search adds no message; only the two from the date errors remain.
        QCOMPARE(world.app.messages().texts().size(), 2);
        sales->closeWindow();
    }

    void exportAndChart_data() { addBackendRows(); }

    // The export of a search with empty boxes: title line with the kind, the
    // conditions with 全部, the captions, one line per row. The chart shows
    // the summary rows largest first and is hidden for the detail kind.
    void exportAndChart()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        QStringList opened;
        // Each export's path is appended, so the last one is the newest.
        OpenExportedFile = [&](const QString &path) { opened.append(path); };
        auto *window = openReport<Tfrmreportxs>("Tfrmreportxs");
        VESTRA_TRY(search(window, 0));
        QVERIFY(window->Chart->isVisibleTo(window));
        // The customer summary chart lists the largest amount first, with the zero row last.
        QCOMPARE(window->Chart->bars(),
                 QList<ChartBar>({{"C02 乙客户", Decimal(440)}, {"C01 甲客户", Decimal(330)}, {"C03 丁客户", Decimal(0)}}));

        window->btnecceporttoexcelClick();
        QCOMPARE(opened.size(), 1);
        const sheet::SheetData sheet = sheet::ReadSheet(opened.first());
        // Row 0 is the title: the kind, then the conditions, with 全部 for an empty customer box.
        QCOMPARE(sheet.cell(0, 0).toString(),
                 QString("按客户汇总报表\n客户：全部       起始日期：2024-01-01　　　　终止日期：2024-01-31  品牌从：  到："));
        QCOMPARE(sheet.cell(1, 0).toString(), window->DGmasterDBTableView1->column(0)->caption());
        QCOMPARE(sheet.cell(1, 3).toString(), window->DGmasterDBTableView1->column(3)->caption());
        // Two header rows plus one row for each of the three customers.
        QCOMPARE(sheet.rowCount(), 2 + 3);
        Rows exported;
        for (int row = 2; row < sheet.rowCount(); ++row)
            exported.insert(sheet.cell(row, 0).toString(), {Decimal::fromVariant(sheet.cell(row, 3))});
        COMPARE_ROWS(exported, Rows({{"C01", {Decimal(330)}}, {"C02", {Decimal(440)}}, {"C03", {Decimal(0)}}}));

        VESTRA_TRY(search(window, 4));
        // The detail kind hides the chart.
        QVERIFY(!window->Chart->isVisibleTo(window));
        window->closeWindow();

        auto *terms = openReport<TfrmXSFKTJMXHZB>("TfrmXSFKTJMXHZB");
        VESTRA_TRY(search(terms, 0, "", ""));
        terms->btnecceporttoexcelClick();
        // With no conditions to list, the payment-term title ends right after its line break.
        QCOMPARE(sheet::ReadSheet(opened.last()).cell(0, 0).toString(), QString("销售付款条件明细(汇总)报表\n"));
        terms->closeWindow();
        OpenExportedFile = {};
    }

    // Top 20 bars, largest first, the rest summed into 其他.
    void chartBars()
    {
        QList<ChartBar> rows;
        for (int i = 1; i <= 25; ++i)
            rows.append({QString::number(i), Decimal(i)});
        // 25 bars valued 1 to 25: the top 20 run from 25 down to 6, and 1 to 5 sum to 15 under 其他.
        const QList<ChartBar> bars = TopChartBars(rows);
        QCOMPARE(bars.size(), 21);
        QCOMPARE(bars.first(), ChartBar({"25", Decimal(25)}));
        QCOMPARE(bars[19], ChartBar({"6", Decimal(6)}));
        QCOMPARE(bars.last(), ChartBar({"其他", Decimal(15)}));
        // Three bars stay three, with no 其他 bar added.
        QCOMPARE(TopChartBars(rows.mid(0, 3)).size(), 3);
    }

    void summariesGroupedFirst_data() { addBackendRows(); }

    // The year summaries sum the lines by product (or document) before they
    // join the names: they give the rows the statements joining every line
    // gave, with the hard cases: a document without lines, a line of a
    // product missing from the archive with unknown colour and size, a code
    // written in other letter case than the archive's, a line without an
    // amount, a customer missing from the archive, with and without a
    // category condition.
    void summariesGroupedFirst()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        // A sale without lines: its sums are the whole number 0, sorted
        // first, and on SQLite the column still takes a later 283.33.
        exec("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values ('202403010001','02','C02','2024-03-01','admin',1,'1')");
        // Another, of the same customer and warehouse: summed by document,
        // the two still make one row without a number.
        exec("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values ('202403010002','02','C02','2024-03-01','admin',1,'1')");
        // Warehouse 09, customer C09 and item Z999 exist only in these rows; the a100 line has a
        // null amount.
        exec("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values ('202403020001','09','C09','2024-03-02','admin',1,'1')");
        exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,je,cbj,xh,flag) values ('202403020001','Z999','ZZ','Q',2,10,20,3,101,1)");
        // Lower-case a100 tests a code whose letter case differs from the archive's.
        exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,je,cbj,xh,flag) values ('202403020001','a100','s','r',1,100,null,60,102,1)");
        // Fractional prices and cost make rounding differences visible.
        exec("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,je,cbj,xh,flag) values ('202402150001','A100','S','R',1,33.33,33.33,12.345,103,1)");
        // A receipt document without lines.
        exec("insert into rkdzb (rkdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values ('202403050001','02','S01','2024-03-05','admin',1,'1')");
        exec("insert into rkdzb (rkdh,ckdh,khcsdh,djrq,czy,flag,checkflag) values ('202403060001','09','S09','2024-03-06','admin',1,'1')");
        exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,je,xh,flag) values ('202403060001','Z999','S','QQ',3,7,21,104,1)");
        exec("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,je,xh,flag) values ('202403060001','b100','m','b',1,30,30,105,1)");
        // A transfer into warehouse 09.
        exec("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,czy,flag,checkflag) values ('202403070001','02','09','2024-03-07','admin',1,'1')");
        exec("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,dj,je,xh,flag) values ('202403070001','Z999','ZZ','Q',1,5,5,106,1)");
        exec("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,dj,je,xh,flag) values ('202403070001','x100','s','r',2,100,200,107,1)");

        // The statements as they were, joining every line to the names.
        const QString figures =
            "sum(isnull(sl,0)) as xssl,sum(isnull(je,0)) as xsje,sum(Round(isnull(sl,0)*isnull(D.cbj,0),2)) as cbje,"
            "(sum(isnull(je,0))-sum(isnull(sl,0)*isnull(D.cbj,0))) as mlje,"
            "Round((sum(isnull(je,0))-sum(isnull(sl,0)*isnull(D.cbj,0)))/(((case isnull(sum(je),0) when 0 then 1 else sum(je) end))),4) as mll ";
        // Name lookups per line through subqueries: product name, unit, colour and size.
        const QString names =
            "(select pm from cpda C where c.item=D.item) as pmgg,(select mc from dw where dh=(select dwdh from cpda C where c.item=D.item)) as dwmc,"
            "(select Y.mc from ys Y where Y.dh=D.ysdh) as cxysmc,(select mc from cm M where M.dh=D.cmdh) as cxcmmc,";
        // The category condition needs cpda joined, so the reference statements add the join only
        // when a category is picked.
        const auto productJoin = [](bool byCategory) -> QString { return byCategory ? QString("left outer join cpda C on D.item=C.item ") : QString(); };
        using Old = std::function<QString(const QString &conditions, bool byCategory)>;
        struct Case {
            const char *window;
            int kind;
            Old old;
        };
        // One reference statement per window and kind that groups after joining every line; w is
        // the window's own conditions text.
        const QList<Case> cases = {
            {"Tfrmreportxs", 1, [&](const QString &w, bool) -> QString {
                 return "select P.mc as cplbmc," + figures + "from xsdzb M left outer join xsdcb D on M.xsdh=D.xsdh "
                        "left outer join cpda C on D.item=C.item left outer join cplb P on C.cplb=P.dh " + w + "group by P.mc";
             }},
            {"Tfrmreportxs", 3, [&](const QString &w, bool byCategory) -> QString {
                 return "select D.xsdh,K.mc as khmc,U.mc as ckmc," + figures + "from xsdzb M left outer join xsdcb D on M.xsdh=D.xsdh "
                        + productJoin(byCategory)
                        + "left outer join khcsda K on M.khcsdh=K.khcsdh and K.khcsflag='1' left outer join ck U on M.ckdh=U.dh " + w
                        + " group by D.xsdh,U.mc,K.mc ";
             }},
            {"Tfrmreportrk", 1, [](const QString &w, bool) -> QString {
                 return "select P.mc as cplbmc,sum(isnull(sl,0)) as cxsl,sum(isnull(je,0)) as rkje from rkdzb M left outer join rkdcb D "
                        "on M.rkdh=D.rkdh left outer join cpda C on D.item=C.item left outer join cplb P on C.cplb=P.dh " + w + " group by P.mc";
             }},
            {"Tfrmreportrk", 3, [&](const QString &w, bool byCategory) -> QString {
                 return "select D.rkdh,K.mc as csmc,U.mc as ckmc,sum(isnull(sl,0)) as cxsl,sum(isnull(je,0)) as rkje "
                        "from rkdzb M left outer join rkdcb D on M.rkdh=D.rkdh " + productJoin(byCategory)
                        + " left outer join khcsda K on M.khcsdh=K.khcsdh and K.khcsflag='2' left outer join ck U on M.ckdh=U.dh " + w
                        + " group by D.rkdh,U.mc,K.mc";
             }},
            {"Tfrmreportdb", 2, [&](const QString &w, bool byCategory) -> QString {
                 return "select D.item," + names + "sum(sl) as dbsl,dj as rkcbj,sum(je) as cxje,(select mc from ck C where C.dh=M.ckdh1) as ckdh1,"
                        "(select mc from ck C where C.dh=M.ckdh2) as ckdh2 from dbdzb M inner join dbdcb D on D.dbdh = M.dbdh "
                        + productJoin(byCategory) + w + " group by D.item,D.ysdh,D.cmdh,M.ckdh1,M.ckdh2,D.dj";
             }},
            {"TfrmcpXSMXHZB", 0, [&](const QString &w, bool) -> QString {
                 return "select D.item," + names + "sum(D.sl) as xssl,D.dj as xsdj,sum(isnull(D.zj,0)) as xsjj,"
                        "(sum(D.sl*D.dj)-sum(isnull(D.zj,0))) as sjxsje from xsdzb M left outer join xsdcb D on M.xsdh=D.xsdh "
                        + w + " group by D.item,D.ysdh,D.cmdh,D.dj";
             }},
            {"TfrmcpRKMXHZB", 0, [&](const QString &w, bool) -> QString {
                 return "select D.item," + names + "sum(D.sl) as xssl,D.dj as rkcbj,sum(D.sl*D.dj) as cbhj "
                        "from rkdzb M left outer join rkdcb D on M.rkdh=D.rkdh " + w + " group by D.item,D.ysdh,D.cmdh,D.dj";
             }},
            {"TfrmXSLRMXHZB", 1, [&](const QString &w, bool byCategory) -> QString {
                 return "select D.item," + names + "sum(isnull(D.je,0)) as xsje,sum(D.sl*isnull(D.cbj,0)) as xscb,"
                        "sum(isnull(D.je,0)-D.sl*isnull(D.cbj,0)) as xslr from xsdcb D left outer join xsdzb M on D.xsdh=M.xsdh "
                        + productJoin(byCategory) + w + " group by D.item,D.ysdh,D.cmdh";
             }},
            {"TfrmXSLRMXHZB", 3, [&](const QString &w, bool byCategory) -> QString {
                 return "select M.djrq as xsrq,M.xsdh,M.khcsdh as khdh,(select mc from khcsda K where K.khcsdh=M.khcsdh and khcsflag = 1) as khmc,"
                        "sum(isnull(D.je,0)) as xsje,sum(D.sl*isnull(D.cbj,0)) as xscb,sum(isnull(D.je,0)-D.sl*isnull(D.cbj,0)) as xslr "
                        "from xsdcb D left outer join xsdzb M on D.xsdh=M.xsdh "
                        + productJoin(byCategory) + w + " group by M.djrq,M.xsdh,M.khcsdh";
             }},
        };
        // Every row of a statement, its values as text (numbers to four
        // places), sorted; and the window's own rows alike.
        const auto rowsOf = [](db::DataSet &data) {
            // Numbers are compared at four places, and a null is shown as <null> so it differs
            // from an empty string or a zero.
            QStringList rows;
            for (data.first(); !data.eof(); data.next()) {
                QStringList values;
                for (const db::Field *field : data.fields()) {
                    const QVariant v = field->value();
                    const bool number = !v.isNull() && (field->type() == db::FieldType::Decimal || field->type() == db::FieldType::Float);
                    values << (v.isNull() ? QString("<null>")
                                          : number ? QString::number(field->asDecimal().toDouble(), 'f', 4) : field->asString().trimmed());
                }
                rows << values.join(u'|');
            }
            rows.sort();
            return rows;
        };
        // The window's statement of a kind over 2024 with its conditions,
        // and the old one with the same conditions.
        const auto statements = [](TReportQueryForm *window, int kind, const Old &old, bool byCategory) {
            const QString from = "2024-01-01", to = "2024-12-31";
            if (auto *w = qobject_cast<Tfrmreportxs *>(window))
                return std::pair(w->Statement(kind, w->Conditions(from, to)), old(w->Conditions(from, to), byCategory));
            if (auto *w = qobject_cast<Tfrmreportrk *>(window))
                return std::pair(w->Statement(kind, w->Conditions(from, to)), old(w->Conditions(from, to), byCategory));
            if (auto *w = qobject_cast<Tfrmreportdb *>(window))
                return std::pair(w->Statement(kind, w->Conditions(from, to)), old(w->Conditions(from, to), byCategory));
            if (auto *w = qobject_cast<TfrmXSLRMXHZB *>(window))
                return std::pair(w->Statement(kind, w->Conditions(from, to)), old(w->Conditions(from, to), byCategory));
            auto *w = static_cast<TProductReportForm *>(window);
            return std::pair(w->Statement(kind, w->Conditions(from, to)), old(w->Conditions(from, to), byCategory));
        };
        for (bool byCategory : {false, true}) {
            for (const Case &c : cases) {
                auto *window = openReport<TReportQueryForm>(c.window);
                QVERIFY(window);
                auto *category = window->findChild<ReportBox *>("edtlb1");
                // Windows without a category box are skipped in the category pass.
                if (byCategory && !category) {
                    window->closeWindow();
                    continue;
                }
                if (byCategory)
                    category->setPicked("001", "男装");
                const auto [statement, oldStatement] = statements(window, c.kind, c.old, byCategory);
                // The statements must differ as text yet give the same rows.
                QVERIFY(statement != oldStatement);
                db::DataSet now(&world.app.connection());
                now.setSql(statement);
                db::DataSet old(&world.app.connection());
                old.setSql(oldStatement);
                VESTRA_TRY(now.open());
                VESTRA_TRY(old.open());
                const QStringList expected = rowsOf(old);
                // A non-empty reference result keeps the comparison from passing on two empty
                // sets.
                QVERIFY2(!expected.isEmpty(), c.window);
                QCOMPARE(rowsOf(now), expected);
                window->closeWindow();
            }
        }
    }

    void openedFromMenu_data() { addBackendRows(); }

    // The seven windows open by form number (the two without a menu row once
    // one exists), and a double-click on a receipt number shows that receipt.
    void openedFromMenu()
    {
        QFETCH(QString, backend);
        ReportWorld world(backend);
        // The two product reports get menu rows before opening by form number.
        exec("insert into forminfo (formno,name,funcno,menu_order,imgindex) values ('frmcpRKMXHZB','产品入库明细(汇总)报表','02','02-09',0)");
        exec("insert into forminfo (formno,name,funcno,menu_order,imgindex) values ('frmcpXSMXHZB','产品销售明细(汇总)报表','04','04-09',0)");
        // Permissions are copied from frmreportrk for frmcpRKMXHZB.
        exec("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,pother1,pother2,pother3,flag) "
             "select groupno,'frmcpRKMXHZB',ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,pother1,pother2,pother3,flag "
             "from yhqxb where formno='frmreportrk'");
        const QStringList forms = {"frmreportxs", "frmreportrk", "frmreportdb", "frmcpRKMXHZB",
                                   "frmcpXSMXHZB", "frmXSLRMXHZB", "frmXSFKTJMXHZB"};
        for (const QString &form : forms) {
            TfrmBase *window = world.app.openForm(form);
            QVERIFY2(window && window->inherits("vestra::TReportQueryForm"), qPrintable(form));
            // Every window opens on kind 0, and opening shows no message.
            QCOMPARE(static_cast<TReportQueryForm *>(window)->reportKind(), 0);
        }
        QVERIFY(world.app.messages().shown().isEmpty());

        auto *receipts = world.app.findWindow<Tfrmreportrk>("frmreportrk");
        VESTRA_TRY(search(receipts, 3));
        QString shownNumber;
        // The modal handler reads the receipt number from the dialog's MastData dataset, then
        // rejects the dialog so the test continues.
        world.app.messages().onModal([&](QDialog &dialog) {
            if (auto *data = dialog.findChild<db::DataSet *>("MastData"))
                shownNumber = data->fieldByName("rkdh")->asString();
            dialog.reject();
        });
        // locate is given FieldCaption of rkdh as its field name.
        QVERIFY(receipts->MasterQuery->locate(FieldCaption("rkdh"), QString("202401080001")));
        receipts->DGmasterDBTableView1DblClick();
        // The double-click opens exactly one modal, showing the located receipt.
        QCOMPARE(world.app.messages().modalRuns().size(), 1);
        QCOMPARE(shownNumber, QString("202401080001"));
    }
};

QTEST_MAIN(TestReportQueries)
#include "tst_reportqueries.moc"
