// The size and colour groups window (opened through the dispatcher), the
// quantity matrix of the documents and the stock-row picker of one product,
// on every backend: members moved between the two lists and saved in one
// transaction, groups of both kinds under one code, sizes of the same name,
// typing into the matrix from the keyboard with live totals, the matrix and
// the picker handed back to their caller.
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/udmlookup.h"
#include "framework/quantitygrid.h"
#include "framework/ufrmcmyssel.h"
#include "masterdata/ufrmcmyszsz.h"
#include "framework/ufrmcpyscm.h"
#include "platform/db/dataset.h"
#include "platform/forms/formhost.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::exec;

class TestSizeColour : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupMembersMovedAndSaved_data() { test::addBackendRows(); }
    void groupMembersMovedAndSaved();
    void groupsOfBothKindsShareACode_data() { test::addBackendRows(); }
    void groupsOfBothKindsShareACode();
    void groupSaveRefusalsAndCancel_data() { test::addBackendRows(); }
    void groupSaveRefusalsAndCancel();
    void groupSaveIsOneTransaction_data() { test::addBackendRows(); }
    void groupSaveIsOneTransaction();
    void sizesOfTheSameName_data() { test::addBackendRows(); }
    void sizesOfTheSameName();
    void matrixTypedFromTheKeyboard_data() { test::addBackendRows(); }
    void matrixTypedFromTheKeyboard();
    void matrixHandedBack_data() { test::addBackendRows(); }
    void matrixHandedBack();
    void productStockPicker_data() { test::addBackendRows(); }
    void productStockPicker();
};

namespace {

const QStringList TenSizes = {"XS", "S", "M", "L", "XL", "2XL", "3XL", "4XL", "5XL", "6XL"};

// Sizes Z01.. named as given, colours C01.. likewise.
void addSizes(const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i)
        exec(QStringLiteral("insert into cm(dh,mc,flag) values('Z%1',%2,1)").arg(i + 1, 2, 10, QLatin1Char('0')).arg(db::QuotedStr(names[i])));
}

void addColours(const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i)
        exec(QStringLiteral("insert into ys(dh,mc,flag) values('C%1',%2,1)").arg(i + 1, 2, 10, QLatin1Char('0')).arg(db::QuotedStr(names[i])));
}

void addGroup(const QString &code, const QString &kind, const QStringList &members)
{
    exec(QStringLiteral("insert into cmyszzb(zdh,zmc,flag) values(%1,%2,%3)")
             .arg(db::QuotedStr(code), db::QuotedStr(QStringLiteral("组") + code), db::QuotedStr(kind)));
    for (const QString &member : members)
        exec(QStringLiteral("insert into cmyszcb(zdh,cmysdh,flag) values(%1,%2,%3)")
                 .arg(db::QuotedStr(code), db::QuotedStr(member), db::QuotedStr(kind)));
}

// The member codes of a group as stored, sorted.
QStringList storedMembers(const QString &code, const QString &kind)
{
    QStringList codes;
    const auto rows = OpenSql(QStringLiteral("select cmysdh from cmyszcb where zdh=%1 and flag=%2")
                                  .arg(db::QuotedStr(code), db::QuotedStr(kind)));
    for (rows->first(); !rows->eof(); rows->next())
        codes << rows->field(0)->asString();
    codes.sort();
    return codes;
}

int groupCount()
{
    return int(OpenSql(QStringLiteral("select count(*) from cmyszzb"))->field(0)->asInteger());
}

TfrmCMYSZSZ *openGroupWindow(AppFixture &app)
{
    return qobject_cast<TfrmCMYSZSZ *>(app.openForm(QStringLiteral("frmCMYSZSZ")));
}

bool click(QWidget *window, const char *button)
{
    return AppFixture::clickButton(window, QString::fromLatin1(button));
}

// Selects the names in a list (and nothing else).
void selectNames(QListWidget *list, const QStringList &names)
{
    list->clearSelection();
    for (const QString &name : names) {
        const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        found.first()->setSelected(true);
    }
}

// Types into a data-aware editor as a user would and leaves it.
void typeInto(widgets::DBTextEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(edit, text);
    } else { // as an input method commits Chinese text
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
    edit->updateRecord();
}

// Starts a new group: code, name, kind.
void startGroup(TfrmCMYSZSZ *window, const QString &code, const QString &name, QRadioButton *kind)
{
    QVERIFY(click(window, "BtnAppend"));
    typeInto(window->edtzdh, code);
    typeInto(window->edtzmc, name);
    if (kind)
        kind->click();
}

// Which of the group window's commands can be used now.
QStringList enabledCommands(TfrmCMYSZSZ *window)
{
    QStringList names;
    for (QWidget *button : QList<QWidget *>{window->BtnFirst, window->BtnAppend, window->BtnEdit, window->BtnDelete, window->BtnSave,
                                            window->btnCancel, window->BtnExit, window->BtnAdd, window->BtnAddAll, window->rgFlag}) {
        if (button->isEnabled())
            names << button->objectName();
    }
    return names;
}

} // namespace

// --- The group window ------------------------------------------------------------

void TestSizeColour::groupMembersMovedAndSaved()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addSizes(TenSizes);
    addColours({"黑色", "白色"});
    TfrmCMYSZSZ *window = openGroupWindow(app);
    QVERIFY(window);
    QCOMPARE(enabledCommands(window), (QStringList{"BtnAppend", "BtnExit"}));

    // A new group starts with both lists empty; its kind fills the source.
    startGroup(window, QStringLiteral("S1"), QStringLiteral("女装尺码"), nullptr);
    QCOMPARE(enabledCommands(window), (QStringList{"BtnSave", "btnCancel", "BtnAdd", "BtnAddAll", "rgFlag"}));
    QVERIFY(window->MemberNames().isEmpty() && window->SourceNames().isEmpty());
    window->rbColour->click();
    QCOMPARE(window->SourceNames(), (QStringList{"黑色", "白色"}));
    window->rbSize->click();
    QCOMPARE(window->SourceNames(), TenSizes);

    // < takes the selected names in list order, > gives them back.
    selectNames(window->lbSource, {"L", "S", "M"});
    QVERIFY(click(window, "BtnAdd"));
    QCOMPARE(window->MemberNames(), (QStringList{"S", "M", "L"}));
    QCOMPARE(window->SourceNames().size(), 7);
    selectNames(window->lbMembers, {"M"});
    QVERIFY(click(window, "BtnRemove"));
    QCOMPARE(window->MemberNames(), (QStringList{"S", "L"}));
    QCOMPARE(window->SourceNames().last(), QStringLiteral("M"));
    selectNames(window->lbSource, {"M"});
    QVERIFY(click(window, "BtnAdd"));
    typeInto(window->edtbz, QStringLiteral("spring"));
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(app.messages().texts(), QStringList());

    const auto group = OpenSql(QStringLiteral("select zdh,zmc,bz,flag from cmyszzb"));
    QCOMPARE(group->recordCount(), 1);
    QCOMPARE(group->field(1)->asString(), QStringLiteral("女装尺码"));
    QCOMPARE(group->field(2)->asString(), QStringLiteral("SPRING"));
    QCOMPARE(group->field(3)->asString(), QStringLiteral("1"));
    QCOMPARE(storedMembers("S1", "1"), (QStringList{"Z02", "Z03", "Z04"}));

    // Browsing: the members by name, the source with every size, members included.
    QVERIFY(!window->IsEditing());
    QCOMPARE(enabledCommands(window), (QStringList{"BtnFirst", "BtnAppend", "BtnEdit", "BtnDelete", "BtnExit"}));
    QStringList members = window->MemberNames();
    members.sort();
    QCOMPARE(members, (QStringList{"L", "M", "S"}));
    QCOMPARE(window->SourceNames(), TenSizes);

    // Modify: the code and the kind stay; << makes every size a member.
    QVERIFY(click(window, "BtnEdit"));
    QVERIFY(window->edtzdh->isReadOnly());
    QVERIFY(!window->rgFlag->isEnabled());
    QVERIFY(click(window, "BtnAddAll"));
    QCOMPARE(window->MemberNames(), TenSizes);
    QVERIFY(window->SourceNames().isEmpty());
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(storedMembers("S1", "1").size(), 10);

    // >> hands the members to the source; saving the empty list deletes every member row.
    QVERIFY(click(window, "BtnEdit"));
    QVERIFY(click(window, "BtnRemoveAll"));
    QVERIFY(window->MemberNames().isEmpty());
    QCOMPARE(window->SourceNames().size(), 10);
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(storedMembers("S1", "1"), QStringList());
    QCOMPARE(groupCount(), 1);
    QCOMPARE(app.messages().texts(), QStringList());
}

void TestSizeColour::groupsOfBothKindsShareACode()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addSizes({"S", "M", "L"});
    addColours({"黑色", "白色"});
    addGroup("A", "1", {"Z01", "Z02"});
    addGroup("B", "1", {"Z03"});
    TfrmCMYSZSZ *window = openGroupWindow(app);
    QVERIFY(window);

    // A colour group under the size group's code keeps members of its own.
    startGroup(window, QStringLiteral("A"), QStringLiteral("基本色"), window->rbColour);
    selectNames(window->lbSource, {"白色"});
    QVERIFY(click(window, "BtnAdd"));
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(storedMembers("A", "1"), (QStringList{"Z01", "Z02"}));
    QCOMPARE(storedMembers("A", "2"), QStringList{"C02"});

    // Browsing shows each group with its own kind and members (the new one last).
    QVERIFY(click(window, "BtnFirst"));
    QVERIFY(window->rbSize->isChecked());
    QCOMPARE(window->MemberNames(), (QStringList{"S", "M"}));
    QVERIFY(click(window, "BtnLast"));
    QVERIFY(window->rbColour->isChecked());
    QCOMPARE(window->edtzdh->text(), QStringLiteral("A"));
    QCOMPARE(window->MemberNames(), QStringList{"白色"});
    QCOMPARE(window->SourceNames(), (QStringList{"黑色", "白色"}));

    // A product using size group A blocks deleting it, not the colour group A.
    exec(QStringLiteral("insert into cpda(item,pm,cmzdh,yszdh) values('P1','衬衫','A','X')"));
    QVERIFY(click(window, "BtnFirst"));
    QVERIFY(click(window, "BtnDelete"));
    QCOMPARE(app.messages().texts(), QStringList{"本记录在产品档案中使用，无法删除！"});
    QCOMPARE(groupCount(), 3);

    app.messages().clear();
    QVERIFY(click(window, "BtnLast"));
    app.messages().answer(forms::Answer::No);
    QVERIFY(click(window, "BtnDelete"));
    QCOMPARE(groupCount(), 3);
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(click(window, "BtnDelete"));
    QCOMPARE(app.messages().texts(), (QStringList{"确认删除记录A？", "确认删除记录A？"}));
    QCOMPARE(app.messages().shown().last().caption, QStringLiteral("提示"));
    QCOMPARE(storedMembers("A", "2"), QStringList());
    QCOMPARE(storedMembers("A", "1"), (QStringList{"Z01", "Z02"}));
    QCOMPARE(OpenSql(QStringLiteral("select zdh,flag from cmyszzb where zdh='A'"))->fieldByName("flag")->asString(), QStringLiteral("1"));
    QCOMPARE(groupCount(), 2);
}

void TestSizeColour::groupSaveRefusalsAndCancel()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addSizes({"S", "M", "L"});
    addGroup("A", "1", {"Z01"});
    TfrmCMYSZSZ *window = openGroupWindow(app);
    QVERIFY(window);

    // Without a kind or a code nothing is saved.
    startGroup(window, QStringLiteral("N"), QStringLiteral("无标识"), nullptr);
    QVERIFY(click(window, "BtnSave"));
    typeInto(window->edtzdh, QString());
    window->rbSize->click();
    QVERIFY(click(window, "BtnSave"));
    // A second size group A is refused before anything is written.
    typeInto(window->edtzdh, QStringLiteral("a"));
    selectNames(window->lbSource, {"L"});
    QVERIFY(click(window, "BtnAdd"));
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(app.messages().texts(), (QStringList{"请先选择标识！", "组代号不能为空！", "组代号a已存在，请选择其它代号！"}));
    QVERIFY(window->IsEditing());
    QCOMPARE(groupCount(), 1);
    QCOMPARE(storedMembers("A", "1"), QStringList{"Z01"});

    // 取消 drops the new group and returns to the group shown before.
    QVERIFY(click(window, "btnCancel"));
    QVERIFY(!window->IsEditing());
    QCOMPARE(window->edtzdh->text(), QStringLiteral("A"));
    QCOMPARE(window->MemberNames(), QStringList{"S"});

    // 取消 after moving members leaves the stored members as they were.
    QVERIFY(click(window, "BtnEdit"));
    QVERIFY(click(window, "BtnAddAll"));
    typeInto(window->edtzmc, QStringLiteral("改过"));
    QVERIFY(click(window, "btnCancel"));
    QCOMPARE(window->MemberNames(), QStringList{"S"});
    QCOMPARE(window->SourceNames(), (QStringList{"S", "M", "L"}));
    QCOMPARE(storedMembers("A", "1"), QStringList{"Z01"});
    QCOMPARE(OpenSql(QStringLiteral("select zmc from cmyszzb"))->field(0)->asString(), QStringLiteral("组A"));

    // Closing while editing asks first.
    QVERIFY(click(window, "BtnEdit"));
    app.messages().clear();
    app.messages().answer(forms::Answer::No);
    QVERIFY(!window->closeWindow());
    QCOMPARE(app.messages().texts(), QStringList{"确定不保存数据退出？"});
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(window->closeWindow());
}

void TestSizeColour::groupSaveIsOneTransaction()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addSizes({"S", "M", "L"});
    addGroup("A", "1", {"Z01", "Z02"});
    TfrmCMYSZSZ *window = openGroupWindow(app);
    QVERIFY(window);

    // The members are written, then the group row fails: nothing stays.
    const auto failGroupRow = [](db::DataSet &) { throw db::DatabaseError(QStringLiteral("写入失败")); };
    QVERIFY(click(window, "BtnEdit"));
    selectNames(window->lbMembers, {"S", "M"});
    QVERIFY(click(window, "BtnRemove"));
    QCOMPARE(window->SourceNames(), (QStringList{"S", "M", "L"})); // not repeated
    selectNames(window->lbSource, {"L"});
    QVERIFY(click(window, "BtnAdd"));
    typeInto(window->edtzmc, QStringLiteral("只要大码"));
    window->MastData->beforePost.connect(window, failGroupRow);
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(app.messages().texts(), QStringList{"写入失败"});
    QVERIFY(window->IsEditing());
    QCOMPARE(window->MemberNames(), QStringList{"L"});
    QCOMPARE(storedMembers("A", "1"), (QStringList{"Z01", "Z02"}));
    QCOMPARE(OpenSql(QStringLiteral("select zmc from cmyszzb"))->field(0)->asString(), QStringLiteral("组A"));
    QVERIFY(!SharedConnection().inTransaction());

    // Saved again once the cause is gone: exactly the new members.
    window->MastData->beforePost.disconnect(window);
    QVERIFY(click(window, "BtnSave"));
    QVERIFY(!window->IsEditing());
    QCOMPARE(storedMembers("A", "1"), QStringList{"Z03"});
    QCOMPARE(OpenSql(QStringLiteral("select zmc from cmyszzb"))->field(0)->asString(), QStringLiteral("只要大码"));

    // A new group that fails leaves neither its row nor its members.
    startGroup(window, QStringLiteral("B"), QStringLiteral("新组"), window->rbSize);
    QVERIFY(click(window, "BtnAddAll"));
    window->MastData->beforePost.connect(window, failGroupRow);
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(groupCount(), 1);
    QCOMPARE(storedMembers("B", "1"), QStringList());
    window->MastData->beforePost.disconnect(window);
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(storedMembers("B", "1"), (QStringList{"Z01", "Z02", "Z03"}));
    QCOMPARE(groupCount(), 2);
}

void TestSizeColour::sizesOfTheSameName()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addSizes({"均码", "均码", "大码"});
    TfrmCMYSZSZ *window = openGroupWindow(app);
    QVERIFY(window);

    // The source lists both; either one stores the first one's code, once.
    startGroup(window, QStringLiteral("F"), QStringLiteral("均码组"), window->rbSize);
    QCOMPARE(window->SourceNames(), (QStringList{"均码", "均码", "大码"}));
    window->lbSource->clearSelection();
    window->lbSource->item(1)->setSelected(true);
    QVERIFY(click(window, "BtnAdd"));
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(storedMembers("F", "1"), QStringList{"Z01"});
    QVERIFY(click(window, "BtnEdit"));
    QVERIFY(click(window, "BtnAddAll"));
    QCOMPARE(window->MemberCodes(QStringLiteral("1")), (QStringList{"Z01", "Z03"}));
    QVERIFY(click(window, "BtnSave"));
    QCOMPARE(storedMembers("F", "1"), (QStringList{"Z01", "Z03"}));
    QCOMPARE(app.messages().texts(), QStringList());

    // The matrix turns the name back into the first code as well.
    QuantityGridModel grid;
    grid.setHeads({"均码"}, {"黑色"});
    addColours({"黑色"});
    DMLookup->RefreshForDocument();
    QVERIFY(grid.setQuantity(1, 1, QStringLiteral("4")));
    const QList<MatrixQuantity> entries = QuantityMatrixEntries(grid);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().sizeCode, QStringLiteral("Z01"));
    QCOMPARE(entries.first().colourCode, QStringLiteral("C01"));
}

// --- The quantity matrix ---------------------------------------------------------

namespace {

// Sizes S, M, L and colours 黑色, 白色 in groups SZ and YS.
void addMatrixGroups()
{
    addSizes({"S", "M", "L"});
    addColours({"黑色", "白色"});
    addGroup("SZ", "1", {"Z01", "Z02", "Z03"});
    addGroup("YS", "2", {"C01", "C02"});
    DMLookup->RefreshForDocument();
}

// Sends a key where the keyboard focus is, as typing does.
void press(QWidget *window, int key, const QString &text = {})
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target && window->isAncestorOf(target));
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

void typeText(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        press(window, c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode(), QString(c));
}

// The grid's quantities, row by row ("." for empty).
QString quantities(const QuantityGridModel &grid)
{
    QStringList rows;
    for (int row = 1; row <= grid.colourCount(); ++row) {
        QStringList cells;
        for (int column = 1; column <= grid.sizeCount(); ++column)
            cells << (grid.quantity(row, column).isEmpty() ? QStringLiteral(".") : grid.quantity(row, column));
        rows << cells.join(QLatin1Char(' '));
    }
    return rows.join(QStringLiteral(" | "));
}

QPoint current(TfrmCMYSSel *matrix)
{
    const QModelIndex index = matrix->StringGrid1->currentIndex();
    return {index.column(), index.row()};
}

QString shown(TfrmCMYSSel *matrix, int row, int column)
{
    return matrix->Matrix->index(row, column).data().toString();
}

} // namespace

void TestSizeColour::matrixTypedFromTheKeyboard()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMatrixGroups();
    QPointer<TfrmCMYSSel> matrix = CreateForm<TfrmCMYSSel>();
    QAbstractItemModelTester gridTester(matrix->Grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester viewTester(matrix->Matrix, QAbstractItemModelTester::FailureReportingMode::QtTest);
    matrix->Setup(QStringLiteral("SZ"), QStringLiteral("YS"));
    matrix->show();
    matrix->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(matrix));
    matrix->StringGrid1->setFocus();

    // Heads as the documents read them, titles as the clerk sees them.
    QuantityGridModel &grid = *matrix->Grid;
    QCOMPARE(matrix->windowTitle(), QStringLiteral("尺码颜色选择"));
    QCOMPARE(grid.rowCount(), 3);
    QCOMPARE(grid.columnCount(), 4);
    QCOMPARE(grid.index(0, 2).data().toString(), QStringLiteral("M"));
    QCOMPARE(grid.index(2, 0).data().toString(), QStringLiteral("白色"));
    QCOMPARE(matrix->Matrix->headerData(3, Qt::Horizontal).toString(), QStringLiteral("合计"));
    QCOMPARE(matrix->Matrix->headerData(1, Qt::Vertical).toString(), QStringLiteral("白色"));
    QCOMPARE(current(matrix), QPoint(0, 0));

    // Digits go into the cell, Enter moves right and wraps to the next row.
    typeText(matrix, QStringLiteral("5"));
    press(matrix, Qt::Key_Return);
    QCOMPARE(current(matrix), QPoint(1, 0));
    typeText(matrix, QStringLiteral("12"));
    press(matrix, Qt::Key_Return);
    press(matrix, Qt::Key_Return); // L left empty
    QCOMPARE(current(matrix), QPoint(0, 1));
    typeText(matrix, QStringLiteral("3"));
    press(matrix, Qt::Key_Return);
    QCOMPARE(quantities(grid), QStringLiteral("5 12 . | 3 . ."));

    // Letters are refused, before and while typing.
    typeText(matrix, QStringLiteral("x7y"));
    press(matrix, Qt::Key_Right);
    QCOMPARE(quantities(grid), QStringLiteral("5 12 . | 3 7 ."));
    QCOMPARE(current(matrix), QPoint(2, 1));

    // The arrows store and move; typing on a filled cell replaces it.
    press(matrix, Qt::Key_Up);
    press(matrix, Qt::Key_Left);
    QCOMPARE(current(matrix), QPoint(1, 0));
    typeText(matrix, QStringLiteral("8"));
    press(matrix, Qt::Key_Down);
    QCOMPARE(current(matrix), QPoint(1, 1));
    QCOMPARE(quantities(grid), QStringLiteral("5 8 . | 3 7 ."));
    press(matrix, Qt::Key_Right);
    press(matrix, Qt::Key_Right); // stays among the quantities, never in 合计
    QCOMPARE(current(matrix), QPoint(2, 1));

    // Totals per colour, per size and overall follow every change.
    QCOMPARE(shown(matrix, 0, 3), QStringLiteral("13"));
    QCOMPARE(shown(matrix, 1, 3), QStringLiteral("10"));
    QCOMPARE(shown(matrix, 2, 1), QStringLiteral("15"));
    QCOMPARE(shown(matrix, 2, 2), QString()); // no L yet
    QCOMPARE(shown(matrix, 2, 3), QStringLiteral("23"));
    QVERIFY(matrix->Matrix->index(2, 3).data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(matrix->Matrix->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);

    // Delete empties the selected cells; leading zeros are dropped.
    matrix->StringGrid1->setCurrentIndex(matrix->Matrix->index(0, 0));
    press(matrix, Qt::Key_Delete);
    typeText(matrix, QStringLiteral("007"));
    press(matrix, Qt::Key_Return);
    QCOMPARE(quantities(grid), QStringLiteral("7 8 . | 3 7 ."));
    QCOMPARE(shown(matrix, 2, 3), QStringLiteral("25"));

    // After the last cell Enter reaches 确定.
    matrix->StringGrid1->setCurrentIndex(matrix->Matrix->index(1, 2));
    typeText(matrix, QStringLiteral("1"));
    press(matrix, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), matrix->BtnOK);
    QCOMPARE(grid.quantity(2, 3), QStringLiteral("1"));

    // Signed quantities with up to two decimals (a negative line returns
    // goods); what no cell can hold is refused by the grid itself.
    const struct {
        const char *typed, *stored; // stored nullptr: refused, the cell keeps its quantity
    } entries[] = {{"-2", "-2"},        {"1.5", "1.5"},   {"-0.25", "-0.25"}, {"+3", "3"},   {"2.50", "2.5"},
                   {"-0", "0"},         {"999999.99", "999999.99"},           {"1.234", nullptr},
                   {"1234567", nullptr}, {"--1", nullptr}, {"1,5", nullptr},   {"x", nullptr}, {"-", nullptr}};
    for (const auto &entry : entries) {
        QVERIFY(grid.setQuantity(1, 1, QStringLiteral("7")));
        const bool taken = grid.setQuantity(1, 1, QLatin1String(entry.typed));
        QVERIFY2(taken == (entry.stored != nullptr), entry.typed);
        QCOMPARE(grid.quantity(1, 1), entry.stored ? QLatin1String(entry.stored) : QLatin1String("7"));
    }
    QVERIFY(!grid.setQuantity(0, 1, QStringLiteral("1")));

    // Typed into a cell, a return line and its totals.
    matrix->StringGrid1->setFocus();
    matrix->StringGrid1->setCurrentIndex(matrix->Matrix->index(0, 0));
    typeText(matrix, QStringLiteral("-1.25"));
    press(matrix, Qt::Key_Return);
    QCOMPARE(grid.quantity(1, 1), QStringLiteral("-1.25"));
    QCOMPARE(shown(matrix, 0, 3), QStringLiteral("6.75")); // -1.25 + 8
    QCOMPARE(shown(matrix, 2, 3), QStringLiteral("17.75"));
    matrix->close();
}

void TestSizeColour::matrixHandedBack()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addMatrixGroups();
    addGroup("SX", "1", {"Z02", "ZZ9"}); // a member whose size was deleted

    const auto runMatrix = [&](const QString &sizes, std::function<void(TfrmCMYSSel &)> work) {
        QPointer<TfrmCMYSSel> matrix = CreateForm<TfrmCMYSSel>();
        matrix->Setup(sizes, QStringLiteral("YS"));
        app.messages().onModal([work](QDialog &dialog) {
            auto *shown = dialog.findChild<TfrmCMYSSel *>();
            QVERIFY(shown);
            work(*shown);
        });
        forms::ShowModalForm(matrix);
        return matrix;
    };
    const auto entries = [] {
        QStringList texts;
        for (const MatrixQuantity &entry : QuantityMatrixEntries(*QuantityMatrix))
            texts << QStringLiteral("%1/%2=%3").arg(entry.colourCode, entry.sizeCode, entry.quantity.toString());
        return texts;
    };

    // 确定 hands the grid over as typed, a quantity still being typed included.
    QPointer<TfrmCMYSSel> matrix = runMatrix(QStringLiteral("SZ"), [](TfrmCMYSSel &shown) {
        shown.Grid->setQuantity(1, 2, QStringLiteral("4"));
        shown.Grid->setQuantity(2, 1, QStringLiteral("0"));
        shown.StringGrid1->setCurrentIndex(shown.Matrix->index(1, 2));
        shown.StringGrid1->edit(shown.StringGrid1->currentIndex());
        auto *editor = shown.StringGrid1->findChild<QLineEdit *>(QStringLiteral("QuantityEditor"));
        QVERIFY(editor);
        editor->setText(QStringLiteral("6"));
        QTest::mouseClick(shown.BtnOK, Qt::LeftButton);
    });
    QVERIFY(matrix);
    QCOMPARE(QuantityMatrix.data(), static_cast<QAbstractItemModel *>(matrix->Grid));
    QCOMPARE(entries(), (QStringList{"C01/Z02=4", "C02/Z03=6"}));
    AppFixture::processEvents();
    QVERIFY(!QuantityMatrix); // freed with the matrix

    // 取消 sets every quantity to 0: no lines; so do Escape and the frame.
    runMatrix(QStringLiteral("SZ"), [](TfrmCMYSSel &shown) {
        shown.Grid->setQuantity(1, 1, QStringLiteral("9"));
        QTest::mouseClick(shown.BtnCancel, Qt::LeftButton);
    });
    QCOMPARE(QuantityMatrix->index(1, 1).data().toString(), QStringLiteral("0"));
    QCOMPARE(QuantityMatrix->index(2, 3).data().toString(), QStringLiteral("0"));
    QCOMPARE(entries(), QStringList());
    runMatrix(QStringLiteral("SZ"), [](TfrmCMYSSel &shown) {
        shown.Grid->setQuantity(1, 1, QStringLiteral("9"));
        shown.close();
    });
    QCOMPARE(entries(), QStringList());

    // Confirmed with every cell empty: no lines either.
    runMatrix(QStringLiteral("SZ"), [](TfrmCMYSSel &shown) { QTest::mouseClick(shown.BtnOK, Qt::LeftButton); });
    QCOMPARE(entries(), QStringList());

    // A member without a size keeps its column, with an empty head that takes no quantity.
    runMatrix(QStringLiteral("SX"), [](TfrmCMYSSel &shown) {
        QCOMPARE(shown.Grid->columnCount(), 3);
        QCOMPARE(shown.Grid->index(0, 2).data().toString(), QString());
        QVERIFY(!(shown.Matrix->flags(shown.Matrix->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!shown.Grid->setQuantity(1, 2, QStringLiteral("3")));
        QVERIFY(shown.Grid->setQuantity(1, 1, QStringLiteral("3")));
        QTest::mouseClick(shown.BtnOK, Qt::LeftButton);
    });
    QCOMPARE(entries(), QStringList{"C01/Z02=3"});
    AppFixture::processEvents();
}

// --- The stock-row picker of one product -------------------------------------------

namespace {

void addStock()
{
    exec(QStringLiteral("insert into ck(dh,mc,flag) values('01','总仓',1)"));
    exec(QStringLiteral("insert into ck(dh,mc,flag) values('02','门店',1)"));
    addSizes({"M", "L"});
    addColours({"黑色"});
    exec(QStringLiteral("insert into cpda(item,pm,dwdh) values('SH1','牛津纺衬衫','001')"));
    exec(QStringLiteral("insert into cpda(item,pm,dwdh) values('XZ2','跑鞋','004')"));
    const char *rows[][4] = {{"01", "SH1", "Z01", "5"}, {"01", "SH1", "Z02", "3"}, {"02", "SH1", "Z01", "2"}, {"01", "XZ2", "Z02", "7"}};
    for (const auto &row : rows)
        exec(QStringLiteral("insert into cpkc(ckdh,item,cmdh,ysdh,cksl,tm,selflag,selqty) values('%1','%2','%3','C01',%4,'%5',0,0)")
                 .arg(QLatin1String(row[0]), QLatin1String(row[1]), QLatin1String(row[2]), QLatin1String(row[3]),
                      QLatin1String(row[1]) + QLatin1String(row[2]) + QLatin1String(row[0])));
    DMLookup->RefreshForDocument();
}

// "ckdh/cmdh" of the rows, sorted.
QStringList stockRows(const db::DataSet &data)
{
    QStringList rows;
    for (int row = 0; row < data.recordCount(); ++row)
        rows << data.value(row, data.fieldByName(QStringLiteral("ckdh"))->index()).toString() + QLatin1Char('/')
                    + data.value(row, data.fieldByName(QStringLiteral("cmdh"))->index()).toString();
    rows.sort();
    return rows;
}

int rowOf(const db::DataSet &data, const QString &stockRow)
{
    for (int row = 0; row < data.recordCount(); ++row) {
        if (data.value(row, data.fieldByName(QStringLiteral("ckdh"))->index()).toString() + QLatin1Char('/')
                + data.value(row, data.fieldByName(QStringLiteral("cmdh"))->index()).toString()
            == stockRow)
            return row;
    }
    return -1;
}

QModelIndex pickerCell(Tfrmcpyscm &picker, int row, const QString &field)
{
    widgets::DataSetModel *model = picker.DBGrid1->dataModel();
    return model->index(row, model->columnOfField(field));
}

} // namespace

void TestSizeColour::productStockPicker()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addStock();

    // One warehouse, or every warehouse when none is given.
    QPointer<Tfrmcpyscm> picker = CreateForm<Tfrmcpyscm>();
    QAbstractItemModelTester tester(picker->DBGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    picker->Setup(QStringLiteral("产品库存资料"), QStringLiteral("SH1"), QStringLiteral("01"));
    QCOMPARE(picker->windowTitle(), QStringLiteral("产品库存资料"));
    QCOMPARE(stockRows(*picker->CpkcData), (QStringList{"01/Z01", "01/Z02"}));
    picker->Setup(QStringLiteral("产品库存资料"), QStringLiteral("SH1"), QStringLiteral(" "));
    QCOMPARE(stockRows(*picker->CpkcData), (QStringList{"01/Z01", "01/Z02", "02/Z01"}));

    // The columns, titled from the dictionary, names looked up; only the tick and the quantity edit.
    QStringList titles;
    for (int column = 0; column < picker->DBGrid1->model()->columnCount(); ++column)
        titles << picker->DBGrid1->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"选中", "条码", "产品型号", "品名规格", "单位", "颜色", "尺码", "仓库数量", "选取数量"}));
    QCOMPARE(pickerCell(*picker, 0, "pm").data().toString(), QStringLiteral("牛津纺衬衫"));
    QCOMPARE(pickerCell(*picker, 0, "dwmc").data().toString(), QStringLiteral("件"));
    QCOMPARE(pickerCell(*picker, 0, "ysmc").data().toString(), QStringLiteral("黑色"));
    QVERIFY(!(pickerCell(*picker, 0, "cksl").flags() & Qt::ItemIsEditable));
    QCOMPARE(picker->DBGrid1->columnByField(QStringLiteral("pm"))->width(), 90);
    picker->close();
    AppFixture::processEvents();

    // Ticks and quantities in a modal run, handed back filtered to the ticked rows.
    const auto runPicker = [&](const QString &warehouse, std::function<void(Tfrmcpyscm &)> work) {
        QPointer<Tfrmcpyscm> shownPicker = CreateForm<Tfrmcpyscm>();
        shownPicker->Setup(QStringLiteral("产品库存资料"), QStringLiteral("SH1"), warehouse);
        app.messages().onModal([work](QDialog &dialog) {
            auto *shown = dialog.findChild<Tfrmcpyscm *>();
            QVERIFY(shown);
            work(*shown);
        });
        forms::ShowModalForm(shownPicker);
        return shownPicker;
    };
    picker = runPicker(QString(), [](Tfrmcpyscm &shown) {
        QAbstractItemModel *model = shown.DBGrid1->model();
        const int z02 = rowOf(*shown.CpkcData, QStringLiteral("01/Z02"));
        // Ticking gives 1, unticking 0 (in the one quantity format).
        QVERIFY(model->setData(pickerCell(shown, 0, "selflag"), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(pickerCell(shown, 0, "selqty").data().toString(), QStringLiteral("1.00"));
        QVERIFY(model->setData(pickerCell(shown, 0, "selflag"), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(pickerCell(shown, 0, "selqty").data().toString(), QStringLiteral("0.00"));
        // A quantity ticks its row when the row is posted (here by closing).
        shown.CpkcData->setCurrentRow(z02);
        QVERIFY(model->setData(pickerCell(shown, z02, "selqty"), QStringLiteral("4"), Qt::EditRole));
        QTest::mouseClick(shown.BtnOK, Qt::LeftButton);
    });
    QVERIFY(PickConfirmed);
    QCOMPARE(PickResult.data(), picker->CpkcData);
    QCOMPARE(stockRows(*PickResult), QStringList{"01/Z02"});
    QCOMPARE(PickResult->fieldByName(QStringLiteral("selqty"))->asDecimal(), db::Decimal(4));
    QCOMPARE(PickResult->fieldByName(QStringLiteral("tm"))->asString(), QStringLiteral("SH1Z0201"));
    AppFixture::processEvents();
    QCOMPARE(OpenSql(QStringLiteral("select count(*) from cpkc where selflag<>0 or selqty<>0"))->field(0)->asInteger(), 0);

    // A row posted back to 0 is unticked; 取消 and the frame do not confirm.
    runPicker(QStringLiteral("01"), [](Tfrmcpyscm &shown) {
        QAbstractItemModel *model = shown.DBGrid1->model();
        QVERIFY(model->setData(pickerCell(shown, 1, "selflag"), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model->setData(pickerCell(shown, 0, "selqty"), QStringLiteral("2"), Qt::EditRole));
        shown.CpkcData->setCurrentRow(1);
        QVERIFY(model->setData(pickerCell(shown, 1, "selqty"), QStringLiteral("0"), Qt::EditRole));
        shown.CpkcData->post();
        QCOMPARE(pickerCell(shown, 1, "selflag").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QTest::mouseClick(shown.BtnCancel, Qt::LeftButton);
    });
    QVERIFY(!PickConfirmed);
    QCOMPARE(PickResult->recordCount(), 1);
    PickConfirmed = true;
    runPicker(QStringLiteral("01"), [](Tfrmcpyscm &shown) { shown.close(); });
    QVERIFY(!PickConfirmed);
    AppFixture::processEvents();
}

QTEST_MAIN(TestSizeColour)
#include "tst_sizecolour.moc"
