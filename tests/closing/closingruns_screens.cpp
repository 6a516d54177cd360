// Not a test: saves pictures of 结帐作业 (with two warehouses closed at the
// month's end), 结帐数据浏览 on a run with its lines, the closing report by
// product and by warehouse, and 货品入库成本价维护, in the main window at
// 1366 × 768.
//   closingruns_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "closing/ufrmckjz.h"
#include "closing/ufrmcprkcbjwh.h"
#include "closing/ufrmjzzqcx.h"
#include "closing/ufrmkcyj.h"
#include "closing/warehouseclosing.h"
#include "framework/udmlookup.h"
#include "framework/ufrmorderquery.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QThread>

using namespace vestra;
using vestra::test::settle;
using vestra::test::exec;

namespace {

// Builds two warehouses, two categories, a unit, a supplier, three sizes and two colours. Each of
// the three products gets a stock row in both warehouses for every size and colour: 2 × 3 × 2 = 12
// rows per product and 36 in all, with opening quantity 20 in 001 and 6 in 002.
void seed()
{
    exec("insert into ck (dh,mc,flag) values ('001','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('002','南京路店',1)");
    exec("insert into cplb (dh,mc,flag) values ('001','男装',1)");
    exec("insert into cplb (dh,mc,flag) values ('002','女装',1)");
    exec("insert into dw (dh,mc,flag) values ('J01','件',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','杭州丝绸服饰厂',1)");
    const char *sizes[][2] = {{"S", "S码"}, {"M", "M码"}, {"L", "L码"}};
    const char *colours[][2] = {{"R", "红色"}, {"B", "藏青"}};
    for (const auto &s : sizes)
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(s[0]), QString::fromUtf8(s[1])));
    for (const auto &c : colours)
        exec(QStringLiteral("insert into ys (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(c[0]), QString::fromUtf8(c[1])));
    const char *names[] = {"男式纯棉长袖衬衫", "男式修身牛仔裤", "女式针织开衫"};
    for (int p = 0; p < 3; ++p) {
        const QString item = QStringLiteral("T00%1").arg(p + 1);
        // Cost prices run 45, 55 and 65; only T003 is put in category 002.
        exec(QStringLiteral("insert into cpda (item,pm,cbj,dwdh,cplb,flag) values ('%1','%2',%3,'J01','%4',1)")
                 .arg(item, QString::fromUtf8(names[p]))
                 .arg(45 + 10 * p)
                 .arg(p == 2 ? QStringLiteral("002") : QStringLiteral("001")));
        for (int w = 1; w <= 2; ++w)
            for (const auto &s : sizes)
                for (const auto &c : colours)
                    exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('00%1','%2','%3','%4',0,%5)")
                             .arg(w)
                             .arg(item, QLatin1String(s[0]), QLatin1String(c[0]))
                             .arg(w == 1 ? 20 : 6));
    }
    int n = 0;
    // d takes the values 3, 8, 13, 18, 23 and 28: six January days, numbered n = 1 to 6.
    for (int d = 3; d <= 28; d += 5) {
        ++n;
        const QString day = QStringLiteral("'2027-01-%1 10:00:00'").arg(d, 2, 10, QLatin1Char('0'));
        // For d = 8 and n = 2 this gives 202701080002; n % 10 keeps the suffix to a single digit.
        const QString no = QStringLiteral("202701%1000%2").arg(d, 2, 10, QLatin1Char('0')).arg(n % 10);
        // The product cycles by day: d = 3 → T001, 8 → T003, 13 → T002, 18 → T001, 23 → T003, 28 →
        // T002.
        const int p = d % 3 + 1;
        // The receipt, the sale and the transfer share one number. All carry checkflag '2', unlike
        // the '1' of the unaudited receipt below.
        exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,khcsdh,checkflag) values ('%1','001',%2,'S01','2')").arg(no, day));
        exec(QStringLiteral("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('%1','002',%2,'2')").arg(no, day));
        exec(QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,checkflag) values ('%1','001','002',%2,'2')").arg(no, day));
        int xh = 0;
        for (const auto &s : sizes) {
            ++xh;
            // Each document gets one line per size. The receipt takes 10 red at 48 + d (for d = 8,
            // 56 each, 560 in all). The sale takes 2 navy at 199, and the transfer moves 3 navy
            // from 001 to 002, both at cost 50 + p.
            exec(QStringLiteral("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,dj,je) values ('%1',%2,'T00%3','%4','R',10,%5,%6)")
                     .arg(no)
                     .arg(xh)
                     .arg(p)
                     .arg(QLatin1String(s[0]))
                     .arg(48 + d)
                     .arg(10 * (48 + d)));
            exec(QStringLiteral("insert into xsdcb (xsdh,xh,item,cmdh,ysdh,sl,dj,je,cbj) values ('%1',%2,'T00%3','%4','B',2,199,398,%5)")
                     .arg(no)
                     .arg(xh)
                     .arg(p)
                     .arg(QLatin1String(s[0]))
                     .arg(50 + p));
            exec(QStringLiteral("insert into dbdcb (dbdh,xh,item,cmdh,ysdh,sl,je,cbj) values ('%1',%2,'T00%3','%4','B',3,0,%5)")
                     .arg(no)
                     .arg(xh)
                     .arg(p)
                     .arg(QLatin1String(s[0]))
                     .arg(50 + p));
        }
    }
    // An unaudited receipt for the cost price maintenance.
    exec("insert into rkdzb (rkdh,ckdh,djrq,khcsdh,checkflag) values ('202702030001','001','2027-02-03 09:00:00','S01','1')");
    exec("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,dj,je) values ('202702030001',1,'T001','M','R',12,52,624)");
    exec("insert into rkdcb (rkdh,xh,item,cmdh,ysdh,sl,dj,je) values ('202702030001',2,'T003','S','B',8,66,528)");
    // The three forms are registered under menu 03 with orders 03-91 to 03-93, and group admin is
    // granted every permission on each.
    const char *forms[][2] = {{"frmkcyj", "结帐作业"}, {"frmJZZQCX", "结帐数据查询"}, {"frmCPRKCBJWH", "货品入库成本价维护"}};
    int order = 0;
    for (const auto &entry : forms) {
        const char *form = entry[0];
        exec(QStringLiteral("insert into forminfo (formno,name,funcno,menu_order) values ('%1','%2','03','03-9%3')")
                 .arg(QLatin1String(form), QString::fromUtf8(entry[1]))
                 .arg(++order));
        exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,"
                            "pother1,pother2,pother3,flag) values ('admin','%1',1,1,1,1,1,1,1,1,1,1,1,'2')")
                 .arg(QLatin1String(form)));
    }
    // Lookup data sets are reread so the rows inserted above show in the forms' lists.
    for (db::DataSet *data : DMLookup->dataSets())
        TDMLookup::Reread(data);
}

// Settling before and after moving the MDI host lets layout finish before the grab. The whole main
// window is saved, and the default invalid size keeps the host's own size.
void shoot(TfrmBase *window, const QString &file, QWidget &main, QSize size = {})
{
    settle();
    if (QMdiSubWindow *host = forms::MdiHostOf(window)) {
        host->move(10, 10);
        if (size.isValid())
            host->resize(size);
    }
    settle();
    main.grab().save(file);
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object must exist before the session creates any widgets.
    VestraApplication app(argc, argv);
    test::ScreenSession session(argc, argv);
    test::AppFixture &fixture = session.fixture();
    const QString folder = session.folder();
    // Data is seeded before the main window is shown, so forms open on populated tables.
    seed();
    TfrmMain &main = session.showMain();

    // A form that fails to open yields null from qobject_cast, and its picture is skipped.
    if (auto *window = qobject_cast<Tfrmkcyj *>(fixture.openForm(QStringLiteral("frmkcyj")))) {
        window->CmbCK->setCurrentText(QStringLiteral("全部"));
        window->DateEdtJZRQ->setText(QStringLiteral("2027-02-01"));
        window->BtnOutDataClick();
        fixture.messages().clear();
        shoot(window, folder + QStringLiteral("/kcyj.png"), main, QSize(760, 440));
        window->closeWindow();
    }
    if (auto *window = qobject_cast<Tfrmckjz *>(fixture.openForm(QStringLiteral("frmckjz")))) {
        // Making the first run current lets the picture show that run with its lines.
        window->MastData->first();
        shoot(window, folder + QStringLiteral("/ckjz.png"), main, QSize(1330, 640));
        window->closeWindow();
    }
    if (auto *window = qobject_cast<TfrmJZZQCX *>(fixture.openForm(QStringLiteral("frmJZZQCX")))) {
        window->cxDateEdit1->setText(QStringLiteral("2027-02-01"));
        window->CBreporttype->setCurrentIndex(0);
        window->BtnSearchClick();
        shoot(window, folder + QStringLiteral("/jzzqcx-product.png"), main, QSize(1330, 620));
        // Index 0 gives the product report and index 2 the warehouse report; each needs its own
        // search before shooting.
        window->CBreporttype->setCurrentIndex(2);
        window->BtnSearchClick();
        shoot(window, folder + QStringLiteral("/jzzqcx-warehouse.png"), main, QSize(1330, 620));
        window->closeWindow();
    }
    if (auto *window = qobject_cast<TfrmCPRKCBJWH *>(fixture.openForm(QStringLiteral("frmCPRKCBJWH")))) {
        window->BtnSearchClick();
        shoot(window, folder + QStringLiteral("/cprkcbjwh.png"), main, QSize(1000, 480));
        window->closeWindow();
    }
    // Cost-history rows are added only after the earlier pictures: opening 156 × 45 = 7020, and
    // the 12 × 52 = 624 line of the unaudited receipt.
    exec("insert into cpcbb (item,djrq,sl,cbj,cbje,bz) values ('T001','2027-02-01 00:00:00',156,45,7020,'期初成本')");
    exec("insert into cpcbb (item,djrq,sl,cbj,cbje,bz) values ('T001','2027-02-03 09:00:00',12,52,624,'入库成本')");
    if (auto *window = qobject_cast<TfrmBase *>(fixture.openForm(QStringLiteral("frmRptCPCBJLSCX")))) {
        // The search runs through Tfrmorderquery because this form is opened only as a TfrmBase.
        QMetaObject::invokeMethod(window, [window] { static_cast<Tfrmorderquery *>(window)->BtnSearchClick(); });
        shoot(window, folder + QStringLiteral("/rptcpcbjlscx.png"), main, QSize(1200, 480));
        window->closeWindow();
    }
    // Returns 0 even when some forms did not open.
    return 0;
}
