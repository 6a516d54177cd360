/*
 * Edits size and colour groups. MastData holds the cmyszzb group rows, and DetailData holds the
 * current group's cmyszcb members, reopened by code and kind. The members appear as names in
 * lbMembers, and every name of the group's kind appears in lbSource; names and codes are converted
 * through the DMLookup datasets. Moving to another group outside editing reloads both lists. 保存
 * rebuilds the member rows in DetailData's batch and writes them with the group row in one
 * transaction. leaveEditing then drops any pending changes and reloads, and updateButtons ties
 * each command's enabled state to MastData's editing state.
 */
#include "ufrmcmyszsz.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/udmpublic.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// This is a plain static function at global scope because Q_INIT_RESOURCE cannot be used inside a
// namespace.
static void initIcons()
{
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

namespace {

// These are the flag values of cmyszzb and cmyszcb. They are also the button ids of rbSize (1) and
// rbColour (2): QString::number(2) gives "2", which equals ColourKind.
const QString SizeKind = QStringLiteral("1");
const QString ColourKind = QStringLiteral("2");

// The names are returned in row order, which is also the order in which moveAll copies them.
QStringList namesOf(const QListWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    return names;
}

// The size or colour lookup of the kind (null for none).
db::DataSet *lookupOf(const QString &kind)
{
    if (!DMLookup)
        return nullptr;
    if (kind == SizeKind)
        return DMLookup->ADOCM;
    // Any other kind, including an empty one from a group with no flag, has no lookup, so callers
    // skip name resolution.
    return kind == ColourKind ? DMLookup->ADOYS : nullptr;
}

// Reads a lookup dataset again, so names typed in the size or colour window
// since the login resolve as well.
void reread(db::DataSet *lookup)
{
    if (!lookup)
        return;
    // An open lookup is refreshed in place; one that was never opened is opened now.
    if (lookup->isActive())
        lookup->refresh();
    else
        lookup->open();
}

// Moves the selected names (in list order) to the end of the other list;
// a name the other list holds already is not repeated there.
void moveSelected(QListWidget *from, QListWidget *to)
{
    // selectedItems() does not follow row order, so the items are sorted by row. For example, if
    // row 3 and then row 1 are selected, row 1's name is appended first.
    QList<QListWidgetItem *> selected = from->selectedItems();
    std::sort(selected.begin(), selected.end(),
              [from](QListWidgetItem *a, QListWidgetItem *b) { return from->row(a) < from->row(b); });
    QStringList present = namesOf(to);
    for (QListWidgetItem *item : selected) {
        // Deleting the item removes it from its list in every case, so a name already present in
        // the target simply disappears from the source side.
        if (!present.contains(item->text())) {
            to->addItem(item->text());
            present << item->text();
        }
        delete item;
    }
}

// The other list becomes this whole list; this one is emptied.
void moveAll(QListWidget *from, QListWidget *to)
{
    // The target's earlier names are dropped, not merged. For example, with members [A,B] and
    // source [B,C,D], << leaves the members as [B,C,D] and the source empty.
    to->clear();
    to->addItems(namesOf(from));
    from->clear();
}

} // namespace

TfrmCMYSZSZ::TfrmCMYSZSZ(QWidget *parent) : TfrmBase(QStringLiteral("frmCMYSZSZ"), parent)
{
    initIcons();
    setWindowTitle(QStringLiteral("颜色尺码组设置"));
    // Without DMPublic both datasets get a null connection.
    db::Connection *connection = DMPublic ? DMPublic->ADCNN : nullptr;
    MastData = new db::DataSet(connection, this);
    MastData->setObjectName(QStringLiteral("MastData"));
    MastData->setSql(QStringLiteral("select * from cmyszzb order by zdh"));
    // While a group is being added or edited, the lists hold unsaved member changes, and a reload
    // triggered by a scroll would throw them away.
    MastData->afterScroll.connect(this, [this](db::DataSet &data) {
        if (!data.isEditing())
            loadLists();
    });
    MastDs = new db::DataSource(MastData, this);
    MastDs->setObjectName(QStringLiteral("MastDs"));
    // With auto-edit off, typing into the editors does not start editing by itself; only 新增 and 修改
    // start it, and those also prepare the bookmark and the lists.
    MastDs->setAutoEdit(false);
    DetailData = new db::DataSet(connection, this);
    DetailData->setObjectName(QStringLiteral("DetailData"));
    // The :zdh and :flag parameters are filled in by openMembers before each open.
    DetailData->setSql(QStringLiteral("select * from cmyszcb where zdh=:zdh and flag=:flag"));
    // Member changes stay in the client until 保存.
    DetailData->setLockMode(db::LockMode::Batch);

    buildToolBar();
    buildContent();
    connect(MastDs, &db::DataSource::stateChanged, this, [this] { updateButtons(); });
    // A notification without a field, or one for flag, re-syncs the radio buttons. This covers
    // moving to another record and also the flag written by rgFlagClick.
    connect(MastDs, &db::DataSource::dataChanged, this, [this](db::Field *field) {
        if (!field || field->name().compare(QStringLiteral("flag"), Qt::CaseInsensitive) == 0)
            showKind();
    });
    resize(640, 460);
    // MastData is not open yet, so hasGroup is false: only 新增 and 退出 start out enabled.
    updateButtons();
}

TfrmCMYSZSZ::~TfrmCMYSZSZ() = default;

// --- Layout ---------------------------------------------------------------------

QToolButton *TfrmCMYSZSZ::addToolButton(const QString &name, const QString &caption, const QString &icon,
                                        std::function<void()> handler)
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // a click must not take the focus from the editor being typed in
    button->setMinimumWidth(50);
    connect(button, &QToolButton::clicked, this, [handler = std::move(handler)] { forms::runGuarded(handler); });
    ToolBar1->addWidget(button);
    return button;
}

void TfrmCMYSZSZ::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(22, 22));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    BtnFirst = addToolButton(QStringLiteral("BtnFirst"), QStringLiteral("首条"), QStringLiteral("first"), [this] { BtnFirstClick(); });
    BtnPrior = addToolButton(QStringLiteral("BtnPrior"), QStringLiteral("上条"), QStringLiteral("prior"), [this] { BtnPriorClick(); });
    BtnNext = addToolButton(QStringLiteral("BtnNext"), QStringLiteral("下条"), QStringLiteral("next"), [this] { BtnNextClick(); });
    BtnLast = addToolButton(QStringLiteral("BtnLast"), QStringLiteral("尾条"), QStringLiteral("last"), [this] { BtnLastClick(); });
    ToolBar1->addSeparator();
    BtnAppend = addToolButton(QStringLiteral("BtnAppend"), QStringLiteral("新增[&N]"), QStringLiteral("add"), [this] { BtnAppendClick(); });
    BtnEdit = addToolButton(QStringLiteral("BtnEdit"), QStringLiteral("修改[&E]"), QStringLiteral("edit"), [this] { BtnEditClick(); });
    BtnDelete = addToolButton(QStringLiteral("BtnDelete"), QStringLiteral("删除[&D]"), QStringLiteral("delete"), [this] { BtnDeleteClick(); });
    BtnSave = addToolButton(QStringLiteral("BtnSave"), QStringLiteral("保存[&S]"), QStringLiteral("save"), [this] { BtnSaveClick(); });
    btnCancel = addToolButton(QStringLiteral("btnCancel"), QStringLiteral("取消[&C]"), QStringLiteral("cancel"), [this] { btnCancelClick(); });
    ToolBar1->addSeparator();
    BtnExit = addToolButton(QStringLiteral("BtnExit"), QStringLiteral("退出[&Q]"), QStringLiteral("close"), [this] { close(); });
}

QPushButton *TfrmCMYSZSZ::addTransferButton(const QString &name, const QString &caption, void (TfrmCMYSZSZ::*handler)())
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    // With auto-default off, pressing Enter in an editor does not click a transfer button.
    button->setAutoDefault(false);
    button->setFixedWidth(44);
    // The member-function pointer is called on this form, so one helper can wire all four transfer
    // buttons.
    connect(button, &QPushButton::clicked, this, [this, handler] { forms::runGuarded([this, handler] { (this->*handler)(); }); });
    return button;
}

void TfrmCMYSZSZ::buildContent()
{
    auto *groupData = new QGroupBox(QStringLiteral("组基本数据"), this);
    groupData->setObjectName(QStringLiteral("GroupBox1"));
    const auto textEdit = [groupData](const QString &name, const QString &field) {
        auto *edit = new widgets::DBTextEdit(groupData);
        edit->setObjectName(name);
        edit->setDataField(field);
        return edit;
    };
    edtzdh = textEdit(QStringLiteral("edtzdh"), QStringLiteral("zdh"));
    edtzmc = textEdit(QStringLiteral("edtzmc"), QStringLiteral("zmc"));
    edtbz = textEdit(QStringLiteral("edtbz"), QStringLiteral("bz"));
    edtbz->setUpperCase(true);
    for (widgets::DBTextEdit *edit : {edtzdh, edtzmc, edtbz})
        edit->setDataSource(MastDs);

    rgFlag = new QGroupBox(QStringLiteral("标识"), groupData);
    rgFlag->setObjectName(QStringLiteral("rgFlag"));
    rbSize = new QRadioButton(QStringLiteral("尺码组"), rgFlag);
    rbSize->setObjectName(QStringLiteral("rbSize"));
    rbColour = new QRadioButton(QStringLiteral("颜色组"), rgFlag);
    rbColour->setObjectName(QStringLiteral("rbColour"));
    m_kinds = new QButtonGroup(this);
    // The ids 1 and 2 are the values that idClicked passes on and that rgFlagClick stores as the
    // flag.
    m_kinds->addButton(rbSize, 1);
    m_kinds->addButton(rbColour, 2);
    auto *kinds = new QHBoxLayout(rgFlag);
    kinds->addWidget(rbSize);
    kinds->addWidget(rbColour);
    kinds->addStretch(1);
    connect(m_kinds, &QButtonGroup::idClicked, this,
            [this](int id) { forms::runGuarded([this, id] { rgFlagClick(QString::number(id)); }); });

    auto *fields = new QGridLayout(groupData);
    const auto addField = [&](int row, int column, const QString &caption, QWidget *edit, int span = 1) {
        auto *label = new QLabel(caption, groupData);
        label->setBuddy(edit);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(label, row, column);
        fields->addWidget(edit, row, column + 1, 1, span);
    };
    addField(0, 0, QStringLiteral("组代号"), edtzdh);
    addField(0, 2, QStringLiteral("组名称"), edtzmc);
    addField(1, 0, QStringLiteral("备注"), edtbz, 3);
    // The 标识 box takes column 4 across both field rows.
    fields->addWidget(rgFlag, 0, 4, 2, 1);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 2);

    const auto list = [this](const QString &name) {
        auto *box = new QListWidget(this);
        box->setObjectName(name);
        box->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return box;
    };
    lbMembers = list(QStringLiteral("lbMembers"));
    lbSource = list(QStringLiteral("lbSource"));
    // A double click moves one name across, as < and > do.
    connect(lbSource, &QListWidget::itemDoubleClicked, this, [this] {
        // A double click goes through the same enabled check as the button, so it does nothing
        // outside editing. It moves whatever is selected, which after a plain double click is just
        // that item.
        if (BtnAdd->isEnabled())
            BtnAddClick();
    });
    connect(lbMembers, &QListWidget::itemDoubleClicked, this, [this] {
        if (BtnRemove->isEnabled())
            BtnRemoveClick();
    });

    BtnAddAll = addTransferButton(QStringLiteral("BtnAddAll"), QStringLiteral("<<"), &TfrmCMYSZSZ::BtnAddAllClick);
    BtnAdd = addTransferButton(QStringLiteral("BtnAdd"), QStringLiteral("<"), &TfrmCMYSZSZ::BtnAddClick);
    BtnRemove = addTransferButton(QStringLiteral("BtnRemove"), QStringLiteral(">"), &TfrmCMYSZSZ::BtnRemoveClick);
    BtnRemoveAll = addTransferButton(QStringLiteral("BtnRemoveAll"), QStringLiteral(">>"), &TfrmCMYSZSZ::BtnRemoveAllClick);
    auto *transfer = new QVBoxLayout;
    transfer->addStretch(1);
    for (QPushButton *button : {BtnAddAll, BtnAdd, BtnRemove, BtnRemoveAll})
        transfer->addWidget(button);
    transfer->addStretch(1);

    const auto titled = [this](const QString &title, QListWidget *box) {
        auto *column = new QVBoxLayout;
        column->addWidget(new QLabel(title, this));
        column->addWidget(box, 1);
        return column;
    };
    auto *lists = new QHBoxLayout;
    lists->addLayout(titled(QStringLiteral("组成员内容"), lbMembers), 1);
    lists->addLayout(transfer);
    lists->addLayout(titled(QStringLiteral("颜色或尺码源"), lbSource), 1);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(9, 6, 9, 9);
    body->addWidget(groupData);
    body->addLayout(lists, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addLayout(body, 1);
}

// --- Start-up and closing -------------------------------------------------------

void TfrmCMYSZSZ::FormCreate()
{
    // The lookups are read before loadLists so that the member codes resolve against current size
    // and colour names.
    ApplyFieldCaptions(*MastData, QStringLiteral("cmyszzb"));
    refreshLookups();
    MastData->open();
    MastData->first();
    loadLists();
    updateButtons();
    TfrmBase::FormCreate();
}

void TfrmCMYSZSZ::FormCloseQuery(bool &canClose)
{
    canClose = true;
    // Closing is only questioned while a group is being added or edited. If the user confirms,
    // leaveEditing discards the pending group and member changes.
    if (!MastData->isEditing())
        return;
    canClose = forms::confirm(QStringLiteral("确定不保存数据退出？"), forms::applicationTitle());
    if (canClose)
        leaveEditing();
}

// --- State ----------------------------------------------------------------------

QString TfrmCMYSZSZ::currentKind() const
{
    // An empty kind is returned when nothing is current, but a new group being inserted into an
    // empty table still counts. Trimming lets a padded flag such as "1 " match SizeKind.
    if (!MastData->isActive() || (MastData->isEmpty() && !MastData->isEditing()))
        return {};
    return MastData->fieldByName(QStringLiteral("flag"))->asString().trimmed();
}

QString TfrmCMYSZSZ::currentCode() const
{
    if (!MastData->isActive() || (MastData->isEmpty() && !MastData->isEditing()))
        return {};
    return MastData->fieldByName(QStringLiteral("zdh"))->asString();
}

void TfrmCMYSZSZ::updateButtons()
{
    const bool editing = MastData->isEditing();
    // hasGroup gates navigation, 修改 and 删除, since each of these needs a current group.
    const bool hasGroup = MastData->isActive() && !MastData->isEmpty();
    for (QToolButton *button : {BtnFirst, BtnPrior, BtnNext, BtnLast})
        button->setEnabled(!editing && hasGroup);
    BtnAppend->setEnabled(!editing);
    BtnEdit->setEnabled(!editing && hasGroup);
    BtnDelete->setEnabled(!editing && hasGroup);
    BtnExit->setEnabled(!editing);
    BtnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    for (QPushButton *button : {BtnAddAll, BtnAdd, BtnRemove, BtnRemoveAll})
        button->setEnabled(editing);
    // The kind is chosen once, when the group is added.
    rgFlag->setEnabled(MastData->state() == db::DataSetState::Insert);
}

void TfrmCMYSZSZ::showKind()
{
    const QString kind = currentKind();
    // Exclusivity is turned off for the moment because an exclusive group cannot have all its
    // buttons unchecked, which is what an empty kind needs.
    m_kinds->setExclusive(false);
    rbSize->setChecked(kind == SizeKind);
    rbColour->setChecked(kind == ColourKind);
    m_kinds->setExclusive(true);
}

// --- Lists ----------------------------------------------------------------------

QStringList TfrmCMYSZSZ::MemberNames() const
{
    return namesOf(lbMembers);
}

QStringList TfrmCMYSZSZ::SourceNames() const
{
    return namesOf(lbSource);
}

void TfrmCMYSZSZ::refreshLookups() const
{
    reread(lookupOf(SizeKind));
    reread(lookupOf(ColourKind));
}

void TfrmCMYSZSZ::openMembers(const QString &code, const QString &kind)
{
    // The dataset is closed first so that the new code and kind take effect when it reopens.
    DetailData->close();
    DetailData->setParam(QStringLiteral("zdh"), code);
    DetailData->setParam(QStringLiteral("flag"), kind);
    DetailData->open();
}

void TfrmCMYSZSZ::fillSource(const QString &kind)
{
    lbSource->clear();
    // An unknown kind leaves the source empty, as happens for a new group before 标识 is chosen.
    if (kind != SizeKind && kind != ColourKind)
        return;
    // Only names go into the list; their codes are found again through the lookup when the group
    // is saved.
    const auto all = OpenSql(kind == SizeKind ? QStringLiteral("select dh,mc from cm ") : QStringLiteral("select dh,mc from ys "));
    for (all->first(); !all->eof(); all->next())
        lbSource->addItem(all->fieldByName(QStringLiteral("mc"))->asString());
}

void TfrmCMYSZSZ::loadLists()
{
    lbMembers->clear();
    lbSource->clear();
    const QString kind = currentKind();
    // Closing DetailData here means a later leaveEditing skips cancelBatch for it.
    if (!MastData->isActive() || MastData->isEmpty()) {
        DetailData->close();
        return;
    }
    openMembers(currentCode(), kind);
    db::DataSet *lookup = lookupOf(kind);
    for (DetailData->first(); !DetailData->eof(); DetailData->next()) {
        const QString code = DetailData->fieldByName(QStringLiteral("cmysdh"))->asString();
        // A member whose size or colour is gone is left out.
        const QString name = lookup ? TDMLookup::NameOfCode(lookup, code) : QString();
        if (!name.isEmpty())
            lbMembers->addItem(name);
    }
    // The source lists every name of the kind, including the current members; moveSelected keeps
    // the members from doubling up.
    fillSource(kind);
}

QStringList TfrmCMYSZSZ::MemberCodes(const QString &kind) const
{
    QStringList codes;
    const db::DataSet *lookup = lookupOf(kind);
    // An unknown kind yields no codes at all.
    if (!lookup)
        return codes;
    for (const QString &name : MemberNames()) {
        // An empty code would be a member without size or colour, and a
        // repeated one a second row with the same key.
        const QString code = TDMLookup::CodeOfName(lookup, name);
        // The comparison ignores case, so the codes "S01" and "s01" store only one row.
        if (!code.isEmpty() && !codes.contains(code, Qt::CaseInsensitive))
            codes << code;
    }
    return codes;
}

// --- Commands -------------------------------------------------------------------

void TfrmCMYSZSZ::BtnFirstClick()
{
    MastData->first();
}

void TfrmCMYSZSZ::BtnPriorClick()
{
    MastData->prior();
}

void TfrmCMYSZSZ::BtnNextClick()
{
    MastData->next();
}

void TfrmCMYSZSZ::BtnLastClick()
{
    MastData->last();
}

void TfrmCMYSZSZ::BtnAppendClick()
{
    if (MastData->isEditing())
        return;
    // The lookups are refreshed so that names added in the size or colour window meanwhile appear,
    // and the bookmark lets cancel return to the group that was current.
    refreshLookups();
    m_savedBookmark = MastData->bookmark();
    // 修改 leaves the code read-only, so it is made writable again for a new group.
    MastData->fieldByName(QStringLiteral("zdh"))->setReadOnly(false);
    MastData->append();
    // A new group has no kind yet, so both lists start empty and showKind unchecks both radio
    // buttons.
    lbMembers->clear();
    lbSource->clear();
    showKind();
    updateButtons();
    edtzdh->setFocus();
}

void TfrmCMYSZSZ::BtnEditClick()
{
    if (MastData->isEditing() || MastData->isEmpty())
        return;
    refreshLookups();
    m_savedBookmark = MastData->bookmark();
    // Products name their groups by code: an existing group keeps its code.
    MastData->fieldByName(QStringLiteral("zdh"))->setReadOnly(true);
    MastData->edit();
    updateButtons();
    edtzmc->setFocus();
}

void TfrmCMYSZSZ::rgFlagClick(const QString &kind)
{
    // The kind is fixed once a group exists; this guard also covers calls that do not come from
    // the radio buttons.
    if (MastData->state() != db::DataSetState::Insert)
        return;
    // Writing the flag raises dataChanged for flag, which re-checks the matching radio button.
    MastData->fieldByName(QStringLiteral("flag"))->setAsString(kind);
    // Members of the other kind would not resolve under the new lookup, so the member list starts
    // over.
    lbMembers->clear();
    fillSource(kind);
}

void TfrmCMYSZSZ::BtnAddClick()
{
    // The guards repeat the button enabling so that calls from double clicks or from code cannot
    // change the lists outside editing.
    if (MastData->isEditing())
        moveSelected(lbSource, lbMembers);
}

void TfrmCMYSZSZ::BtnRemoveClick()
{
    if (MastData->isEditing())
        moveSelected(lbMembers, lbSource);
}

void TfrmCMYSZSZ::BtnAddAllClick()
{
    if (MastData->isEditing())
        moveAll(lbSource, lbMembers);
}

void TfrmCMYSZSZ::BtnRemoveAllClick()
{
    if (MastData->isEditing())
        moveAll(lbMembers, lbSource);
}

bool TfrmCMYSZSZ::groupExists(const QString &code, const QString &kind) const
{
    // Both the code and the kind are matched because a size group and a colour group may share a
    // code.
    return ExistsSql(QStringLiteral("select zdh from cmyszzb where zdh=:code and flag=:kind"),
                     {{QStringLiteral("code"), code}, {QStringLiteral("kind"), kind}});
}

void TfrmCMYSZSZ::storeMembers(const QString &code, const QString &kind)
{
    // Start from the rows as the database holds them now (another
    // workstation may have changed the group meanwhile).
    openMembers(code, kind);
    // Rows are deleted from the first row until none is left. Under batch locking these deletions,
    // like the appends below, are only pending until updateBatch.
    while (!DetailData->isEmpty()) {
        DetailData->first();
        DetailData->deleteRecord();
    }
    for (const QString &member : MemberCodes(kind)) {
        DetailData->append();
        DetailData->fieldByName(QStringLiteral("zdh"))->setAsString(code);
        DetailData->fieldByName(QStringLiteral("cmysdh"))->setAsString(member);
        DetailData->fieldByName(QStringLiteral("flag"))->setAsString(kind);
        DetailData->post();
    }
}

void TfrmCMYSZSZ::BtnSaveClick()
{
    if (!MastData->isEditing())
        return;
    // Each editor's text is pushed into its field first, so what is still typed in the focused
    // editor is what gets checked and saved.
    for (widgets::DBTextEdit *edit : {edtzdh, edtzmc, edtbz})
        edit->updateRecord();
    const QString code = currentCode();
    const QString kind = currentKind();
    // A code made only of blanks is rejected as empty.
    if (code.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("组代号不能为空！"));
        edtzdh->setFocus();
        return;
    }
    if (kind != SizeKind && kind != ColourKind) {
        ShowInfo(QStringLiteral("请先选择标识！"));
        return;
    }
    // The duplicate check runs only for new groups, because 修改 keeps the code read-only.
    if (MastData->state() == db::DataSetState::Insert && groupExists(code, kind)) {
        ShowInfo(QStringLiteral("组代号%1已存在，请选择其它代号！").arg(code));
        edtzdh->setFocus();
        return;
    }
    // The lookups are read again just before the names are turned into codes, so that a name added
    // elsewhere meanwhile still gets its code.
    refreshLookups();
    storeMembers(code, kind);

    {
        // On failure the unit rolls back and the group stays in editing with
        // its lists' changes pending, so that a second save writes them again.
        db::Transaction transaction(SharedConnection());
        // The member rows are written first and the group row after them; both take effect only
        // with commit.
        DetailData->updateBatch();
        MastData->post();
        transaction.commit();
    }
    // After a successful post nothing is left in editing, so this resets the code field, the
    // bookmark, the radio buttons and the lists, which are reloaded from the saved rows.
    leaveEditing();
    // The group drop-downs of the product window read them again.
    if (DMLookup) {
        reread(DMLookup->ADOCMZ);
        reread(DMLookup->ADOYSZ);
    }
}

void TfrmCMYSZSZ::btnCancelClick()
{
    if (!MastData->isEditing())
        return;
    leaveEditing();
}

void TfrmCMYSZSZ::leaveEditing()
{
    // The batch cancel discards member rows deleted or appended by a failed save; it runs only
    // when DetailData is open.
    if (DetailData->isActive())
        DetailData->cancelBatch();
    if (MastData->isEditing()) {
        MastData->cancel();
        // After a cancelled append the cursor returns to the group that was current before,
        // provided that row still exists.
        if (m_savedBookmark.isValid() && MastData->bookmarkValid(m_savedBookmark))
            MastData->gotoBookmark(m_savedBookmark);
    }
    MastData->fieldByName(QStringLiteral("zdh"))->setReadOnly(false);
    m_savedBookmark = {};
    showKind();
    loadLists();
    updateButtons();
}

void TfrmCMYSZSZ::BtnDeleteClick()
{
    if (MastData->isEditing() || MastData->isEmpty())
        return;
    const QString code = currentCode();
    const QString kind = currentKind();
    // Any kind other than ColourKind is checked against the products' size-group column.
    const QString usedBy = kind == ColourKind ? QStringLiteral("select * from cpda where yszdh=:code")
                                              : QStringLiteral("select * from cpda where cmzdh=:code");
    // The same parameter map serves both the in-use check and the member delete.
    const QVariantMap group{{QStringLiteral("code"), code}, {QStringLiteral("kind"), kind}};
    if (ExistsSql(usedBy, group)) {
        ShowInfo(QStringLiteral("本记录在产品档案中使用，无法删除！"));
        return;
    }
    if (!forms::confirm(QStringLiteral("确认删除记录%1？").arg(code), forms::infoCaption()))
        return;
    {
        // A failed delete is rolled back with the group row back in place.
        db::Transaction transaction(SharedConnection());
        // Only the members of this kind are removed, so a group of the other kind with the same
        // code keeps its members.
        SharedConnection().exec(QStringLiteral("delete from cmyszcb where zdh=:code and flag=:kind"), group);
        MastData->deleteRecord();
        transaction.commit();
    }
    // After the delete another group is current, so its members and source are loaded and the
    // buttons follow the new row count.
    loadLists();
    updateButtons();
    if (DMLookup) {
        reread(DMLookup->ADOCMZ);
        reread(DMLookup->ADOYSZ);
    }
}

} // namespace vestra
