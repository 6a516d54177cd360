/*
 * Implements one editor shared by the customer and supplier windows, configured by a PartnerKind
 * that fixes the title, the code alias, the khcsflag value and the table checked before deletes.
 * The constructor points MastData at the kind's khcsda rows, builds upper-case editors above a
 * read-only list, and stamps khcsflag on each added row. FormCreate links the name and short-name
 * fields so that each fills the other during an insert. Saving stores the typed texts and checks
 * code and name before the base save; deleting first asks CodeUsage.
 */
#include "ufrmpartner.h"
#include "framework/fieldrefusal.h"
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace vestra {

namespace {

const QString NameField = QStringLiteral("mc");
const QString ShortNameField = QStringLiteral("jc");

// Both kinds use the customer wording.
const QString DuplicateMessage = QStringLiteral("客户编号己存在，请选择其它编号！");
const QString EmptyNameMessage = QStringLiteral("客户名称不能为空！");

// For customers this reads "select khcsdh as khdh, …, checkflag from khcsda where khcsflag='1'",
// so the editors and grid address the code by the kind's alias.
QString mastSql(const PartnerKind &kind)
{
    return QStringLiteral("select khcsdh as %1, khcsflag, mc, jc, tel, sj, fax, gj, state, "
                          "city, address, zip, email, net, lxr, fktj,khlb, sh, zh, "
                          "frdb, khyh, xydj, jdrq, ywy, czy, flag,checkflag from khcsda "
                          "where khcsflag='%2'")
        .arg(kind.codeField, kind.kindFlag);
}

QString searchSql(const PartnerKind &kind)
{
    // The kind is the same on every row: the search shows what tells partners apart.
    return QStringLiteral("select khcsdh,mc,jc,tel,lxr from khcsda where khcsflag='%1'").arg(kind.kindFlag);
}

} // namespace

// Both editor kinds are flushed, because either may still hold the focus when a save is clicked.
void StoreTypedValues(QWidget *window)
{
    for (widgets::DBTextEdit *edit : window->findChildren<widgets::DBTextEdit *>())
        edit->updateRecord();
    for (widgets::DBMemo *memo : window->findChildren<widgets::DBMemo *>())
        memo->updateRecord();
}

// Connected with no context object, so the handlers stay connected for as long as the dataset
// keeps them.
void KeepCodeOnceAdded(db::DataSet &data, const QString &codeField)
{
    // Before the state changes, so the code's editor follows at once.
    data.beforeInsert.connect(nullptr, [codeField](db::DataSet &dataSet) { dataSet.fieldByName(codeField)->setReadOnly(false); });
    data.beforeEdit.connect(nullptr, [codeField](db::DataSet &dataSet) { dataSet.fieldByName(codeField)->setReadOnly(true); });
}

// Only the kind's flag is stored in MastData's statement, so the list never mixes customers and
// suppliers.
TfrmPartner::TfrmPartner(const PartnerKind &kind, QWidget *parent) : TfrmSingle(kind.formNo, parent), m_kind(kind)
{
    setWindowTitle(m_kind.caption);
    resize(780, 560);
    MastData->setSql(mastSql(m_kind));
    // Every partner of the kind is listed, in use or not.
    MastData->setFiltered(false);
    OrdQuery->setSql(searchSql(m_kind));
    // Names the code as the key, under the same alias the statement gives it.
    KeyFieldName = m_kind.codeField;
    KeepCodeOnceAdded(*MastData, m_kind.codeField);

    // Without this, a new row would have no khcsflag and would not belong to either kind's list
    // once saved.
    MastData->afterInsert.connect(this, [this](db::DataSet &data) {
        data.fieldByName(QStringLiteral("khcsflag"))->setAsString(m_kind.kindFlag);
    });

    buildContent();
    // The list is disabled for the whole insert or edit and enabled again after a post or cancel.
    connect(MastDs, &db::DataSource::stateChanged, this, &TfrmPartner::lockList);
}

// The editors upper-case what is typed, which is why codes and texts are stored upper case.
widgets::DBTextEdit *TfrmPartner::addEditor(const QString &fieldName)
{
    auto *edit = new widgets::DBTextEdit(contentArea());
    edit->setObjectName(QStringLiteral("edt") + fieldName);
    edit->setDataSource(MastDs);
    edit->setDataField(fieldName);
    edit->setUpperCase(true);
    m_editors.insert(fieldName, edit);
    return edit;
}

void TfrmPartner::buildContent()
{
    // Kept apart so a refused save can return the focus to the code.
    edtCode = addEditor(m_kind.codeField);
    for (const char *field : {"mc", "jc", "gj", "state", "city", "address", "tel", "fax", "zip", "frdb", "lxr", "sj",
                              "email", "khlb", "xydj", "khyh", "zh", "sh", "net"})
        addEditor(QLatin1String(field));

    cbfktj = new widgets::DBLookupComboBox(contentArea());
    cbfktj->setObjectName(QStringLiteral("cbfktj"));
    cbfktj->setDataSource(MastDs);
    cbfktj->setDataField(QStringLiteral("fktj"));
    cbfktj->setKeyField(QStringLiteral("dh"));
    cbfktj->setListField(QStringLiteral("mc"));
    // Without the lookup module, the combo keeps no list to choose from.
    if (DMLookup)
        cbfktj->setListDataSet(DMLookup->ADOFktj);

    // Kept on the form but neither shown nor set by the window.
    edtywy = new widgets::DBTextEdit(contentArea());
    edtywy->setObjectName(QStringLiteral("edtywy"));
    edtywy->setDataSource(MastDs);
    edtywy->setDataField(QStringLiteral("ywy"));
    edtywy->hide();
    edtjdrq = new widgets::DBDateEdit(contentArea());
    edtjdrq->setObjectName(QStringLiteral("edtjdrq"));
    edtjdrq->setDataSource(MastDs);
    edtjdrq->setDataField(QStringLiteral("jdrq"));
    edtjdrq->hide();
    chkflag = new widgets::DBCheckBox(contentArea());
    chkflag->setObjectName(QStringLiteral("chkflag"));
    chkflag->setDataSource(MastDs);
    chkflag->setDataField(QStringLiteral("flag"));
    chkflag->hide();

    // The grid has three label/editor pairs per row: labels in columns 0, 2 and 4, editors in 1, 3
    // and 5.
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(6);
    // Places a field's label and editor at a row and pair column (0..2),
    // spanning the given number of pairs.
    auto place = [&](const QString &fieldName, int row, int pair, int pairs = 1) {
        QWidget *edit = fieldName == QLatin1String("fktj") ? static_cast<QWidget *>(cbfktj) : editor(fieldName);
        auto *label = new QLabel(contentArea());
        label->setObjectName(QStringLiteral("lbl") + fieldName);
        label->setBuddy(edit);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(label, row, pair * 2);
        // For pair 1 over 2 pairs (名称), the label goes in column 2 and the editor covers columns 3
        // to 5.
        fields->addWidget(edit, row, pair * 2 + 1, 1, pairs * 2 - 1);
    };
    const struct {
        const char *field;
        int row, pair, pairs;
    } form[] = {
        {"mc", 0, 1, 2},      {"jc", 1, 0, 1},    {"khlb", 1, 1, 1},  {"xydj", 1, 2, 1}, {"gj", 2, 0, 1},
        {"state", 2, 1, 1},   {"city", 2, 2, 1},  {"address", 3, 0, 2}, {"zip", 3, 2, 1}, {"tel", 4, 0, 1},
        {"fax", 4, 1, 1},     {"sj", 4, 2, 1},    {"lxr", 5, 0, 1},   {"frdb", 5, 1, 1}, {"fktj", 5, 2, 1},
        {"email", 6, 0, 1},   {"net", 6, 1, 2},   {"khyh", 7, 0, 1},  {"zh", 7, 1, 1},   {"sh", 7, 2, 1},
    };
    // The code takes row 0, pair 0, beside the name, which spans the other two pairs.
    place(m_kind.codeField, 0, 0);
    for (const auto &item : form)
        place(QLatin1String(item.field), item.row, item.pair, item.pairs);
    for (int column : {1, 3, 5})
        fields->setColumnStretch(column, 1);
    for (int column : {0, 2, 4})
        fields->setColumnMinimumWidth(column, 60);

    // Read-only, so the particulars are changed only through the editors above it.
    cxGrid1DBTableView1 = new widgets::DBGrid(contentArea());
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setDataSource(MastDs);
    cxGrid1DBTableView1->setReadOnly(true);
    cxGrid1DBTableView1->addColumn(m_kind.codeField)->setWidth(90);
    cxGrid1DBTableView1->addColumn(NameField)->setWidth(160);
    for (const char *field : {"city", "lxr", "tel", "sj", "fax", "email", "net"})
        cxGrid1DBTableView1->addColumn(QLatin1String(field))->setWidth(90);
    cxGrid1DBTableView1->addColumn(QStringLiteral("address"))->setWidth(200);
    cxGrid1DBTableView1->horizontalHeader()->setStretchLastSection(true);

    // The list gets stretch 1 and the fields layout none, so any extra height goes to the list.
    auto *layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(fields);
    layout->addWidget(cxGrid1DBTableView1, 1);
}

void TfrmPartner::FormCreate()
{
    TfrmSingle::FormCreate();
    // Example: during an insert, typing "ACME" into mc while jc is empty sets jc to "ACME"; typing
    // into jc afterwards leaves the non-empty mc alone.
    MastData->fieldByName(NameField)->onChange.connect(this, [this](db::Field &) { copyNameWhileInserting(NameField, ShortNameField); });
    MastData->fieldByName(ShortNameField)->onChange.connect(this, [this](db::Field &) {
        copyNameWhileInserting(ShortNameField, NameField);
    });
}

// Only a new partner copies: editing an existing one leaves the other name alone.
void TfrmPartner::copyNameWhileInserting(const QString &from, const QString &to)
{
    if (MastData->state() != db::DataSetState::Insert)
        return;
    db::Field *target = MastData->fieldByName(to);
    // The target is only filled when empty, so the two handlers cannot overwrite each other's
    // text.
    if (target->asString().isEmpty())
        target->setAsString(MastData->fieldByName(from)->asString());
}

void TfrmPartner::lockList()
{
    // Moving to another row would post the one being typed past the checks.
    cxGrid1DBTableView1->setEnabled(!MastData->isEditing());
}

// Empty, so no code is filled in when a row is added and the user types one.
QString TfrmPartner::NewCode()
{
    return {};
}

bool TfrmPartner::CodeExists(const QString &code) const
{
    // Only rows of this kind are checked, so a code used by the other kind does not count as a
    // duplicate.
    return ExistsSql(QStringLiteral("select khcsdh from khcsda where khcsflag='%1' and khcsdh=:code").arg(m_kind.kindFlag),
                     {{QStringLiteral("code"), code}});
}

QString TfrmPartner::CodeUsage(const QString &code) const
{
    // The code alone decides, whatever kind of partner the documents meant.
    if (!ExistsSql(QStringLiteral("select khcsdh from %1 where khcsdh=:code").arg(m_kind.useTable),
                   {{QStringLiteral("code"), code}}))
        return {};
    // The message keeps the customer wording for both kinds, with only the document name changing.
    return QStringLiteral("客户编号在%1中己使用，不能删除！").arg(m_kind.useTableCaption);
}

void TfrmPartner::BtnSaveClick()
{
    // Outside insert or edit there is nothing typed to check, and the base save runs directly.
    if (MastData->isEditing()) {
        StoreTypedValues(this);
        const QString code = MastData->fieldByName(m_kind.codeField)->asString();
        if (MastData->state() == db::DataSetState::Insert && code.trimmed().isEmpty()) {
            // A clear word instead of the database's, and no partner without a code.
            forms::showError(QStringLiteral("客户编号不能为空！"));
            edtCode->setFocus();
            return;
        }
        // Refused, the partner stays as typed, on the field to correct.
        if (MastData->state() == db::DataSetState::Insert && CodeExists(code)) {
            RefuseField(this, MastData->fieldByName(m_kind.codeField), DuplicateMessage, true);
            return;
        }
        // Unlike the code checks, the name check applies to edits as well as inserts.
        if (MastData->fieldByName(NameField)->asString().trimmed().isEmpty()) {
            RefuseField(this, MastData->fieldByName(NameField), EmptyNameMessage, true);
            return;
        }
    }
    TfrmSingle::BtnSaveClick();
}

void TfrmPartner::BtnDeleteClick()
{
    // The reference check needs a saved row being browsed; other states go straight to the base
    // delete.
    if (MastData->isActive() && !MastData->isEmpty() && !MastData->isEditing()) {
        const QString usage = CodeUsage(MastData->fieldByName(m_kind.codeField)->asString());
        if (!usage.isEmpty()) {
            forms::showError(usage);
            return;
        }
    }
    TfrmSingle::BtnDeleteClick();
}

// Used when the database's key rejects the code at save time, after CodeExists found it free.
QString TfrmPartner::DuplicateKeyMessage() const
{
    // Another workstation added the same code between the check and the save.
    return DuplicateMessage;
}

} // namespace vestra
