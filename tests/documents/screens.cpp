// Not a test: saves pictures of the goods receipt in the main window at
// 1366 × 768 on a fresh local database, for a look at the layout: a receipt
// of 20 lines being edited, and the size-and-colour matrix of its quantity
// button.
//   documents_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "common/dbhelpers.h"
#include "documents/ufrmrkd.h"
#include "framework/udmlookup.h"
#include "framework/quantitygrid.h"
#include "framework/ufrmcmyssel.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QDialog>
#include <QDir>
#include <QMdiSubWindow>
#include <QThread>
#include <QToolButton>

using namespace vestra;
using vestra::test::settle;
using vestra::test::exec;

namespace {

// Seeds five sizes, four colours, one warehouse, supplier S01, a size group and a colour group,
// and five products tied to both groups, then rereads the lookups.
void seed()
{
    for (const auto &[dh, mc] : {std::pair{"001", "S"}, {"002", "M"}, {"003", "L"}, {"004", "XL"}, {"005", "XXL"}})
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QLatin1String(mc)));
    for (const auto &[dh, mc] : {std::pair{"001", "黑色"}, {"002", "白色"}, {"003", "大红"}, {"004", "藏青"}})
        exec(QStringLiteral("insert into ys (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(dh), QString::fromUtf8(mc)));
    exec("insert into ck (dh,mc,flag) values ('001','总仓',1)");
    // Group 01 (flag '1') holds sizes and group 02 (flag '2') holds colours; the member rows below
    // carry the same flags.
    exec("insert into cmyszzb (zdh,zmc,flag) values ('01','成人尺码','1')");
    exec("insert into cmyszzb (zdh,zmc,flag) values ('02','基本色','2')");
    for (const char *size : {"001", "002", "003", "004", "005"})
        exec(QStringLiteral("insert into cmyszcb (zdh,cmysdh,flag) values ('01','%1','1')").arg(QLatin1String(size)));
    for (const char *colour : {"001", "002", "003", "004"})
        exec(QStringLiteral("insert into cmyszcb (zdh,cmysdh,flag) values ('02','%1','2')").arg(QLatin1String(colour)));
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰有限公司',1)");
    const char *names[] = {"男式纯棉长袖衬衫", "男式修身牛仔裤", "女式针织开衫", "儿童连帽卫衣", "女式羊毛大衣"};
    // Every product uses size group 01 and colour group 02 (cmzdh, yszdh), which give the quantity
    // matrix its sizes and colours.
    for (int p = 0; p < 5; ++p)
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,cmzdh,yszdh,cbj,lsj,flag) "
                            "values ('T00%1','%2','001','S01','001','01','02',%3,199,1)")
                 .arg(p + 1)
                 .arg(QString::fromUtf8(names[p]))
                 .arg(58.5 + p * 10));
    for (db::DataSet *lookup : DMLookup->dataSets())
        TDMLookup::Reread(lookup);
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    test::ScreenSession session(argc, argv);
    test::AppFixture &fixture = session.fixture();
    const QString folder = session.folder();
    seed();
    TfrmMain &main = session.showMain();

    auto *window = qobject_cast<Tfrmrkd *>(fixture.openForm(QStringLiteral("frmrkd")));
    if (!window)
        return 1;
    window->BtnAppend->click();
    window->MastData->fieldByName("ckdh")->setAsString("001");
    window->MastData->fieldByName("khcsdh")->setAsString("S01");
    window->MastData->fieldByName("bz")->setAsString("春季新品第一批到货");
    // 20 lines: the size cycles as line % 5 + 1 and the quantity as line % 7 + 3, from 3 to 9.
    int line = 0;
    for (int p = 1; p <= 5; ++p)
        for (const char *colour : {"001", "002", "003", "004"}) {
            window->Detaildata->append();
            window->Detaildata->fieldByName("item")->setAsString(QStringLiteral("T00%1").arg(p));
            window->Detaildata->fieldByName("cmdh")->setAsString(QStringLiteral("00%1").arg(line % 5 + 1));
            window->Detaildata->fieldByName("ysdh")->setAsString(QLatin1String(colour));
            window->Detaildata->fieldByName("sl")->setAsDecimal(db::Decimal(line % 7 + 3));
            window->Detaildata->post();
            ++line;
        }
    settle();
    main.grab().save(folder + QStringLiteral("/receipt-1366.png"));
    // The window picture is taken only when the form has an MDI host.
    if (QMdiSubWindow *host = forms::MdiHostOf(window))
        host->grab().save(folder + QStringLiteral("/receipt-window.png"));

    // Registered before PickSizesColours opens its dialog. The handler fills two cells with 3 and
    // 12, saves the picture and rejects, so the receipt is unchanged.
    fixture.messages().onModal([&](QDialog &dialog) {
        if (auto *matrix = dialog.findChild<TfrmCMYSSel *>()) {
            matrix->Grid->setQuantity(1, 2, "3");
            matrix->Grid->setQuantity(2, 3, "12");
        }
        settle();
        dialog.grab().save(folder + QStringLiteral("/matrix.png"));
        dialog.reject();
    });
    // Makes the first line, T001, current before the matrix is opened.
    window->Detaildata->first();
    window->PickSizesColours();
    settle();
    return 0;
}
