#pragma once
#include "ufrmbase.h"
#include <functional>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace vestra::db {
class DataSet;
}

namespace vestra {

// The frame every pick window shares: 确定 and 取消 in a button box
// (BtnOK "确 定(&Y)", BtnCancel "取 消(&C)"), the confirmation, and the
// search box that takes upper case only.
//
// Only 确定 confirms: 取消, Escape and closing by the frame all cancel.
// When the window closes, PickConfirmed (common/runtime.h) tells which,
// for pickers that report through PickResult; a window with its own result
// leaves PickConfirmed alone (reportsPick false) and asks isConfirmed().
class TfrmPicker : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmPicker(const QString &formName, QWidget *parent = nullptr, bool reportsPick = true);

    // Confirms and closes (a modal run returns Accepted).
    virtual void BtnOKClick();
    // Cancels and closes (Rejected).
    virtual void BtnCancelClick();
    bool isConfirmed() const { return m_confirmed; }

    QDialogButtonBox *ButtonBox = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Makes the box a search box: what is typed turns upper case (the cursor
    // stays), then edited runs, guarded like every handler.
    static void MakeUpperCaseSearch(QLineEdit *box, const std::function<void()> &edited);
    // The first row in which a field, tried in field order, shows a text
    // starting with the search text (ignoring case; check boxes are
    // skipped); -1 when none does.
    static int RowStartingWith(const db::DataSet &data, const QString &text);

protected:
    void FormClose() override;

private:
    bool m_reportsPick = true;
    bool m_confirmed = false;
};

} // namespace vestra
