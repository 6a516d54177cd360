// Not a test: saves pictures of the main window with the desktop, logged in
// as admin on a fresh local database, for a look at the layout.
//   app_screens <folder>   (offscreen or under Xvfb)
#include "app/ufrmabout.h"
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "tests/support/appfixture.h"

#include <QDir>
#include <QMdiArea>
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
    options.openDesktop = true;
    test::AppFixture fixture(QStringLiteral("sqlite"), options);
    TfrmMain &main = fixture.mainWindow();

    const struct {
        QSize size;
        const char *suffix;
    } sizes[] = {{QSize(1280, 800), "1280"}, {QSize(1024, 768), "1024"}};
    for (const auto &entry : sizes) {
        main.resize(entry.size);
        main.show();
        settle();
        const QString suffix = QString::fromLatin1(entry.suffix);
        main.grab().save(folder + QStringLiteral("/main-") + suffix + QStringLiteral(".png"));
        main.Panel1->grab().save(folder + QStringLiteral("/toolbar-") + suffix + QStringLiteral(".png"));
        if (entry.size.width() == 1280)
            main.grab().save(folder + QStringLiteral("/main.png"));
    }

    // The about window, on its own.
    if (auto *about = qobject_cast<TfrmAbout *>(fixture.openForm(QStringLiteral("frmAbout")))) {
        settle();
        about->grab().save(folder + QStringLiteral("/about.png"));
        about->closeWindow();
    }
    return 0;
}
