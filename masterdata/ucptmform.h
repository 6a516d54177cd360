#pragma once
#include "framework/ufrmbase.h"

class QPushButton;
class QWidget;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBButtonEdit;
class DBGrid;
class DBLookupComboBox;
class DBTextEdit;
}

namespace vestra {

// The stock-row entry of the barcode list (商品条码设置): adds stock rows
// (cpkc) for a warehouse, product, size and colour with their barcode and
// opening quantity. Rows are posted into the window and written together by
// 保存: new rows inserted, changed rows updated by their stock key. A new
// row's stock quantity is its opening quantity; the opening quantity can be
// typed only while a row is being added. A refused write (such as a stock
// row that exists already) is shown and every row stays in the window.
// Rows posted and not saved are dropped when the window closes.
//
// Components: BtnFirst, BtnPrior, BtnNext, BtnLast, BtnSearch 查询 (no
// action), BtnAppend 新增, BtnEdit 修改, BtnDelete 删除 (hidden), BtnSave
// 保存, btnCancel 取消, BtnExit 退出; the entry panel pnlEntry with edtItem
// 商品编码 (product picker on its button), edtPm 商品名称, edtCplbmc 品牌,
// edtCsmc 供应商, cbYs 颜色, cbCm 尺码, edtTm 条码, cbCk 仓库, edtQty
// 库存数量; DBGrid1 over CPTMData / CPTMDs (batch mode).
class TCPTMForm : public TfrmBase {
    Q_OBJECT
public:
    explicit TCPTMForm(QWidget *parent = nullptr);
    ~TCPTMForm() override;

    void BtnAppendClick();
    void BtnEditClick();
    // Posts the row being edited and writes every pending row.
    void BtnSaveClick();
    void btnCancelClick();
    // The product picker for the product code.
    void ItemButtonClick();

    QPushButton *BtnFirst = nullptr;
    QPushButton *BtnPrior = nullptr;
    QPushButton *BtnNext = nullptr;
    QPushButton *BtnLast = nullptr;
    QPushButton *BtnSearch = nullptr;
    QPushButton *BtnAppend = nullptr;
    QPushButton *BtnEdit = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *BtnExit = nullptr;

    QWidget *pnlEntry = nullptr;
    widgets::DBButtonEdit *edtItem = nullptr;
    widgets::DBTextEdit *edtPm = nullptr;
    widgets::DBTextEdit *edtCplbmc = nullptr;
    widgets::DBTextEdit *edtCsmc = nullptr;
    widgets::DBLookupComboBox *cbYs = nullptr;
    widgets::DBLookupComboBox *cbCm = nullptr;
    widgets::DBTextEdit *edtTm = nullptr;
    widgets::DBLookupComboBox *cbCk = nullptr;
    widgets::DBTextEdit *edtQty = nullptr;

    widgets::DBGrid *DBGrid1 = nullptr;
    db::DataSet *CPTMData = nullptr;
    db::DataSource *CPTMDs = nullptr;

protected:
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;

private:
    void buildToolBar();
    void buildEntryPanel();
    void buildGrid();
    void defineFields();
    void openRows();
    void UpdateButtons();
    // Refuses (after saying which) a row whose warehouse, product, size and
    // colour another stock row has already.
    void refuseSecondStockRow();
    // A barcode another product, size or colour carries (stored or typed here) is refused.
    void refuseTakenBarcode();
};

} // namespace vestra
