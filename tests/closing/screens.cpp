// Not a test: saves pictures of the costing (成本核算与分摊) and closing
// (存货月结帐) windows in the main window at 1366 × 768, with three months of
// history, and of a costing in progress.
//   closing_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "closing/monthclosing.h"
#include "closing/monthcosting.h"
#include "closing/ufrmcpcbhs.h"
#include "closing/ufrmcpyjz.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

using namespace vestra;
using vestra::test::settle;
using vestra::test::exec;

namespace {

// Builds three months of history from a start date of 2026-10-01: two warehouses, three items each
// with a zero-quantity stock row in both, and for each month receipts into 001, sales from 002 and
// transfers from 001 to 002, after which that month is costed and closed.
void seed(db::Connection &c)
{
    WriteSystemStartDate(c, QDate(2026, 10, 1));
    exec("insert into ck (dh,mc,flag) values ('001','总仓',1)");
    exec("insert into ck (dh,mc,flag) values ('002','南京路店',1)");
    const char *names[] = {"男式纯棉长袖衬衫", "男式修身牛仔裤", "女式针织开衫"};
    for (int p = 0; p < 3; ++p) {
        const QString item = QStringLiteral("T00%1").arg(p + 1);
        exec(QStringLiteral("insert into cpda (item,pm,cbj,flag) values ('%1','%2',50,1)").arg(item, QString::fromUtf8(names[p])));
        for (int w = 1; w <= 2; ++w)
            exec(QStringLiteral("insert into cpkc (ckdh,item,cmdh,ysdh,cksl,qckcsl) values ('00%1','%2','001','001',0,0)")
                     .arg(w)
                     .arg(item));
    }
    const char *notes[] = {"十月结帐", "十一月结帐，盘点后", "十二月结帐"};
    for (int m = 0; m < 3; ++m) {
        // Days 1, 4, 7, 10, 13, 16 and 19 give seven dates a month, each with one receipt, one
        // sale and one transfer.
        for (int d = 1; d <= 20; d += 3) {
            // Month and day are both two digits, so m = 1, d = 4 gives the date 2026-11-04 and the
            // document suffix 20261104; the R, S and D prefixes keep the three kinds of document
            // apart.
            const QString day = QStringLiteral("2026-%1-%2").arg(10 + m).arg(d, 2, 10, QLatin1Char('0'));
            const QString no = QStringLiteral("2026%1%2").arg(10 + m).arg(d, 2, 10, QLatin1Char('0'));
            const int p = d % 3 + 1;
            exec(QStringLiteral("insert into rkdzb (rkdh,ckdh,djrq,checkflag) values ('R%1','001','%2','2')").arg(no, day));
            // Ten pieces at 48 + d each, so the amount is 10 × (48 + d): on day 4 that is 52 a
            // piece and 520 in all.
            exec(QStringLiteral("insert into rkdcb (rkdh,item,cmdh,ysdh,sl,dj,je,xh) values ('R%1','T00%2','001','001',10,%3,%4,1)")
                     .arg(no)
                     .arg(p)
                     .arg(48 + d)
                     .arg(10 * (48 + d)));
            exec(QStringLiteral("insert into xsdzb (xsdh,ckdh,djrq,checkflag) values ('S%1','002','%2','2')").arg(no, day));
            exec(QStringLiteral("insert into xsdcb (xsdh,item,cmdh,ysdh,sl,dj,je,xh) values ('S%1','T00%2','001','001',3,199,597,1)")
                     .arg(no)
                     .arg(p));
            exec(QStringLiteral("insert into dbdzb (dbdh,ckdh1,ckdh2,djrq,checkflag) values ('D%1','001','002','%2','2')").arg(no, day));
            exec(QStringLiteral("insert into dbdcb (dbdh,item,cmdh,ysdh,sl,je,xh) values ('D%1','T00%2','001','001',4,0,1)")
                     .arg(no)
                     .arg(p));
        }
        // A costing comes before the closing of the same month, and each pass builds new objects
        // that ask for the next period, so the three passes cover three months in turn, each with
        // its own note.
        MonthCosting costing(c);
        costing.run(costing.nextPeriod(), QString::fromUtf8(notes[m]));
        MonthClosing closing(c);
        closing.run(closing.nextPeriod(), QString::fromUtf8(notes[m]));
    }
}

// Lets pending events run, then moves the form's MDI host (if it has one) to 20, 20 so every
// picture frames it alike. It lets the move paint, then grabs the whole main window rather than
// the form alone.
void shoot(TfrmBase *window, const QString &file, QWidget &main)
{
    settle();
    if (QMdiSubWindow *host = forms::MdiHostOf(window))
        host->move(20, 20);
    settle();
    main.grab().save(file);
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    test::ScreenSession session(argc, argv);
    test::AppFixture &fixture = session.fixture();
    const QString folder = session.folder();
    // The history is seeded before the main window is shown, so each window opens on three months
    // already done.
    seed(fixture.connection());
    TfrmMain &main = session.showMain();

    if (auto *costing = qobject_cast<Tfrmcpcbhs *>(fixture.openForm(QStringLiteral("frmcpcbhs")))) {
        shoot(costing, folder + QStringLiteral("/costing.png"), main);
        // A run in progress: the buttons as a run leaves them, its status and progress.
        costing->MemoBZ->setText(QStringLiteral("一月成本"));
        costing->BtnCBHS->setEnabled(false);
        costing->BtnDelete->setEnabled(false);
        costing->BtnCancel->setEnabled(true);
        // 1840 of 3000 puts the bar at about 61 %; no costing is run here, only the window is set
        // to look like one.
        costing->progress(QStringLiteral("正在分摊年月202701成本数据，请稍候......"), 1840, 3000);
        shoot(costing, folder + QStringLiteral("/costing-running.png"), main);
        // Closed before the next window opens, so the closing pictures show that window alone.
        costing->closeWindow();
    }
    if (auto *closing = qobject_cast<TfrmCPYJZ *>(fixture.openForm(QStringLiteral("frmCPYJZ")))) {
        shoot(closing, folder + QStringLiteral("/closing.png"), main);
        closing->BtnCBHS->setEnabled(false);
        closing->BtnDelete->setEnabled(false);
        closing->BtnCancel->setEnabled(true);
        closing->progress(QStringLiteral("正在生成202701存货数据，请稍候....."), 0, 0);
        shoot(closing, folder + QStringLiteral("/closing-running.png"), main);
        closing->closeWindow();
    }
    return 0;
}
