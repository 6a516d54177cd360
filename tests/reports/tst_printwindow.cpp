// The print window on every backend, with documents written straight into
// the tables: a receipt of 60 lines read back from its PDF (header, every
// line, page sums, page numbering), prices hidden without the price right,
// the designer button following the design right, templates found whatever
// the letter case of their names, a missing template, failing statements, a
// transfer's totals on its last page only, a partner code used as customer
// and supplier, the tool bar, the PDF button, and a designer round trip.
#include "common/programfolder.h"
#include "common/runtime.h"
#include "framework/documentprint.h"
#include "platform/report/reportpreview.h"
#include "printdata.h"
#include "reports/reportkinds.h"
#include "reports/ufrmfrpreport.h"
#include "reports/ufrmreportdesigner.h"
#include "tests/support/appfixture.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace vestra;
using namespace vestra::test;

namespace {

// One receipt number shared by the tests that print, break or inspect a receipt.
const QString Receipt = QStringLiteral("RK2026120001");

// Reads the preview's page-count label; the window is expected to have a child named LbPageCount.
QString pageCountOf(TfrmFRPreport &window)
{
    return window.findChild<QLabel *>(QStringLiteral("LbPageCount"))->text();
}

// Reads the text of the page-number box, which the tool bar's buttons and typed pages update.
QString pageBoxOf(TfrmFRPreport &window)
{
    return window.findChild<QLineEdit *>(QStringLiteral("Edit_page"))->text();
}

// Prints the document to a PDF while the window is shown and returns its pages.
QStringList printToPdf(AppFixture &app, const QString &kind, const QString &number, bool price, const QString &pdf)
{
    // If the callback never runs or SavePdf fails, the result is an empty list, so the caller's
    // page-count checks fail instead of reading a stale file; printDocument's own result is not
    // used.
    bool saved = false;
    printDocument(app, kind, number, false, price, [&](TfrmFRPreport &window) { saved = window.SavePdf(pdf); });
    return saved ? pdfPages(pdf) : QStringList();
}

// The sum of a column of lines [from, to] as the templates print it.
struct Sums {
    // Page subtotals are summed as db::Decimal, so a total such as 0.1 + 0.2 is compared exactly
    // with the printed text, with no binary floating-point drift.
    db::Decimal sl, je;
};

// Qt::LeftButton is the button that caused the event, and buttons is the state after it; on
// release the caller passes NoButton because no button is held any more. sendEvent delivers the
// event at once, so each step of a drag is handled before the next is sent.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class tst_PrintWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void receiptOfSixtyLines_data() { addBackendRows(); }
    void receiptOfSixtyLines();
    void templateLookup_data();
    void templateLookup();
    void failingStatement_data();
    void failingStatement();
    void transferTotalsOnLastPageOnly_data() { addBackendRows(); }
    void transferTotalsOnLastPageOnly();
    void partnerCodeOfBothKinds_data() { addBackendRows(); }
    void partnerCodeOfBothKinds();
    void toolBar_data() { addBackendRows(); }
    void toolBar();
    void designerRoundTrip_data() { addBackendRows(); }
    void designerRoundTrip();
    void shippedTemplatesSeedTheDataFolder();
};

void tst_PrintWindow::receiptOfSixtyLines()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // Masters for 60 lines are seeded before a 60-line receipt is written straight into the
    // tables.
    seedPrintMasters(60);
    insertDocument(QStringLiteral("frmrkd"), Receipt, 60);
    installTemplates();
    QTemporaryDir out;

    QString pageCount;
    // The flag starts true so that a false value shows the button was actually read as disabled.
    bool designEnabled = true;
    const QString pdf = out.filePath(QStringLiteral("rk.pdf"));
    // This receipt is printed with false as the fourth argument and true as the price argument;
    // designerRoundTrip passes true there and expects btnChangeReport to be enabled.
    QVERIFY(printDocument(app, QStringLiteral("frmrkd"), Receipt, false, true, [&](TfrmFRPreport &window) {
        pageCount = pageCountOf(window);
        designEnabled = window.findChild<QToolButton *>(QStringLiteral("btnChangeReport"))->isEnabled();
        QVERIFY(window.SavePdf(pdf));
    }));
    // A clean print shows no message at all.
    QCOMPARE(app.messages().texts(), QStringList());
    // 35 lines fit on a page under the receipt's header.
    QCOMPARE(pageCount, QStringLiteral("2"));
    QVERIFY(!designEnabled);

    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 2);
    db::Decimal totalSl, totalJe;
    for (int i = 1; i <= 60; ++i) {
        totalSl += printLine(i).sl;
        totalJe += printLine(i).je;
    }
    // Fields every page must repeat, including the document's totals, which are formatted like the
    // template: quantities as 0.## and amounts as 0.00.
    const QStringList header = {QStringLiteral("货品入库单"), QStringLiteral("入库单号：") + Receipt, QStringLiteral("仓库：总仓"),
                                QStringLiteral("厂商名称：华美服饰有限公司"), QStringLiteral("单据日期：2026-12-01"),
                                QStringLiteral("付款条件：记帐"), QStringLiteral("备注：备注 ") + Receipt,
                                QStringLiteral("总数量：") + db::formatDecimal(totalSl, QStringLiteral("0.##")),
                                QStringLiteral("总金额：") + db::formatDecimal(totalJe, QStringLiteral("0.00")), QStringLiteral("打印日期：")};
    // line is the number of the next expected receipt line and carries over from page to page.
    int line = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QString &page = pages.at(p);
        for (const QString &field : header)
            QVERIFY2(page.contains(field), qPrintable(QStringLiteral("page %1 lacks %2").arg(p + 1).arg(field)));
        QVERIFY(page.contains(QStringLiteral("第 %1 页 共 2 页").arg(p + 1)));
        // The lines of this page, in order, each on a text line of its own
        // with its quantity, price and amount.
        Sums sums;
        const QStringList textLines = page.split(QLatin1Char('\n'));
        for (const QString &textLine : textLines) {
            // line advances only when its item is found, so lines must appear in order. A line
            // that is missing or out of place stops the counter, and the check for 61 below then
            // fails.
            if (line > 60 || !textLine.contains(printLine(line).item))
                continue;
            const PrintLine expected = printLine(line);
            const QString row = QStringLiteral(" %1 件 藏青 XL %2 %3 %4 衬衫 华美服饰有限公司")
                                    .arg(QStringLiteral("男式纯棉衬衫 %1").arg(line, 4, 10, QLatin1Char('0')),
                                         db::formatDecimal(expected.sl, QStringLiteral("0.##")),
                                         db::formatDecimal(expected.dj, QStringLiteral("0.00")),
                                         db::formatDecimal(expected.je, QStringLiteral("0.00")));
            QVERIFY2(textLine.contains(QStringLiteral("%1 %2").arg(line).arg(expected.item)) && textLine.contains(row),
                     qPrintable(textLine));
            sums.sl += expected.sl;
            sums.je += expected.je;
            ++line;
        }
        QVERIFY2(page.contains(QStringLiteral("本页数量小计：") + db::formatDecimal(sums.sl, QStringLiteral("0.##"))), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("本页金额小计：") + db::formatDecimal(sums.je, QStringLiteral("0.00"))));
    }
    // 61 means all 60 lines were found, in order.
    QCOMPARE(line, 61);
    // Each item appears once across all pages, so no line is printed on two pages.
    for (int i = 1; i <= 60; ++i)
        QCOMPARE(pages.join(QString()).count(printLine(i).item), 1);

    // Without the price right: no unit price, amount, total amount or amount
    // subtotal, neither caption nor value.
    const QStringList noPrices = printToPdf(app, QStringLiteral("frmrkd"), Receipt, false, out.filePath(QStringLiteral("np.pdf")));
    QCOMPARE(noPrices.size(), 2);
    // Any digit, dot and two digits counts as a printed amount; a page without the price right
    // must contain none.
    static const QRegularExpression money(QStringLiteral("\\d\\.\\d\\d"));
    for (const QString &page : noPrices) {
        QVERIFY(page.contains(QStringLiteral("本页数量小计：")));
        // Each page must still carry one of these lines, so the page is not blank.
        QVERIFY(page.contains(printLine(1).item) || page.contains(printLine(60).item) || page.contains(printLine(30).item));
        for (const QString &absent : {QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("总金额")})
            QVERIFY2(!page.contains(absent), qPrintable(absent));
        QVERIFY2(!page.contains(money), qPrintable(page));
    }
}

// Each backend gets three rows: the template under its own name, a copy under an upper-case name,
// and no template at all.
void tst_PrintWindow::templateLookup_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName"); // the template's name on disk; empty: none
    QTest::addColumn<bool>("found");
    for (const QString &backend : testBackends()) {
        const QByteArray b = backend.toLatin1();
        QTest::addRow("%s shipped RptfrmKCPDD", b.constData()) << backend << QStringLiteral("frmkcpdd") << QStringLiteral("RptfrmKCPDD.vrpt") << true;
        QTest::addRow("%s upper case", b.constData()) << backend << QStringLiteral("frmrkd") << QStringLiteral("RPTFRMRKD.VRPT") << true;
        QTest::addRow("%s missing", b.constData()) << backend << QStringLiteral("frmrkd") << QString() << false;
    }
}

void tst_PrintWindow::templateLookup()
{
    QFETCH(QString, backend);
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(bool, found);
    AppFixture app(backend);
    seedPrintMasters(5);
    insertDocument(kind, QStringLiteral("D0001"), 5);
    installTemplates();
    const QDir folder(ReportFolder());
    const QString shippedName = ReportTemplateFileName(kind);
    // The installed template is removed and, unless the row gives no name, replaced by a copy of
    // the shipped file stored under the row's file name.
    const QString onDisk = FindReportTemplate(shippedName);
    QVERIFY(!onDisk.isEmpty());
    QVERIFY(QFile::remove(onDisk));
    if (!fileName.isEmpty())
        QVERIFY(QFile::copy(QDir(QStringLiteral(VESTRA_TEMPLATE_DIR)).filePath(QFileInfo(onDisk).fileName()), folder.filePath(fileName)));

    QString pageCount, loaded;
    int pages = -1;
    QVERIFY(printDocument(app, kind, QStringLiteral("D0001"), false, true, [&](TfrmFRPreport &window) {
        pageCount = pageCountOf(window);
        pages = window.preview()->pageCount();
        loaded = window.templatePath();
    }));
    if (found) {
        QCOMPARE(app.messages().texts(), QStringList());
        // The loaded path keeps the letter case it has on disk, so RPTFRMRKD.VRPT is reported as
        // it stands.
        QCOMPARE(QFileInfo(loaded).fileName(), fileName);
        QCOMPARE(pageCount, QStringLiteral("1"));
        QCOMPARE(pages, 1);
    } else {
        // With no template, the only message is this one, and the preview shows 0 pages.
        QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("未找到对应的报表文件!")});
        QCOMPARE(pageCount, QStringLiteral("0"));
        QCOMPARE(pages, 0);
    }
}

// The header row breaks only the header's statement through the where clause. The lines row leaves
// the where clause valid but drops ys, which only the line statement uses.
void tst_PrintWindow::failingStatement_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("breakWith"); // a statement run before printing
    QTest::addColumn<QString>("printWhere");
    for (const QString &backend : testBackends()) {
        const QByteArray b = backend.toLatin1();
        QTest::addRow("%s header", b.constData()) << backend << QString() << QStringLiteral(" where nosuchcolumn=1");
        // The line statement joins the colours; the header does not.
        QTest::addRow("%s lines", b.constData()) << backend << QStringLiteral("drop table ys") << printWhereFor(QStringLiteral("frmrkd"), Receipt);
    }
}

void tst_PrintWindow::failingStatement()
{
    QFETCH(QString, backend);
    QFETCH(QString, breakWith);
    QFETCH(QString, printWhere);
    AppFixture app(backend);
    seedPrintMasters(3);
    insertDocument(QStringLiteral("frmrkd"), Receipt, 3);
    installTemplates();
    if (!breakWith.isEmpty())
        exec(breakWith);
    bool shown = false;
    // The driver flags any modal dialog, so a preview opening despite the error is caught.
    app.messages().onModal([&](QDialog &) { shown = true; });
    // PrintWhere must be set before ShowDocumentReport, because it is read as part of the print.
    PrintWhere = printWhere;
    ShowDocumentReport(QStringLiteral("frmrkd"), true, true);
    AppFixture::processEvents();
    QVERIFY(!shown);
    // A failed statement must open no window and show exactly one message, the data error.
    QCOMPARE(app.messages().modalRuns(), QStringList());
    QCOMPARE(app.messages().shown().size(), 1);
    QVERIFY2(app.messages().texts().constFirst().startsWith(QStringLiteral("获取数据时发生错误!")), qPrintable(app.messages().texts().constFirst()));
}

void tst_PrintWindow::transferTotalsOnLastPageOnly()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seedPrintMasters(80);
    insertDocument(QStringLiteral("frmdbd"), QStringLiteral("DB0001"), 80);
    installTemplates();
    QTemporaryDir out;
    const QStringList pages = printToPdf(app, QStringLiteral("frmdbd"), QStringLiteral("DB0001"), true, out.filePath(QStringLiteral("db.pdf")));
    // 80 lines fill at least two pages, so first and last pages can be told apart.
    QVERIFY(pages.size() >= 2);
    db::Decimal sl, je;
    for (int i = 1; i <= 80; ++i) {
        sl += printLine(i).sl;
        je += printLine(i).je;
    }
    const QString totalSl = QStringLiteral("总数量：") + db::formatDecimal(sl, QStringLiteral("0.##"));
    const QString totalJe = QStringLiteral("总金额：") + db::formatDecimal(je, QStringLiteral("0.00"));
    for (int p = 0; p < pages.size(); ++p) {
        const bool last = p == pages.size() - 1;
        QVERIFY(pages.at(p).contains(QStringLiteral("调拨单号：DB0001")));
        QVERIFY(pages.at(p).contains(QStringLiteral("调拨日期：2026-12-01")));
        QVERIFY(pages.at(p).contains(QStringLiteral("制单员：李会计")));
        QVERIFY(pages.at(p).contains(QStringLiteral("本页数量小计：")));
        // The document totals print only on the last page, while page subtotals print on every
        // page.
        QCOMPARE(pages.at(p).contains(totalSl), last);
        QCOMPARE(pages.at(p).contains(totalJe), last);
    }
}

void tst_PrintWindow::partnerCodeOfBothKinds()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seedPrintMasters(3);
    // The products come from the supplier whose code is also a customer's.
    exec(QStringLiteral("update cpda set gysdh='C01'"));
    insertDocument(QStringLiteral("frmxsd"), QStringLiteral("XS0001"), 3);
    installTemplates();
    QTemporaryDir out;
    const QStringList pages = printToPdf(app, QStringLiteral("frmxsd"), QStringLiteral("XS0001"), true, out.filePath(QStringLiteral("xs.pdf")));
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().contains(QStringLiteral("客户名称：王府井百货商场")));
    for (int i = 1; i <= 3; ++i)
        QCOMPARE(pages.first().count(printLine(i).item), 1);
    // The customer's name appears in the header, while the supplier's name appears once per line,
    // three times in all. Each item appears once, so joining the shared code does not duplicate
    // rows.
    QCOMPARE(pages.first().count(QStringLiteral("王府井供货部")), 3);
}

void tst_PrintWindow::toolBar()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // Three pages.
    seedPrintMasters(80);
    insertDocument(QStringLiteral("frmrkd"), Receipt, 80);
    installTemplates();
    QTemporaryDir out;
    QStringList pageBoxes;
    QStringList zooms;
    QString offered, secondFolder;
    QVERIFY(printDocument(app, QStringLiteral("frmrkd"), Receipt, false, true, [&](TfrmFRPreport &window) {
        auto *zoomBox = window.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        auto *pageBox = window.findChild<QLineEdit *>(QStringLiteral("Edit_page"));
        zooms << zoomBox->currentText();
        // Starting at page 1 of 3: Next gives 2, Last gives 3, Next stays at 3, Prior gives 2,
        // First gives 1 and Prior stays at 1.
        for (const char *button : {"spbPreviewNext", "spbPreviewLast", "spbPreviewNext", "spbPreviewPrior", "spbPreviewFirst", "spbPreviewPrior"}) {
            QVERIFY(AppFixture::clickButton(&window, QLatin1String(button)));
            pageBoxes << pageBoxOf(window);
        }
        // Typed pages: 3 goes to page 3, abc leaves page 3, 9 is held to the last page and 0 to
        // the first, as the expected list shows.
        for (const char *typed : {"3", "abc", "9", "0"}) {
            pageBox->setText(QLatin1String(typed));
            QTest::keyClick(pageBox, Qt::Key_Return);
            pageBoxes << pageBoxOf(window) + QLatin1Char('/') + QString::number(window.preview()->currentPage());
        }
        // The zoom changes in steps of 10: 100 becomes 110, then 90 after two steps down.
        QVERIFY(AppFixture::clickButton(&window, QStringLiteral("btnbig")));
        zooms << zoomBox->currentText() + QLatin1Char('/') + QString::number(window.preview()->zoom());
        QVERIFY(AppFixture::clickButton(&window, QStringLiteral("btnsmall")));
        QVERIFY(AppFixture::clickButton(&window, QStringLiteral("btnsmall")));
        zooms << zoomBox->currentText() + QLatin1Char('/') + QString::number(window.preview()->zoom());
        zoomBox->setCurrentIndex(zoomBox->findText(QStringLiteral("50")));
        // setCurrentIndex does not emit textActivated, because Qt emits that signal only when the
        // user makes a choice, so the signal is sent by hand.
        Q_EMIT zoomBox->textActivated(QStringLiteral("50"));
        zooms << QString::number(window.preview()->zoom());

        // Saving a PDF: the file dialog offers the document's name in the
        // documents folder, then the folder last saved to.
        const QString target = out.filePath(QStringLiteral("sent/slip.pdf"));
        QDir().mkpath(out.filePath(QStringLiteral("sent")));
        // The first save's driver records the offered file, picks the target in the sent folder
        // and accepts the dialog.
        app.messages().onModal([&](QDialog &dialog) {
            auto &files = static_cast<QFileDialog &>(dialog);
            offered = files.selectedFiles().value(0);
            files.selectFile(target);
            static_cast<QDialog &>(files).accept();
        });
        QVERIFY(AppFixture::clickButton(&window, QStringLiteral("btnSavePdf")));
        // The second driver records the folder but does not accept, so the second save is
        // cancelled.
        app.messages().onModal([&](QDialog &dialog) { secondFolder = static_cast<QFileDialog &>(dialog).directory().absolutePath(); });
        QVERIFY(AppFixture::clickButton(&window, QStringLiteral("btnSavePdf")));
        QCOMPARE(pdfPages(target).size(), 3);
    }));
    QCOMPARE(pageBoxes, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("2"),
                                     QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("3/3"), QStringLiteral("3/3"),
                                     QStringLiteral("3/3"), QStringLiteral("1/1")}));
    QCOMPARE(zooms, (QStringList{QStringLiteral("100"), QStringLiteral("110/110"), QStringLiteral("90/90"), QStringLiteral("50")}));
    // The offered file name is built from the document's print kind and its number.
    QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("入库单_") + Receipt + QStringLiteral(".pdf"));
    QCOMPARE(secondFolder, QFileInfo(out.filePath(QStringLiteral("sent"))).absoluteFilePath());
    // The saved file says where it went; the cancelled second save says nothing.
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("PDF 文件已保存到：") + QDir::toNativeSeparators(QFileInfo(out.filePath(QStringLiteral("sent/slip.pdf"))).absoluteFilePath())});
}

// Opens the designer from the preview, drags the title cell, nudges it with the arrow key and
// saves. The reloaded template must differ from the original only in that cell's rectangle.
void tst_PrintWindow::designerRoundTrip()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    seedPrintMasters(3);
    insertDocument(QStringLiteral("frmrkd"), Receipt, 3);
    installTemplates();
    const QString path = FindReportTemplate(ReportTemplateFileName(QStringLiteral("frmrkd")));
    const report::ReportTemplate original = report::ReportTemplate::load(path);
    int title = -1;
    // The title cell is looked up in band 0 by its text; if the text occurred twice, the last
    // match would be used.
    for (int c = 0; c < original.bands.at(0).cells.size(); ++c)
        if (original.bands.at(0).cells.at(c).text == QStringLiteral("货品入库单"))
            title = c;
    QVERIFY(title >= 0);
    const QRectF start = original.bands.at(0).cells.at(title).rect;
    // Dragged 10 mm right and 2 mm down (4 pixels a millimetre), then one
    // step right with the arrow key.
    const QRectF moved = start.translated(10 + TfrmReportDesigner::Step, 2);

    bool designEnabled = false;
    QStringList previewTexts;
    QVERIFY(printDocument(app, QStringLiteral("frmrkd"), Receipt, true, true, [&](TfrmFRPreport &window) {
        designEnabled = window.findChild<QToolButton *>(QStringLiteral("btnChangeReport"))->isEnabled();
        app.messages().onModal([&](QDialog &dialog) {
            auto *designer = dialog.findChild<TfrmReportDesigner *>();
            QVERIFY(designer);
            QWidget *canvas = designer->canvas();
            const QPoint from = designer->canvasPoint(0, start.center());
            // The middle move halfway through lets the drag arrive in two steps, as a real mouse
            // drag would.
            const QPoint to = from + QPoint(40, 8);
            sendMouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
            sendMouse(canvas, QEvent::MouseMove, from + QPoint(20, 4), Qt::LeftButton);
            sendMouse(canvas, QEvent::MouseMove, to, Qt::LeftButton);
            sendMouse(canvas, QEvent::MouseButtonRelease, to, Qt::NoButton);
            // The press selected the title cell, band 0 and cell index title, which the arrow key
            // then moves.
            QCOMPARE(designer->selection(), (CellRef{0, title}));
            QTest::keyClick(canvas, Qt::Key_Right);
            QCOMPARE(designer->reportTemplate().bands.at(0).cells.at(title).rect, moved);
            QVERIFY(AppFixture::clickButton(designer, QStringLiteral("btnSave")));
            QVERIFY(AppFixture::clickButton(designer, QStringLiteral("btnClose")));
        });
        // The driver is registered before the click because the designer opens modally and the
        // click returns only after it closes.
        QVERIFY(AppFixture::clickButton(&window, QStringLiteral("btnChangeReport")));
        QCOMPARE(app.messages().pendingDrivers(), 0);
        // Page 0 is read after the designer closes, so it reflects the reloaded template.
        previewTexts = window.preview()->report().pageTexts(0);
    }));
    QVERIFY(designEnabled);
    QVERIFY(previewTexts.contains(QStringLiteral("货品入库单")));

    report::ReportTemplate expected = original;
    expected.bands[0].cells[title].rect = moved;
    const report::ReportTemplate reread = report::ReportTemplate::load(path);
    QCOMPARE(reread.bands.at(0).cells.at(title).rect, moved);
    // Comparing whole templates shows the save changed nothing except the moved rectangle.
    QVERIFY(reread == expected);
    QCOMPARE(app.messages().texts(), QStringList());
}

// When the program's folder is not writable the reports folder is in the
// user's data folder: the templates shipped beside the program that it lacks
// are copied there, and one the user changed (whatever its letter case) stays.
void tst_PrintWindow::shippedTemplatesSeedTheDataFolder()
{
    // This test needs no database: it only points the program's data folder at a temporary folder.
    QTemporaryDir data;
    overrideProgramDataFolder(data.path());
    QDir shipped(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("reports")));
    // The shipped folder must not exist beforehand, because the clean-up removes it recursively.
    QVERIFY(!shipped.exists());
    // The guard runs on every exit, including a failed QVERIFY's early return, so the folder and
    // the override do not carry over into later tests.
    const auto cleanUp = qScopeGuard([&] {
        shipped.removeRecursively();
        overrideProgramDataFolder(QString());
    });
    QVERIFY(shipped.mkpath(QStringLiteral(".")));
    const QDir source(QStringLiteral(VESTRA_TEMPLATE_DIR));
    for (const QString &name : {QStringLiteral("Rptfrmxsd.vrpt"), QStringLiteral("Rptfrmrkd.vrpt")})
        QVERIFY(QFile::copy(source.filePath(name), shipped.filePath(name)));
    QVERIFY(QDir(data.path()).mkpath(QStringLiteral("reports")));
    // The user's copy differs from the shipped name only in letter case and holds six bytes, so it
    // is easy to tell whether it was overwritten.
    QFile edited(QDir(data.path()).filePath(QStringLiteral("reports/rptfrmrkd.VRPT")));
    QVERIFY(edited.open(QIODevice::WriteOnly) && edited.write("edited") == 6);
    edited.close();

    const QDir folder(ReportFolder());
    QCOMPARE(folder.absolutePath(), QDir(data.path()).filePath(QStringLiteral("reports")));
    // The missing shipped template was copied, and the edited one stands alone under its own case,
    // with no second copy added beside it.
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), (QStringList{QStringLiteral("Rptfrmxsd.vrpt"), QStringLiteral("rptfrmrkd.VRPT")}));
    QVERIFY(edited.open(QIODevice::ReadOnly));
    QCOMPARE(edited.readAll(), QByteArray("edited"));
    // Looking up the shipped name finds the user's file despite the different letter case.
    QCOMPARE(FindReportTemplate(QStringLiteral("Rptfrmrkd.vrpt")), folder.filePath(QStringLiteral("rptfrmrkd.VRPT")));
}

QTEST_MAIN(tst_PrintWindow)
#include "tst_printwindow.moc"
