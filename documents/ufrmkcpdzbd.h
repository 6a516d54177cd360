#pragma once
#include "documents/stocktakingform.h"

namespace vestra {

// The stocktaking preparation (盘点准备单): fills a stocktaking's lines with
// the book quantities kcsl of one warehouse, from the current stock or from
// the latest month-end closing of the warehouse, restricted through the
// product filter. The imports only change the window's lines; the save
// writes them.
class TfrmKCPDZBD : public StocktakingForm {
    Q_OBJECT
public:
    explicit TfrmKCPDZBD(QWidget *parent = nullptr);

    QPushButton *BtnIMPort = nullptr; // 导入选中仓库货品帐面数据
    QPushButton *BtnDRCHSJ = nullptr; // 导入选中仓库货品月结数据

    // The book stock (closingData false: cpkc.cksl; true: cpykc.qmkcsl of
    // the warehouse's latest closed month) through the product filter.
    void ImportBookStock(bool closingData);

    void UpdateButtons(QObject *sender = nullptr) override;

    // Lines typed by hand take the code as typed: no prices to default, and
    // a code that is no product does not open the product picker.
    void ProductChosen(db::Field &field) override { Q_UNUSED(field); }

protected:
    // The lines of this window need no product checks.
    void CheckLine() override {}
};

} // namespace vestra
