// Not a test: pictures of what a clerk without the price right sees on the
// small price shop: the stock query (no cost price, stock value or their
// sums), the sales report with its chart (sales without cost and margin), the
// profit report (which says why it stays empty), the closing run and the
// stock adjustment (no cost price or amount).
//   pricerights_screens <folder>   (offscreen or under Xvfb)
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "priceshop.h"
#include "tests/support/appfixture.h"
#include "tests/support/screenshots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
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
    addPriceShop();
    grantEveryWindow();
    app.signInAs(QStringLiteral("U01"));
    app.mainWindow().resize(test::ScreenSize);

    const struct {
        const char *form;
        int kind; // report kind; -1: none
        const char *file;
    } shots[] = {{"frmcpkccx", -1, "clerk_cpkccx"},        {"frmreportxs", 0, "clerk_reportxs_customers"},
                 {"frmXSLRMXHZB", 0, "clerk_xslrmxhzb"},  {"frmckjz", -1, "clerk_ckjz"},
                 {"frmKCTZD", -1, "clerk_kctzd"}};
    for (const auto &shot : shots) {
        TfrmBase *window = FindFormClass(QStringLiteral("T") + QLatin1String(shot.form))(nullptr);
        forms::ShowAsMdiChild(window);
        if (QMdiSubWindow *host = forms::MdiHostOf(window))
            host->showMaximized();
        if (auto *kinds = window->findChild<QComboBox *>(QStringLiteral("CBreporttype")); kinds && shot.kind >= 0)
            kinds->setCurrentIndex(shot.kind);
        if (auto *from = window->findChild<QLineEdit *>(QStringLiteral("DateKS")))
            from->setText(QStringLiteral("2024-01-01"));
        if (auto *to = window->findChild<QLineEdit *>(QStringLiteral("DateZZ")))
            to->setText(QStringLiteral("2024-12-31"));
        settle();
        if (shot.kind >= 0 || QLatin1String(shot.form) == QLatin1String("frmcpkccx"))
            AppFixture::clickButton(window, QStringLiteral("BtnSearch"));
        settle();
        app.mainWindow().grab().save(out.filePath(QLatin1String(shot.file) + QStringLiteral(".png")));
        window->closeWindow();
        settle();
    }
    for (const QString &text : app.messages().texts())
        qInfo("%s", qPrintable(text));
    return 0;
}
