// Maximized child windows, as on any desktop program: all maximized or
// none. A window opened or brought to the front while the active one is
// maximized shows maximized, filling the area; the maximized child's frame
// buttons sit in the corner of the menu bar; restoring gives each window its
// own size and place back.
#include "app/ufrmmain.h"
#include "app/ufrmsystop.h"
#include "framework/uformregistry.h"
#include "platform/widgets/imagebutton.h"
#include "tests/support/appfixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

namespace {

const QSize DesignSize(400, 300);

class TestWindow : public TfrmBase {
public:
    explicit TestWindow(const QString &formName) : TfrmBase(formName) { resize(DesignSize); }
};

void registerTestWindow(const QString &formNo)
{
    RegisterFormClass(QStringLiteral("T") + formNo,
                      [formNo](QWidget *) -> TfrmBase * { return new TestWindow(formNo); });
    exec(QStringLiteral("insert into yhqxb (groupno, formno, ponoff, flag) values ('admin', '%1', 1, '2')").arg(formNo));
}

QMdiSubWindow *hostOf(const char *formNo)
{
    return forms::MdiHostOf(forms::FindMdiChild(QString::fromLatin1(formNo)));
}

// The names of the maximized children; the active one must be among them
// whenever any is.
QStringList maximizedWindows(QMdiArea *area)
{
    QStringList names;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (sub->isMaximized())
            names << sub->widget()->objectName();
    }
    return names;
}

// The frame buttons of the maximized child in the menu bar's corner.
bool frameButtonsInMenuBar(TfrmMain &main)
{
    QWidget *corner = main.menuBar()->cornerWidget(Qt::TopRightCorner);
    return corner && corner->isVisible();
}

} // namespace

class TestMdiWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void allMaximizedOrNone();
    void fixedWindowsJoinTheMaximizedState();
    void desktopOpenedInASmallFrame();
};

void TestMdiWindows::allMaximizedOrNone()
{
    AppFixture app(QStringLiteral("sqlite"));
    TfrmMain &main = app.mainWindow();
    main.resize(1200, 800);
    QMdiArea *area = main.mdiArea();
    for (const char *formNo : {"frmA", "frmB", "frmC"})
        registerTestWindow(QString::fromLatin1(formNo));

    app.openForm(QStringLiteral("frmA"));
    QVERIFY(!frameButtonsInMenuBar(main));
    hostOf("frmA")->showMaximized();
    QVERIFY(frameButtonsInMenuBar(main));

    // Opened over a maximized window: maximized, filling the area, framed
    // by the menu bar's buttons; the one before waits restored behind it.
    app.openForm(QStringLiteral("frmB"));
    AppFixture::processEvents();
    QMdiSubWindow *b = hostOf("frmB");
    QCOMPARE(area->activeSubWindow(), b);
    QCOMPARE(maximizedWindows(area), QStringList{QStringLiteral("frmB")});
    QCOMPARE(b->geometry(), area->viewport()->rect());
    QVERIFY(b->widget()->width() >= area->viewport()->width() - 2);
    QVERIFY(frameButtonsInMenuBar(main));

    // Brought to the front from the menu or a button: maximized in turn.
    app.openForm(QStringLiteral("frmA"));
    AppFixture::processEvents();
    QCOMPARE(maximizedWindows(area), QStringList{QStringLiteral("frmA")});
    QCOMPARE(hostOf("frmA")->geometry(), area->viewport()->rect());

    // Restoring the active one restores the state of all: each window has
    // its designed size with its frame, and the next ones open restored.
    hostOf("frmA")->showNormal();
    AppFixture::processEvents();
    QCOMPARE(maximizedWindows(area), QStringList());
    QVERIFY(!frameButtonsInMenuBar(main));
    for (const char *formNo : {"frmA", "frmB"}) {
        QCOMPARE(hostOf(formNo)->widget()->size(), DesignSize);
        QVERIFY(hostOf(formNo)->height() > DesignSize.height()); // its title bar
    }
    app.openForm(QStringLiteral("frmC"));
    app.openForm(QStringLiteral("frmB"));
    AppFixture::processEvents();
    QCOMPARE(maximizedWindows(area), QStringList());
    QCOMPARE(hostOf("frmC")->widget()->size(), DesignSize);

    // A window asking for its place while maximized gets it on restoring.
    hostOf("frmB")->showMaximized();
    forms::SetWindowRect(forms::FindMdiChild(QStringLiteral("frmB")), QRect(30, 40, 500, 400));
    QCOMPARE(maximizedWindows(area), QStringList{QStringLiteral("frmB")});
    QCOMPARE(hostOf("frmB")->geometry(), area->viewport()->rect());
    hostOf("frmB")->showNormal();
    QCOMPARE(hostOf("frmB")->geometry(), QRect(30, 40, 500, 400));
}

void TestMdiWindows::fixedWindowsJoinTheMaximizedState()
{
    AppFixture app(QStringLiteral("sqlite"));
    TfrmMain &main = app.mainWindow();
    main.resize(1200, 800);
    QMdiArea *area = main.mdiArea();
    registerTestWindow(QStringLiteral("frmA"));

    // The board's size, from a desktop opened on its own.
    QSize designSize;
    {
        TfrmBase *alone = app.openForm(QStringLiteral("frmSysTop"));
        QVERIFY(alone);
        designSize = alone->size();
        QVERIFY(alone->closeWindow());
        AppFixture::processEvents();
    }
    app.openForm(QStringLiteral("frmA"));
    hostOf("frmA")->showMaximized();
    auto *desktop = qobject_cast<TfrmSysTop *>(app.openForm(QStringLiteral("frmSysTop")));
    QVERIFY(desktop);
    AppFixture::processEvents();
    QMdiSubWindow *host = forms::MdiHostOf(desktop);
    QCOMPARE(maximizedWindows(area), QStringList{QStringLiteral("frmSysTop")});
    QCOMPARE(host->geometry(), area->viewport()->rect());
    // The board fills the maximized frame, and the frame can be restored.
    QVERIFY(desktop->width() > designSize.width());
    QVERIFY(desktop->height() > designSize.height());
    QVERIFY(host->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(frameButtonsInMenuBar(main));

    // Restored: the fixed board in the top-left corner.
    host->showNormal();
    AppFixture::processEvents();
    QCOMPARE(maximizedWindows(area), QStringList());
    QCOMPARE(host->pos(), QPoint(0, 0));
    QCOMPARE(desktop->size(), designSize);
    QCOMPARE(desktop->maximumSize(), designSize);

    // The password window, of a fixed size too, can be restored as well.
    hostOf("frmA")->showMaximized();
    QWidget *password = app.openForm(QStringLiteral("frmChgMM"));
    QVERIFY(password);
    AppFixture::processEvents();
    QCOMPARE(maximizedWindows(area), QStringList{QStringLiteral("frmChgMM")});
    QCOMPARE(forms::MdiHostOf(password)->geometry(), area->viewport()->rect());
    QVERIFY(forms::MdiHostOf(password)->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// The desktop opens before the window manager has maximized the main window:
// in the small frame it scrolls instead of drawing its buttons over each
// other, and once the frame has its final size the board has its own.
void TestMdiWindows::desktopOpenedInASmallFrame()
{
    AppFixture app(QStringLiteral("sqlite"));
    TfrmMain &main = app.mainWindow();
    main.resize(1200, 800);
    QSize designSize;
    {
        TfrmBase *alone = app.openForm(QStringLiteral("frmSysTop"));
        QVERIFY(alone);
        designSize = alone->size();
        QVERIFY(alone->closeWindow());
        AppFixture::processEvents();
    }
    main.resize(800, 446);
    AppFixture::processEvents();
    auto *desktop = qobject_cast<TfrmSysTop *>(app.openForm(QStringLiteral("frmSysTop")));
    QVERIFY(desktop);
    AppFixture::processEvents();
    QVERIFY(desktop->height() < designSize.height());

    // No button covers another, and each is whole: the board scrolls.
    const auto *board = desktop->findChild<QScrollArea *>(QStringLiteral("BoardScroller"));
    QVERIFY(board);
    QWidget *page = board->widget();
    QList<QRect> placed;
    for (auto *button : desktop->findChildren<widgets::ImageButton *>()) {
        if (button->isHidden())
            continue;
        const QRect at(button->mapTo(page, QPoint(0, 0)), button->size());
        QVERIFY2(page->rect().contains(at), qPrintable(button->objectName()));
        for (const QRect &other : std::as_const(placed))
            QVERIFY2(!other.intersects(at), qPrintable(button->objectName()));
        placed.append(at);
    }
    QVERIFY(board->verticalScrollBar()->isVisible());

    // The window manager maximizes the main window: the board grows back.
    main.resize(1366, 740);
    QTRY_COMPARE(desktop->size(), designSize);
    QTRY_VERIFY(!board->verticalScrollBar()->isVisible());
}

QTEST_MAIN(TestMdiWindows)
#include "tst_mdiwindows.moc"
