#pragma once
#include "framework/ufrmpicker.h"
#include <QString>
#include <optional>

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

// The products whose barcode (of a stock row, or the product's own) starts
// with :pattern.
QString ProductBarcodeSql();

// The statement of the product picker's list: code, name, unit, supplier
// and category names, and the category code the tree filters on.
QString ProductPickerSql();

// The product picker (货品档案资料) every window uses to choose a product:
// the categories that products use as a tree on the left (全部 at the top),
// the products on the right. Selecting a node shows the products of that
// category and its subcategories, 全部 every product with a category. What
// is typed into the search box narrows the list to the products whose code
// or name holds it, or whose barcode starts with it (PickFilter); Enter
// there takes the first of them, Down moves into the list. Double-clicking a
// product opens the product window on it; Enter in the list confirms.
//
// On closing, PickResult is the list (read-only, several rows may be
// selected), positioned on the chosen product, and PickConfirmed tells
// whether 确定 closed it:
//
//   if (const auto code = Tfrmcpdasel::PickProduct()) box->setText(*code);
//
// Components: TreeView1, edtSearch, DBGrid1 over CpdaData / CpdaDs,
// BtnOK "确 定(&Y)", BtnCancel "取 消(&C)".
class Tfrmcpdasel : public TfrmPicker {
    Q_OBJECT
public:
    explicit Tfrmcpdasel(QWidget *parent = nullptr);
    ~Tfrmcpdasel() override;

    // Runs a picker modally; the code of the product chosen with 确定.
    static std::optional<QString> PickProduct();

    // Reads the products (done when the picker shows).
    void OpenProductList();
    // Reads the category tree (done at start-up).
    void LoadTree();
    // Filters the list to the selected node's category and its subtree.
    void FilterByNode();
    // Opens the product window on the current product.
    void DBGrid1DblClick();

    QTreeWidget *TreeView1 = nullptr;
    QLineEdit *edtSearch = nullptr;
    widgets::DBGrid *DBGrid1 = nullptr;
    db::DataSet *CpdaData = nullptr;
    db::DataSource *CpdaDs = nullptr;
    PickFilter *Search = nullptr;

protected:
    void FormCreate() override;
    void FormClose() override;
    void showEvent(QShowEvent *event) override;

private:
    void buildContent();

    bool m_fieldsDefined = false;
};

} // namespace vestra
