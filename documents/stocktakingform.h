#pragma once
#include "framework/documentparts.h"
#include "framework/ufrmordmulite.h"

class QProgressBar;
class QPushButton;

namespace vestra::widgets {
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
class DBTextEdit;
}

namespace vestra {

// What the two stocktaking windows (盘点准备单 and 盘点单) share: the
// document pdzbzb / pdzbcb with number, warehouse, date and remark; lines
// with the product's name, unit, colour, size and category; the progress
// bar at the bottom; and the refusal to modify or delete a stocktaking once
// its adjustment has been generated. Saving and deleting post no stock.
class StocktakingForm : public TfrmOrdMulite {
    Q_OBJECT
public:
    widgets::DBTextEdit *cxDBTextEdit1 = nullptr;             // pddh
    widgets::DBLookupComboBox *cxDBLookupComboBox1 = nullptr; // ckdh
    widgets::DBDateEdit *cxDBDateEdit1 = nullptr;             // djrq
    widgets::DBMemo *cxDBMemo1 = nullptr;                     // bz
    QProgressBar *ProgressBar1 = nullptr;

    void EditRecord() override;
    void DeleteRecord() override;
    // A typed product code that is no product opens the picker; lines added
    // in bulk (imports) skip the check.
    void ProductChosen(db::Field &field) override;

    // The adjustment generated from the current stocktaking, or empty.
    QString GeneratedAdjustmentNo() const;
    // Shows "当前盘点准备单数据已经生成了调整单%s，不能再修改！" and returns
    // true when the current stocktaking has an adjustment.
    bool RefusedForAdjustment();

protected:
    StocktakingForm(const QString &formName, bool counting, QWidget *parent);

    void FormCreate() override;
    // A button of the window's own, in the row under the header.
    QPushButton *addActionButton(const QString &name, const QString &caption);
    // The header (for the count window's barcode box).
    const DocumentHeader &header() const { return m_header; }
    // Appends or updates a line by its stock key, then stores it.
    db::Field *lineField(const char *name) const;
    // Runs work with the progress bar counting 0..total; keeps the window painted.
    void stepProgress(int done, int total);
    void resetProgress();
    // Sets while lines are added in bulk from stock rows, whose products
    // exist (no per-line product check or product query).
    bool BulkLines = false;
    void CheckLine() override;

private:
    void buildHeader(bool counting);
    void buildLines(bool counting);
    DocumentHeader m_header;
    QWidget *m_buttonRow = nullptr;
};

} // namespace vestra
