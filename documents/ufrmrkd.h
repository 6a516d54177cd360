#pragma once
#include "framework/ufrmordmulite.h"

class QLabel;
class QLineEdit;

namespace vestra::widgets {
class DBButtonEdit;
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
class DBTextEdit;
}

namespace vestra {

class BarcodeBox;
class HeaderPickBox;

// The goods receipt (入库单): goods received into one warehouse from one
// supplier. Saving adds the lines to the warehouse's stock; modifying or
// deleting takes the saved lines back first.
//
// Lines come from the product picker, the size-and-colour matrix of the
// quantity button (a cell replaces the quantity of its line) and the barcode
// box, which finds the barcode in every warehouse, so goods new to the
// receiving warehouse can be scanned. The barcode box keeps the focus after
// a scan. A line's unit cost defaults to the product's cost price, 0.1 when
// that is 0.
class Tfrmrkd : public TfrmOrdMulite {
    Q_OBJECT
public:
    explicit Tfrmrkd(QWidget *parent = nullptr);
    ~Tfrmrkd() override;

    widgets::DBTextEdit *cxDBTextEdit2 = nullptr;        // rkdh
    widgets::DBDateEdit *cxDBDateEdit1 = nullptr;        // djrq
    widgets::DBLookupComboBox *cxDBLookupComboBox1 = nullptr; // ckdh
    widgets::DBButtonEdit *cxDBButtonEdit2 = nullptr;    // khcsdh
    widgets::DBTextEdit *cxDBTextEdit1 = nullptr;        // csmc (supplier name)
    widgets::DBLookupComboBox *cxDBLookupComboBox2 = nullptr; // fktj
    widgets::DBMemo *cxDBMemo1 = nullptr;                // bz
    QLineEdit *cxDBTextEdit3 = nullptr;                  // barcode entry (not stored)

    // The supplier search (厂商资料查询); the chosen code goes into khcsdh.
    void SupplierPick();
    // Leaving the supplier box: a code that is no supplier reopens the pick.
    // True when the code is a supplier's (or empty).
    bool CheckSupplierCode();
    // Enter in the barcode box.
    void BarcodeBoxEnter();
    // The size-and-colour matrix of the current line's product.
    void PickSizesColours() override;
    // dj := the product's cost price, 0.1 when that is 0.
    void ApplyProductPrices(const db::DataSet &product) override;
    bool PrintRecord() override;
    bool HasPrintout() const override { return true; }

    // The unit cost a receipt line takes from the product's cost price.
    static db::Decimal UnitCostOf(const QVariant &costPrice);

protected:
    void FormCreate() override;

private:
    void buildHeader();
    void buildLines();
    HeaderPickBox *m_supplierBox = nullptr;
    BarcodeBox *m_barcodeBox = nullptr;
};

} // namespace vestra
