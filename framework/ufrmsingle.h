#pragma once
#include "common/userright.h"
#include "framework/ufrmbase.h"
#include "platform/db/dataset.h"
#include <QString>
#include <memory>

class QToolBar;
class QToolButton;
class QKeyEvent;

namespace vestra::db {
class DataSource;
class Field;
}

namespace vestra {

// The editing window for one table: a toolbar of record commands over the
// main dataset MastData, with browse, add, modify, save, cancel, delete,
// audit, search and print. It enforces the user's rights on the window (the
// yhqxb row of its form number), refuses to change audited or closed records
// (checkflag 2 or 3), numbers new records, and wraps every save and delete in
// a transaction on the shared connection.
//
// How a descendant is written:
//
//   class Tfrmys : public TfrmSingle {
//   public:
//       explicit Tfrmys(QWidget *parent = nullptr) : TfrmSingle(QStringLiteral("frmys"), parent)
//       {
//           setWindowTitle(QStringLiteral("颜色"));
//           MastData->setSql(QStringLiteral("select * from ys"));
//           OrdQuery->setSql(QStringLiteral("select dh,mc,bz,flag from ys"));
//           auto *layout = new QGridLayout(contentArea());   // editors, labels, grid
//           ...                                               // bound to MastDs
//       }
//   protected:
//       void FormCreate() override { /* before opening */ TfrmSingle::FormCreate(); /* after */ }
//   };
//
// The constructor takes the form number (the window's component name, which
// is also the rights' form number), sets the statements of MastData and
// OrdQuery and puts its controls into contentArea() (which has no layout of
// its own). Everything data-related happens in FormCreate, after the
// constructor: rights are read, captions applied, MastData opened on its last
// record, labels captioned, buttons enabled. A descendant that overrides
// FormCreate calls the base.
//
// Every toolbar button runs its virtual click handler (BtnSaveClick, …); a
// descendant may override a handler and call the base one. The Alt shortcuts
// (Alt+A add, C cancel, D delete, E modify, F search, S save, Q close, arrows
// move) act exactly as a click of their button and only while that button is
// enabled, so they respect the rights and the state.
class TfrmSingle : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSingle(const QString &formName = QStringLiteral("frmSingle"), QWidget *parent = nullptr);
    ~TfrmSingle() override;

    // --- Named components (objectName as the member name)
    QToolBar *ToolBar1 = nullptr;
    QToolButton *BtnFirst = nullptr;
    QToolButton *BtnPrior = nullptr;
    QToolButton *BtnNext = nullptr;
    QToolButton *BtnLast = nullptr;
    QToolButton *BtnSearch = nullptr;
    QToolButton *BtnAppend = nullptr;
    QToolButton *BtnEdit = nullptr;
    QToolButton *BtnDelete = nullptr;
    QToolButton *BtnSave = nullptr;
    QToolButton *btnCancel = nullptr;
    QToolButton *BtnCheck = nullptr;
    QToolButton *btnPriview = nullptr; // no action here; descendants connect one
    QToolButton *BtnPrint = nullptr;
    QToolButton *BtnExit = nullptr;

    // The main dataset on DMPublic's ADCNN: filter "flag = 1" active,
    // optimistic locking (each post writes at once). Its afterOpen and
    // onPostError belong to the window: override MastDataAfterOpen and
    // MastDataPostError instead. Descendants may use its other events.
    db::DataSet *MastData = nullptr;
    // On MastData; auto-edit off (typing does not start editing).
    db::DataSource *MastDs = nullptr;
    // The statement offered to the search dialog (filter "flag = 1").
    db::DataSet *OrdQuery = nullptr;

    // The area under the toolbar where the descendant puts its controls.
    QWidget *contentArea() const { return m_content; }

    // --- Window fields
    // Position of MastData before the last add or modify; cancel returns there.
    db::Bookmark SavedBookmark;
    // Key field of MastData used for numbering and for locating a search
    // result; empty for most single-table windows.
    QString KeyFieldName;
    // "ADD" after the add button, "EDT" after the modify button.
    QString EditMode;
    // The user's rights on this window, read in FormCreate (null before it,
    // and after FormClose).
    std::unique_ptr<TUserRight> Rights;

    // --- Virtual operations
    // Audits (checkflag 1 -> 2) or un-audits (2 -> 1) the current record in a
    // transaction; closed records (3) are refused.
    virtual void CheckRecord();
    // Search dialog over OrdQuery's statement; locates the chosen row's first
    // column in MastData on KeyFieldName.
    virtual void SearchRecord();
    // Appends a record and pre-fills key, Flag and checkflag.
    virtual void AppendRecord();
    // Starts modifying the current record unless it is audited or closed.
    virtual void EditRecord();
    // Drops the pending changes and returns to SavedBookmark.
    virtual void CancelRecord();
    // Asks, then deletes the current record in a transaction.
    virtual void DeleteRecord();
    // Writes the record (and Detaildata) in one transaction. On an error the
    // transaction is rolled back, the error shown, and the record stays in
    // its editing state.
    virtual void SaveRecord();
    // Nothing in the base; answers whether MastData is empty.
    virtual bool PrintRecord();
    // Whether the window has a printout. Without one, 预览 and 打印 are not
    // shown (a window that prints overrides this and PrintRecord).
    virtual bool HasPrintout() const { return false; }
    // Runs before the save transaction; throw to stop the save.
    virtual void CheckBeforeSave();
    // Runs inside the save transaction before the data is written.
    virtual void SaveInTransaction();
    // Runs inside the delete transaction before the record is deleted.
    virtual void BeforeDeleteRecord();
    // Enables and captions the buttons from the state of MastData and the rights.
    virtual void UpdateButtons(QObject *sender = nullptr);
    // The next document number: "yyyymmdd" + 4-digit serial of the date (the
    // server's date while adding, else the record's djrq; with a prefix, its
    // first eight characters). Empty without KeyFieldName.
    virtual QString NewDocumentNo(const QString &prefix = {});
    // The next numeric code of KeyFieldName: "000001" on an empty table,
    // otherwise the largest plus one ("2" after "000001"); empty when the
    // largest is not a number or there is no KeyFieldName.
    virtual QString NewCode();

protected:
    // Shows or hides a button of the tool bar (through its action).
    void setToolButtonShown(QWidget *button, bool shown);

    // --- Event handlers (descendants may override and call the base)
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose() override;
    // The Alt shortcuts; true when the key was one of them. The window sees
    // keys before its controls, and the press of a shortcut key never reaches
    // an editor or a menu.
    virtual bool FormKeyUp(QKeyEvent *event);
    // Runs every time MastData opens, before the labels are captioned at
    // start-up: the place to give fields labels of the window's own.
    virtual void MastDataAfterOpen();
    // A duplicate primary key on post: a document number is moved to the
    // next number of its day and written again; any other key shows
    // DuplicateKeyMessage and the record stays in editing.
    virtual void MastDataPostError(const db::DatabaseError &error, db::PostErrorAction &action);
    virtual void MastDsDataChange(db::Field *field);

    virtual void BtnFirstClick();
    virtual void BtnPriorClick();
    virtual void BtnNextClick();
    virtual void BtnLastClick();
    virtual void BtnSearchClick();
    virtual void BtnAppendClick();
    virtual void BtnEditClick();
    virtual void BtnDeleteClick();
    virtual void BtnSaveClick();
    virtual void btnCancelClick();
    virtual void BtnCheckClick();
    virtual void BtnPrintClick();
    virtual void BtnExitClick();

    // Shown when a new record's key (a code the user typed) already exists.
    virtual QString DuplicateKeyMessage() const;

    // True for the document editors: a new record is numbered with
    // NewDocumentNo rather than NewCode, and a duplicate key on save is
    // renumbered to the next number of its day.
    virtual bool numbersDocuments() const { return false; }

    // The batch dataset of the lines, named "Detaildata", or null.
    db::DataSet *detailData() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *addButton(const QString &name, const QString &caption, const QString &icon,
                           const QString &hint, void (TfrmSingle::*handler)());
    void buildToolBar();
    QToolButton *shortcutButton(const QKeyEvent *event) const;
    void captionLabels();
    bool isEditing() const;
    int currentCheckFlag() const;
    void setKeyReadOnly(bool readOnly);

    QWidget *m_content = nullptr;
};

} // namespace vestra
