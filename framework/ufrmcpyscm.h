#pragma once
#include "framework/ufrmpicker.h"
#include <QString>

class QLineEdit;
class QPushButton;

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

// The stock rows of one product (产品库存资料), for choosing sizes, colours
// and quantities: the product's cpkc rows in one warehouse, or in every
// warehouse when none is given. Only the tick and the chosen quantity can be
// edited, and nothing is written to the database. On closing, PickResult is
// the list filtered to the ticked rows ("selflag=True": warehouse, product,
// size, colour, barcode and the chosen quantity selqty) and PickConfirmed
// tells whether 确定 closed it.
//
//   auto *picker = CreateForm<Tfrmcpyscm>();
//   picker->Setup("产品库存资料", item, warehouse);
//   forms::ShowModalForm(picker);
//   if (PickConfirmed && PickResult && !PickResult->isEmpty()) … add lines …
//
// The search box narrows the rows as the stock-row picker's does; Enter
// there ticks the first row found and confirms, Down moves into the list;
// Enter in the list confirms, with the current row when none is ticked.
//
// Components: edtSearch, DBGrid1 over CpkcData / CpkcDs, BtnOK "确 定(&Y)",
// BtnCancel "取 消(&C)".
class Tfrmcpyscm : public TfrmPicker {
    Q_OBJECT
public:
    explicit Tfrmcpyscm(QWidget *parent = nullptr);
    ~Tfrmcpyscm() override;

    // Sets the caption and opens the product's stock rows.
    void Setup(const QString &caption, const QString &item, const QString &warehouse);
    // The stock statement of the product in the warehouse (every warehouse
    // when it is blank).
    static QString StockSql(const QString &item, const QString &warehouse);
    // The stock rows that carry a barcode, in the warehouse (every warehouse
    // when it is blank): the choice when a scanned barcode matches several
    // products, sizes or colours.
    void SetupBarcode(const QString &caption, const QString &barcode, const QString &warehouse);
    static QString BarcodeSql(const QString &barcode, const QString &warehouse);
    // Ticks the current row (always, or only when none is ticked) and confirms.
    void TakeCurrentRow(bool always);

    QLineEdit *edtSearch = nullptr;
    PickFilter *Search = nullptr;
    widgets::DBGrid *DBGrid1 = nullptr;
    db::DataSet *CpkcData = nullptr;
    db::DataSource *CpkcDs = nullptr;

protected:
    void FormClose() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openRows(const QString &caption, const QString &sql);
    void buildContent();
    void defineFields();

    bool m_fieldsDefined = false;
};

} // namespace vestra
