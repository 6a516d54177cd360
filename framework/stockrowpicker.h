#pragma once
#include "framework/ufrmpicker.h"
#include <QString>
#include <QStringList>

class QLineEdit;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

class PickFilter;

// The rules of the stock-row pickers' lists (selflag: ticked, selqty: the
// quantity chosen), all in memory: ticking a row whose quantity is 0 sets it
// to 1, unticking sets 0; posting a row with a non-zero quantity ticks it,
// with 0 unticks it. Call once the fields exist.
void InstallPickRules(db::DataSet &rows);
// The fields the search box of a stock-row list looks in: barcode,
// product code and name, size and colour names.
QStringList StockRowSearchFields();
// Ticks the current row of a stock-row list (its quantity becomes 1) and
// posts it; with always false only when no row in view is ticked yet.
void TakeStockRow(db::DataSet &rows, bool always);

// What the stock-row pickers (产品库存资料) share: the stock rows (cpkc) in
// CpkcData / CpkcDs, kept in memory with the rules above (nothing is ever
// written back), only the tick and the chosen quantity editable, with the
// names of product, unit, size, colour (and warehouse, when listed) looked
// up; the search box edtSearch over them (Enter ticks the first row found
// and confirms, Down moves into the list); the list DBGrid1 (Enter confirms,
// with the current row when none is ticked). On closing, PickResult is the
// list filtered to the ticked rows ("selflag=True": warehouse, product,
// size, colour, barcode and the chosen quantity selqty) and PickConfirmed
// tells whether 确定 closed it.
class TStockRowPicker : public TfrmPicker {
    Q_OBJECT
public:
    explicit TStockRowPicker(const QString &formName, QWidget *parent = nullptr);
    ~TStockRowPicker() override;

    // Ticks the current row (always, or only when none is ticked) and confirms.
    void TakeCurrentRow(bool always);

    QLineEdit *edtSearch = nullptr;
    PickFilter *Search = nullptr;
    widgets::DBGrid *DBGrid1 = nullptr;
    db::DataSet *CpkcData = nullptr;
    db::DataSource *CpkcDs = nullptr;

protected:
    // Makes the search box and the list of these columns (field names, the
    // tick first); a row whose code field equals the search text becomes
    // current.
    void buildRows(const QStringList &columns, const QString &placeholder, const QStringList &codeFields);
    // Reads the rows of the statement (the fields are defined the first time).
    void openRows(const QString &sql);
    void FormClose() override;
    void showEvent(QShowEvent *event) override;
    void ListEnter() override;

private:
    void defineFields();

    bool m_fieldsDefined = false;
};

} // namespace vestra
