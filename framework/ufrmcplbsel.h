#pragma once
#include "framework/ufrmpicker.h"
#include <QPointer>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

class PickFilter;

// The stock-row picker of the documents (产品库存资料): the category tree
// beside the stock rows (cpkc) of one warehouse or of all. The user ticks
// rows and enters the quantities chosen; nothing of that is written to the
// database. On closing, PickResult is the list filtered to the ticked rows
// ("selflag=True", with warehouse, product, size, colour, barcode and the
// chosen quantity selqty) and PickConfirmed tells whether 确定 closed it.
//
//   auto *picker = CreateForm<Tfrmcplbsel>();
//   picker->Setup("产品库存资料", CategoryTreeSql(), this, warehouse);
//   forms::ShowModalForm(picker);
//   if (PickConfirmed && PickResult && !PickResult->isEmpty()) … add lines …
//
// Rules of the list: ticking a row whose chosen quantity is 0 sets it to 1,
// unticking sets it to 0; a row posted with a non-zero quantity is ticked,
// with 0 unticked.
//
// Components: TreeView1 (selecting a node shows its subtree's products),
// cbScope (当前仓库 / 全部仓库), edtSearch (upper case; narrows the list to
// the rows whose barcode, product code or name, size or colour holds the
// text; Enter ticks the first and confirms, Down moves into the list),
// DBGrid1 over CpkcData / CpkcDs (Enter confirms, taking the current row
// when none is ticked),
// BtnOK "确 定(&Y)", BtnCancel "取 消(&C)".
class Tfrmcplbsel : public TfrmPicker {
    Q_OBJECT
public:
    explicit Tfrmcplbsel(QWidget *parent = nullptr);
    ~Tfrmcplbsel() override;

    // Sets the caption, remembers the warehouse ("" for none) and loads the
    // tree from the statement (fields dh1..dh4 and mc, in code order).
    // keyColumn names the product column of the rows.
    void Setup(const QString &caption, const QString &treeSql, QWidget *caller, const QString &warehouse,
               const QString &keyColumn = QStringLiteral("item"));

    QString warehouse() const { return m_warehouse; }
    QWidget *caller() const { return m_caller; }

    // The stock statement of the warehouse, or of every warehouse.
    QString StockSql(bool allWarehouses) const;
    // Opens the list in the scope of cbScope (done when the picker shows).
    void OpenStockList();
    // Filters the list to the subtree of the selected node.
    void FilterByNode();
    // Ticks the current row (always, or only when no row is ticked yet)
    // and confirms: Enter in the search box, Enter in the list.
    void TakeCurrentRow(bool always);

    // Opens the product window on the current row's product.
    void DBGrid1DblClick();

    QTreeWidget *TreeView1 = nullptr;
    QComboBox *cbScope = nullptr;
    QLineEdit *edtSearch = nullptr;
    widgets::DBGrid *DBGrid1 = nullptr;
    db::DataSet *CpkcData = nullptr;
    db::DataSource *CpkcDs = nullptr;
    PickFilter *Search = nullptr;

protected:
    void FormClose() override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    void buildColumns();
    void defineFields();
    void listChanged();

    QString m_warehouse;
    QString m_keyColumn = QStringLiteral("item");
    QPointer<QWidget> m_caller;
    bool m_fieldsDefined = false;
};

} // namespace vestra
