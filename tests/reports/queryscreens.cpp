// Not a test: saves a picture of each report query window after a summary
// search on the small report shop, with its chart, and of the detail kind of
// the sales report, short and long.
//   reports_query_screens <folder>   (offscreen or under Xvfb)
#include "framework/uformregistry.h"
#include "platform/widgets/dbgrid.h"
#include "reports/reportquery.h"
#include "reportshop.h"
#include "tests/support/appfixture.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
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
    addReportShop(app.connection());
    const struct {
        const char *form;
        int kind;
        const char *file;
    } shots[] = {{"frmreportxs", 0, "reportxs_customers"}, {"frmreportxs", 3, "reportxs_documents"},
                 {"frmreportxs", 4, "reportxs_detail"},
                 {"frmreportrk", 2, "reportrk_products"},  {"frmreportdb", 0, "reportdb_categories"},
                 {"frmcpRKMXHZB", 0, "cprkmxhzb"},         {"frmcpXSMXHZB", 0, "cpxsmxhzb"},
                 {"frmXSLRMXHZB", 2, "xslrmxhzb_salesmen"}, {"frmXSFKTJMXHZB", 0, "xsfktjmxhzb"}};
    for (const auto &shot : shots) {
        const FormFactory factory = FindFormClass(QStringLiteral("T") + QLatin1String(shot.form));
        auto *window = qobject_cast<TReportQueryForm *>(factory(nullptr));
        window->CBreporttype->setCurrentIndex(shot.kind);
        window->DateKS->setText(QStringLiteral("2024-01-01"));
        window->DateZZ->setText(QStringLiteral("2024-01-31"));
        window->show();
        settle();
        window->BtnSearchClick();
        settle();
        window->grab().save(out.filePath(QLatin1String(shot.file) + QStringLiteral(".png")));
        window->closeWindow();
        settle();
    }

    // A detail list too long to read at once: its footer says "…" until the
    // totals the database works out beside the window arrive.
    app.connection().exec(QStringLiteral(
        "insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,zj,je,cbj,xh,flag) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 60000) "
        "select '202401050001','A100','S','R',1,100,0,100,60,1000 + i,1 from n"));
    const FormFactory factory = FindFormClass(QStringLiteral("Tfrmreportxs"));
    auto *window = qobject_cast<TReportQueryForm *>(factory(nullptr));
    window->CBreporttype->setCurrentIndex(4);
    window->DateKS->setText(QStringLiteral("2024-01-01"));
    window->DateZZ->setText(QStringLiteral("2024-01-31"));
    window->show();
    settle();
    window->BtnSearchClick();
    window->grab().save(out.filePath(QStringLiteral("reportxs_detail_long_totals_pending.png")));
    settle();
    for (int wait = 0; wait < 200 && window->DGmasterDBTableView1->isFooterPending(); ++wait) {
        QThread::msleep(50);
        settle(1);
    }
    window->grab().save(out.filePath(QStringLiteral("reportxs_detail_long_totals.png")));
    window->closeWindow();
    settle();
    return 0;
}
