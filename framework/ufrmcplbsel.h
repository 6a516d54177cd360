#pragma once
#include "framework/stockrowpicker.h"
#include <QPointer>
#include <QString>

class QComboBox;
class QTreeWidget;

namespace vestra {

// The stock-row picker of the documents (产品库存资料): the category tree
// beside the stock rows (cpkc) of one warehouse or of all, picked as every
// stock-row picker picks (TStockRowPicker).
//
//   auto *picker = CreateForm<Tfrmcplbsel>();
//   picker->Setup("产品库存资料", CategoryTreeSql(), this, warehouse);
//   forms::ShowModalForm(picker);
//   if (PickConfirmed && PickResult && !PickResult->isEmpty()) … add lines …
//
// Components: TreeView1 (selecting a node shows its subtree's products),
// cbScope (当前仓库 / 全部仓库), edtSearch, DBGrid1 over CpkcData / CpkcDs,
// BtnOK "确 定(&Y)", BtnCancel "取 消(&C)".
class Tfrmcplbsel : public TStockRowPicker {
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

    // Opens the product window on the current row's product.
    void DBGrid1DblClick();

    QTreeWidget *TreeView1 = nullptr;
    QComboBox *cbScope = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void listChanged();

    QString m_warehouse;
    QString m_keyColumn = QStringLiteral("item");
    QPointer<QWidget> m_caller;
};

} // namespace vestra
