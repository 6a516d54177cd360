#pragma once
#include "framework/ufrmbase.h"

class QLineEdit;
class QPushButton;

namespace vestra {

// 更改密码 (frmChgMM): the signed-in user changes his own password. The old
// one must match what is stored; the new one and its confirmation must agree
// (surrounding blanks do not count, an empty password is allowed). The new
// password is stored as a fresh hash in one unit of work; the window then
// reports the outcome and closes. The change counts from the next login.
class TfrmChgMM : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmChgMM(QWidget *parent = nullptr);

    // Checks and stores the new password (see the class comment).
    void BtnChangeClick();

    QLineEdit *edtOldPassword = nullptr;
    QLineEdit *edtNewPassword = nullptr;
    QLineEdit *edtConfirmPassword = nullptr;
    QPushButton *BtnChange = nullptr;
    QPushButton *BtnExit = nullptr;

protected:
    // A small fixed dialog: placed by the frame, never from stored bounds.
    void ApplyBounds(const QString &) override {}
    // Its frame offers the system menu and minimising only.
    void showEvent(QShowEvent *event) override;
};

} // namespace vestra
