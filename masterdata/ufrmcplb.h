#pragma once
#include "framework/categorycodes.h"
#include "framework/ufrmbase.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace vestra {

// The product category window (产品类别, frmcplb): the category tree, a
// panel for entering a category inline, and a context menu that enters
// categories through the dialog Tfrmcplbsub. Codes are generated from the
// tree's structure (categorycodes.h); every write is a transaction of its
// own and the tree is reloaded from the table after it.
//
// The window is browsing or editing. Editing (新增, 新增子项, 修改) locks the
// tree and the other commands until 保存 or 取消.
//
// Components: TreeView1 with its context menu PopupMenu1 (actAddCategory
// 增加类别, actAddSubCategory 增加类别子项, actDeleteCategory 删除类别,
// actEditCategory 修改类别, actExpand 展开, actCollapse 折叠); the panel
// edtdh 编号, edtmc 名称, edtseldh 选中编号, edtselmc 选中名称, lblState;
// the buttons BtnAppend 新增, BtnAppendSub 新增子项, BtnEdit 修改,
// BtnDelete 删除, BtnSave 保存, btnCancel 取消, BtnExit 退出.
class Tfrmcplb : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmcplb(QWidget *parent = nullptr);

    bool IsEditing() const { return m_editing; }
    // The code of the selected node ("" on an empty tree).
    QString SelectedCode() const;

    // Rebuilds the tree from the table, expands it and selects the first node.
    void LoadTree();

    // Inline entry.
    void BtnAppendClick();
    void BtnAppendSubClick();
    void BtnEditClick();
    void BtnDeleteClick();
    void BtnSaveClick();
    void btnCancelClick();
    // Context menu.
    void AddCategoryClick();
    void AddSubCategoryClick();
    void DeleteCategoryClick();
    void EditCategoryClick();
    void ExpandClick();
    void CollapseClick();

    QTreeWidget *TreeView1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *actAddCategory = nullptr;
    QAction *actAddSubCategory = nullptr;
    QAction *actDeleteCategory = nullptr;
    QAction *actEditCategory = nullptr;
    QAction *actExpand = nullptr;
    QAction *actCollapse = nullptr;
    QLineEdit *edtdh = nullptr;
    QLineEdit *edtmc = nullptr;
    QLineEdit *edtseldh = nullptr;
    QLineEdit *edtselmc = nullptr;
    QLabel *lblState = nullptr;
    QPushButton *BtnAppend = nullptr;
    QPushButton *BtnAppendSub = nullptr;
    QPushButton *BtnEdit = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *BtnExit = nullptr;

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    void buildContextMenu();
    QPushButton *addButton(const QString &name, const QString &caption, void (Tfrmcplb::*handler)());
    void nodeSelected();
    void setEditing(bool editing);
    void beginInlineEntry(CategoryMode mode);
    void enterWithDialog(CategoryMode mode);
    void deleteSelected();

    CategoryEntry m_entry;   // the inline entry being edited
    QString m_entryBaseCode; // the node it was prepared for
    bool m_editing = false;
};

} // namespace vestra
