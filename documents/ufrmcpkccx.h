#pragma once
#include "framework/ufrmorderquery.h"

class QCheckBox;
class QLineEdit;

namespace vestra {

// The stock distribution query (产品库存查询): for every product, size and
// colour in the chosen warehouses, the quantity in each warehouse side by
// side (one column per warehouse, captioned with the name the warehouse had
// when its column was first shown), the total, the cost price and the stock
// value. Zero stock rows are left out unless 包含零库存 is ticked.
//
// The warehouse columns are summed in one pass over the stock rows, grouped
// per product, size and colour, rather than one sub-select per warehouse and
// row: the same rows, far fewer reads.
//
// Components: edthh1/edthh2 (products), cbedtck1/cbedtck2 (warehouse names,
// codes remembered), edtlb1/edtlb2 (category names, codes remembered),
// cxCheckBox1 "包含零库存", btnecceporttoexcel "导出到EXCEL".
class Tfrmcpkccx : public Tfrmorderquery {
    Q_OBJECT
public:
    explicit Tfrmcpkccx(QWidget *parent = nullptr);
    ~Tfrmcpkccx() override;

    QLineEdit *edthh1 = nullptr;
    QLineEdit *edthh2 = nullptr;
    QLineEdit *cbedtck1 = nullptr;
    QLineEdit *cbedtck2 = nullptr;
    QLineEdit *edtlb1 = nullptr;
    QLineEdit *edtlb2 = nullptr;
    QCheckBox *cxCheckBox1 = nullptr;
    QPushButton *btnecceporttoexcel = nullptr;
    // The codes behind the warehouse and category boxes.
    QString WarehouseCode1, WarehouseCode2, CategoryCode1, CategoryCode2;

    void BtnSearchClick() override;
    void BtnViewClick() override {}
    void BtnPrintClick() override {}
    void ExportClick();

    // The head statement and tail of a search with the current conditions
    // (warehouse dictionary rows are added as a side effect).
    void BuildStatement();
};

} // namespace vestra
