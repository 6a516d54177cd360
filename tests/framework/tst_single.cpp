// The single-table editor, through small windows over the colour table and
// the sales header: browsing, add/save/cancel/delete, rights and state on
// the buttons and the Alt keys, audit, closing during an edit, failed saves,
// numbering, and the search dialog's hand-back.
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/ufrmpublicsearch.h"
#include "framework/ufrmsingle.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;
using vestra::test::count;

namespace {

// A colour window as the code tables build theirs: statements, editors
// bound to MastDs with buddied labels, a read-only list.
class ColourWindow : public TfrmSingle {
public:
    explicit ColourWindow(const QString &formName = QStringLiteral("frmys")) : TfrmSingle(formName)
    {
        setWindowTitle(QStringLiteral("颜色资料"));
        MastData->setSql(QStringLiteral("select * from ys"));
        OrdQuery->setSql(QStringLiteral("select dh,mc,bz,flag from ys"));

        auto *layout = new QGridLayout(contentArea());
        layout->setContentsMargins(12, 10, 12, 10);
        layout->setHorizontalSpacing(8);
        code = addEditor<widgets::DBTextEdit>(layout, 0, 0, QStringLiteral("dh"), QStringLiteral("lbldh"));
        name = addEditor<widgets::DBTextEdit>(layout, 0, 2, QStringLiteral("mc"), QStringLiteral("lblmc"));
        remark = addEditor<widgets::DBTextEdit>(layout, 1, 0, QStringLiteral("bz"), QStringLiteral("lblbz"));
        layout->addWidget(remark, 1, 1, 1, 3);
        code->setUpperCase(true);

        auto *grid = new widgets::DBGrid(contentArea());
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->setDataSource(MastDs);
        for (const char *field : {"dh", "mc", "bz"})
            grid->addColumn(QLatin1String(field));
        layout->addWidget(grid, 2, 0, 1, 4);
        layout->setRowStretch(2, 1);
        layout->setColumnStretch(1, 1);
        layout->setColumnStretch(3, 1);
    }

    template <typename Editor>
    Editor *addEditor(QGridLayout *layout, int row, int column, const QString &field, const QString &labelName)
    {
        auto *label = new QLabel(QStringLiteral("Label"), contentArea());
        label->setObjectName(labelName);
        auto *editor = new Editor(contentArea());
        editor->setDataSource(MastDs);
        editor->setDataField(field);
        label->setBuddy(editor);
        layout->addWidget(label, row, column);
        layout->addWidget(editor, row, column + 1);
        return editor;
    }

    widgets::DBTextEdit *code = nullptr;
    widgets::DBTextEdit *name = nullptr;
    widgets::DBTextEdit *remark = nullptr;

    // Written inside the save transaction before the record (side rows of a save).
    std::function<void()> duringSave;
    using TfrmSingle::NewCode;

protected:
    void SaveInTransaction() override
    {
        if (duringSave)
            duringSave();
    }
};

// A document header numbered by date, as the document editors number theirs.
class SalesHeaderWindow : public TfrmSingle {
public:
    SalesHeaderWindow() : TfrmSingle(QStringLiteral("frmxsd"))
    {
        MastData->setSql(QStringLiteral("select * from xsdzb"));
        KeyFieldName = QStringLiteral("xsdh");
    }

protected:
    bool numbersDocuments() const override { return true; }
};

void addColour(const QString &code, const QString &name, const QString &flag = QStringLiteral("1"),
               const QString &checkFlag = QStringLiteral("1"))
{
    exec(QStringLiteral("insert into ys (dh, mc, bz, flag, checkflag) values (%1, %2, NULL, %3, %4)")
             .arg(db::QuotedStr(code), db::QuotedStr(name), flag, db::QuotedStr(checkFlag)));
}

template <typename Window = ColourWindow>
Window *openWindow()
{
    auto *window = CreateForm<Window>();
    forms::ShowAsMdiChild(window);
    AppFixture::processEvents();
    return window;
}

// The buttons that are enabled, by name.
QStringList enabledButtons(TfrmSingle *window)
{
    QStringList names;
    for (QToolButton *b : window->ToolBar1->findChildren<QToolButton *>()) {
        if (b->isEnabled() && !b->objectName().isEmpty())
            names << b->objectName();
    }
    names.sort();
    return names;
}

// Typing as an input method commits it (Chinese text has no key codes).
void type(QLineEdit *editor, const QString &text)
{
    editor->end(false);
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

void altKey(TfrmSingle *window, Qt::Key key)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key, Qt::AltModifier);
}

const QStringList BrowseButtons = {"BtnAppend", "BtnCheck", "BtnDelete", "BtnEdit", "BtnExit", "BtnFirst", "BtnLast",
                                   "BtnNext", "BtnPrint", "BtnPrior", "BtnSearch", "btnPriview"};
const QStringList EditButtons = {"BtnSave", "btnCancel"};

} // namespace

class TestSingle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startUp_data() { test::addBackendRows(); }
    void startUp();
    void addSaveCancel_data() { test::addBackendRows(); }
    void addSaveCancel();
    void deleteAsksFirst_data() { test::addBackendRows(); }
    void deleteAsksFirst();
    void rightsOnButtonsAndKeys_data() { test::addBackendRows(); }
    void rightsOnButtonsAndKeys();
    void auditFlipsAndBlocks_data() { test::addBackendRows(); }
    void auditFlipsAndBlocks();
    void closingDuringEditAsksOnce_data() { test::addBackendRows(); }
    void closingDuringEditAsksOnce();
    void failedSaveLeavesNothing_data();
    void failedSaveLeavesNothing();
    void newCodeCountsNumerically_data() { test::addBackendRows(); }
    void newCodeCountsNumerically();
    void takenDocumentNumberMovesOn_data() { test::addBackendRows(); }
    void takenDocumentNumberMovesOn();
    void searchLocatesConfirmedChoice_data() { test::addBackendRows(); }
    void searchLocatesConfirmedChoice();
};

void TestSingle::startUp()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addColour(QStringLiteral("01"), QStringLiteral("红"));
    addColour(QStringLiteral("02"), QStringLiteral("旧色"), QStringLiteral("0"));
    addColour(QStringLiteral("03"), QStringLiteral("未定"), QStringLiteral("NULL"));
    addColour(QStringLiteral("04"), QStringLiteral("蓝"));

    ColourWindow *window = openWindow();
    // Rows not in use are not shown; the window starts on the last record.
    QCOMPARE(window->MastData->recordCount(), 2);
    QCOMPARE(window->MastData->fieldByName(QStringLiteral("dh"))->asString(), QStringLiteral("04"));
    QCOMPARE(window->code->text(), QStringLiteral("04"));
    // Labels take the dictionary's captions of their editors' fields.
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lbldh"))->text(), QStringLiteral("代号"));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblmc"))->text(), QStringLiteral("名称"));
    QCOMPARE(enabledButtons(window), BrowseButtons);
    // The window prints nothing: 预览 and 打印 are not offered.
    QVERIFY(!window->btnPriview->isVisibleTo(window));
    QVERIFY(!window->BtnPrint->isVisibleTo(window));
    QVERIFY(window->BtnCheck->isVisibleTo(window));
    // Auto-edit is off: the editors do not start an edit by typing.
    QVERIFY(window->name->isReadOnly());

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnFirst")));
    QCOMPARE(window->code->text(), QStringLiteral("01"));
    altKey(window, Qt::Key_Right); // Alt+Right: the last record
    QCOMPARE(window->code->text(), QStringLiteral("04"));
    altKey(window, Qt::Key_Up); // Alt+Up: the prior one
    QCOMPARE(window->code->text(), QStringLiteral("01"));

    if (qEnvironmentVariableIsSet("VESTRA_SCREENS") && backend == QLatin1String("sqlite")) {
        QMdiSubWindow *host = forms::MdiHostOf(window);
        host->resize(720, 420);
        AppFixture::processEvents();
        QDir().mkpath(qEnvironmentVariable("VESTRA_SCREENS"));
        QVERIFY(host->grab().save(QDir(qEnvironmentVariable("VESTRA_SCREENS")).filePath(QStringLiteral("single.png"))));
    }
}

void TestSingle::addSaveCancel()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addColour(QStringLiteral("01"), QStringLiteral("红"));
    ColourWindow *window = openWindow();

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    QCOMPARE(window->EditMode, QStringLiteral("ADD"));
    QCOMPARE(window->MastData->state(), db::DataSetState::Insert);
    QCOMPARE(enabledButtons(window), EditButtons);
    // Without a key field the user types the code; the new row is in use and entered.
    QCOMPARE(window->MastData->fieldByName(QStringLiteral("dh"))->asString(), QString());
    QCOMPARE(window->MastData->fieldByName(QStringLiteral("flag"))->asInteger(), 1);
    QCOMPARE(window->MastData->fieldByName(QStringLiteral("checkflag"))->asString(), QStringLiteral("1"));
    QVERIFY(!window->code->isReadOnly());

    type(window->code, QStringLiteral("bk"));
    type(window->name, QStringLiteral("黑"));
    altKey(window, Qt::Key_S); // Alt+S saves, as the button does
    QVERIFY(app.messages().shown().isEmpty());
    QCOMPARE(window->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(queryText(QStringLiteral("select mc from ys where dh='BK'")), QStringLiteral("黑"));
    QCOMPARE(queryText(QStringLiteral("select checkflag from ys where dh='BK'")), QStringLiteral("1"));
    QCOMPARE(enabledButtons(window), BrowseButtons);

    // Cancel: nothing written, back on the record that was current.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnFirst")));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    type(window->code, QStringLiteral("zz"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));
    QCOMPARE(window->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(window->code->text(), QStringLiteral("01"));
    QCOMPARE(count(QStringLiteral("select count(*) from ys")), 2);

    // Modify: the change is written; cancel of a modification restores the field.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    QCOMPARE(window->EditMode, QStringLiteral("EDT"));
    window->name->clear();
    type(window->name, QStringLiteral("大红"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(queryText(QStringLiteral("select mc from ys where dh='01'")), QStringLiteral("大红"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    type(window->name, QStringLiteral("色"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));
    QCOMPARE(window->name->text(), QStringLiteral("大红"));
    QCOMPARE(queryText(QStringLiteral("select mc from ys where dh='01'")), QStringLiteral("大红"));
}

void TestSingle::deleteAsksFirst()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addColour(QStringLiteral("01"), QStringLiteral("红"));
    addColour(QStringLiteral("02"), QStringLiteral("蓝"));
    ColourWindow *window = openWindow();

    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().shown().size(), 1);
    QCOMPARE(app.messages().shown().first().text, QStringLiteral("确认删除？"));
    QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(count(QStringLiteral("select count(*) from ys")), 2);

    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确认删除？")});
    QCOMPARE(count(QStringLiteral("select count(*) from ys where dh='02'")), 0);
    QCOMPARE(window->MastData->recordCount(), 1);
    QVERIFY(!SharedConnection().inTransaction());

    // A delete the database refuses is rolled back and reported, and the row stays.
    window->MastData->beforeDelete.connect(nullptr, [](db::DataSet &) {
        exec(QStringLiteral("insert into dw (dh, mc, flag) values ('X1', 'side row', 1)"));
    });
    exec(QStringLiteral("delete from ys")); // another workstation removed it: the delete touches no row
    app.messages().clear();
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().shown().size(), 2); // the question and the error
    QCOMPARE(count(QStringLiteral("select count(*) from dw where dh='X1'")), 0);
    QVERIFY(!SharedConnection().inTransaction());
}

void TestSingle::rightsOnButtonsAndKeys()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addColour(QStringLiteral("01"), QStringLiteral("红"));
    exec(QStringLiteral("update yhqxb set pinsert=0, pdelete=0 where groupno='admin' and formno='frmys'"));

    ColourWindow *window = openWindow();
    QStringList expected = BrowseButtons;
    expected.removeAll(QStringLiteral("BtnAppend"));
    expected.removeAll(QStringLiteral("BtnDelete"));
    QCOMPARE(enabledButtons(window), expected);

    // The keys act as clicks of the buttons: refused with them.
    window->code->setFocus();
    altKey(window, Qt::Key_A);
    QCOMPARE(window->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(window->EditMode, QString());
    QCOMPARE(window->code->text(), QStringLiteral("01"));
    altKey(window, Qt::Key_D);
    QVERIFY(app.messages().shown().isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from ys")), 1);
    // Alt+E is allowed and sets the edit mode as the button does; while editing
    // the browse keys are refused.
    altKey(window, Qt::Key_E);
    QCOMPARE(window->MastData->state(), db::DataSetState::Edit);
    QCOMPARE(window->EditMode, QStringLiteral("EDT"));
    altKey(window, Qt::Key_Left);
    altKey(window, Qt::Key_C);
    QCOMPARE(window->MastData->state(), db::DataSetState::Browse);

    // A window without a rights row can only be browsed.
    auto *other = CreateForm<ColourWindow>(QStringLiteral("frmnorights"));
    forms::ShowAsMdiChild(other);
    QCOMPARE(enabledButtons(other), (QStringList{"BtnExit", "BtnFirst", "BtnLast", "BtnNext", "BtnPrior"}));
}

void TestSingle::auditFlipsAndBlocks()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addColour(QStringLiteral("01"), QStringLiteral("红"));
    addColour(QStringLiteral("02"), QStringLiteral("已结"), QStringLiteral("1"), QStringLiteral("3"));
    ColourWindow *window = openWindow();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnFirst")));
    QCOMPARE(window->BtnCheck->text(), QStringLiteral("审核"));

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    QCOMPARE(queryText(QStringLiteral("select checkflag from ys where dh='01'")), QStringLiteral("2"));
    QCOMPARE(window->BtnCheck->text(), QStringLiteral("反审核"));
    QCOMPARE(window->MastData->state(), db::DataSetState::Browse);
    QVERIFY(!SharedConnection().inTransaction());

    // An audited record can be neither modified nor deleted, by button or
    // key: both buttons are disabled and say why; the operations themselves
    // still refuse.
    for (QToolButton *button : {window->BtnEdit, window->BtnDelete}) {
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("当前记录已审核，不能修改或删除；反审核后才能修改。"));
    }
    altKey(window, Qt::Key_E);
    altKey(window, Qt::Key_D);
    QCOMPARE(app.messages().texts(), QStringList());
    forms::runGuarded([window] { window->EditRecord(); });
    forms::runGuarded([window] { window->DeleteRecord(); });
    QCOMPARE(app.messages().texts(), (QStringList{QStringLiteral("当前记录已被审核或结案，不能被修改！"),
                                                  QStringLiteral("当前记录已被审核或结案，不能被删除！")}));
    QCOMPARE(window->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(count(QStringLiteral("select count(*) from ys")), 2);

    // Un-audit: back to entered, the caption reads 审核 again.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    QCOMPARE(queryText(QStringLiteral("select checkflag from ys where dh='01'")), QStringLiteral("1"));
    QCOMPARE(window->BtnCheck->text(), QStringLiteral("审核"));
    QVERIFY(window->BtnEdit->isEnabled() && window->BtnDelete->isEnabled());
    QCOMPARE(window->BtnEdit->toolTip(), QStringLiteral("Alt+ E"));

    // A closed record cannot be un-audited; moving onto it flips the caption.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnLast")));
    QCOMPARE(window->BtnCheck->text(), QStringLiteral("反审核"));
    QVERIFY(!window->BtnEdit->isEnabled() && !window->BtnDelete->isEnabled());
    QCOMPARE(window->BtnDelete->toolTip(), QStringLiteral("当前记录已结案，不能修改或删除。"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnCheck")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("本单已经结案，不能够被修改!")});
    QCOMPARE(queryText(QStringLiteral("select checkflag from ys where dh='02'")), QStringLiteral("3"));
}

void TestSingle::closingDuringEditAsksOnce()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addColour(QStringLiteral("01"), QStringLiteral("红"));
    QPointer<ColourWindow> window = openWindow();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    type(window->name, QStringLiteral("色"));

    // The user closes the MDI child: one question; No keeps the edit.
    app.messages().answer(forms::Answer::No);
    forms::MdiHostOf(window)->close();
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确定不保存数据退出？")});
    QCOMPARE(app.messages().shown().first().caption, forms::applicationTitle());
    QVERIFY(window);
    QCOMPARE(window->MastData->state(), db::DataSetState::Edit);
    QCOMPARE(window->name->text(), QStringLiteral("红色"));

    // Alt+Q is refused while editing; closing again asks again, and Yes
    // closes the window and drops the change.
    app.messages().clear();
    altKey(window, Qt::Key_Q);
    QVERIFY(app.messages().shown().isEmpty());
    app.messages().answer(forms::Answer::Yes);
    window->close();
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确定不保存数据退出？")});
    QVERIFY(!window);
    QCOMPARE(queryText(QStringLiteral("select mc from ys where dh='01'")), QStringLiteral("红"));
}

void TestSingle::failedSaveLeavesNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    for (const QString &backend : vestra::test::testBackends()) {
        // A hook of the descendant fails inside the transaction: its message shows.
        QTest::newRow(qPrintable(backend + QStringLiteral(": hook fails")))
            << backend << QStringLiteral("hook") << QStringLiteral("库存不足");
        // The database refuses the row (no code): its own message shows.
        QTest::newRow(qPrintable(backend + QStringLiteral(": database refuses")))
            << backend << QStringLiteral("null") << QString();
        // The code exists (a row out of use the window does not show).
        QTest::newRow(qPrintable(backend + QStringLiteral(": code exists")))
            << backend << QStringLiteral("duplicate") << QStringLiteral("代号已存在，请输入其它代号！");
    }
}

void TestSingle::failedSaveLeavesNothing()
{
    QFETCH(QString, backend);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    AppFixture app(backend);
    addColour(QStringLiteral("OLD"), QStringLiteral("旧色"), QStringLiteral("0"));
    ColourWindow *window = openWindow();
    window->duringSave = [failure] {
        exec(QStringLiteral("insert into dw (dh, mc, flag) values ('X1', 'side row', 1)"));
        if (failure == QLatin1String("hook"))
            throw db::DatabaseError(QStringLiteral("库存不足"));
    };

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    if (failure != QLatin1String("null")) // without a code the database refuses the row
        type(window->code, failure == QLatin1String("duplicate") ? QStringLiteral("old") : QStringLiteral("N1"));
    type(window->name, QStringLiteral("新色"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));

    // Reported, rolled back (the side row too), and still being added as typed.
    QCOMPARE(app.messages().shown().size(), 1);
    if (!message.isEmpty())
        QCOMPARE(app.messages().shown().first().text, message);
    else
        QVERIFY(!app.messages().shown().first().text.isEmpty());
    QCOMPARE(count(QStringLiteral("select count(*) from dw where dh='X1'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ys")), 1);
    QVERIFY(!SharedConnection().inTransaction());
    QCOMPARE(window->MastData->state(), db::DataSetState::Insert);
    QCOMPARE(window->name->text(), QStringLiteral("新色"));
    QCOMPARE(enabledButtons(window), EditButtons);

    // Corrected, the same record saves.
    window->duringSave = nullptr;
    window->code->clear();
    type(window->code, QStringLiteral("N2"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(window->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(queryText(QStringLiteral("select mc from ys where dh='N2'")), QStringLiteral("新色"));
}

void TestSingle::newCodeCountsNumerically()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    ColourWindow *window = openWindow();
    window->KeyFieldName = QStringLiteral("dh");

    QCOMPARE(window->NewCode(), QStringLiteral("000001"));
    // Appending numbers the key; after 9 comes 10, not 10 again.
    QStringList numbers;
    for (int i = 0; i < 11; ++i) {
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
        numbers << window->MastData->fieldByName(QStringLiteral("dh"))->asString();
        QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    }
    QCOMPARE(numbers, (QStringList{"000001", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    QVERIFY(app.messages().shown().isEmpty());

    exec(QStringLiteral("delete from ys"));
    addColour(QStringLiteral("RED"), QStringLiteral("红"));
    QCOMPARE(window->NewCode(), QString()); // no numeric code to follow
}

void TestSingle::takenDocumentNumberMovesOn()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    db::Clock::pin(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    const auto unpin = qScopeGuard([] { db::Clock::unpin(); });
    exec(QStringLiteral("insert into xsdzb (xsdh, djrq, flag, checkflag) values ('202403050001', '2024-03-05', 1, '1')"));
    auto *window = openWindow<SalesHeaderWindow>();

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    db::Field *number = window->MastData->fieldByName(QStringLiteral("xsdh"));
    QCOMPARE(number->asString(), QStringLiteral("202403050002"));
    window->MastData->fieldByName(QStringLiteral("djrq"))->setValue(QDateTime(QDate(2024, 3, 5), QTime()));
    // Another workstation saves a document under the same number meanwhile.
    exec(QStringLiteral("insert into xsdzb (xsdh, djrq, flag, checkflag) values ('202403050002', '2024-03-05', 1, '1')"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));

    QVERIFY(app.messages().shown().isEmpty());
    QCOMPARE(window->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(number->asString(), QStringLiteral("202403050003"));
    QCOMPARE(count(QStringLiteral("select count(*) from xsdzb")), 3);
}

void TestSingle::searchLocatesConfirmedChoice()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addColour(QStringLiteral("01"), QStringLiteral("红"));
    addColour(QStringLiteral("02"), QStringLiteral("蓝"));
    addColour(QStringLiteral("03"), QStringLiteral("绿"));
    ColourWindow *window = openWindow();
    window->KeyFieldName = QStringLiteral("dh");

    // Picks the row of a code in the dialog, then presses 确定 or closes it.
    const auto pick = [](const QString &code, bool confirm) {
        return [code, confirm](QDialog &dialog) {
            auto *search = dialog.findChild<TfrmPublicSearch *>();
            QVERIFY(search);
            QVERIFY(search->ResultData()->locate(search->ResultData()->field(0)->name(), code));
            if (confirm)
                search->BtnOKClick();
            else
                dialog.reject();
        };
    };
    app.messages().onModal(pick(QStringLiteral("02"), true));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSearch")));
    QCOMPARE(window->code->text(), QStringLiteral("02"));

    // Closed without 确定: an earlier confirmation does not count.
    app.messages().onModal(pick(QStringLiteral("01"), false));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSearch")));
    QCOMPARE(window->code->text(), QStringLiteral("02"));
    QCOMPARE(app.messages().pendingDrivers(), 0);
}

QTEST_MAIN(TestSingle)
#include "tst_single.moc"
