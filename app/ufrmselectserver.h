#pragma once
#include "common/connectprofiles.h"
#include <QDialog>

class QToolButton;
class QLabel;
class QTreeWidget;

namespace vestra {

// The profile window: lists the profiles of connect.ini and creates, deletes,
// marks and selects them. Selecting (or creating one whose test succeeded)
// puts the profile into the current connection values before it closes.
class TfrmSelectServer : public QDialog {
    Q_OBJECT
public:
    enum Column { ServerColumn, AccountSetColumn, DatabaseColumn, DefaultColumn, ConnectionColumn };

    explicit TfrmSelectServer(QWidget *parent = nullptr);

    void BtnNewClick();
    void BtnDeleteClick();
    void BtnDefaultClick();
    void BtnSelectClick();
    void BtnExitClick();
    // A connection file from the server's computer becomes the default profile.
    void BtnImportClick();
    // 增加工作站 for the selected server profile.
    void BtnWorkstationClick();

    // The profiles as the list shows them, in list order.
    QList<ConnectProfile> listedProfiles() const;

    QTreeWidget *ListView1 = nullptr;
    QToolButton *BtnNew = nullptr;
    QToolButton *BtnDelete = nullptr;
    QToolButton *BtnDefault = nullptr;
    QToolButton *BtnSelect = nullptr;
    QToolButton *BtnExit = nullptr;
    QToolButton *BtnImport = nullptr;
    QToolButton *BtnWorkstation = nullptr;
    // What to do first, shown while the list is empty.
    QLabel *lblHint = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    // Enter presses the focused button, or 选择 from the list.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadList();
    void rewriteFromList();
    int selectedRow() const;
};

// Shows the profile window modally (the data module's way out when the
// default profile cannot be reached).
void ChooseConnectionProfile();

} // namespace vestra
