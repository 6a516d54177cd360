// Every button of every window the program can open does something and
// survives: each registered window is opened afresh for each of its buttons,
// the button is clicked once, and whatever it opens is cancelled. Every
// window fits a 1366 × 768 screen, shows its lines' columns whole, names
// every input for a screen reader, and shows its totals in the one format.
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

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

// The inputs of a window a user reaches: visible boxes, lists, memos and buttons,
// not the parts of other controls (a grid's cell editors, a box's own
// buttons, a calendar's controls).
QList<QWidget *> inputsOf(QWidget *window)
{
    QList<QWidget *> inputs;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        bool part = false;
        for (QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget())
            part = part || qobject_cast<QAbstractItemView *>(up) || qobject_cast<QCalendarWidget *>(up)
                   || qobject_cast<QComboBox *>(up) || qobject_cast<QAbstractSpinBox *>(up)
                   || qobject_cast<QLineEdit *>(up) || qobject_cast<QTabBar *>(up) || qobject_cast<QScrollBar *>(up);
        // Hidden ones are out of reach; Qt's own parts (a tool bar's
        // overflow button) are Qt's to name.
        if (part || !widget->isVisibleTo(window) || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        if (qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
            || qobject_cast<QAbstractButton *>(widget))
            inputs << widget;
    }
    return inputs;
}

// The name a screen reader reads: the one given, or a button's own text.
QString spokenName(const QWidget *input)
{
    QString name = input->accessibleName();
    if (const auto *button = qobject_cast<const QAbstractButton *>(input); button && name.isEmpty())
        name = QString(button->text()).remove(QLatin1Char('&')).trimmed();
    return name;
}

} // namespace

class TestEveryButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyButtonOfEveryWindow();
    void everyWindowFitsTheScreen();
    void everyInputIsNamed();
    void everyTotalInOneFormat();
};

void TestEveryButton::everyButtonOfEveryWindow()
{
    AppFixture app(QStringLiteral("sqlite"));
    const QStringList classes = RegisteredFormClasses();
    QVERIFY(classes.size() > 10);
    // The cost windows without a shipped menu row hold back their actions
    // from a user without rights rows: the administrator gets them, as menu
    // maintenance gives them, so their buttons are clicked too.
    for (const char *formNo : {"frmkcyj", "frmCPCBJS", "frmCPRKCBJWH", "frmJZZQCX"})
        test::exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,"
                                  "pcheck,pother1,pother2,pother3,flag) values ('admin','%1',1,1,1,1,1,1,1,1,1,1,1,'2')")
                       .arg(QLatin1String(formNo)));

    int clicked = 0;
    for (const QString &className : classes) {
        QPointer<TfrmBase> form = openFresh(className);
        QVERIFY2(form, qPrintable(className + QStringLiteral(" does not open")));
        QStringList described;
        for (const QAbstractButton *button : clickableButtons(form))
            described << describe(button);
        closeEverything();

        for (const QString &wanted : std::as_const(described)) {
            form = openFresh(className);
            QVERIFY(form);
            // An earlier click may have changed what can be clicked (an
            // audited record can be neither modified nor deleted).
            QAbstractButton *button = nullptr;
            for (QAbstractButton *candidate : clickableButtons(form))
                if (describe(candidate) == wanted)
                    button = candidate;
            if (!button) {
                closeEverything();
                continue;
            }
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
        // A document's line grid shows all its columns when the frame has room.
        auto *lines = form->findChild<widgets::DBGrid *>(QStringLiteral("DetailGridDBTableView1"));
        if (lines && lines->visibleWidthSum() + 120 < room.width()) {
            AppFixture::processEvents();
            QVERIFY2(lines->horizontalScrollBar()->maximum() == 0,
                     qPrintable(QStringLiteral("%1: columns %2 wide in a grid of %3 (window %4)")
                                    .arg(className)
                                    .arg(lines->visibleWidthSum())
                                    .arg(lines->viewport()->width())
                                    .arg(host->width())));
        }
    }
    closeEverything();
}

// A screen reader tells every input of every window apart: each has a name
// (its label's text, or a button's text), and the transfer's two warehouse
// boxes are named after their labels, not after the warehouse they show.
void TestEveryButton::everyInputIsNamed()
{
    AppFixture app(QStringLiteral("sqlite"));
    QStringList unnamed;
    for (const QString &className : RegisteredFormClasses()) {
        QPointer<TfrmBase> form = openFresh(className);
        QVERIFY2(form, qPrintable(className));
        for (QWidget *input : inputsOf(form))
            if (spokenName(input).isEmpty())
                unnamed << className + QLatin1Char('.') + input->objectName() + QLatin1Char('(')
                               + QLatin1String(input->metaObject()->className()) + QLatin1Char(')');
        if (className == QLatin1String("Tfrmdbd")) {
            const auto *from = form->findChild<QWidget *>(QStringLiteral("cxDBLookupComboBox1"));
            const auto *to = form->findChild<QWidget *>(QStringLiteral("cxDBLookupComboBox2"));
            QVERIFY(from && to);
            QCOMPARE(from->accessibleName(), QStringLiteral("调出仓库"));
            QCOMPARE(to->accessibleName(), QStringLiteral("调入仓库"));
        }
        closeEverything();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
}

// Every total of every window's grids shows in the one format of the
// program: 1330 as "1,330.00", whatever the window or the column.
void TestEveryButton::everyTotalInOneFormat()
{
    AppFixture app(QStringLiteral("sqlite"));
    QStringList different;
    int totals = 0;
    for (const QString &className : RegisteredFormClasses()) {
        QPointer<TfrmBase> form = openFresh(className);
        QVERIFY2(form, qPrintable(className));
        for (widgets::DBGrid *grid : form->findChildren<widgets::DBGrid *>()) {
            for (widgets::DBGridColumn *column : grid->columns()) {
                if (column->footer() != widgets::DBGridColumn::Footer::Sum)
                    continue;
                ++totals;
                const QString shown = grid->formatFooter(column->index(), db::Decimal(1330));
                if (shown != QLatin1String("1,330.00"))
                    different << QStringLiteral("%1.%2: %3").arg(className, column->objectName(), shown);
            }
        }
        closeEverything();
    }
    QVERIFY(totals > 10);
    QVERIFY2(different.isEmpty(), qPrintable(different.join(QLatin1Char('\n'))));
}

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    TestEveryButton test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_everybutton.moc"
