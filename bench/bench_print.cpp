// Preparing the print preview of a 1,000-line sales document (about 25
// pages): from the call a document window makes to the first page on
// screen, against reading the window's two statements with a bare
// QSqlQuery. SQLite always; PostgreSQL too when VESTRA_TEST_PG names a server.
#include "benchkit.h"
#include "common/runtime.h"
#include "framework/documentprint.h"
#include "platform/db/connection.h"
#include "platform/report/reportpreview.h"
#include "reports/reportkinds.h"
#include "reports/ufrmfrpreport.h"
#include "tests/reports/printdata.h"
#include "tests/support/appfixture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTextStream>

using namespace vestra;

namespace {

QTextStream &out = bench::out();
// Shared bench output stream; each run() flushes it after writing its lines.
constexpr int Lines = 1000;
constexpr int Runs = 5;
// The number of the one sales document that run() inserts; readBare and preview both read this
// same document.
const QString Number = QStringLiteral("202612010001");

// Runs the window's header statement, with the print filter appended, and then its line statement
// bound to the document number. Every value is turned into a string and its length summed, so each
// value is really fetched. The line row count is returned through rows, and the elapsed
// milliseconds are returned.
double readBare(db::Connection &c, int *rows)
{
    const DocumentReportKind *kind = FindDocumentReportKind(QStringLiteral("frmxsd"));
    QElapsedTimer timer;
    timer.start();
    qsizetype characters = 0;
    QSqlQuery header = c.execForwardOnly(kind->headerSql + test::printWhereFor(QStringLiteral("frmxsd"), Number));
    while (header.next())
        for (int i = 0; i < header.record().count(); ++i)
            characters += header.value(i).toString().size();
    QSqlQuery lines = c.execForwardOnly(kind->lineSql, {{kind->parameter, Number}});
    const int columns = lines.record().count();
    int count = 0;
    while (lines.next()) {
        ++count;
        for (int i = 0; i < columns; ++i)
            characters += lines.value(i).toString().size();
    }
    *rows = count;
    // Nanoseconds divided by 1e6 give milliseconds with a fraction.
    return double(timer.nsecsElapsed()) / 1e6;
}

// From the document window's call to the first page on screen.
double preview(test::AppFixture &app, int *pages)
{
    QElapsedTimer timer;
    double ms = 0;
    // The handler is registered before the report is shown, and it runs once the preview dialog
    // opens modally. Grabbing paints the first page, so the time read afterwards includes it.
    // Closing the window lets the modal call return.
    app.messages().onModal([&](QDialog &dialog) {
        auto *window = dialog.findChild<TfrmFRPreport *>();
        window->preview()->grab();
        ms = double(timer.nsecsElapsed()) / 1e6;
        *pages = window->preview()->pageCount();
        window->closeWindow();
    });
    // The report reads its filter from PrintWhere, so it must be set before ShowDocumentReport.
    PrintWhere = test::printWhereFor(QStringLiteral("frmxsd"), Number);
    timer.start();
    ShowDocumentReport(QStringLiteral("frmxsd"), false, true);
    test::AppFixture::processEvents();
    return ms;
}

void run(const QString &backend)
{
    test::AppFixture app(backend);
    test::seedPrintMasters(Lines);
    test::insertDocument(QStringLiteral("frmxsd"), Number, Lines);
    test::installTemplates();
    db::Connection &c = app.connection();

    int rows = 0, pages = 0;
    // These first calls are not timed; they warm the caches.
    readBare(c, &rows); // warm the caches
    preview(app, &pages);
    // Starting at 1e18 lets std::min keep the best of the Runs timings.
    double bare = 1e18, window = 1e18;
    for (int i = 0; i < Runs; ++i) {
        bare = std::min(bare, readBare(c, &rows));
        window = std::min(window, preview(app, &pages));
    }
    // Checks the row count of the last bare read against the 1,000 inserted lines.
    if (rows != Lines)
        qFatal("the line statement gives %d rows", rows);
    const double ratio = window / bare;
    out << backend << ": sales document of " << rows << " lines, " << pages << " pages\n"
        << QStringLiteral("  bare QSqlQuery (two statements)   %1 ms\n").arg(bare, 0, 'f', 1)
        << QStringLiteral("  preview prepared and shown        %1 ms   ratio %2   (target < 1000 ms) %3\n")
               .arg(window, 0, 'f', 1)
               .arg(ratio, 0, 'f', 1)
               .arg(window < 1000 ? "ok" : "TOO SLOW");
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    return bench::Options(app.arguments()).onEachBackend(run);
}
