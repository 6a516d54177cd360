#include "vestraapplication.h"
#include "framework/ufrmbase.h"
#include "platform/forms/messages.h"
#include <QIcon>

static void initIcons()
{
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
}

} // namespace vestra
