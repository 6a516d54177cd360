// The price right on every backend: a clerk without it opens every window the
// program registers on a small shop (receipts, sales, a transfer, an
// adjustment, stock, a costed month, a month-end and a closing run), runs each
// search of each report kind, exports what can be exported, prints the
// documents, and no purchase or cost price, cost amount, stock value, profit or
// margin shows anywhere: grid cells, footers, charts, boxes, the exported
// workbooks read back, the printed PDFs read back as text. The administrator,
// doing the same, sees them, and sees no more rows than the clerk; a profit
// report and the sale's profit dialog tell the clerk why they stay empty.
// Then the rules themselves: the classification of columns, and a print
// template designed to show prices without asking for the right.
#include "common/exportgrid.h"
#include "common/pricerights.h"
#include "common/runtime.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "framework/ufrmorderquery.h"
#include "framework/ufrmsingle.h"
#include "platform/db/decimal.h"
#include "platform/forms/formhost.h"
#include "platform/sheet/sheetreader.h"
#include "platform/widgets/dbgrid.h"
#include "priceshop.h"
#include "printdata.h"
#include "reports/reportchart.h"
#include "reports/reportkinds.h"
#include "reports/ufrmfrpreport.h"
#include "tests/support/appfixture.h"
#include "tests/support/testdb.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace vestra;
using namespace vestra::test;

namespace {

// The guarded figures (see addPriceShop): anywhere but in the documents.
const QList<double> GuardedFigures = {13.57,  24.68,  135.70, 123.40, 259.10, 40.71,  49.36,  90.07,  135.69,
                                      133.24, 268.93, 81.42,  74.04,  155.46, 94.99,  27.14,  0.7692, 0.7297,
                                      0.7491, 169.03, 108.56, 149.27};
// On the documents themselves every price and amount is guarded.
const QList<double> DocumentFigures = {58.80, 91.30, 176.40, 182.60, 359.00, 73.50, 101.40};

// The numbers a text shows ("1,234.56" reads 1234.56).
QList<double> numbersIn(const QString &text)
{
    // A match starts at a digit and may hold commas and one decimal part, so letters or a sign
    // before it are not part of the number: "A100 at 2.50" gives 100 and 2.5, and "-13.57" gives
    // 13.57.
    static const QRegularExpression number(QStringLiteral("\\d[\\d,]*(\\.\\d+)?"));
    QList<double> numbers;
    // globalMatch walks the text left to right without overlaps, so the list keeps the order in
    // which the numbers appear.
    for (auto it = number.globalMatch(text); it.hasNext();) {
        bool ok = false;
        // Commas are dropped before the conversion, so a run such as "1,2,3" reads 123; runs that
        // fail to convert are skipped.
        const double value = it.next().captured().remove(QLatin1Char(',')).toDouble(&ok);
        if (ok)
            numbers << value;
    }
    return numbers;
}

// The first figure of the list the text shows, or -1.
double figureIn(const QString &text, const QList<double> &figures)
{
    // The tolerance of 0.005 lets a figure match however it is rounded when shown: "135.7" and
    // "135.70" both match 135.70, and "0.77" matches 0.7692 (a difference of 0.0008). Numbers are
    // tried in text order, and each number against the figures in list order.
    for (const double value : numbersIn(text))
        for (const double figure : figures)
            if (std::abs(value - figure) < 0.005)
                return figure;
    // Every figure in both lists is positive, so callers can test the result with >= 0.
    return -1;
}

// What a user saw of one window.
struct Seen {
    // Each entry starts with where it was seen ("open", "kind 2", "profit dialog", "print"), so a
    // failure message shows the origin of the text.
    QStringList texts; // "where: text"
    // Summed over every collection made for one class (on opening and after each search), so the
    // clerk's and the administrator's totals come from the same sequence of searches and can be
    // compared.
    int rows = 0;      // grid rows, all grids, all searches
    // Set by sweep when PriceRightMissingMessage appeared while this class's window was being
    // swept.
    bool toldNoRight = false;
};

// Gathers what a user could read in one window: the title, footer and cells of each grid column
// that is not hidden, non-empty line edits, labels, and chart titles and bars. Visibility is
// judged with isVisibleTo(window), so a child counts if it would show with the window, whether or
// not the window is on screen yet.
void collectWindow(QWidget *window, const QString &where, Seen &seen)
{
    // A grid that is hidden relative to the window adds neither rows nor texts.
    for (widgets::DBGrid *grid : window->findChildren<widgets::DBGrid *>()) {
        if (!grid->isVisibleTo(window))
            continue;
        const QAbstractItemModel *model = grid->model();
        // All rows are counted, including those beyond the 200 whose cells are read below.
        seen.rows += model->rowCount();
        for (int column = 0; column < model->columnCount(); ++column) {
            // A hidden column is skipped: hiding the column is one accepted way of keeping a
            // figure out of sight.
            if (grid->isColumnHidden(column))
                continue;
            const QString caption = model->headerData(column, Qt::Horizontal).toString();
            seen.texts << where + QStringLiteral(" title: ") + caption;
            // Footers are read as well, since a column's total can show a guarded figure even when
            // the cells do not.
            seen.texts << where + QStringLiteral(" footer ") + caption + QStringLiteral(": ") + grid->footerText(column);
            // At most the first 200 rows of each grid are read, which keeps the collected text
            // bounded on large grids.
            for (int row = 0; row < std::min(model->rowCount(), 200); ++row)
                seen.texts << where + QStringLiteral(" cell ") + caption + QStringLiteral(": ")
                                  + model->index(row, column).data().toString();
        }
    }
    // The box's objectName is recorded so a leak report says which box showed the figure.
    for (QLineEdit *box : window->findChildren<QLineEdit *>())
        if (box->isVisibleTo(window) && !box->text().isEmpty())
            seen.texts << where + QStringLiteral(" box ") + box->objectName() + QStringLiteral(": ") + box->text();
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisibleTo(window) && !label->text().isEmpty())
            seen.texts << where + QStringLiteral(" label: ") + label->text();
    for (ReportChart *chart : window->findChildren<ReportChart *>()) {
        if (!chart->isVisibleTo(window))
            continue;
        // Each bar's value is written with four decimals, so a ratio such as 0.7692 survives the
        // formatting and numbersIn reads it back.
        seen.texts << where + QStringLiteral(" chart: ") + chart->title();
        for (const ChartBar &bar : chart->bars())
            seen.texts << where + QStringLiteral(" bar ") + bar.label + QStringLiteral(": ")
                              + QString::number(bar.value.toDouble(), 'f', 4);
    }
}

// Clicks each visible, enabled button whose caption contains 导出, takes the written workbook's path
// from the OpenExportedFile hook instead of opening it, reads the sheet back with ReadSheet,
// records every valid cell and deletes the file.
void collectExport(QWidget *window, const QString &where, Seen &seen)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || !button->isEnabled() || !button->text().contains(QStringLiteral("导出")))
            continue;
        QString exported;
        // The hook is replaced before each click so the path belongs to this button; if it stays
        // empty after the click, nothing was exported and the button is skipped.
        OpenExportedFile = [&exported](const QString &path) { exported = path; };
        forms::runGuarded([button] { button->click(); });
        AppFixture::processEvents();
        if (exported.isEmpty())
            continue;
        const sheet::SheetData sheet = sheet::ReadSheet(exported);
        QFile::remove(exported);
        for (const QVariantList &row : sheet.rows)
            for (const QVariant &cell : row)
                if (cell.isValid())
                    seen.texts << where + QStringLiteral(" export: ")
                                      + (cell.typeId() == QMetaType::Double ? QString::number(cell.toDouble(), 'f', 4)
                                                                            : cell.toString());
    }
}

// Dates wide enough for every document of the shop.
void widenDates(QWidget *window)
{
    // Names ending in ZZ, JS or 2 are the end of a range and get 2099-12-31; every other Date name
    // gets 2000-01-01. For example, DateKS gets 2000-01-01 and DateEdt2 gets 2099-12-31.
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        const QString name = box->objectName();
        // A range's ends (DateKS/DateZZ, DateEdt1/DateEdt2), not a single
        // date that must match (the closing date cxDateEdit1).
        if (!name.startsWith(QLatin1String("Date")))
            continue;
        const bool end = name.endsWith(QLatin1String("ZZ")) || name.endsWith(QLatin1String("JS")) || name.endsWith(QLatin1Char('2'));
        box->setText(end ? QStringLiteral("2099-12-31") : QStringLiteral("2000-01-01"));
    }
    // Date editors follow the same naming rule as the line edits above.
    for (QDateEdit *box : window->findChildren<QDateEdit *>()) {
        const QString name = box->objectName();
        if (!name.startsWith(QLatin1String("Date")))
            continue;
        const bool end = name.endsWith(QLatin1String("ZZ")) || name.endsWith(QLatin1String("JS")) || name.endsWith(QLatin1Char('2'));
        box->setDate(end ? QDate(2099, 12, 31) : QDate(2000, 1, 1));
    }
}

// Deletes every MDI subwindow and every top-level TfrmBase. The next class's findChildren calls
// and message counts then see nothing left over from the previous window. Processing events
// afterwards lets deferred work from the deletions finish first.
void closeEverything()
{
    if (QMdiArea *area = forms::MainMdiArea())
        for (QMdiSubWindow *sub : area->subWindowList())
            delete sub;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmBase *>(widget))
            delete widget;
    AppFixture::processEvents();
}

// The documents and the print kinds of their windows.
const QList<std::pair<QString, QString>> PrintedDocuments = {{QStringLiteral("frmrkd"), QStringLiteral("202401030001")},
                                                             {QStringLiteral("frmxsd"), QStringLiteral("202401050001")},
                                                             {QStringLiteral("frmdbd"), QStringLiteral("202401080001")},
                                                             {QStringLiteral("frmkctzd"), QStringLiteral("202401090001")}};

// The comparison ignores letter case and adds a leading T, so both "Tfrmrkd" and "TfrmKCTZD" match
// their print kinds "frmrkd" and "frmkctzd".
bool isDocumentWindow(const QString &className)
{
    for (const auto &[kind, number] : PrintedDocuments)
        if (className.compare(QLatin1Char('T') + kind, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Opens every registered window as the signed-in user, runs each search
// (each report kind), exports, prints the documents and opens the sale's
// profit dialog; what was shown, per window class.
void sweep(AppFixture &app, bool price, QMap<QString, Seen> &seenBy)
{
    // An entry is created in seenBy before the form is built, so every registered class has a key
    // even if its construction fails. That empty entry has no texts and zero rows.
    for (const QString &className : RegisteredFormClasses()) {
        Seen &seen = seenBy[className];
        // Only messages shown after this index are checked for toldNoRight, so a message left by
        // an earlier class is not charged to this one.
        const qsizetype before = app.messages().shown().size();
        TfrmBase *form = nullptr;
        // A factory that fails or returns null leaves form null, and that class is skipped.
        forms::runGuarded([&] { form = FindFormClass(className)(nullptr); });
        if (!form)
            continue;
        // A QPointer becomes null if a click closes the window, which ends the search loop and the
        // later steps for this class.
        QPointer<TfrmBase> window = form;
        forms::ShowAsMdiChild(form);
        AppFixture::processEvents();
        // Dates are widened before the first collection and before any search, so each search
        // covers every document of the shop.
        widenDates(form);
        collectWindow(form, QStringLiteral("open"), seen);

        auto *search = form->findChild<QAbstractButton *>(QStringLiteral("BtnSearch"));
        // TfrmSingle forms are not searched even when they have a BtnSearch, and neither is a form
        // whose search button is disabled.
        const bool searches = search && !qobject_cast<TfrmSingle *>(form) && search->isEnabled();
        auto *kinds = form->findChild<QComboBox *>(QStringLiteral("CBreporttype"));
        // A form without a report-type combo is searched once, with kind 0.
        const int kindCount = kinds ? kinds->count() : 1;
        for (int kind = 0; searches && kind < kindCount && window; ++kind) {
            if (kinds)
                kinds->setCurrentIndex(kind);
            forms::runGuarded([search] { search->click(); });
            AppFixture::processEvents();
            const QString where = QStringLiteral("kind %1").arg(kind);
            collectWindow(form, where, seen);
            collectExport(form, where, seen);
        }
        // A form that is not searched still has its export buttons tried once, against what it
        // shows on opening.
        if (window && !searches)
            collectExport(form, QStringLiteral("open"), seen);

        // A modal driver is registered only when the user has the price right, so a dialog opening
        // for the clerk would have no driver; shown must then stay false. pendingDrivers of 0
        // confirms that the administrator's driver was used.
        if (window && className == QLatin1String("Tfrmxsd")) {
            // Without the right the dialog does not open at all.
            bool shown = false;
            if (price)
                app.messages().onModal([&](QDialog &dialog) {
                    shown = true;
                    collectWindow(&dialog, QStringLiteral("profit dialog"), seen);
                });
            QVERIFY(AppFixture::clickButton(form, QStringLiteral("cxButton1")));
            AppFixture::processEvents();
            QCOMPARE(shown, price);
            QCOMPARE(app.messages().pendingDrivers(), 0);
        }
        // Each document window is also printed with the user's price right, and the PDF's text
        // pages are added to what the user saw. Templates are installed again before each print.
        for (const auto &[kind, number] : PrintedDocuments) {
            if (className.compare(QLatin1Char('T') + kind, Qt::CaseInsensitive) != 0)
                continue;
            installTemplates();
            const QString pdf = QDir::temp().filePath(QStringLiteral("vestra_pricerights.pdf"));
            QVERIFY(printDocument(app, kind, number, false, price, [&](TfrmFRPreport &preview) { QVERIFY(preview.SavePdf(pdf)); }));
            const QStringList pages = pdfPages(pdf);
            QVERIFY2(!pages.isEmpty(), qPrintable(className));
            for (const QString &page : pages)
                seen.texts << QStringLiteral("print: ") + page;
            QFile::remove(pdf);
        }
        // Any PriceRightMissingMessage shown during this class's turn marks the window as having
        // explained why it stays empty.
        for (qsizetype i = before; i < app.messages().shown().size(); ++i)
            if (app.messages().shown().at(i).text == PriceRightMissingMessage)
                seen.toldNoRight = true;
        // Windows are closed before the next class is opened.
        closeEverything();
    }
}

// For a document window, the document's prices and amounts are guarded as well; other windows are
// checked only against GuardedFigures. Returns a description of the first hit, with the text cut
// to 200 characters, or an empty string.
QString guardedIn(const QString &className, const Seen &seen)
{
    const QList<double> figures = isDocumentWindow(className) ? GuardedFigures + DocumentFigures : GuardedFigures;
    for (const QString &text : seen.texts)
        if (const double figure = figureIn(text, figures); figure >= 0)
            return QStringLiteral("%1 shows %2 in \"%3\"").arg(className).arg(figure).arg(text.left(200));
    return {};
}

} // namespace

class tst_PriceRights : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Test mode sends QStandardPaths' writable locations to test folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void everyWindowHidesGuardedMoney_data() { addBackendRows(); }
    void everyWindowHidesGuardedMoney();
    void classification_data();
    void classification();
    void printHidesPricesWhateverTheTemplate_data() { addBackendRows(); }
    void printHidesPricesWhateverTheTemplate();
};

// The administrator sweeps first and the clerk second, on the same shop with every window granted,
// so the two sets of sightings differ only by the price right.
void tst_PriceRights::everyWindowHidesGuardedMoney()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addPriceShop();
    grantEveryWindow();

    QMap<QString, Seen> admin, clerk;
    app.signInAs(QStringLiteral("admin"));
    sweep(app, true, admin);
    // A QVERIFY that fails inside sweep returns only from sweep, so the test checks for failure
    // here and stops.
    if (QTest::currentTestFailed())
        return;
    app.signInAs(QStringLiteral("U01"));
    sweep(app, false, clerk);
    if (QTest::currentTestFailed())
        return;

    // The administrator sees the guarded money in the windows made for it.
    const QStringList costWindows = {
        QStringLiteral("Tfrmcpkccx"),   QStringLiteral("TfrmXSLRMXHZB"), QStringLiteral("Tfrmreportxs"),
        QStringLiteral("Tfrmreportrk"), QStringLiteral("Tfrmreportdb"),  QStringLiteral("Tfrmckjz"),
        QStringLiteral("TfrmJZZQCX"),   QStringLiteral("TfrmRptCPYKC"),  QStringLiteral("TfrmCPRKCBJWH"),
        QStringLiteral("TfrmRptCPCBJLSCX"), QStringLiteral("TfrmKCTZD"), QStringLiteral("Tfrmxsd"),
        QStringLiteral("Tfrmrkd"),      QStringLiteral("Tfrmdbd"),       QStringLiteral("Tfrmcxgn"),
        QStringLiteral("TfrmCPCBJS"),   QStringLiteral("TfrmcpRKMXHZB")};
    // Checking that the administrator sees guarded money in these windows shows that the figures
    // are present, so their absence for the clerk means they were hidden, not that there was no
    // data.
    for (const QString &window : costWindows) {
        QVERIFY2(admin.contains(window), qPrintable(window + QStringLiteral(" is not registered")));
        QVERIFY2(!guardedIn(window, admin.value(window)).isEmpty(),
                 qPrintable(window + QStringLiteral(": the administrator sees no guarded money in\n")
                            + admin.value(window).texts.mid(0, 60).join(QLatin1Char('\n'))));
    }

    // Every class the clerk swept must show no guarded figure. The administrator must never get
    // the missing-right message, and row totals must match unless the clerk was told the report is
    // meaningless without the right.
    for (auto it = clerk.cbegin(); it != clerk.cend(); ++it) {
        const QString &window = it.key();
        const Seen &seen = it.value();
        const QString leak = guardedIn(window, seen);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
        QVERIFY2(!admin.value(window).toldNoRight, qPrintable(window));
        // Hiding money hides no rows; a report that would be meaningless says so.
        if (!seen.toldNoRight)
            QVERIFY2(seen.rows == admin.value(window).rows,
                     qPrintable(QStringLiteral("%1: %2 rows, the administrator %3")
                                    .arg(window)
                                    .arg(seen.rows)
                                    .arg(admin.value(window).rows)));
    }
    // A profit report and the sale's profit dialog without the profit.
    QVERIFY(clerk.value(QStringLiteral("TfrmXSLRMXHZB")).toldNoRight);
    QVERIFY(clerk.value(QStringLiteral("Tfrmxsd")).toldNoRight);
    // The sales themselves stay in the sales report.
    QVERIFY(figureIn(clerk.value(QStringLiteral("Tfrmreportxs")).texts.join(QLatin1Char('\n')), {176.40}) >= 0);
}

// Each row gives a column's name, caption, statement and decimal flag, with the class
// ClassifyMoney must return. The same caption can classify differently by statement: 金额 in the
// receipt report is Cost, while the 销售价 alias in the sales report is None.
void tst_PriceRights::classification_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<int>("expected");

    // The enum values are stored as ints so the data column and the comparison share one plain
    // type.
    const int none = int(GuardedMoney::None), cost = int(GuardedMoney::Cost), profit = int(GuardedMoney::Profit);
    const QString sales = QStringLiteral("select xsdh,dj,je,cbj from xsdcb where xsdh=:xsdh");
    const QString salesReport = QStringLiteral("SELECT M.DJRQ AS 日期,D.DJ AS 销售价 FROM XSDCB D LEFT OUTER JOIN XSDZB M ON M.XSDH=D.XSDH");
    const QString receiptReport = QStringLiteral("SELECT D.RKDH AS 入库单号,SUM(D.SL) AS 数量,SUM(JE) AS 金额 FROM RKDCB D");
    const QString closing = QStringLiteral("select * from jzzqbcb where jzdh=:jzdh");
    QTest::newRow("document line price") << "dj" << "销售单价" << sales << true << cost;
    QTest::newRow("document line amount") << "je" << "金额" << sales << true << cost;
    QTest::newRow("document line cost") << "cbj" << "成本价" << sales << true << cost;
    QTest::newRow("document line quantity") << "sl" << "数量" << sales << true << none;
    QTest::newRow("sales price in a report") << "销售价" << "销售价" << salesReport << true << none;
    QTest::newRow("sales amount in a report") << "xsje" << "销售额" << salesReport << true << none;
    QTest::newRow("cost by caption anywhere") << "成本价" << "成本价" << salesReport << true << cost;
    QTest::newRow("profit by alias") << "xslr" << "" << QString() << true << profit;
    QTest::newRow("margin by caption") << "毛利率" << "毛利率" << QString() << true << profit;
    QTest::newRow("stock value alias") << "cxqhje" << "" << QString() << true << cost;
    QTest::newRow("receipt amount in a report") << "金额" << "金额" << receiptReport << true << cost;
    QTest::newRow("receipt quantity in a report") << "数量" << "数量" << receiptReport << true << none;
    // A non-decimal column of a guarded table, such as a receipt number or an item code, is
    // expected to be None.
    QTest::newRow("receipt number") << "入库单号" << "入库单号" << receiptReport << false << none;
    QTest::newRow("closing amount") << "bqxsje" << "本期销售金额" << closing << true << cost;
    QTest::newRow("closing quantity") << "qmkcsl" << "期末数量" << closing << true << none;
    QTest::newRow("closing item") << "item" << "货号" << closing << false << none;
    QTest::newRow("printed price") << "单价" << "单价" << QStringLiteral("select xsdh as 销售单号,dj as 单价 from xsdcb D") << true
                                    << cost;
    QTest::newRow("printed header total") << "总金额" << "总金额"
                                          << QStringLiteral("select M.xsdh as 销售单号,(select sum(je) from xsdcb) as 总金额 from xsdzb M")
                                          << true << cost;
    // The product archive's retail price is expected to be None, unlike a document line's price.
    QTest::newRow("retail price of the product archive") << "lsj" << "零售价" << QStringLiteral("select * from cpda") << true << none;
}

void tst_PriceRights::classification()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, statement);
    QFETCH(bool, decimal);
    QFETCH(int, expected);
    AppFixture app(QStringLiteral("sqlite")); // the dictionary's captions
    // The column is passed as an aggregate of name, caption, statement and decimal flag, in the
    // order the data columns are declared.
    QCOMPARE(int(ClassifyMoney({name, caption, statement, decimal})), expected);
}

// A template designed to show the prices whatever the right (its cells ask
// nothing of VIEWDJ) still prints none for a user without the right.
void tst_PriceRights::printHidesPricesWhateverTheTemplate()
{
    // The test edits the installed frmxsd template so that its cells no longer depend on VIEWDJ,
    // then prints the same sale with and without the right.
    QFETCH(QString, backend);
    AppFixture app(backend);
    addPriceShop();
    installTemplates();
    const QString path = FindReportTemplate(ReportTemplateFileName(QStringLiteral("frmxsd")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // Requiring the marker first keeps the test from passing trivially on a template that never
    // had the condition.
    QVERIFY(text.contains("\"visibleIf\": \"VIEWDJ\""));
    // QByteArray::replace changes every occurrence, so no cell keeps its VIEWDJ condition.
    text.replace("\"visibleIf\": \"VIEWDJ\"", "\"visibleIf\": \"\"");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    const QString pdf = QDir::temp().filePath(QStringLiteral("vestra_pricerights_template.pdf"));
    // A100 must print both times, which shows the document was printed; the document figures must
    // appear only for the user who has the right.
    for (const bool price : {true, false}) {
        QVERIFY(printDocument(app, QStringLiteral("frmxsd"), QStringLiteral("202401050001"), false, price,
                              [&](TfrmFRPreport &preview) { QVERIFY(preview.SavePdf(pdf)); }));
        const QString printed = pdfPages(pdf).join(QLatin1Char('\n'));
        QVERIFY(printed.contains(QStringLiteral("A100")));
        QCOMPARE(figureIn(printed, DocumentFigures) >= 0, price);
        QFile::remove(pdf);
    }
}

QTEST_MAIN(tst_PriceRights)
#include "tst_pricerights.moc"
