// The seven code-table windows, opened through the dispatcher as the menu
// does: adding with the duplicate check, the code fixed once added, the
// in-use checks before a delete (in their order), the search by code, audit,
// rights and closing during an edit. One table of the windows drives the
// cases on every backend.
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "framework/ufrmpublicsearch.h"
#include "masterdata/codetableform.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <algorithm>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;
using vestra::test::queryText;
using vestra::test::count;

namespace {

// A row that refers to the code 'U1'.
struct Reference {
    // Each field is pasted unquoted into an insert statement by insert(), so values must already
    // be SQL literals, quotes included, listed in the same order as columns.
    const char *table;
    const char *columns;
    const char *values;
};

// A reference that blocks the delete, with the message the user then sees.
struct BlockingReference {
    // Inserted just before the delete is tried, and removed again by table name once every
    // blocking check has been seen.
    Reference row;
    // Compared exactly, as the only message the delete may show while this row exists.
    const char *message;
};

// One entry per window, driving every per-window test: what the dispatcher opens, which table is
// seeded and counted, which texts are expected, and which rows must or must not block a delete.
struct CodeWindow {
    const char *formNo;
    const char *table;
    const char *codeLabel;
    const char *nameLabel;
    const char *duplicateMessage;
    // When true, the list grid must be disabled while a row is being added or edited;
    // addModifyAndDuplicate compares the grid's isEnabled with the negation of this flag in both
    // states.
    bool locksList;
    // In the order the window checks them.
    QList<BlockingReference> blocking;
    // References elsewhere that do not stop a delete.
    QList<Reference> harmless;
};

// A function-local static, so the list is built on the first call and then shared; the data
// functions store only an index into it, and every test reads its entry back through that index.
const QList<CodeWindow> &codeWindows()
{
    // Seven entries. For ck, the code is in ckdh1 in one dbdzb row and in ckdh2 in the other, both
    // with the same message. Because the delete test adds references from last to first, the ckdh2
    // row is added while the ckdh1 row and the cpkc row are already there. The ys and cm entries
    // differ only in which of cmdh and ysdh holds 'U1', and in the flag of their cmyszcb row.
    static const QList<CodeWindow> windows = {
        {"frmdw", "dw", "代号", "单位名称", "单位编号己存在，请选择其它编号！", false,
         {{{"cpda", "item, pm, dwdh", "'P1', '衬衫', 'U1'"}, "单位编号己在产品档案中使用，不能删除！"}},
         {}},
        {"frmys", "ys", "颜色代码", "颜色名称", "颜色编号己存在，请选择其它编号！", true,
         {{{"rkdcb", "rkdh, item, cmdh, ysdh", "'202401050001', 'P1', '001', 'U1'"}, "颜色编号己在入库单中使用，不能删除！"},
          {{"xsdcb", "xsdh, item, cmdh, ysdh, xh", "'202401050001', 'P1', '001', 'U1', 1"}, "颜色编号己在销售单中使用，不能删除！"},
          {{"dbdcb", "dbdh, item, cmdh, ysdh, xh", "'202401050001', 'P1', '001', 'U1', 1"}, "颜色编号己在调拨单中使用，不能删除！"},
          {{"cpkc", "ckdh, item, cmdh, ysdh", "'001', 'P1', '001', 'U1'"}, "颜色编号己在产品库存中使用，不能删除！"}},
         {{"pdzbcb", "pddh, item, cmdh, ysdh, xh", "'202401050001', 'P1', '001', 'U1', 1"},
          {"cmyszcb", "zdh, cmysdh, flag", "'Z1', 'U1', '2'"}}},
        {"frmcm", "cm", "代号", "名称", "尺码编号己存在，请选择其它编号！", true,
         {{{"rkdcb", "rkdh, item, cmdh, ysdh", "'202401050001', 'P1', 'U1', '001'"}, "尺码编号己在入库单中使用，不能删除！"},
          {{"xsdcb", "xsdh, item, cmdh, ysdh, xh", "'202401050001', 'P1', 'U1', '001', 1"}, "尺码编号己在销售单中使用，不能删除！"},
          {{"dbdcb", "dbdh, item, cmdh, ysdh, xh", "'202401050001', 'P1', 'U1', '001', 1"}, "尺码编号己在调拨单中使用，不能删除！"},
          {{"cpkc", "ckdh, item, cmdh, ysdh", "'001', 'P1', 'U1', '001'"}, "尺码编号己在产品库存中使用，不能删除！"}},
         {{"pdzbcb", "pddh, item, cmdh, ysdh, xh", "'202401050001', 'P1', 'U1', '001', 1"},
          {"cmyszcb", "zdh, cmysdh, flag", "'Z1', 'U1', '1'"}}},
        {"frmbm", "bm", "代号", "名称", "部门编号己存在，请选择其它编号！", true,
         {{{"ygda", "dh, mc, bmdh", "'E1', '张三', 'U1'"}, "部门编号己在员工档案中使用，不能删除！"}},
         {}},
        {"frmck", "ck", "仓库代号", "仓库名称", "仓库编号己存在，请选择其它编号！", true,
         {{{"rkdzb", "rkdh, ckdh", "'202401050001', 'U1'"}, "仓库编号己在入库单中使用，不能删除！"},
          {{"xsdzb", "xsdh, ckdh", "'202401050001', 'U1'"}, "仓库编号己在销售单中使用，不能删除！"},
          {{"dbdzb", "dbdh, ckdh1, ckdh2", "'202401050001', '001', 'U1'"}, "仓库编号己在调拨单中使用，不能删除！"},
          {{"dbdzb", "dbdh, ckdh1, ckdh2", "'202401050002', 'U1', '001'"}, "仓库编号己在调拨单中使用，不能删除！"},
          {{"cpkc", "ckdh, item, cmdh, ysdh", "'U1', 'P1', '001', '001'"}, "仓库编号己在库存表中使用，不能删除！"}},
         {{"pdzbzb", "pddh, ckdh", "'202401050001', 'U1'"}}},
        {"frmfktj", "fktj", "代号", "名称", "付款方式己存在，请选择其它编号！", false,
         {{{"khcsda", "khcsdh, khcsflag, mc, fktj", "'K1', '1', '客户', 'U1'"}, "付款方式己在客户厂商档案！中使用，不能删除！"},
          {{"rkdzb", "rkdh, fktj", "'202401050001', 'U1'"}, "付款方式己在入库单！中使用，不能删除！"},
          {{"xsdzb", "xsdh, fktj", "'202401050001', 'U1'"}, "付款方式己在销售单！中使用，不能删除！"}},
         {}},
        {"frmxsfs", "xsfs", "代号", "名称", "销售方式己存在，请选择其它编号！", false,
         {{{"xsdzb", "xsdh, xsfs", "'202401050001', 'U1'"}, "销售方式己在销售单！中使用，不能删除！"}},
         {}},
    };
    // A reference to the static, valid for the rest of the run.
    return windows;
}

// One row per backend and window: "sqlite/frmdw", …
void addWindowRows()
{
    // Two columns: the backend name and the index of the window in codeWindows().
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("window");
    // One row per backend and window, so with two backends this adds fourteen rows, each named
    // like "sqlite/frmdw".
    for (const QString &backend : vestra::test::testBackends()) {
        for (int i = 0; i < codeWindows().size(); ++i)
            QTest::addRow("%s/%s", qPrintable(backend), codeWindows().at(i).formNo) << backend << i;
    }
}

// Runs one insert of a Reference through the shared test connection.
void insert(const Reference &row)
{
    // Table and columns are ASCII and go through Latin1; values go through UTF-8 because they can
    // hold Chinese names.
    exec(QStringLiteral("insert into %1 (%2) values (%3)")
             .arg(QLatin1String(row.table), QLatin1String(row.columns), QString::fromUtf8(row.values)));
}

// Inserts a code row directly, bypassing any window. The default flag "1" gives a row the windows
// list; tests pass "0" for a row that exists but is not listed.
void addCode(const QString &table, const QString &code, const QString &name, const QString &flag = QStringLiteral("1"))
{
    // Code and name go through db::QuotedStr, while the flag is spliced as given, unquoted. bz is
    // always NULL and checkflag always '1', the value the audit test reads before auditing.
    exec(QStringLiteral("insert into %1 (dh, mc, bz, flag, checkflag) values (%2, %3, NULL, %4, '1')")
             .arg(table, db::QuotedStr(code), db::QuotedStr(name), flag));
}

// Opens the window as the menu would, by its form number.
TfrmCodeTable *openCodeWindow(AppFixture &app, const QString &formNo)
{
    // qobject_cast yields null when the form opened is not a TfrmCodeTable, and every caller
    // checks the result with QVERIFY.
    auto *window = qobject_cast<TfrmCodeTable *>(app.openForm(formNo));
    // Lets the window finish showing and loading its rows before the test inspects it.
    AppFixture::processEvents();
    return window;
}

// Reads dh from the current record of MastData, so it follows the dataset cursor rather than the
// edit box.
QString currentCode(TfrmCodeTable *window)
{
    return window->MastData->fieldByName(QStringLiteral("dh"))->asString();
}

// Moves the cursor to the row with that code. False means the window's dataset does not hold the
// row, which is how tests tell that a row is not listed.
bool selectCode(TfrmCodeTable *window, const QString &code)
{
    return window->MastData->locate(QStringLiteral("dh"), code);
}

// Types as a user does: letters and digits on the keyboard, Chinese through
// the input method.
void type(QWidget *editor, const QString &text)
{
    // Only when every character is below 0x80 are keys clicked. For example, "N1" is clicked and
    // "新名" is committed in one event; a mixed text such as "A红" goes through the input method as a
    // whole. An empty text takes the first branch and types nothing.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QTest::keyClicks(editor, text);
        return;
    }
    // Puts the cursor at the end without a selection, so the commit appends as typing would. That
    // is why "称" typed after "新名" gives "新名称" in addModifyAndDuplicate.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->end(false);
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

// Sends an Alt shortcut the way a keyboard would: to the focused widget, or to the window when
// nothing in it has focus.
void altKey(QWidget *window, Qt::Key key)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(target, key, Qt::AltModifier);
}

// Works the search dialog: checks it lists the code, chooses it and confirms.
forms::MessageScript::ModalDriver chooseInSearch(const QString &code)
{
    // The code is captured by value because the driver runs later, when the search dialog opens
    // modally. A failed QVERIFY returns from this lambda only, so OK is then not clicked.
    return [code](QDialog &dialog) {
        auto *search = dialog.findChild<TfrmPublicSearch *>();
        QVERIFY(search);
        // The first column is the code, titled by its caption.
        QVERIFY2(search->ResultData()->locate(search->ResultData()->field(0)->name(), code), qPrintable(code));
        search->BtnOKClick();
    };
}

} // namespace

// The window-specific tests draw their rows from addWindowRows and the single-window tests from
// test::addBackendRows. columnWidthsRemembered has no data function, so it runs once, on sqlite
// only.
class TestCodeTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addModifyAndDuplicate_data() { addWindowRows(); }
    void addModifyAndDuplicate();
    void deleteChecksUseInOrder_data() { addWindowRows(); }
    void deleteChecksUseInOrder();
    void searchPositionsListByCode_data() { addWindowRows(); }
    void searchPositionsListByCode();
    void auditFlipsCaption_data() { test::addBackendRows(); }
    void auditFlipsCaption();
    void withoutRightsNothingWorks_data() { test::addBackendRows(); }
    void withoutRightsNothingWorks();
    void closingDuringEditAsksOnce_data() { test::addBackendRows(); }
    void closingDuringEditAsksOnce();
    void emptyCodeOrNameRefused_data() { addWindowRows(); }
    void emptyCodeOrNameRefused();
    void newMasterDataReachesOpenWindows_data() { test::addBackendRows(); }
    void newMasterDataReachesOpenWindows();
    void columnWidthsRemembered();
};

// Master data written at this workstation reaches the open windows at
// once: a new 销售方式 is in the open sale's drop-down, a new salesperson's
// name in the lookups its header shows; a 销售方式 written at another
// workstation shows once a document window is opened.
void TestCodeTables::newMasterDataReachesOpenWindows()
{
    // The sale window is opened first, so its drop-down is filled before the new master data
    // exists.
    QFETCH(QString, backend);
    AppFixture app(backend);
    QWidget *sale = app.openForm(QStringLiteral("frmxsd"));
    QVERIFY(sale);
    auto *ways = sale->findChild<widgets::DBLookupComboBox *>(QStringLiteral("cxDBLookupComboBox4"));
    QVERIFY(ways);
    // Not there yet, so finding it later proves the save reached an already open window.
    QCOMPARE(ways->findText(QStringLiteral("批发")), -1);

    TfrmCodeTable *form = openCodeWindow(app, QStringLiteral("frmxsfs"));
    QVERIFY(form);
    // The new 销售方式 is added through its own code-table window, not by SQL.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    type(form->edtdh, QStringLiteral("N1"));
    type(form->edtmc, QStringLiteral("批发"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    // No message of any kind may appear on the save.
    QCOMPARE(app.messages().texts(), QStringList());
    // Found without reopening the sale window.
    QVERIFY(ways->findText(QStringLiteral("批发")) >= 0);

    // The employee window is a TfrmSingle, not a code-table window, so its editors are found by
    // object name.
    auto *employees = qobject_cast<TfrmSingle *>(app.openForm(QStringLiteral("frmygda")));
    QVERIFY(employees);
    QVERIFY(AppFixture::clickButton(employees, QStringLiteral("BtnAppend")));
    type(employees->findChild<QLineEdit *>(QStringLiteral("edtdh")), QStringLiteral("E20"));
    type(employees->findChild<QLineEdit *>(QStringLiteral("edtmc")), QStringLiteral("zhao"));
    // Ticks chkywyflag before saving; the lookup check below reads DMLookup->ADOYGDA.
    employees->findChild<QAbstractButton *>(QStringLiteral("chkywyflag"))->click();
    QVERIFY(AppFixture::clickButton(employees, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    // "zhao" was typed but "ZHAO" is expected, so the stored name comes back upper-cased.
    QCOMPARE(DMLookup->ADOYGDA->lookup(QStringLiteral("dh"), QStringLiteral("E20"), QStringLiteral("mc")).toString(),
             QStringLiteral("ZHAO"));

    // Another workstation's: read when a document window opens.
    addCode(QStringLiteral("xsfs"), QStringLiteral("N2"), QStringLiteral("团购"));
    // The row written straight to the table, with no window involved, does not appear by itself.
    QCOMPARE(ways->findText(QStringLiteral("团购")), -1);
    // Opening a document window is what brings it into the sale window that was already open.
    QVERIFY(app.openForm(QStringLiteral("frmrkd")));
    QVERIFY(ways->findText(QStringLiteral("团购")) >= 0);
}

void TestCodeTables::addModifyAndDuplicate()
{
    QFETCH(QString, backend);
    QFETCH(int, window);
    const CodeWindow &spec = codeWindows().at(window);
    const QString table = QLatin1String(spec.table);
    AppFixture app(backend);
    // H1 exists with flag 0; it must still count as taken when a duplicate is checked.
    addCode(table, QStringLiteral("H1"), QStringLiteral("停用"), QStringLiteral("0"));

    TfrmCodeTable *form = openCodeWindow(app, QLatin1String(spec.formNo));
    QVERIFY(form);
    QCOMPARE(form->objectName(), QLatin1String(spec.formNo));
    QCOMPARE(form->lbldh->text(), QString::fromUtf8(spec.codeLabel));
    QCOMPARE(form->lblmc->text(), QString::fromUtf8(spec.nameLabel));
    // H1 is in the table but not in the window's list.
    QVERIFY(!selectCode(form, QStringLiteral("H1"))); // not in use: not listed
    // Counts the table before any change, H1 included, so later counts can be checked as rows plus
    // one.
    const int rows = count(QStringLiteral("select count(*) from ") + table);

    // Add: the user types the code; the new row is in use.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    // A new row starts with an empty code; nothing fills one in.
    QVERIFY(form->edtdh->text().isEmpty());
    QVERIFY(!form->edtdh->isReadOnly());
    // Grid enabled only for windows that do not lock their list.
    QCOMPARE(form->cxGrid1DBTableView1->isEnabled(), !spec.locksList);
    type(form->edtdh, QStringLiteral("N1"));
    type(form->edtmc, QStringLiteral("新名"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
    // After the save the grid is enabled again for every window, locking or not.
    QVERIFY(form->cxGrid1DBTableView1->isEnabled());
    // The saved row must have flag 1 and checkflag '1'.
    QCOMPARE(queryText(QStringLiteral("select mc from %1 where dh='N1' and flag=1 and checkflag='1'").arg(table)),
             QStringLiteral("新名"));

    // Modify: the code stays as it was typed, the name changes.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    // Read-only in edit, so the "X" typed next is ignored and the code stays N1.
    QVERIFY(form->edtdh->isReadOnly());
    QCOMPARE(form->cxGrid1DBTableView1->isEnabled(), !spec.locksList);
    type(form->edtdh, QStringLiteral("X"));
    type(form->edtmc, QStringLiteral("称"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    // "称" is appended to "新名", giving "新名称".
    QCOMPARE(queryText(QStringLiteral("select mc from %1 where dh='N1'").arg(table)), QStringLiteral("新名称"));
    // Saving the edit updated N1 in place; only the insert added a row.
    QCOMPARE(count(QStringLiteral("select count(*) from ") + table), rows + 1);

    // A code that exists, in whatever case, listed or not, is refused.
    for (const QString &taken : {QStringLiteral("n1"), QStringLiteral("H1")}) {
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
        // After the cancel, Append makes the code editable again.
        QVERIFY(!form->edtdh->isReadOnly()); // writable again for a new row
        type(form->edtdh, taken);
        type(form->edtmc, QStringLiteral("重复"));
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        // Exactly one message, an error captioned 提示 with the window's duplicate text.
        QCOMPARE(app.messages().shown().size(), 1);
        QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
        QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
        QCOMPARE(app.messages().shown().first().text, QString::fromUtf8(spec.duplicateMessage));
        // Left open for correction, as typed, on the code.
        QCOMPARE(form->MastData->state(), db::DataSetState::Insert);
        QCOMPARE(form->edtdh->text(), taken);
        QCOMPARE(form->edtmc->text(), QStringLiteral("重复"));
        QCOMPARE(form->focusWidget(), form->edtdh);
        // Cancel returns to Browse, and the count shows that nothing was written.
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
        QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
        QCOMPARE(count(QStringLiteral("select count(*) from ") + table), rows + 1);
    }

    // The row, once corrected, is saved.
    {
        // The refused row is not cancelled here: the code is replaced and the save is repeated.
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
        type(form->edtdh, QStringLiteral("N1"));
        type(form->edtmc, QStringLiteral("另一"));
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        // Still in Insert after refusing N1, which is already taken.
        QCOMPARE(form->MastData->state(), db::DataSetState::Insert);
        // Cleared first, because typing appends and would give "N1N2".
        form->edtdh->clear();
        type(form->edtdh, QStringLiteral("N2"));
        // The name "另一" typed before the refusal is kept and saved with the new code.
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
        // Exactly one N2 row, so the second save wrote once.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where dh='N2'").arg(table)), 1);
    }
}

void TestCodeTables::deleteChecksUseInOrder()
{
    QFETCH(QString, backend);
    QFETCH(int, window);
    const CodeWindow &spec = codeWindows().at(window);
    const QString table = QLatin1String(spec.table);
    AppFixture app(backend);
    // U1 gets flag 1, so the window lists it and selectCode can find it.
    addCode(table, QStringLiteral("U1"), QStringLiteral("在用"));
    // The harmless rows stay in place through the final delete, which proves they never block it.
    for (const Reference &harmless : spec.harmless)
        insert(harmless);

    TfrmCodeTable *form = openCodeWindow(app, QLatin1String(spec.formNo));
    QVERIFY(form);
    QVERIFY(selectCode(form, QStringLiteral("U1")));

    // References added from the last check to the first: each time the
    // earliest check that finds one speaks, and nothing is asked or deleted.
    for (qsizetype i = spec.blocking.size() - 1; i >= 0; --i) {
        insert(spec.blocking.at(i).row);
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
        QCOMPARE(app.messages().texts(), QStringList{QString::fromUtf8(spec.blocking.at(i).message)});
        QCOMPARE(app.messages().shown().first().kind, forms::MessageKind::Error);
        QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
        // A blocked delete never reaches the confirmation question.
        QCOMPARE(app.messages().unansweredQuestions(), 0);
        QCOMPARE(currentCode(form), QStringLiteral("U1"));
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where dh='U1'").arg(table)), 1);
    }
    // Clears every blocking table outright; for ck, dbdzb is listed twice and the second delete
    // finds nothing.
    for (const BlockingReference &blocking : spec.blocking)
        exec(QStringLiteral("delete from ") + QLatin1String(blocking.row.table));

    // Free of the checked references, the delete asks first.
    app.messages().clear();
    // The answer is queued before the click; with No, the question is the only message and the row
    // stays.
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确认删除？")});
    QCOMPARE(count(QStringLiteral("select count(*) from %1 where dh='U1'").arg(table)), 1);

    // Same click with Yes: the row is deleted from the table and disappears from the list.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(count(QStringLiteral("select count(*) from %1 where dh='U1'").arg(table)), 0);
    QVERIFY(!selectCode(form, QStringLiteral("U1")));
    // The delete must not leave a transaction open on the shared connection.
    QVERIFY(!SharedConnection().inTransaction());
}

void TestCodeTables::searchPositionsListByCode()
{
    QFETCH(QString, backend);
    QFETCH(int, window);
    const CodeWindow &spec = codeWindows().at(window);
    const QString table = QLatin1String(spec.table);
    AppFixture app(backend);
    addCode(table, QStringLiteral("A1"), QStringLiteral("甲"));
    addCode(table, QStringLiteral("B1"), QStringLiteral("乙"));
    // H1 has flag 0: present in the table, absent from the list.
    addCode(table, QStringLiteral("H1"), QStringLiteral("停用"), QStringLiteral("0"));

    TfrmCodeTable *form = openCodeWindow(app, QLatin1String(spec.formNo));
    QVERIFY(form);
    // On opening, the test expects B1, the later of the two listed codes, to be the current row.
    QCOMPARE(currentCode(form), QStringLiteral("B1"));

    // Registers the driver for the next modal dialog, which is the search dialog opened by
    // BtnSearch.
    app.messages().onModal(chooseInSearch(QStringLiteral("A1")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSearch")));
    QCOMPARE(currentCode(form), QStringLiteral("A1"));
    // The code editor follows the cursor.
    QCOMPARE(form->edtdh->text(), QStringLiteral("A1"));

    // A row not in use is offered by the dialog but not held by the list.
    app.messages().onModal(chooseInSearch(QStringLiteral("H1")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSearch")));
    // The dialog found H1 but the list does not hold it, so the cursor stays on A1.
    QCOMPARE(currentCode(form), QStringLiteral("A1"));
    // Zero pending drivers shows that the dialog did open and used the driver.
    QCOMPARE(app.messages().pendingDrivers(), 0);

    // The code is located only during the search: a new row is not numbered.
    QVERIFY(form->KeyFieldName.isEmpty());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    QVERIFY(form->edtdh->text().isEmpty());
    // Cancels the empty row so the window closes in Browse.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
}

void TestCodeTables::auditFlipsCaption()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // D1 starts with checkflag '1', so BtnCheck shows 审核.
    addCode(QStringLiteral("bm"), QStringLiteral("D1"), QStringLiteral("销售部"));
    TfrmCodeTable *form = openCodeWindow(app, QStringLiteral("frmbm"));
    QVERIFY(form);
    QCOMPARE(form->BtnCheck->text(), QStringLiteral("审核"));

    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnCheck")));
    QCOMPARE(form->BtnCheck->text(), QStringLiteral("反审核"));
    // Auditing writes checkflag '2' and the caption becomes 反审核.
    QCOMPARE(queryText(QStringLiteral("select checkflag from bm where dh='D1'")), QStringLiteral("2"));

    // An audited row cannot be deleted: the button is disabled, and the
    // delete itself passes the in-use checks but not the audit state.
    QVERIFY(!AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    // Calls DeleteRecord directly, bypassing the disabled button, inside forms::runGuarded.
    forms::runGuarded([form] { form->DeleteRecord(); });
    // Only the audit message: D1 has no references, so the in-use checks pass and the audit state
    // is what refuses the delete.
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("当前记录已被审核或结案，不能被删除！")});
    QCOMPARE(count(QStringLiteral("select count(*) from bm where dh='D1'")), 1);

    // Clicking again undoes the audit: checkflag goes back to '1' and the caption back to 审核.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnCheck")));
    QCOMPARE(form->BtnCheck->text(), QStringLiteral("审核"));
    QCOMPARE(queryText(QStringLiteral("select checkflag from bm where dh='D1'")), QStringLiteral("1"));
}

void TestCodeTables::withoutRightsNothingWorks()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addCode(QStringLiteral("ys"), QStringLiteral("R1"), QStringLiteral("红"));
    // The group u1 needs a ygda row before signing in as u1.
    exec(QStringLiteral("insert into ygda (dh, mc, flag) values ('u1', '店员', 1)"));
    // The rights row for group u1 on frmys has ponoff 1 and every other p column 0.
    exec(QStringLiteral("insert into yhqxb (groupno, formno, ponoff, psearch, pinsert, pedit, pdelete, pprint, "
                        "papprove, pcheck, flag) values ('u1', 'frmys', 1, 0, 0, 0, 0, 0, 0, 0, '2')"));
    app.signInAs(QStringLiteral("u1"));

    TfrmCodeTable *form = openCodeWindow(app, QStringLiteral("frmys"));
    QVERIFY(form);
    // Every button except BtnExit must be disabled.
    for (QToolButton *button : {form->BtnSearch, form->BtnAppend, form->BtnEdit, form->BtnDelete, form->BtnCheck,
                                form->BtnPrint, form->BtnSave, form->btnCancel})
        QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
    QVERIFY(form->BtnExit->isEnabled());

    // The Alt shortcuts must not get around the disabled buttons either.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_E, Qt::Key_D, Qt::Key_F})
        altKey(form, key);
    QCOMPARE(form->MastData->state(), db::DataSetState::Browse);
    QCOMPARE(app.messages().texts(), QStringList());
    // No modal dialog was opened, so no search ran.
    QVERIFY(app.messages().modalRuns().isEmpty());
    // R1 is still there, so nothing was deleted.
    QCOMPARE(count(QStringLiteral("select count(*) from ys where dh='R1'")), 1);
}

// Widths the user gave the list's columns come back when the window opens again.
void TestCodeTables::columnWidthsRemembered()
{
    // Runs on sqlite only, with no data rows.
    AppFixture app(QStringLiteral("sqlite"));
    TfrmCodeTable *form = openCodeWindow(app, QStringLiteral("frmck"));
    QVERIFY(form);
    // Index of the mc column, reused after reopening; this assumes the same column order.
    const int name = form->cxGrid1DBTableView1->columnByField(QStringLiteral("mc"))->index();
    // Sets 321 pixels, a width no default layout is likely to have.
    form->cxGrid1DBTableView1->horizontalHeader()->resizeSection(name, 321);
    // Closes through the window's own close path, then lets the events that follow the close run
    // before reopening.
    QVERIFY(form->closeWindow());
    AppFixture::processEvents();
    form = openCodeWindow(app, QStringLiteral("frmck"));
    QVERIFY(form);
    // The reopened window is a new object, yet it shows the width set on the old one.
    QCOMPARE(form->cxGrid1DBTableView1->horizontalHeader()->sectionSize(name), 321);
}

// A row without its code or its name is refused with the field's label; the
// row stays as typed, on the field to correct, and nothing is written.
void TestCodeTables::emptyCodeOrNameRefused()
{
    QFETCH(QString, backend);
    QFETCH(int, window);
    const CodeWindow &w = codeWindows().at(window);
    const QString table = QLatin1String(w.table);
    AppFixture app(backend);
    // K1 is the row the third case edits; rows is counted after adding it.
    addCode(table, QStringLiteral("K1"), QStringLiteral("旧名"));
    const int rows = count(QStringLiteral("select count(*) from %1").arg(table));
    TfrmCodeTable *form = openCodeWindow(app, QLatin1String(w.formNo));
    QVERIFY(form);
    const struct {
        bool add;
        const char *code, *name;
        const char *label;
        bool onName;
    } cases[] = {{true, "", "红", w.codeLabel, false}, {true, "N1", "  ", w.nameLabel, true}, {false, nullptr, "", w.nameLabel, true}};
    for (const auto &c : cases) {
        app.messages().clear();
        if (c.add) {
            QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
            // An empty code types nothing, because type() sends an empty text as no key clicks.
            type(form->edtdh, QString::fromUtf8(c.code));
        } else {
            QVERIFY(selectCode(form, QStringLiteral("K1")));
            QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
            // Selecting everything and pressing Backspace empties the name like a user would; the
            // empty name typed next adds nothing.
            form->edtmc->selectAll();
            QTest::keyClick(form->edtmc, Qt::Key_Backspace);
        }
        type(form->edtmc, QString::fromUtf8(c.name));
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        // On failure, the text names the case and shows every message actually shown, joined by |.
        QVERIFY2(app.messages().texts() == QStringList{QString::fromUtf8(c.label) + QStringLiteral("不能为空！")},
                 qPrintable(QStringLiteral("%1 %2: %3").arg(QString::fromUtf8(c.code ? c.code : "edit"), QString::fromUtf8(c.name),
                                                            app.messages().texts().join(QLatin1Char('|')))));
        // The refused row stays in Insert or Edit, not posted.
        QCOMPARE(form->MastData->state(), c.add ? db::DataSetState::Insert : db::DataSetState::Edit);
        QCOMPARE(form->focusWidget(), c.onName ? static_cast<QWidget *>(form->edtmc) : form->edtdh);
        // In the add cases the code is still exactly as typed.
        if (c.add)
            QCOMPARE(form->edtdh->text(), QString::fromUtf8(c.code));
        // Each case is cancelled, so the next starts from Browse.
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
    }
    // Nothing was written in any case, and K1 keeps its old name.
    QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(table)), rows);
    QCOMPARE(queryText(QStringLiteral("select mc from %1 where dh='K1'").arg(table)), QStringLiteral("旧名"));
}

void TestCodeTables::closingDuringEditAsksOnce()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // A QPointer, so it turns null when the window is destroyed; that is how a real close is
    // detected below.
    QPointer<TfrmCodeTable> form = openCodeWindow(app, QStringLiteral("frmck"));
    QVERIFY(form);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    type(form->edtdh, QStringLiteral("C9"));

    // No keeps the window and the row being typed.
    app.messages().answer(forms::Answer::No);
    form->closeWindow();
    AppFixture::processEvents();
    // Asked exactly once.
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确定不保存数据退出？")});
    QVERIFY(form);
    // No keeps the new row in Insert with its typed code.
    QCOMPARE(form->MastData->state(), db::DataSetState::Insert);
    QCOMPARE(form->edtdh->text(), QStringLiteral("C9"));

    app.messages().clear();
    // Yes closes the window after the same single question.
    app.messages().answer(forms::Answer::Yes);
    form->closeWindow();
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确定不保存数据退出？")});
    QVERIFY(!form);
    // Closing with Yes discards the row: nothing is written for C9.
    QCOMPARE(count(QStringLiteral("select count(*) from ck where dh='C9'")), 0);
}

QTEST_MAIN(TestCodeTables)
#include "tst_codetables.moc"
