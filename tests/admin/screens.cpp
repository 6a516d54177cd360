// Not a test: saves pictures of the administration windows opened in the
// main window at 1366 × 768, logged in as admin on a fresh local database
// with a second group and two operators, for a look at the layout. The
// rights windows are also taken from the whole screen (with the window
// manager's frames when one runs: Xvfb + openbox), their grids showing
// ticks set and cleared.
//   admin_screens <folder>   (offscreen or under Xvfb)
#include "admin/ufrmmenuadd.h"
#include "admin/ufrmmenuwh.h"
#include "admin/ufrmusersec.h"
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "common/userright.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QMdiSubWindow>
#include <QThread>
#include <QTreeWidget>

using namespace vestra;
using vestra::test::settle;
using vestra::test::exec;

namespace {

void seed()
{
    exec(QStringLiteral("insert into groupinfo (groupno,groupname) values ('0002','门店营业员')"));
    AddGroupRights(QStringLiteral("0002"));
    exec(QStringLiteral("update yhqxb set ponoff=1,psearch=1,pinsert=1,pprint=1 where groupno='0002' and formno in "
                        "(select formno from forminfo where funcno='04')"));
    for (const auto &[dh, mc] : {std::pair{"E01", "王小明"}, {"E02", "李丽"}}) {
        exec(QStringLiteral("insert into ygda (dh,mc,groupno,czyflag,flag,checkflag) values ('%1','%2','0002',1,1,'1')")
                 .arg(QLatin1String(dh), QString::fromUtf8(mc)));
        CopyGroupRights(QStringLiteral("0002"), QLatin1String(dh));
    }
}

bool shoot(test::AppFixture &fixture, TfrmMain &main, const QString &formNo, const QString &file,
           const std::function<void(TfrmBase *)> &prepare = {})
{
    TfrmBase *window = fixture.openForm(formNo);
    if (!window)
        return false;
    settle();
    if (prepare)
        prepare(window);
    settle();
    if (QMdiSubWindow *host = forms::MdiHostOf(window))
        host->grab().save(file + QStringLiteral("-window.png"));
    main.grab().save(file + QStringLiteral(".png"));
    if (QScreen *screen = QGuiApplication::primaryScreen(); screen && qobject_cast<TfrmRightsBase *>(window))
        screen->grabWindow(0).save(file + QStringLiteral("-screen.png"));
    return true;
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

    bool ok = shoot(fixture, main, QStringLiteral("frmgroupinfo"), folder + QStringLiteral("/groupinfo"));
    forms::CloseAllMdiChildren();
    ok = ok && shoot(fixture, main, QStringLiteral("frmgroupsec"), folder + QStringLiteral("/groupsec"), [](TfrmBase *w) {
        auto *form = static_cast<TfrmRightsBase *>(w);
        form->TreeView1->expandAll();
        form->SelectNode(form->FindNode(TfrmRightsBase::NodeKind::Heading, QStringLiteral("0002"), QStringLiteral("04")));
    });
    forms::CloseAllMdiChildren();
    ok = ok && shoot(fixture, main, QStringLiteral("frmUsersec"), folder + QStringLiteral("/usersec"), [](TfrmBase *w) {
        auto *form = static_cast<TfrmRightsBase *>(w);
        form->TreeView1->expandAll();
        // The operator's sales windows, a few ticks changed as a click does:
        // 修改 given on one, 打印 taken away on another.
        form->SelectNode(form->FindNode(TfrmRightsBase::NodeKind::Heading, QStringLiteral("E01"), QStringLiteral("04")));
        for (int row = 0; row < form->rightsData()->recordCount(); ++row)
            form->ToggleTick(row, row % 2 ? QStringLiteral("pprint") : QStringLiteral("pedit"));
        form->rightsData()->first();
    });
    forms::CloseAllMdiChildren();
    ok = ok && shoot(fixture, main, QStringLiteral("frmsjzd"), folder + QStringLiteral("/sjzd"));
    forms::CloseAllMdiChildren();
    settle();

    ok = ok && shoot(fixture, main, QStringLiteral("frmmenuwh"), folder + QStringLiteral("/menuwh"), [&](TfrmBase *w) {
        auto *form = static_cast<Tfrmmenuwh *>(w);
        fixture.messages().onModal([&](QDialog &dialog) {
            dialog.show();
            settle();
            dialog.grab().save(folder + QStringLiteral("/menuadd.png"));
            dialog.reject();
        });
        form->AddClick();
    });
    settle();
    return ok ? 0 : 1;
}
