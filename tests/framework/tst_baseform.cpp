/*
 * Tests the base window: the class registry looked up without case, and how documents reach the
 * registered print window; numbered object names for repeated instances; showing as an MDI child
 * or as a modal dialog, with one close question per attempt; storing window bounds in the registry
 * file and clamping them when restored; where the totals caption sits; and label captions taken
 * from bound fields. Most tests build GridWindow fixtures and hold them in QPointers, so after
 * cleanup has delivered deferred deletes they can check that closing freed the window.
 * initTestCase points settings at a per-run registry file.
 */
#include "formfixtures.h"
#include "framework/documentprint.h"
#include "framework/uformregistry.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "platform/widgets/dataaware.h"
#include "tests/support/testdb.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace vestra;
using namespace vestra::forms;

namespace {

// A window that keeps its designed place whatever was stored (as the code
// table windows do).
class FixedPlaceWindow : public GridWindow {
public:
    // The empty ApplyBounds override means stored bounds are never applied to this window;
    // boundsAreStoredAndRestored relies on that.
    FixedPlaceWindow() : GridWindow(QStringLiteral("frmck")) {}
    void ApplyBounds(const QString &) override {}
};

// An editor whose bound field the test sets by hand; while field is null LabelCaption falls back
// to the label's own text.
class BoundEditor : public QLineEdit, public widgets::DataAwareEditor {
public:
    db::Field *field = nullptr;
    db::Field *boundField() const override { return field; }
};

// A print window as the reports subsystem registers it.
class PrintWindow : public GridWindow, public DocumentReportWindow {
public:
    PrintWindow() : GridWindow(QStringLiteral("frmFRPreport")) {}
    // Records each call as text: kind, then design and price formatted as 1 or 0, so a call with
    // design true and price false records "frmrkd 1 0".
    void ShowDocumentReport(const QString &kind, bool design, bool price) override
    {
        calls << QStringLiteral("%1 %2 %3").arg(kind).arg(design).arg(price);
    }
    // Static, so the test can still read the calls after the window that made them has been freed.
    static inline QStringList calls;
};

// Delivers deferred deletes first, so windows closed in a test are freed, then runs the remaining
// events.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestBaseForm : public QObject {
    Q_OBJECT
private:
    // Declared before m_registry, so the registry file is released before the temporary directory
    // is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<settings::ScopedRegistryFile> m_registry;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_registry = std::make_unique<settings::ScopedRegistryFile>(m_dir.filePath("registry.ini"));
    }
    void cleanup() { processDeletes(); }

    void registryLooksUpClassesWithoutCase()
    {
        // Cleared at the start and at the end, so no registration leaks into or out of this test.
        ClearFormClasses();
        RegisterFormClass("TfrmUsersec", [](QWidget *) { return new GridWindow("frmUsersec"); });
        for (const char *name : {"TfrmUsersec", "Tfrmusersec", "TFRMUSERSEC"}) {
            const FormFactory create = FindFormClass(name);
            QVERIFY2(bool(create), qPrintable(name));
            std::unique_ptr<TfrmBase> form(create(nullptr));
            // The factory returns a window whose start-up has already run.
            QVERIFY(form->isCreated()); // start-up ran before the caller sees it
            QCOMPARE(form->objectName(), QStringLiteral("frmUsersec"));
        }
        QVERIFY(!FindFormClass("TfrmNothing"));
        // The registered name is reported exactly as it was given, whatever case the lookups used.
        QCOMPARE(RegisteredFormClasses(), QStringList{"TfrmUsersec"});
        ClearFormClasses();
    }

    // Documents print through whatever window is registered as the print
    // window, and are told so when none is.
    void documentReportGoesToTheRegisteredPrintWindow()
    {
        MessageScript messages;
        ClearFormClasses();
        // With no print window registered the call only shows one message.
        ShowDocumentReport("frmrkd", false, true);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("该功能尚未提供。")});

        QPointer<TfrmBase> made;
        // The factory stores the window it makes in the QPointer, so the test can see whether it
        // was freed afterwards.
        RegisterFormClass("TfrmFRPreport", [&made](QWidget *) { return made = new PrintWindow; });
        PrintWindow::calls.clear();
        ShowDocumentReport("frmrkd", true, false);
        QCOMPARE(PrintWindow::calls, QStringList{QStringLiteral("frmrkd 1 0")});
        // Still one message: a registered print window handles the call without showing another.
        QCOMPARE(messages.texts().size(), 1);
        processDeletes();
        QVERIFY(!made); // freed once the preview returned
        ClearFormClasses();
    }

    void furtherInstancesGetNumberedNames()
    {
        std::unique_ptr<GridWindow> first(new GridWindow("frmxsd"));
        std::unique_ptr<GridWindow> second(new GridWindow("frmxsd"));
        std::unique_ptr<GridWindow> third(new GridWindow("frmXSD")); // names compare without case
        QCOMPARE(first->objectName(), QStringLiteral("frmxsd"));
        // The second window with the same name gets a suffix counted from 1, and the third gets _2
        // on its own spelling, because names are compared without case.
        QCOMPARE(second->objectName(), QStringLiteral("frmxsd_1"));
        QCOMPARE(third->objectName(), QStringLiteral("frmXSD_2"));
        // A closed window gives its name back.
        QPointer<GridWindow> closing = first.release();
        // Succeeds because allowClose defaults to true; release() hands ownership to closing,
        // which schedules the delete.
        QVERIFY(closing->closeWindow());
        std::unique_ptr<GridWindow> again(new GridWindow("frmxsd"));
        QCOMPARE(again->objectName(), QStringLiteral("frmxsd"));
        processDeletes();
        QVERIFY(closing.isNull()); // closing freed it
    }

    void mdiChildKeepsDesignSizeAsMinimum()
    {
        MdiFrame frame;
        auto *form = CreateForm<GridWindow>();
        form->setWindowTitle("销售单");
        // CreateForm makes the designed size from the GridWindow constructor, 600 by 400, the
        // window's minimum.
        QCOMPARE(form->minimumSize(), QSize(600, 400));
        QMdiSubWindow *sub = ShowAsMdiChild(form);
        QVERIFY(sub);
        QCOMPARE(sub->windowTitle(), QStringLiteral("销售单"));
        QCOMPARE(form->size(), QSize(600, 400));
        // Shrinking the host to 100 by 100 cannot take the window below its minimum size.
        sub->resize(100, 100);
        QVERIFY(form->width() >= 600 && form->height() >= 400);
        QCOMPARE(MdiChildren(), QList<QWidget *>{form});
        QCOMPARE(ActiveMdiChild(), form);
    }

    // Closing asks the window once per attempt, whoever starts it; a refusal
    // keeps window and host, an agreement frees both.
    void closingAsksOnceAndFreesWindowAndHost_data()
    {
        QTest::addColumn<QString>("startedBy");
        QTest::newRow("host") << "host";
        QTest::newRow("window") << "window";
        QTest::newRow("close all") << "all";
    }
    void closingAsksOnceAndFreesWindowAndHost()
    {
        QFETCH(QString, startedBy);
        MdiFrame frame;
        QPointer<GridWindow> form = CreateForm<GridWindow>();
        QPointer<QMdiSubWindow> sub = ShowAsMdiChild(form);
        // Each path returns whether the close went through, so one lambda can run the same checks
        // for all three data rows.
        auto attemptClose = [&] {
            if (startedBy == "host")
                return sub->close();
            if (startedBy == "window")
                return form->closeWindow();
            return CloseAllMdiChildren();
        };
        form->allowClose = false;
        // A refusal returns false, asks once, runs no FormClose and leaves the host visible and
        // still found by name.
        QVERIFY(!attemptClose());
        QCOMPARE(form->closeQuestions, 1);
        QCOMPARE(form->closes, 0);
        QVERIFY(sub->isVisible());
        QCOMPARE(FindMdiChild("frmxsd"), form.data());

        form->allowClose = true;
        // The second attempt asks again (two questions in all) and closes once, and at once
        // removes the child from the MDI list and from lookup by name.
        QVERIFY(attemptClose());
        QCOMPARE(form->closeQuestions, 2);
        QCOMPARE(form->closes, 1);
        QVERIFY(MdiChildren().isEmpty());
        QVERIFY(!FindMdiChild("frmxsd"));
        // Window and host are deleted only when the deferred deletes are delivered.
        processDeletes();
        QVERIFY(form.isNull());
        QVERIFY(sub.isNull());
    }

    void closeAllGoesOnPastARefusal()
    {
        MdiFrame frame;
        QPointer<GridWindow> first = CreateForm<GridWindow>("frmrkd");
        QPointer<GridWindow> refusing = CreateForm<GridWindow>("frmxsd");
        QPointer<GridWindow> last = CreateForm<GridWindow>("frmdbd");
        refusing->allowClose = false;
        for (GridWindow *form : {first.data(), refusing.data(), last.data()})
            ShowAsMdiChild(form);
        // Lookup by name is exact, unlike the numbering of names and the class registry.
        QVERIFY(!FindMdiChild("frmXSD")); // exact name only
        // Close-all reports false because one window refused, but it still closes the others; only
        // the refusing window is left.
        QVERIFY(!CloseAllMdiChildren());
        QCOMPARE(MdiChildren(), QList<QWidget *>{refusing.data()});
        QCOMPARE(refusing->closeQuestions, 1);
        processDeletes();
        QVERIFY(first.isNull() && last.isNull());
    }

    void modalRunReturnsTheWindowsResult()
    {
        MessageScript script;
        QPointer<GridWindow> form = CreateForm<GridWindow>("frmChgMM");
        form->setWindowTitle("更改密码");
        // The callback receives the dialog that hosts the window, in place of a user working the
        // dialog.
        script.onModal([&](QDialog &dialog) {
            QCOMPARE(dialog.findChild<GridWindow *>(), form.data());
            QCOMPARE(dialog.minimumSize(), QSize(600, 400));
            // Setting the modal result on the window ends the run with that value.
            form->setModalResult(QDialog::Accepted);
        });
        QCOMPARE(ShowModalForm(form), int(QDialog::Accepted));
        QCOMPARE(script.modalRuns(), QStringList{"更改密码"});
        // The window is still alive when ShowModalForm returns, so the caller can read its fields;
        // it is freed when the deferred deletes are delivered.
        QVERIFY(!form.isNull()); // still readable by the caller
        QCOMPARE(form->closes, 1);
        processDeletes();
        QVERIFY(form.isNull());
    }

    void modalRunAsksBeforeTheDialogCloses()
    {
        MessageScript script;
        QPointer<GridWindow> form = CreateForm<GridWindow>();
        form->allowClose = false;
        script.onModal([&](QDialog &dialog) {
            // A rejection while the window refuses leaves the dialog open and counts one question;
            // the second rejection, once allowed, closes it.
            dialog.reject(); // the close button
            QVERIFY(dialog.isVisible());
            QCOMPARE(form->closeQuestions, 1);
            form->allowClose = true;
            dialog.reject();
            QVERIFY(!dialog.isVisible());
        });
        QCOMPARE(ShowModalForm(form), int(QDialog::Rejected));
        QCOMPARE(form->closeQuestions, 2);
        QCOMPARE(form->closes, 1);
        processDeletes();
        QVERIFY(form.isNull());
    }

    void boundsAreStoredAndRestored()
    {
        QTemporaryDir dir;
        settings::ScopedRegistryFile registry(dir.filePath("bounds.ini"));
        MdiFrame frame;
        auto *form = CreateForm<GridWindow>();
        ShowAsMdiChild(form);
        form->setWindowRect(QRect(30, 20, 650, 450));
        QVERIFY(form->closeWindow());
        // Bounds are stored as top;left;height;width: the rectangle at x 30, y 20, 650 wide and
        // 450 high is written as "20;30;450;650".
        QCOMPARE(settings::ReadWindowBounds("frmxsd"), QStringLiteral("20;30;450;650"));

        auto *reopened = CreateForm<GridWindow>();
        QMdiSubWindow *sub = ShowAsMdiChild(reopened);
        QCOMPARE(sub->geometry(), QRect(30, 20, 650, 450));

        // Windows that override ApplyBounds stay where they were designed.
        settings::WriteWindowBounds("frmck", "20;30;450;650");
        auto *fixed = CreateForm<FixedPlaceWindow>();
        // A window without stored bounds opens at its designed size, so equal sizes show that the
        // stored bounds for frmck were ignored.
        QCOMPARE(ShowAsMdiChild(fixed)->size(), ShowAsMdiChild(CreateForm<GridWindow>("frmNew"))->size());
    }

    void storedBoundsKeepTheWindowInside_data()
    {
        QTest::addColumn<QString>("bounds");
        QTest::addColumn<QRect>("expected");
        // Top 5000 and left -300 lie outside the 1000 by 700 area; the window keeps its 650 by 450
        // size and is moved to the left edge and down to the bottom.
        QTest::newRow("off the area") << "5000;-300;450;650" << QRect(0, 700 - 450, 650, 450);
        // Width and height -1 mark a row where the position is used but the size is too small, so
        // the designed size is kept.
        QTest::newRow("below the minimum") << "10;10;50;50" << QRect(10, 10, -1, -1);
        // A null QRect marks bounds that cannot be read, with three parts or with non-numbers;
        // they are ignored entirely.
        QTest::newRow("three parts") << "10;10;450" << QRect();
        QTest::newRow("not numbers") << "a;b;c;d" << QRect();
    }
    void storedBoundsKeepTheWindowInside()
    {
        QFETCH(QString, bounds);
        QFETCH(QRect, expected);
        QTemporaryDir dir;
        settings::ScopedRegistryFile registry(dir.filePath("bounds.ini"));
        MdiFrame frame;
        const QSize designed = ShowAsMdiChild(CreateForm<GridWindow>("frmOther"))->size();
        settings::WriteWindowBounds("frmxsd", bounds);
        QMdiSubWindow *sub = ShowAsMdiChild(CreateForm<GridWindow>());
        const QRect viewport = frame.area.viewport()->rect();
        // Containment is checked only for the valid rectangle, since both other kinds of expected
        // value are invalid QRects.
        QVERIFY(viewport.contains(sub->geometry()) || !expected.isValid());
        // Only the rows with unreadable bounds use QRect(); the -1 size of the minimum row is not
        // null.
        if (expected.isNull()) {
            QCOMPARE(sub->size(), designed); // ignored
        } else if (expected.width() < 0) {
            QCOMPARE(sub->pos(), expected.topLeft());
            QCOMPARE(sub->size(), designed); // never smaller than designed
        } else {
            QCOMPARE(sub->size(), expected.size());
            // The bottom limit is the viewport's height, not the area's 700 pixels.
            QCOMPARE(sub->y(), viewport.height() - 450);
            QCOMPARE(sub->x(), 0);
        }
    }

    // The totals caption sits 20 pixels above the grid's bottom edge, 40 when
    // the visible columns are at least as wide as the window.
    void totalsCaptionFollowsTheGrid_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("columnWidth");
        QTest::addColumn<bool>("hideOne");
        QTest::addColumn<int>("expectedTop");
        // The grid spans 40..340; the window is 600 wide; three columns.
        QTest::newRow("narrow") << "DetailGrid" << 150 << false << 320;
        QTest::newRow("exactly window wide") << "DetailGrid" << 200 << false << 300;
        QTest::newRow("wide, one hidden") << "DetailGrid" << 250 << true << 320;
        QTest::newRow("master grid wide") << "DGmaster" << 250 << false << 300;
    }
    void totalsCaptionFollowsTheGrid()
    {
        QFETCH(QString, grid);
        QFETCH(int, columnWidth);
        QFETCH(bool, hideOne);
        QFETCH(int, expectedTop);
        // An empty column list makes a detail grid with no columns; it is deleted next so the grid
        // added for this row is the only table view.
        auto form = std::make_unique<GridWindow>("frmorderquery", QStringList{});
        delete form->findChild<QTableView *>("DetailGrid");
        TableViewGridLayout *view =
            form->addGrid(grid, grid + "DBTableView1", {"a", "b", "c"}, QRect(0, 40, 560, 300));
        auto *caption = new QLabel("合计", form.get());
        caption->setObjectName("cxTxtHJ");
        for (int column = 0; column < 3; ++column)
            view->setColumnWidth(column, columnWidth);
        if (hideOne)
            view->view()->hideColumn(1);
        // Start-up places the caption, so its position is checked before the window is ever shown.
        form->ensureCreated();
        QCOMPARE(caption->y(), expectedTop);
        form->show();
        // At 790 wide the window is wider than the widest column set used (750), so every row
        // lands at 320.
        form->resize(790, 500); // resizing runs the rule again
        QCOMPARE(caption->y(), 320);
    }

    void labelCaptionComesFromTheBoundField()
    {
        test::TestDatabase database("sqlite");
        db::DataSet data(&database.connection());
        data.setSql("select dh, mc from ygda");
        VESTRA_TRY(data.open());
        data.fieldByName("mc")->setDisplayLabel("员工名称");

        GridWindow form;
        auto *editor = new BoundEditor;
        editor->setParent(&form);
        auto *bound = new QLabel("名称", &form);
        bound->setBuddy(editor);
        auto *plain = new QLabel("备注", &form);
        plain->setBuddy(new QLineEdit(&form));
        // The editor has no field yet, so the label's own text comes back.
        QCOMPARE(form.LabelCaption(bound), QStringLiteral("名称")); // not bound yet
        editor->field = data.fieldByName("mc");
        // Once bound, the caption is the field's display label set above.
        QCOMPARE(form.LabelCaption(bound), QStringLiteral("员工名称"));
        // A label whose buddy is not a data-aware editor keeps its own text.
        QCOMPARE(form.LabelCaption(plain), QStringLiteral("备注"));
    }
};

QTEST_MAIN(TestBaseForm)
#include "tst_baseform.moc"
