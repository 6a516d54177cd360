// The user-group, group-rights and user-rights windows, opened through the
// dispatcher on every backend: granting and withdrawing by node, the field
// rules, saving in one unit (and what a failed save leaves), new groups with
// their rows, deleting a group.
#include "admin/ufrmgroupinfo.h"
#include "admin/ufrmgroupsec.h"
#include "admin/ufrmusersec.h"
#include "common/userright.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbedits.h"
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

    const auto bits = [rows] {
        QString text;
        for (const QString &name : QStringList{QStringLiteral("ponoff")} + RightsBits())
            text += rows->fieldByName(name)->asBool() ? QLatin1Char('1') : QLatin1Char('0');
        return text;
    };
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
    QVERIFY(AppFixture::clickButton(groups, QStringLiteral("BtnSave")));
    AppFixture::processEvents();
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("存档失败,数据己恢复为修改前的值")});
    QVERIFY(!app.findWindow<Tfrmgroupsec>(QStringLiteral("frmgroupsec")));
    QCOMPARE(rightsRows(QStringLiteral("0001"), QStringLiteral("1"), QStringLiteral("ponoff=0")), 0);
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
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    AppFixture::processEvents();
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
