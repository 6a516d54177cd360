#pragma once
#include "framework/stockposting.h"
#include "framework/ufrmbase.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// The stock check (检测库存): recomputes every stock quantity from its
// opening quantity and the documents (StockDiscrepancies), lists the stock
// rows whose cksl disagrees, and on request writes the recomputed quantity.
// Document lines whose key has no stock row, and rows whose cksl is NULL,
// are not listed.
//
// Writing is compare-and-set: a row is written only while its cksl still
// holds the quantity the check listed, so a sale saved after the check is
// never overwritten; such rows show up again in the check that follows.
//
// Components: LBCount (row count), BtnCheck "执行检测[&C]", BtnUpdate
// "更新差异[&U]", BtnExit "退出[&Q]", ProgressBar1, DBGridEh1 over AdoCheck.
class Tfrmcheckcpkc : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmcheckcpkc(QWidget *parent = nullptr);
    ~Tfrmcheckcpkc() override;

    QLabel *LBCount = nullptr;
    QPushButton *BtnCheck = nullptr;
    QPushButton *BtnUpdate = nullptr;
    QPushButton *BtnExit = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    widgets::DBGrid *DBGridEh1 = nullptr;
    db::DataSet *AdoCheck = nullptr;
    db::DataSource *DSCheck = nullptr;

    void BtnCheckClick();
    void BtnUpdateClick();

    // What the last completed check listed, in list order: the rows the
    // repair writes.
    const QList<StockDiscrepancy> &listedRows() const { return m_rows; }

protected:
    void FormCreate() override;

private:
    void runCheck();
    // Shows the rows (none by default) in the grid and their count.
    void fillList(const QList<StockDiscrepancy> &listed = {});

    QList<StockDiscrepancy> m_rows;
    bool m_checked = false;
};

} // namespace vestra
