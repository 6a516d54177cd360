/*
 * Provides an audit window over five kinds of stock document. It shows a tree of kinds with three
 * state children each, a condition row for dates and warehouse, and a grid of the chosen kind's
 * headers. Selecting a node or pressing search builds a where clause from the conditions and the
 * node's state, runs that kind's select, and rebuilds the grid columns. m_listed and
 * m_listedBySearch remember the last listing, so relist can repeat it after an audit or a detail
 * view. The context menu audits or unaudits the current row or all listed rows in one transaction,
 * and double-clicking a row opens that document in its own form.
 */
#include "ufrmxtdjshgl.h"
#include "common/dbhelpers.h"
#include "framework/ufrmorderquery.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"
#include "framework/conditionpicks.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vestra {

namespace {

// A grid column: the result field it shows and its caption.
struct ShownColumn {
    const char *field;
    const char16_t *label;
};

// One kind of document as the window lists and opens it.
struct KindInfo {
    // Three of these fields drive later steps: number is the key column used for ordering and
    // audit updates, table is the table the audit updates, and formNo is the form ShowDetail
    // opens.
    const char16_t *name;
    const char *table;
    const char *number;
    const char *formNo;
    const char *select; // the shown columns first, then the hidden ones
    QList<ShownColumn> shown;
};

// An entry's index is its Kind value: selectedKind casts the node's index to Kind, and
// kinds().at(kind) and nodeOf rely on that same order. Every select ends with checkflag, which the
// state filter, UpdateMenu and AuditDocuments read. In the adjustment entry, pddh comes before the
// key column tzdh.
const QList<KindInfo> &kinds()
{
    // Built once, on first use.
    static const QList<KindInfo> list = {
        {u"入库单", "rkdzb", "rkdh", "frmrkd",
         "select rkdh,djrq,(select mc from ck where dh=M.ckdh) as ckmc,"
         "(select mc from khcsda where khcsflag='2' and khcsdh=M.khcsdh) as csmc,"
         "(select mc from fktj where dh=M.fktj) as fktjmc,bz,ckdh,khcsdh,fktj,checkflag from rkdzb M",
         {{"rkdh", u"入库单号"}, {"djrq", u"单据日期"}, {"ckmc", u"仓库名称"}, {"csmc", u"厂商名称"},
          {"fktjmc", u"付款条件名称"}, {"bz", u"备注"}}},
        {u"调拨单", "dbdzb", "dbdh", "frmdbd",
         "select dbdh,djrq,(select mc from ck where dh=M.ckdh1) as ckmc1,(select mc from ck where dh=M.ckdh2) as ckmc2,"
         "dbyy,bz,ckdh1,ckdh2,checkflag from dbdzb M",
         {{"dbdh", u"调拨单号"}, {"djrq", u"单据日期"}, {"ckmc1", u"调出仓库"}, {"ckmc2", u"调入仓库"},
          {"dbyy", u"调拨原因"}, {"bz", u"备注"}}},
        {u"销售单", "xsdzb", "xsdh", "frmxsd",
         "select xsdh,djrq,(select mc from ck where dh=M.ckdh) as ckmc,"
         "(select mc from khcsda where khcsflag='1' and khcsdh=M.khcsdh) as khmc,(select mc from xsfs where dh=M.xsfs) as xsfsmc,"
         "(select mc from fktj where dh=M.fktj) as fktjmc,(select mc from ygda where dh=M.ywy) as ywymc,"
         "bz,ckdh,khcsdh,xsfs,fktj,ywy,checkflag from xsdzb M",
         {{"xsdh", u"销售单号"}, {"djrq", u"单据日期"}, {"ckmc", u"仓库名称"}, {"khmc", u"客户名称"},
          {"xsfsmc", u"销售方式"}, {"fktjmc", u"付款条件"}, {"ywymc", u"业务员"}, {"bz", u"备注"}}},
        {u"盘点单", "pdzbzb", "pddh", "frmKCPDD",
         "select pddh,djrq,(select mc from ck where dh=M.ckdh) as ckmc,bz,ckdh,checkflag from pdzbzb M",
         {{"pddh", u"盘点单号"}, {"djrq", u"单据日期"}, {"ckmc", u"仓库名称"}, {"bz", u"备注"}}},
        {u"调整单", "pdtzzb", "tzdh", "frmKCTZD",
         "select pddh,tzdh,djrq,(select mc from ck where dh=M.ckdh) as ckmc,bz,ckdh,checkflag from pdtzzb M",
         {{"pddh", u"盘点单号"}, {"tzdh", u"调整单号"}, {"djrq", u"单据日期"}, {"ckmc", u"仓库名称"},
          {"bz", u"备注"}}},
    };
    return list;
}

// Entry s is the name of checkflag s + 1: 1 未审核, 2 已审核, 3 已结案.
const char16_t *const StateNames[] = {u"未审核", u"已审核", u"已结案"};
constexpr int KindRole = Qt::UserRole;
constexpr int StateRole = Qt::UserRole + 1;

} // namespace

TfrmXTDJSHGL::TfrmXTDJSHGL(QWidget *parent) : TfrmBase(QStringLiteral("frmXTDJSHGL"), parent)
{
    setWindowTitle(QStringLiteral("系统单据审核管理"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter);

    Tree1 = new QTreeWidget(splitter);
    Tree1->setObjectName(QStringLiteral("Tree1"));
    Tree1->setHeaderHidden(true);
    for (int k = 0; k < kinds().size(); ++k) {
        auto *kindNode = new QTreeWidgetItem(Tree1, {QString::fromUtf16(kinds()[k].name)});
        kindNode->setData(0, KindRole, k);
        // A kind node carries no StateRole, so selecting it gives an empty state and lists every
        // state of that kind.
        for (int s = 0; s < 3; ++s) {
            auto *stateNode = new QTreeWidgetItem(kindNode, {QString::fromUtf16(StateNames[s])});
            stateNode->setData(0, KindRole, k);
            stateNode->setData(0, StateRole, QString::number(s + 1));
        }
    }
    Tree1->expandAll();

    auto *right = new QWidget(splitter);
    auto *column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *conditions = new QFrame(right);
    conditions->setObjectName(QStringLiteral("Panel2"));
    conditions->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(conditions);
    row->setContentsMargins(10, 6, 10, 6);
    // The dates are free text, parsed only when a listing is made.
    const auto dateBox = [conditions](const char *name) {
        auto *box = new QLineEdit(conditions);
        box->setObjectName(QLatin1String(name));
        box->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
        box->setFixedWidth(100);
        return box;
    };
    DateKS = dateBox("DateKS");
    DateZZ = dateBox("DateZZ");
    BtnEdtCK = new QLineEdit(conditions);
    BtnEdtCK->setObjectName(QStringLiteral("BtnEdtCK"));
    // The warehouse box is filled only by the pick. Its clear button empties the text, and the
    // textChanged handler below then drops WarehouseCode.
    BtnEdtCK->setReadOnly(true);
    BtnEdtCK->setClearButtonEnabled(true);
    BtnEdtCK->setFixedWidth(130);
    BtnPickCK = new QToolButton(conditions);
    BtnPickCK->setObjectName(QStringLiteral("BtnPickCK"));
    BtnPickCK->setText(QStringLiteral("…"));
    BtnSearch = new QPushButton(QStringLiteral("查询[&S]"), conditions);
    BtnSearch->setObjectName(QStringLiteral("BtnSearch"));
    row->addWidget(new QLabel(QStringLiteral("起始日期"), conditions));
    row->addWidget(DateKS);
    row->addWidget(new QLabel(QStringLiteral("到"), conditions));
    row->addWidget(DateZZ);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("仓库"), conditions));
    row->addWidget(BtnEdtCK);
    row->addWidget(BtnPickCK);
    row->addSpacing(12);
    row->addWidget(BtnSearch);
    row->addStretch(1);
    column->addWidget(conditions);

    // The dataset gets its connection and statement in list().
    ListData = new db::DataSet(nullptr, this);
    ListData->setObjectName(QStringLiteral("ListData"));
    ListDs = new db::DataSource(ListData, this);
    DBGridEh1 = new widgets::DBGrid(right);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setDataSource(ListDs);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setToolTip(QStringLiteral("双击记录查看详细资料"));
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(DBGridEh1, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 650});

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ActDetail = PopupMenu1->addAction(QStringLiteral("详细资料"));
    PopupMenu1->addSeparator();
    ActAudit = PopupMenu1->addAction(QStringLiteral("审核当前已录"));
    ActAuditAll = PopupMenu1->addAction(QStringLiteral("审核所有记录"));
    PopupMenu1->addSeparator();
    ActUnaudit = PopupMenu1->addAction(QStringLiteral("反审核当前记录"));
    ActUnauditAll = PopupMenu1->addAction(QStringLiteral("反审核所有记录"));
    PopupMenu1->addSeparator();
    ActExit = PopupMenu1->addAction(QStringLiteral("退出"));

    resize(820, 480);

    // Wraps a handler that takes the window into a slot run under forms::runGuarded, so a Refusal
    // thrown by list() reaches the guard.
    const auto guarded = [this](auto handler) {
        return [this, handler] { forms::runGuarded([this, handler] { handler(this); }); };
    };
    connect(Tree1, &QTreeWidget::currentItemChanged, this, guarded([](TfrmXTDJSHGL *w) { w->Tree1Change(); }));
    connect(BtnSearch, &QPushButton::clicked, this, guarded([](TfrmXTDJSHGL *w) { w->BtnSearchClick(); }));
    connect(BtnPickCK, &QToolButton::clicked, this, guarded([](TfrmXTDJSHGL *w) { w->PickWarehouse(); }));
    connect(BtnEdtCK, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            WarehouseCode.clear();
    });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, guarded([](TfrmXTDJSHGL *w) { w->ShowDetail(); }));
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Actions are enabled from the current row before the menu is shown.
        UpdateMenu();
        PopupMenu1->popup(DBGridEh1->viewport()->mapToGlobal(at));
    });
    connect(ActDetail, &QAction::triggered, this, guarded([](TfrmXTDJSHGL *w) { w->ShowDetail(); }));
    connect(ActAudit, &QAction::triggered, this, guarded([](TfrmXTDJSHGL *w) { w->AuditDocuments(true, false); }));
    connect(ActAuditAll, &QAction::triggered, this, guarded([](TfrmXTDJSHGL *w) { w->AuditDocuments(true, true); }));
    connect(ActUnaudit, &QAction::triggered, this,
            guarded([](TfrmXTDJSHGL *w) { w->AuditDocuments(false, false); }));
    connect(ActUnauditAll, &QAction::triggered, this,
            guarded([](TfrmXTDJSHGL *w) { w->AuditDocuments(false, true); }));
    connect(ActExit, &QAction::triggered, this, [this] { closeWindow(); });
}

TfrmXTDJSHGL::~TfrmXTDJSHGL() = default;

QTreeWidgetItem *TfrmXTDJSHGL::nodeOf(Kind kind, const QString &state) const
{
    // An empty state gives the kind node, and state n gives child n − 1. Example: "3" gives the
    // 已结案 child; "0", "4" or text that is not a number (toInt gives 0) gives null.
    QTreeWidgetItem *node = Tree1->topLevelItem(int(kind));
    if (!node || state.isEmpty())
        return node;
    const int index = state.toInt() - 1;
    return index >= 0 && index < node->childCount() ? node->child(index) : nullptr;
}

bool TfrmXTDJSHGL::selectedKind(Kind &kind, QString &state) const
{
    const QTreeWidgetItem *node = Tree1->currentItem();
    // Without a current node, every caller returns without doing anything.
    if (!node)
        return false;
    kind = Kind(node->data(0, KindRole).toInt());
    state = node->data(0, StateRole).toString();
    return true;
}

void TfrmXTDJSHGL::Tree1Change()
{
    list(false);
}

void TfrmXTDJSHGL::BtnSearchClick()
{
    list(true);
}

void TfrmXTDJSHGL::relist()
{
    // Does nothing until a first listing, then repeats that listing's mode.
    if (m_listed)
        list(m_listedBySearch);
}

void TfrmXTDJSHGL::list(bool bySearch)
{
    Kind kind;
    QString state;
    if (!selectedKind(kind, state))
        return;
    QVariantMap params;
    // The always-true start lets each condition simply append " and …".
    QString where = QStringLiteral(" where 1=1 ");
    if (!DateKS->text().trimmed().isEmpty()) {
        const auto start = DateOfText(DateKS->text());
        // A bad date throws before the dataset is closed, so the previous listing stays on screen.
        if (!start)
            throw forms::Refusal(QStringLiteral("开始日期输入错误！"));
        where += QStringLiteral(" and djrq >= :ks");
        params.insert(QStringLiteral("ks"), DateValue(*start));
    }
    if (!DateZZ->text().trimmed().isEmpty()) {
        const auto end = DateOfText(DateZZ->text());
        if (!end)
            throw forms::Refusal(QStringLiteral("终止日期输入错误！"));
        // Selecting a node leaves the end date out, the search button takes it in.
        where += bySearch ? QStringLiteral(" and djrq <= :zz") : QStringLiteral(" and djrq < :zz");
        params.insert(QStringLiteral("zz"), DateValue(*end));
    }
    // Both the shown name and the picked code must be present. Clearing the box removes the
    // condition.
    if (!BtnEdtCK->text().isEmpty() && !WarehouseCode.isEmpty()) {
        // A transfer is found by either warehouse from the tree, by the
        // issuing one from the search button.
        if (kind == Transfer)
            where += bySearch ? QStringLiteral(" and ckdh1=:ck") : QStringLiteral(" and (ckdh1=:ck or ckdh2=:ck)");
        else
            where += QStringLiteral(" and ckdh=:ck");
        params.insert(QStringLiteral("ck"), WarehouseCode);
    }
    if (!state.isEmpty()) {
        where += QStringLiteral(" and checkflag=:state");
        params.insert(QStringLiteral("state"), state);
    }
    const KindInfo &info = kinds().at(kind);
    // The dataset is closed before its connection and statement change. The parameters are set
    // after setSql, and then the dataset is opened.
    ListData->close();
    ListData->setConnection(&SharedConnection());
    ListData->setSql(QLatin1String(info.select) + where + QStringLiteral(" order by ") + QLatin1String(info.number));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        ListData->setParam(it.key(), it.value());
    ListData->open();
    // Set only after open succeeds; a failed open keeps the previous mode for relist.
    m_listed = true;
    m_listedBySearch = bySearch;

    // One column per shown field, in field order.
    DBGridEh1->clearColumns();
    for (const ShownColumn &shown : info.shown) {
        widgets::DBGridColumn *gridColumn = DBGridEh1->addColumn(QLatin1String(shown.field));
        gridColumn->setCaption(QString::fromUtf16(shown.label));
        // Wide enough for a whole document number and a name.
        const QLatin1String field(shown.field);
        // Example: a receipt's rkdh gets 110 and djrq 90, bz and dbyy get 160, and everything else
        // gets 120. pddh also gets 110 in an adjustment list, where the key column is tzdh.
        gridColumn->setWidth(field == QLatin1String(info.number) || field == QLatin1String("pddh") ? 110
                             : field == QLatin1String("djrq")                                      ? 90
                             : field == QLatin1String("bz") || field == QLatin1String("dbyy")      ? 160
                                                                                                    : 120);
        if (field == QLatin1String("djrq"))
            gridColumn->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
}

void TfrmXTDJSHGL::PickWarehouse()
{
    // Cancelling the pick leaves both the code and the shown text as they were. A warehouse
    // without a name is shown by its code.
    if (const auto picked = vestra::PickWarehouse()) {
        WarehouseCode = picked->code;
        BtnEdtCK->setText(picked->name.isEmpty() ? picked->code : picked->name);
    }
}

void TfrmXTDJSHGL::UpdateMenu()
{
    // With no rows the state is empty: audit is disabled and unaudit enabled. Any state other than
    // 1, including 3, enables only the unaudit actions.
    const QString state =
        ListData->isActive() && !ListData->isEmpty() ? ListData->fieldByName(QStringLiteral("checkflag"))->asString()
                                                     : QString();
    const bool entered = state.trimmed() == QLatin1String("1");
    ActAudit->setEnabled(entered);
    ActAuditAll->setEnabled(entered);
    ActUnaudit->setEnabled(!entered);
    ActUnauditAll->setEnabled(!entered);
}

void TfrmXTDJSHGL::AuditDocuments(bool audit, bool allRows)
{
    Kind kind;
    QString state;
    if (!selectedKind(kind, state))
        return;
    // Adjustments are refused before anything is read.
    if (kind == Adjustment) {
        ShowInfo(QStringLiteral("调整单不能在此处做审核与反审核!"));
        return;
    }
    const KindInfo &info = kinds().at(kind);
    const QString number = QLatin1String(info.number);
    QStringList numbers;
    // With an empty list, no number is collected; the transaction runs no statement and the report
    // shows 0 documents.
    if (ListData->isActive() && !ListData->isEmpty()) {
        db::Field *numberField = ListData->fieldByName(number);
        db::Field *flag = ListData->fieldByName(QStringLiteral("checkflag"));
        // All rows are read by index, skipping closed ones. For a single row, a closed current row
        // ends the action without a message.
        if (allRows) {
            for (int row = 0; row < ListData->recordCount(); ++row) {
                if (ListData->value(row, flag->index()).toString().trimmed() != QLatin1String("3"))
                    numbers << ListData->value(row, numberField->index()).toString();
            }
        } else if (flag->asString().trimmed() == QLatin1String("3")) {
            return; // a closed document is never changed
        } else {
            numbers << numberField->asString();
        }
    }
    // Only documents still in the state the action changes: one closed or
    // audited elsewhere since the list was read keeps its state.
    const QString statement = QStringLiteral("update ") + QLatin1String(info.table)
                              + (audit ? QStringLiteral(" set checkflag='2' where ")
                                       : QStringLiteral(" set checkflag='1' where "))
                              + number
                              + (audit ? QStringLiteral("=:no and checkflag='1'") : QStringLiteral("=:no and checkflag='2'"));
    db::Connection &connection = SharedConnection();
    // Affected rows are summed, so the count reports documents actually changed, not documents
    // chosen.
    int changed = 0;
    try {
        db::Transaction unit(connection);
        for (const QString &no : std::as_const(numbers))
            changed += connection.execAffected(statement, {{QStringLiteral("no"), no}});
        unit.commit();
    } catch (const db::DatabaseError &e) {
        // On a database error the user sees the message and the list is re-read, so the grid shows
        // the stored states.
        forms::showError((audit ? QStringLiteral("审核失败，单据没有改变。\n") : QStringLiteral("取消审核失败，单据没有改变。\n"))
                         + e.message());
        relist();
        return;
    }
    // The report gives the number of documents changed, followed by 审核 or 取消审核.
    ShowInfo((audit ? QStringLiteral("审核成功") : QStringLiteral("取消审核成功"))
             + QStringLiteral("\n共 %1 张单据%2。").arg(changed).arg(audit ? QStringLiteral("审核") : QStringLiteral("取消审核")));
    relist();
}

void TfrmXTDJSHGL::ShowDetail()
{
    Kind kind;
    QString state;
    if (!selectedKind(kind, state) || !ListData->isActive() || ListData->isEmpty())
        return;
    const KindInfo &info = kinds().at(kind);
    const QString key = QLatin1String(info.number);
    const QString no = ListData->fieldByName(key)->asString();
    // The detail form is opened on the row's number in the kind's key column. The list is re-read
    // once the call returns, so any change made there appears.
    ShowFormOnRecord(QLatin1String(info.formNo), key, no);
    relist();
}

} // namespace vestra
