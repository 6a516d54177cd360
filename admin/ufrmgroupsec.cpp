/*
 * Specialises the rights-tree base for group templates: the tree has a root for each groupinfo row
 * with heading nodes under it, and the window adds a save button and a cancel button. Saving first
 * asks, for each changed group that has operators, whether to copy the changed windows' rights to
 * those operators, then calls SaveRights with a callback that performs the accepted copies. Both
 * buttons end with closeAfterDecision.
 */
#include "ufrmgroupsec.h"
#include "common/dbhelpers.h"
#include "common/userright.h"
#include "platform/forms/messages.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace vestra {

Tfrmgroupsec::Tfrmgroupsec(QWidget *parent)
    : TfrmRightsBase(QStringLiteral("frmgroupsec"), QStringLiteral("ADOQygroupsec"), QStringLiteral("1"), parent)
{
    setWindowTitle(QStringLiteral("组权限管理"));
    // The base's rights dataset, kept under the form's own field name.
    ADOQygroupsec = rightsData();
    BtnSave = addButton(QStringLiteral("BtnSave"), QStringLiteral("存盘(&S)"),
                        [this] { BtnSaveClick(); });
    BtnCancel = addButton(QStringLiteral("BtnCancel"), QStringLiteral("取消(&C)"),
                          [this] { BtnCancelClick(); });
    lblHint->setText(QStringLiteral(
        "组权限是模板：员工保存为操作员时复制为他的用户权限，程序只按用户权限判断。以后修改组权限，"
        "存盘时可选择应用到本组操作员。单击勾选框或按空格键勾选；右键单击左边的节点可整组选取或取消。"));
}

void Tfrmgroupsec::BuildTree()
{
    const auto groups = OpenSql(QStringLiteral("select groupno,groupname from groupinfo order by groupno"));
    // Groups are read in number order, so the roots appear sorted by number; names and numbers are
    // trimmed before they label or key a node.
    for (groups->first(); !groups->eof(); groups->next()) {
        const QString groupNo = groups->fieldByName(QStringLiteral("groupno"))->asString().trimmed();
        QTreeWidgetItem *root = AddNode(nullptr, NodeKind::Group,
                                        groups->fieldByName(QStringLiteral("groupname"))->asString().trimmed(), groupNo);
        AddHeadings(root, groupNo);
    }
}

namespace {

QString joinedNames(const QList<std::pair<QString, QString>> &operators)
{
    QStringList names;
    for (const auto &[number, name] : operators)
        names << name + QLatin1Char('(') + number + QLatin1Char(')');
    // Writes each operator as name(number), joined with the enumeration comma, e.g. ("01","A") and
    // ("02","B") give A(01)、B(02).
    return names.join(QStringLiteral("、"));
}

} // namespace

QString Tfrmgroupsec::groupName(const QString &groupNo) const
{
    const QTreeWidgetItem *root = FindNode(NodeKind::Group, groupNo);
    // Falls back to the number itself when no root carries it.
    return root ? root->text(0) : groupNo;
}

void Tfrmgroupsec::BtnSaveClick()
{
    // A member's rights are copied from the group once, when the employee
    // becomes an operator; a later change reaches them only when asked for.
    // Asked before the unit opens; applied in it, with the group rows.
    struct Application {
        QString group;
        QStringList windows;
        QList<std::pair<QString, QString>> members;
    };
    QList<Application> applications;
    const QMap<QString, QSet<QString>> changed = ChangedWindows();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        const QList<std::pair<QString, QString>> members = GroupOperators(it.key());
        // A group without operators is saved without a question.
        if (members.isEmpty())
            continue;
        // Copied out of the set and sorted, so the windows are passed on in a fixed order.
        QStringList windows(it.value().cbegin(), it.value().cend());
        windows.sort();
        if (forms::confirm(QStringLiteral("组“%1”的权限已修改（%2个窗口）。\n是否把这些窗口的权限同样应用到本组的%3名操作员：%4？\n"
                                          "选“否”只保存组权限，操作员的权限不变。")
                               .arg(groupName(it.key()))
                               .arg(windows.size())
                               .arg(members.size())
                               .arg(joinedNames(members))))
            applications.append({it.key(), windows, members});
    }
    // The callback runs inside SaveRights and passes on only the operator numbers; the names are
    // used only in the messages.
    const bool saved = SaveRights([&applications] {
        for (const Application &application : applications) {
            QStringList users;
            for (const auto &member : application.members)
                users << member.first;
            ApplyGroupRights(application.group, application.windows, users);
        }
    });
    // The report appears only when the save succeeded and at least one application was accepted.
    if (saved && !applications.isEmpty()) {
        QStringList lines;
        for (const Application &application : applications)
            lines << QStringLiteral("已将组“%1”%2个窗口的权限应用到%3名操作员：%4。")
                         .arg(groupName(application.group))
                         .arg(application.windows.size())
                         .arg(application.members.size())
                         .arg(joinedNames(application.members));
        lines << QStringLiteral("他们下次登录或打开这些窗口时生效。");
        ShowInfo(lines.join(QLatin1Char('\n')));
    }
    closeAfterDecision();
}

void Tfrmgroupsec::BtnCancelClick()
{
    DiscardRights();
    closeAfterDecision();
}

} // namespace vestra
