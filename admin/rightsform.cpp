/*
 * Shared rights window over a batch dataset of yhqxb rows, filtered by holder flag and then by the
 * chosen node's holder and menu group. Tree nodes keep kind, holder, menu group and picture in
 * item data roles. Field-change handlers keep ponoff and the ten rights in step, with
 * m_applyingRule stopping them from re-entering each other, and every post adds its holder and
 * window to m_changed. SaveRights writes the held changes in one transaction; DiscardRights or a
 * failed save rereads them.
 */
#include "rightsform.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/userright.h"
#include "common/udmpublic.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/datasetmodel.h"
#include "platform/widgets/dbgrid.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

// Kept outside the namespace because Q_INIT_RESOURCE declares a function that must live at global
// scope; the constructor calls it so the :/icons paths used by setPicture resolve.
static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

namespace {

// Item data roles above Qt::UserRole, so they do not collide with Qt's own roles; PictureRole
// holds Granted or Withdrawn.
enum Role { KindRole = Qt::UserRole + 1, HolderRole, FuncnoRole, PictureRole };

// funcno comes from a subquery on forminfo, so rows can be filtered by menu group.
const QString RightsStatement = QStringLiteral(
    "select groupno,formno,ponoff,psearch,pinsert,pedit,pdelete,pprint,papprove,pcheck,pother1,pother2,pother3,flag,"
    "(select funcno from forminfo f where f.formno=y.formno) as funcno from yhqxb y");

const QString SaveFailedMessage = QStringLiteral("存档失败,数据己恢复为修改前的值");

// A text operand of a filter expression.
QString filterText(const QString &text)
{
    // Single quotes are doubled so the text stays one operand: it's becomes 'it''s'.
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool isOn(const db::Field *field)
{
    // A missing field or a null value counts as off.
    return field && !field->isNull() && field->asBool();
}

// ponoff and the ten rights: the ticks of the grid.
bool isTick(const QString &fieldName)
{
    return fieldName.compare(QLatin1String("ponoff"), Qt::CaseInsensitive) == 0
           || RightsBits().contains(fieldName, Qt::CaseInsensitive);
}

} // namespace

TfrmRightsBase::TfrmRightsBase(const QString &formName, const QString &dataSetName, const QString &holderFlag,
                               QWidget *parent)
    : TfrmBase(formName, parent), m_holderFlag(holderFlag)
{
    initIcons();
    resize(768, 504);

    // Without DMPublic the dataset has no connection. Batch lock mode keeps posted edits in the
    // dataset until updateBatch in SaveRights.
    m_rights = new db::DataSet(DMPublic ? DMPublic->ADCNN : nullptr, this);
    m_rights->setObjectName(dataSetName);
    m_rights->setSql(RightsStatement);
    m_rights->setLockMode(db::LockMode::Batch);
    DataSource1 = new db::DataSource(m_rights, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // With autoEdit off, edits start only where ToggleTick and setRights call edit().
    DataSource1->setAutoEdit(false);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setExpandsOnDoubleClick(false); // the double click expands after its command
    TreeView1->setIconSize(QSize(16, 16));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("选取"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("取消"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, [this] { forms::runGuarded([this] { GrantClick(); }); });
    connect(N2, &QAction::triggered, this, [this] { forms::runGuarded([this] { WithdrawClick(); }); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // A right click off any node does nothing; on a node it first makes that node current, so
        // the commands act on the node clicked.
        QTreeWidgetItem *node = TreeView1->itemAt(at);
        if (!node)
            return;
        SelectNode(node);
        PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at));
    });
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) {
        forms::runGuarded([this, node] {
            // Choosing another node narrows the rows to that node's holder and, for a heading, its
            // menu group.
            if (node)
                m_rights->setFilter(filterOf(node));
        });
    });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *node) { forms::runGuarded([this, node] { TreeDblClick(node); }); });

    DBGridEh1 = new widgets::DBGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->setDataSource(DataSource1);
    DBGridEh1->addColumn(QStringLiteral("formname"))->setWidth(150);
    // formname first, then ponoff and the ten rights, the columns tickAt recognises as ticks.
    for (const QString &name : QStringList{QStringLiteral("ponoff")} + RightsBits())
        DBGridEh1->addColumn(name)->setWidth(52);
    DBGridEh1->installEventFilter(this);
    DBGridEh1->viewport()->installEventFilter(this);
    // Every change of a row is remembered by holder and window (for the
    // group rights' offer to pass them on to the members).
    m_rights->afterPost.connect(this, [this](db::DataSet &data) {
        // Keys are trimmed groupno texts; a window changed twice appears once, since the value is
        // a set.
        m_changed[data.fieldByName(QStringLiteral("groupno"))->asString().trimmed()].insert(
            data.fieldByName(QStringLiteral("formno"))->asString().trimmed());
    });

    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(TreeView1);
    splitter->addWidget(DBGridEh1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({210, 550});
    splitter->setChildrenCollapsible(false);

    m_buttons = new QHBoxLayout;
    // The stretch goes first so the buttons added later by addButton line up at the right.
    m_buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(splitter, 1);
    layout->addWidget(lblHint);
    layout->addLayout(m_buttons);
}

QPushButton *TfrmRightsBase::addButton(const QString &name, const QString &caption, std::function<void()> handler)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setMinimumWidth(90);
    connect(button, &QPushButton::clicked, this, [handler = std::move(handler)] { forms::runGuarded(handler); });
    m_buttons->addWidget(button);
    return button;
}

void TfrmRightsBase::FormCreate()
{
    // The window names of rows added since the lookup module was read (menu
    // maintenance) resolve too.
    db::DataSet *windows = DMLookup ? DMLookup->ADOFORMINFO : nullptr;
    if (windows) {
        TDMLookup::Reread(windows);
        // The lookup field is added only once; fetchFields creates the stored fields before it is
        // added.
        if (!m_rights->findField(QStringLiteral("formname"))) {
            m_rights->fetchFields();
            m_rights->addLookupField(QStringLiteral("formname"), QStringLiteral("formno"), windows,
                                     QStringLiteral("formno"), QStringLiteral("name"));
        }
    }
    ApplyQueryCaptions(*m_rights);
    // Read-only because funcno comes from the subquery, not from yhqxb itself.
    if (db::Field *funcno = m_rights->findField(QStringLiteral("funcno")))
        funcno->setReadOnly(true);
    // Connected once the fields exist; a field that is not found is skipped.
    connectFieldRules();
    // At first every row of this holder kind is shown; choosing a node narrows it.
    m_rights->setFilter(QStringLiteral("flag=") + filterText(m_holderFlag));
    m_rights->setFiltered(true);
    // The windows of one menu group together.
    m_rights->setSort(QStringLiteral("funcno,formno"));
    m_rights->open();
    m_rights->last();

    m_headings.clear();
    // Headings are the forminfo rows whose funcno equals their menu_order, read in menu order;
    // each becomes a caption and funcno pair.
    const auto headings = OpenSql(
        QStringLiteral("select formno,name,funcno,menu_order from forminfo where funcno=menu_order order by menu_order"));
    for (headings->first(); !headings->eof(); headings->next())
        m_headings.append({headings->fieldByName(QStringLiteral("name"))->asString().trimmed(),
                           headings->fieldByName(QStringLiteral("funcno"))->asString().trimmed()});
    // Cleared first so a second FormCreate does not duplicate nodes; InitPictures then walks the
    // nodes BuildTree made.
    TreeView1->clear();
    BuildTree();
    InitPictures();
    TfrmBase::FormCreate();
}

void TfrmRightsBase::connectFieldRules()
{
    if (db::Field *ponoff = m_rights->findField(QStringLiteral("ponoff")))
        ponoff->onChange.connect(this, [this](db::Field &field) { ponoffChanged(field); });
    for (const QString &name : RightsBits()) {
        if (db::Field *bit = m_rights->findField(name))
            bit->onChange.connect(this, [this](db::Field &field) { rightChanged(field); });
    }
}

void TfrmRightsBase::ponoffChanged(db::Field &field)
{
    if (m_applyingRule)
        return;
    m_applyingRule = true;
    const auto done = qScopeGuard([this] { m_applyingRule = false; });
    // Example: ponoff set to 0 writes 0 into all ten rights, and a null ponoff writes null; the
    // guard makes rightChanged return at once for each of those writes.
    const QVariant value = field.isNull() ? QVariant() : QVariant(field.asBool() ? 1 : 0);
    for (const QString &name : RightsBits())
        m_rights->fieldByName(name)->setValue(value);
}

void TfrmRightsBase::rightChanged(db::Field &field)
{
    // Clearing a right leaves ponoff alone; setting one turns ponoff on, and the guard stops
    // ponoffChanged from passing that 1 to the other nine rights.
    if (m_applyingRule || !isOn(&field))
        return;
    m_applyingRule = true;
    const auto done = qScopeGuard([this] { m_applyingRule = false; });
    db::Field *ponoff = m_rights->fieldByName(QStringLiteral("ponoff"));
    if (!isOn(ponoff))
        ponoff->setValue(1);
}

// --- Tree -------------------------------------------------------------------------

QTreeWidgetItem *TfrmRightsBase::AddNode(QTreeWidgetItem *parent, NodeKind kind, const QString &caption,
                                         const QString &holder, const QString &funcno)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
    node->setText(0, caption);
    node->setData(0, KindRole, int(kind));
    node->setData(0, HolderRole, holder);
    node->setData(0, FuncnoRole, funcno);
    // Every node starts withdrawn; InitPictures sets the real picture once the tree is built.
    setPicture(node, Withdrawn, false);
    return node;
}

void TfrmRightsBase::AddHeadings(QTreeWidgetItem *parent, const QString &holder)
{
    for (const auto &[name, funcno] : m_headings)
        AddNode(parent, NodeKind::Heading, name, holder, funcno);
}

TfrmRightsBase::NodeKind TfrmRightsBase::KindOf(const QTreeWidgetItem *node)
{
    return NodeKind(node->data(0, KindRole).toInt());
}

int TfrmRightsBase::PictureOf(const QTreeWidgetItem *node)
{
    return node->data(0, PictureRole).toInt();
}

QTreeWidgetItem *TfrmRightsBase::FindNode(NodeKind kind, const QString &holder, const QString &funcno) const
{
    // A depth-first walk that returns the first match; holder texts are compared exactly, and
    // funcno only for headings.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        QTreeWidgetItem *node = *it;
        if (KindOf(node) == kind && node->data(0, HolderRole).toString() == holder
            && (kind != NodeKind::Heading || node->data(0, FuncnoRole).toString() == funcno))
            return node;
    }
    return nullptr;
}

QString TfrmRightsBase::filterOf(const QTreeWidgetItem *node) const
{
    // Example: a group node for holder 01 with flag 1 gives flag='1' and groupno='01'; a heading
    // under it in menu group 03 adds and funcno='03'.
    QString filter = QStringLiteral("flag=") + filterText(m_holderFlag) + QStringLiteral(" and groupno=")
                     + filterText(node->data(0, HolderRole).toString());
    if (KindOf(node) == NodeKind::Heading)
        filter += QStringLiteral(" and funcno=") + filterText(node->data(0, FuncnoRole).toString());
    return filter;
}

void TfrmRightsBase::setPicture(QTreeWidgetItem *node, int picture, bool withChildren)
{
    node->setData(0, PictureRole, picture);
    node->setIcon(0, QIcon(picture == Granted ? QStringLiteral(":/icons/granted.svg") : QStringLiteral(":/icons/withdrawn.svg")));
    // Only direct children follow, not their own children.
    if (withChildren) {
        for (int i = 0; i < node->childCount(); ++i)
            setPicture(node->child(i), picture, false);
    }
}

void TfrmRightsBase::InitPictures()
{
    // Per holder and menu group: whether it has rows, and whether all are open.
    struct State {
        bool any = false;
        bool allOn = true;
    };
    QHash<QString, State> holders;
    QHash<QString, State> groups;
    const int holderField = m_rights->fieldByName(QStringLiteral("groupno"))->index();
    const int funcnoField = m_rights->fieldByName(QStringLiteral("funcno"))->index();
    const int ponoffField = m_rights->fieldByName(QStringLiteral("ponoff"))->index();
    for (int row = 0; row < m_rights->recordCount(); ++row) {
        const QString holder = m_rights->value(row, holderField).toString().trimmed().toCaseFolded();
        const QVariant ponoff = m_rights->value(row, ponoffField);
        const bool on = ponoff.isValid() && ponoff.toBool();
        // Holder and menu group are joined by \x1f, so holder A with group 101 and holder A1 with
        // group 01 get different keys. Example: holder A with an open row in group 01 and a null
        // ponoff in group 02 gives A not all on, A\x1f01 granted and A\x1f02 withdrawn.
        for (State *state : {&holders[holder], &groups[holder + QLatin1Char('\x1f')
                                                         + m_rights->value(row, funcnoField).toString().trimmed()]}) {
            state->any = true;
            state->allOn = state->allOn && on;
        }
    }
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        QTreeWidgetItem *node = *it;
        // Holders are trimmed and case-folded as the keys above; a node with no rows gets a
        // default State, whose any is false, so it shows withdrawn.
        QString key = node->data(0, HolderRole).toString().trimmed().toCaseFolded();
        const State state = KindOf(node) == NodeKind::Heading
                                ? groups.value(key + QLatin1Char('\x1f') + node->data(0, FuncnoRole).toString())
                                : holders.value(key);
        setPicture(node, state.any && state.allOn ? Granted : Withdrawn, false);
    }
}

void TfrmRightsBase::SelectNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    TreeView1->setCurrentItem(node);
    // The filter is set here as well because setCurrentItem on the node already current emits no
    // currentItemChanged.
    m_rights->setFilter(filterOf(node));
}

bool TfrmRightsBase::ActsOn(const QTreeWidgetItem *node) const
{
    return node != nullptr;
}

void TfrmRightsBase::setRights(QTreeWidgetItem *node, bool on)
{
    if (!ActsOn(node))
        return;
    // Selecting first narrows the rows, so the loop below touches only this node's rows.
    SelectNode(node);
    // The withdrawal of a holder's node reaches its headings too.
    setPicture(node, on ? Granted : Withdrawn, KindOf(node) != NodeKind::Heading);
    db::Field *ponoff = m_rights->fieldByName(QStringLiteral("ponoff"));
    // Controls stay disabled during the loop; the scope guard enables them again even when a post
    // throws.
    m_rights->disableControls();
    const auto enable = qScopeGuard([this] { m_rights->enableControls(); });
    // Remembered so the row that was current before the loop is current again afterwards.
    const db::Bookmark current = m_rights->bookmark();
    for (int row = 0; row < m_rights->recordCount(); ++row) {
        m_rights->setCurrentRow(row);
        m_rights->edit();
        // ponoff passes the value on to the ten rights; a row already open
        // still has its rights set.
        ponoff->setValue(on ? 1 : 0);
        ponoffChanged(*ponoff);
        // Each post fires afterPost, which adds the row's holder and window to m_changed.
        m_rights->post();
    }
    if (current.isValid())
        m_rights->gotoBookmark(current);
}

void TfrmRightsBase::GrantClick()
{
    setRights(TreeView1->currentItem(), true);
}

void TfrmRightsBase::WithdrawClick()
{
    setRights(TreeView1->currentItem(), false);
}

void TfrmRightsBase::TreeDblClick(QTreeWidgetItem *node)
{
    if (!node)
        return;
    SelectNode(node);
    // The picture decides: anything but granted is granted, granted is withdrawn.
    if (PictureOf(node) != Granted)
        GrantClick();
    else
        WithdrawClick();
    // Expanded here, after the command, since the tree itself does not expand on double click.
    node->setExpanded(true);
}

// --- Ticks in the grid -----------------------------------------------------------------

void TfrmRightsBase::ToggleTick(int gridRow, const QString &fieldName)
{
    // gridRow is checked against the grid's model, not the dataset.
    if (!isTick(fieldName) || !m_rights->isActive() || gridRow < 0
        || gridRow >= DBGridEh1->dataModel()->rowCount())
        return;
    // The rows of a node the commands leave alone are left alone here too.
    if (const QTreeWidgetItem *node = TreeView1->currentItem(); node && !ActsOn(node))
        return;
    // The grid row is mapped through the grid's model to the dataset row.
    const int row = DBGridEh1->dataModel()->dataSetRow(gridRow);
    // A pending edit is posted before the current row moves.
    if (m_rights->isEditing())
        m_rights->post();
    m_rights->setCurrentRow(row);
    // If the move did not land on the row, nothing is toggled.
    if (m_rights->currentRow() != row)
        return;
    db::Field *field = m_rights->fieldByName(fieldName);
    m_rights->edit();
    try {
        field->setValue(isOn(field) ? 0 : 1); // the field rules follow
        m_rights->post();
    } catch (...) {
        // A failed change or post is cancelled so the row does not stay in edit, and the error
        // goes on to runGuarded.
        if (m_rights->isEditing())
            m_rights->cancel();
        throw;
    }
    // Only the current node's picture is refreshed, from the rows it shows now.
    updatePicture(TreeView1->currentItem());
}

// The node shows granted when every row it shows is open.
void TfrmRightsBase::updatePicture(QTreeWidgetItem *node)
{
    if (!node || !ActsOn(node) || m_rights->isEmpty())
        return;
    const int ponoff = m_rights->fieldByName(QStringLiteral("ponoff"))->index();
    bool allOn = true;
    // Stops at the first row whose ponoff is off or null.
    for (int row = 0; row < m_rights->recordCount() && allOn; ++row) {
        const QVariant value = m_rights->value(row, ponoff);
        allOn = value.isValid() && value.toBool();
    }
    setPicture(node, allOn ? Granted : Withdrawn, false);
}

bool TfrmRightsBase::eventFilter(QObject *watched, QEvent *event)
{
    const auto tickAt = [this](const QModelIndex &index) {
        const widgets::DBGridColumn *column = index.isValid() ? DBGridEh1->column(index.column()) : nullptr;
        return column && isTick(column->fieldName()) ? column->fieldName() : QString();
    };
    if (watched == DBGridEh1->viewport()) {
        // A click on a tick cell (pressed and released on it) toggles it.
        // A double click toggles once, as its first click did.
        if (event->type() == QEvent::MouseButtonDblClick) {
            // For press, release, double click, release: the first release toggles, the double
            // click clears m_pressed, and the last release no longer matches it.
            m_pressed = QModelIndex();
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Only a left press is remembered; any other button clears it.
            m_pressed = mouse->button() == Qt::LeftButton ? DBGridEh1->indexAt(mouse->position().toPoint())
                                                          : QModelIndex();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = DBGridEh1->indexAt(mouse->position().toPoint());
            const QString field = tickAt(index);
            // The cell must be the one pressed, so a drag from one cell to another toggles
            // nothing.
            if (mouse->button() == Qt::LeftButton && index.isValid() && index == m_pressed && !field.isEmpty()) {
                const int row = index.row();
                forms::runGuarded([this, row, field] { ToggleTick(row, field); });
            }
            m_pressed = QModelIndex();
        }
    } else if (watched == DBGridEh1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = DBGridEh1->currentIndex();
        const QString field = tickAt(current);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && !field.isEmpty()) {
            const int row = current.row();
            forms::runGuarded([this, row, field] { ToggleTick(row, field); });
            // Returning true keeps Space from reaching the grid's own key handling.
            return true;
        }
    }
    // Mouse events, and keys other than Space on a tick, still go on to the base filter.
    return TfrmBase::eventFilter(watched, event);
}

// --- Saving ---------------------------------------------------------------------------

bool TfrmRightsBase::SaveRights(const std::function<void()> &alsoInUnit)
{
    try {
        // Posting the open edit, writing the batch and alsoInUnit share this one transaction;
        // commit is reached only if all three succeed.
        db::Transaction transaction(SharedConnection());
        if (m_rights->isEditing())
            m_rights->post();
        m_rights->updateBatch();
        if (alsoInUnit)
            alsoInUnit();
        transaction.commit();
    } catch (const db::Abort &) {
        throw;
    } catch (const std::exception &) {
        // The unit has rolled back; what the rows hold now is what is stored.
        DiscardRights();
        ShowInfo(SaveFailedMessage);
        return false;
    }
    // Cleared only after the commit, so alsoInUnit can still read ChangedWindows.
    m_changed.clear();
    return true;
}

void TfrmRightsBase::DiscardRights()
{
    m_changed.clear();
    if (!m_rights->isActive())
        return;
    if (m_rights->isEditing())
        m_rights->cancel();
    // The held batch is dropped, then the rows are read again from the database.
    m_rights->cancelBatch();
    m_rights->requery();
}

void TfrmRightsBase::closeAfterDecision()
{
    m_decided = true;
    close();
}

void TfrmRightsBase::FormCloseQuery(bool &canClose)
{
    canClose = true;
    // Nothing pending, or a decision already made, closes without asking.
    if (m_decided || !m_rights->isActive() || !m_rights->hasPendingChanges())
        return;
    canClose = forms::confirm(QStringLiteral("确定不保存数据退出？"), forms::applicationTitle());
    // When the user agrees, the pending batch is dropped before closing.
    if (canClose)
        m_rights->cancelBatch();
}

} // namespace vestra
