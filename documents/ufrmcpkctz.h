#pragma once
#include "framework/ufrmbase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// The direct stock-row editor: the stock rows (cpkc) themselves, edited in
// a grid whose changes stay in the window until 保存 writes them all (取消
// drops them), beside a tree of warehouses and the product categories of
// their stock. 新增 adds a row through 产品库存增加. These changes are no
// documents: the stock check reports them as differences afterwards.
//
// Components: Tree1, ComBo1 (captions of the visible columns), TextEt1
// (search, upper case), DBGridEh1 over CpkcData, CMDRetun "保 存(&S)",
// CMDCance "取 消(&C)", cxButton1 "新 增(&A)".
class TfrmCpkcTz : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCpkcTz(QWidget *parent = nullptr);
    ~TfrmCpkcTz() override;

    QTreeWidget *Tree1 = nullptr;
    QComboBox *ComBo1 = nullptr;
    QLineEdit *TextEt1 = nullptr;
    widgets::DBGrid *DBGridEh1 = nullptr;
    db::DataSet *CpkcData = nullptr;
    db::DataSource *CpkcDs = nullptr;
    QPushButton *CMDRetun = nullptr;
    QPushButton *CMDCance = nullptr;
    QPushButton *cxButton1 = nullptr;

    // One top node per warehouse, under it the categories of its stock.
    void BuildTree();
    // Opens the stock rows (with the dictionary's captions) and fills ComBo1.
    void OpenStockRows();
    // Filters the rows to the selected node's warehouse or category.
    void Tree1Change();
    // Moves to the first row with a field starting with the search text.
    void TextEt1Change();
    // 保 存: writes every pending change; 取 消: drops them.
    void CMDRetunClick();
    void CMDCanceClick();
    // 新 增: a new stock row of the selected node's warehouse.
    void cxButton1Click();

    // The warehouse code and name of a node's top ancestor, read from its
    // text "name(#code)".
    static QString WarehouseCodeOf(const QTreeWidgetItem *node);
    static QString WarehouseNameOf(const QTreeWidgetItem *node);

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;
    // The window has no menu row of its own, so no caption from the menu.
    void showEvent(QShowEvent *event) override;
};

} // namespace vestra
