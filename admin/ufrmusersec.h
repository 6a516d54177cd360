#pragma once
#include "rightsform.h"

class QPushButton;

namespace vestra {

// The user-rights window (用户权限管理, frmUsersec): the user rows of yhqxb,
// the rights the menu and every window read at the next login or opening.
// One root per group, under it its operators ("name(#number)"), under each
// operator one node per menu heading. An operator shows all the operator's
// rows, a heading the operator's rows of that heading's windows, a group
// root the user rows held under the group's own number (normally none);
// the commands leave group roots alone.
//
// 存盘 writes the changes and reads the rows again; a failed save is rolled
// back, the rows shown as stored and "存档失败,数据己恢复为修改前的值" said.
// 放弃变更 drops the changes; 退出 closes.
class TfrmUsersec : public TfrmRightsBase {
    Q_OBJECT
public:
    explicit TfrmUsersec(QWidget *parent = nullptr);

    void BtnSaveClick();
    void BtnCancelClick();
    void BtnExitClick();

    db::DataSet *ADOQyusersec = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnExit = nullptr;

protected:
    void BuildTree() override;
    bool ActsOn(const QTreeWidgetItem *node) const override;
};

} // namespace vestra
