// The product category window (opened through the dispatcher), its entry
// dialog, the category picker and the stock-row picker of the documents, on
// every backend: codes generated level by level, the limits of the scheme
// (four levels, 999 per parent), deleting, a code taken by another
// workstation meanwhile, and the picker's ticks, quantities, scope, tree
// filter, search box and hand-back.
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/udmlookup.h"
#include "framework/categorycodes.h"
#include "masterdata/ufrmcplb.h"
#include "framework/ufrmcplbsel.h"
#include "masterdata/ufrmcplbsub.h"
#include "masterdata/ufrmlbsel.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <future>
#include <thread>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

namespace {

// The level is derived from the code's length at three characters per level: "001001" gives 2. The
// flag defaults to 1.
void addCategory(const QString &code, const QString &name, int flag = 1)
{
    exec(QStringLiteral("insert into cplb(dh,mc,cs,Flag) values(%1,%2,%3,%4)")
             .arg(db::QuotedStr(code), db::QuotedStr(name))
             .arg(code.size() / 3)
             .arg(flag));
}

// code|name|level|flag of every category, in code order.
QStringList categories()
{
    // Returns one "code|name|level|flag" string per category, in code order, so a whole table can
    // be compared in one QCOMPARE.
    QStringList rows;
    const auto data = OpenSql(QStringLiteral("select dh,mc,cs,flag from cplb order by dh"));
    for (data->first(); !data->eof(); data->next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(data->field(0)->asString(), data->field(1)->asString())
                    .arg(data->field(2)->asInteger())
                    .arg(data->field(3)->asInteger());
    return rows;
}

// The codes of the tree's nodes, depth first, indented by level.
QStringList treeCodes(const QTreeWidget &tree)
{
    QStringList codes;
    // A std::function lets the lambda call itself for each child. Each depth adds two spaces
    // before the node's code.
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item, int depth) {
        codes << QString(depth * 2, QLatin1Char(' ')) + CategoryCodeOf(item);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        walk(tree.topLevelItem(i), 0);
    return codes;
}

void select(QTreeWidget *tree, const QString &code)
{
    // If no node has the code, QVERIFY2 fails with the code in the message and returns from this
    // helper only, leaving the current item unchanged.
    QTreeWidgetItem *item = FindCategoryNode(*tree, code);
    QVERIFY2(item, qPrintable(code));
    tree->setCurrentItem(item);
}

// Works the entry dialog of the next modal run: checks the code it shows,
// types the name, sets the flag and presses 确定; `meanwhile` runs first.
forms::MessageScript::ModalDriver fillEntry(const QString &expectedCode, const QString &name, bool inUse,
                                            std::function<void()> meanwhile = {})
{
    // The driver runs later, when the dialog opens, so it captures the arguments by copy.
    return [=](QDialog &dialog) {
        auto *entry = dialog.findChild<Tfrmcplbsub *>();
        QVERIFY(entry);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("类别数据"));
        QCOMPARE(entry->edtdh->text(), expectedCode);
        // The code is generated and shown read-only. Only the name and the flag are typed.
        QVERIFY(entry->edtdh->isReadOnly());
        entry->edtmc->setText(name);
        entry->chkflag->setChecked(inUse);
        // meanwhile runs after the entry is filled and before the OK click, so a write made in it
        // lands between the code being shown and the save.
        if (meanwhile)
            meanwhile();
        QTest::mouseClick(entry->BtnOK, Qt::LeftButton);
    };
}

Tfrmcplb *openCategoryWindow(AppFixture &app)
{
    return qobject_cast<Tfrmcplb *>(app.openForm(QStringLiteral("frmcplb")));
}

// Types the name as an input method commits Chinese text.
void typeName(Tfrmcplb *window, const QString &name)
{
    // The name arrives as one committed string, as an input method delivers it, not as separate
    // key events.
    window->edtmc->clear();
    QInputMethodEvent commit;
    commit.setCommitString(name);
    QApplication::sendEvent(window->edtmc, &commit);
}

} // namespace

class TestCategories : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // NextCategoryCode is checked on its own, with no backend and no database.
    void nextCode_data();
    void nextCode();

    void inlineEntryNumbersLevelByLevel_data() { test::addBackendRows(); }
    void inlineEntryNumbersLevelByLevel();
    void dialogEntryAddsAndChanges_data() { test::addBackendRows(); }
    void dialogEntryAddsAndChanges();
    void fourLevelsAtMost_data() { test::addBackendRows(); }
    void fourLevelsAtMost();
    void thousandthChildRefused_data() { test::addBackendRows(); }
    void thousandthChildRefused();
    void deleteChecksUseAndChildren_data() { test::addBackendRows(); }
    void deleteChecksUseAndChildren();
    void deleteRaceWithProductSave_data() { test::addBackendRows(); }
    void deleteRaceWithProductSave();
    void codeTakenMeanwhileIsReported_data() { test::addBackendRows(); }
    void codeTakenMeanwhileIsReported();

    void categoryPicker_data() { test::addBackendRows(); }
    void categoryPicker();

    void stockPickerNarrowsTheList_data() { test::addBackendRows(); }
    void stockPickerNarrowsTheList();
    void stockPickerTicksAndQuantities_data() { test::addBackendRows(); }
    void stockPickerTicksAndQuantities();
    void stockPickerHandsBackTickedRows_data() { test::addBackendRows(); }
    void stockPickerHandsBackTickedRows();
};

// --- The code scheme ---------------------------------------------------------

void TestCategories::nextCode_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("highest");
    // The next code is the last three digits of highest plus one, padded to three and appended to
    // prefix. With no highest, the first code is prefix + "001".
    QTest::addColumn<QString>("code"); // empty: refused
    QTest::newRow("first top-level") << "" << "" << "001";
    // For example, 009 plus one is 10, padded to 010.
    QTest::newRow("next top-level") << "" << "009" << "010";
    QTest::newRow("first child") << "001" << "" << "001001";
    QTest::newRow("past ten") << "001002" << "001002099" << "001002100";
    QTest::newRow("998 to 999") << "001" << "001998" << "001999";
    QTest::newRow("999 children") << "001" << "001999" << "";
    QTest::newRow("999 top-level") << "" << "999" << "";
    // Non-digit characters in the last three positions cannot be counted on.
    QTest::newRow("no number") << "001" << "001A01" << "";
}

void TestCategories::nextCode()
{
    QFETCH(QString, prefix);
    QFETCH(QString, highest);
    QFETCH(QString, code);
    // An empty expected code means the call must throw CategoryRefused.
    if (code.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(CategoryRefused, NextCategoryCode(prefix, highest));
        return;
    }
    QCOMPARE(NextCategoryCode(prefix, highest), code);
}

// --- The category window -------------------------------------------------------

void TestCategories::inlineEntryNumbersLevelByLevel()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    Tfrmcplb *window = openCategoryWindow(app);
    QVERIFY(window);
    QVERIFY(!window->IsEditing());
    // The backend starts with no categories, so the tree is empty.
    QCOMPARE(window->TreeView1->topLevelItemCount(), 0);

    // On an empty tree only 新增 acts.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppendSub")));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    // Neither button starts an entry when no category is selected.
    QVERIFY(!window->IsEditing());

    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    QVERIFY(window->IsEditing());
    QCOMPARE(window->lblState->text(), QStringLiteral("新增本级项目"));
    // The first code in an empty table is 001.
    QCOMPARE(window->edtdh->text(), QStringLiteral("001"));
    // While editing, the other buttons and the tree are disabled, so the selection cannot change
    // in the middle of an entry.
    for (const char *locked : {"BtnAppend", "BtnAppendSub", "BtnEdit", "BtnDelete", "BtnExit"})
        QVERIFY2(!window->findChild<QPushButton *>(QLatin1String(locked))->isEnabled(), locked);
    QVERIFY(!window->TreeView1->isEnabled());
    typeName(window, QStringLiteral("上装"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QVERIFY(!window->IsEditing());

    // Children of 001: the first, then the next, with 001 still selected.
    QCOMPARE(window->SelectedCode(), QStringLiteral("001"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppendSub")));
    QCOMPARE(window->lblState->text(), QStringLiteral("新增下级项目"));
    QCOMPARE(window->edtdh->text(), QStringLiteral("001001"));
    typeName(window, QStringLiteral("衬衫"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    // The parent stays selected after a child is saved, so the next sub-entry numbers on from
    // 001001.
    QCOMPARE(window->SelectedCode(), QStringLiteral("001"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppendSub")));
    QCOMPARE(window->edtdh->text(), QStringLiteral("001002"));
    typeName(window, QStringLiteral("T恤"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));

    // A sibling of a child continues its parent's numbers; 取消 writes nothing.
    select(window->TreeView1, QStringLiteral("001001"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    // The sibling of 001001 continues from the highest child of 001, which is 001002, giving
    // 001003.
    QCOMPARE(window->edtdh->text(), QStringLiteral("001003"));
    typeName(window, QStringLiteral("外套"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("btnCancel")));
    QVERIFY(!window->IsEditing());

    // 修改 renames; the code stays. An empty name is refused and stays in the entry.
    select(window->TreeView1, QStringLiteral("001002"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnEdit")));
    QCOMPARE(window->lblState->text(), QStringLiteral("修改本级项目"));
    QCOMPARE(window->edtmc->text(), QStringLiteral("T恤"));
    window->edtmc->clear();
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    // The empty name is refused and the window stays in the entry.
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("类别名称不能为空！")});
    QVERIFY(window->IsEditing());
    typeName(window, QStringLiteral("短袖T恤"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));

    // Both six-character codes are stored as level 2. The cancelled 001003 is not stored.
    QCOMPARE(categories(), (QStringList{QStringLiteral("001|上装|1|1"), QStringLiteral("001001|衬衫|2|1"),
                                        QStringLiteral("001002|短袖T恤|2|1")}));
    QCOMPARE(treeCodes(*window->TreeView1), (QStringList{"001", "  001001", "  001002"}));
    // A node's text is the name followed by (#code).
    QCOMPARE(window->TreeView1->topLevelItem(0)->child(1)->text(0), QStringLiteral("短袖T恤(#001002)"));
    QCOMPARE(window->lblState->text(), QStringLiteral("选中"));
    // After the last save, the selection fields hold category 001.
    QCOMPARE(window->edtseldh->text(), QStringLiteral("001"));
    QCOMPARE(window->edtselmc->text(), QStringLiteral("上装"));
}

void TestCategories::dialogEntryAddsAndChanges()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addCategory(QStringLiteral("001"), QStringLiteral("上装"));
    addCategory(QStringLiteral("002"), QStringLiteral("鞋类"));
    Tfrmcplb *window = openCategoryWindow(app);
    QVERIFY(window);
    // On opening, the first category is selected.
    QCOMPARE(window->SelectedCode(), QStringLiteral("001"));

    // Through the dialog a top-level category takes the next code after 002. It is saved in use.
    app.messages().onModal(fillEntry(QStringLiteral("003"), QStringLiteral("配饰"), true));
    window->actAddCategory->trigger();
    select(window->TreeView1, QStringLiteral("002"));
    // The child of 002 is saved as not in use, which the edit below checks and changes.
    app.messages().onModal(fillEntry(QStringLiteral("002001"), QStringLiteral("运动鞋"), false));
    window->actAddSubCategory->trigger();

    // 修改类别 shows the stored name and flag.
    select(window->TreeView1, QStringLiteral("002001"));
    app.messages().onModal([](QDialog &dialog) {
        auto *entry = dialog.findChild<Tfrmcplbsub *>();
        QVERIFY(entry);
        QCOMPARE(entry->edtmc->text(), QStringLiteral("运动鞋"));
        QVERIFY(!entry->chkflag->isChecked());
        entry->edtmc->setText(QStringLiteral("跑鞋"));
        entry->chkflag->setChecked(true);
        QTest::mouseClick(entry->BtnOK, Qt::LeftButton);
    });
    // The edit dialog opens on the selected 002001 and saves it in use as a new name.
    window->actEditCategory->trigger();

    // 取消(&C) discards the entry.
    app.messages().onModal([](QDialog &dialog) {
        auto *entry = dialog.findChild<Tfrmcplbsub *>();
        QVERIFY(entry);
        entry->edtmc->setText(QStringLiteral("不要"));
        QTest::mouseClick(entry->BtnCancel, Qt::LeftButton);
    });
    window->actAddCategory->trigger();

    // Four dialogs ran: the add, the sub-add, the edit and the cancelled add.
    QCOMPARE(app.messages().modalRuns().size(), 4);
    QCOMPARE(app.messages().texts(), QStringList());
    // The cancelled add wrote nothing, and 002001 carries the edited name and flag.
    QCOMPARE(categories(), (QStringList{QStringLiteral("001|上装|1|1"), QStringLiteral("002|鞋类|1|1"),
                                        QStringLiteral("002001|跑鞋|2|1"), QStringLiteral("003|配饰|1|1")}));
    QCOMPARE(treeCodes(*window->TreeView1), (QStringList{"001", "002", "  002001", "003"}));

    // Enter in the tree closes the window.
    QPointer<Tfrmcplb> open = window;
    // Closing frees the window once processEvents has run, which the QPointer shows.
    QTest::keyClick(window->TreeView1, Qt::Key_Return);
    AppFixture::processEvents();
    QVERIFY(!open);
}

void TestCategories::fourLevelsAtMost()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // One chain of four levels, down to a twelve-character code.
    for (const char *code : {"001", "001001", "001001001", "001001001001"})
        addCategory(code, QStringLiteral("类别") + code);
    Tfrmcplb *window = openCategoryWindow(app);
    QVERIFY(window);

    // The expected enabled state of the sub-add and delete actions when that node is selected.
    struct Node {
        const char *code;
        bool addSub;
        bool remove;
    };
    // A leaf offers 删除类别; a 12-character code no 增加类别子项.
    for (const Node &node : {Node{"001001001001", false, true}, Node{"001001001", true, false}, Node{"001", true, false}}) {
        select(window->TreeView1, QLatin1String(node.code));
        // Only the twelve-character leaf refuses a sub-category, and only the leaf may be deleted.
        // Add and edit stay enabled throughout.
        QCOMPARE(window->actAddSubCategory->isEnabled(), node.addSub);
        QCOMPARE(window->actDeleteCategory->isEnabled(), node.remove);
        QVERIFY(window->actAddCategory->isEnabled());
        QVERIFY(window->actEditCategory->isEnabled());
    }

    // The panel's 新增子项 on the fourth level is refused as well.
    select(window->TreeView1, QStringLiteral("001001001001"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppendSub")));
    // The refusal is a message, and the window does not enter editing.
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("类别最多只有四级，不能再增加子项！")});
    QVERIFY(!window->IsEditing());
    QCOMPARE(categories().size(), 4);
}

void TestCategories::thousandthChildRefused()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addCategory(QStringLiteral("001"), QStringLiteral("上装"));
    // 001999 uses up the children of 001, and 999 uses up the top level.
    addCategory(QStringLiteral("001999"), QStringLiteral("最后一个"));
    addCategory(QStringLiteral("999"), QStringLiteral("最后一类"));
    Tfrmcplb *window = openCategoryWindow(app);
    QVERIFY(window);

    select(window->TreeView1, QStringLiteral("001"));
    // A new child of 001 would need code 1000 in three digits.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppendSub")));
    select(window->TreeView1, QStringLiteral("001999"));
    // A sibling of 001999 numbers under the same parent, 001, so it gets the same refusal.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppend")));
    select(window->TreeView1, QStringLiteral("999"));
    window->actAddCategory->trigger(); // top level, through the dialog
    QCOMPARE(app.messages().texts(), (QStringList{QStringLiteral("类别001下的代号已用到999，不能再增加类别！"),
                                                  QStringLiteral("类别001下的代号已用到999，不能再增加类别！"),
                                                  QStringLiteral("一级类别的代号已用到999，不能再增加一级类别！")}));
    // The refusal comes before the entry dialog would open, so no modal run is recorded.
    QVERIFY(app.messages().modalRuns().isEmpty());
    QVERIFY(!window->IsEditing());
    // Nothing was added.
    QCOMPARE(categories().size(), 3);
}

void TestCategories::deleteChecksUseAndChildren()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addCategory(QStringLiteral("001"), QStringLiteral("上装"));
    addCategory(QStringLiteral("001001"), QStringLiteral("衬衫"));
    addCategory(QStringLiteral("001002"), QStringLiteral("T恤"));
    addCategory(QStringLiteral("002"), QStringLiteral("鞋类"));
    // P1 is filed under 001001, which makes that category used.
    exec(QStringLiteral("insert into cpda(item,pm,dwdh,cplb) values('P1','牛津纺衬衫','001','001001')"));
    Tfrmcplb *window = openCategoryWindow(app);
    QVERIFY(window);

    // Used by a product: refused with the node's text, from the button and the menu.
    select(window->TreeView1, QStringLiteral("001001"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    window->actDeleteCategory->trigger();
    // The same refusal text appears twice, once for the button and once for the menu action.
    QCOMPARE(app.messages().texts(), (QStringList(2, QStringLiteral("类别衬衫(#001001)已被使用，不能删除！"))));
    app.messages().clear();

    // A category with children (the panel's button is not disabled for it).
    select(window->TreeView1, QStringLiteral("001"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("类别上装(#001)下还有子类别，不能删除！")});
    app.messages().clear();

    // A leaf to which another workstation has just added a child.
    select(window->TreeView1, QStringLiteral("002"));
    // The tree still shows 002 as a leaf, so delete is enabled.
    QVERIFY(window->actDeleteCategory->isEnabled());
    // The child is written straight into the table after the tree was built. The refusal therefore
    // comes from checking the database at delete time.
    addCategory(QStringLiteral("002001"), QStringLiteral("跑鞋"));
    window->actDeleteCategory->trigger();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("类别鞋类(#002)下还有子类别，不能删除！")});
    app.messages().clear();

    // An unused leaf: asked first; No keeps it, Yes deletes it.
    select(window->TreeView1, QStringLiteral("001002"));
    // The first delete is answered No and the second Yes. The question is asked both times.
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnDelete")));
    // The node is selected again before the second attempt.
    select(window->TreeView1, QStringLiteral("001002"));
    app.messages().answer(forms::Answer::Yes);
    window->actDeleteCategory->trigger();
    QCOMPARE(app.messages().texts(), (QStringList(2, QStringLiteral("确实要删除货品类别T恤(#001002)"))));
    QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(app.messages().shown().first().buttons, forms::Buttons::YesNo);

    QCOMPARE(categories(), (QStringList{QStringLiteral("001|上装|1|1"), QStringLiteral("001001|衬衫|2|1"),
                                        QStringLiteral("002|鞋类|1|1"), QStringLiteral("002001|跑鞋|2|1")}));
    // The tree no longer holds the deleted node.
    QVERIFY(!FindCategoryNode(*window->TreeView1, QStringLiteral("001002")));
}

// Another workstation saves a product under the category after the delete
// was checked and asked: the delete itself refuses and the category stays.
void TestCategories::deleteRaceWithProductSave()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addCategory(QStringLiteral("002"), QStringLiteral("鞋类"));
    addCategory(QStringLiteral("003"), QStringLiteral("配饰"));
    const QString nodeText = QStringLiteral("鞋类(#002)");
    const QString used = QStringLiteral("类别鞋类(#002)已被使用，不能删除！");
    // The check run before the question returns no text: nothing refuses the delete at this point.
    QCOMPARE(CategoryDeleteRefusal(QStringLiteral("002"), nodeText), QString());

    // Saved and committed between the question and the delete.
    const auto other = app.database().openSecondConnection();
    // The other connection writes the product after that check.
    other->exec(QStringLiteral("insert into cpda(item,pm,dwdh,cplb) values('P1','跑鞋','001','002')"));
    try {
        // DeleteCategory checks again itself. If it deletes instead of throwing, QFAIL ends the
        // test.
        DeleteCategory(QStringLiteral("002"), nodeText);
        QFAIL("the category was deleted under a product");
    } catch (const CategoryRefused &refusal) {
        QCOMPARE(refusal.message(), used);
    }

    // Saved at the same moment: the product's unit holds the category while
    // the delete runs; the delete waits for it and then refuses.
    const QString connectionString = app.database().connectionString();
    // The promise signals that the product row is written, before its unit commits.
    std::promise<void> productWritten;
    std::thread productSave([&] {
        db::Connection workstation(connectionString);
        workstation.open();
        db::Transaction unit(workstation);
        // LockCategory and the insert sit in one uncommitted unit held by this thread.
        LockCategory(workstation, QStringLiteral("003"));
        workstation.exec(QStringLiteral("insert into cpda(item,pm,dwdh,cplb) values('P2','围巾','001','003')"));
        productWritten.set_value();
        QThread::msleep(300); // the delete reaches the database meanwhile
        unit.commit();
    });
    // The delete starts only once the product row exists, uncommitted, in the other unit.
    productWritten.get_future().wait();
    QString outcome = QStringLiteral("deleted");
    try {
        // The delete waits for that unit and then refuses, because the product committed under
        // 003.
        DeleteCategory(QStringLiteral("003"), QStringLiteral("配饰(#003)"));
    } catch (const CategoryRefused &refusal) {
        outcome = refusal.message();
    }
    productSave.join();
    QCOMPARE(outcome, QStringLiteral("类别配饰(#003)已被使用，不能删除！"));
    // Both categories remain.
    QCOMPARE(categories(), (QStringList{QStringLiteral("002|鞋类|1|1"), QStringLiteral("003|配饰|1|1")}));
}

void TestCategories::codeTakenMeanwhileIsReported()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addCategory(QStringLiteral("001"), QStringLiteral("上装"));
    const auto otherWorkstation = app.database().openSecondConnection();
    // The other workstation writes through its own connection, with level 2 fixed.
    const auto addElsewhere = [&](const QString &code, const QString &name) {
        otherWorkstation->exec(QStringLiteral("insert into cplb(dh,mc,cs,Flag) values(%1,%2,2,1)")
                                   .arg(db::QuotedStr(code), db::QuotedStr(name)));
    };
    Tfrmcplb *window = openCategoryWindow(app);
    QVERIFY(window);

    // Inline: the save is refused, nothing of ours is written, and the entry
    // moves on to the next free code so 保存 works the second time.
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnAppendSub")));
    QCOMPARE(window->edtdh->text(), QStringLiteral("001001"));
    typeName(window, QStringLiteral("衬衫"));
    // The code shown in the entry is taken after it was generated.
    addElsewhere(QStringLiteral("001001"), QStringLiteral("别人的"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("类别代号001001已被其他用户使用，请重试。")});
    QVERIFY(window->IsEditing());
    // The entry stays open and now shows the next free code.
    QCOMPARE(window->edtdh->text(), QStringLiteral("001002"));
    QVERIFY(AppFixture::clickButton(window, QStringLiteral("BtnSave")));
    // Still only the one message: the second save succeeded silently.
    QCOMPARE(app.messages().texts().size(), 1);
    QVERIFY(!window->IsEditing());

    // Through the dialog: refused as well, and the tree shows the other's category.
    select(window->TreeView1, QStringLiteral("001"));
    // The dialog shows 001003, and meanwhile takes that code before OK is pressed.
    app.messages().onModal(fillEntry(QStringLiteral("001003"), QStringLiteral("外套"), true,
                                     [&] { addElsewhere(QStringLiteral("001003"), QStringLiteral("别人的外套")); }));
    window->actAddSubCategory->trigger();
    QCOMPARE(app.messages().texts().last(), QStringLiteral("类别代号001003已被其他用户使用，请重试。"));

    QCOMPARE(categories(), (QStringList{QStringLiteral("001|上装|1|1"), QStringLiteral("001001|别人的|2|1"),
                                        QStringLiteral("001002|衬衫|2|1"), QStringLiteral("001003|别人的外套|2|1")}));
    // The tree is rebuilt with the other workstation's categories.
    QCOMPARE(treeCodes(*window->TreeView1), (QStringList{"001", "  001001", "  001002", "  001003"}));
    // The refused saves leave the shared connection outside a transaction.
    QVERIFY(!SharedConnection().inTransaction());
}

// --- The category picker -------------------------------------------------------

void TestCategories::categoryPicker()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // Inserted out of order; the tree is in code order and holds every row.
    for (const char *code : {"002", "001001", "001", "002001002", "002001", "003"})
        addCategory(code, QStringLiteral("类别") + code);

    // Registers a driver that checks the title and the full tree and then runs work. PickCategory
    // opens the picker modally and returns the chosen code and name, or nothing.
    const auto pickWith = [&](std::function<void(Tfrmlbsel &)> work) {
        app.messages().onModal([work](QDialog &dialog) {
            auto *picker = dialog.findChild<Tfrmlbsel *>();
            QVERIFY(picker);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("产品类别资料"));
            QCOMPARE(treeCodes(*picker->TreeView1),
                     (QStringList{"001", "  001001", "002", "  002001", "    002001002", "003"}));
            work(*picker);
        });
        return Tfrmlbsel::PickCategory();
    };

    // Enter on the last category chooses it.
    auto choice = pickWith([](Tfrmlbsel &picker) {
        select(picker.TreeView1, QStringLiteral("003"));
        QTest::keyClick(picker.TreeView1, Qt::Key_Return);
    });
    QVERIFY(choice);
    QCOMPARE(choice->code, QStringLiteral("003"));
    QCOMPARE(choice->name, QStringLiteral("类别003"));

    // A double click chooses a node at any level.
    choice = pickWith([](Tfrmlbsel &picker) {
        QTreeWidgetItem *item = FindCategoryNode(*picker.TreeView1, QStringLiteral("002001002"));
        picker.TreeView1->setCurrentItem(item);
        // The double-click signal is emitted directly rather than sent as mouse events.
        Q_EMIT picker.TreeView1->itemDoubleClicked(item, 0);
    });
    QVERIFY(choice);
    QCOMPARE(choice->code, QStringLiteral("002001002"));

    // Closed otherwise: nothing is chosen.
    choice = pickWith([](Tfrmlbsel &picker) { select(picker.TreeView1, QStringLiteral("001")); });
    QVERIFY(!choice);
}

// --- The stock-row picker ------------------------------------------------------

namespace {

// Two warehouses; shirts (category 001001) and shoes (002) in sizes and colours.
void addStock()
{
    // Category 003 has no products, and 002 holds only the shoes.
    for (const char *code : {"001", "001001", "002", "003"})
        addCategory(code, QStringLiteral("类别") + code);
    exec(QStringLiteral("insert into ck(dh,mc,flag) values('01','总仓',1)"));
    exec(QStringLiteral("insert into ck(dh,mc,flag) values('02','门店',1)"));
    exec(QStringLiteral("insert into cm(dh,mc,flag) values('M','中码',1)"));
    exec(QStringLiteral("insert into cm(dh,mc,flag) values('L','大码',1)"));
    exec(QStringLiteral("insert into ys(dh,mc,flag) values('BK','黑色',1)"));
    exec(QStringLiteral("insert into cpda(item,pm,dwdh,cplb) values('SH1','牛津纺衬衫','001','001001')"));
    exec(QStringLiteral("insert into cpda(item,pm,dwdh,cplb) values('XZ2','跑鞋','004','002')"));
    // Each row is warehouse, product, size, colour and quantity. The barcode is product + size +
    // warehouse, so SH1, M, 01 gives SH1M01.
    const char *rows[][5] = {{"01", "SH1", "M", "BK", "5"}, {"01", "SH1", "L", "BK", "3"},
                             {"01", "XZ2", "L", "BK", "7"}, {"02", "SH1", "M", "BK", "2"}};
    for (const auto &row : rows)
        exec(QStringLiteral("insert into cpkc(ckdh,item,cmdh,ysdh,cksl,tm,selflag,selqty) values('%1','%2','%3','%4',%5,'%6',0,0)")
                 .arg(QLatin1String(row[0]), QLatin1String(row[1]), QLatin1String(row[2]), QLatin1String(row[3]),
                      QLatin1String(row[4]), QLatin1String(row[1]) + QLatin1String(row[2]) + QLatin1String(row[0])));
    // The names come from the lookup module, read at login.
    DMLookup->RefreshForDocument();
    // The warehouse lookup is requeried as well, so the warehouses inserted above are read.
    DMLookup->ADOCK->requery();
}

// "ckdh/item/cmdh" of the list's rows.
QStringList listRows(db::DataSet &data)
{
    // Lists the rows the dataset holds as "warehouse/product/size".
    QStringList rows;
    for (int row = 0; row < data.recordCount(); ++row)
        rows << QStringLiteral("%1/%2/%3")
                    .arg(data.value(row, data.fieldByName(QStringLiteral("ckdh"))->index()).toString(),
                         data.value(row, data.fieldByName(QStringLiteral("item"))->index()).toString(),
                         data.value(row, data.fieldByName(QStringLiteral("cmdh"))->index()).toString());
    return rows;
}

Tfrmcplbsel *showPicker(const QString &warehouse)
{
    // The picker is shown without a modal loop, so the test can drive it directly. The last
    // argument is the document's warehouse.
    auto *picker = CreateForm<Tfrmcplbsel>();
    picker->Setup(QStringLiteral("产品库存资料"), CategoryTreeSql(), nullptr, warehouse);
    picker->show();
    return picker;
}

QModelIndex cell(Tfrmcplbsel *picker, int row, const QString &field)
{
    // Cells are found by field name, so the helpers do not depend on column order.
    widgets::DataSetModel *model = picker->DBGrid1->dataModel();
    return model->index(row, model->columnOfField(field));
}

QString quantity(Tfrmcplbsel *picker, int row)
{
    return cell(picker, row, QStringLiteral("selqty")).data().toString();
}

bool ticked(Tfrmcplbsel *picker, int row)
{
    // The tick is the check state of the selflag cell.
    return cell(picker, row, QStringLiteral("selflag")).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void tick(Tfrmcplbsel *picker, int row, bool on)
{
    // The tick goes in through the model's setData, as a user's click on the check box would.
    // QVERIFY requires the model to accept it.
    QVERIFY(picker->DBGrid1->model()->setData(cell(picker, row, QStringLiteral("selflag")), on ? Qt::Checked : Qt::Unchecked,
                                              Qt::CheckStateRole));
}

void typeQuantity(Tfrmcplbsel *picker, int row, const QString &value)
{
    // Writes the cell through the model without moving the cursor, so the row stays in edit until
    // moveTo posts it.
    QVERIFY(picker->DBGrid1->model()->setData(cell(picker, row, QStringLiteral("selqty")), value, Qt::EditRole));
}

// Leaves the row as the grid does when the cursor moves on: the row is posted.
void moveTo(Tfrmcplbsel *picker, int row)
{
    picker->DBGrid1->setCurrentIndex(cell(picker, row, QStringLiteral("tm")));
}

} // namespace

void TestCategories::stockPickerNarrowsTheList()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addStock();
    QPointer<Tfrmcplbsel> picker = showPicker(QStringLiteral("01"));
    // Checks the grid model's consistency while the scope, tree and search change the list.
    QAbstractItemModelTester modelTester(picker->DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    db::DataSet &data = *picker->CpkcData;

    // The document's warehouse, then every warehouse, in item, size, colour order.
    QCOMPARE(picker->windowTitle(), QStringLiteral("产品库存资料"));
    // Warehouse 01 only, ordered by product, size and colour. L sorts before M.
    QCOMPARE(listRows(data), (QStringList{"01/SH1/L", "01/SH1/M", "01/XZ2/L"}));
    picker->cbScope->setCurrentIndex(1);
    // Every warehouse: 02/SH1/M follows SH1's warehouse 01 rows because the order is by product
    // first.
    QCOMPARE(listRows(data), (QStringList{"01/SH1/L", "01/SH1/M", "02/SH1/M", "01/XZ2/L"}));

    // The columns, titled from the dictionary, with the names looked up.
    QStringList titles;
    for (int column = 0; column < picker->DBGrid1->model()->columnCount(); ++column)
        titles << picker->DBGrid1->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"选中", "条码", "产品型号", "品名规格", "单位", "尺码", "颜色", "仓库", "仓库数量", "选取数量"}));
    // Row 2 is 02/SH1/M. Unit, size, colour and warehouse names are looked up from their codes.
    QCOMPARE(cell(picker, 2, QStringLiteral("pm")).data().toString(), QStringLiteral("牛津纺衬衫"));
    QCOMPARE(cell(picker, 2, QStringLiteral("dwmc")).data().toString(), QStringLiteral("件"));
    QCOMPARE(cell(picker, 2, QStringLiteral("cmmc")).data().toString(), QStringLiteral("中码"));
    QCOMPARE(cell(picker, 2, QStringLiteral("ysmc")).data().toString(), QStringLiteral("黑色"));
    QCOMPARE(cell(picker, 2, QStringLiteral("ckmc")).data().toString(), QStringLiteral("门店"));

    // A node shows its subtree; a node without products leaves a disabled list.
    select(picker->TreeView1, QStringLiteral("001"));
    // Category 001 includes its child 001001, where SH1 is filed.
    QCOMPARE(listRows(data), (QStringList{"01/SH1/L", "01/SH1/M", "02/SH1/M"}));
    QVERIFY(picker->DBGrid1->isEnabled());
    select(picker->TreeView1, QStringLiteral("002"));
    QCOMPARE(listRows(data), QStringList{"01/XZ2/L"});
    select(picker->TreeView1, QStringLiteral("003"));
    QCOMPARE(data.recordCount(), 0);
    // With no rows, the grid is disabled.
    QVERIFY(!picker->DBGrid1->isEnabled());

    // The search box, in upper case, narrows the list to the rows holding
    // the text, the first of them current.
    select(picker->TreeView1, QStringLiteral("001"));
    picker->cbScope->setCurrentIndex(0);
    // With 001 selected, switching the scope back to warehouse 01 leaves only that warehouse's
    // shirts.
    QCOMPARE(listRows(data), (QStringList{"01/SH1/L", "01/SH1/M"}));
    picker->cbScope->setCurrentIndex(1);
    select(picker->TreeView1, QStringLiteral("001"));
    QTest::keyClicks(picker->edtSearch, QStringLiteral("sh1m0"));
    QCOMPARE(picker->edtSearch->text(), QStringLiteral("SH1M0"));
    // Both SH1M01 and SH1M02 contain SH1M0, and the first of them becomes current.
    QCOMPARE(data.fieldByName(QStringLiteral("tm"))->asString(), QStringLiteral("SH1M01"));
    picker->edtSearch->clear();
    QTest::keyClicks(picker->edtSearch, QStringLiteral("02"));
    // Of the three shirt barcodes only SH1M02 contains "02".
    QCOMPARE(listRows(data), QStringList{"02/SH1/M"});
    QCOMPARE(data.fieldByName(QStringLiteral("tm"))->asString(), QStringLiteral("SH1M02"));
    QCOMPARE(app.messages().texts(), QStringList());

    // Column widths are kept per user under the columns' field names.
    QCOMPARE(picker->DBGrid1->columnByField(QStringLiteral("pm"))->width(), 90);
    picker->DBGrid1->columnByField(QStringLiteral("pm"))->setWidth(150);
    // Closing frees the picker, and the width it was given is kept for the reopened picker.
    picker->close();
    AppFixture::processEvents();
    QVERIFY(!picker);
    picker = showPicker(QStringLiteral("01"));
    QCOMPARE(picker->DBGrid1->columnByField(QStringLiteral("pm"))->width(), 150);
    // The untouched barcode column keeps the default width.
    QCOMPARE(picker->DBGrid1->columnByField(QStringLiteral("tm"))->width(), 90);
    picker->close();
}

void TestCategories::stockPickerTicksAndQuantities()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addStock();
    QPointer<Tfrmcplbsel> picker = showPicker(QStringLiteral("01"));

    // Ticking sets the quantity to 1, unticking back to 0.
    tick(picker, 0, true);
    // Quantities are shown with two decimals.
    QCOMPARE(quantity(picker, 0), QStringLiteral("1.00"));
    tick(picker, 0, false);
    QCOMPARE(quantity(picker, 0), QStringLiteral("0.00"));
    QVERIFY(!ticked(picker, 0));

    // A quantity typed into an unticked row ticks it when the row is posted;
    // unticking then resets the quantity.
    typeQuantity(picker, 1, QStringLiteral("2"));
    QVERIFY(!ticked(picker, 1));
    // Moving to another row posts row 1, and posting ticks it.
    moveTo(picker, 2);
    QVERIFY(ticked(picker, 1));
    QCOMPARE(quantity(picker, 1), QStringLiteral("2.00"));
    tick(picker, 1, false);
    QCOMPARE(quantity(picker, 1), QStringLiteral("0.00"));

    // Ticking keeps a quantity already typed; a row posted with 0 is unticked.
    typeQuantity(picker, 2, QStringLiteral("4"));
    tick(picker, 2, true);
    QCOMPARE(quantity(picker, 2), QStringLiteral("4.00"));
    typeQuantity(picker, 2, QStringLiteral("0"));
    // Posting row 2 with a quantity of 0 unticks it.
    moveTo(picker, 0);
    QVERIFY(!ticked(picker, 2));
    // None of these changes raises a message.
    QCOMPARE(app.messages().texts(), QStringList());
    picker->close();
}

void TestCategories::stockPickerHandsBackTickedRows()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addStock();

    // Each run creates and sets up a new picker, registers the driver and shows the picker
    // modally. The QPointer it returns shows whether the picker still exists afterwards.
    const auto runPicker = [&](std::function<void(Tfrmcplbsel &)> work) {
        QPointer<Tfrmcplbsel> picker = CreateForm<Tfrmcplbsel>();
        picker->Setup(QStringLiteral("产品库存资料"), CategoryTreeSql(), nullptr, QStringLiteral("01"));
        app.messages().onModal([work](QDialog &dialog) {
            auto *shown = dialog.findChild<Tfrmcplbsel *>();
            QVERIFY(shown);
            work(*shown);
        });
        forms::ShowModalForm(picker);
        return picker;
    };

    // Two rows ticked, the second with a typed quantity still being edited;
    // the tree filter on another category does not hide them.
    QPointer<Tfrmcplbsel> picker = runPicker([](Tfrmcplbsel &shown) {
        tick(&shown, 0, true);
        typeQuantity(&shown, 2, QStringLiteral("3"));
        // Selecting 003 empties the visible list, yet the ticked rows are still handed back.
        select(shown.TreeView1, QStringLiteral("003"));
        QTest::mouseClick(shown.BtnOK, Qt::LeftButton);
    });
    QVERIFY(picker);
    QVERIFY(PickConfirmed);
    // The result is the picker's own dataset, narrowed to the ticked rows.
    QCOMPARE(PickResult.data(), picker->CpkcData);
    // Rows 0 and 2 of the warehouse 01 list were ticked.
    QCOMPARE(listRows(*PickResult), (QStringList{"01/SH1/L", "01/XZ2/L"}));
    QCOMPARE(PickResult->fieldByName(QStringLiteral("tm"))->asString(), QStringLiteral("SH1L01"));
    PickResult->last();
    // The quantity 3 was still being typed when OK was clicked, and it is in the result.
    QCOMPARE(PickResult->fieldByName(QStringLiteral("selqty"))->asDecimal(), db::Decimal(3));
    QCOMPARE(PickResult->fieldByName(QStringLiteral("ysdh"))->asString(), QStringLiteral("BK"));
    AppFixture::processEvents();
    // The result goes away with the picker once processEvents has freed it.
    QVERIFY(!PickResult); // freed with the picker

    // Nothing of the ticks went to the database.
    QCOMPARE(OpenSql(QStringLiteral("select count(*) from cpkc where selflag<>0 or selqty<>0"))->field(0)->asInteger(), 0);

    // 取 消 and Enter in the list.
    runPicker([](Tfrmcplbsel &shown) {
        tick(&shown, 0, true);
        QTest::mouseClick(shown.BtnCancel, Qt::LeftButton);
    });
    QVERIFY(!PickConfirmed);
    // After cancel, the result is not confirmed but still holds the one ticked row.
    QCOMPARE(PickResult->recordCount(), 1);
    runPicker([](Tfrmcplbsel &shown) {
        tick(&shown, 1, true);
        // Enter in the grid confirms like OK.
        QTest::keyClick(shown.DBGrid1, Qt::Key_Return);
    });
    QVERIFY(PickConfirmed);
    QCOMPARE(listRows(*PickResult), QStringList{"01/SH1/M"});

    // Closed by the frame after an earlier confirmation: not confirmed.
    runPicker([](Tfrmcplbsel &shown) {
        tick(&shown, 1, true);
        shown.close();
    });
    // The earlier run's confirmation does not carry over: a picker closed through its frame is not
    // confirmed.
    QVERIFY(!PickConfirmed);
    AppFixture::processEvents();
}

// QTEST_MAIN builds the test program's main around this class, and the moc include serves the
// Q_OBJECT class declared here.
QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
