// Not a test: saves pictures of the print window for each document kind (a
// sales slip, a goods receipt, a transfer, a stocktaking and an adjustment,
// written straight into the tables of a fresh local database), of the
// template designer, and the PNG pages of the sales slip's PDF (pdftoppm).
//   reports_screens <folder>   (offscreen or under Xvfb)
#include "platform/report/reportpreview.h"
#include "common/runtime.h"
#include "printdata.h"
#include "reports/ufrmfrpreport.h"
#include "reports/ufrmreportdesigner.h"
#include "tests/support/appfixture.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

using namespace vestra;
using vestra::test::settle;
using namespace vestra::test;

namespace {

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QDir out(test::pictureFolder(argc, argv));

    AppFixture app(QStringLiteral("sqlite"));
    seedPrintMasters(60);
    const struct {
        const char *kind;
        const char *number;
        int lines;
    } documents[] = {{"frmxsd", "202612010001", 40},
                     {"frmrkd", "202612010002", 20},
                     {"frmdbd", "202612010003", 45},
                     {"frmkcpdd", "202612010004", 30},
                     {"frmkctzd", "202612010005", 12}};
    for (const auto &document : documents)
        insertDocument(QLatin1String(document.kind), QLatin1String(document.number), document.lines);
    installTemplates();

    for (const auto &document : documents) {
        const QString kind = QLatin1String(document.kind);
        printDocument(app, kind, QLatin1String(document.number), true, true, [&](TfrmFRPreport &window) {
            QWidget *host = window.window();
            host->resize(1100, 960);
            settle();
            host->grab().save(out.filePath(QStringLiteral("preview_%1.png").arg(kind)));
            window.preview()->last();
            settle();
            host->grab().save(out.filePath(QStringLiteral("preview_%1_last.png").arg(kind)));
            if (kind == QLatin1String("frmxsd")) {
                const QString pdf = out.filePath(QStringLiteral("sales.pdf"));
                window.SavePdf(pdf);
                QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"), pdf,
                                                               out.filePath(QStringLiteral("sales_page"))});
                app.messages().onModal([&](QDialog &dialog) {
                    auto *designer = dialog.findChild<TfrmReportDesigner *>();
                    designer->select(CellRef{0, 1});
                    dialog.resize(1280, 800);
                    settle();
                    dialog.grab().save(out.filePath(QStringLiteral("designer.png")));
                });
                AppFixture::clickButton(&window, QStringLiteral("btnChangeReport"));
            }
        });
        PrintWhere.clear();
    }
    // Without the price right.
    printDocument(app, QStringLiteral("frmxsd"), QStringLiteral("202612010001"), false, false, [&](TfrmFRPreport &window) {
        window.window()->resize(1100, 960);
        settle();
        window.window()->grab().save(out.filePath(QStringLiteral("preview_frmxsd_noprice.png")));
    });
    return 0;
}
