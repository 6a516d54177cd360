/*
 * Tests ImageButton, a QAbstractButton that draws an SVG picture with a caption. One slot checks
 * that every icon in the :/icons resource exists and renders with a 48 by 48 view box. Others
 * measure the size hint as the picture, caption, text layout and window font change. The rest draw
 * the button with grab() to compare pixels or caption colours under a small fixed size, hover, a
 * hover picture and keyboard focus. The private hover helper lets these checks run without moving
 * the real pointer.
 */
#include "platform/widgets/imagebutton.h"

#include <QDir>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>

using vestra::widgets::ImageButton;
using Layout = ImageButton::TextLayout;

class TestImageButton : public QObject {
    Q_OBJECT

private:
    // Sends Enter or Leave straight to the button, so the hover state changes without moving the
    // real pointer or showing the button.
    static void hover(ImageButton &button, bool over)
    {
        if (over) {
            // Local, window and screen positions are all (2, 2), a point inside the button.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(&button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&button, &leave);
        }
    }

private Q_SLOTS:
    // The windows name these pictures; each must be present and render
    // without Qt complaining about the file.
    void everyPictureLoads()
    {
        ImageButton linksResources;
        const QStringList named = {"receipt", "transfer", "sale", "stocktake-prep", "stocktake", "adjustment",
                                   "costing", "month-close", "arrow-right", "product", "size-colour", "stock",
                                   "relogin", "exit", "app", "attendance", "mail", "company", "employee",
                                   "customer", "supplier", "unit", "password", "department", "payment-terms",
                                   "sales-method", "category", "size", "colour", "warehouse", "rights", "backup",
                                   "first", "prior", "next", "last", "search", "add", "edit", "delete", "save",
                                   "cancel", "audit", "preview", "print", "close", "export"};
        // entryList returns bare file names, so each name is checked with ".svg" added.
        const QStringList present = QDir(":/icons").entryList({"*.svg"}, QDir::Files);
        for (const QString &name : named)
            QVERIFY2(present.contains(name + ".svg"), qPrintable(name));
        // filter matches substrings, so this counts file names that contain "report-".
        QVERIFY(present.filter("report-").size() >= 9);

        // Any warning from here on fails the test, even for a file whose renderer still reports
        // valid.
        QTest::failOnWarning(QRegularExpression(".*"));
        for (const QString &file : present) {
            QSvgRenderer renderer(":/icons/" + file);
            QVERIFY2(renderer.isValid(), qPrintable(file));
            // Every picture must use the same 48 by 48 view box.
            QCOMPARE(renderer.viewBox(), QRect(0, 0, 48, 48));
        }
    }

    void sizeHintFitsPictureAndCaption_data()
    {
        QTest::addColumn<Layout>("layout");
        QTest::newRow("caption under") << Layout::Bottom;
        QTest::newRow("caption beside") << Layout::Centre;
    }

    void sizeHintFitsPictureAndCaption()
    {
        QFETCH(Layout, layout);
        ImageButton button;
        button.setTextLayout(layout);
        button.setIcon(":/icons/sale.svg");
        button.setIconSize(QSize(32, 32));
        // Picture-only hint, the base the caption sizes are compared against.
        const QSize pictureOnly = button.sizeHint();
        QVERIFY(pictureOnly.width() >= 32 && pictureOnly.height() >= 32);

        button.setCaption("销售单");
        const QSize shortCaption = button.sizeHint();
        button.setCaption("货品尺码颜色管理");
        const QSize longCaption = button.sizeHint();
        QVERIFY(longCaption.width() > shortCaption.width());
        // The hint leaves room for the whole caption text rather than cutting it short.
        QVERIFY(longCaption.width() >= button.fontMetrics().horizontalAdvance("货品尺码颜色管理"));
        // Caption under the picture adds at least one text line of height; caption beside it adds
        // its width, while the height stays the larger of picture and text.
        if (layout == Layout::Bottom) {
            QVERIFY(shortCaption.height() >= pictureOnly.height() + button.fontMetrics().height());
        } else {
            QVERIFY(shortCaption.width() >= pictureOnly.width() + button.fontMetrics().horizontalAdvance("销售单"));
            QCOMPARE(shortCaption.height(), qMax(pictureOnly.height(), longCaption.height()));
        }

        // A larger picture raises the hint in both layouts.
        button.setIconSize(QSize(48, 48));
        QVERIFY(button.sizeHint().height() > longCaption.height());
    }

    void captionFollowsTheWindowFont()
    {
        QWidget window;
        auto *button = new ImageButton(&window);
        button->setCaption("货品尺码颜色管理");
        const QSize before = button->sizeHint();
        QFont larger = window.font();
        // The button inherits the window font, so doubling its size must widen the hint by more
        // than half.
        larger.setPointSizeF(larger.pointSizeF() * 2);
        window.setFont(larger);
        QVERIFY(button->sizeHint().width() > before.width() * 3 / 2);
    }

    // The toolbar fixes its buttons at 51 x 48, less than picture and caption need.
    void aSmallFixedButtonStillShowsItsCaption()
    {
        ImageButton button;
        button.setIcon(":/icons/exit.svg");
        button.setIconSize(QSize(48, 48));
        button.setCaption("退出软件");
        // The caption is drawn pure red so its pixels can be told apart from the picture's.
        button.setTextColors(QColor(255, 0, 0));
        button.setFixedSize(51, 48);
        const QImage image = button.grab().toImage();
        int captionPixels = 0;
        // Scans only the lower half, counting strongly red pixels; the loose limits allow for
        // antialiased edges.
        for (int y = image.height() / 2; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                captionPixels += pixel.red() > 200 && pixel.green() < 90 && pixel.blue() < 90;
            }
        QVERIFY2(captionPixels > 10, qPrintable(QString::number(captionPixels)));
    }

    void aMissingPictureLeavesACaptionButton()
    {
        ImageButton button;
        button.setCaption("单位档案");
        const QSize captionOnly = button.sizeHint();
        // Both warnings must be seen, or QtTest fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot open file"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot load picture"));
        button.setIcon(":/icons/no-such-picture.svg");
        // Without a picture, the hint is the caption-only one.
        QCOMPARE(button.sizeHint(), captionOnly);
    }

    void clickMouseSpaceAndEnter()
    {
        ImageButton button;
        button.setCaption("入库单");
        // Shown at its hint size so the mouse click at its centre hits it.
        button.resize(button.sizeHint());
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(clicked.count(), 2);
        QTest::keyClick(&button, Qt::Key_Return);
        // Return is checked with QTRY_COMPARE, which waits in the event loop until the count
        // reaches 3.
        QTRY_COMPARE(clicked.count(), 3);

        button.setEnabled(false);
        // A disabled button ignores the click, so the count stays 3.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 3);
    }

    void hoverChangesLookAndCaptionColour()
    {
        ImageButton button;
        button.setIcon(":/icons/receipt.svg");
        button.setCaption("入库单");
        // Arguments are normal, focus and hover colours, as the checks below and in
        // focusedCaptionColour show.
        button.setTextColors(Qt::black, Qt::red, Qt::blue);
        button.resize(button.sizeHint());
        const QImage normal = button.grab().toImage();
        QCOMPARE(button.captionColor(), QColor(Qt::black));

        hover(button, true);
        QVERIFY(button.isHovered());
        QCOMPARE(button.captionColor(), QColor(Qt::blue));
        // Hovering also changes the drawn look, not only the caption colour.
        const QImage raised = button.grab().toImage();
        QVERIFY(raised != normal);

        // A hover picture replaces the picture while hovered.
        button.setHoverIcon(":/icons/stock.svg");
        QVERIFY(button.grab().toImage() != raised);

        hover(button, false);
        QVERIFY(!button.isHovered());
        QCOMPARE(button.captionColor(), QColor(Qt::black));
        button.setHoverIcon({});
        // Leaving and clearing the hover picture restores the exact first image.
        QCOMPARE(button.grab().toImage(), normal);
    }

    void focusedCaptionColour()
    {
        QWidget window;
        window.resize(300, 200);
        auto *first = new ImageButton(&window);
        first->setCaption("入库单");
        first->move(40, 100); // away from the pointer, so neither starts hovered
        auto *second = new ImageButton(&window);
        second->setCaption("销售单");
        second->setTextColors({}, Qt::darkRed); // normal keeps the window text colour
        second->move(150, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        // second has no focus, so it uses the window's text colour.
        QCOMPARE(second->captionColor(), window.palette().color(QPalette::WindowText));

        // Tab moves focus to second, which then shows its focus colour.
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(second->hasFocus());
        QCOMPARE(second->captionColor(), QColor(Qt::darkRed));
        hover(*second, true);
        QVERIFY(second->captionColor() != QColor(Qt::darkRed)); // the mouse-over colour wins
    }
};

QTEST_MAIN(TestImageButton)
#include "tst_imagebutton.moc"
