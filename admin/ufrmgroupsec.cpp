#include "ufrmgroupsec.h"
#include "common/dbhelpers.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include <QPushButton>

namespace vestra {

Tfrmgroupsec::Tfrmgroupsec(QWidget *parent)
    : TfrmRightsBase(QStringLiteral("frmgroupsec"), QStringLiteral("ADOQygroupsec"), QStringLiteral("1"), parent)
{
    setWindowTitle(QStringLiteral("组权限管理"));
    ADOQygroupsec = rightsData();
    BtnSave = addButton(QStringLiteral("BtnSave"), QStringLiteral("存盘(&S)"),
                        [this] { BtnSaveClick(); });
    BtnCancel = addButton(QStringLiteral("BtnCancel"), QStringLiteral("取消(&C)"),
                          [this] { BtnCancelClick(); });
}

void Tfrmgroupsec::BuildTree()
{
    const auto groups = OpenSql(QStringLiteral("select groupno,groupname from groupinfo order by groupno"));
    for (groups->first(); !groups->eof(); groups->next()) {
        const QString groupNo = groups->fieldByName(QStringLiteral("groupno"))->asString().trimmed();
        QTreeWidgetItem *root = AddNode(nullptr, NodeKind::Group,
                                        groups->fieldByName(QStringLiteral("groupname"))->asString().trimmed(), groupNo);
        AddHeadings(root, groupNo);
    }
}

void Tfrmgroupsec::BtnSaveClick()
{
    SaveRights();
    closeAfterDecision();
}

void Tfrmgroupsec::BtnCancelClick()
{
    DiscardRights();
    closeAfterDecision();
}

} // namespace vestra
