/*
 * Edits one code table of rows with a code `dh`, a name `mc`, a remark `bz` and a `flag`. A
 * `CodeTableDefinition` supplies the caption, the statements, the usage checks, the duplicate
 * message and whether the list locks while editing. The constructor sets the statements, hooks the
 * dataset so the code can be typed only on insert, and builds editors and a read-only grid bound
 * to `MastDs`. The save, delete and search handlers add their own checks and then call the
 * `TfrmSingle` handlers, which do the actual work.
 */
#include "codetableform.h"
#include "framework/fieldrefusal.h"
#include "common/dbhelpers.h"
#include "common/sqltext.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vestra {

namespace {

// These field names are shared by the insert and edit hooks, the duplicate and usage lookups, and
// the editors.
const QString CodeField = QStringLiteral("dh");
const QString NameField = QStringLiteral("mc");

} // namespace

QString CodeInUseMessage(const QString &subject, const QString &place)
{
    // For example, with subject "颜色" and place "订单" this gives "颜色己在订单中使用，不能删除！".
    return QStringLiteral("%1己在%2中使用，不能删除！").arg(subject, place);
}

TfrmCodeTable::TfrmCodeTable(const CodeTableDefinition &definition, QWidget *parent)
    : TfrmSingle(definition.formNo, parent), m_definition(definition)
{
    setWindowTitle(m_definition.caption);
    MastData->setSql(m_definition.mastSql);
    OrdQuery->setSql(m_definition.searchSql);

    // The code is typed once, when the row is added, and never changed.
    MastData->beforeInsert.connect(nullptr, [](db::DataSet &data) {
        if (db::Field *code = data.findField(CodeField))
            code->setReadOnly(false);
    });
    MastData->beforeEdit.connect(nullptr, [](db::DataSet &data) {
        if (db::Field *code = data.findField(CodeField))
            code->setReadOnly(true);
    });

    buildContent();
    // Runs on every state change of `MastDs`, so the grid follows each entry into and exit from
    // editing.
    if (m_definition.lockListWhileEditing)
        connect(MastDs, &db::DataSource::stateChanged, this, &TfrmCodeTable::lockList);
}

void TfrmCodeTable::buildContent()
{
    auto makeLabel = [this](const QString &name, QWidget *buddy) {
        auto *label = new QLabel(contentArea());
        label->setObjectName(name);
        label->setBuddy(buddy);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };

    edtdh = new widgets::DBTextEdit(contentArea());
    edtdh->setObjectName(QStringLiteral("edtdh"));
    edtdh->setDataSource(MastDs);
    edtdh->setDataField(CodeField);
    edtdh->setFixedWidth(120);

    edtmc = new widgets::DBTextEdit(contentArea());
    edtmc->setObjectName(QStringLiteral("edtmc"));
    edtmc->setDataSource(MastDs);
    edtmc->setDataField(QStringLiteral("mc"));
    edtmc->setMinimumWidth(200);

    // A remark memo one line high.
    memobz = new widgets::DBMemo(contentArea());
    memobz->setObjectName(QStringLiteral("memobz"));
    memobz->setDataSource(MastDs);
    memobz->setDataField(QStringLiteral("bz"));
    memobz->setLineWrapMode(QPlainTextEdit::NoWrap);
    memobz->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memobz->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memobz->setTabChangesFocus(true);
    // No wrapping, no scroll bars and the height of `edtmc`'s size hint keep the memo one line
    // high. Tab moves focus on instead of inserting a tab character.
    memobz->setFixedHeight(edtmc->sizeHint().height());
    memobz->document()->setDocumentMargin(2);

    chkflag = new widgets::DBCheckBox(contentArea());
    chkflag->setObjectName(QStringLiteral("chkflag"));
    chkflag->setDataSource(MastDs);
    chkflag->setDataField(QStringLiteral("flag"));
    // The flag stays bound to the data but is not shown to the user.
    chkflag->hide();

    lbldh = makeLabel(QStringLiteral("lbldh"), edtdh);
    lblmc = makeLabel(QStringLiteral("lblmc"), edtmc);
    lblbz = makeLabel(QStringLiteral("lblbz"), memobz);

    cxGrid1DBTableView1 = new widgets::DBGrid(contentArea());
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(MastDs);
    // The grid only browses and selects rows; changes go through the editors above it.
    cxGrid1DBTableView1->setReadOnly(true);
    cxGrid1DBTableView1->setSortsByTitleClick(false);
    cxGrid1DBTableView1->addColumn(CodeField)->setWidth(100);
    cxGrid1DBTableView1->addColumn(QStringLiteral("mc"))->setWidth(180);
    cxGrid1DBTableView1->addColumn(QStringLiteral("bz"))->setWidth(300);
    cxGrid1DBTableView1->addColumn(QStringLiteral("flag"))->setVisible(false);
    cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    fields->addWidget(lbldh, 0, 0);
    fields->addWidget(edtdh, 0, 1);
    fields->addWidget(lblmc, 0, 2);
    fields->addWidget(edtmc, 0, 3);
    fields->addWidget(lblbz, 1, 0);
    fields->addWidget(memobz, 1, 1, 1, 3);
    fields->addWidget(chkflag, 2, 1);
    fields->setColumnStretch(3, 1);
    fields->setColumnMinimumWidth(2, 70);

    auto *layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(fields);
    layout->addWidget(cxGrid1DBTableView1, 1);

    // Tab goes from code to name to remark.
    setTabOrder(edtdh, edtmc);
    setTabOrder(edtmc, memobz);
}

void TfrmCodeTable::FormCreate()
{
    TfrmSingle::FormCreate();
    // Restored after the base start-up has run, so the columns added here exist when their saved
    // layout is applied.
    restoreGridLayout(cxGrid1DBTableView1);
}

QString TfrmCodeTable::table() const
{
    // The table name is taken from the main statement, so the duplicate-code query always targets
    // the same table.
    return TableOfSql(m_definition.mastSql);
}

void TfrmCodeTable::lockList()
{
    // While a row is being added or modified the list is disabled, so the user cannot move to
    // another row partway through.
    cxGrid1DBTableView1->setEnabled(!MastData->isEditing());
}

bool TfrmCodeTable::CodeExists(const QString &code) const
{
    return ExistsSql(QStringLiteral("select dh from %1 where dh=:code").arg(table()), {{QStringLiteral("code"), code}});
}

QString TfrmCodeTable::CodeUsage(const QString &code) const
{
    // Checks run in definition order. The first statement that finds the code supplies the
    // message, and an empty result means the code is unused. Each statement takes the `:code`
    // parameter.
    for (const CodeUseCheck &check : m_definition.useChecks) {
        if (ExistsSql(check.statement, {{QStringLiteral("code"), code}}))
            return check.message;
    }
    return {};
}

void TfrmCodeTable::AppendRecord()
{
    TfrmSingle::AppendRecord();
    // The base may refuse to add, for example without the right, so focus moves only when insert
    // mode was really reached.
    if (MastData->state() == db::DataSetState::Insert)
        edtdh->setFocus();
}

void TfrmCodeTable::EditRecord()
{
    TfrmSingle::EditRecord();
    // Modifying can be refused for audited or closed rows. On success focus goes to the name,
    // because the code is read-only here.
    if (MastData->state() == db::DataSetState::Edit)
        edtmc->setFocus();
}

void TfrmCodeTable::BtnSaveClick()
{
    // The order is: required fields, then the name after trimming (a name of spaces counts as
    // empty), then the duplicate code. Each refusal returns before the base save, leaving the row
    // in editing.
    if (MastData->isEditing()) {
        // A row needs its code and its name: refused by their labels (not the
        // database's NOT NULL text), the row stays as typed, on the field.
        if (!CheckRequiredFields(this, MastData))
            return;
        if (db::Field *name = MastData->fieldByName(NameField); name->asString().trimmed().isEmpty()) {
            RefuseField(this, name, LabelOfField(this, name) + QStringLiteral("不能为空！"));
            return;
        }
    }
    // Only new rows are checked, since an existing row's code cannot be changed.
    if (MastData->state() == db::DataSetState::Insert) {
        if (CodeExists(MastData->fieldByName(CodeField)->asString())) {
            // The row stays as typed, on the code to correct.
            RefuseField(this, MastData->fieldByName(CodeField), m_definition.duplicateMessage, true);
            return;
        }
    }
    TfrmSingle::BtnSaveClick();
}

void TfrmCodeTable::BtnDeleteClick()
{
    // Usage is checked only for a browsed, existing row; in other cases the base handler decides.
    if (MastData->isActive() && !MastData->isEmpty() && !MastData->isEditing()) {
        const QString usage = CodeUsage(MastData->fieldByName(CodeField)->asString());
        if (!usage.isEmpty()) {
            forms::showError(usage);
            return;
        }
    }
    TfrmSingle::BtnDeleteClick();
}

void TfrmCodeTable::BtnSearchClick()
{
    // The chosen row is located by its code only for the search: with a key
    // field set, a new row would be numbered, and these codes are typed.
    KeyFieldName = CodeField;
    // The scope guard clears the key even if the base search throws.
    const auto clearKey = qScopeGuard([this] { KeyFieldName.clear(); });
    TfrmSingle::BtnSearchClick();
}

QString TfrmCodeTable::DuplicateKeyMessage() const
{
    // Another workstation added the same code between the check and the save.
    return m_definition.duplicateMessage;
}

} // namespace vestra
