// Menu maintenance, opened through the dispatcher on every backend: the tree
// built from the positions, moving and adding entries, and what closing
// writes (positions, new entries, rights rows) in one unit, or, when that
// fails, does not write.
#include "admin/menupositions.h"
#include "admin/ufrmmenuadd.h"
#include "admin/ufrmmenuwh.h"
#include "app/ufrmmain.h"
#include "platform/db/connection.h"
#include "platform/widgets/dbedits.h"
#include "tests/support/appfixture.h"

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

// Opens the window by its form name through the dispatcher. The events are processed so the tree
// is built before any lookup. The result is null if the opened window is not a Tfrmmenuwh.
Tfrmmenuwh *openMenu(AppFixture &app)
{
    auto *window = qobject_cast<Tfrmmenuwh *>(app.openForm(QStringLiteral("frmmenuwh")));
    AppFixture::processEvents();
    return window;
}

// Walks every item of the tree, at any depth, and returns the first one holding the form number.
// Null means the entry is not in the tree, which some checks rely on.
QTreeWidgetItem *node(Tfrmmenuwh *form, const QString &formNo)
{
    for (QTreeWidgetItemIterator it(form->Tree1); *it; ++it) {
        if (Tfrmmenuwh::FormNoOf(*it) == formNo)
            return *it;
    }
    return nullptr;
}

// Reads "funcno|menu_order" for one form, for example "01|01-03". The form number is pasted into
// the SQL, so only the test's own constants are passed.
QString position(const QString &formNo)
{
    return queryText(QStringLiteral("select funcno from forminfo where formno='%1'").arg(formNo)) + QLatin1Char('|')
           + queryText(QStringLiteral("select menu_order from forminfo where formno='%1'").arg(formNo));
}

// True only if the window is gone after the events are processed. False means the close was
// refused and the window stays, as failedCloseWritesNothing expects.
bool closeMenu(AppFixture &app, Tfrmmenuwh *form)
{
    form->close();
    AppFixture::processEvents();
    return !app.findWindow<Tfrmmenuwh>(QStringLiteral("frmmenuwh"));
}

// Types as a user does: letters and digits on the keyboard, Chinese through
// the input method.
void type(QLineEdit *editor, const QString &text)
{
    // Plain ASCII is typed key by key. Any other text goes in as one committed input-method event,
    // since key clicks cannot produce Chinese characters.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QTest::keyClicks(editor, text);
        return;
    }
    // Moves the cursor to the end without selecting, so the commit string is appended and does not
    // replace anything.
    editor->end(false);
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

// Works the dialog 菜单新增: types the two boxes and confirms.
forms::MessageScript::ModalDriver typeEntry(const QString &formNo, const QString &caption)
{
    // The values are captured by copy because the driver runs later, when AddClick or
    // AddChildClick opens the dialog.
    return [formNo, caption](QDialog &dialog) {
        // The entry form is looked up as a child of the modal dialog that hosts it.
        auto *entry = dialog.findChild<Tfrmmenuadd *>();
        QVERIFY(entry);
        QCOMPARE(entry->windowTitle(), QStringLiteral("菜单新增"));
        QCOMPARE(entry->Label1->text(), QStringLiteral("窗体名称"));
        QCOMPARE(entry->Label2->text(), QStringLiteral("窗体标题"));
        type(entry->DBEdit1, formNo);
        type(entry->DBEdit2, caption);
        QVERIFY(AppFixture::clickButton(entry, QStringLiteral("BtnOK")));
    };
}

// The operator joins group 0001. Every rights row of that group is copied under the operator's
// number with flag '2', so the operator starts with the group's rights as per-operator rows, while
// the group's own rows keep flag '1'.
void addOperator(const QString &number)
{
    exec(QStringLiteral("insert into ygda (dh,mc,groupno,czyflag,flag,checkflag) values ('%1','张三','0001',1,1,'1')")
             .arg(number));
    exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,"
                        "pother1,pother2,pother3,flag) select '%1',formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,"
                        "papprove,pcheck,pother1,pother2,pother3,'2' from yhqxb where groupno='0001'")
             .arg(number));
}

} // namespace

class TestMenuMaintenance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void positionCodes();
    // Each test with a _data function runs once per backend row that addBackendRows adds.
    void treeFollowsPositions_data() { test::addBackendRows(); }
    void treeFollowsPositions();
    void movedEntryTakesHeadingAndRenumbers_data() { test::addBackendRows(); }
    void movedEntryTakesHeadingAndRenumbers();
    void sameCaptionTwiceKeepsOwnPositions_data() { test::addBackendRows(); }
    void sameCaptionTwiceKeepsOwnPositions();
    void newEntryReachesEveryHolder_data() { test::addBackendRows(); }
    void newEntryReachesEveryHolder();
    void costWindowEntryOpensForAdminOnly_data() { test::addBackendRows(); }
    void costWindowEntryOpensForAdminOnly();
    void hundredthSiblingKeepsItsLevel_data() { test::addBackendRows(); }
    void hundredthSiblingKeepsItsLevel();
    void failedCloseWritesNothing_data() { test::addBackendRows(); }
    void failedCloseWritesNothing();
};

// Places are zero-based and codes are one-based, with two digits each, joined by '-'. {4,98} gives
// "05-99", and {4,99} widens to three digits, giving "05-100".
void TestMenuMaintenance::positionCodes()
{
    const struct {
        QList<int> places;
        const char *code;
    } codes[] = {{{2}, "03"}, {{2, 3}, "03-04"}, {{4, 98}, "05-99"}, {{4, 99}, "05-100"}, {{0, 0, 0}, "01-01-01"}};
    for (const auto &c : codes)
        QCOMPARE(MenuPositionCode(c.places), QLatin1String(c.code));

    // The depth is the number of parts, with blanks around the code ignored. A single-digit part,
    // a trailing dash, a non-digit, or four digits all give 0, while three digits such as "05-100"
    // are accepted.
    const struct {
        const char *order;
        int depth;
    } depths[] = {{"05", 1}, {"05-02", 2}, {" 05-02-01 ", 3}, {"05-100", 2}, {"05-100-01", 3},
                  {"", 0},   {"5-1", 0},   {"05-", 0},          {"05-0a", 0},  {"05-1000", 0}};
    for (const auto &d : depths)
        QCOMPARE(MenuPositionDepth(QLatin1String(d.order)), d.depth);
}

void TestMenuMaintenance::treeFollowsPositions()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // A third level, a row of no known length, and one before any heading.
    exec(QStringLiteral("insert into forminfo (formno,name,funcno,menu_order) values ('frmDeep','第三级','05','05-02-01')"));
    exec(QStringLiteral("insert into forminfo (formno,name,funcno,menu_order) values ('frmOdd','怪','05','05-2')"));
    auto *form = openMenu(app);
    QVERIFY(form);
    // The shipped data has seven top-level headings.
    QCOMPARE(form->Tree1->topLevelItemCount(), 7);
    QTreeWidgetItem *system = node(form, QStringLiteral("frmsys"));
    QVERIFY(system && !system->parent());
    QCOMPARE(system->text(0), QStringLiteral("系统维护"));
    QCOMPARE(Tfrmmenuwh::FormNoOf(system->child(0)), QStringLiteral("frmXTDJSHGL"));
    QTreeWidgetItem *deep = node(form, QStringLiteral("frmDeep"));
    QVERIFY(deep);
    // The shipped 05-02 is menu maintenance itself, so the third-level row hangs under it.
    QCOMPARE(Tfrmmenuwh::FormNoOf(deep->parent()), QStringLiteral("frmmenuwh"));
    QVERIFY(!node(form, QStringLiteral("frmOdd")));
    // The entry stored with a line break shows without it.
    QCOMPARE(node(form, QStringLiteral("frmRptCPYKC"))->text(0), QStringLiteral("结帐明细(汇总)报表"));
    QVERIFY(!form->N1->isEnabled()); // 插入 waits for 复制
}

void TestMenuMaintenance::movedEntryTakesHeadingAndRenumbers()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    const QString dw = position(QStringLiteral("frmdw"));
    QCOMPARE(dw, QStringLiteral("01|01-03"));
    auto *form = openMenu(app);
    QVERIFY(form);

    // 颜色 goes before 入库单: first under 进货管理.
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmys")));
    // CopyClick marks the current item as the source, which enables the insert action. InsertClick
    // then places that source before whatever item is current.
    form->CopyClick();
    QVERIFY(form->N1->isEnabled());
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmrkd")));
    form->InsertClick();
    // Before one of its own children the heading cannot go.
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmsys")));
    form->CopyClick();
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmmenuwh")));
    // frmmenuwh lies under frmsys, so inserting the heading before it is refused with a message
    // and the tree is left as it was.
    form->InsertClick();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("不能插入到自己的子项之前！")});
    QVERIFY(closeMenu(app, form));

    // Nothing is written before closing. The moved entry takes the new heading's funcno and place
    // 02-01, and the entries of 进货管理 each move down one place.
    QCOMPARE(position(QStringLiteral("frmys")), QStringLiteral("02|02-01"));
    QCOMPARE(position(QStringLiteral("frmrkd")), QStringLiteral("02|02-02"));
    QCOMPARE(position(QStringLiteral("frmRptCPCBJLSCX")), QStringLiteral("02|02-05"));
    // In 基础设置 the gap closes: frmdw goes from 01-03 to 01-02, and the last entry becomes 01-16.
    QCOMPARE(position(QStringLiteral("frmcm")), QStringLiteral("01|01-01"));
    QCOMPARE(position(QStringLiteral("frmdw")), QStringLiteral("01|01-02"));
    QCOMPARE(position(QStringLiteral("frmykkq")), QStringLiteral("01|01-16"));
    // A top-level heading's funcno is its own code. It kept 05 because the insert was refused.
    QCOMPARE(position(QStringLiteral("frmsys")), QStringLiteral("05|05"));
    // The one row a holder lacked: the shipped group has none for the
    // payment-term report. It opens it now, with no other right, as a group row.
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb")), 133);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='0001' and formno='frmXSFKTJMXHZB' and "
                                  "ponoff=1 and flag='1' and psearch is null")),
             1);

    // The menu of the next login follows.
    app.mainWindow().showmenu();
    QAction *colour = app.mainWindow().menuItem(QStringLiteral("frmys"));
    QVERIFY(colour);
    QCOMPARE(colour->parent()->objectName(), QStringLiteral("frmcg"));
}

void TestMenuMaintenance::sameCaptionTwiceKeepsOwnPositions()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // Two entries now share a caption, so the moves below have to be tracked by form number, not
    // by caption.
    exec(QStringLiteral("update forminfo set name='颜色' where formno='frmdw'"));
    auto *form = openMenu(app);
    QVERIFY(form);
    // The second 颜色 (frmdw) moves to the top of 基础设置.
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmdw")));
    form->CopyClick();
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmcm")));
    form->InsertClick();
    QVERIFY(closeMenu(app, form));
    // frmdw takes 01-01. frmcm and frmys each move down one place, and none of them is confused
    // with the other 颜色.
    QCOMPARE(position(QStringLiteral("frmdw")), QStringLiteral("01|01-01"));
    QCOMPARE(position(QStringLiteral("frmcm")), QStringLiteral("01|01-02"));
    QCOMPARE(position(QStringLiteral("frmys")), QStringLiteral("01|01-03"));
}

void TestMenuMaintenance::newEntryReachesEveryHolder()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addOperator(QStringLiteral("E1"));
    // E1 may not open the colour window; that row stays as it is.
    exec(QStringLiteral("update yhqxb set ponoff=0,psearch=0 where groupno='E1' and formno='frmys'"));
    auto *form = openMenu(app);
    QVERIFY(form);

    // 新增 after 菜单维护, 新增子项 under it; a taken form number is refused.
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmmenuwh")));
    app.messages().onModal(typeEntry(QStringLiteral("frmNewWin"), QStringLiteral("新窗口")));
    // AddClick adds after the current item under the same parent and makes the new entry current,
    // so AddChildClick below puts its entry under frmNewWin.
    form->AddClick();
    QTreeWidgetItem *added = node(form, QStringLiteral("frmNewWin"));
    QVERIFY(added);
    QCOMPARE(added->text(0), QStringLiteral("新窗口"));
    QCOMPARE(added->parent(), node(form, QStringLiteral("frmsys")));
    app.messages().onModal(typeEntry(QStringLiteral("frmNewSub"), QStringLiteral("子窗口")));
    form->AddChildClick();
    QCOMPARE(node(form, QStringLiteral("frmNewSub"))->parent(), added);
    // The check of taken form numbers ignores case: FRMYS collides with frmys.
    app.messages().onModal(typeEntry(QStringLiteral("FRMYS"), QStringLiteral("又一个")));
    form->AddClick();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("窗体名称FRMYS已存在，不能重复新增！")});
    QCOMPARE(count(QStringLiteral("select count(*) from forminfo where formno='frmNewWin'")), 0); // not before closing
    QVERIFY(closeMenu(app, form));

    // The new entry takes 05-03 after frmmenuwh at 05-02, its child takes 05-03-01, and
    // frmgroupinfo is pushed to 05-04.
    QCOMPARE(position(QStringLiteral("frmNewWin")), QStringLiteral("05|05-03"));
    QCOMPARE(position(QStringLiteral("frmNewSub")), QStringLiteral("05|05-03-01"));
    QCOMPARE(position(QStringLiteral("frmgroupinfo")), QStringLiteral("05|05-04"));
    QCOMPARE(queryText(QStringLiteral("select name from forminfo where formno='frmNewWin'")), QStringLiteral("新窗口"));
    // New entries are written with image index 0.
    QCOMPARE(count(QStringLiteral("select count(*) from forminfo where formno='frmNewWin' and imgindex=0")), 1);

    // Every holder may open it; admin with every right, the others with none.
    const QString allRights = QStringLiteral("psearch=1 and pinsert=1 and pedit=1 and pdelete=1 and pprint=1 and "
                                             "papprove=1 and pcheck=1 and pother1=1 and pother2=1 and pother3=1");
    // The administrator's row is an operator row (flag '2') with every right set.
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where formno='frmNewWin' and groupno='admin' and "
                                  "ponoff=1 and flag='2' and ")
                   + allRights),
             1);
    // An ordinary operator's new row opens the window but leaves every other right null.
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where formno='frmNewWin' and groupno='E1' and ponoff=1 "
                                  "and flag='2' and psearch is null and pother3 is null")),
             1);
    // The group's row uses flag '1' and also opens the window with no other right.
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where formno='frmNewWin' and groupno='0001' and ponoff=1 "
                                  "and flag='1' and pedit is null")),
             1);
    // One row per holder, three in all: admin, E1 and group 0001. The child entry gets the same
    // rows.
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where formno='frmNewSub'")), 3);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='E1' and formno='frmys' and ponoff=0 "
                                  "and psearch=0 and pinsert=1")),
             1);

    // At the next login it is in the menu of each of them.
    for (const QString &user : {QStringLiteral("admin"), QStringLiteral("E1")}) {
        // Each user signs in and the menu is rebuilt; QVERIFY2 names the user whose menu lacks the
        // entry.
        app.signInAs(user);
        app.mainWindow().showmenu();
        QVERIFY2(app.mainWindow().menuItem(QStringLiteral("frmNewWin")), qPrintable(user));
        QVERIFY2(app.mainWindow().menuItem(QStringLiteral("frmNewSub")), qPrintable(user));
    }
}

// A window that changes costs, added to the menu, is not opened to every
// operator and group at once: their new rows give no right, the
// administrator's every right.
void TestMenuMaintenance::costWindowEntryOpensForAdminOnly()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addOperator(QStringLiteral("E1"));
    auto *form = openMenu(app);
    QVERIFY(form);
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmmenuwh")));
    // Two entries are added in one session: first the cost window, then an ordinary one, so the
    // rows for the two can be compared.
    app.messages().onModal(typeEntry(QStringLiteral("frmCPRKCBJWH"), QStringLiteral("货品入库成本价维护")));
    form->AddClick();
    app.messages().onModal(typeEntry(QStringLiteral("frmNewWin"), QStringLiteral("新窗口")));
    form->AddClick();
    QVERIFY(closeMenu(app, form));

    const QString allRights = QStringLiteral("psearch=1 and pinsert=1 and pedit=1 and pdelete=1 and pprint=1 and "
                                             "papprove=1 and pcheck=1 and pother1=1 and pother2=1 and pother3=1");
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where formno='frmCPRKCBJWH' and groupno='admin' and "
                                  "ponoff=1 and flag='2' and ")
                   + allRights),
             1);
    // For every holder but the administrator, the cost window's row is closed (ponoff=0) and has
    // no rights.
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where formno='frmCPRKCBJWH' and groupno='E1' and "
                                  "ponoff=0 and flag='2' and pedit is null and pcheck is null")),
             1);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where formno='frmCPRKCBJWH' and groupno='0001' and "
                                  "ponoff=0 and flag='1' and pedit is null")),
             1);
    // Another window added with it keeps the usual rows.
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where formno='frmNewWin' and groupno='E1' and ponoff=1")),
             1);

    // The administrator finds it in the menu and may open it; the operator
    // neither, until granted.
    app.mainWindow().showmenu();
    QVERIFY(app.mainWindow().menuItem(QStringLiteral("frmCPRKCBJWH")));
    app.signInAs(QStringLiteral("E1"));
    app.mainWindow().showmenu();
    QVERIFY(!app.mainWindow().menuItem(QStringLiteral("frmCPRKCBJWH")));
    QVERIFY(app.mainWindow().menuItem(QStringLiteral("frmNewWin")));
    app.messages().clear();
    // Opening the window directly, without the menu, is still refused for lack of rights.
    app.mainWindow().OpenForm(QStringLiteral("frmCPRKCBJWH"));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("打开货品入库成本价维护权限不足！")});
}

void TestMenuMaintenance::hundredthSiblingKeepsItsLevel()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // Adds frmH3 to frmH101 at 07-03 to 07-101. The padded argument gives "07" for 7 but "100" for
    // 100. With the two shipped help entries, frmHelp has 101 children.
    for (int i = 3; i <= 101; ++i)
        exec(QStringLiteral("insert into forminfo (formno,name,funcno,menu_order) values ('frmH%1','帮助%1','07','07-%2')")
                 .arg(i)
                 .arg(i, 2, 10, QLatin1Char('0')));
    auto *form = openMenu(app);
    QVERIFY(form);
    QTreeWidgetItem *help = node(form, QStringLiteral("frmHelp"));
    QCOMPARE(help->childCount(), 101);
    QVERIFY(closeMenu(app, form));
    // After closing, the renumbering keeps two digits up to 99 and three digits beyond that.
    QCOMPARE(position(QStringLiteral("frmH99")), QStringLiteral("07|07-99"));
    QCOMPARE(position(QStringLiteral("frmH100")), QStringLiteral("07|07-100"));
    QCOMPARE(position(QStringLiteral("frmH101")), QStringLiteral("07|07-101"));

    // Opened again, the three-digit places are still under their heading.
    form = openMenu(app);
    QCOMPARE(node(form, QStringLiteral("frmHelp"))->childCount(), 101);
    help = node(form, QStringLiteral("frmHelp"));
    QCOMPARE(node(form, QStringLiteral("frmH101"))->parent(), help);
    // frmH100 is the 100th child and frmH11 the 11th, so places are ordered by number. Ordered as
    // text, "07-100" would come before "07-11".
    QCOMPARE(help->indexOfChild(node(form, QStringLiteral("frmH100"))), 99);
    QCOMPARE(help->indexOfChild(node(form, QStringLiteral("frmH11"))), 10);
    QVERIFY(closeMenu(app, form));
    app.mainWindow().showmenu();
    QAction *last = app.mainWindow().menuItem(QStringLiteral("frmH101"));
    QVERIFY(last);
    QCOMPARE(last->parent()->objectName(), QStringLiteral("frmHelp"));
}

void TestMenuMaintenance::failedCloseWritesNothing()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    auto *form = openMenu(app);
    QVERIFY(form);
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmys")));
    form->CopyClick();
    form->Tree1->setCurrentItem(node(form, QStringLiteral("frmcm")));
    form->InsertClick();
    app.messages().onModal(typeEntry(QStringLiteral("frmLate"), QStringLiteral("迟到")));
    form->AddClick();
    // Another workstation adds the same form number before this one closes.
    auto other = app.database().openSecondConnection();
    other->exec(QStringLiteral("insert into forminfo (formno,name,funcno,menu_order) values ('frmLate','别处','07','07-09')"));
    // Counted before the close, to prove afterwards that no rights row was left behind.
    const int rights = count(QStringLiteral("select count(*) from yhqxb"));

    // The unit fails: nothing is written, the window says so and, on No, stays.
    app.messages().answer(forms::Answer::No);
    QVERIFY(!closeMenu(app, form));
    QCOMPARE(app.messages().shown().size(), 1);
    QVERIFY(app.messages().texts().first().startsWith(QStringLiteral("菜单保存失败，所有修改均未保存")));
    // The move made in the window is not in the database, and frmLate keeps the other
    // workstation's row.
    QCOMPARE(position(QStringLiteral("frmys")), QStringLiteral("01|01-02"));
    QCOMPARE(position(QStringLiteral("frmcm")), QStringLiteral("01|01-01"));
    QCOMPARE(position(QStringLiteral("frmLate")), QStringLiteral("07|07-09"));
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb")), rights);
    // The failed unit leaves no open transaction on the fixture's connection.
    QVERIFY(!app.connection().inTransaction());

    // Yes closes without writing.
    app.messages().clear();
    // Yes closes the window without writing anything.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(closeMenu(app, form));
    QCOMPARE(position(QStringLiteral("frmys")), QStringLiteral("01|01-02"));
}

QTEST_MAIN(TestMenuMaintenance)
#include "tst_menuwh.moc"
