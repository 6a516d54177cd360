#pragma once
#include "framework/ufrmordmulite.h"

class QLineEdit;
class QPushButton;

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
class SaleCounter;

// The sales document (销售单): goods sold from one warehouse to one customer
// by one salesperson. Saving takes the lines out of the warehouse's stock;
// modifying or deleting gives the saved lines back first. Before the save
// the user is asked about every line whose stock already stands below zero
// (one statement for all lines); No writes nothing.
//
// A line keeps the retail price lsj, the discount zk (percent of lsj), the
// unit price dj, the amount je = sl × dj and the cost price cbj of the
// moment of sale; a new product brings its retail price, standard discount
// and cost, dj being the discounted retail price. A price typed or defaulted
// below the product's minimum selling price is warned about (never a price
// that follows from a discount or an amount). A gift line costs nothing and
// still leaves the stock. The same product, size and colour may stand on
// several lines.
//
// At the counter: the barcode box keeps the focus, every scan adds a line or
// one more piece, and Enter in the grid walks quantity, discount and price.
// A new sale starts with the user's defaults (SaleDefaults); the counter
// panel (SaleCounter) shows the amount due, takes a whole-bill discount and
// the cash, and checks out.
class Tfrmxsd : public TfrmOrdMulite {
    Q_OBJECT
public:
    explicit Tfrmxsd(QWidget *parent = nullptr);
    ~Tfrmxsd() override;

    widgets::DBTextEdit *cxDBTextEdit2 = nullptr;             // xsdh
    widgets::DBLookupComboBox *cxDBLookupComboBox1 = nullptr; // ckdh
    widgets::DBButtonEdit *cxDBButtonEdit2 = nullptr;         // khcsdh
    widgets::DBTextEdit *cxDBTextEdit3 = nullptr;             // khmc (customer name)
    widgets::DBDateEdit *cxDBDateEdit1 = nullptr;             // djrq
    widgets::DBLookupComboBox *cxDBLookupComboBox4 = nullptr; // xsfs
    widgets::DBLookupComboBox *cxDBLookupComboBox2 = nullptr; // fktj
    widgets::DBButtonEdit *cxDBButtonEdit1 = nullptr;         // ywymc (salesperson)
    widgets::DBMemo *cxDBMemo1 = nullptr;                     // bz
    QLineEdit *cxDBTextEdit4 = nullptr;                       // barcode entry (not stored)
    QPushButton *cxButton1 = nullptr;                         // 本单利润
    SaleCounter *counter() const { return m_counter; }

    // The customer search (客户资料); the chosen code goes into khcsdh.
    void CustomerPick();
    // Leaving the customer box: a code that is no customer's reopens the
    // pick. True when the code is a customer's (or empty).
    bool CheckCustomerCode();
    // The salesperson search (业条员资料); the chosen code goes into ywy.
    void SalespersonPick();
    // Enter in the barcode box.
    void BarcodeBoxEnter();
    // 本单利润: the profit dialog of the current document, while browsing.
    void ShowProfit();
    // The statement of the profit dialog for a sales number, captioned.
    static QString ProfitStatement(const QString &number);

    void RecalcLine(db::Field &field) override;
    void ApplyProductPrices(const db::DataSet &product) override;
    bool PrintRecord() override;
    bool HasPrintout() const override { return true; }
    void UpdateButtons(QObject *sender = nullptr) override;
    // A new sale gets the user's warehouse, the walk-in customer, cash and
    // the user as salesperson, where they exist (SaleDefaults).
    void AppendRecord() override;

protected:
    // A saved sale is announced with its number.
    void BtnSaveClick() override;
    // The negative-stock question, line by line in grid order, then the
    // sale's warnings (SaleWarnings): products taken below zero, and lines
    // below their lowest price.
    bool ConfirmSave() override;

private:
    bool ConfirmSaleWarnings();
    void buildHeader();
    void buildLines();
    void giftChanged(db::Field &flag);
    void warnBelowMinimumPrice();
    HeaderPickBox *m_customerBox = nullptr;
    HeaderPickBox *m_salespersonBox = nullptr;
    BarcodeBox *m_barcodeBox = nullptr;
    SaleCounter *m_counter = nullptr;
    bool m_quietPrice = false; // dj set by the window (new line, gift): no warning
};

} // namespace vestra
