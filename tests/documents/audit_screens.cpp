// Not a test: saves pictures of audit management, the stock distribution,
// the goods movement query and the stock check in the main window at
// 1366 × 768 on a fresh local database with a small shop, for a look at
// their layout.
//   audit_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "documents/ufrmcheckcpkc.h"
#include "documents/ufrmcpkccx.h"
#include "documents/ufrmcxgn.h"
#include "documents/ufrmxtdjshgl.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

using namespace vestra;
using vestra::test::settle;
using vestra::test::exec;

namespace {

// Seeds a small shop: four warehouses, four sizes, two colours, one category, supplier S01 and
// customer K01, five products with stock in every size and warehouse, and twelve days of receipts,
// sales and transfers in December 2026.
void seed()
{
    // The codes 001 to 004 are the ones the stock rows below build as '00%1' from w = 1..4, so
    // each stock row names an existing warehouse.
    const char *warehouses[][2] = {{"001", "总仓"}, {"002", "南京路店"}, {"003", "淮海路店"}, {"004", "电商仓"}};
    for (const auto &w : warehouses)
        exec(QStringLiteral("insert into ck (dh,mc,flag) values ('%1','%2',1)").arg(QLatin1String(w[0]), QString::fromUtf8(w[1])));
    const char *sizes[] = {"S", "M", "L", "XL"};
    // Size codes are built as '00' plus i + 1, giving 001 to 004, the same codes the stock rows
    // use for cmdh.
    for (int i = 0; i < 4; ++i)
        exec(QStringLiteral("insert into cm (dh,mc,flag) values ('00%1','%2',1)").arg(i + 1).arg(QLatin1String(sizes[i])));
    exec("insert into ys (dh,mc,flag) values ('001','黑色',1)");
    exec("insert into ys (dh,mc,flag) values ('002','白色',1)");
    exec("insert into cplb (dh,mc,cs,flag) values ('001','上装',1,1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('S01','2','华美服饰有限公司',1)");
    exec("insert into khcsda (khcsdh,khcsflag,mc,flag) values ('K01','1','王小姐',1)");
    const char *names[] = {"男式纯棉长袖衬衫", "男式修身牛仔裤", "女式针织开衫", "儿童连帽卫衣", "女式羊毛大衣"};
    for (int p = 0; p < 5; ++p) {
        const QString item = QStringLiteral("T00%1").arg(p + 1);
        // Cost price rises by 10 per product: T001 costs 58.5 and T005 costs 98.5, while every
        // retail price is 199.
        exec(QStringLiteral("insert into cpda (item,pm,dwdh,gysdh,cplb,cbj,lsj,flag) values ('%1','%2','001','S01','001',%3,199,1)")
                 .arg(item, QString::fromUtf8(names[p]))
                 .arg(58.5 + p * 10));
        // Each product gets 16 stock rows (4 sizes × 4 warehouses) in one colour, p % 2 + 1, so
        // T001, T003 and T005 are colour 001 and T002 and T004 are colour 002. cksl is (p*7 + s*3
        // + w) % 11, between 0 and 10; for p=0, s=1, w=2 it is 5. qckcsl equals cksl except in
        // warehouse 002, size 001, where it is 2 higher.
        for (int s = 1; s <= 4; ++s)
            for (int w = 1; w <= 4; ++w)
                exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('00%1','%2','00%3','00%4',%5,%6)")
                         .arg(w)
                         .arg(item)
                         .arg(s)
                         .arg(p % 2 + 1)
                         .arg((p * 7 + s * 3 + w) % 11)
                         .arg((p * 7 + s * 3 + w) % 11 + (w == 2 && s == 1 ? 2 : 0)));
    }
    // Days 1 to 12; each day gets one receipt, one sale and one transfer, each with one line.
    for (int d = 1; d <= 12; ++d) {
        const QString day = QStringLiteral("2026-12-%1").arg(d, 2, 10, QLatin1Char('0'));
        // The number is the date digits followed by 0001, e.g. d=3 gives "202612030001". The same
        // number is used in rkdzb, xsdzb and dbdzb, each its own table.
        const QString no = QStringLiteral("202612%1").arg(d, 2, 10, QLatin1Char('0')) + QStringLiteral("0001");
        // checkflag is d % 3 + 1, so day 1 gives '2', day 2 gives '3' and day 3 gives '1'; the
        // receipts cover all three states.
        exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,khcsdh,djrq,bz,flag,checkflag) values ('%1','001','S01','%2','春季新品到货',1,'%3')")
                 .arg(no, day)
                 .arg(d % 3 + 1));
        // The product is T00(d%5+1) and the colour (d%5)%2+1, which is that product's stock colour
        // from the loop above. Quantities run from 5 (day 1) to 16 (day 12).
        exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,xh) values ('%1','T00%2','001','00%3',%4,58.5,1)")
                 .arg(no)
                 .arg(d % 5 + 1)
                 .arg((d % 5) % 2 + 1)
                 .arg(d + 4));
        // Sales are all from warehouse 002 to K01 with checkflag '1'; each has one line of size
        // 002, quantity 1, at 199.
        exec(QStringLiteral("insert into xsdzb (xsdh,ckdh,khcsdh,djrq,flag,checkflag) values ('%1','002','K01','%2',1,'1')")
                 .arg(no, day));
        exec(QStringLiteral("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,xh) values ('%1','T00%2','002','00%3',1,199,1)")
                 .arg(no)
                 .arg(d % 5 + 1)
                 .arg((d % 5) % 2 + 1));
        // Every transfer goes from warehouse 001 to 003, two pieces at cost.
        exec(QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,dbyy,flag,checkflag) values ('%1','001','003','%2','补货',1,'1')")
                 .arg(no, day));
        exec(QStringLiteral("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,dj,xh) values ('%1','T00%2','003','00%3',2,58.5,1)")
                 .arg(no)
                 .arg(d % 5 + 1)
                 .arg((d % 5) % 2 + 1));
    }
}

// Grabs the whole main window, not the form alone. When the form sits in an MDI subwindow, that
// subwindow is first maximized inside the main window, so the picture shows the form at
// main-window size.
void shoot(TfrmBase *window, const QString &file, QWidget &main)
{
    settle();
    if (QMdiSubWindow *host = forms::MdiHostOf(window)) {
        host->showMaximized();
        // Settled again after maximizing, so the grab shows the resized layout rather than the old
        // one.
        settle();
    }
    main.grab().save(file);
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    test::ScreenSession session(argc, argv);
    test::AppFixture &fixture = session.fixture();
    const QString folder = session.folder();
    // Seeding comes before the main window and every form open, so the forms read the seeded rows.
    seed();
    TfrmMain &main = session.showMain();

    // Each block runs only if openForm returns the expected class; otherwise that picture is
    // skipped without a message.
    if (auto *audit = qobject_cast<TfrmXTDJSHGL *>(fixture.openForm(QStringLiteral("frmXTDJSHGL")))) {
        // The two dates bound the listing to all of December 2026, which covers the twelve seeded
        // days.
        audit->DateKS->setText(QStringLiteral("2026-12-01"));
        audit->DateZZ->setText(QStringLiteral("2026-12-31"));
        audit->Tree1->setCurrentItem(audit->nodeOf(TfrmXTDJSHGL::Receipt));
        shoot(audit, folder + QStringLiteral("/audit.png"), main);
        // Each form is closed before the next opens, so every picture holds a single maximized
        // form.
        audit->closeWindow();
    }
    if (auto *stock = qobject_cast<Tfrmcpkccx *>(fixture.openForm(QStringLiteral("frmcpkccx")))) {
        stock->BtnSearch->click();
        shoot(stock, folder + QStringLiteral("/stock-distribution.png"), main);
        stock->closeWindow();
    }
    if (auto *movement = qobject_cast<Tfrmcxgn *>(fixture.openForm(QStringLiteral("frmcxgn")))) {
        // Only the start date is given here.
        movement->DateKS->setText(QStringLiteral("2026-12-01"));
        movement->BtnSearch->click();
        shoot(movement, folder + QStringLiteral("/goods-movement.png"), main);
        movement->closeWindow();
    }
    if (auto *check = qobject_cast<Tfrmcheckcpkc *>(fixture.openForm(QStringLiteral("frmcheckcpkc")))) {
        check->BtnCheck->click();
        shoot(check, folder + QStringLiteral("/stock-check.png"), main);
        check->closeWindow();
    }
    // Returns 0 even when some forms failed to open and their pictures were skipped.
    return 0;
}
