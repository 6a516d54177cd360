#pragma once
#include "framework/ufrmbase.h"
#include "platform/db/dataset.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <memory>

class QLineEdit;
class QPushButton;

namespace vestra::db {
class Connection;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// --- Barcode rules, without the window -------------------------------------

// One barcode change of the list: the stock rows of a product, size and
// colour that carry the old barcode (NULL: none) get the new one (NULL or
// empty: cleared), in every warehouse.
struct BarcodeChange {
    QString item;
    QString cmdh;
    QString ysdh;
    QVariant oldBarcode;
    QVariant newBarcode;
};

// Writes the changes in one transaction (joining an open one). A change that
// finds no stock row any more (another workstation changed or removed it
// meanwhile) throws db::ConflictError; on any error nothing is written.
void WriteBarcodeChanges(db::Connection &connection, const QList<BarcodeChange> &changes);

// --- The barcode list -------------------------------------------------------

// The barcode list (条码维护窗口, frmTMManager): one row per product, size,
// colour and barcode of the stock table, whatever the warehouse. Barcodes are
// typed into the grid; a barcode another row or another stock row already
// carries is refused. 存盘 writes every change in one transaction to all
// stock rows of that product, size and colour; a failure is reported and the
// changes stay in the window. Closing with unsaved changes asks whether to
// save them (是), drop them (否) or stay (取消).
//
// The list shows its first rows at once and reads the rest as the grid
// scrolls or a search needs them, so it opens at once on millions of stock
// rows; only the rows on screen are formatted. The names of the products are
// read by code for the rows read, never the whole product table; sizes,
// colours, categories and suppliers are read again once when the window
// opens, so those added since the login show their names.
//
// Components: edtItem 商品型号 (upper case, product picker on its button;
// typing finds the first row with a field starting with the text), edtCplb
// 商品类型 (upper case, category picker on its button), BtnAddStock
// 增加商品条码, BtnQuery 查询, BtnCancel 取消[&C], BtnSave 存盘[&S], DBGrid1
// over TMData / TMDs (batch mode; only the barcode column is editable).
class TfrmTMManager : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmTMManager(QWidget *parent = nullptr);
    ~TfrmTMManager() override;

    // The window is placed by the frame, never from stored bounds.
    void ApplyBounds(const QString &) override {}

    // The statement 查询 runs for the boxes' product and category.
    QString ListSql() const;
    // Reopens the list for the boxes; unsaved changes are dropped.
    void BtnQueryClick();
    // Writes the changes; on success reports it and closes the window, on
    // failure reports the error and keeps the changes.
    void BtnSaveClick();
    // Drops the changes and closes.
    void BtnCancelClick();
    // The stock-row entry, modally; then 查询.
    void BtnAddStockClick();
    // The product picker for the product box.
    void ItemButtonClick();
    // The category picker for the category box.
    void CplbButtonClick();
    // Moves the list to the first row with a field starting with the text.
    void LocateText(const QString &text);

    // The changes typed and not yet written (rows set back to their barcode
    // as read are not changes).
    QList<BarcodeChange> PendingChanges() const;
    bool HasPendingChanges() const;
    // Writes PendingChanges in one transaction and forgets them; throws
    // db::DatabaseError (and keeps them) when the database refuses.
    void SaveChanges();

    QLineEdit *edtItem = nullptr;
    QLineEdit *edtCplb = nullptr;
    QPushButton *BtnAddStock = nullptr;
    QPushButton *BtnQuery = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnSave = nullptr;
    widgets::DBGrid *DBGrid1 = nullptr;
    db::DataSet *TMData = nullptr;
    db::DataSource *TMDs = nullptr;

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    void buildColumns();
    void defineFields();
    void openList(const QString &sql);
    void checkBarcode(db::Field &field, const QVariant &value);
    // Reads the product columns of the codes among the rows read that are
    // not known yet (all rows again after a reset of the list).
    void readProductsOfRows(bool fromFirstRow);
    void forgetProducts();
    bool someNameStartsWith(const db::Field &field, const QString &text) const;
    void rememberChange();
    void forgetChanges();

    // Changes by record: the row's values as read and the barcode now.
    QHash<std::uint32_t, BarcodeChange> m_changes;
    bool m_fieldsDefined = false;
    // Product name, category and supplier of the products in the rows read.
    db::DataSet *m_products = nullptr;
    QSet<QString> m_productCodes; // the codes asked for
    int m_rowsScanned = 0;
    std::unique_ptr<db::DataSetObserver> m_rowsWatcher;
};

} // namespace vestra
