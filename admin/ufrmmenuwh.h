#pragma once
#include "framework/ufrmbase.h"
#include <QSet>
#include <QString>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace vestra::db {
class DataSet;
}

namespace vestra {

// Menu maintenance (菜单维护, frmmenuwh): the menu of forminfo as a tree,
// built from the entries' positions. Entries are moved (复制, then 插入 before
// another entry) and added (新增 after the chosen entry, 新增子项 as its last
// child) through the dialog Tfrmmenuadd; everything stays in the tree until
// the window closes.
//
// Closing writes, in one unit of work: the new entries' forminfo rows, every
// entry's position (funcno and menu_order from its place in the tree), and a
// rights row for every entry each rights holder lacks (open for everyone,
// every right for the holder admin, the group rows of group numbers). When
// the unit fails nothing is written; the window says so and asks whether to
// close anyway or stay open with the tree as it is.
//
// Every node knows its entry's form number, so two entries with the same
// caption keep their own positions.
class Tfrmmenuwh : public TfrmBase {
    Q_OBJECT
public:
    explicit Tfrmmenuwh(QWidget *parent = nullptr);

    // Popup commands on the selected node.
    void CopyClick();
    void InsertClick();
    void AddClick();
    void AddChildClick();

    // Writes the new entries, positions and missing rights rows in one unit
    // of work; throws when it fails (nothing is then written).
    void StoreMenu();

    // The form number of a node.
    static QString FormNoOf(const QTreeWidgetItem *node);

    QTreeWidget *Tree1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr; // 插入
    QAction *N2 = nullptr; // 复制
    QAction *N3 = nullptr; // 新增
    QAction *N4 = nullptr; // 新增子项
    db::DataSet *ADOQuery2 = nullptr;

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;

private:
    void BuildTree();
    // Runs the dialog; the new node (not yet placed) or null.
    QTreeWidgetItem *newEntry();

    QTreeWidgetItem *m_copied = nullptr;
    QSet<QString> m_formNos;      // every entry's form number, case-folded
    QList<QTreeWidgetItem *> m_added; // nodes of entries not yet in forminfo
};

} // namespace vestra
