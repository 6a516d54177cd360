#pragma once
#include "framework/ufrmsingle.h"

class QLabel;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// The master-detail editor: the header in MastData, its lines in Detaildata,
// read per header through parameters named after the header's columns (the
// first is the header's key, e.g. ":rkdh"), and written together with the
// header in one unit of work.
//
// A descendant sets the statements in its constructor, puts its header
// controls into headerArea() and its line columns into DetailGridDBTableView1:
//
//   MastData->setSql("select *,'' as tm from rkdzb");
//   Detaildata->setSql("select * from rkdcb D where D.rkdh=:rkdh order by xh");
//   auto *layout = new QGridLayout(headerArea());   // header editors
//   DetailGridDBTableView1->addColumn("xh"); …      // line columns
//
// While a header is being added or modified the lines can be edited (增行
// appends, 删行 deletes, typing edits the cell); otherwise they are read-only.
// Enter in the line grid moves to the next editable cell, at the end of a
// line to the next line, and after the last line starts a new one, so a
// clerk can type lines without the mouse.
//
// 取消 and closing the window ask before they throw away a document the user
// has changed (是 discards, 否 keeps editing); a document left as it was
// started is let go without a question.
class TfrmMulite : public TfrmSingle {
    Q_OBJECT
public:
    explicit TfrmMulite(const QString &formName, QWidget *parent = nullptr);
    ~TfrmMulite() override;

    // The lines (batch: changes stay in the client until the save).
    db::DataSet *Detaildata = nullptr;
    db::DataSource *DetailDs = nullptr;
    // The frame at the bottom holding the line grid and the totals caption.
    QWidget *DetailGrid = nullptr;
    widgets::DBGrid *DetailGridDBTableView1 = nullptr;
    // "合计:" at the left of the grid's footer.
    QLabel *cxTxtHJ = nullptr;
    QToolButton *BtnAddRow = nullptr;
    QToolButton *BtnDelRow = nullptr;

    // Where the descendant puts its header controls (no layout of its own).
    QWidget *headerArea() const { return m_header; }

    // Posts a pending line and gives every line the header's key values
    // where they differ (a renumbered header carries its lines along).
    virtual void SyncLineKeys();
    // Appends a line when the lines are open.
    virtual void AddLine();
    // Deletes the current line when there is one.
    virtual void DeleteLine();

    void UpdateButtons(QObject *sender = nullptr) override;

    // Whether the document being added or modified differs from how it
    // stood when the user started it (with the window's defaults): a header
    // field changed, a line added, changed or deleted, or a cell being typed
    // in. What the header's text boxes show counts as typed.
    bool documentChanged();

protected:
    void FormCreate() override;
    // Asks before closing over a changed document; an unchanged one is
    // cancelled without a word.
    void FormCloseQuery(bool &canClose) override;
    // Asks before throwing away a changed document.
    void btnCancelClick() override;
    // Keeps "合计:" in the line grid's footer row.
    void FormResize() override;
    bool numbersDocuments() const override { return true; }
    // A clash of the header's number inside the save's unit of work is left
    // to the document save, which renumbers header and lines together.
    void MastDataPostError(const db::DatabaseError &error, db::PostErrorAction &action) override;

    virtual void BtnAddRowClick();
    virtual void BtnDelRowClick();
    // Runs every time the lines have been read.
    virtual void DetaildataAfterOpen() {}
    // Whether the lines may be edited now (the header is being edited).
    bool linesEditable() const;
    // Moves the line grid's current cell to the next editable cell (Enter).
    void moveToNextCell();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeTotalsCaption();
    // The header's values once 新增 or 修改 has done its work (defaults
    // included): what documentChanged compares with. Empty while browsing.
    void rememberStart();
    QWidget *m_header = nullptr;
    QVariantList m_startValues;
};

} // namespace vestra
