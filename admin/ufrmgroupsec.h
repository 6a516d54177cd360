#pragma once
#include "rightsform.h"

class QPushButton;

namespace vestra {

// The group-rights window (组权限管理, frmgroupsec): the group rows of yhqxb,
// the templates a new operator's rights are copied from. One root per group,
// under it one node per menu heading; a root shows all the group's rows, a
// heading the group's rows of that heading's windows.
//
// 存盘 writes the changes and closes; a failed save is rolled back, the
// changes are dropped and the window says so before it closes. 取消 drops
// the changes and closes.
//
// The group rows reach a member only when the employee becomes an operator
// (the employee window copies them). So 存盘 offers, for each changed group
// that has operators, to make their rights of the changed windows the same
// as the group's (a question per group, naming the members); what was
// applied is said after the save, which writes both in one unit.
class Tfrmgroupsec : public TfrmRightsBase {
    Q_OBJECT
public:
    explicit Tfrmgroupsec(QWidget *parent = nullptr);

    void BtnSaveClick();
    void BtnCancelClick();

    db::DataSet *ADOQygroupsec = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnCancel = nullptr;

protected:
    void BuildTree() override;

private:
    // The group's name as the tree shows it.
    QString groupName(const QString &groupNo) const;
};

} // namespace vestra
