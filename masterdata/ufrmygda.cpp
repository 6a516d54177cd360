/*
 * Maintains the employee records (ygda) in a single-record window: edits bound to MastDs above a
 * read-only grid of the same rows. Group and department can only be set through their pickers,
 * which work only while a row is being edited. Before the base save runs, BtnSaveClick refuses a
 * missing code, a missing name, or a number already taken. For an operator it also refuses a
 * missing group or password. Inside the save, beforePost hashes a newly typed password and
 * SaveInTransaction copies or deletes the user's rights to match the operator flag. Deleting is
 * refused while any document records the employee, and a confirmed delete also removes the rights.
 */
#include "ufrmygda.h"
#include "framework/fieldrefusal.h"
#include "common/dbhelpers.h"
#include "common/password.h"
#include "common/runtime.h"
#include "framework/udmlookup.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include "ufrmpartner.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vestra {

namespace {

// The employee number: the key field, and the value bound to ":code" in every check below.
const QString CodeField = QStringLiteral("dh");
// Holds the typed text while editing; encodeChangedPassword replaces it with its hash before the
// row is written.
const QString PasswordField = QStringLiteral("password");
// The list's password column: stars for a password that is set, never the
// stored hash (a grid's cells are read by screen readers and copied).
const QString PasswordShownField = QStringLiteral("passwordshown");
// Both pickers carry this caption.
const QString PickerCaption = QStringLiteral("部门资料查询");

} // namespace

// --- The window --------------------------------------------------------------------

Tfrmygda::Tfrmygda(QWidget *parent) : TfrmSingle(QStringLiteral("frmygda"), parent)
{
    setWindowTitle(QStringLiteral("员工档案"));
    resize(700, 440);
    MastData->setSql(QStringLiteral("select * from ygda"));
    OrdQuery->setSql(QStringLiteral("select dh,mc,bmdh,groupno from ygda"));
    KeyFieldName = CodeField;
    KeepCodeOnceAdded(*MastData, CodeField);

    // The remembered hash only matters between a hash and a successful post. It is forgotten after
    // a post or a cancel, so the same text typed for the next row is hashed again.
    MastData->beforePost.connect(this, [this](db::DataSet &) { encodeChangedPassword(); });
    MastData->afterPost.connect(this, [this](db::DataSet &) { m_encodedPassword.clear(); });
    MastData->afterCancel.connect(this, [this](db::DataSet &) { m_encodedPassword.clear(); });

    buildContent();
    // The picker buttons and the grid follow every change of edit state.
    connect(MastDs, &db::DataSource::stateChanged, this, &Tfrmygda::updatePickers);
}

void Tfrmygda::buildContent()
{
    // Object names are "edt" plus the field; place() strips those three letters to name the label,
    // so "edtdh" gets "lbldh".
    auto textEdit = [this](const QString &field, bool upperCase) {
        auto *edit = new widgets::DBTextEdit(contentArea());
        edit->setObjectName(QStringLiteral("edt") + field);
        edit->setDataSource(MastDs);
        edit->setDataField(field);
        edit->setUpperCase(upperCase);
        return edit;
    };
    auto pickerEdit = [this](const QString &field, void (Tfrmygda::*handler)()) {
        auto *edit = new widgets::DBButtonEdit(contentArea());
        edit->setObjectName(QStringLiteral("edt") + field);
        edit->setDataSource(MastDs);
        edit->setDataField(field);
        // The handler is called through a member pointer inside forms::runGuarded, so each picker
        // edit reuses one lambda.
        connect(edit, &widgets::DBButtonEdit::buttonClicked, this,
                [this, handler] { forms::runGuarded([this, handler] { (this->*handler)(); }); });
        return edit;
    };
    auto checkBox = [this](const QString &field) {
        auto *box = new widgets::DBCheckBox(contentArea());
        box->setObjectName(QStringLiteral("chk") + field);
        box->setDataSource(MastDs);
        box->setDataField(field);
        return box;
    };

    edtdh = textEdit(CodeField, false);
    edtmc = textEdit(QStringLiteral("mc"), true);
    edtgroupno = pickerEdit(QStringLiteral("groupno"), &Tfrmygda::btnGroupClick);
    edtbmdh = pickerEdit(QStringLiteral("bmdh"), &Tfrmygda::btnDepartmentClick);
    edtpassword = textEdit(PasswordField, false);
    edtpassword->setEchoMode(QLineEdit::Password);
    edtbz = textEdit(QStringLiteral("bz"), true);
    chkywyflag = checkBox(QStringLiteral("ywyflag"));
    chkczyflag = checkBox(QStringLiteral("czyflag"));
    chkflag = checkBox(QStringLiteral("flag"));
    // Still bound to flag, only hidden; placed alone at row 5.
    chkflag->hide();
    edtmrckdh = new widgets::DBLookupComboBox(contentArea());
    edtmrckdh->setObjectName(QStringLiteral("edtmrckdh"));
    edtmrckdh->setDataSource(MastDs);
    edtmrckdh->setDataField(QStringLiteral("mrckdh"));
    // Without a lookup module the combo stays bound to mrckdh but has no list to choose from.
    if (TDMLookup *lookup = DMLookup) {
        TDMLookup::EnsureOpen(lookup->ADOCK);
        edtmrckdh->setListDataSet(lookup->ADOCK);
    }
    edtmrckdh->setKeyField(QStringLiteral("dh"));
    edtmrckdh->setListField(QStringLiteral("mc"));
    edtmrckdh->setToolTip(QStringLiteral("操作员新开销售单时默认的仓库"));

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    // Puts the label at the given column and the edit one column to its right. For example, edtbz
    // at row 4, column 0, span 3 has its label in column 0 and the edit across columns 1 to 3.
    auto place = [&](QWidget *edit, int row, int column, int span = 1) {
        auto *label = new QLabel(contentArea());
        label->setObjectName(QStringLiteral("lbl") + edit->objectName().mid(3));
        label->setBuddy(edit);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(label, row, column);
        fields->addWidget(edit, row, column + 1, 1, span);
        return label;
    };
    lbldh = place(edtdh, 0, 0);
    place(edtmc, 0, 2);
    place(edtgroupno, 1, 0);
    place(edtbmdh, 1, 2);
    place(edtpassword, 2, 0);
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(16);
    boxes->addWidget(chkywyflag);
    boxes->addWidget(chkczyflag);
    boxes->addStretch(1);
    // The two check boxes fill the right-hand edit column of the password row, where no label is
    // placed.
    fields->addLayout(boxes, 2, 3);
    place(edtmrckdh, 3, 0);
    place(edtbz, 4, 0, 3);
    fields->addWidget(chkflag, 5, 1);
    // Columns 1 and 3 hold the edits and take the extra width; column 2 holds the right-hand
    // labels.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    fields->setColumnMinimumWidth(2, 70);

    cxGrid1DBTableView1 = new widgets::DBGrid(contentArea());
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(MastDs);
    // Rows are only chosen here; typing goes through the edits above.
    cxGrid1DBTableView1->setReadOnly(true);
    for (const char *field : {"dh", "mc", "bmdh", "groupno"})
        cxGrid1DBTableView1->addColumn(QLatin1String(field))->setWidth(80);
    // The grid column shows the stars of the calculated field, not the password column.
    cxGrid1DBTableView1->addColumn(PasswordShownField)->setWidth(80);
    for (const char *field : {"ywyflag", "czyflag"})
        cxGrid1DBTableView1->addColumn(QLatin1String(field))->setWidth(80);
    cxGrid1DBTableView1->addColumn(QStringLiteral("bz"))->setWidth(160);
    cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(fields);
    layout->addWidget(cxGrid1DBTableView1, 1);
}

void Tfrmygda::FormCreate()
{
    // The calculated field must exist before TfrmSingle::FormCreate runs. It is added only with a
    // connection and only when missing, so a second call adds nothing.
    if (MastData->connection() && !MastData->findField(PasswordShownField)) {
        MastData->fetchFields();
        MastData->addCalculatedField(PasswordShownField, db::FieldType::String, 6);
        // Six stars for any non-empty password, otherwise empty; the field length of 6 matches the
        // stars.
        MastData->onCalcFields.connect(this, [](db::DataSet &data) {
            const bool set = !data.fieldByName(PasswordField)->asString().isEmpty();
            data.fieldByName(PasswordShownField)->setAsString(set ? QStringLiteral("******") : QString());
        });
    }
    TfrmSingle::FormCreate();
    // The star column takes the password's header text.
    if (db::Field *shown = MastData->findField(PasswordShownField))
        shown->setDisplayLabel(MastData->fieldByName(PasswordField)->displayLabel());
    // Group and department come from their pickers, never from typing.
    MastData->fieldByName(QStringLiteral("groupno"))->setReadOnly(true);
    MastData->fieldByName(QStringLiteral("bmdh"))->setReadOnly(true);
    // Sets the buttons and grid for the state the window opens in.
    updatePickers();
}

void Tfrmygda::updatePickers()
{
    // Pickers are enabled only while a row is inserted or edited.
    const bool editing = MastData->isEditing();
    edtgroupno->buttonAction()->setEnabled(editing);
    edtbmdh->buttonAction()->setEnabled(editing);
    // Moving to another row would post the one being typed past the checks.
    cxGrid1DBTableView1->setEnabled(!editing);
}

// No number is proposed: the user types it, and BtnSaveClick refuses an empty one on insert.
QString Tfrmygda::NewCode()
{
    return {};
}

QString Tfrmygda::code() const
{
    return MastData->fieldByName(CodeField)->asString();
}

bool Tfrmygda::isOperator() const
{
    return MastData->fieldByName(QStringLiteral("czyflag"))->asBool();
}

// --- Pickers ------------------------------------------------------------------------

std::optional<QString> Tfrmygda::pick(const QString &sql)
{
    // The dialog may be destroyed while it runs modally; the guard frees it on every return only
    // if it still exists.
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    const auto freeDialog = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->SetupSearch(PickerCaption, sql);
    // Reset first, so a result left by an earlier pick is never taken for this one.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    // Cancelled, closed without a result, or an empty result gives nothing; otherwise the first
    // column of the statement, the code, is returned.
    if (!PickConfirmed || !PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return std::nullopt;
    return PickResult->field(0)->asString();
}

void Tfrmygda::setPicked(const QString &fieldName, const QString &code)
{
    // The field is normally read-only; the guard restores that even when the write throws.
    db::Field *field = MastData->fieldByName(fieldName);
    field->setReadOnly(false);
    const auto keepReadOnly = qScopeGuard([field] { field->setReadOnly(true); });
    field->setAsString(code);
}

void Tfrmygda::btnGroupClick()
{
    // Guards a click that arrives outside editing even though updatePickers disables the button
    // then.
    if (!MastData->isEditing())
        return;
    if (const auto group = pick(QStringLiteral("select groupno,groupname from groupinfo ")))
        setPicked(QStringLiteral("groupno"), *group);
}

void Tfrmygda::btnDepartmentClick()
{
    if (!MastData->isEditing())
        return;
    if (const auto department = pick(QStringLiteral("select dh,mc from bm ")))
        setPicked(QStringLiteral("bmdh"), *department);
}

// --- Saving ----------------------------------------------------------------------------

db::Field *Tfrmygda::refusedField(QString &message) const
{
    // Fills message for the first field that fails and returns it. The order is name, then, for
    // operators only, group, then password.
    db::Field *name = MastData->fieldByName(QStringLiteral("mc"));
    if (name->asString().trimmed().isEmpty()) {
        message = QStringLiteral("名称不能为空值！");
        return name;
    }
    if (!isOperator())
        return nullptr; // an employee who does not log in needs neither group nor password
    db::Field *group = MastData->fieldByName(QStringLiteral("groupno"));
    if (group->asString().trimmed().isEmpty()) {
        message = LabelOfField(this, group) + QStringLiteral("不能为空！");
        return group;
    }
    db::Field *password = MastData->fieldByName(PasswordField);
    if (password->asString().isEmpty()) {
        message = QStringLiteral("密码不能为空!");
        return password;
    }
    return nullptr;
}

void Tfrmygda::BtnSaveClick()
{
    if (MastData->isEditing()) {
        // Runs before the checks below, which read the field values.
        StoreTypedValues(this);
        // Every refusal leaves the employee as typed, on the field to correct.
        if (MastData->state() == db::DataSetState::Insert && code().trimmed().isEmpty()) {
            // A clear word instead of the database's, and no rights held under an empty number.
            RefuseField(this, MastData->fieldByName(CodeField), QStringLiteral("员工编号不能为空！"), true);
            return;
        }
        QString refusal;
        if (const db::Field *field = refusedField(refusal)) {
            RefuseField(this, field, refusal);
            return;
        }
        // This check only covers rows written before it; a row added between the check and the
        // save is reported through DuplicateKeyMessage.
        if (MastData->state() == db::DataSetState::Insert
            && ExistsSql(QStringLiteral("select dh from ygda where dh=:code"), {{QStringLiteral("code"), code()}})) {
            RefuseField(this, MastData->fieldByName(CodeField), QStringLiteral("员工编号己存在，请选择其它编号！"), true);
            return;
        }
    }
    // Also reached when nothing is being edited.
    TfrmSingle::BtnSaveClick();
}

// Runs in the save transaction before the employee row is written, so the
// rights and the employee are saved, or rolled back, together.
void Tfrmygda::SaveInTransaction()
{
    // The state is read before the base writes the row, so it still tells insert from edit.
    const db::DataSetState state = MastData->state();
    if (state == db::DataSetState::Insert) {
        if (isOperator())
            CopyGroupRights(MastData->fieldByName(QStringLiteral("groupno"))->asString(), code());
    } else if (state == db::DataSetState::Edit) {
        // Rights follow the operator flag. An employee made an operator gets the group's rights;
        // one no longer an operator loses them. An operator who already has rights keeps them,
        // even when the group changes.
        const bool hasRights = HasUserRights(code());
        if (!hasRights && isOperator())
            CopyGroupRights(MastData->fieldByName(QStringLiteral("groupno"))->asString(), code());
        else if (hasRights && !isOperator())
            DeleteUserRights(code());
    }
}

void Tfrmygda::encodeChangedPassword()
{
    db::Field *password = MastData->fieldByName(PasswordField);
    const QString value = password->asString();
    if (value.isEmpty())
        return; // an employee who is not an operator needs none; an operator is refused before the save
    // An unchanged stored hash equals oldValue. After a failed save the field already holds
    // m_encodedPassword, so a retry does not hash the hash.
    if (value == password->oldValue().toString() || value == m_encodedPassword)
        return; // as stored, or hashed by a save that failed: never twice
    m_encodedPassword = HashPassword(value);
    password->setAsString(m_encodedPassword);
}

QString Tfrmygda::DuplicateKeyMessage() const
{
    // Another workstation added the same code between the check and the save.
    return QStringLiteral("员工编号己存在，请选择其它编号！");
}

// --- Deleting ----------------------------------------------------------------------------

QString Tfrmygda::EmployeeUsage(const QString &code)
{
    // Checked in order; the first document table that records the code gives the message.
    const struct {
        QString statement;
        QString place;
    } checks[] = {
        {QStringLiteral("select czy from rkdzb where czy=:code"), QStringLiteral("入库单！")},
        {QStringLiteral("select czy,ywy from xsdzb where czy=:code or ywy=:code"), QStringLiteral("销售单")},
        {QStringLiteral("select czy from dbdzb where czy=:code"), QStringLiteral("调拨单！")},
    };
    // For example, a code found as ywy in xsdzb gives "操作员使用中不能删除，在销售单".
    for (const auto &check : checks) {
        if (ExistsSql(check.statement, {{QStringLiteral("code"), code}}))
            return QStringLiteral("操作员使用中不能删除，在") + check.place;
    }
    // Empty means no document records the employee.
    return {};
}

void Tfrmygda::BtnDeleteClick()
{
    // Only a saved row that is not being edited is checked; all other cases go straight to the
    // base.
    if (MastData->isActive() && !MastData->isEmpty() && !MastData->isEditing()) {
        const QString usage = EmployeeUsage(code());
        if (!usage.isEmpty()) {
            forms::showError(usage);
            return;
        }
    }
    TfrmSingle::BtnDeleteClick();
}

// Inside the confirmed delete: the employee's rights go with it.
void Tfrmygda::BeforeDeleteRecord()
{
    // Runs for every deleted employee, operator or not.
    DeleteUserRights(code());
}

} // namespace vestra
