#pragma once
#include "platform/db/decimal.h"
#include <QFrame>
#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vestra {

class TfrmOrdMulite;

// The counter panel of the sales window: the amount due in large type, the
// whole-bill discount, the cash tendered and the change, worked from the
// keyboard (F6 barcode, F7 discount, F8 cash, F12 check out; Tab walks
// barcode, discount, cash, 结账).
//
// The whole-bill discount is a percentage taken on every line that has a
// retail price and is no gift: the line's own discount (zk, percent of the
// retail price) times the bill's, so 95 on a line at 80 gives 76. Price and
// amount follow by the line arithmetic, rounded as a typed discount is, and
// the amount due is the sum of the rounded lines. A second bill discount
// replaces the first (never compounds); a line whose discount or price the
// clerk changed after it takes the bill's discount on what was typed.
//
// Checking out saves the sale; the cash must cover the amount due (no cash
// typed: paid exactly). A saved sale is announced with its number and the
// change, in the panel and in the main window's status bar; after a new
// sale the next one starts with the focus in the barcode box.
class SaleCounter : public QFrame {
    Q_OBJECT
public:
    SaleCounter(TfrmOrdMulite *window, QLineEdit *barcodeBox, QWidget *parent);

    QLabel *lblDue = nullptr;         // 应收
    QLineEdit *edtDiscount = nullptr; // 整单折扣 (%)
    QLineEdit *edtCash = nullptr;     // 实收
    QLabel *lblChange = nullptr;      // 找零
    QPushButton *btnCheckout = nullptr;
    QLabel *lblStatus = nullptr; // the last saved sale

    // The sum of the lines' amounts.
    db::Decimal amountDue() const;
    // Applies the discount typed in edtDiscount to every line.
    void ApplyDiscount();
    // Saves the sale against the cash tendered; a new sale then starts the next.
    void Checkout();
    // Announces the saved document (its number, and the change when cash was taken).
    void Saved(const QString &number);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void showStatus(const QString &text);
    // The cash typed; nothing when the box is empty. Refuses text that is no amount.
    std::optional<db::Decimal> tendered() const;
    bool editing() const;

    TfrmOrdMulite *m_window;
    QLineEdit *m_barcodeBox;
    // Per line (its record): the discount before the bill's, and the one
    // the bill's discount gave it. Forgotten when the sale is left.
    struct BillDiscounted {
        db::Decimal own, given;
    };
    QHash<std::uint32_t, BillDiscounted> m_discounted;
};

} // namespace vestra
