/*
 * Builds the user-rights window on TfrmRightsBase. Groups from groupinfo are the top nodes, each
 * with its operators from ygda below, and each operator node gets its headings from AddHeadings.
 * The save, discard and exit buttons call the base's SaveRights and DiscardRights or close the
 * window. ActsOn applies rights to any node that is not a group node.
 */
#include "ufrmusersec.h"
#include "common/dbhelpers.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace vestra {

TfrmUsersec::TfrmUsersec(QWidget *parent)
    : TfrmRightsBase(QStringLiteral("frmUsersec"), QStringLiteral("ADOQyusersec"), QStringLiteral("2"), parent)
{
    setWindowTitle(QStringLiteral("用户权限管理"));
    ADOQyusersec = rightsData();
    BtnSave = addButton(QStringLiteral("BtnSave"), QStringLiteral("存盘(&S)"),
                        [this] { BtnSaveClick(); });
    BtnCancel = addButton(QStringLiteral("BtnCancel"), QStringLiteral("放弃变更(&C)"),
                          [this] { BtnCancelClick(); });
    BtnExit = addButton(QStringLiteral("BtnExit"), QStringLiteral("退出(&E)"),
                        [this] { BtnExitClick(); });
    lblHint->setText(QStringLiteral(
        "菜单和各窗口只按用户自己的权限判断。组权限在员工保存为操作员时复制一次；以后修改组权限，只有在组权限管理"
        "存盘时选择应用到组员才改变这里，更换用户组也不改变这里。修改在用户下次登录或打开窗口时生效。"
        "单击勾选框或按空格键勾选；右键单击左边的节点可整组选取或取消。"));
}

void TfrmUsersec::BuildTree()
{
    // The operators of each group, read once: an employee is an operator by czyflag.
    QMultiHash<QString, std::pair<QString, QString>> operators;
    // Operators are keyed by case-folded groupno, so a group number that differs only in letter
    // case still finds its members. Operators whose group is not in groupinfo get no node.
    const auto employees = OpenSql(QStringLiteral("select dh,mc,groupno from ygda where czyflag=1 order by dh"));
    for (employees->first(); !employees->eof(); employees->next())
        operators.insert(employees->fieldByName(QStringLiteral("groupno"))->asString().trimmed().toCaseFolded(),
                         {employees->fieldByName(QStringLiteral("dh"))->asString().trimmed(),
                          employees->fieldByName(QStringLiteral("mc"))->asString().trimmed()});

    const auto groups = OpenSql(QStringLiteral("select groupno,groupname from groupinfo order by groupno"));
    for (groups->first(); !groups->eof(); groups->next()) {
        const QString groupNo = groups->fieldByName(QStringLiteral("groupno"))->asString().trimmed();
        QTreeWidgetItem *root = AddNode(nullptr, NodeKind::Group,
                                        groups->fieldByName(QStringLiteral("groupname"))->asString().trimmed(), groupNo);
        QList<std::pair<QString, QString>> members = operators.values(groupNo.toCaseFolded());
        // The pairs sort by number first and then by name, so members appear in dh order.
        std::sort(members.begin(), members.end());
        for (const auto &[number, name] : members) {
            // The node shows the name followed by the number: dh 003 appears as "<name>(#003)".
            // The plain number is what AddNode and AddHeadings receive.
            QTreeWidgetItem *user = AddNode(root, NodeKind::Operator, name + QStringLiteral("(#") + number + QLatin1Char(')'), number);
            AddHeadings(user, number);
        }
    }
}

bool TfrmUsersec::ActsOn(const QTreeWidgetItem *node) const
{
    // Null nodes and group nodes are excluded; any other kind of node counts.
    return node && KindOf(node) != NodeKind::Group;
}

void TfrmUsersec::BtnSaveClick()
{
    // The data set is requeried only when SaveRights reports success; after a failed save it is
    // left as it is.
    if (SaveRights())
        ADOQyusersec->requery();
}

void TfrmUsersec::BtnCancelClick()
{
    DiscardRights();
}

void TfrmUsersec::BtnExitClick()
{
    close();
}

} // namespace vestra
