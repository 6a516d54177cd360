/*
 * Helpers the screenshot programs share. settle pumps the event loop so windows lay out and paint,
 * showOnScreen sizes a window to ScreenSize and shows it before settling, and saveScreen grabs the
 * whole primary screen into a file.
 */
#include "screenshots.h"
#include "platform/forms/formhost.h"

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace vestra::test {

void settle(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        // Without a running event loop, processEvents alone leaves deleteLater requests pending,
        // so they are sent here and windows closed during a round are gone before the picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

QString pictureFolder(int argc, char *argv[])
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    return folder;
}

void showOnScreen(QWidget &window)
{
    window.setGeometry(QRect(QPoint(0, 0), ScreenSize));
    window.show();
    settle();
}

void saveScreen(const QString &file)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(file);
}

QWidget *framed(QWidget *window)
{
    QWidget *host = forms::MdiHostOf(window);
    return host ? host : window;
}

} // namespace vestra::test
