#pragma once
#include "framework/ufrmordmulite.h"

class QLineEdit;

namespace vestra::widgets {
class DBDateEdit;
class DBLookupComboBox;
class DBMemo;
class DBTextEdit;
}

namespace vestra {

class BarcodeBox;

// The transfer (调拨单): goods moved from the issuing warehouse ckdh1 to the
// receiving warehouse ckdh2. Saving takes the lines out of ckdh1 and adds
// them to ckdh2; modifying gives the saved lines back to the warehouses
// they were saved on first, so changing either warehouse moves the effect.
// The pickers and the barcode box offer the stock of the issuing warehouse,
// and only its closing date limits the transfer's date. A line must move a
// quantity above zero, and the two warehouses must differ.
//
// Prices record the value of the goods moved, as on a sale: retail price,
// discount, unit price and amount follow each other.
class Tfrmdbd : public TfrmOrdMulite {
    Q_OBJECT
public:
    explicit Tfrmdbd(QWidget *parent = nullptr);
    ~Tfrmdbd() override;

    widgets::DBTextEdit *cxDBTextEdit2 = nullptr;             // dbdh
    widgets::DBLookupComboBox *cxDBLookupComboBox1 = nullptr; // ckdh1
    widgets::DBLookupComboBox *cxDBLookupComboBox2 = nullptr; // ckdh2
    widgets::DBDateEdit *cxDBDateEdit1 = nullptr;             // djrq (with 今天)
    widgets::DBMemo *cxDBMemo1 = nullptr;                     // dbyy
    widgets::DBMemo *cxDBMemo2 = nullptr;                     // bz
    QLineEdit *cxDBTextEdit3 = nullptr;                       // barcode entry (not stored)

    // Enter in the barcode box.
    void BarcodeBoxEnter();
    QString WarehouseField() const override { return QStringLiteral("ckdh1"); }
    bool PrintRecord() override;
    bool HasPrintout() const override { return true; }

protected:
    void BtnSaveClick() override;
    void CheckLine() override;

private:
    void buildHeader();
    void buildLines();
    BarcodeBox *m_barcodeBox = nullptr;
};

} // namespace vestra
