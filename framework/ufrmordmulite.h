#pragma once
#include "framework/ufrmmulite.h"
#include "platform/db/decimal.h"
#include <memory>

namespace vestra::db {
class Field;
}
namespace vestra::widgets {
class DBGridColumn;
}

namespace vestra {

struct DocumentStockContext;

// The document window (订单基类) every business document derives from: the
// master-detail editor with line numbering, the checks of a line and of the
// header, lines from the pickers and from scanned barcodes, default prices
// of a chosen product, price and amount arithmetic, the closed-period check,
// renumbering when another workstation took the number, and the document's
// stock effect, applied inside the save's and the delete's unit of work.
//
// A save is one unit of work: the stock effect, the lines and the header
// are written together or not at all. A failed save shows why (a duplicate
// line as "从表数据重复，请先调整后保存！", anything else with the
// database's text) and keeps the document in editing with the user's changes.
//
// Descendants name their tables through the statements of MastData and
// Detaildata, add their line columns (the product column "item" and the
// quantity column "sl" get their picker buttons here) and override the hooks
// (ProductPickerSql, ProductPickerCondition, RefreshWarehouse, …).
class TfrmOrdMulite : public TfrmMulite {
    Q_OBJECT
public:
    explicit TfrmOrdMulite(const QString &formName = QStringLiteral("frmOrdMulite"), QWidget *parent = nullptr);
    ~TfrmOrdMulite() override;

    // --- Window fields
    // The lines as last read from the database (cloned when the lines are
    // read; empty for a new document).
    std::unique_ptr<db::DataSet> SavedLines;
    // The header's warehouse; the pickers and the barcode entry look there.
    QString CurrentWarehouse;
    // The line field whose change is being worked out (guards RecalcLine).
    QString RecalcField;
    // "ADD", "EDT" or "DEL": the last of 新增, 修改, 删除.
    QString DocumentMode;
    // The header's warehouses as last read from the database.
    QString SavedWarehouse, SavedWarehouse2;

    // --- Operations
    // Adds or updates lines from the rows ticked in the last picker
    // (PickResult: item, cmdh, ysdh, tm, selqty). The picked quantity
    // replaces a line's quantity.
    virtual void AddPickedLines();
    // The same for a pick result whose columns are named by their captions.
    virtual void AddPickedLinesByCaption();
    // The stock-row picker of the product column.
    virtual void PickProducts();
    // The size-and-colour picker of the quantity column.
    virtual void PickSizesColours();
    // CurrentWarehouse := the header's ckdh (where the header has one).
    virtual void RefreshWarehouse();
    // Default prices of a newly chosen product (ApplyProductPrices); a code
    // that is no product opens the product picker.
    virtual void ProductChosen(db::Field &field);
    // The line's prices from the product's row (cbj, lsj, zk and the selling
    // price xsj): zk, lsj, dj := xsj and cbj for sales, transfers and
    // adjustments.
    virtual void ApplyProductPrices(const db::DataSet &product);
    // Price and amount arithmetic of a line (two places, halves to even).
    virtual void RecalcLine(db::Field &field);
    // Statement of the product picker's category tree; empty: the default.
    virtual QString ProductPickerSql();
    // Condition of the product picker's statement; empty in the base.
    virtual QString ProductPickerCondition();
    // The document's stock effect (a save: reverse false; a delete: true).
    virtual void PostDocumentStock(bool reverseSavedOnly);
    // Adds a line from a scanned barcode; true when it was used or empty.
    virtual bool BarcodeEntry(const QString &barcode);
    virtual void PostStockIn(const QString &warehouse, bool reverse);
    virtual void PostStockOut(const QString &warehouse, bool reverse);

    // The statement of the product picker: the category tree, with the
    // condition (when there is one) before its ORDER BY.
    QString ProductPickerStatement();
    // The warehouse whose closing dates a save is checked against.
    virtual QString ClosingWarehouse() const;
    // Whether the month-end costing and closing close the months this
    // document is dated in (every goods document; not the closing runs).
    virtual bool ClosedByMonthEnd() const { return true; }
    // The header's warehouse column for the stock ("ckdh"; the transfer's "ckdh1").
    virtual QString WarehouseField() const { return QStringLiteral("ckdh"); }

    void AppendRecord() override;
    void DeleteRecord() override;
    void SaveRecord() override;
    void UpdateButtons(QObject *sender = nullptr) override;

protected:
    void FormCreate() override;
    void CheckBeforeSave() override;
    void SaveInTransaction() override;
    void BeforeDeleteRecord() override;
    void DetaildataAfterOpen() override;

    void BtnAppendClick() override;
    void BtnEditClick() override;
    void BtnDeleteClick() override;
    void BtnSaveClick() override;

    // Before the save's unit of work: questions of the document (the sales
    // window's negative-stock warning). false stops the save.
    virtual bool ConfirmSave() { return true; }
    // The checks of a line before it is stored (throws Abort after the message).
    virtual void CheckLine();
    // The checks of the header before it is stored (throws Abort after the
    // message).
    virtual void CheckHeader();
    // The header fields a document is not saved without: the columns its
    // table requires, the number, the date, the warehouses and the partner
    // where the header has them. The first one left empty is refused with
    // "<label>不能为空！" and the focus goes to its box; false then.
    bool CheckRequiredHeader();
    // The stock context of the document as it is about to be saved.
    DocumentStockContext StockContext() const;
    // The button of a line column (product: PickProducts, quantity: PickSizesColours).
    virtual void DetailButtonClicked(widgets::DBGridColumn *column);

    // Moves to the line of item, size and colour, or appends one; the line
    // is in editing afterwards.
    void locateOrAppendLine(const QString &item, const QString &cmdh, const QString &ysdh);
    // Sets a line field, writable for the moment when it is read-only.
    static void setLineField(db::Field *field, const QVariant &value);
    bool hasLineField(const QString &name) const;
    // The document's line table and its number column.
    QString lineTable() const;
    QString numberColumn() const;
    QString documentNo() const;
    // The preview of the current document through the report of that key,
    // filtered on its number (PrintWhere), with the user's print rights.
    // Answers whether the window was empty, as PrintRecord does.
    bool PreviewDocument(const QString &reportKey);
    // Closing check; shows the refusal and returns false when the date is closed.
    bool CheckClosedPeriod();
    // The header's date, and its date as last read from the database (a
    // modified document; invalid otherwise).
    QDate documentDate() const;
    QDate savedDocumentDate() const;
    // Refuses (forms::Refusal) a document dated, or last saved, in a costed
    // or closed month; inside the unit of work it waits for a run in progress.
    void CheckMonthOpen(bool inUnit) const;
    // Renumbers the lines 1, 2, 3 … in their current order.
    void RenumberLines();

private:
    void wireLineFields();
    void cloneSavedLines();
    void saveDocument();
    bool m_saving = false;
    bool m_picking = false; // the product picker is open
};

// Rounds a money value to two places, halves to the even neighbour.
db::Decimal RoundMoney(db::Decimal value);

} // namespace vestra
