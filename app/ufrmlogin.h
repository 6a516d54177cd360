#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace vestra {

// The login dialog: checks the operator against ygda, sets the current user
// and records the day's sign-in. It can also switch the connection profile.
// ConnectedOK tells the caller the outcome: true only after a login, false
// after 退出, the close box or Escape, and after a profile switch.
class Tfrmlogin : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlogin(QWidget *owner = nullptr);

    // Looks the typed user number up and fills the name (leaving the box or
    // Enter in it); false when the number is unknown.
    bool edtusernoExit();
    void btnconfirmClick();
    void btnexitClick();
    void BtnSelServerClick();

    QLineEdit *edtuserno = nullptr;
    QLineEdit *edtcaption = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *BtnSelServer = nullptr;
    QPushButton *btnconfirm = nullptr;
    QPushButton *btnexit = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *accountSetPanel = nullptr;

public Q_SLOTS:
    // The close box and Escape: the same as 退出.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool login();
    void showAccountSet();
    bool m_checkingUser = false;
};

// Inserts the user's sign-in row for the server's date unless one exists.
// Errors are swallowed: attendance never stops a login.
void RecordSignIn(const QString &userNo);
// Writes the server's time as the sign-out of the current user's row of the
// day (the main window calls it whenever it closes); the last one wins.
void RecordSignOut();

// Rebuilds the lookup data module (DMLookup) for a new login or connection.
void RecreateLookupModule();

} // namespace vestra
