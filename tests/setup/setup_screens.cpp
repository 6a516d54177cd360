// Not a test: pictures of the setup window during an installation (while it
// unpacks) and after it, installing the built setup file into a temporary
// folder of a temporary home, or of the home given (the user guide's
// picture shows a shop's own home, /home/<user>, which must exist and be empty
// of the folders below but for them).
//   setup_screens <folder> [<home>]   (offscreen or under Xvfb)
#include "platform/forms/messages.h"
#include "setup/setupinstaller.h"
#include "setup/usetupkitfrm.h"
#include "tests/support/screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

using namespace vestra;
using namespace vestra::setupkit;

int main(int argc, char *argv[])
{
    QTemporaryDir temporaryHome;
    const QString home = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporaryHome.path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    QDir(home).mkpath(QStringLiteral("店铺"));
    QDir(home).mkpath(QStringLiteral("文档"));
    QDir(home).mkpath(QStringLiteral("下载"));
    QApplication app(argc, argv);
    const QString folder = test::pictureFolder(argc, argv);

    forms::MessageScript script;
    script.onModal([&folder](QDialog &dialog) {
        auto &ask = dynamic_cast<TAdminPasswordDialog &>(dialog);
        ask.edtpassword->setText(QStringLiteral("shop"));
        ask.edtconfirm->setText(QStringLiteral("shop"));
        ask.grab().save(folder + QStringLiteral("/setup-password.png"));
        ask.btnok->click();
    });
    TSetupkitForm window;
    window.archiveFile = QStringLiteral(VESTRA_SETUPKIT_PATH);
    window.show();
    window.selectFolder(home + QStringLiteral("/店铺"));
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    window.grab().save(folder + QStringLiteral("/setup-start.png"));
    // The server fields, shown when PostgreSQL is chosen.
    const int embedded = window.cbxDatabase->currentIndex();
    window.cbxDatabase->setCurrentIndex(window.cbxDatabase->findData(int(DatabaseKind::PostgreSQL)));
    window.edtHost->setText(QStringLiteral("192.168.1.10"));
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    window.grab().save(folder + QStringLiteral("/setup-server.png"));
    window.cbxDatabase->setCurrentIndex(embedded);
    window.ChkSoft->setChecked(false);
    bool during = false;
    window.onStatus = [&](const QString &text) {
        // Halfway through unpacking.
        if (!during && text.isEmpty() && window.Progress->isVisible()
            && window.Progress->value() * 2 >= window.Progress->maximum()) {
            during = true;
            window.grab().save(folder + QStringLiteral("/setup-during.png"));
        }
    };
    window.BitBtn6->click();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    window.grab().save(folder + QStringLiteral("/setup-done.png"));
    return script.texts().contains(QStringLiteral("已成功安装了衡衣服装鞋业管理软件！")) ? 0 : 1;
}
