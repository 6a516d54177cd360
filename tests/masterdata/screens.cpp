// Not a test: saves a picture of the colour window opened in the main window,
// with a few colours, logged in as admin on a fresh local database, for a
// look at the layout.
//   masterdata_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "common/dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QThread>

using namespace vestra;

namespace {

void settle()
{
    for (int i = 0; i < 10; ++i) {
        test::AppFixture::processEvents();
        QThread::msleep(20);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);

    test::AppFixture::Options options;
    options.showMainWindow = false;
    test::AppFixture fixture(QStringLiteral("sqlite"), options);
    const char *colours[][3] = {{"001", "黑色", ""}, {"002", "白色", ""}, {"003", "大红", "春季主色"},
                                {"004", "藏青", ""}, {"005", "卡其", "仅限男装"}, {"006", "浅灰", ""}};
    for (const auto &colour : colours) {
        SharedConnection().exec(QStringLiteral("insert into ys (dh, mc, bz, flag, checkflag) values (%1, %2, %3, 1, '1')")
                                    .arg(db::QuotedStr(QString::fromUtf8(colour[0])), db::QuotedStr(QString::fromUtf8(colour[1])),
                                         db::QuotedStr(QString::fromUtf8(colour[2]))));
    }

    TfrmMain &main = fixture.mainWindow();
    main.resize(1280, 800);
    main.show();
    settle();
    TfrmBase *window = fixture.openForm(QStringLiteral("frmys"));
    if (!window)
        return 1;
    settle();
    main.grab().save(folder + QStringLiteral("/colour.png"));
    if (QMdiSubWindow *host = forms::MdiHostOf(window))
        host->grab().save(folder + QStringLiteral("/colour-window.png"));
    return 0;
}
