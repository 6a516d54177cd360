// Not a test: saves pictures for a look at the layout.
//   app_screens <folder>             the main window with the desktop, logged
//                                    in as admin on a fresh local database
//   app_screens <folder> first-run   the first run on a machine without
//                                    account sets, step by step, as the
//                                    whole screen shows it (run under Xvfb
//                                    with a 1366 × 768 screen)
//   app_screens <folder> workstation the server's 增加工作站 window over the
//                                    profile window, and a second computer
//                                    importing the connection file (whole
//                                    screen; PostgreSQL from VESTRA_TEST_PG)
//   app_screens <folder> maximized   the main window filling the screen: a
//                                    window maximized, the next one opened
//                                    over it, then both restored (run under
//                                    Xvfb and a window manager)
//   app_screens <folder> clerk       the toolbar and desktop of a clerk who
//                                    may open a few windows only
#include "app/ufrmabout.h"
#include "app/ufrmadminpassword.h"
#include "app/ufrmbegin.h"
#include "app/ufrmconnectset.h"
#include "app/ufrmlogin.h"
#include "app/ufrmmain.h"
#include "app/ufrmselectserver.h"
#include "app/ufrmworkstation.h"
#include "common/connectprofiles.h"
#include "app/vestraapplication.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "tests/support/appfixture.h"
#include "tests/support/screenshots.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QTreeWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

using namespace vestra;
using vestra::test::settle;

namespace {

void grabScreen(const QString &file)
{
    settle();
    test::saveScreen(file);
}

int mainWindowPictures(const QString &folder)
{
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

// Splash, empty profile window with its hint, the connection dialog on the
// local database, the administrator's password, the login with admin filled.
int firstRunPictures(const QString &folder)
{
    QStandardPaths::setTestModeEnabled(true);
    VestraApplication::setUpLook();
    QTemporaryDir data;
    overrideProgramDataFolder(data.path());
    settings::ScopedRegistryFile registry(data.filePath(QStringLiteral("registry.ini")));

    forms::MessageScript script;
    script.onModal([&](QDialog &splash) {
        grabScreen(folder + QStringLiteral("/first-run-1-splash.png"));
        while (splash.isVisible())
            settle();
    });
    script.onModal([&](QDialog &window) {
        grabScreen(folder + QStringLiteral("/first-run-2-profiles.png"));
        dynamic_cast<TfrmSelectServer &>(window).BtnNew->click();
    });
    script.onModal([&](QDialog &dialog) {
        grabScreen(folder + QStringLiteral("/first-run-3-connection.png"));
        dynamic_cast<Tfrmconnectset &>(dialog).btnok->click();
    });
    script.onModal([&](QDialog &dialog) {
        auto &ask = dynamic_cast<Tfrmadminpassword &>(dialog);
        ask.edtpassword->setText(QStringLiteral("start"));
        ask.edtconfirm->setText(QStringLiteral("start"));
        grabScreen(folder + QStringLiteral("/first-run-4-password.png"));
        ask.btnok->click();
    });
    TfrmBegin::setDisplayTime(300);
    TfrmBegin splash;
    forms::execModal(splash);
    if (!ConnectedOK)
        return 1;

    Tfrmlogin login;
    login.show();
    grabScreen(folder + QStringLiteral("/first-run-5-login.png"));
    login.hide();
    destroyDMPublic();
    overrideProgramDataFolder(QString());
    return 0;
}

// The server's computer exports its profile; a second computer (another data
// folder) imports it.
int workstationPictures(const QString &folder)
{
    QStandardPaths::setTestModeEnabled(true);
    VestraApplication::setUpLook();
    if (test::postgresServer().isEmpty())
        return 1;
    test::TestDatabase shop(QStringLiteral("postgresql"));
    QTemporaryDir server, second, handOver;
    settings::ScopedRegistryFile registry(server.filePath(QStringLiteral("registry.ini")));
    const QString file = handOver.filePath(QStringLiteral("衡衣服装鞋业.vconn"));
    const QString passphrase = QStringLiteral("chuntian2026");

    overrideProgramDataFolder(server.path());
    ConnectProfileFile().addAsDefault(serverProfile(QStringLiteral("衡衣服装鞋业"), shop.connectionString()));
    forms::MessageScript script;
    {
        TfrmSelectServer window;
        window.show();
        script.onModal([&](QDialog &dialog) {
            auto &station = dynamic_cast<Tfrmworkstation &>(dialog);
            station.edtpassphrase->setText(passphrase);
            station.edtconfirm->setText(passphrase);
            grabScreen(folder + QStringLiteral("/workstation-1-server.png"));
            script.answer(forms::Answer::Yes); // the test server's address is this computer's
            station.ExportTo(file);
            station.accept();
        });
        window.ListView1->setCurrentItem(window.ListView1->topLevelItem(0));
        window.BtnWorkstation->click();
    }

    overrideProgramDataFolder(second.path());
    {
        TfrmSelectServer window;
        window.show();
        script.onModal([&](QDialog &dialog) {
            auto &chooser = static_cast<QFileDialog &>(dialog);
            chooser.selectFile(file);
            grabScreen(folder + QStringLiteral("/workstation-2-choose.png"));
            dialog.accept();
        });
        script.onModal([&](QDialog &dialog) {
            auto &ask = dynamic_cast<QInputDialog &>(dialog);
            ask.setTextValue(passphrase);
            grabScreen(folder + QStringLiteral("/workstation-3-passphrase.png"));
            ask.accept();
        });
        window.BtnImport->click();
        grabScreen(folder + QStringLiteral("/workstation-4-imported.png"));
    }
    overrideProgramDataFolder(QString());
    return script.texts().isEmpty() ? 1 : 0;
}

// The whole screen while child windows are maximized and restored.
int maximizedPictures(const QString &folder)
{
    test::AppFixture::Options options;
    options.showMainWindow = false;
    options.openDesktop = true;
    test::AppFixture fixture(QStringLiteral("sqlite"), options);
    TfrmMain &main = fixture.mainWindow();
    main.showMaximized();
    settle();
    grabScreen(folder + QStringLiteral("/maximized-1-desktop.png"));

    TfrmBase *products = fixture.openForm(QStringLiteral("frmcpdawh"));
    if (!products)
        return 1;
    forms::MdiHostOf(products)->showMaximized();
    grabScreen(folder + QStringLiteral("/maximized-2-products.png"));
    TfrmBase *sale = fixture.openForm(QStringLiteral("frmxsd"));
    if (!sale)
        return 1;
    grabScreen(folder + QStringLiteral("/maximized-3-sale-over-products.png"));
    fixture.openForm(QStringLiteral("frmSysTop"));
    grabScreen(folder + QStringLiteral("/maximized-4-desktop-to-front.png"));
    fixture.openForm(QStringLiteral("frmxsd"));
    forms::MdiHostOf(sale)->showNormal();
    grabScreen(folder + QStringLiteral("/maximized-5-sale-restored.png"));
    fixture.openForm(QStringLiteral("frmcpdawh"));
    grabScreen(folder + QStringLiteral("/maximized-6-products-to-front.png"));
    return 0;
}

int clerkPictures(const QString &folder)
{
    test::AppFixture::Options options;
    options.showMainWindow = false;
    test::AppFixture fixture(QStringLiteral("sqlite"), options);
    TfrmMain &main = fixture.mainWindow();
    test::exec("insert into ygda (dh,mc,czyflag,flag,checkflag) values ('clerk','店员',1,1,'1')");
    for (const char *formNo : {"frmSysTop", "frmxsd", "frmrkd", "frmcpkccx", "frmreportxs", "frmkhda", "frmChgMM"})
        test::exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,flag) values ('clerk','%1',1,'2')")
                       .arg(QLatin1String(formNo)));
    fixture.signInAs(QStringLiteral("clerk"));
    main.showmenu();
    main.showMaximized();
    settle();
    fixture.openForm(QStringLiteral("frmSysTop"));
    grabScreen(folder + QStringLiteral("/clerk-desktop.png"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    const QString folder = test::pictureFolder(argc, argv);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("first-run"))
        return firstRunPictures(folder);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("workstation"))
        return workstationPictures(folder);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("maximized"))
        return maximizedPictures(folder);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("clerk"))
        return clerkPictures(folder);
    return mainWindowPictures(folder);
}
