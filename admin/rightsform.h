#pragma once
#include "framework/ufrmbase.h"
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSet>
#include <QString>
#include <functional>
#include <utility>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vestra::db {
class DataSet;
class DataSource;
class Field;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// What the group-rights and the user-rights windows share: a tree of rights
// holders and menu headings on the left, the rights rows of the node chosen
// on the right, and the two commands 选取 (grant) and 取消 (withdraw) on the
// tree's popup menu or by a double click.
//
// The rows are yhqxb rows of one kind (group rows, flag '1', or user rows,
// flag '2') in a batch dataset: grants and withdrawals stay in the window
// until 存盘 writes them in one unit of work. The rows only change bits;
// none is ever added or removed here.
//
// Field rules: changing ponoff sets the ten rights of the row to the same
// value; setting one right sets ponoff too (without passing it back to the
// other rights). Nothing can be typed into the grid; its ticks (ponoff and
// the ten rights) toggle by a click on the cell, or by Space on the current
// cell, one right of one window at a time. A line under the grid says how
// group and user rights combine and how to tick.
//
// Every node carries a picture, granted or withdrawn. At opening it shows
// whether every row of the node is open (ponoff); the commands set it.
class TfrmRightsBase : public TfrmBase {
    Q_OBJECT
public:
    // What a node of the tree stands for.
    enum class NodeKind { Group, Operator, Heading };
    enum Picture { Granted = 0, Withdrawn = 1 };

    // The popup commands on the node: grant or withdraw every row the node
    // shows. Nothing on a node whose rows the window does not change.
    void GrantClick();
    void WithdrawClick();
    // A double click: withdraw when the node shows the granted picture,
    // grant otherwise; then the node is expanded.
    void TreeDblClick(QTreeWidgetItem *node);
    // Makes the node current and shows its rows.
    void SelectNode(QTreeWidgetItem *node);
    // Toggles one tick of the row shown at the grid row: ponoff or one of
    // the ten rights (field rules apply); other columns, and the rows of a
    // node the commands leave alone, change nothing.
    void ToggleTick(int gridRow, const QString &fieldName);

    // The node of that kind and holder (and, for a heading, of that menu
    // group under the holder), or null.
    QTreeWidgetItem *FindNode(NodeKind kind, const QString &holder, const QString &funcno = {}) const;
    static NodeKind KindOf(const QTreeWidgetItem *node);
    static int PictureOf(const QTreeWidgetItem *node);

    // --- Named components
    QTreeWidget *TreeView1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr; // 选取
    QAction *N2 = nullptr; // 取消
    widgets::DBGrid *DBGridEh1 = nullptr;
    db::DataSource *DataSource1 = nullptr;
    QLabel *lblHint = nullptr; // how the rights combine, how to tick

    // The rights rows (the window's batch dataset).
    db::DataSet *rightsData() const { return m_rights; }

protected:
    // dataSetName: the dataset's component name; holderFlag: '1' group rows, '2' user rows.
    TfrmRightsBase(const QString &formName, const QString &dataSetName, const QString &holderFlag, QWidget *parent);

    // Opens the rows and builds the tree (BuildTree); descendants extend.
    void FormCreate() override;
    // Asks before pending grants and withdrawals are dropped.
    void FormCloseQuery(bool &canClose) override;

    // Fills TreeView1; the helpers below make the nodes.
    virtual void BuildTree() = 0;
    // Whether the commands act on this node (the user rights leave groups alone).
    virtual bool ActsOn(const QTreeWidgetItem *node) const;
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, NodeKind kind, const QString &caption, const QString &holder,
                             const QString &funcno = {});
    // Adds one heading node per menu heading under the parent, for its holder.
    void AddHeadings(QTreeWidgetItem *parent, const QString &holder);
    // Sets every node's picture from the rows: granted when the node has rows
    // and all of them are open.
    void InitPictures();

    // The row the button bar goes into (under the grid), with its stretch first.
    QHBoxLayout *buttonBar() const { return m_buttons; }
    QPushButton *addButton(const QString &name, const QString &caption, std::function<void()> handler);

    // Writes every pending change in one unit of work, and in the same unit
    // whatever `alsoInUnit` does. On a failure the unit is rolled back, the
    // changes are dropped, the rows are read again as they are stored, and
    // "存档失败,数据己恢复为修改前的值" is shown; returns false.
    bool SaveRights(const std::function<void()> &alsoInUnit = {});
    // The windows (formno) of every holder whose rows were changed since
    // the last save or discard.
    QMap<QString, QSet<QString>> ChangedWindows() const { return m_changed; }
    // Drops every pending change and reads the rows again.
    void DiscardRights();
    // Closes without asking about pending changes (they were saved or dropped).
    void closeAfterDecision();

private:
    void setRights(QTreeWidgetItem *node, bool on);
    void setPicture(QTreeWidgetItem *node, int picture, bool withChildren);
    QString filterOf(const QTreeWidgetItem *node) const;
    void ponoffChanged(db::Field &field);
    void rightChanged(db::Field &field);
    void connectFieldRules();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updatePicture(QTreeWidgetItem *node);

    db::DataSet *m_rights = nullptr;
    QList<std::pair<QString, QString>> m_headings; // caption and menu group of every heading
    QString m_holderFlag;
    QHBoxLayout *m_buttons = nullptr;
    bool m_applyingRule = false;
    bool m_decided = false;
    QMap<QString, QSet<QString>> m_changed;
    QPersistentModelIndex m_pressed; // the grid cell a click started on
};

} // namespace vestra
