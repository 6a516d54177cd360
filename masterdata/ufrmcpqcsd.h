#pragma once
#include "framework/ufrmbase.h"
#include "platform/db/decimal.h"
#include <QString>
#include <memory>

class QLabel;
class QPushButton;

namespace vestra::db {
struct Bookmark;
class DataSet;
class DataSource;
class Field;
class Transaction;
}
namespace vestra::widgets {
class DBGrid;
class DBGridColumn;
class DBTextEdit;
}

namespace vestra {

// Whether the product in that size and colour occurs in a line of any
// document (receipt, transfer, sales, stocktaking, adjustment), whatever the
// warehouse: from then on its opening quantities are fixed. One existence
// test on the shared connection.
bool OpeningStockUsed(const QString &item, const QString &cmdh, const QString &ysdh);

// "本产品相应的颜色尺码已被使用不能再更改期初数据！"
QString OpeningStockUsedMessage();
// The question before a negative opening quantity is taken.
QString NegativeOpeningMessage(const db::Decimal &quantity);

// Opening stock of one product (货品期初设定): its stock rows per warehouse,
// size and colour, with the opening quantity from which the stock quantity
// is set. Rows are written one by one as they are posted; the list is then
// read again. Warehouse, colour and size are typed by name (turned into their
// codes through the lookup module) or picked with the cell's button. An
// existing row's opening quantity may change only while no document line
// uses the product in that size and colour. Changing the size or colour of
// an existing row that carries a barcode asks first (the barcode then
// stands for the new size or colour); No keeps the old one.
//
//   Tfrmcpqcsd::ShowOpeningStock(item, sizeGroup, colourGroup);
//
// Components: lblItem / edtItem (product code), lblPm / edtPm (name), both
// captioned from the dictionary; DBGrid1 over ADOCPKC / DSCPKC with the
// columns ckmc, ysmc, cmmc (picker buttons), qckcsl, cksl (read-only), bz and
// footer sums of the two quantities; BtnAddRow (增行) appends a row. In the
// grid Enter moves to the next cell, Down on the last row or Insert appends
// a row, Escape cancels the edit.
class Tfrmcpqcsd : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmcpqcsd(QWidget *parent = nullptr);
    ~Tfrmcpqcsd() override;

    // Creates the window for the product, runs it modally and frees it.
    static void ShowOpeningStock(const QString &item, const QString &sizeGroup, const QString &colourGroup);

    // Opens the stock rows of the product and remembers the product and its
    // groups (which do not restrict what can be chosen).
    void SetupProduct(const QString &item, const QString &sizeGroup, const QString &colourGroup);
    QString Item() const { return m_item; }
    QString SizeGroup() const { return m_sizeGroup; }
    QString ColourGroup() const { return m_colourGroup; }

    // The picker of a warehouse, colour or size column: the general search
    // dialog; a confirmed pick sets the code and the name of the row.
    void PickerButtonClick(widgets::DBGridColumn *column);
    // Appends a row (posting the one being edited first).
    void AppendRow();

    QLabel *lblItem = nullptr;
    QLabel *lblPm = nullptr;
    widgets::DBTextEdit *edtItem = nullptr;
    widgets::DBTextEdit *edtPm = nullptr;
    widgets::DBGrid *DBGrid1 = nullptr;
    QPushButton *BtnAddRow = nullptr;
    db::DataSet *ADOCPKC = nullptr;
    db::DataSource *DSCPKC = nullptr;

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;

private:
    void buildContent();
    void defineFields();
    void newRecord();
    void checkRow();
    bool isUntouchedNewRow() const;
    void reopenOnPostedRow();
    void nameTyped(db::Field &nameField, const QVariant &name);
    void openingChanging(db::Field &field, const QVariant &value);
    // The question before the size or colour of the current row becomes the
    // code (named so), when the row is stored and has a barcode; empty when
    // there is nothing to ask.
    QString barcodeQuestion(const QString &nameField, const QString &code, const QString &name) const;
    // Back on the row (editing) after a question; false when it is gone.
    bool backToRow(const db::Bookmark &row);
    // Sets the code and the name of a name column of the current row.
    void setCodeAndName(const QString &nameField, const QString &code, const QString &name);
    void moveToNextCell();

    QString m_item;
    // The unit a row's write runs in, from the product check before it to
    // the end of the write, so a rename on another workstation waits.
    std::unique_ptr<db::Transaction> m_postUnit;
    QString m_sizeGroup;
    QString m_colourGroup;
    // Set while a picker writes a name, which then needs no look-up.
    bool m_settingName = false;
    bool m_fieldsDefined = false;
    bool m_negativeConfirmed = false; // a negative quantity was let through
};

} // namespace vestra
