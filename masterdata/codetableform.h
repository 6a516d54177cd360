#pragma once
#include "framework/ufrmsingle.h"
#include <QList>
#include <QString>

class QLabel;

namespace vestra::widgets {
class DBCheckBox;
class DBGrid;
class DBMemo;
class DBTextEdit;
}

namespace vestra {

// A select that finds a row still referring to a code, given as the
// parameter :code (it may occur more than once).
struct CodeUseCheck {
    QString statement;
    QString message; // shown when the select finds a row
};

// What tells one code-table window from another.
struct CodeTableDefinition {
    QString formNo;   // the window's component name and rights' form number
    QString caption;  // the window's title
    QString mastSql;  // MastData: the table with dh, mc, bz, flag, checkflag
    QString searchSql; // OrdQuery: the columns the search dialog offers
    QString duplicateMessage; // a new code that already exists
    QList<CodeUseCheck> useChecks; // run in order before a delete
    // The list cannot be used while a row is being added or modified.
    bool lockListWhileEditing = false;
};

// The message "<subject>己在<place>中使用，不能删除！" of an in-use check.
QString CodeInUseMessage(const QString &subject, const QString &place);

// The editor of one code table (units, colours, sizes, departments,
// warehouses, payment terms, sales methods): a code, a name and a remark
// above a read-only list of the rows in use (flag 1).
//
// Beyond the single-table editor it refuses a new code that exists already
// (in-use or not), refuses to delete a code that other data still refers to,
// and never changes the code of an existing row: the code is typed once,
// when the row is added. The search locates the chosen row by its code.
class TfrmCodeTable : public TfrmSingle {
    Q_OBJECT
public:
    TfrmCodeTable(const CodeTableDefinition &definition, QWidget *parent = nullptr);

    const CodeTableDefinition &definition() const { return m_definition; }

    // These windows always open at their designed place and size.
    void ApplyBounds(const QString &bounds) override { Q_UNUSED(bounds); }

    // The message of the first check that finds the code in use; empty when
    // nothing refers to it.
    QString CodeUsage(const QString &code) const;
    // Whether the table holds the code, in use or not.
    bool CodeExists(const QString &code) const;

    void AppendRecord() override;
    void EditRecord() override;

    // --- Named components
    QLabel *lbldh = nullptr;
    QLabel *lblmc = nullptr;
    QLabel *lblbz = nullptr;
    widgets::DBTextEdit *edtdh = nullptr;
    widgets::DBTextEdit *edtmc = nullptr;
    widgets::DBMemo *memobz = nullptr;
    widgets::DBCheckBox *chkflag = nullptr; // present, hidden
    widgets::DBGrid *cxGrid1DBTableView1 = nullptr;

protected:
    // Restores the list's column widths, as they were when the user last closed the window.
    void FormCreate() override;
    void BtnSaveClick() override;
    void BtnDeleteClick() override;
    void BtnSearchClick() override;
    QString DuplicateKeyMessage() const override;

private:
    void buildContent();
    void lockList();
    QString table() const;

    CodeTableDefinition m_definition;
};

} // namespace vestra
