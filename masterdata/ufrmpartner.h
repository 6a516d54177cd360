#pragma once
#include "framework/ufrmsingle.h"
#include <QHash>
#include <QString>

class QWidget;

namespace vestra::widgets {
class DBCheckBox;
class DBDateEdit;
class DBGrid;
class DBLookupComboBox;
class DBTextEdit;
}

namespace vestra {

// Stores what is typed in every data-aware editor of the window into its
// field, so that checks made before a post see it (the editor with the focus
// has not written its text yet).
void StoreTypedValues(QWidget *window);

// Makes the code field writable before a row is added and read-only before
// one is modified, so the code is typed once and never changed. Takes the
// dataset's beforeInsert and beforeEdit.
void KeepCodeOnceAdded(db::DataSet &data, const QString &codeField);

// What tells the customer window from the supplier window: both keep the
// table khcsda, told apart by khcsflag.
struct PartnerKind {
    QString formNo;    // frmkhda / frmcsda
    QString caption;   // the window's title
    QString codeField; // the alias of khcsdh in MastData: khdh / csdh
    QString kindFlag;  // khcsflag of the rows: "1" customers, "2" suppliers
    // The documents whose khcsdh stops a delete, and their name in the message.
    QString useTable;
    QString useTableCaption;
};

// The editor of customers or suppliers: a form of the partner's particulars
// over a read-only list of every partner of the kind (in use or not).
//
// Codes and texts are stored upper case. While a new partner is typed, the
// name and the short name fill each other when one of them is empty. A new
// code that the kind already holds is refused and the new row dropped; an
// empty name is refused with the row left open. A partner that documents
// refer to cannot be deleted. The same code may be used once as a customer
// and once as a supplier.
class TfrmPartner : public TfrmSingle {
    Q_OBJECT
public:
    TfrmPartner(const PartnerKind &kind, QWidget *parent = nullptr);

    const PartnerKind &kind() const { return m_kind; }

    // Whether a partner of this kind has the code.
    bool CodeExists(const QString &code) const;
    // The message that refuses deleting the code; empty when nothing refers to it.
    QString CodeUsage(const QString &code) const;

    // Partner codes are typed by the user: no code is proposed.
    QString NewCode() override;

    // The text editor of a field of MastData ("mc", "jc", …, or the code field), or null.
    widgets::DBTextEdit *editor(const QString &fieldName) const { return m_editors.value(fieldName); }

    // --- Named components
    widgets::DBTextEdit *edtCode = nullptr; // the code field (khdh / csdh)
    widgets::DBLookupComboBox *cbfktj = nullptr;
    widgets::DBTextEdit *edtywy = nullptr;   // hidden
    widgets::DBDateEdit *edtjdrq = nullptr;  // hidden
    widgets::DBCheckBox *chkflag = nullptr;  // hidden
    widgets::DBGrid *cxGrid1DBTableView1 = nullptr;

protected:
    // This window always opens at its designed place and size.
    void ApplyBounds(const QString &bounds) override { Q_UNUSED(bounds); }
    void FormCreate() override;
    void BtnSaveClick() override;
    void BtnDeleteClick() override;
    QString DuplicateKeyMessage() const override;

private:
    void buildContent();
    widgets::DBTextEdit *addEditor(const QString &fieldName);
    void copyNameWhileInserting(const QString &from, const QString &to);
    void lockList();

    PartnerKind m_kind;
    QHash<QString, widgets::DBTextEdit *> m_editors;
};

} // namespace vestra
