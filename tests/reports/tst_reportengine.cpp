// The report engine without a database: how rows are laid out over pages
// (the summary only on the last page, a page of its own when it no longer
// fits), page sums, page numbering, hidden cells, value formats, and the
// template file format (shipped templates read back unchanged, files of
// another kind or a later version refused).
#include "platform/report/reportengine.h"

#include <QDir>
#include <QTest>

using namespace vestra;
using namespace vestra::report;

namespace {

// A read-only data source over fixed rows. hasField and value both match field names without
// regard to case. value scans the field list for the column index and returns an invalid QVariant
// when no name matches. The row index must lie within the rows given.
class ListSource : public ReportDataSource {
public:
    ListSource(QStringList fields, QList<QVariantList> rows) : m_fields(std::move(fields)), m_rows(std::move(rows)) {}
    int rowCount() const override { return int(m_rows.size()); }
    bool hasField(const QString &field) const override { return m_fields.contains(field, Qt::CaseInsensitive); }
    QVariant value(int row, const QString &field) const override
    {
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
                return m_rows.at(row).at(i);
        return {};
    }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
};

// Every cell is 40 × 5 mm at the top of its band. Only the left edge, the format and the
// visibility expression vary, and the empty defaults give no format and no condition.
Cell textCell(const QString &text, double x = 0, const QString &format = {}, const QString &visibleIf = {})
{
    Cell cell;
    cell.rect = QRectF(x, 0, 40, 5);
    cell.text = text;
    cell.format = format;
    cell.visibleIf = visibleIf;
    return cell;
}

// A4 with 12 mm margins: 297 - 24 - 20 (header) - 10 (footer) = 243 mm, 24 rows of 10 mm.
ReportTemplate smallTemplate()
{
    ReportTemplate t;
    t.page.margins = QMarginsF(12, 12, 12, 12);
    // The header is the first text on each page, which pagesAndSums checks; it reads the one row
    // of the dataset named Mast.
    t.bands.append(Band{BandKind::PageHeader, 20, {}, {textCell(QStringLiteral("单号 [Mast.no]"))}});
    // One 10 mm band per Lines row. The price cell is formatted 0.00 and appears only while the
    // VIEWDJ variable answers true.
    t.bands.append(Band{BandKind::MasterData, 10, QStringLiteral("Lines"),
                        {textCell(QStringLiteral("row [Lines.n]")), textCell(QStringLiteral("[Lines.price]"), 50, QStringLiteral("0.00"), QStringLiteral("VIEWDJ"))}});
    // 15 mm of summary against the 3 mm left after 24 rows is what pushes the summary onto a page
    // of its own in the page-full cases.
    t.bands.append(Band{BandKind::Summary, 15, {}, {textCell(QStringLiteral("合计 [SUM(Lines.n)]"))}});
    // The footer's SUM is expected per page (小计), while the summary's SUM covers every row (合计).
    // The second cell numbers the pages.
    t.bands.append(Band{BandKind::PageFooter, 10, {},
                        {textCell(QStringLiteral("小计 [SUM(Lines.n)]")), textCell(QStringLiteral("第 [PAGE#] 页 共 [TOTALPAGES] 页"), 50)}});
    return t;
}

// Row i holds n = i and price 9.5. The n values on a page therefore sum to a known figure, and
// every shown price reads 9.50.
QList<QVariantList> numberedRows(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({i, 9.5});
    return rows;
}

} // namespace

class tst_ReportEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesAndSums_data();
    void pagesAndSums();
    void hiddenCellsAndExpressions();
    void hiddenColumnsCloseUp();
    void formats_data();
    void formats();
    void shippedTemplatesReadBack();
    void refusedFiles_data();
    void refusedFiles();
};

void tst_ReportEngine::pagesAndSums_data()
{
    // Each case gives the Lines row count and the expected rows on each page; the list's size is
    // the page count. For example, 22 rows take 220 mm, and the 15 mm summary brings the page to
    // 235 of 243. With 23 rows (230 mm) the summary would need 245 mm, so it goes alone onto a
    // second page with no rows. 25 rows fill one page with 24 and leave 1 beside the summary.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");
    // No rows still makes one page, holding the header, the footer and a summary of 0.
    QTest::newRow("no rows") << 0 << QList<int>{0};
    QTest::newRow("summary fits") << 22 << QList<int>{22};
    QTest::newRow("summary misses by 2 mm") << 23 << QList<int>{23, 0};
    QTest::newRow("page full") << 24 << QList<int>{24, 0};
    QTest::newRow("one row over") << 25 << QList<int>{24, 1};
    QTest::newRow("three pages") << 60 << QList<int>{24, 24, 12};
}

void tst_ReportEngine::pagesAndSums()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);
    const ListSource master({QStringLiteral("no")}, {{QStringLiteral("XS0001")}});
    const ListSource lines({QStringLiteral("n"), QStringLiteral("price")}, numberedRows(rows));
    ReportInput input;
    // The dataset names differ in letter case from the template's Mast and Lines, so the lookup is
    // expected to ignore case.
    input.dataSets = {{QStringLiteral("mast"), &master}, {QStringLiteral("LINES"), &lines}};
    // Only VIEWDJ gets an answer, and that answer is true, so the price cells appear on every row.
    input.variable = [](const QString &name) { return name == QLatin1String("VIEWDJ") ? QVariant(true) : QVariant(); };
    const PreparedReport report = prepareReport(smallTemplate(), input);

    QCOMPARE(report.pageCount(), rowsPerPage.size());
    // row counts Lines rows across all pages, so the final comparison proves that no row was lost
    // or printed twice.
    int row = 0;
    for (int p = 0; p < report.pageCount(); ++p) {
        const QStringList texts = report.pageTexts(p);
        // The header comes first on every page, including a page that holds only the summary.
        QCOMPARE(texts.first(), QStringLiteral("单号 XS0001"));
        int pageSum = 0;
        for (int i = 0; i < rowsPerPage.at(p); ++i) {
            ++row;
            QVERIFY2(texts.contains(QStringLiteral("row %1").arg(row)), qPrintable(texts.join(QLatin1Char('|'))));
            pageSum += row;
        }
        // Exactly one 9.50 per row on the page, so the price cell repeats with its row and nowhere
        // else.
        QCOMPARE(texts.count(QStringLiteral("9.50")), rowsPerPage.at(p));
        // The footer sums only this page's rows; a page holding only the summary shows 小计 0.
        QVERIFY(texts.contains(QStringLiteral("小计 %1").arg(pageSum)));
        QVERIFY(texts.contains(QStringLiteral("第 %1 页 共 %2 页").arg(p + 1).arg(report.pageCount())));
        const bool last = p == report.pageCount() - 1;
        // The grand total appears on the last page and on no other: for example, 25 rows give 25 ×
        // 26 / 2 = 325.
        QCOMPARE(texts.contains(QStringLiteral("合计 %1").arg(rows * (rows + 1) / 2)), last);
    }
    QCOMPARE(row, rows);
}

void tst_ReportEngine::hiddenCellsAndExpressions()
{
    ReportTemplate t;
    t.bands.append(Band{BandKind::PageHeader, 30, {},
                        {textCell(QStringLiteral("价 [Mast.price]"), 0, QStringLiteral("0.00"), QStringLiteral("VIEWDJ")),
                         textCell(QStringLiteral("无价"), 0, {}, QStringLiteral("not VIEWDJ")),
                         textCell(QStringLiteral("[Nothing.here] [Mast.missing]|[TOTALPAGES]|[DATE] [TIME]"))}});
    const ListSource master({QStringLiteral("price")}, {{12.5}});
    ReportInput input;
    input.dataSets = {{QStringLiteral("Mast"), &master}};
    // A fixed print time makes the DATE and TIME expansion predictable.
    input.printTime = QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7));
    // An unknown dataset reference stays as written. An unknown field of a known dataset becomes
    // empty, which is the space before the first bar. TOTALPAGES is 1, and DATE and TIME give an
    // ISO date and a time to the second.
    const QString others = QStringLiteral("[Nothing.here] |1|2026-12-13 09:05:07");

    struct Case {
        QVariant viewdj;
        QStringList expected;
    };
    // Hidden cells are missing from pageTexts altogether, so each case expects two texts. The text
    // False counts as false, like the boolean.
    const Case cases[] = {{true, {QStringLiteral("价 12.50"), others}},
                          {false, {QStringLiteral("无价"), others}},
                          {QStringLiteral("False"), {QStringLiteral("无价"), others}},
                          // Nobody answers: prices stay hidden.
                          {QVariant(), {QStringLiteral("无价"), others}}};
    for (const Case &c : cases) {
        // The lambda captures c by reference and is rebuilt for each case, so each run sees that
        // case's answer.
        input.variable = [&](const QString &name) { return name == QLatin1String("VIEWDJ") ? c.viewdj : QVariant(); };
        QCOMPARE(prepareReport(t, input).pageTexts(0), c.expected);
    }
}

void tst_ReportEngine::hiddenColumnsCloseUp()
{
    // 序号 | 单价 (price, collapses) | 数量 on one line, a remark on the next.
    const auto cell = [](const QString &text, QRectF rect, bool price) {
        Cell c = textCell(text);
        c.rect = rect;
        // Every cell may close up, but only the price cell ever hides.
        c.collapse = true;
        if (price)
            c.visibleIf = QStringLiteral("VIEWDJ");
        return c;
    };
    ReportTemplate t;
    // The 10 mm margins put a cell's page position at 10 plus its x.
    t.page.margins = QMarginsF(10, 10, 10, 10);
    t.bands.append(Band{BandKind::PageHeader, 20, {},
                        {cell(QStringLiteral("序号"), QRectF(0, 0, 10, 5), false), cell(QStringLiteral("单价"), QRectF(10, 0, 15, 5), true),
                         cell(QStringLiteral("数量"), QRectF(25, 0, 10, 5), false), cell(QStringLiteral("备注"), QRectF(25, 5, 10, 5), false)}});
    for (const bool price : {true, false}) {
        ReportInput input;
        input.variable = [price](const QString &) { return QVariant(price); };
        const PreparedReport report = prepareReport(t, input);
        QHash<QString, double> left;
        for (const PageItem &item : report.pages.at(0).items)
            left.insert(item.text, item.rect.left());
        // With the price shown, 数量 sits at 10 + 25 = 35. Hidden, the 15 mm width of the price cell
        // closes up and 数量 moves to 20.
        QCOMPARE(left.value(QStringLiteral("数量")), price ? 35.0 : 20.0);
        QCOMPARE(left.value(QStringLiteral("备注")), 35.0); // another line: stays
        // A hidden cell leaves no page item at all.
        QCOMPARE(left.contains(QStringLiteral("单价")), price);
    }
}

void tst_ReportEngine::formats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // A whole real value with no format prints without decimals.
    QTest::newRow("real quantity") << QVariant(3.0) << QString() << QStringLiteral("3");
    QTest::newRow("quantity 0.##") << QVariant(2.5) << QStringLiteral("0.##") << QStringLiteral("2.5");
    QTest::newRow("amount") << QVariant(12.5) << QStringLiteral("0.00") << QStringLiteral("12.50");
    QTest::newRow("numeric text") << QVariant(QStringLiteral("1234.5")) << QStringLiteral("#,##0.00") << QStringLiteral("1,234.50");
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet it rounds to 0.30.
    QTest::newRow("binary fraction") << QVariant(0.1 + 0.2) << QStringLiteral("0.00") << QStringLiteral("0.30");
    // A date-time at midnight prints as the date alone.
    QTest::newRow("date time midnight") << QVariant(QDateTime(QDate(2026, 12, 1), QTime(0, 0))) << QString() << QStringLiteral("2026-12-01");
    QTest::newRow("date text") << QVariant(QStringLiteral("2026-12-01 14:30:00")) << QStringLiteral("yyyy-MM-dd") << QStringLiteral("2026-12-01");
    // Trailing padding is trimmed.
    QTest::newRow("padded char") << QVariant(QStringLiteral("001   ")) << QString() << QStringLiteral("001");
    // A null value typed as Double formats to an empty string, not to 0.00.
    QTest::newRow("null") << QVariant(QMetaType(QMetaType::Double)) << QStringLiteral("0.00") << QString();
    // Text that is not a number passes through a number format unchanged.
    QTest::newRow("text under number format") << QVariant(QStringLiteral("不是数")) << QStringLiteral("0.00") << QStringLiteral("不是数");
}

void tst_ReportEngine::formats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(formatValue(value, format), expected);
}

void tst_ReportEngine::shippedTemplatesReadBack()
{
    // VESTRA_TEMPLATE_DIR must be defined when this test is built.
    const QDir shipped(QStringLiteral(VESTRA_TEMPLATE_DIR));
    const QStringList files = shipped.entryList({QStringLiteral("*.vrpt")}, QDir::Files);
    // Exactly five templates are expected, so an added or missing file fails here.
    QCOMPARE(files.size(), 5);
    for (const QString &file : files) {
        const ReportTemplate loaded = ReportTemplate::load(shipped.filePath(file));
        QVERIFY(loaded.band(BandKind::PageHeader) && loaded.band(BandKind::MasterData) && loaded.band(BandKind::PageFooter));
        QCOMPARE(loaded.band(BandKind::MasterData)->dataSet, QStringLiteral("ADODetail"));
        // The save-and-read round trip must give a template equal to the loaded one; the file name
        // is the failure message.
        QVERIFY2(ReportTemplate::fromJson(loaded.toJson()) == loaded, qPrintable(file));
    }
}

void tst_ReportEngine::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("json");
    // The explicit size of 14 keeps the bytes after the embedded zero bytes, which the
    // null-terminated constructor would drop.
    QTest::newRow("a FastReport file") << QByteArray("\x17\x00\x00\x00frf binary", 14);
    // Valid JSON without the format marker is still refused.
    QTest::newRow("other JSON") << QByteArray(R"({"bands": []})");
    QTest::newRow("later version") << QByteArray(R"({"format": "vestra-report", "version": 2, "bands": []})");
    QTest::newRow("unknown band") << QByteArray(R"({"format": "vestra-report", "version": 1, "bands": [{"kind": "groupHeader"}]})");
    QTest::newRow("bad frame") << QByteArray(R"({"format": "vestra-report", "version": 1, "bands": [{"kind": "summary", "cells": [{"frame": "x"}]}]})");
}

void tst_ReportEngine::refusedFiles()
{
    QFETCH(QByteArray, json);
    // Every case must throw TemplateError rather than return a template.
    QVERIFY_THROWS_EXCEPTION(TemplateError, ReportTemplate::fromJson(json));
}

QTEST_MAIN(tst_ReportEngine)
#include "tst_reportengine.moc"
