#pragma once
#include "common/userright.h"
#include "framework/ufrmsingle.h"
#include <QString>
#include <optional>

class QLabel;

namespace vestra::widgets {
class DBButtonEdit;
class DBCheckBox;
class DBGrid;
class DBLookupComboBox;
class DBTextEdit;
}

namespace vestra {

// The employees (ygda), who are also the operators that log in.
//
// An operator needs a group and a password. Adding an operator, or ticking
// the operator box of an employee without rights, gives the employee the
// rights of the group; unticking it removes them, and so does deleting the
// employee. The rights change in the same transaction as the employee row,
// so a failed save leaves both as they were. The password is stored encoded,
// and only when it was changed. An employee that documents name as operator
// or salesperson cannot be deleted.
class Tfrmygda : public TfrmSingle {
    Q_OBJECT
public:
    explicit Tfrmygda(QWidget *parent = nullptr);

    // Employee codes are typed by the user: no code is proposed.
    QString NewCode() override;
    // The message that refuses deleting the employee; empty when no document names it.
    static QString EmployeeUsage(const QString &code);

    // The group and department pickers (only while adding or modifying).
    void btnGroupClick();
    void btnDepartmentClick();

    // --- Named components
    QLabel *lbldh = nullptr;
    widgets::DBTextEdit *edtdh = nullptr;
    widgets::DBTextEdit *edtmc = nullptr;
    widgets::DBButtonEdit *edtgroupno = nullptr; // filled by its picker only
    widgets::DBButtonEdit *edtbmdh = nullptr;    // filled by its picker only
    widgets::DBTextEdit *edtpassword = nullptr;  // masked
    widgets::DBTextEdit *edtbz = nullptr;
    widgets::DBLookupComboBox *edtmrckdh = nullptr; // an operator's default warehouse (new sales start with it)
    widgets::DBCheckBox *chkywyflag = nullptr;
    widgets::DBCheckBox *chkczyflag = nullptr;
    widgets::DBCheckBox *chkflag = nullptr; // hidden
    widgets::DBGrid *cxGrid1DBTableView1 = nullptr;

protected:
    // This window always opens at its designed place and size.
    void ApplyBounds(const QString &bounds) override { Q_UNUSED(bounds); }
    void FormCreate() override;
    void BtnSaveClick() override;
    void BtnDeleteClick() override;
    void SaveInTransaction() override;
    void BeforeDeleteRecord() override;
    QString DuplicateKeyMessage() const override;

private:
    void buildContent();
    void updatePickers();
    // The code chosen in the search dialog, or nothing when it was not confirmed.
    std::optional<QString> pick(const QString &sql);
    void setPicked(const QString &fieldName, const QString &code);
    // The first field that stops the save, with its message in `message`; null when none does.
    db::Field *refusedField(QString &message) const;
    void encodeChangedPassword();
    QString code() const;
    bool isOperator() const;

    // The value the password field was last encoded to, so a save tried again
    // after a failed post does not encode the encoded text.
    QString m_encodedPassword;
};

} // namespace vestra
