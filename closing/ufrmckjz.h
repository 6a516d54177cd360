#pragma once
#include "framework/ufrmordmulite.h"

namespace vestra::widgets {
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
class DBTextEdit;
}

namespace vestra {

// 结帐数据浏览: the closing runs as documents, every run shown (no use flag),
// its lines with the product, unit, colour and size names beside their codes,
// sorted by closing quantity, with footer sums of quantities and amounts.
//
// Storing a run closes (3) the warehouse's documents dated before the run's
// date, transfers for both their warehouses; deleting one reopens them (2).
// The states change in the unit of work that stores or deletes the run, so a
// refused or failed save or a cancelled delete changes nothing. A run has no
// stock effect.
class Tfrmckjz : public TfrmOrdMulite {
    Q_OBJECT
public:
    explicit Tfrmckjz(QWidget *parent = nullptr);
    ~Tfrmckjz() override;

    widgets::DBTextEdit *cxDBTextEdit1 = nullptr;             // jzdh
    widgets::DBDateEdit *cxDBDateEdit1 = nullptr;             // djrq
    widgets::DBLookupComboBox *cxDBLookupComboBox1 = nullptr; // ckdh
    widgets::DBMemo *cxDBMemo1 = nullptr;                     // bz

    // A closing run moves no goods: a costed month does not refuse it.
    bool ClosedByMonthEnd() const override { return false; }

protected:
    void FormCreate() override;
    void CheckBeforeSave() override;
    void SaveInTransaction() override;
    void BeforeDeleteRecord() override;

private:
    void buildHeader();
    void buildLines();
    // The header's warehouse and date as last stored.
    QString m_savedWarehouse;
    QDate m_savedDate;
};

} // namespace vestra
