/*
 * Keeps exceptions from ending the event loop: any exception thrown while an event is delivered is
 * caught, shown through the message service, and the event counts as unhandled. Construction sets
 * the program's names, icon and font, then loads Qt's Chinese translations. The translation result
 * is stored as a property on the application object, so setting the look up again reuses the first
 * outcome.
 */
#include "vestraapplication.h"
#include "framework/ufrmbase.h"
#include "platform/forms/messages.h"
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

static void initIcons()
{
    // Q_INIT_RESOURCE has to be called outside a namespace, which is why this free function
    // exists.
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

VestraApplication::VestraApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setUpLook();
}

bool VestraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        forms::showException(std::current_exception());
        // False tells Qt the event was not handled.
        return false;
    }
}

void VestraApplication::setUpLook()
{
    initIcons();
    QCoreApplication::setApplicationName(QStringLiteral("vestra"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vestra"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("衡衣服装行业管理"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    QApplication::setFont(TfrmBase::standardFont());
    InstallQtTranslations();
}

bool VestraApplication::InstallQtTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Once per application object (test fixtures set the look up again).
    const char *mark = "vestraQtTranslations";
    // Later calls return the stored first result without loading anything again.
    if (app->property(mark).isValid())
        return app->property(mark).toBool();
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    bool installed = false;
    // Qt's own translations folder is tried before the program's folder, and the first one that
    // loads is used.
    for (const QString &folder : folders) {
        // The application owns the translator once it is installed; a translator that fails to
        // load is deleted straight away.
        auto *translator = new QTranslator(app);
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            installed = true;
            break;
        }
        delete translator;
    }
    if (!installed)
        qWarning("Qt's Chinese translations (qtbase_zh_CN.qm) were not found: Qt's own dialogs show English texts.");
    app->setProperty(mark, installed);
    return installed;
}

} // namespace vestra
