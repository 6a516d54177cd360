#pragma once
#include <QDate>
#include <QDialog>
#include <optional>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace vestra {

// Asks for the administrator's first password when a new account-set
// database is created (typed twice, never empty), and the system start date,
// where the first month of costing and closing begins (by default the first
// day of the current month).
class Tfrmadminpassword : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmadminpassword(QWidget *parent = nullptr);

    QString password() const;
    QDate startDate() const;

    QLineEdit *edtpassword = nullptr;
    QLineEdit *edtconfirm = nullptr;
    QDateEdit *edtstartdate = nullptr;
    QPushButton *btnok = nullptr;
    QPushButton *btncancel = nullptr;

public Q_SLOTS:
    // Accepts only two equal, non-empty entries; otherwise says why and stays.
    void accept() override;
};

// Runs the dialog once; nothing when the user cancels it.
std::optional<QString> AskAdminPassword(QWidget *parent);

struct NewAccountSet {
    QString password;
    QDate startDate;
};
// The same, with the system start date typed.
std::optional<NewAccountSet> AskNewAccountSet(QWidget *parent);

} // namespace vestra
