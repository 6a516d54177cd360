/*
 * Shows forminfo's menu as a tree and writes the edited tree back when the window closes.
 * BuildTree reads every row and sorts those that have a menu position by funcno and numeric
 * position. It attaches each one under the last node of the level above, storing its form number
 * in FormNoRole. The popup commands either move nodes (复制 marks one, 插入 puts it before the current
 * node) or add nodes through Tfrmmenuadd, keeping m_formNos and m_added current. FormCloseQuery
 * calls StoreMenu, which inserts the added rows, rewrites each node's position from its place and
 * adds missing rights rows in one transaction.
 */
#include "ufrmmenuwh.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "common/userright.h"
#include "menupositions.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "ufrmmenuadd.h"
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vestra {

namespace {

// Item data role under which each node keeps its form number; FormNoOf reads it back.
enum Role { FormNoRole = Qt::UserRole + 1 };

// Runs fn for every node below parent (all top-level nodes for null), in
// tree order, depth first, with the node's places from the top.
template <typename Fn>
void walk(QTreeWidget *tree, QTreeWidgetItem *parent, QList<int> &places, Fn fn)
{
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *node = parent ? parent->child(i) : tree->topLevelItem(i);
        // places is the index path: for the second child of the first top node, fn sees {0, 1}.
        // The last element is removed after the subtree, so siblings reuse the same list.
        places.append(i);
        fn(node, places);
        walk(tree, node, places, fn);
        places.removeLast();
    }
}

} // namespace

Tfrmmenuwh::Tfrmmenuwh(QWidget *parent) : TfrmBase(QStringLiteral("frmmenuwh"), parent)
{
    setWindowTitle(QStringLiteral("菜单维护"));
    resize(238, 423);

    ADOQuery2 = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));
    ADOQuery2->setSql(QStringLiteral(
        "select formno,name,funcno,menu_order,imgindex,formmodel from forminfo order by funcno,menu_order"));

    Tree1 = new QTreeWidget(this);
    Tree1->setObjectName(QStringLiteral("Tree1"));
    Tree1->setHeaderHidden(true);
    Tree1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each command runs its handler inside forms::runGuarded; the action is returned so the
    // constructor can keep it in N1 to N4.
    const auto addCommand = [this](const QString &name, const QString &caption, void (Tfrmmenuwh::*handler)()) {
        QAction *action = PopupMenu1->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, handler] { forms::runGuarded([this, handler] { (this->*handler)(); }); });
        return action;
    };
    N1 = addCommand(QStringLiteral("N1"), QStringLiteral("插入"), &Tfrmmenuwh::InsertClick);
    N2 = addCommand(QStringLiteral("N2"), QStringLiteral("复制"), &Tfrmmenuwh::CopyClick);
    N3 = addCommand(QStringLiteral("N3"), QStringLiteral("新增"), &Tfrmmenuwh::AddClick);
    N4 = addCommand(QStringLiteral("N4"), QStringLiteral("新增子项"), &Tfrmmenuwh::AddChildClick);
    // 插入 stays disabled until 复制 has marked a node; CopyClick enables it.
    N1->setEnabled(false);
    connect(Tree1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right click on a node selects it first, so the commands act on the clicked node; on
        // empty space the current node is kept.
        if (QTreeWidgetItem *node = Tree1->itemAt(at))
            Tree1->setCurrentItem(node);
        PopupMenu1->popup(Tree1->viewport()->mapToGlobal(at));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Tree1);
}

QString Tfrmmenuwh::FormNoOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, FormNoRole).toString() : QString();
}

void Tfrmmenuwh::FormCreate()
{
    ApplyQueryCaptions(*ADOQuery2);
    ADOQuery2->open();
    BuildTree();
    TfrmBase::FormCreate();
}

void Tfrmmenuwh::BuildTree()
{
    // Rebuilding drops every node, so the copy mark, the unstored additions and the known form
    // numbers are reset with it.
    Tree1->clear();
    m_formNos.clear();
    m_added.clear();
    m_copied = nullptr;
    N1->setEnabled(false);

    // The rows in menu order, places compared as numbers: the text order
    // of the statement puts "07-100" between "07-10" and "07-11".
    struct Row {
        QString formNo, caption, funcno, order;
        QList<int> places;
    };
    QList<Row> rows;
    const db::Field *formNo = ADOQuery2->fieldByName(QStringLiteral("formno"));
    const db::Field *caption = ADOQuery2->fieldByName(QStringLiteral("name"));
    const db::Field *funcno = ADOQuery2->fieldByName(QStringLiteral("funcno"));
    const db::Field *menuOrder = ADOQuery2->fieldByName(QStringLiteral("menu_order"));
    for (ADOQuery2->first(); !ADOQuery2->eof(); ADOQuery2->next()) {
        Row row{formNo->asString().trimmed(), caption->asString().trimmed(), funcno->asString().trimmed(),
                menuOrder->asString().trimmed(), {}};
        // Form numbers are collected before the position check, so entries with no menu place
        // still block a duplicate in newEntry.
        m_formNos.insert(row.formNo.toCaseFolded());
        if (MenuPositionDepth(row.order) == 0)
            continue; // no place in the menu
        // Each dash-separated part becomes a number: "07-02-10" gives places {7, 2, 10}, which is
        // depth 3.
        for (const QString &part : row.order.split(QLatin1Char('-')))
            row.places.append(part.toInt());
        rows.append(row);
    }
    // QList<int> compares element by element, so {7, 10} < {7, 11} < {7, 100}. stable_sort keeps
    // the statement's order for equal keys.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return a.funcno != b.funcno ? a.funcno < b.funcno : a.places < b.places;
    });

    QTreeWidgetItem *heading = nullptr;
    for (const Row &row : rows) {
        const int depth = int(row.places.size());
        QTreeWidgetItem *node = nullptr;
        // A one-part position equal to its funcno, such as "07" with funcno "07", starts a new
        // heading. Every later row hangs under it until the next heading.
        if (depth == 1 && row.funcno == row.order) {
            node = new QTreeWidgetItem(Tree1);
            heading = node;
        } else if (depth >= 2 && depth <= 7 && heading) {
            // Under the heading, then under the last child of each level.
            QTreeWidgetItem *parent = heading;
            // For "07-02-03" (depth 3) the loop runs once and takes the heading's last child,
            // which the sort makes the "07-02" entry. A level with no children stops the descent
            // early, and the node then goes under the deepest node found.
            for (int level = 3; level <= depth && parent->childCount() > 0; ++level)
                parent = parent->child(parent->childCount() - 1);
            node = new QTreeWidgetItem(parent);
        }
        // A row gets no node when its one-part position differs from its funcno, when it has more
        // than seven parts, or when no heading came before it. Such rows stay out of the tree, so
        // StoreMenu does not rewrite their positions.
        if (!node)
            continue;
        node->setText(0, row.caption);
        node->setData(0, FormNoRole, row.formNo);
    }
    Tree1->expandAll();
    if (Tree1->topLevelItemCount() > 0)
        Tree1->setCurrentItem(Tree1->topLevelItem(0));
}

// --- Commands ---------------------------------------------------------------------

void Tfrmmenuwh::CopyClick()
{
    if (QTreeWidgetItem *node = Tree1->currentItem()) {
        // Only the node is remembered; the tree does not change until 插入.
        m_copied = node;
        N1->setEnabled(true);
    }
}

void Tfrmmenuwh::InsertClick()
{
    QTreeWidgetItem *target = Tree1->currentItem();
    // Nothing happens without a copied node or a current node, or when the current node is the
    // copied one itself.
    if (!m_copied || !target || target == m_copied)
        return;
    // Before one of its own children the entry would have nowhere to go.
    for (QTreeWidgetItem *up = target->parent(); up; up = up->parent()) {
        if (up == m_copied) {
            ShowInfo(QStringLiteral("不能插入到自己的子项之前！"));
            return;
        }
    }
    // Taking the node out detaches its whole subtree; its expanded state is read first and
    // restored once the node is reinserted.
    const bool expanded = m_copied->isExpanded();
    QTreeWidgetItem *moved = m_copied->parent() ? m_copied->parent()->takeChild(m_copied->parent()->indexOfChild(m_copied))
                                                : Tree1->takeTopLevelItem(Tree1->indexOfTopLevelItem(m_copied));
    // The target's index is read after the copied node has been taken out, so the move lands
    // directly before the target even when the copied node was an earlier sibling.
    if (QTreeWidgetItem *parent = target->parent())
        parent->insertChild(parent->indexOfChild(target), moved);
    else
        Tree1->insertTopLevelItem(Tree1->indexOfTopLevelItem(target), moved);
    moved->setExpanded(expanded);
    Tree1->setCurrentItem(moved);
}

QTreeWidgetItem *Tfrmmenuwh::newEntry()
{
    // QPointer becomes null if the dialog is deleted while it is modal, so the guard never frees
    // it twice.
    QPointer<Tfrmmenuadd> dialog = CreateForm<Tfrmmenuadd>();
    const auto freeDialog = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    // This is reset first, so a confirmation left over from an earlier dialog is not taken as this
    // one's.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    if (!PickConfirmed || !PickResult)
        return nullptr;
    // The values are read while the dialog still exists: the guard frees it only when this method
    // returns.
    const QString formNo = PickResult->fieldByName(QStringLiteral("formno"))->asString().trimmed();
    const QString caption = PickResult->fieldByName(QStringLiteral("name"))->asString().trimmed();
    if (formNo.isEmpty() || caption.isEmpty())
        return nullptr;
    // The lookup is case-folded, so "FrmA" is refused when "frma" exists. This also covers entries
    // with no menu place and entries added earlier while the window has been open.
    if (m_formNos.contains(formNo.toCaseFolded())) {
        ShowInfo(QStringLiteral("窗体名称%1已存在，不能重复新增！").arg(formNo));
        return nullptr;
    }
    m_formNos.insert(formNo.toCaseFolded());
    auto *node = new QTreeWidgetItem;
    node->setText(0, caption);
    node->setData(0, FormNoRole, formNo);
    // The node is recorded for StoreMenu's insert. It has no parent yet; the caller places it.
    m_added.append(node);
    return node;
}

void Tfrmmenuwh::AddClick()
{
    QTreeWidgetItem *selected = Tree1->currentItem();
    QTreeWidgetItem *node = newEntry();
    if (!node)
        return;
    // With nothing selected the entry goes last at the top level; otherwise it goes directly after
    // the selected node on that node's level.
    if (!selected)
        Tree1->addTopLevelItem(node);
    else if (QTreeWidgetItem *parent = selected->parent())
        parent->insertChild(parent->indexOfChild(selected) + 1, node);
    else
        Tree1->insertTopLevelItem(Tree1->indexOfTopLevelItem(selected) + 1, node);
    Tree1->setCurrentItem(node);
}

void Tfrmmenuwh::AddChildClick()
{
    QTreeWidgetItem *selected = Tree1->currentItem();
    QTreeWidgetItem *node = newEntry();
    if (!node)
        return;
    // The new node becomes the selected node's last child, and the parent is expanded so the new
    // node can be seen.
    if (selected) {
        selected->addChild(node);
        selected->setExpanded(true);
    } else {
        Tree1->addTopLevelItem(node);
    }
    Tree1->setCurrentItem(node);
}

// --- Closing -------------------------------------------------------------------------

void Tfrmmenuwh::StoreMenu()
{
    db::Connection &connection = SharedConnection();
    // A unit left open by someone else is not ours to continue.
    if (connection.inTransaction())
        connection.rollback();
    // Everything below runs inside this transaction and is committed only at the end, so an
    // exception from any exec skips the commit.
    db::Transaction transaction(connection);

    // New rows are inserted before the position updates, because those updates find each entry by
    // its form number.
    for (QTreeWidgetItem *node : m_added) {
        connection.exec(QStringLiteral("insert into forminfo (formno,name,imgindex,formmodel) values (:formno,:name,0,'')"),
                        {{QStringLiteral("formno"), FormNoOf(node)}, {QStringLiteral("name"), node->text(0)}});
    }

    QStringList formNos, costFormNos;
    QList<int> places;
    // Every node, in tree order, gets menu_order from its index path and funcno from the first two
    // characters of that code.
    walk(Tree1, nullptr, places, [&](QTreeWidgetItem *node, const QList<int> &at) {
        const QString code = MenuPositionCode(at);
        connection.exec(QStringLiteral("update forminfo set funcno=:funcno,menu_order=:code where formno=:formno"),
                        {{QStringLiteral("funcno"), code.left(2)},
                         {QStringLiteral("code"), code},
                         {QStringLiteral("formno"), FormNoOf(node)}});
        (IsCostWindow(FormNoOf(node)) ? costFormNos : formNos) << db::QuotedStr(FormNoOf(node));
    });

    // Every rights holder (as the rows stand before this step) gets a row for
    // each entry it lacks; a group number's rows are group rows. admin gets
    // the window open with every right, anyone else open with no other
    // right, except a window that changes costs or shows the cost history:
    // that stays closed to them until the administrator grants it.
    const auto addRights = [&connection](const QStringList &entries, const QString &holders, bool open,
                                         bool everyRight) {
        // An empty list would leave "in ()" with nothing inside, so the statement is skipped.
        if (entries.isEmpty())
            return;
        QString columns, values;
        // Only when everyRight is set are the rights columns listed, each with the value 1;
        // otherwise the insert leaves them out.
        for (const QString &bit : RightsBits()) {
            if (everyRight) {
                columns += QLatin1Char(',') + bit;
                values += QStringLiteral(",1");
            }
        }
        // Holders are the distinct groupno values already in yhqxb, so a holder with no row there
        // gets nothing. "not exists" skips pairs that are already present, so a second run adds no
        // duplicates. flag is '1' when the holder is in groupinfo and '2' otherwise.
        connection.exec(
            QStringLiteral("insert into yhqxb (groupno,formno,ponoff,flag%1) select h.groupno,f.formno,%2,"
                           "case when exists (select g.groupno from groupinfo g where g.groupno=h.groupno) "
                           "then '1' else '2' end%3 from (select distinct groupno from yhqxb) h, forminfo f "
                           "where f.formno in (%4) and %5 and not exists (select y.formno from yhqxb y "
                           "where y.formno=f.formno and y.groupno=h.groupno)")
                .arg(columns, open ? QStringLiteral("1") : QStringLiteral("0"), values, entries.join(QLatin1Char(',')),
                     holders));
    };
    const QString admin = QStringLiteral("h.groupno='admin'");
    const QString others = QStringLiteral("h.groupno<>'admin'");
    // admin gets every entry, cost windows included. The other two calls split the rest by
    // IsCostWindow, with ponoff 1 for ordinary windows and 0 for cost windows.
    addRights(formNos + costFormNos, admin, true, true);
    addRights(formNos, others, true, false);
    addRights(costFormNos, others, false, false);

    transaction.commit();
    // The list is cleared only after the commit. After a failure the added nodes stay listed, and
    // the next close inserts them again.
    m_added.clear();
}

void Tfrmmenuwh::FormCloseQuery(bool &canClose)
{
    canClose = true;
    // canClose starts as true, so a store that succeeds closes the window.
    try {
        StoreMenu();
    } catch (const db::Abort &) {
        // db::Abort is not handled here; it passes on to the caller.
        throw;
    } catch (const std::exception &error) {
        // The unit has rolled back: nothing of the tree is stored.
        const auto *database = dynamic_cast<const db::DatabaseError *>(&error);
        // A database error supplies its own message; any other exception falls back to what().
        const QString reason = database ? database->message() : QString::fromLocal8Bit(error.what());
        // If the user declines, the window stays open with the tree unchanged, and the next close
        // retries the whole store.
        canClose = forms::confirm(QStringLiteral("菜单保存失败，所有修改均未保存：\n%1\n\n是否放弃修改并关闭窗口？").arg(reason));
    }
}

} // namespace vestra
