/*
 * Implements a modal category picker: the constructor builds a header-less one-column tree, and
 * FormCreate fills it from CategoryTreeSql, expands it and selects the first node. A double-click
 * or Enter on the tree calls ChooseCurrentNode, which records the node's code and name, sets
 * Chosen and ends the modal run as accepted. PickCategory creates the picker, runs it and returns
 * the choice, or nothing when the picker was closed any other way.
 */
#include "ufrmlbsel.h"
#include "framework/categorycodes.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vestra {

Tfrmlbsel::Tfrmlbsel(QWidget *parent) : TfrmBase(QStringLiteral("frmlbsel"), parent)
{
    setWindowTitle(QStringLiteral("产品类别资料"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1);
    resize(300, 400);

    // Any node qualifies, whether a leaf or a parent category.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this] { forms::runGuarded([this] { ChooseCurrentNode(); }); });
}

std::optional<CategoryChoice> Tfrmlbsel::PickCategory()
{
    // QPointer becomes null if the form is destroyed during the modal run, so the check below
    // never reads a deleted picker.
    QPointer<Tfrmlbsel> picker = CreateForm<Tfrmlbsel>();
    forms::ShowModalForm(picker);
    if (!picker || !picker->Chosen)
        return std::nullopt;
    return CategoryChoice{picker->ChosenCode, picker->ChosenName};
}

void Tfrmlbsel::FormCreate()
{
    forms::runGuarded([this] {
        FillCategoryTree(*TreeView1, CategoryTreeSql());
        TreeView1->expandAll();
        // Preselecting the first node lets Enter choose at once; on an empty tree topLevelItem(0)
        // is null, so there is no current item.
        TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    });
    TfrmBase::FormCreate();
}

void Tfrmlbsel::ChooseCurrentNode()
{
    const QTreeWidgetItem *item = TreeView1->currentItem();
    // No current node: the picker stays open and nothing is chosen.
    if (!item)
        return;
    ChosenCode = CategoryCodeOf(item);
    ChosenName = CategoryNameOf(item);
    Chosen = true;
    // Fields are set before closing so PickCategory can read them after the modal run returns.
    setModalResult(QDialog::Accepted);
}

bool Tfrmlbsel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            forms::runGuarded([this] { ChooseCurrentNode(); });
            // Returning true consumes the key, so the tree does not also act on Enter.
            return true;
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

} // namespace vestra
