/*
 * Runs a one-record maintenance window over MastData: a toolbar whose buttons UpdateButtons
 * enables from the dataset state, the user's rights and the record's checkflag. Every button calls
 * a virtual operation (AppendRecord, SaveRecord, DeleteRecord and so on) through
 * forms::runGuarded. Subclasses hook in through CheckBeforeSave, SaveInTransaction and
 * BeforeDeleteRecord, and may link a detail dataset with setDetailData so that saving, cancelling
 * and closing cover its lines. FormCreate creates Rights, opens MastData and takes KeyFieldName
 * from the detail's first parameter; until it runs, the rights-bound buttons stay disabled. Alt
 * shortcuts are caught by an event filter on the window and its children and fire on key release.
 * New keys come from NewDocumentNo or NewCode, and a document number already taken at posting is
 * retried with the next one.
 */
#include "ufrmsingle.h"
#include "framework/fieldrefusal.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "common/sqltext.h"
#include "common/udmpublic.h"
#include "framework/lookupwrites.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/db/masterdetail.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dataaware.h"
#include "platform/widgets/dbedits.h"
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

static void initIcons()
{
    // Q_INIT_RESOURCE must be used outside any namespace, hence this file-scope helper; it makes
    // the :/icons/ paths used by addButton resolvable.
    Q_INIT_RESOURCE(icons);
}

namespace vestra {

namespace {

// A table with this field takes part in auditing: 1 is unaudited, and 2 (audited) and 3 (closed)
// lock editing and deleting.
const QString CheckFlagField = QStringLiteral("checkflag");
// BtnCheck shows 审核 while the record's checkflag is 1, and 反审核 otherwise.
const QString AuditCaption = QStringLiteral("审核");
const QString UnauditCaption = QStringLiteral("反审核");

// A document number: the date code yyyymmdd of a real day and a four-digit serial.
bool isDocumentNumber(const QString &value)
{
    static const QRegularExpression twelveDigits(QStringLiteral("^\\d{12}$"));
    // Twelve digits are not enough: the first eight must name a real day, so a value with month 13
    // or day 32 fails.
    return twelveDigits.match(value).hasMatch()
           && QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd")).isValid();
}

// Whether the server refused the record because its primary key is taken
// (not some other unique index): a duplicate, and a row with the record's
// key is there. Told from the error's category and the table, never from
// the server's wording.
bool isDuplicatePrimaryKey(const db::DatabaseError &error, db::DataSet *data, const QString &table)
{
    // Only the DuplicateKey category counts. With no connection, no table name or a table without
    // a primary key the answer is no, and the error takes its normal course.
    if (error.category() != db::ErrorCategory::DuplicateKey)
        return false;
    db::Connection *connection = data ? data->connection() : nullptr;
    if (!connection || table.isEmpty())
        return false;
    const QStringList key = connection->primaryKey(table);
    if (key.isEmpty())
        return false;
    QStringList conditions;
    QVariantMap params;
    // Binds one named parameter per key column, k0, k1 and so on, from the record's own values. A
    // missing or null key column cannot be the duplicate, so the answer is false.
    for (qsizetype i = 0; i < key.size(); ++i) {
        const db::Field *field = data->findField(key.at(i));
        if (!field || field->isNull())
            return false;
        const QString param = QStringLiteral("k%1").arg(i);
        conditions << key.at(i) + QStringLiteral(" = :") + param;
        params.insert(param, field->value());
    }
    try {
        // Only the table and key column names become statement text; the record's values are bound
        // as parameters.
        QSqlQuery q = connection->exec(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ")
                                           + conditions.join(QStringLiteral(" and ")),
                                       params);
        return q.next() && q.value(0).toInt() > 0;
    } catch (const db::DatabaseError &) {
        // A failing count reads as "no duplicate", so the original error is handled like any
        // other.
        return false;
    }
}

// The record is written: names and drop-downs of the open windows follow.
// A lookup that cannot be read now is read again when a window opens.
void tableWritten(const db::DataSet *data)
{
    try {
        // Errors from the lookup refresh are dropped, since the write itself has already
        // succeeded.
        LookupTableWritten(TableOfSql(data->sql()));
    } catch (const db::DatabaseError &) {
    }
}

} // namespace

TfrmSingle::TfrmSingle(const QString &formName, QWidget *parent) : TfrmBase(formName, parent)
{
    initIcons();
    setWindowTitle(QStringLiteral("frmSingle"));
    resize(663, 378);

    // Both datasets use DMPublic's connection, or none when DMPublic is not set.
    db::Connection *connection = DMPublic ? DMPublic->ADCNN : nullptr;
    MastData = new db::DataSet(connection, this);
    MastData->setObjectName(QStringLiteral("MastData"));
    // Shows only rows with flag = 1; FormCreate turns the filter off for tables without a flag
    // field.
    MastData->setFilter(QStringLiteral("flag = 1"));
    MastData->setFiltered(true);
    MastData->afterOpen.connect(this, [this](db::DataSet &) { MastDataAfterOpen(); });
    // A refused post goes to MastDataPostError, which may set the action to Retry after
    // renumbering.
    MastData->onPostError.connect(this, [this](db::DataSet &, const db::DatabaseError &error, db::PostErrorAction &action) {
        MastDataPostError(error, action);
    });

    MastDs = new db::DataSource(MastData, this);
    MastDs->setObjectName(QStringLiteral("MastDs"));
    MastDs->setAutoEdit(false);
    // Every state change of the master reruns UpdateButtons; this is how Save and Cancel become
    // enabled after an append or edit.
    connect(MastDs, &db::DataSource::stateChanged, this, [this] { forms::runGuarded([this] { UpdateButtons(MastDs); }); });
    connect(MastDs, &db::DataSource::dataChanged, this,
            [this](db::Field *field) { forms::runGuarded([this, field] { MastDsDataChange(field); }); });

    // Holds the statement that SearchRecord hands to the search dialog; an empty statement
    // disables searching.
    OrdQuery = new db::DataSet(connection, this);
    OrdQuery->setObjectName(QStringLiteral("OrdQuery"));
    OrdQuery->setFilter(QStringLiteral("flag = 1"));
    OrdQuery->setFiltered(true);

    buildToolBar();
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("ContentArea"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(m_content, 1);

    // Key preview: the window sees its keys before its controls do. It
    // watches itself and every control put into it (not every event of the
    // application): each child added to a watched object is watched in turn.
    installEventFilter(this);
    for (QObject *child : findChildren<QObject *>())
        child->installEventFilter(this);
    // Rights is still null here, so every rights-bound button starts disabled until FormCreate
    // runs.
    UpdateButtons(this);
}

TfrmSingle::~TfrmSingle() = default;

// --- Toolbar ---------------------------------------------------------------

QToolButton *TfrmSingle::addButton(const QString &name, const QString &caption, const QString &icon,
                                   const QString &hint, void (TfrmSingle::*handler)())
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(name);
    button->setText(caption);
    // The icon name picks an SVG from the compiled resources: "first" gives :/icons/first.svg.
    button->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus); // a click must not take the focus from the editor being typed in
    button->setMinimumWidth(44);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    if (handler) {
        connect(button, &QToolButton::clicked, this, [this, handler, button] {
            // The caption is read at click time, so for BtnCheck it is whichever of 审核 and 反审核 is
            // showing.
            forms::runGuarded([this, handler] { (this->*handler)(); }, button->text());
        });
    }
    ToolBar1->addWidget(button);
    return button;
}

void TfrmSingle::buildToolBar()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(52);
    ToolBar1->setIconSize(QSize(22, 22));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);

    // The order of these calls is the order of the buttons on the bar.
    BtnFirst = addButton(QStringLiteral("BtnFirst"), QStringLiteral("首条"), QStringLiteral("first"), {}, &TfrmSingle::BtnFirstClick);
    BtnPrior = addButton(QStringLiteral("BtnPrior"), QStringLiteral("上条"), QStringLiteral("prior"), {}, &TfrmSingle::BtnPriorClick);
    BtnNext = addButton(QStringLiteral("BtnNext"), QStringLiteral("下条"), QStringLiteral("next"), {}, &TfrmSingle::BtnNextClick);
    BtnLast = addButton(QStringLiteral("BtnLast"), QStringLiteral("尾条"), QStringLiteral("last"), {}, &TfrmSingle::BtnLastClick);
    ToolBar1->addSeparator();
    BtnSearch = addButton(QStringLiteral("BtnSearch"), QStringLiteral("查询"), QStringLiteral("search"), QStringLiteral("Alt + F"),
                          &TfrmSingle::BtnSearchClick);
    BtnAppend = addButton(QStringLiteral("BtnAppend"), QStringLiteral("新增"), QStringLiteral("add"), QStringLiteral("Alt+ A"),
                          &TfrmSingle::BtnAppendClick);
    BtnEdit = addButton(QStringLiteral("BtnEdit"), QStringLiteral("修改"), QStringLiteral("edit"), QStringLiteral("Alt+ E"),
                        &TfrmSingle::BtnEditClick);
    BtnDelete = addButton(QStringLiteral("BtnDelete"), QStringLiteral("删除"), QStringLiteral("delete"), QStringLiteral("Alt + D"),
                          &TfrmSingle::BtnDeleteClick);
    BtnSave = addButton(QStringLiteral("BtnSave"), QStringLiteral("保存"), QStringLiteral("save"), QStringLiteral("Alt + S"),
                        &TfrmSingle::BtnSaveClick);
    btnCancel = addButton(QStringLiteral("btnCancel"), QStringLiteral("取消"), QStringLiteral("cancel"), QStringLiteral("Alt + C"),
                          &TfrmSingle::btnCancelClick);
    ToolBar1->addSeparator();
    BtnCheck = addButton(QStringLiteral("BtnCheck"), AuditCaption, QStringLiteral("audit"), {}, &TfrmSingle::BtnCheckClick);
    // 预览 and 打印 share BtnPrintClick; they differ only in name, icon and hint.
    btnPriview = addButton(QStringLiteral("btnPriview"), QStringLiteral("预览"), QStringLiteral("preview"), {},
                           &TfrmSingle::BtnPrintClick);
    BtnPrint = addButton(QStringLiteral("BtnPrint"), QStringLiteral("打印"), QStringLiteral("print"), QStringLiteral("Alt + P"),
                         &TfrmSingle::BtnPrintClick);
    ToolBar1->addSeparator();
    BtnExit = addButton(QStringLiteral("BtnExit"), QStringLiteral("退出"), QStringLiteral("close"), QStringLiteral("Alt + Q"),
                        &TfrmSingle::BtnExitClick);
}

// --- Start-up and closing ----------------------------------------------------

void TfrmSingle::FormCreate()
{
    // Until this line Rights is null and UpdateButtons keeps the rights-bound buttons disabled.
    Rights = std::make_unique<TUserRight>(CurrentRightsHolder, objectName());

    MastData->close();
    // The captions are applied while MastData is closed; it is reopened below.
    ApplyQueryCaptions(*MastData);
    // A table without a use flag shows all its rows.
    if (!MastData->findField(QStringLiteral("flag")))
        MastData->setFiltered(false);

    // With a linked detail, the name of its first parameter becomes KeyFieldName. Without a
    // detail, or with one that has no parameters, KeyFieldName keeps whatever it already held.
    if (db::DataSet *detail = detailData()) {
        detail->close();
        ApplyQueryCaptions(*detail);
        const QStringList params = detail->paramNames();
        if (!params.isEmpty())
            KeyFieldName = params.first();
    }

    if (!MastData->isActive())
        MastData->open();
    // The window starts on the last record.
    MastData->last();

    captionLabels();
    // Preview and print appear only when HasPrintout says so.
    setToolButtonShown(btnPriview, HasPrintout());
    setToolButtonShown(BtnPrint, HasPrintout());
    UpdateButtons(this);
    TfrmBase::FormCreate();
}

void TfrmSingle::setToolButtonShown(QWidget *button, bool shown)
{
    // A widget in a tool bar is shown and hidden through its action.
    for (QAction *action : ToolBar1->actions()) {
        // Matches the action whose widget is the button; a button that is not on the bar matches
        // none, and nothing changes.
        if (ToolBar1->widgetForAction(action) == button)
            action->setVisible(shown);
    }
}

void TfrmSingle::captionLabels()
{
    for (QLabel *label : findChildren<QLabel *>()) {
        // Only labels whose buddy is a data-aware editor bound to a field get the dictionary
        // caption; other labels keep their text.
        const auto *editor = dynamic_cast<const widgets::DataAwareEditor *>(label->buddy());
        if (editor && editor->boundField())
            label->setText(LabelCaption(label));
    }
    for (widgets::DBCheckBox *box : findChildren<widgets::DBCheckBox *>()) {
        if (const db::Field *field = box->boundField())
            box->setText(field->displayLabel());
    }
}

void TfrmSingle::FormCloseQuery(bool &canClose)
{
    canClose = true;
    // Closing is free unless the master is being edited; then the user must agree to lose the
    // changes.
    if (!MastData->isEditing())
        return;
    canClose = forms::confirm(QStringLiteral("确定不保存数据退出？"), forms::applicationTitle());
    if (!canClose)
        return;
    // After agreement, the detail's current edit and, in batch lock mode, its cached changes are
    // cancelled before the master, so nothing unsaved is left behind.
    if (db::DataSet *detail = detailData()) {
        if (detail->isEditing())
            detail->cancel();
        if (detail->lockMode() == db::LockMode::Batch && detail->isActive())
            detail->cancelBatch();
    }
    MastData->cancel();
}

void TfrmSingle::FormClose()
{
    TfrmBase::FormClose();
    // Rights is released after the base close; any later UpdateButtons sees null rights and
    // disables the rights-bound buttons.
    Rights.reset();
    MastData->close();
    OrdQuery->close();
}

// --- Buttons -------------------------------------------------------------------

void TfrmSingle::UpdateButtons(QObject *sender)
{
    Q_UNUSED(sender);
    const bool open = MastData->isActive();
    const bool editing = open && MastData->isEditing();
    const TUserRight *rights = Rights.get();
    // A rights-bound button needs an open dataset, rights created, the right itself and no edit in
    // progress. With psearch true but the record in edit, 查询 is disabled.
    const auto allowed = [&](bool TUserRight::*right) { return open && rights && rights->*right && !editing; };

    BtnSearch->setEnabled(allowed(&TUserRight::psearch));
    BtnAppend->setEnabled(allowed(&TUserRight::pinsert));
    BtnEdit->setEnabled(allowed(&TUserRight::pedit));
    BtnCheck->setEnabled(allowed(&TUserRight::pcheck));
    BtnDelete->setEnabled(allowed(&TUserRight::pdelete));
    BtnPrint->setEnabled(allowed(&TUserRight::pprint));
    btnPriview->setEnabled(BtnPrint->isEnabled());
    // Save and cancel work only while editing; navigation and exit only while not.
    BtnSave->setEnabled(editing);
    btnCancel->setEnabled(editing);
    for (QToolButton *button : {BtnExit, BtnFirst, BtnPrior, BtnNext, BtnLast})
        button->setEnabled(!editing);

    // Only when a record with a checkflag field is shown does BtnCheck's caption follow the
    // record.
    const bool audited = open && !editing && !MastData->isEmpty() && MastData->findField(CheckFlagField);
    if (audited)
        BtnCheck->setText(currentCheckFlag() == 1 ? AuditCaption : UnauditCaption);

    // An audited or closed record cannot be modified or deleted: the buttons
    // say why instead of refusing once clicked.
    const int checkFlag = audited ? currentCheckFlag() : 0;
    const bool locked = checkFlag == 2 || checkFlag == 3;
    const QString why = checkFlag == 3 ? QStringLiteral("当前记录已结案，不能修改或删除。")
                                       : QStringLiteral("当前记录已审核，不能修改或删除；反审核后才能修改。");
    // Unless checkflag is 2 or 3, each button gets its Alt hint back; otherwise both buttons are
    // disabled, even when the rights allow them.
    for (const auto &[button, hint] : {std::pair{BtnEdit, QStringLiteral("Alt+ E")}, std::pair{BtnDelete, QStringLiteral("Alt + D")}}) {
        if (locked)
            button->setEnabled(false);
        button->setToolTip(locked ? why : hint);
    }
}

void TfrmSingle::BtnFirstClick()
{
    // Each navigation button does nothing on a closed or empty dataset.
    if (MastData->isActive() && !MastData->isEmpty())
        MastData->first();
}

void TfrmSingle::BtnPriorClick()
{
    if (MastData->isActive() && !MastData->isEmpty())
        MastData->prior();
}

void TfrmSingle::BtnNextClick()
{
    if (MastData->isActive() && !MastData->isEmpty())
        MastData->next();
}

void TfrmSingle::BtnLastClick()
{
    if (MastData->isActive() && !MastData->isEmpty())
        MastData->last();
}

void TfrmSingle::BtnSearchClick()
{
    SearchRecord();
}

void TfrmSingle::BtnAppendClick()
{
    // EditMode is set before AppendRecord runs, even when AppendRecord then returns because an
    // edit is in progress.
    EditMode = QStringLiteral("ADD");
    AppendRecord();
}

void TfrmSingle::BtnEditClick()
{
    EditMode = QStringLiteral("EDT");
    EditRecord();
}

void TfrmSingle::BtnDeleteClick()
{
    DeleteRecord();
}

void TfrmSingle::BtnSaveClick()
{
    SaveRecord();
}

void TfrmSingle::btnCancelClick()
{
    CancelRecord();
}

void TfrmSingle::BtnCheckClick()
{
    CheckRecord();
}

void TfrmSingle::BtnPrintClick()
{
    PrintRecord();
}

void TfrmSingle::BtnExitClick()
{
    close();
}

// --- Keyboard -------------------------------------------------------------------

QToolButton *TfrmSingle::shortcutButton(const QKeyEvent *event) const
{
    // Only Alt alone counts: Alt+Shift+A or Ctrl+Alt+A yield no button. Alt with an arrow key
    // moves through the records.
    if (event->modifiers() != Qt::AltModifier)
        return nullptr;
    switch (event->key()) {
    case Qt::Key_Left: return BtnFirst;
    case Qt::Key_Up: return BtnPrior;
    case Qt::Key_Right: return BtnLast;
    case Qt::Key_Down: return BtnNext;
    case Qt::Key_A: return BtnAppend;
    case Qt::Key_C: return btnCancel;
    case Qt::Key_D: return BtnDelete;
    case Qt::Key_E: return BtnEdit;
    case Qt::Key_F: return BtnSearch;
    case Qt::Key_Q: return BtnExit;
    case Qt::Key_S: return BtnSave;
    default: return nullptr;
    }
}

bool TfrmSingle::FormKeyUp(QKeyEvent *event)
{
    QToolButton *button = shortcutButton(event);
    if (!button)
        return false;
    // Exactly a click: disabled by the rights or the state, nothing happens.
    if (button->isEnabled() && !button->isHidden())
        button->click();
    // True for every shortcut key, so the release is consumed whether or not the button could
    // fire.
    return true;
}

bool TfrmSingle::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ChildAdded) {
        // New children, with all their descendants, are watched as they arrive, so editors made
        // after the constructor also pass their keys through here.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        child->installEventFilter(this);
        for (QObject *descendant : child->findChildren<QObject *>())
            descendant->installEventFilter(this);
        return false;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Only keys aimed at this window's widgets are considered, and only after creation and before
    // closing.
    if (!widget || !isAncestorOf(widget) || !isCreated() || isClosing())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!shortcutButton(key))
        return false;
    // Press and override are swallowed, and the button fires on a release that is not auto-repeat;
    // holding Alt+Down steps one record per keystroke.
    switch (type) {
    case QEvent::ShortcutOverride:
        // The key belongs to this window: no menu mnemonic or shortcut takes it.
        event->accept();
        return true;
    case QEvent::KeyPress:
        return true; // no editor types it
    default:
        if (key->isAutoRepeat())
            return true;
        return FormKeyUp(key);
    }
}

// --- Dataset events -----------------------------------------------------------

void TfrmSingle::MastDataAfterOpen()
{
    UpdateButtons(MastData);
}

void TfrmSingle::MastDsDataChange(db::Field *field)
{
    // Without a checkflag field, data changes never touch the buttons. With one, a checkflag
    // change or a whole-record change (null field) reruns UpdateButtons.
    if (!MastData->findField(CheckFlagField))
        return;
    if (!field || field->name().compare(CheckFlagField, Qt::CaseInsensitive) == 0)
        UpdateButtons(MastDs);
}

QString TfrmSingle::DuplicateKeyMessage() const
{
    return QStringLiteral("代号已存在，请输入其它代号！");
}

void TfrmSingle::MastDataPostError(const db::DatabaseError &error, db::PostErrorAction &action)
{
    // Any error other than a taken primary key keeps its default action.
    if (!isDuplicatePrimaryKey(error, MastData, TableOfSql(MastData->sql())))
        return;
    db::Field *key = KeyFieldName.isEmpty() ? nullptr : MastData->findField(KeyFieldName);
    // Another workstation took the document number meanwhile: the document
    // moves to the next number of its day and the write is tried again. Any
    // other key (a code the user typed) is the user's to change.
    const QString current = key ? key->asString().trimmed() : QString();
    if (key && numbersDocuments() && isDocumentNumber(current)) {
        // NewDocumentNo keeps the first eight characters of the prefix, so the next number is
        // sought within the same date code.
        const QString next = NewDocumentNo(current);
        if (next != current) { // the same number again would never end
            // A key made read-only (EditRecord does so) is unlocked only for this write, then its
            // earlier state is restored.
            const bool readOnly = key->isReadOnly();
            key->setReadOnly(false);
            key->setAsString(next);
            key->setReadOnly(readOnly);
            action = db::PostErrorAction::Retry;
            return;
        }
    }
    // Shown once the save has unwound: the post may run inside its unit of work.
    throw forms::Refusal(DuplicateKeyMessage(), forms::MessageKind::Error);
}

// --- Operations -----------------------------------------------------------------

void TfrmSingle::setDetailData(db::DataSet *detail)
{
    // Replacing the link deletes the old one. Passing null removes it, and detailData then returns
    // null.
    delete m_detailLink;
    m_detailLink = detail ? new db::MasterDetailLink(MastData, detail, this) : nullptr;
}

db::DataSet *TfrmSingle::detailData() const
{
    return m_detailLink ? m_detailLink->detail() : nullptr;
}

bool TfrmSingle::isEditing() const
{
    return MastData->isActive() && MastData->isEditing();
}

int TfrmSingle::currentCheckFlag() const
{
    const db::Field *field = MastData->findField(CheckFlagField);
    // A missing field or non-numeric text gives 0, which counts as neither audited nor closed.
    return field ? field->asString().trimmed().toInt() : 0;
}

void TfrmSingle::setKeyReadOnly(bool readOnly)
{
    if (KeyFieldName.isEmpty())
        return;
    if (db::Field *key = MastData->findField(KeyFieldName))
        key->setReadOnly(readOnly);
}

static db::Connection &connectionOf(const db::DataSet *dataSet)
{
    // A dataset without its own connection falls back to the shared one, so transactions have a
    // connection to run on.
    if (db::Connection *connection = dataSet->connection())
        return *connection;
    return SharedConnection();
}

void TfrmSingle::AppendRecord()
{
    if (isEditing())
        return;
    // The bookmark lets CancelRecord return to the record shown before the append.
    SavedBookmark = MastData->bookmark();
    MastData->append();
    if (!KeyFieldName.isEmpty()) {
        setKeyReadOnly(false);
        db::Field *key = MastData->fieldByName(KeyFieldName);
        // Windows that number documents get the next document number of the server's day; others
        // get the next numeric code.
        if (numbersDocuments()) {
            try {
                key->setAsString(NewDocumentNo());
            } catch (...) {
                MastData->cancel(); // no number, no new document (the day's numbers are used up)
                throw;
            }
        } else {
            try {
                key->setAsString(NewCode());
            } catch (const db::DatabaseError &) {
                // The user types the code instead.
            }
        }
    }
    // New records start in use (flag true) and unaudited (checkflag "1") when the table has those
    // fields.
    if (db::Field *flag = MastData->findField(QStringLiteral("flag")))
        flag->setValue(true);
    if (db::Field *check = MastData->findField(CheckFlagField))
        check->setValue(QStringLiteral("1"));
}

void TfrmSingle::EditRecord()
{
    if (!MastData->isActive() || MastData->isEmpty() || isEditing())
        return;
    const int checkFlag = currentCheckFlag();
    // EditRecord itself refuses audited (2) and closed (3) records, not only the disabled button.
    if (checkFlag == 2 || checkFlag == 3) {
        ShowInfo(QStringLiteral("当前记录已被审核或结案，不能被修改！"));
        return;
    }
    SavedBookmark = MastData->bookmark();
    MastData->edit();
    // The key is locked during an edit, so an existing record's code cannot change.
    setKeyReadOnly(true);
}

void TfrmSingle::CancelRecord()
{
    if (!MastData->isActive())
        MastData->open();
    // After opening, a dataset not in edit has nothing to cancel.
    if (!MastData->isEditing())
        return;
    // The detail is cancelled before the master: first its current edit, then, in batch mode, all
    // its cached changes.
    if (db::DataSet *detail = detailData()) {
        if (!detail->isActive())
            detail->open();
        if (detail->isEditing())
            detail->cancel();
        if (detail->lockMode() == db::LockMode::Batch)
            detail->cancelBatch();
    }
    MastData->cancel();
    // Returns to the record shown before the append or edit, if that bookmark still points at a
    // row.
    if (SavedBookmark.isValid() && MastData->bookmarkValid(SavedBookmark))
        MastData->gotoBookmark(SavedBookmark);
}

void TfrmSingle::SaveRecord()
{
    // Subclass checks run first and may throw to stop the save.
    CheckBeforeSave();
    // A column the table requires, left empty: said in the window's words
    // (after the window's own checks) before the database refuses it, and
    // the record stays as typed.
    if (!CheckRequiredFields(this, MastData))
        throw db::Abort();
    db::Connection &connection = connectionOf(MastData);
    // A transaction already open marks a save called from inside a larger unit, such as
    // DeleteRecord.
    const bool insideUnit = connection.inTransaction();
    try {
        if (m_detailLink) {
            // With a detail link, the link drives the save and calls SaveInTransaction within it.
            // Otherwise a transaction here wraps SaveInTransaction and the flush of MastData, and
            // is rolled back if an exception leaves before commit.
            m_detailLink->save([this] { SaveInTransaction(); });
        } else {
            db::Transaction transaction(connection);
            SaveInTransaction();
            FlushDataSet(MastData);
            transaction.commit();
        }
        // When nested, the lookup refresh is left to the outer unit; DeleteRecord does it after
        // its commit.
        if (!insideUnit)
            tableWritten(MastData);
    } catch (...) {
        // Inside a larger unit of work (a delete) the unit that opened the
        // transaction reports. Otherwise the unit has rolled back: the record
        // is back in its editing state and the lines' changes are pending
        // again, so the user can correct them and save again.
        if (insideUnit)
            throw;
        // The error is reported under the save button's caption.
        forms::showException(std::current_exception(), BtnSave ? BtnSave->text() : QString());
    }
}

void TfrmSingle::DeleteRecord()
{
    if (!MastData->isActive())
        return;
    // An empty dataset counts as flag 0, passes this check, then stops at the empty test below.
    const int checkFlag = MastData->isEmpty() ? 0 : currentCheckFlag();
    if (checkFlag == 2 || checkFlag == 3) {
        ShowInfo(QStringLiteral("当前记录已被审核或结案，不能被删除！"));
        return;
    }
    if (isEditing() || MastData->isEmpty())
        return;
    if (!forms::confirm(QStringLiteral("确认删除？"), forms::infoCaption()))
        return;

    {
        // Delete and save share one transaction. SaveRecord sees it open and rethrows, so any
        // failure leaves this block before commit. Writes that a subclass makes in
        // BeforeDeleteRecord commit or roll back with the delete.
        db::Transaction transaction(connectionOf(MastData));
        BeforeDeleteRecord();
        MastData->deleteRecord();
        SaveRecord();
        transaction.commit();
    } // a failed delete is rolled back here, the record back in place
    // The lookups are told and the dataset refreshed only after a successful commit.
    tableWritten(MastData);
    MastData->refresh();
}

void TfrmSingle::CheckRecord()
{
    if (!MastData->isActive() || MastData->isEmpty())
        return;
    db::Field *check = MastData->findField(CheckFlagField);
    if (!check)
        return;
    const int checkFlag = currentCheckFlag();
    // Closed records (3) cannot be toggled. Otherwise 1 becomes 2 (audit), and any other value
    // becomes 1 (unaudit).
    if (checkFlag == 3) {
        ShowInfo(QStringLiteral("本单已经结案，不能够被修改!"));
        return;
    }
    // The toggle is posted and committed in its own transaction. On failure the pending edit is
    // cancelled before rethrowing, so the record shows its stored flag.
    db::Transaction transaction(connectionOf(MastData));
    try {
        if (!MastData->isEditing())
            MastData->edit();
        check->setValue(checkFlag == 1 ? QStringLiteral("2") : QStringLiteral("1"));
        MastData->post();
        transaction.commit();
        tableWritten(MastData);
    } catch (...) {
        if (MastData->isEditing())
            MastData->cancel();
        throw;
    }
}

void TfrmSingle::SearchRecord()
{
    const QString sql = OrdQuery->sql();
    // With no statement in OrdQuery there is nothing to search, and 查询 does nothing.
    if (sql.trimmed().isEmpty())
        return;
    // The QPointer lets the guard skip the deferred delete if the dialog is already gone.
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    const auto freeDialog = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->SetupSearch(windowTitle(), sql);
    // Only 确定 confirms: closing the dialog any other way must not accept a
    // choice confirmed in an earlier search.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    // The pick is used only when it was confirmed, the result is open with a row, and the window
    // has a key field. The first column's value is then located in KeyFieldName.
    if (PickConfirmed && PickResult && PickResult->isActive() && !PickResult->isEmpty() && !KeyFieldName.isEmpty()) {
        const QString code = PickResult->field(0)->asString();
        MastData->locate(KeyFieldName, code);
    }
}

bool TfrmSingle::PrintRecord()
{
    // True when there is no record to print: the dataset is closed or empty.
    return !MastData->isActive() || MastData->isEmpty();
}

// Hook run first in SaveRecord; a throw stops the save. It does nothing here.
void TfrmSingle::CheckBeforeSave()
{
}

// Hook run within the save's transaction; without a detail link, it runs before MastData is
// flushed.
void TfrmSingle::SaveInTransaction()
{
}

// Hook run inside the delete's transaction, before the record is deleted.
void TfrmSingle::BeforeDeleteRecord()
{
}

// --- Numbering -------------------------------------------------------------------

QString TfrmSingle::NewDocumentNo(const QString &prefix)
{
    if (KeyFieldName.isEmpty())
        return {};
    QString dateCode;
    // The date code comes from the prefix's first eight characters when one is given (the retry
    // after a duplicate), from the server's date for a new record, and otherwise from the record's
    // djrq.
    if (!prefix.isEmpty())
        dateCode = prefix.left(8);
    else if (MastData->state() == db::DataSetState::Insert)
        dateCode = ServerDateCode();
    else
        dateCode = MastData->fieldByName(QStringLiteral("djrq"))->asDateTime().toString(QStringLiteral("yyyyMMdd"));

    // NextDocNoOfDay supplies the number that follows within this table, key field and date code.
    return NextDocNoOfDay(TableOfSql(MastData->sql()), KeyFieldName, dateCode);
}

QString TfrmSingle::NewCode()
{
    if (KeyFieldName.isEmpty())
        return {};
    // The largest code as a number: codes are text, and the text maximum of
    // "9" and "10" is "9", which would hand out "10" twice.
    const auto query = OpenSql(QStringLiteral("Select %1 From %2").arg(KeyFieldName, TableOfSql(MastData->sql())));
    bool any = false;
    bool anyNumber = false;
    qulonglong largest = 0;
    // Blank codes are skipped. Codes that do not parse as unsigned whole numbers still count as
    // codes, but not toward the maximum: "000009", "10" and "A01" give largest 10 and the result
    // "11".
    for (query->first(); !query->eof(); query->next()) {
        const QString code = query->field(0)->asString().trimmed();
        if (code.isEmpty())
            continue;
        any = true;
        bool isNumber = false;
        const qulonglong value = code.toULongLong(&isNumber);
        if (isNumber) {
            largest = anyNumber ? std::max(largest, value) : value;
            anyNumber = true;
        }
    }
    // An empty table starts at 000001. A table whose codes are all non-numeric gets an empty code.
    if (!any)
        return QStringLiteral("000001");
    if (!anyNumber)
        return {};
    // The result carries no leading zeros: largest 41 gives "42", not "000042".
    return QString::number(largest + 1);
}

} // namespace vestra
