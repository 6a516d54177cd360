/*
 * Builds the shared parts of the document windows. DocumentHeader creates editors bound to the
 * window's MastDs and places each with a right-aligned label on a grid in the header area.
 * HeaderPickBox and BarcodeBox are event filters made children of their box, so they live as long
 * as it does; each turns a plain Enter into a pick or a barcode entry run through
 * forms::runGuarded. HeaderPickBox reads the search dialog's outcome through the shared
 * PickConfirmed and PickResult. The free functions set up the lines' lookup fields, the line
 * grid's columns with widths and footer sums, and default captions.
 */
#include "documentparts.h"
#include "common/dbhelpers.h"
#include "common/runtime.h"
#include "framework/udmlookup.h"
#include "framework/ufrmordmulite.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/dataset.h"
#include "platform/db/datasource.h"
#include "platform/db/field.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbedits.h"
#include "platform/widgets/dbgrid.h"
#include <QFocusEvent>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace vestra {

namespace {

// Only Return or keypad Enter with no modifier counts, so Shift+Enter or Ctrl+Enter keeps whatever
// meaning the box gives it.
bool isPlainEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // The cast is sound because the type was checked as KeyPress just above.
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier;
}

} // namespace

// --- DocumentHeader -----------------------------------------------------------

DocumentHeader::DocumentHeader(TfrmMulite *window)
    : m_area(window->headerArea()), m_source(window->MastDs), m_layout(new QGridLayout(window->headerArea()))
{
    m_layout->setContentsMargins(10, 8, 10, 4);
    m_layout->setHorizontalSpacing(8);
    m_layout->setVerticalSpacing(6);
}

widgets::DBLookupComboBox *DocumentHeader::codeList(const QString &name, const QString &field, db::DataSet *list) const
{
    // The list's key column dh is what gets stored in the bound field, and mc is what the list
    // shows.
    auto *box = editor<widgets::DBLookupComboBox>(name, field);
    box->setListDataSet(list);
    box->setKeyField(QStringLiteral("dh"));
    box->setListField(QStringLiteral("mc"));
    return box;
}

widgets::DBMemo *DocumentHeader::memo(const QString &name, const QString &field, int height) const
{
    auto *box = editor<widgets::DBMemo>(name, field);
    box->setFixedHeight(height);
    box->setTabChangesFocus(true);
    return box;
}

// The box has no data source, so its text is never written to MastData; BarcodeBox handles its
// Enter.
QLineEdit *DocumentHeader::barcodeBox(const QString &name) const
{
    auto *box = new QLineEdit(m_area);
    box->setObjectName(name);
    box->setPlaceholderText(QStringLiteral("扫描或输入条码后回车"));
    return box;
}

void DocumentHeader::followCode(const QString &codeField, const QString &nameField) const
{
    // The source and the name are copied into the lambda, so it does not depend on this builder,
    // which need not outlive the header.
    db::DataSource *source = m_source;
    // Without an open data set or without the code field there is nothing to follow, and the call
    // does nothing.
    db::Field *code = source->dataSet() ? source->dataSet()->findField(codeField) : nullptr;
    if (!code)
        return;
    code->onChange.connect(m_area, [source, nameField](db::Field &) {
        // Emitting dataChanged for the name field makes the controls bound to it show the
        // looked-up name again.
        if (db::Field *name = source->dataSet()->findField(nameField))
            Q_EMIT source->dataChanged(name);
    });
}

QLabel *DocumentHeader::place(const QString &labelName, QWidget *editor, int row, int column, int columnSpan,
                              Qt::Alignment alignment) const
{
    auto *text = new QLabel(QStringLiteral("Label"), m_area);
    text->setObjectName(labelName);
    text->setBuddy(editor);
    // A memo, or any editor aligned to the top, gets its label at the top with a 4-pixel top
    // margin so it lines up with the first line of text.
    const bool top = qobject_cast<widgets::DBMemo *>(editor) != nullptr || alignment.testFlag(Qt::AlignTop);
    text->setAlignment(Qt::AlignRight | (top ? Qt::AlignTop : Qt::AlignVCenter));
    if (top)
        text->setContentsMargins(0, 4, 0, 0);
    m_layout->addWidget(text, row, column);
    // A pair takes columnSpan + 1 grid columns. For example, column 2 with span 3 puts the label
    // at 2 and the editor across 3 to 5.
    m_layout->addWidget(editor, row, column + 1, 1, columnSpan, alignment);
    return text;
}

// --- HeaderPickBox -----------------------------------------------------------

HeaderPickBox::HeaderPickBox(TfrmSingle *window, widgets::DBButtonEdit *box, const QString &title,
                             const QString &searchSql, const QString &targetField, const QString &checkSql)
    : QObject(box), m_window(window), m_box(box), m_title(title), m_searchSql(searchSql), m_targetField(targetField),
      m_checkSql(checkSql)
{
    // CheckCode later compares the stored code with the check statement's first column exactly,
    // case included.
    box->setUpperCase(true);
    box->installEventFilter(this);
    // Because this object is the box's child, the filter and this connection end when the box is
    // destroyed.
    connect(box, &widgets::DBButtonEdit::buttonClicked, this, [this] { Pick(); });
}

bool HeaderPickBox::editing() const
{
    // A closed data set counts as not editing.
    return m_window->MastData->isActive() && m_window->MastData->isEditing();
}

void HeaderPickBox::Pick()
{
    // Outside adding or modifying, the button and Enter do nothing.
    if (!editing())
        return;
    // QPointer notices if the dialog is deleted while it runs. The guard frees it later only if it
    // still exists, on every way out of this method.
    QPointer<TfrmPublicSearch> dialog = CreateForm<TfrmPublicSearch>();
    const auto free = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialog->SetupSearch(m_title, m_searchSql);
    // PickConfirmed is shared with the dialog. It is reset here so that a confirmation left over
    // from an earlier dialog is not taken for this one.
    PickConfirmed = false;
    forms::ShowModalForm(dialog);
    // editing() is checked again because the header may have left editing during the modal run.
    // The value written is field 0 of PickResult's current row, trimmed.
    if (PickConfirmed && PickResult && PickResult->isActive() && !PickResult->isEmpty() && editing()) {
        m_window->MastData->fieldByName(m_targetField)->setAsString(PickResult->field(0)->asString().trimmed());
        m_box->setFocus();
    }
}

bool HeaderPickBox::CheckCode()
{
    if (m_checkSql.isEmpty() || !editing())
        return true;
    // Writes the box's text into the field first, so a code that was typed but not yet stored is
    // the one that gets checked.
    m_box->updateRecord();
    const QString code = m_window->MastData->fieldByName(m_targetField)->asString();
    if (code.trimmed().isEmpty())
        return true; // the save asks for it
    // Every row of the check statement is read, and its first column is compared with the code as
    // stored, untrimmed and case-sensitive.
    const auto known = OpenSql(m_checkSql);
    for (known->first(); !known->eof(); known->next()) {
        if (known->field(0)->asString() == code)
            return true;
    }
    // For an unknown code, the focus returns to the box and the pick opens. The false result tells
    // the caller not to go on.
    m_box->setFocus();
    Pick();
    return false;
}

bool HeaderPickBox::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the key, so Enter does not also reach the window or its default
    // button.
    if (watched == m_box && isPlainEnter(event)) {
        forms::runGuarded([this] {
            m_box->updateRecord();
            Pick();
        });
        return true;
    }
    if (watched == m_box && event->type() == QEvent::FocusOut && !m_checkSql.isEmpty()) {
        // Deferring the check until the focus change has finished keeps the dialog out of the
        // event handler. Qt drops the timer call if this object is gone first, and a hidden box is
        // not checked.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Not when a dialog or another window takes the focus.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && m_box->isVisible())
            QTimer::singleShot(0, this, [this] { forms::runGuarded([this] { CheckCode(); }); });
    }
    return QObject::eventFilter(watched, event);
}

// --- BarcodeBox ----------------------------------------------------------------

BarcodeBox::BarcodeBox(TfrmOrdMulite *window, QLineEdit *box) : QObject(box), m_window(window), m_box(box)
{
    box->installEventFilter(this);
    // The box takes input only in Edit or Insert. The direct call sets the state at once, because
    // the signal only reports later changes.
    connect(window->MastDs, &db::DataSource::stateChanged, this, [this](db::DataSetState state) { follow(state); });
    follow(window->MastDs->state());
}

void BarcodeBox::follow(db::DataSetState state)
{
    m_box->setEnabled(state == db::DataSetState::Edit || state == db::DataSetState::Insert);
}

void BarcodeBox::Enter()
{
    // The window's BarcodeEntry decides what to do with the text, including an empty one.
    const QString barcode = m_box->text().trimmed();
    // The guard puts the focus back after either outcome, and also when BarcodeEntry throws into
    // runGuarded.
    const auto keepFocus = qScopeGuard([this] { m_box->setFocus(); });
    if (m_window->BarcodeEntry(barcode))
        m_box->clear();
    else
        m_box->selectAll(); // the next scan replaces the refused code
}

bool BarcodeBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box && isPlainEnter(event)) {
        forms::runGuarded([this] { Enter(); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// --- Lines ---------------------------------------------------------------------

LineLookupNames LineLookupNames::StockColumns()
{
    // The fields that are not overridden keep their defaults: dwmc, cmmc, cplb and cplbmc.
    LineLookupNames names;
    names.productName = QStringLiteral("pm");
    names.unitCode = QStringLiteral("dwdh");
    names.colourName = QStringLiteral("ysmc");
    // An empty supplierCode drops both the supplier column and the supplier name.
    names.supplierCode.clear();
    return names;
}

void AddProductLookupFields(db::DataSet *lines, const LineLookupNames &names)
{
    TDMLookup *lookup = DMLookup;
    // Without a connection no lookup fields are added.
    if (!lines->connection())
        return;
    // The data fields are fetched first; the lookup fields key on them (item, ysdh, cmdh).
    lines->fetchFields();
    const auto add = [&](const QString &name, const QString &key, db::DataSet *list, const char *listKey,
                         const char *result) {
        if (!name.isEmpty())
            lines->addLookupField(name, key, list, QLatin1String(listKey), QLatin1String(result));
    };
    const QString item = QStringLiteral("item");
    db::DataSet *products = lookup ? lookup->ADOCpda : nullptr;
    add(names.productName, item, products, "item", "pm");
    add(names.unitCode, item, products, "item", "dwdh");
    // The key is names.unitCode, the lookup field added just before, so the unit name follows the
    // product's unit code. categoryName chains on category in the same way.
    add(names.unitName, names.unitCode, lookup ? lookup->ADODW : nullptr, "dh", "mc");
    add(names.colourName, QStringLiteral("ysdh"), lookup ? lookup->ADOYS : nullptr, "dh", "mc");
    add(names.sizeName, QStringLiteral("cmdh"), lookup ? lookup->ADOCM : nullptr, "dh", "mc");
    if (!names.supplierCode.isEmpty()) {
        add(names.supplierCode, item, products, "item", "gysdh");
        if (!names.supplierName.isEmpty())
            TDMLookup::AddPartnerNameField(lines, names.supplierName, names.supplierCode, Partner::Supplier, lookup);
    }
    add(names.category, item, products, "item", "cplb");
    add(names.categoryName, names.category, lookup ? lookup->ADOCPLB : nullptr, "dh", "mc");
}

void AddLineColumns(widgets::DBGrid *grid, const QStringList &fields, const QHash<QString, int> &widths)
{
    // Used only when the caller's widths have no entry for the column; a column in neither map
    // keeps the grid's width.
    static const QHash<QString, int> usualWidths{
        {QStringLiteral("xh"), 44},      {QStringLiteral("item"), 96}, {QStringLiteral("ItemName"), 150},
        {QStringLiteral("dwmc"), 44},    {QStringLiteral("Ysmc"), 56}, {QStringLiteral("cmmc"), 50},
        {QStringLiteral("sl"), 70},      {QStringLiteral("lsj"), 72},  {QStringLiteral("zk"), 56},
        {QStringLiteral("dj"), 72},      {QStringLiteral("je"), 86},   {QStringLiteral("flag"), 44},
        {QStringLiteral("bz"), 110},     {QStringLiteral("csmc"), 110}, {QStringLiteral("khmc"), 110},
        {QStringLiteral("cplbmc"), 70},
    };
    for (const QString &name : fields) {
        widgets::DBGridColumn *column = grid->addColumn(name);
        if (const auto width = widths.constFind(name); width != widths.constEnd())
            column->setWidth(*width);
        else if (const auto usual = usualWidths.constFind(name); usual != usualWidths.constEnd())
            column->setWidth(*usual);
        // xh and tm are read-only whatever the widths are.
        if (name == QLatin1String("xh") || name == QLatin1String("tm"))
            column->setReadOnly(true);
    }
    // Only the summed columns that are present get a footer sum, because columnByField finds no
    // column for the others.
    for (const char *summed : {"sl", "kcsl", "pdsl", "yksl", "je"}) {
        if (widgets::DBGridColumn *column = grid->columnByField(QLatin1String(summed)))
            column->setFooterSum();
    }
}

void DefaultLineCaptions(db::DataSet *lines, std::initializer_list<std::pair<const char *, const char *>> captions)
{
    for (const auto &[name, text] : captions) {
        db::Field *field = lines->findField(QLatin1String(name));
        // Only a field with no caption, or with its own name as caption, gets the given text. For
        // example, field sl labelled "sl" takes the caption.
        if (field && (field->displayLabel().isEmpty() || field->displayLabel() == field->name()))
            field->setDisplayLabel(QString::fromUtf8(text));
    }
}

} // namespace vestra
