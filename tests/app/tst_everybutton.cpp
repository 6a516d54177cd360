// Every button of every window the program can open does something and
// survives: each registered window is opened afresh for each of its buttons,
// the button is clicked once, and whatever it opens is cancelled.
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;

namespace {

// The buttons a user can click in the window as it opens: visible and enabled.
QList<QAbstractButton *> clickableButtons(QWidget *window)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(window) && button->isEnabled())
            buttons << button;
    }
    return buttons;
}

// A fresh window of the class, shown as the dispatcher shows it.
TfrmBase *openFresh(const QString &className)
{
    FormFactory factory = FindFormClass(className);
    TfrmBase *form = nullptr;
    forms::runGuarded([&] { form = factory(nullptr); });
    if (form) {
        forms::ShowAsMdiChild(form);
        AppFixture::processEvents();
    }
    return form;
}

// Frees every window the click left open, unsaved work and all.
void closeEverything()
{
    if (QMdiArea *area = forms::MainMdiArea()) {
        for (QMdiSubWindow *sub : area->subWindowList())
            delete sub;
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<TfrmBase *>(widget))
            delete widget;
    }
    AppFixture::processEvents();
}

QString describe(const QAbstractButton *button)
{
    return button->objectName() + QLatin1Char('"') + button->text() + QLatin1Char('"');
}

} // namespace

class TestEveryButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyButtonOfEveryWindow();
    void everyWindowFitsTheScreen();
};

void TestEveryButton::everyButtonOfEveryWindow()
{
    AppFixture app(QStringLiteral("sqlite"));
    const QStringList classes = RegisteredFormClasses();
    QVERIFY(classes.size() > 10);

    int clicked = 0;
    for (const QString &className : classes) {
        QPointer<TfrmBase> form = openFresh(className);
        QVERIFY2(form, qPrintable(className + QStringLiteral(" does not open")));
        const int count = int(clickableButtons(form).size());
        closeEverything();

        for (int index = 0; index < count; ++index) {
            form = openFresh(className);
            QVERIFY(form);
            const QList<QAbstractButton *> buttons = clickableButtons(form);
            QCOMPARE(buttons.size(), count);
            QAbstractButton *button = buttons.at(index);
            const QString name = className + QLatin1Char('.') + describe(button);
            qDebug("%s", qPrintable(name));
            forms::runGuarded([button] { button->click(); });
            AppFixture::processEvents();
            ++clicked;
            closeEverything();
        }
    }
    QVERIFY(clicked > 0);
    QCOMPARE(app.messages().pendingDrivers(), 0);
}

// On a 1366 × 768 screen (the frame maximised below the window manager's
// title bar and above a panel), with the desktop open as after the login, every
// window opens whole inside the frame: nothing cut off at the right or the
// bottom, the title bar and its close box in reach.
void TestEveryButton::everyWindowFitsTheScreen()
{
    AppFixture app(QStringLiteral("sqlite"));
    TfrmMain &main = app.mainWindow();
    main.setGeometry(0, 0, 1366, 768 - 30 - 40);
    AppFixture::processEvents();
    QVERIFY(app.openForm(QStringLiteral("frmSysTop")));
    QMdiArea *area = forms::MainMdiArea();
    QVERIFY(area);
    const QRect room = area->viewport()->rect();
    QVERIFY(room.width() >= 1200 && room.height() >= 500);

    for (const QString &className : RegisteredFormClasses()) {
        if (className.compare(QStringLiteral("TfrmSysTop"), Qt::CaseInsensitive) == 0)
            continue;
        // Each beside the windows opened before it, as a user opens them.
        QPointer<TfrmBase> form = openFresh(className);
        QVERIFY2(form, qPrintable(className));
        QMdiSubWindow *host = forms::MdiHostOf(form);
        QVERIFY2(host, qPrintable(className));
        QVERIFY2(room.contains(host->geometry()),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4×%5 in %6×%7")
                                .arg(className)
                                .arg(host->x())
                                .arg(host->y())
                                .arg(host->width())
                                .arg(host->height())
                                .arg(room.width())
                                .arg(room.height())));
    }
    closeEverything();
}

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    TestEveryButton test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_everybutton.moc"
