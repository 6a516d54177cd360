#pragma once
#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace vestra {

// Asks for the administrator's first password when a new account-set
// database is created: typed twice, never empty.
class Tfrmadminpassword : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmadminpassword(QWidget *parent = nullptr);

    QString password() const;

    QLineEdit *edtpassword = nullptr;
    QLineEdit *edtconfirm = nullptr;
    QPushButton *btnok = nullptr;
    QPushButton *btncancel = nullptr;

public Q_SLOTS:
    // Accepts only two equal, non-empty entries; otherwise says why and stays.
    void accept() override;
};

// Runs the dialog once; nothing when the user cancels it.
std::optional<QString> AskAdminPassword(QWidget *parent);

} // namespace vestra
