/*
 * Tests the message-box layer through MessageScript, which these tests expect to catch every box
 * instead of showing it. It hands out queued answers in order, records each box's text, caption,
 * kind and buttons, and drives modal dialogs through an onModal callback. Each test makes its own
 * script. A nested script takes over while it exists, and the outer one gets boxes again once it
 * is destroyed. Boxes asked for while a database unit of work is open are expected to throw
 * MessageInsideUnit, and runGuarded turns an escaping exception into a box and a false result.
 */
#include "platform/db/errors.h"
#include "platform/forms/messages.h"
#include "tests/support/testdb.h"
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace vestra::forms;

namespace {

// A dialog whose OK button first asks a question, as a window's save would.
class AskingDialog : public QDialog {
public:
    AskingDialog()
    {
        setWindowTitle(QStringLiteral("数据库连接设置"));
        auto *layout = new QVBoxLayout(this);
        ok = new QPushButton(QStringLiteral("确定"), this);
        layout->addWidget(ok);
        // confirm goes through the active MessageScript, so the queued answer decides whether
        // accept() runs; after a No the dialog stays open and the modal run ends rejected.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (confirm(QStringLiteral("确认保存？")))
                accept();
        });
    }
    // Public so the onModal driver can click it while the dialog runs.
    QPushButton *ok = nullptr;
    // Set in showEvent; checked after execModal to confirm that the dialog was really shown.
    bool shownBeforeDriver = false;

protected:
    void showEvent(QShowEvent *event) override
    {
        shownBeforeDriver = true;
        QDialog::showEvent(event);
    }
};

} // namespace

class TestMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // This display name is the caption the uncaught-error test expects on its error box.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("衡衣服装鞋业管理软件")); }

    // A box inside a unit of work would hold its locks while the clerk
    // decides; in tests it is refused and the action unwinds. A refusal thrown
    // inside the unit is shown once the unit has ended.
    void refusesBoxesInsideUnitsOfWork()
    {
        // An empty SQLite database is enough, since only an open Transaction is needed to put the
        // connection inside a unit of work.
        vestra::test::TestDatabase database(QStringLiteral("sqlite"), vestra::test::Schema::Empty);
        MessageScript script;
        // This Yes is never used inside the unit, because confirm is refused there; pendingAnswers
        // still counts it as 1 afterwards.
        script.answer(Answer::Yes);
        {
            // While this Transaction lives, each of the three calls throws MessageInsideUnit
            // instead of taking an answer or showing a box; the unit ends uncommitted at the
            // closing brace.
            vestra::db::Transaction unit(database.connection());
            QVERIFY_THROWS_EXCEPTION(MessageInsideUnit, confirm(QStringLiteral("是否继续保存？")));
            QVERIFY_THROWS_EXCEPTION(MessageInsideUnit, ShowInfo(QStringLiteral("保存成功！")));
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("产品库存资料"));
            QVERIFY_THROWS_EXCEPTION(MessageInsideUnit, execModal(dialog));
        }
        // Refusals are recorded in call order: the question text, the info text, and for a dialog
        // its window title.
        QCOMPARE(script.refusedInsideUnit(), QStringList({"是否继续保存？", "保存成功！", "产品库存资料"}));
        QVERIFY(script.shown().isEmpty());
        QCOMPARE(script.pendingAnswers(), 1); // the question was never asked

        // The Refusal escapes while the unit is open, so runGuarded returns false; the box appears
        // only after the Transaction has been destroyed during unwinding, with infoCaption as its
        // caption.
        QVERIFY(!runGuarded([&] {
            vestra::db::Transaction unit(database.connection());
            throw Refusal(QStringLiteral("今天的单据号已用完（9999），不能再新增单据！"));
        }));
        QCOMPARE(script.texts(), QStringList({"今天的单据号已用完（9999），不能再新增单据！"}));
        QCOMPARE(script.shown().front().caption, infoCaption());
        // Outside any unit, this call takes the Yes left queued from the start.
        QVERIFY(confirm(QStringLiteral("是否继续保存？"))); // outside a unit it is asked
    }

    void answersInOrderAndRecordsEveryBox()
    {
        MessageScript script;
        // Answers are taken in order: Yes for the first confirm, No for the second, Cancel for
        // askYesNoCancel, Ok for confirmOkCancel; ShowInfo and showError take none, so none is
        // left over.
        script.answer(Answer::Yes).answer(Answer::No).answer(Answer::Cancel).answer(Answer::Ok);

        ShowInfo(QStringLiteral("保存成功！"));
        QVERIFY(confirm(QStringLiteral("确认删除？")));
        // The second argument replaces the default caption, as shown[2] checks.
        QVERIFY(!confirm(QStringLiteral("确定不保存数据退出？"), QStringLiteral("衡衣")));
        QCOMPARE(askYesNoCancel(QStringLiteral("是否保存？")), Answer::Cancel);
        QVERIFY(confirmOkCancel(QStringLiteral("您确定要退出系统吗？")));
        showError(QStringLiteral("连接失败，请重新设置！"));

        QCOMPARE(script.texts(),
                 QStringList({"保存成功！", "确认删除？", "确定不保存数据退出？", "是否保存？",
                              "您确定要退出系统吗？", "连接失败，请重新设置！"}));
        const auto &shown = script.shown();
        QCOMPARE(shown[0].kind, MessageKind::Information);
        QCOMPARE(shown[0].caption, QStringLiteral("提示"));
        QCOMPARE(shown[0].buttons, Buttons::Ok);
        QCOMPARE(shown[1].kind, MessageKind::Question);
        QCOMPARE(shown[1].buttons, Buttons::YesNo);
        QCOMPARE(shown[2].caption, QStringLiteral("衡衣"));
        QCOMPARE(shown[3].buttons, Buttons::YesNoCancel);
        QCOMPARE(shown[4].buttons, Buttons::OkCancel);
        QCOMPARE(shown[5].kind, MessageKind::Error);
        QCOMPARE(shown[5].caption, QStringLiteral("提示"));
        QCOMPARE(script.pendingAnswers(), 0);
        QCOMPARE(script.unansweredQuestions(), 0);
    }

    void unscriptedOrMismatchedQuestionTakesTheSafeWayOut()
    {
        MessageScript script;
        // Ok does not fit a Yes/No question: a warning is expected and confirm returns false, the
        // declining choice.
        script.answer(Answer::Ok); // does not fit a Yes/No question
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not fit"));
        QVERIFY(!confirm(QStringLiteral("确认删除？")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unanswered"));
        // With the queue now empty, the three-way question gets Cancel with a warning; both
        // questions count as unanswered.
        QCOMPARE(askYesNoCancel(QStringLiteral("是否保存？")), Answer::Cancel);
        QCOMPARE(script.unansweredQuestions(), 2);
    }

    void drivesAModalDialogWithoutBlocking()
    {
        MessageScript script;
        AskingDialog dialog;
        // The callback runs while the dialog is showing; clicking OK calls confirm, which takes
        // the queued Yes, so the dialog accepts and execModal returns Accepted.
        script.answer(Answer::Yes).onModal([&](QDialog &d) {
            QVERIFY(d.isVisible());
            QTest::mouseClick(dialog.ok, Qt::LeftButton);
        });
        QCOMPARE(execModal(dialog), int(QDialog::Accepted));
        QVERIFY(dialog.shownBeforeDriver);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(script.texts(), QStringList({"确认保存？"}));
        QCOMPARE(script.modalRuns(), QStringList({"数据库连接设置"}));

        // The question answered No leaves the dialog open; the run ends rejected.
        script.answer(Answer::No).onModal([&](QDialog &) { dialog.ok->click(); });
        // The queued No makes confirm return false, so accept() never runs and the run ends
        // Rejected when the driver returns.
        QCOMPARE(execModal(dialog), int(QDialog::Rejected));
        // No driver at all: rejected at once.
        QCOMPARE(execModal(dialog), int(QDialog::Rejected));
        // Every run is recorded, the driverless one included, which gives three.
        QCOMPARE(script.modalRuns().size(), 3);
    }

    void defaultErrorBoxForUncaughtErrors()
    {
        MessageScript script;
        // A body that returns normally gives true; Abort gives false without any box.
        QVERIFY(runGuarded([] {}));
        QVERIFY(!runGuarded([] { throw vestra::db::Abort(); }));
        QVERIFY(script.shown().isEmpty());

        // A DatabaseError and a std::exception both show their message in an Error box captioned
        // with the display name set in initTestCase.
        QVERIFY(!runGuarded([] { throw vestra::db::DatabaseError(QStringLiteral("违反了 PRIMARY KEY 约束")); }));
        QVERIFY(!runGuarded([] { throw std::runtime_error("disk full"); }));
        QCOMPARE(script.texts(), QStringList({"违反了 PRIMARY KEY 约束", "disk full"}));
        QCOMPARE(script.shown()[0].kind, MessageKind::Error);
        QCOMPARE(script.shown()[0].caption, QStringLiteral("衡衣服装鞋业管理软件"));
    }

    void innerScriptRestoresTheOuterOne()
    {
        MessageScript outer;
        {
            // While inner exists it receives every box; after it is destroyed the outer script
            // receives the next one and never saw the first.
            MessageScript inner;
            ShowInfo(QStringLiteral("inner"));
            QCOMPARE(inner.texts(), QStringList({"inner"}));
        }
        ShowInfo(QStringLiteral("outer"));
        QCOMPARE(outer.texts(), QStringList({"outer"}));
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
