// The user-group, group-rights and user-rights windows, opened through the
// dispatcher on every backend: granting and withdrawing by node, ticking by
// click and Space, the field rules, saving in one unit (and what a failed
// save leaves), passing a group's change on to its members, new groups with
// their rows, deleting a group.
#include "admin/ufrmgroupinfo.h"
#include "admin/ufrmgroupsec.h"
#include "admin/ufrmusersec.h"
#include "common/userright.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dbgrid.h"
#include "tests/support/appfixture.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;
using vestra::test::queryText;

namespace {

const QString AllOn = QStringLiteral("ponoff=1 and psearch=1 and pinsert=1 and pedit=1 and pdelete=1 and pprint=1 and "
                                     "papprove=1 and pcheck=1 and pother1=1 and pother2=1 and pother3=1");
const QString AllOff = QStringLiteral("ponoff=0 and psearch=0 and pinsert=0 and pedit=0 and pdelete=0 and pprint=0 and "
                                      "papprove=0 and pcheck=0 and pother1=0 and pother2=0 and pother3=0");

// Rows of the holder (of the flag), optionally only those of one menu group.
int rightsRows(const QString &holder, const QString &flag, const QString &condition, const QString &funcno = {},
               bool inGroup = true)
{
    QString sql = QStringLiteral("select count(*) from yhqxb y where groupno='%1' and flag='%2' and (%3)")
                      .arg(holder, flag, condition);
    // Windows without a menu entry belong to no menu group.
    if (!funcno.isEmpty())
        sql += QStringLiteral(" and coalesce((select funcno from forminfo f where f.formno=y.formno),'')%1'%2'")
                   .arg(inGroup ? QStringLiteral("=") : QStringLiteral("<>"), funcno);
    return count(sql);
}

// An operator E1 of group 0001 whose user rows are all off.
void addOperatorWithoutRights()
{
    exec(QStringLiteral("insert into ygda (dh,mc,groupno,czyflag,flag,checkflag) values ('E1','张三','0001',1,1,'1')"));
    exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,"
                        "pother1,pother2,pother3,flag) select 'E1',formno,0,0,0,0,0,0,0,0,0,0,0,'2' from yhqxb "
                        "where groupno='0001'"));
}

// ponoff and the ten rights of the current row, as 0 and 1.
QString bitsOf(const db::DataSet *rows)
{
    QString text;
    for (const QString &name : QStringList{QStringLiteral("ponoff")} + RightsBits())
        text += rows->fieldByName(name)->asBool() ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

// The same, as stored for the holder and window.
QString storedBits(const QString &holder, const QString &formNo)
{
    QStringList columns{QStringLiteral("ponoff")};
    columns += RightsBits();
    QStringList casts;
    for (const QString &column : columns)
        casts << QStringLiteral("cast(coalesce(%1,0) as varchar(1))").arg(column);
    return queryText(QStringLiteral("select %1 from yhqxb where groupno='%2' and formno='%3'")
                         .arg(casts.join(QStringLiteral("||")), holder, formNo));
}

template <typename T>
T *open(AppFixture &app, const QString &formNo)
{
    auto *window = qobject_cast<T *>(app.openForm(formNo));
    AppFixture::processEvents();
    return window;
}

} // namespace

class TestRights : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void operatorGrantsEveryWindowHeadingWithdrawsOnlyItsOwn_data() { test::addBackendRows(); }
    void operatorGrantsEveryWindowHeadingWithdrawsOnlyItsOwn();
    void fieldRules_data() { test::addBackendRows(); }
    void fieldRules();
    void ticksToggleByClickAndSpace_data() { test::addBackendRows(); }
    void ticksToggleByClickAndSpace();
    void groupChangeOfferedToMembers_data() { test::addBackendRows(); }
    void groupChangeOfferedToMembers();
    void failedSaveWritesNothingAndSaysSo_data() { test::addBackendRows(); }
    void failedSaveWritesNothingAndSaysSo();
    void groupRightsSaveAndCancel_data() { test::addBackendRows(); }
    void groupRightsSaveAndCancel();
    void newGroupGetsEveryWindowOff_data() { test::addBackendRows(); }
    void newGroupGetsEveryWindowOff();
    void deletingGroupAsksAndTakesOnlyItsRows_data() { test::addBackendRows(); }
    void deletingGroupAsksAndTakesOnlyItsRows();
};

void TestRights::operatorGrantsEveryWindowHeadingWithdrawsOnlyItsOwn()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addOperatorWithoutRights();
    const int windows = count(QStringLiteral("select count(*) from yhqxb where groupno='E1'"));
    QVERIFY(windows > 40);

    auto *form = open<TfrmUsersec>(app, QStringLiteral("frmUsersec"));
    QVERIFY(form);
    QTreeWidgetItem *user = form->FindNode(TfrmRightsBase::NodeKind::Operator, QStringLiteral("E1"));
    QVERIFY(user);
    QCOMPARE(user->text(0), QStringLiteral("张三(#E1)"));
    QCOMPARE(TfrmRightsBase::PictureOf(user), int(TfrmRightsBase::Withdrawn));
    QTreeWidgetItem *admin = form->FindNode(TfrmRightsBase::NodeKind::Operator, QStringLiteral("admin"));
    QVERIFY(admin);
    QCOMPARE(TfrmRightsBase::PictureOf(admin), int(TfrmRightsBase::Granted));

    // A group root changes nothing (it holds no user rows).
    QTreeWidgetItem *group = form->FindNode(TfrmRightsBase::NodeKind::Group, QStringLiteral("0001"));
    QVERIFY(group);
    form->SelectNode(group);
    QCOMPARE(form->ADOQyusersec->recordCount(), 0);
    form->GrantClick();
    QVERIFY(!form->ADOQyusersec->hasPendingChanges());

    // The operator node: every window of the operator, every heading's picture.
    form->SelectNode(user);
    QCOMPARE(form->ADOQyusersec->recordCount(), windows);
    form->GrantClick();
    QCOMPARE(TfrmRightsBase::PictureOf(user), int(TfrmRightsBase::Granted));
    for (int i = 0; i < user->childCount(); ++i)
        QCOMPARE(TfrmRightsBase::PictureOf(user->child(i)), int(TfrmRightsBase::Granted));
    QCOMPARE(rightsRows(QStringLiteral("E1"), QStringLiteral("2"), AllOn), 0); // not before 存盘
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QCOMPARE(rightsRows(QStringLiteral("E1"), QStringLiteral("2"), AllOn), windows);

    // A double click on a granted heading withdraws its windows only.
    QTreeWidgetItem *system = form->FindNode(TfrmRightsBase::NodeKind::Heading, QStringLiteral("E1"), QStringLiteral("05"));
    QVERIFY(system);
    QCOMPARE(system->text(0), QStringLiteral("系统维护"));
    form->TreeDblClick(system);
    QCOMPARE(TfrmRightsBase::PictureOf(system), int(TfrmRightsBase::Withdrawn));
    QVERIFY(system->isExpanded());
    const int systemWindows = form->ADOQyusersec->recordCount();
    QVERIFY(systemWindows >= 8);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(rightsRows(QStringLiteral("E1"), QStringLiteral("2"), AllOff, QStringLiteral("05")), systemWindows);
    QCOMPARE(rightsRows(QStringLiteral("E1"), QStringLiteral("2"), AllOn, QStringLiteral("05"), false),
             windows - systemWindows);
    // Nobody else's rows moved.
    QCOMPARE(rightsRows(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("ponoff=0")), 0);

    // 放弃变更 drops what was not saved.
    form->SelectNode(user);
    form->WithdrawClick();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnCancel")));
    QVERIFY(!form->ADOQyusersec->hasPendingChanges());
    QCOMPARE(rightsRows(QStringLiteral("E1"), QStringLiteral("2"), AllOn), windows - systemWindows);

    // Closing with pending changes asks; No keeps the window and the changes.
    form->WithdrawClick();
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnExit")));
    AppFixture::processEvents();
    QVERIFY(app.findWindow<TfrmUsersec>(QStringLiteral("frmUsersec")));
    QVERIFY(form->ADOQyusersec->hasPendingChanges());
}

void TestRights::fieldRules()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addOperatorWithoutRights();
    auto *form = open<TfrmUsersec>(app, QStringLiteral("frmUsersec"));
    QVERIFY(form);
    form->SelectNode(form->FindNode(TfrmRightsBase::NodeKind::Operator, QStringLiteral("E1")));
    db::DataSet *rows = form->ADOQyusersec;
    QVERIFY(rows->locate(QStringLiteral("formno"), QStringLiteral("frmys")));
    QCOMPARE(rows->fieldByName(QStringLiteral("formname"))->asString(), QStringLiteral("颜色"));

    const auto bits = [rows] { return bitsOf(rows); };
    // One right set: the window opens too, the other rights stay off.
    rows->edit();
    rows->fieldByName(QStringLiteral("pprint"))->setValue(1);
    QCOMPARE(bits(), QStringLiteral("10000100000"));
    // ponoff passes its value to every right, off and on.
    rows->fieldByName(QStringLiteral("ponoff"))->setValue(0);
    QCOMPARE(bits(), QStringLiteral("00000000000"));
    rows->fieldByName(QStringLiteral("ponoff"))->setValue(1);
    QCOMPARE(bits(), QStringLiteral("11111111111"));
    // Taking one right away leaves the window open and the others set.
    rows->fieldByName(QStringLiteral("pedit"))->setValue(0);
    QCOMPARE(bits(), QStringLiteral("11101111111"));
    rows->post();
    // The grid does not take typing.
    QVERIFY(form->DBGridEh1->isReadOnly());
}

// A click on a tick, or Space on the current tick, toggles that right of
// that window (with the field rules), in both rights windows; 存盘 stores it.
void TestRights::ticksToggleByClickAndSpace()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addOperatorWithoutRights();
    exec(QStringLiteral("update yhqxb set ponoff=0,psearch=0,pinsert=0,pedit=0,pdelete=0,pprint=0,papprove=0,"
                        "pcheck=0,pother1=0,pother2=0,pother3=0 where groupno='0001' and formno='frmys'"));
    const struct {
        const char *formNo;
        TfrmRightsBase::NodeKind kind;
        const char *holder;
    } windows[] = {{"frmUsersec", TfrmRightsBase::NodeKind::Operator, "E1"},
                   {"frmgroupsec", TfrmRightsBase::NodeKind::Group, "0001"}};
    for (const auto &w : windows) {
        const QString holder = QLatin1String(w.holder);
        auto *form = open<TfrmRightsBase>(app, QLatin1String(w.formNo));
        QVERIFY(form);
        QVERIFY(form->lblHint->isVisible());
        QVERIFY(form->lblHint->text().contains(QStringLiteral("单击")));
        form->SelectNode(form->FindNode(w.kind, holder));
        db::DataSet *rows = form->rightsData();
        QVERIFY(rows->locate(QStringLiteral("formno"), QStringLiteral("frmys")));
        widgets::DBGrid *grid = form->DBGridEh1;
        const auto cell = [&](const char *field) {
            const QModelIndex index = grid->model()->index(grid->dataModel()->modelRow(rows->currentRow()),
                                                           grid->columnByField(QLatin1String(field))->index());
            grid->scrollTo(index);
            return index;
        };
        const auto click = [&](const char *field) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(field)).center());
        };
        const auto space = [&](const char *field) {
            grid->setFocus();
            grid->setCurrentIndex(cell(field));
            QTest::keyClick(grid, Qt::Key_Space);
        };
        QCOMPARE(bitsOf(rows), QStringLiteral("00000000000"));
        click("pedit"); // one right opens the window too
        QCOMPARE(bitsOf(rows), QStringLiteral("10010000000"));
        space("pprint");
        QCOMPARE(bitsOf(rows), QStringLiteral("10010100000"));
        space("ponoff"); // the window closed takes every right
        QCOMPARE(bitsOf(rows), QStringLiteral("00000000000"));
        click("ponoff");
        QCOMPARE(bitsOf(rows), QStringLiteral("11111111111"));
        click("pother3");
        QCOMPARE(bitsOf(rows), QStringLiteral("11111111110"));
        // The name is no tick; typing changes nothing.
        click("formname");
        QTest::keyClicks(grid, QStringLiteral("x "));
        QCOMPARE(bitsOf(rows), QStringLiteral("11111111110"));
        QCOMPARE(rows->state(), db::DataSetState::Browse);
        QCOMPARE(storedBits(holder, QStringLiteral("frmys")), QStringLiteral("00000000000")); // not before 存盘
        // (The group's offer to its members is declined.)
        app.messages().clear();
        app.messages().answer(forms::Answer::No);
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        AppFixture::processEvents();
        QCOMPARE(app.messages().texts().size(), w.kind == TfrmRightsBase::NodeKind::Group ? 1 : 0);
        QCOMPARE(storedBits(holder, QStringLiteral("frmys")), QStringLiteral("11111111110"));
        if (app.findWindow<TfrmRightsBase>(QLatin1String(w.formNo)))
            form->closeWindow();
        AppFixture::processEvents();
    }
}

// A group's change is offered to its operators on 存盘: declined, their
// rights stay; accepted, the changed windows become the group's for each of
// them (rows a member lacks are added), and the window says what it did.
void TestRights::groupChangeOfferedToMembers()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addOperatorWithoutRights(); // 张三 (E1): every window off
    // 李四 (E2) has no rows yet; 王五 (E3) is no operator; admin is an operator of 0001 too.
    exec(QStringLiteral("insert into ygda (dh,mc,groupno,czyflag,flag,checkflag) values ('E2','李四','0001',1,1,'1')"));
    exec(QStringLiteral("insert into ygda (dh,mc,groupno,czyflag,flag,checkflag) values ('E3','王五','0001',0,1,'1')"));
    const QList<std::pair<QString, QString>> members = GroupOperators(QStringLiteral("0001"));
    QVERIFY(members.contains(std::pair{QStringLiteral("E1"), QStringLiteral("张三")}));
    QVERIFY(members.contains(std::pair{QStringLiteral("admin"), QStringLiteral("超级用户")}));
    QCOMPARE(members.size(), 3);

    const auto changeGroup = [&](const char *formNo, const char *field, forms::Answer answer) {
        auto *form = open<Tfrmgroupsec>(app, QStringLiteral("frmgroupsec"));
        QVERIFY(form);
        form->SelectNode(form->FindNode(TfrmRightsBase::NodeKind::Group, QStringLiteral("0001")));
        db::DataSet *rows = form->ADOQygroupsec;
        QVERIFY(rows->locate(QStringLiteral("formno"), QLatin1String(formNo)));
        form->ToggleTick(form->DBGridEh1->dataModel()->modelRow(rows->currentRow()), QLatin1String(field));
        app.messages().clear();
        app.messages().answer(answer);
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        AppFixture::processEvents();
        QVERIFY(!app.findWindow<Tfrmgroupsec>(QStringLiteral("frmgroupsec")));
    };

    // Declined: the group row is saved, the members keep theirs.
    changeGroup("frmys", "pdelete", forms::Answer::No);
    QCOMPARE(app.messages().texts().size(), 1);
    const QString question = app.messages().texts().first();
    QVERIFY2(question.contains(QStringLiteral("组“系统设置”的权限已修改（1个窗口）")), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("张三(E1)")) && question.contains(QStringLiteral("李四(E2)"))
                 && !question.contains(QStringLiteral("王五")),
             qPrintable(question));
    QCOMPARE(storedBits(QStringLiteral("0001"), QStringLiteral("frmys")), QStringLiteral("11110111111"));
    QCOMPARE(storedBits(QStringLiteral("E1"), QStringLiteral("frmys")), QStringLiteral("00000000000"));
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='E2'")), 0);

    // Accepted: only the window changed now reaches the members.
    changeGroup("frmdw", "pprint", forms::Answer::Yes);
    QCOMPARE(app.messages().texts().size(), 2);
    const QString done = app.messages().texts().last();
    QVERIFY2(done.contains(QStringLiteral("已将组“系统设置”1个窗口的权限应用到")) && done.contains(QStringLiteral("张三(E1)"))
                 && done.contains(QStringLiteral("李四(E2)")),
             qPrintable(done));
    const QString group = QStringLiteral("11111011111");
    QCOMPARE(storedBits(QStringLiteral("0001"), QStringLiteral("frmdw")), group);
    QCOMPARE(storedBits(QStringLiteral("E1"), QStringLiteral("frmdw")), group);
    QCOMPARE(storedBits(QStringLiteral("E2"), QStringLiteral("frmdw")), group);
    QCOMPARE(storedBits(QStringLiteral("admin"), QStringLiteral("frmdw")), group);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='E2'")), 1);
    QCOMPARE(storedBits(QStringLiteral("E1"), QStringLiteral("frmys")), QStringLiteral("00000000000"));
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='E3'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where flag='2' and groupno='0001'")), 0);
    QCOMPARE(storedBits(QStringLiteral("admin"), QStringLiteral("frmys")), QStringLiteral("11111111111"));
}

void TestRights::failedSaveWritesNothingAndSaysSo()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    addOperatorWithoutRights();
    auto *form = open<TfrmUsersec>(app, QStringLiteral("frmUsersec"));
    QVERIFY(form);
    QTreeWidgetItem *user = form->FindNode(TfrmRightsBase::NodeKind::Operator, QStringLiteral("E1"));
    form->SelectNode(user);
    form->GrantClick();

    // Another workstation removes one of the rows meanwhile: the save fails
    // as a whole, and the window shows the rows as they are stored.
    auto other = app.database().openSecondConnection();
    other->exec(QStringLiteral("delete from yhqxb where groupno='E1' and formno='frmys'"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("存档失败,数据己恢复为修改前的值")});
    QCOMPARE(app.messages().shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='E1' and ponoff=1")), 0);
    QVERIFY(!form->ADOQyusersec->hasPendingChanges());
    QVERIFY(form->ADOQyusersec->isActive());
    QCOMPARE(form->ADOQyusersec->recordCount(), count(QStringLiteral("select count(*) from yhqxb where groupno='E1'")));
    for (int row = 0; row < form->ADOQyusersec->recordCount(); ++row) {
        form->ADOQyusersec->setCurrentRow(row);
        QVERIFY(!form->ADOQyusersec->fieldByName(QStringLiteral("ponoff"))->asBool());
    }

    // The group rights say so too (and close, the changes dropped).
    app.messages().clear();
    auto *groups = open<Tfrmgroupsec>(app, QStringLiteral("frmgroupsec"));
    QVERIFY(groups);
    groups->SelectNode(groups->FindNode(TfrmRightsBase::NodeKind::Group, QStringLiteral("0001")));
    groups->WithdrawClick();
    other->exec(QStringLiteral("delete from yhqxb where groupno='0001' and formno='frmys'"));
    exec(QStringLiteral("update yhqxb set ponoff=1 where groupno='E1' and formno='frmdw'"));
    // Passing the change on to the members fails with it.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(groups, QStringLiteral("BtnSave")));
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts().size(), 2);
    QCOMPARE(app.messages().texts().last(), QStringLiteral("存档失败,数据己恢复为修改前的值"));
    QVERIFY(!app.findWindow<Tfrmgroupsec>(QStringLiteral("frmgroupsec")));
    QCOMPARE(rightsRows(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("ponoff=0")), 0);
    QCOMPARE(rightsRows(QStringLiteral("E1"), QStringLiteral("2"), QStringLiteral("ponoff=1")), 1);
    QCOMPARE(rightsRows(QStringLiteral("admin"), QStringLiteral("2"), QStringLiteral("ponoff=0")), 0);
}

void TestRights::groupRightsSaveAndCancel()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    const int windows = count(QStringLiteral("select count(*) from yhqxb where groupno='0001' and flag='1'"));

    // A heading withdraws the group's windows of that heading only.
    auto *form = open<Tfrmgroupsec>(app, QStringLiteral("frmgroupsec"));
    QVERIFY(form);
    QTreeWidgetItem *root = form->FindNode(TfrmRightsBase::NodeKind::Group, QStringLiteral("0001"));
    QVERIFY(root);
    QCOMPARE(root->text(0), QStringLiteral("系统设置"));
    QTreeWidgetItem *purchase = form->FindNode(TfrmRightsBase::NodeKind::Heading, QStringLiteral("0001"), QStringLiteral("02"));
    form->SelectNode(purchase);
    const int purchaseWindows = form->ADOQygroupsec->recordCount();
    QCOMPARE(purchaseWindows, 5);
    form->WithdrawClick();
    // Declining the offer to the group's operator (admin) leaves admin's rights.
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts().size(), 1);
    app.messages().clear();
    QVERIFY(!app.findWindow<Tfrmgroupsec>(QStringLiteral("frmgroupsec")));
    QCOMPARE(rightsRows(QStringLiteral("0001"), QStringLiteral("1"), AllOff, QStringLiteral("02")), purchaseWindows);
    QCOMPARE(rightsRows(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("ponoff=1"), QStringLiteral("02"), false),
             windows - purchaseWindows);
    QCOMPARE(rightsRows(QStringLiteral("admin"), QStringLiteral("2"), QStringLiteral("ponoff=0")), 0);

    // Reopened, the pictures show it; a grant on the root then 取消 keeps it.
    form = open<Tfrmgroupsec>(app, QStringLiteral("frmgroupsec"));
    root = form->FindNode(TfrmRightsBase::NodeKind::Group, QStringLiteral("0001"));
    QCOMPARE(TfrmRightsBase::PictureOf(root), int(TfrmRightsBase::Withdrawn));
    QCOMPARE(TfrmRightsBase::PictureOf(form->FindNode(TfrmRightsBase::NodeKind::Heading, QStringLiteral("0001"),
                                                      QStringLiteral("02"))),
             int(TfrmRightsBase::Withdrawn));
    QCOMPARE(TfrmRightsBase::PictureOf(form->FindNode(TfrmRightsBase::NodeKind::Heading, QStringLiteral("0001"),
                                                      QStringLiteral("03"))),
             int(TfrmRightsBase::Granted));
    form->TreeDblClick(root); // withdrawn picture: grants
    QCOMPARE(TfrmRightsBase::PictureOf(root), int(TfrmRightsBase::Granted));
    QCOMPARE(form->ADOQygroupsec->pendingChangeCount(), windows);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnCancel")));
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(), QStringList());
    QVERIFY(!app.findWindow<Tfrmgroupsec>(QStringLiteral("frmgroupsec")));
    QCOMPARE(rightsRows(QStringLiteral("0001"), QStringLiteral("1"), AllOff, QStringLiteral("02")), purchaseWindows);
}

void TestRights::newGroupGetsEveryWindowOff()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    const int windows = count(QStringLiteral("select count(*) from forminfo"));
    auto *form = open<Tfrmgroupinfo>(app, QStringLiteral("frmgroupinfo"));
    QVERIFY(form);
    QCOMPARE(form->lblgroupno->text(), QStringLiteral("组编号"));
    QCOMPARE(form->lblgroupname->text(), QStringLiteral("组名称"));

    // The next number is proposed; the list is locked while adding.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
    QCOMPARE(form->edtgroupno->text(), QStringLiteral("0002"));
    QVERIFY(!form->DBGridEh1->isEnabled());
    QTest::keyClicks(form->edtgroupname, QStringLiteral("sales"));
    QCOMPARE(form->edtgroupname->text(), QStringLiteral("SALES"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QCOMPARE(app.messages().texts(), QStringList());
    QVERIFY(form->DBGridEh1->isEnabled());
    QCOMPARE(queryText(QStringLiteral("select groupname from groupinfo where groupno='0002'")), QStringLiteral("SALES"));
    QCOMPARE(rightsRows(QStringLiteral("0002"), QStringLiteral("1"), AllOff), windows);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='0002'")), windows);

    // Modifying leaves the number fixed and the rows alone.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnEdit")));
    QVERIFY(form->edtgroupno->isReadOnly());
    QVERIFY(!form->DBGridEh1->isEnabled());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
    QVERIFY(form->DBGridEh1->isEnabled());

    // A number whose rows an operator already holds is refused, and so is
    // one of an existing group; neither writes anything.
    exec(QStringLiteral("insert into yhqxb (groupno,formno,ponoff,flag) values ('0003','frmys',1,'2')"));
    for (const auto &[number, message] : {std::pair{"0003", "该编号已有权限记录，请输入其它组编号！"},
                                          std::pair{"0001", "组编号已存在，请输入其它组编号！"}}) {
        app.messages().clear();
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAppend")));
        form->edtgroupno->clear();
        QTest::keyClicks(form->edtgroupno, QLatin1String(number));
        QTest::keyClicks(form->edtgroupname, QStringLiteral("X"));
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
        QCOMPARE(app.messages().texts(), QStringList{QString::fromUtf8(message)});
        QCOMPARE(form->MastData->state(), db::DataSetState::Insert);
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("btnCancel")));
    }
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='0003'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from groupinfo")), 2);

    // The new group appears in the group-rights tree with everything withdrawn.
    auto *rights = open<Tfrmgroupsec>(app, QStringLiteral("frmgroupsec"));
    QTreeWidgetItem *root = rights->FindNode(TfrmRightsBase::NodeKind::Group, QStringLiteral("0002"));
    QVERIFY(root);
    QCOMPARE(root->text(0), QStringLiteral("SALES"));
    QCOMPARE(TfrmRightsBase::PictureOf(root), int(TfrmRightsBase::Withdrawn));
    rights->SelectNode(root);
    QCOMPARE(rights->ADOQygroupsec->recordCount(), windows);
}

void TestRights::deletingGroupAsksAndTakesOnlyItsRows()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    exec(QStringLiteral("insert into groupinfo (groupno,groupname) values ('0002','SALES')"));
    AddGroupRights(QStringLiteral("0002"));
    const int windows = count(QStringLiteral("select count(*) from forminfo"));
    const int all = count(QStringLiteral("select count(*) from yhqxb"));
    auto *form = open<Tfrmgroupinfo>(app, QStringLiteral("frmgroupinfo"));
    QVERIFY(form);
    QVERIFY(form->MastData->locate(QStringLiteral("groupno"), QStringLiteral("0002")));

    // Declined: the group and its rows stay.
    app.messages().answer(forms::Answer::No);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("确认删除？")});
    QCOMPARE(count(QStringLiteral("select count(*) from groupinfo where groupno='0002'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb")), all);

    // Confirmed: the group and exactly its rows go.
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(count(QStringLiteral("select count(*) from groupinfo where groupno='0002'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb where groupno='0002'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from yhqxb")), all - windows);
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
