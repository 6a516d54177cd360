#pragma once
#include "framework/ufrmsingle.h"

class QLabel;

namespace vestra::widgets {
class DBGrid;
class DBTextEdit;
}

namespace vestra {

// The user-group window (用户组管理, frmgroupinfo): the groups of groupinfo,
// number and name typed in upper case. A new group is proposed the next
// free number and gets one group row per window in yhqxb, everything off,
// in the same unit of work as the group; deleting a group removes its group
// rows inside the confirmed deletion. The number is fixed once the group
// exists, and the list cannot be entered while a group is added or modified.
class Tfrmgroupinfo : public TfrmSingle {
    Q_OBJECT
public:
    explicit Tfrmgroupinfo(QWidget *parent = nullptr);

    // The next free group number, as wide as the numbers are ("0002" after
    // "0001"); "0001" for the first group.
    QString NewCode() override;

    QLabel *lblgroupno = nullptr;
    QLabel *lblgroupname = nullptr;
    widgets::DBTextEdit *edtgroupno = nullptr;
    widgets::DBTextEdit *edtgroupname = nullptr;
    widgets::DBGrid *DBGridEh1 = nullptr;

protected:
    void FormCreate() override;
    void UpdateButtons(QObject *sender = nullptr) override;
    void CheckBeforeSave() override;
    void SaveInTransaction() override;
    void BeforeDeleteRecord() override;

private:
    QString groupNo() const;
};

} // namespace vestra
