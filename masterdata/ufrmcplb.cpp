/*
 * Maintains the product category tree in two ways: inline entry in the panel below the tree
 * through the side buttons, and a dialog opened from the tree's context menu. Inline entry
 * switches the window into an editing state: the tree and the browsing buttons are disabled, and
 * only the code, name, 保存 and 取消 are enabled until a save succeeds or is cancelled. Both ways
 * build a CategoryEntry with PrepareCategoryEntry or the dialog, write it with SaveCategoryEntry
 * and then reload the whole tree. Every button and menu command runs through RunCategoryCommand,
 * so a thrown refusal leaves the handler at once.
 */
#include "ufrmcplb.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "ufrmcplbsub.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vestra {

namespace {

constexpr int NameLength = 20; // cplb.mc is varchar(20)

// Chg, and any value not listed in the switch, falls through to the modify text.
QString stateText(CategoryMode mode)
{
    switch (mode) {
    case CategoryMode::Add:
        return QStringLiteral("新增本级项目");
    case CategoryMode::AddSub:
        return QStringLiteral("新增下级项目");
    case CategoryMode::Chg:
        break;
    }
    return QStringLiteral("修改本级项目");
}

QLineEdit *readOnlyEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

Tfrmcplb::Tfrmcplb(QWidget *parent) : TfrmBase(QStringLiteral("frmcplb"), parent)
{
    setWindowTitle(QStringLiteral("产品类别"));
    buildContent();
    buildContextMenu();
    resize(480, 440);
}

void Tfrmcplb::buildContent()
{
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    // The menu is raised by the handler below rather than by Qt, so that the node under the cursor
    // can be selected first.
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Enter in the tree is handled in eventFilter.
    TreeView1->installEventFilter(this);

    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    edtdh = readOnlyEdit(panel, QStringLiteral("edtdh"));
    edtmc = new QLineEdit(panel);
    edtmc->setObjectName(QStringLiteral("edtmc"));
    edtmc->setMaxLength(NameLength);
    edtseldh = readOnlyEdit(panel, QStringLiteral("edtseldh"));
    edtselmc = readOnlyEdit(panel, QStringLiteral("edtselmc"));
    lblState = new QLabel(panel);
    lblState->setObjectName(QStringLiteral("lblState"));
    QFont bold = lblState->font();
    bold.setBold(true);
    lblState->setFont(bold);

    auto *fields = new QGridLayout(panel);
    const auto addField = [&](int row, int column, const QString &caption, QLineEdit *edit) {
        auto *label = new QLabel(caption, panel);
        label->setBuddy(edit);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(label, row, column * 2);
        fields->addWidget(edit, row, column * 2 + 1);
    };
    addField(0, 0, QStringLiteral("编号"), edtdh);
    addField(0, 1, QStringLiteral("名称"), edtmc);
    addField(1, 0, QStringLiteral("选中编号"), edtseldh);
    addField(1, 1, QStringLiteral("选中名称"), edtselmc);
    fields->addWidget(new QLabel(QStringLiteral("状态"), panel), 2, 0, Qt::AlignRight);
    fields->addWidget(lblState, 2, 1, 1, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 2);

    auto *left = new QVBoxLayout;
    left->addWidget(TreeView1, 1);
    left->addWidget(panel);

    auto *buttons = new QVBoxLayout;
    BtnAppend = addButton(QStringLiteral("BtnAppend"), QStringLiteral("新增"), &Tfrmcplb::BtnAppendClick);
    BtnAppendSub = addButton(QStringLiteral("BtnAppendSub"), QStringLiteral("新增子项"), &Tfrmcplb::BtnAppendSubClick);
    BtnEdit = addButton(QStringLiteral("BtnEdit"), QStringLiteral("修改"), &Tfrmcplb::BtnEditClick);
    BtnDelete = addButton(QStringLiteral("BtnDelete"), QStringLiteral("删除"), &Tfrmcplb::BtnDeleteClick);
    buttons->addWidget(BtnAppend);
    buttons->addWidget(BtnAppendSub);
    buttons->addWidget(BtnEdit);
    buttons->addWidget(BtnDelete);
    buttons->addSpacing(12);
    BtnSave = addButton(QStringLiteral("BtnSave"), QStringLiteral("保存"), &Tfrmcplb::BtnSaveClick);
    btnCancel = addButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), &Tfrmcplb::btnCancelClick);
    buttons->addWidget(BtnSave);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    BtnExit = new QPushButton(QStringLiteral("退出"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    BtnExit->setAutoDefault(false);
    connect(BtnExit, &QPushButton::clicked, this, [this] { close(); });
    buttons->addWidget(BtnExit);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { nodeSelected(); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { nodeSelected(); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right click on a node makes it current, so the menu acts on that node; a click on
        // empty space keeps the current node.
        if (QTreeWidgetItem *item = TreeView1->itemAt(at))
            TreeView1->setCurrentItem(item);
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at));
    });
    // Runs before buildContextMenu has made the menu actions, which is why nodeSelected checks
    // each action before using it; buildContextMenu calls nodeSelected again once they exist.
    setEditing(false);
}

QPushButton *Tfrmcplb::addButton(const QString &name, const QString &caption, void (Tfrmcplb::*handler)())
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setAutoDefault(false);
    // The pointer to member is captured so that each button calls its own handler inside
    // RunCategoryCommand.
    connect(button, &QPushButton::clicked, this, [this, handler] { RunCategoryCommand([this, handler] { (this->*handler)(); }); });
    return button;
}

void Tfrmcplb::buildContextMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto addAction = [this](const QString &name, const QString &caption, void (Tfrmcplb::*handler)()) {
        QAction *action = PopupMenu1->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, [this, handler] { RunCategoryCommand([this, handler] { (this->*handler)(); }); });
        return action;
    };
    actAddCategory = addAction(QStringLiteral("actAddCategory"), QStringLiteral("增加类别"), &Tfrmcplb::AddCategoryClick);
    actAddSubCategory = addAction(QStringLiteral("actAddSubCategory"), QStringLiteral("增加类别子项"), &Tfrmcplb::AddSubCategoryClick);
    actDeleteCategory = addAction(QStringLiteral("actDeleteCategory"), QStringLiteral("删除类别"), &Tfrmcplb::DeleteCategoryClick);
    actEditCategory = addAction(QStringLiteral("actEditCategory"), QStringLiteral("修改类别"), &Tfrmcplb::EditCategoryClick);
    PopupMenu1->addSeparator();
    actExpand = addAction(QStringLiteral("actExpand"), QStringLiteral("展开"), &Tfrmcplb::ExpandClick);
    actCollapse = addAction(QStringLiteral("actCollapse"), QStringLiteral("折叠"), &Tfrmcplb::CollapseClick);
    nodeSelected();
}

void Tfrmcplb::FormCreate()
{
    // The tree is filled before the base class's FormCreate runs.
    RunCategoryCommand([this] { LoadTree(); });
    TfrmBase::FormCreate();
}

QString Tfrmcplb::SelectedCode() const
{
    return CategoryCodeOf(TreeView1->currentItem());
}

void Tfrmcplb::LoadTree()
{
    FillCategoryTree(*TreeView1, CategoryTreeSql());
    TreeView1->expandAll();
    // On an empty tree topLevelItem(0) is null, so nothing is selected and the panel and actions
    // are shown for no node.
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    // Called directly, so the panel and actions are refreshed even when replacing the tree raises
    // no currentItemChanged signal.
    nodeSelected();
}

void Tfrmcplb::nodeSelected()
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    edtseldh->setText(CategoryCodeOf(item));
    edtselmc->setText(CategoryNameOf(item));
    // While an entry is open the label keeps the entry's mode text instead of 选中.
    if (!m_editing)
        lblState->setText(item ? QStringLiteral("选中") : QString());
    const bool leaf = item && item->childCount() == 0;
    for (QAction *action : {actAddCategory, actEditCategory, actExpand, actCollapse})
        if (action)
            action->setEnabled(item != nullptr);
    if (actDeleteCategory)
        actDeleteCategory->setEnabled(leaf);
    if (actAddSubCategory)
        actAddSubCategory->setEnabled(item && !(leaf && CategoryCodeOf(item).size() == CategoryMaxLevel * CategorySegmentLength));
}

void Tfrmcplb::setEditing(bool editing)
{
    m_editing = editing;
    for (QWidget *browsing : std::initializer_list<QWidget *>{BtnAppend, BtnAppendSub, BtnEdit, BtnDelete, BtnExit, TreeView1})
        browsing->setEnabled(!editing);
    for (QWidget *entering : std::initializer_list<QWidget *>{edtdh, edtmc, BtnSave, btnCancel})
        entering->setEnabled(editing);
    if (editing) {
        lblState->setText(stateText(m_entry.mode));
        edtmc->setFocus();
    } else {
        // Leaving the entry clears the entry boxes and shows the selected node's code, name and
        // state again.
        edtdh->clear();
        edtmc->clear();
        nodeSelected();
    }
}

// --- Inline entry

void Tfrmcplb::beginInlineEntry(CategoryMode mode)
{
    const QString current = SelectedCode();
    if (current.isEmpty() && mode != CategoryMode::Add)
        return; // needs a node
    m_entry = PrepareCategoryEntry(mode, current);
    // The base code is kept so that a refused save can ask PrepareCategoryEntry for a new code
    // from the same node.
    m_entryBaseCode = current;
    edtdh->setText(m_entry.code);
    edtmc->setText(m_entry.name);
    setEditing(true);
}

void Tfrmcplb::BtnAppendClick()
{
    beginInlineEntry(CategoryMode::Add);
}

void Tfrmcplb::BtnAppendSubClick()
{
    beginInlineEntry(CategoryMode::AddSub);
}

void Tfrmcplb::BtnEditClick()
{
    beginInlineEntry(CategoryMode::Chg);
}

void Tfrmcplb::BtnSaveClick()
{
    if (!m_editing)
        return;
    CategoryEntry entry = m_entry;
    // The code comes from the prepared entry; only the name is taken from the box.
    entry.name = edtmc->text();
    entry.inUse = true;
    try {
        SaveCategoryEntry(entry);
    } catch (const CategoryRefused &) {
        // Stay in the entry; a code taken meanwhile is replaced by the next
        // free one, so 保存 can simply be pressed again.
        if (entry.mode != CategoryMode::Chg) {
            try {
                m_entry.code = PrepareCategoryEntry(entry.mode, m_entryBaseCode).code;
                edtdh->setText(m_entry.code);
            } catch (const CategoryRefused &) {
            }
        }
        // The entry stays open and the tree is not reloaded; only a save that succeeds leaves the
        // entry.
        throw;
    }
    setEditing(false);
    LoadTree();
}

void Tfrmcplb::btnCancelClick()
{
    setEditing(false);
}

void Tfrmcplb::BtnDeleteClick()
{
    deleteSelected();
}

// --- Context menu

void Tfrmcplb::enterWithDialog(CategoryMode mode)
{
    const QString current = SelectedCode();
    // Does nothing while an inline entry is open or when no node is selected.
    if (current.isEmpty() || m_editing)
        return;
    QPointer<Tfrmcplbsub> dialog = CreateForm<Tfrmcplbsub>();
    try {
        dialog->Setup(mode, current);
    } catch (...) {
        // Deleting the dialog when Setup throws keeps a half-prepared dialog from being left
        // behind.
        delete dialog;
        throw;
    }
    forms::ShowModalForm(dialog);
    // The QPointer is null if the dialog was destroyed while it was shown; then nothing is saved.
    if (!dialog || !dialog->Confirmed())
        return;
    const CategoryEntry entry = dialog->Entry();
    // The tree shows what the table holds, whether the write went through or not.
    try {
        SaveCategoryEntry(entry);
    } catch (...) {
        LoadTree();
        throw;
    }
    LoadTree();
}

void Tfrmcplb::AddCategoryClick()
{
    enterWithDialog(CategoryMode::Add);
}

void Tfrmcplb::AddSubCategoryClick()
{
    enterWithDialog(CategoryMode::AddSub);
}

void Tfrmcplb::EditCategoryClick()
{
    enterWithDialog(CategoryMode::Chg);
}

void Tfrmcplb::DeleteCategoryClick()
{
    deleteSelected();
}

void Tfrmcplb::ExpandClick()
{
    if (TreeView1->currentItem())
        TreeView1->expandRecursively(TreeView1->currentIndex());
}

void Tfrmcplb::CollapseClick()
{
    if (QTreeWidgetItem *item = TreeView1->currentItem())
        item->setExpanded(false);
}

void Tfrmcplb::deleteSelected()
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    if (!item || m_editing)
        return;
    const QString code = CategoryCodeOf(item);
    const QString text = item->text(0);
    if (const QString refusal = CategoryDeleteRefusal(code, text); !refusal.isEmpty())
        throw CategoryRefused(refusal);
    // The confirmation names the node by its displayed text.
    if (!forms::confirm(QStringLiteral("确实要删除货品类别%1").arg(text)))
        return;
    DeleteCategory(code, text);
    LoadTree();
}

bool Tfrmcplb::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the tree closes the window.
    if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            close();
            // Returning true consumes the key, so the tree does not handle Enter itself.
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

} // namespace vestra
