#pragma once
#include "framework/ufrmorderquery.h"

class QCheckBox;
class QLineEdit;

namespace vestra {

// The goods movement query (产品进出查询): the lines of sales, receipts,
// transfers and adjustments in a date range as one movement list, each with
// its date, product, quantity, price, warehouse (a transfer reads "issuing
// -到- receiving"), kind and document number. Every line is listed, also two
// equal lines of one document.
//
// Each search also rewrites the report definition 产品进出报表 with the
// movement list, and sets the print filter to the conditions.
//
// Components: DateKS, DateZZ, edtCK1/edtCK2 (warehouse names), edtHH1/edtHH2
// (products), edtlb1/edtlb2 (category names, codes remembered), chkCH 销售,
// chkRK 入库, chkDB 调拨, ChkTZ 调整, btnecceporttoexcel "导出到EXCEL".
class Tfrmcxgn : public Tfrmorderquery {
    Q_OBJECT
public:
    explicit Tfrmcxgn(QWidget *parent = nullptr);
    ~Tfrmcxgn() override;

    QLineEdit *DateKS = nullptr;
    QLineEdit *DateZZ = nullptr;
    QLineEdit *edtCK1 = nullptr;
    QLineEdit *edtCK2 = nullptr;
    QLineEdit *edtHH1 = nullptr;
    QLineEdit *edtHH2 = nullptr;
    QLineEdit *edtlb1 = nullptr;
    QLineEdit *edtlb2 = nullptr;
    QCheckBox *chkCH = nullptr;
    QCheckBox *chkRK = nullptr;
    QCheckBox *chkDB = nullptr;
    QCheckBox *ChkTZ = nullptr;
    QPushButton *btnecceporttoexcel = nullptr;
    QString CategoryCode1, CategoryCode2;

    void BtnSearchClick() override;
    void ExportClick();

    // The movement list of the ticked kinds, in the order sales, receipts,
    // transfers, adjustments; empty when none is ticked.
    QString MovementUnion() const;
};

} // namespace vestra
