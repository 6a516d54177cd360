#pragma once
#include "framework/ufrmordmulite.h"

namespace vestra::widgets {
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
class DBTextEdit;
}

namespace vestra {

// The stock adjustment (调整单): signed quantities that correct the stock of
// one warehouse, generated from a stocktaking or entered by hand. Saving and
// deleting change no stock; the audit button adds the lines to the stock
// (1 → 2) and takes them back (2 → 1), the state change and the stock in
// one unit of work, so an adjustment is never audited without its stock
// effect nor posted twice by two workstations clicking at once.
class TfrmKCTZD : public TfrmOrdMulite {
    Q_OBJECT
public:
    explicit TfrmKCTZD(QWidget *parent = nullptr);

    widgets::DBTextEdit *cxDBTextEdit1 = nullptr;             // tzdh
    widgets::DBLookupComboBox *cxDBLookupComboBox1 = nullptr; // ckdh
    widgets::DBDateEdit *cxDBDateEdit1 = nullptr;             // djrq
    widgets::DBTextEdit *cxDBTextEdit2 = nullptr;             // pddh
    widgets::DBMemo *cxDBMemo1 = nullptr;                     // bz

    // True while an audit-button click posts, false while it takes back.
    bool AuditPostFlag = false;

    // The audit button: posts (1 → 2) or takes back (2 → 1).
    void CheckRecord() override;
    bool PrintRecord() override;
    bool HasPrintout() const override { return true; }
    void UpdateButtons(QObject *sender = nullptr) override;

protected:
    void FormCreate() override;

private:
    void buildHeader();
    void buildLines();
};

} // namespace vestra
