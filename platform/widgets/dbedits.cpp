/*
 * Binds single-field editor widgets to a db::DataSource through FieldDataLink, which turns the
 * source's state, data and update signals into dataChanged, editingChanged and updateData. The
 * link also tracks whether the widget holds typed input not yet stored (modified). Each editor
 * follows one cycle: showField copies the field into the widget without treating that as typing,
 * and the first user change calls the link's edit() to start editing the record. updateRecord
 * writes the widget back on focus loss, on Return, on the source's updateData, or when a value is
 * picked. Steps that may throw run through guarded, so errors appear as a message box at the event
 * boundary.
 */
#include "dbedits.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"
#include <QAction>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QValidator>

namespace vestra::widgets {

using db::DataSetState;
using db::FieldType;

namespace {

// Runs a step that may throw (dataset events, field validation) at an event
// boundary: shows the error box; false when it threw.
bool guarded(const std::function<void()> &step)
{
    return forms::runGuarded(step);
}

QDate nullDateMarker()
{
    return QDate(1752, 9, 14); // the earliest date a QDateEdit takes: stands for NULL
}

} // namespace

// ---------------------------------------------------------------------------
// FieldDataLink

FieldDataLink::FieldDataLink(QObject *parent) : QObject(parent) {}

FieldDataLink::~FieldDataLink() = default;

void FieldDataLink::setDataSource(db::DataSource *source)
{
    if (source == m_source)
        return;
    // Old connections are dropped first so a previous source no longer reaches this link;
    // disconnecting a connection never made does nothing.
    for (const auto &connection : {m_stateConnection, m_dataConnection, m_updateConnection, m_destroyedConnection})
        disconnect(connection);
    m_source = source;
    if (m_source) {
        m_stateConnection = connect(m_source, &db::DataSource::stateChanged, this, [this] {
            m_modified = false; // a state change (post, cancel, close) ends what was typed
            Q_EMIT editingChanged();
        });
        m_dataConnection = connect(m_source, &db::DataSource::dataChanged, this, &FieldDataLink::onDataChanged);
        // updateData is passed on only while typed input is pending, so editors are not asked to
        // store an unchanged value.
        m_updateConnection = connect(m_source, &db::DataSource::updateData, this, [this] {
            if (m_modified)
                Q_EMIT updateData();
        });
        m_destroyedConnection = connect(m_source, &QObject::destroyed, this, [this] {
            m_modified = false;
            Q_EMIT dataChanged();
            Q_EMIT editingChanged();
        });
    }
    // Whatever the new source, editors are told to show the field and to decide editability
    // afresh.
    m_modified = false;
    Q_EMIT dataChanged();
    Q_EMIT editingChanged();
}

void FieldDataLink::setDataField(const QString &name)
{
    m_fieldName = name;
    m_modified = false;
    Q_EMIT dataChanged();
    Q_EMIT editingChanged();
}

void FieldDataLink::onDataChanged(db::Field *changed)
{
    // A change to another field is ignored; a null field means the whole record or dataset
    // changed.
    if (changed && changed != field())
        return;
    m_modified = false;
    Q_EMIT dataChanged();
    if (!changed)
        Q_EMIT editingChanged(); // the dataset may have been opened or closed
}

db::Field *FieldDataLink::field() const
{
    if (!m_source || !m_source->dataSet() || m_fieldName.isEmpty())
        return nullptr;
    // Looked up by name on every call, so a field present after the dataset reopens is found. Null
    // when no name is set or the dataset lacks the field.
    return m_source->dataSet()->findField(m_fieldName);
}

bool FieldDataLink::isActive() const
{
    // A disabled source counts as inactive, so bound editors show empty and refuse editing.
    return m_source && m_source->isEnabled() && m_source->dataSet() && m_source->dataSet()->isActive();
}

bool FieldDataLink::canModify() const
{
    const db::Field *f = field();
    if (!isActive() || !f || f->isReadOnly() || f->kind() == db::FieldKind::Calculated)
        return false;
    // Beyond a writable, non-calculated field in an active dataset, either the dataset is already
    // editing or the source may start an edit automatically.
    return m_source->dataSet()->isEditing() || m_source->autoEdit();
}

bool FieldDataLink::edit()
{
    if (!canModify())
        return false;
    bool editing = false;
    // An exception while starting the edit shows its message, and editing stays false.
    guarded([&] { editing = m_source->edit(); });
    return editing;
}

// ---------------------------------------------------------------------------
// DBTextEdit

class DBTextEdit::UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Every input is accepted after being upper-cased in place, so typed and pasted text both end
    // up in upper case.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

DBTextEdit::DBTextEdit(QWidget *parent) : QLineEdit(parent)
{
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBTextEdit::showField);
    connect(&m_link, &FieldDataLink::editingChanged, this, &DBTextEdit::updateEditing);
    connect(&m_link, &FieldDataLink::updateData, this, &DBTextEdit::updateRecord);
    connect(this, &QLineEdit::textEdited, this, &DBTextEdit::onTextEdited);
    // Return stores the text at once; any refusal shows as an error box.
    connect(this, &QLineEdit::returnPressed, this, [this] { guarded([this] { updateRecord(); }); });
    // Sets the first read-only state; without a source canModify is false.
    updateEditing();
}

void DBTextEdit::setDataSource(db::DataSource *source)
{
    m_link.setDataSource(source);
}

void DBTextEdit::setDataField(const QString &name)
{
    m_link.setDataField(name);
}

void DBTextEdit::setUpperCase(bool upper)
{
    m_upperCase = upper;
    if (upper && !m_upperValidator)
        m_upperValidator = new UpperCaseValidator(this);
    // The validator is made once and kept; turning upper case off only detaches it.
    setValidator(upper ? m_upperValidator : nullptr);
}

void DBTextEdit::showField()
{
    // No length limit here: a text longer than its field is refused with a
    // message when it is stored, never cut short as it is typed or pasted.
    const db::Field *field = m_link.isActive() ? m_link.field() : nullptr;
    const QSignalBlocker quiet(this);
    setText(field ? field->asString() : QString());
    // Cursor at 0 shows the start of a long text.
    setCursorPosition(0);
    // The box now matches the field, so nothing is pending.
    m_link.setModified(false);
}

void DBTextEdit::updateEditing()
{
    setReadOnly(!m_link.canModify());
}

// The first change typed into a browsing record starts editing it; when the
// record may not be changed the text goes back to the field's value.
void DBTextEdit::onTextEdited()
{
    // Only the first change of a series starts the record's edit; later keystrokes pass straight
    // through.
    if (m_link.isModified())
        return;
    const QString typed = text();
    // Text and cursor are saved because edit() may emit dataChanged, which makes showField
    // overwrite the box.
    const int cursor = cursorPosition();
    if (!m_link.edit()) {
        showField();
        return;
    }
    if (text() != typed) { // starting the edit showed the record again
        const QSignalBlocker quiet(this);
        setText(typed);
        setCursorPosition(cursor);
    }
    m_link.setModified(true);
}

void DBTextEdit::updateRecord()
{
    db::Field *field = m_link.field();
    // Stores only pending input, and only into a record being edited, so a repeated call stores
    // once.
    if (!m_link.isModified() || !field || !field->dataSet().isEditing())
        return;
    // setAsString may throw on conversion or validation; modified then stays set and the text is
    // still pending.
    field->setAsString(text());
    m_link.setModified(false);
}

void DBTextEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.isModified()) {
        showField(); // Esc gives back the field's value
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// A window may switch its data source's auto-edit without a state change:
// the read-only state is decided again before the user can type.
void DBTextEdit::focusInEvent(QFocusEvent *event)
{
    updateEditing();
    QLineEdit::focusInEvent(event);
}

void DBTextEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A value the field refuses is not left in the box as if it were taken:
    // the box shows the field's value again under the error box.
    if (!guarded([this] { updateRecord(); }) && m_link.field())
        showField();
}

// ---------------------------------------------------------------------------
// DBMemo

DBMemo::DBMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    // Tab moves the focus instead of inserting a tab character.
    setTabChangesFocus(true);
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBMemo::showField);
    connect(&m_link, &FieldDataLink::editingChanged, this, &DBMemo::updateEditing);
    connect(&m_link, &FieldDataLink::updateData, this, &DBMemo::updateRecord);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
    updateEditing();
}

void DBMemo::setDataSource(db::DataSource *source)
{
    m_link.setDataSource(source);
}

void DBMemo::setDataField(const QString &name)
{
    m_link.setDataField(name);
}

void DBMemo::showField()
{
    const db::Field *field = m_link.isActive() ? m_link.field() : nullptr;
    // m_showing marks the programmatic setPlainText, so onTextChanged ignores the textChanged it
    // causes.
    m_showing = true;
    setPlainText(field ? field->asString() : QString());
    m_showing = false;
    m_link.setModified(false);
}

void DBMemo::updateEditing()
{
    setReadOnly(!m_link.canModify());
}

void DBMemo::onTextChanged()
{
    if (m_showing)
        return;
    // textChanged fires for every change, so as in DBTextEdit only the first one starts the edit;
    // when edit() fails, the memo shows the field's text again.
    if (!m_link.isModified()) {
        const QString typed = toPlainText();
        if (!m_link.edit()) {
            showField();
            return;
        }
        if (toPlainText() != typed) {
            m_showing = true;
            setPlainText(typed);
            // The restored text leaves the cursor at the end rather than where the user typed.
            moveCursor(QTextCursor::End);
            m_showing = false;
        }
        m_link.setModified(true);
    }
}

void DBMemo::updateRecord()
{
    db::Field *field = m_link.field();
    if (!m_link.isModified() || !field || !field->dataSet().isEditing())
        return;
    field->setAsString(toPlainText());
    m_link.setModified(false);
}

void DBMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_link.isModified()) {
        showField();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::focusInEvent(QFocusEvent *event)
{
    updateEditing();
    QPlainTextEdit::focusInEvent(event);
}

void DBMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (!guarded([this] { updateRecord(); }) && m_link.field())
        showField(); // refused (too long): the memo shows the field's text again
}

// ---------------------------------------------------------------------------
// DBCheckBox

DBCheckBox::DBCheckBox(QWidget *parent) : QCheckBox(parent)
{
    // Only dataChanged is followed; whether a click may change the field is decided in
    // nextCheckState.
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBCheckBox::showField);
}

void DBCheckBox::setDataSource(db::DataSource *source)
{
    m_link.setDataSource(source);
}

void DBCheckBox::setDataField(const QString &name)
{
    m_link.setDataField(name);
}

void DBCheckBox::showField()
{
    bool checked = false;
    // A NULL field shows unchecked without asking asBool.
    if (const db::Field *field = m_link.isActive() ? m_link.field() : nullptr; field && !field->isNull()) {
        try {
            checked = field->asBool();
        } catch (const std::exception &) {
            checked = false; // a value that is no truth value shows unchecked
        }
    }
    const QSignalBlocker quiet(this);
    setChecked(checked);
}

// Replaces QCheckBox's own toggling: a click first starts the record's edit, and when that fails
// the box stays as it is.
void DBCheckBox::nextCheckState()
{
    db::Field *field = m_link.field();
    if (!field || !m_link.edit())
        return;
    const bool checked = !isChecked();
    // A string field stores "1" or "0"; other field types store a bool.
    const QVariant value = field->type() == FieldType::String
                               ? QVariant(checked ? QStringLiteral("1") : QStringLiteral("0"))
                               : QVariant(checked);
    // The box flips only after the field took the value; a refusal shows the field's value again.
    if (guarded([&] { field->setValue(value); }))
        setChecked(checked);
    else
        showField();
}

// ---------------------------------------------------------------------------
// DBDateEdit

DBDateEdit::DBDateEdit(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The minimum date stands for NULL: a date edit shows its special value text, a single space
    // here, when its date is the minimum, so NULL shows blank.
    setMinimumDate(nullDateMarker());
    setSpecialValueText(QStringLiteral(" "));
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBDateEdit::showField);
    connect(&m_link, &FieldDataLink::editingChanged, this, &DBDateEdit::updateEditing);
    connect(&m_link, &FieldDataLink::updateData, this, &DBDateEdit::updateRecord);
    connect(this, &QDateEdit::dateChanged, this, &DBDateEdit::onDateChanged);
    // Shows blank before any field is bound.
    showField();
    updateEditing();
}

void DBDateEdit::setDataSource(db::DataSource *source)
{
    m_link.setDataSource(source);
}

void DBDateEdit::setDataField(const QString &name)
{
    m_link.setDataField(name);
}

QDate DBDateEdit::shownDate() const
{
    // Turns the blank minimum back into an invalid QDate.
    return date() == nullDateMarker() ? QDate() : date();
}

void DBDateEdit::showDate(const QDate &day)
{
    // m_showing keeps onDateChanged from treating the programmatic setDate as a user change.
    m_showing = true;
    setDate(day.isValid() ? day : nullDateMarker());
    m_showing = false;
}

void DBDateEdit::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
    QCalendarWidget *calendar = calendarWidget();
    // Beside the month and year of the calendar's navigation bar.
    auto *bar = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
    auto *button = new QToolButton(bar ? bar : calendar);
    button->setObjectName(QStringLiteral("todayButton"));
    button->setText(QStringLiteral("今天"));
    button->setAutoRaise(true);
    if (auto *row = bar ? qobject_cast<QBoxLayout *>(bar->layout()) : nullptr)
        row->addWidget(button);
    connect(button, &QToolButton::clicked, this, [this, calendar] {
        // The day is asked of m_today on each click, not when the button is made.
        const QDate day = m_today();
        calendar->setSelectedDate(day);
        // As a day chosen in the calendar: the box takes it and the drop-down closes.
        Q_EMIT calendar->activated(day);
    });
}

void DBDateEdit::showField()
{
    QDate day;
    if (const db::Field *field = m_link.isActive() ? m_link.field() : nullptr; field && !field->isNull()) {
        try {
            // Only the date part is shown; a value that is no date shows blank.
            day = field->asDateTime().date();
        } catch (const std::exception &) {
            day = QDate();
        }
    }
    showDate(day);
    m_link.setModified(false);
}

void DBDateEdit::updateEditing()
{
    setReadOnly(!m_link.canModify());
}

void DBDateEdit::onDateChanged()
{
    // Programmatic changes are ignored, and once input is pending further changes need no new
    // edit.
    if (m_showing || m_link.isModified())
        return;
    // The picked date is saved because edit() may show the field again; it is put back afterwards.
    const QDate picked = date();
    if (!m_link.edit()) {
        showField();
        return;
    }
    showDate(picked);
    m_link.setModified(true);
    // A date picked from the calendar is a finished edit.
    if (!hasFocus())
        guarded([this] { updateRecord(); });
}

void DBDateEdit::updateRecord()
{
    db::Field *field = m_link.field();
    if (!m_link.isModified() || !field || !field->dataSet().isEditing())
        return;
    QDate day = shownDate();
    // With a today provider, a blank date is stored as that day and the box shows it; without one
    // the field is cleared to NULL.
    if (!day.isValid() && m_today) {
        day = m_today();
        showDate(day);
    }
    if (!day.isValid()) {
        field->clear();
    } else {
        // Keep the time of day the record had.
        const QDateTime old = field->isNull() ? QDateTime() : field->asDateTime();
        // A time of 14:30 in the old value stays 14:30 on the new day; a NULL old value gives
        // midnight.
        field->setAsDateTime(QDateTime(day, old.isValid() ? old.time() : QTime(0, 0)));
    }
    m_link.setModified(false);
}

void DBDateEdit::keyPressEvent(QKeyEvent *event)
{
    // Delete or Backspace over the whole date clears it (NULL).
    const bool clearing = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // Acts only when the whole text is selected, the box is writable and a date is shown;
    // otherwise the keys edit digits as usual.
    if (clearing && !isReadOnly() && lineEdit()->selectedText() == lineEdit()->text() && shownDate().isValid()) {
        // When editing cannot start, the key is swallowed and the date stays.
        if (!m_link.isModified() && !m_link.edit())
            return;
        showDate(QDate());
        m_link.setModified(true);
        return;
    }
    if (event->key() == Qt::Key_Escape && m_link.isModified()) {
        showField();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DBDateEdit::focusInEvent(QFocusEvent *event)
{
    updateEditing();
    QDateEdit::focusInEvent(event);
}

void DBDateEdit::focusOutEvent(QFocusEvent *event)
{
    QDateEdit::focusOutEvent(event);
    // Focus loss stores a pending date; an error shows as a message box.
    guarded([this] { updateRecord(); });
}

// ---------------------------------------------------------------------------
// DBLookupComboBox

// Reloads the list when its dataset is reopened or its rows change.
class DBLookupComboBox::ListWatcher : public db::DataSetObserver {
public:
    explicit ListWatcher(DBLookupComboBox &box) : m_box(box) {}
    void dataSetReset() override { m_box.reloadList(); }
    void rowInserted(int) override { m_box.reloadList(); }
    void rowRemoved(int) override { m_box.reloadList(); }
    void rowChanged(int, const db::Field *) override
    {
        // Changes to the list record while it is being edited do not rebuild the items.
        if (!m_box.m_list->isEditing())
            m_box.reloadList();
    }
    void dataSetDestroyed() override
    {
        // The pointer is cleared before reloading, so reloadList finds no list and empties the
        // box; removeObserver is not called for this list.
        m_box.m_list = nullptr;
        m_box.reloadList();
    }

private:
    DBLookupComboBox &m_box;
};

DBLookupComboBox::DBLookupComboBox(QWidget *parent)
    : QComboBox(parent), m_watcher(std::make_unique<ListWatcher>(*this))
{
    // Only list entries can be chosen; there is no free text.
    setEditable(false);
    connect(&m_link, &FieldDataLink::dataChanged, this, &DBLookupComboBox::showField);
    // activated fires only on a user's choice, so the setCurrentIndex in showField never writes
    // the field.
    connect(this, &QComboBox::activated, this, &DBLookupComboBox::onActivated);
}

DBLookupComboBox::~DBLookupComboBox()
{
    // Unregisters from the list dataset so it no longer notifies the watcher once it is gone.
    if (m_list)
        m_list->removeObserver(m_watcher.get());
}

void DBLookupComboBox::setDataSource(db::DataSource *source)
{
    m_link.setDataSource(source);
}

void DBLookupComboBox::setDataField(const QString &name)
{
    m_link.setDataField(name);
}

void DBLookupComboBox::setListDataSet(db::DataSet *list)
{
    if (m_list)
        m_list->removeObserver(m_watcher.get());
    m_list = list;
    if (m_list)
        m_list->addObserver(m_watcher.get());
    // Setting the list, the key field or the list field each rebuilds the items and selects the
    // field's key again.
    reloadList();
}

void DBLookupComboBox::setKeyField(const QString &name)
{
    m_keyField = name;
    reloadList();
}

void DBLookupComboBox::setListField(const QString &name)
{
    m_listField = name;
    reloadList();
}

void DBLookupComboBox::reloadList()
{
    // Signals are blocked so that clearing and refilling do not announce index changes.
    const QSignalBlocker quiet(this);
    clear();
    const db::Field *key = m_list ? m_list->findField(m_keyField) : nullptr;
    const db::Field *shown = m_list ? m_list->findField(m_listField) : nullptr;
    // Items exist only when both fields are found and the list is active; each item's data is the
    // key, and its text the list field's display text.
    if (key && shown && m_list->isActive())
        for (int row = 0; row < m_list->recordCount(); ++row)
            addItem(m_list->displayText(row, shown->index()), m_list->value(row, key->index()));
    showField();
}

// Keys are codes, compared as the database compares them: without regard to case.
int DBLookupComboBox::indexOfKey(const QVariant &key) const
{
    if (!key.isValid())
        return -1;
    const db::Field *keyField = m_list ? m_list->findField(m_keyField) : nullptr;
    // When the key field is unknown, keys are compared as strings.
    const FieldType type = keyField ? keyField->type() : FieldType::String;
    const QString wanted = db::Field::textOf(key, type);
    // A linear search where the first case-insensitive match wins: key "ab01" selects an item
    // whose key text is "AB01".
    for (int i = 0; i < count(); ++i)
        if (db::Field::textOf(itemData(i), type).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DBLookupComboBox::showField()
{
    const db::Field *field = m_link.isActive() ? m_link.field() : nullptr;
    const QSignalBlocker quiet(this);
    // No field, or a key missing from the list, shows no selection (-1).
    setCurrentIndex(field ? indexOfKey(field->value()) : -1);
}

QVariant DBLookupComboBox::currentKey() const
{
    return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void DBLookupComboBox::onActivated(int index)
{
    db::Field *field = m_link.field();
    // When the field cannot be edited, the choice is undone by showing the field's key again.
    if (!field || index < 0 || !m_link.edit()) {
        showField();
        return;
    }
    const QVariant key = itemData(index);
    if (!guarded([&] { field->setValue(key); }))
        showField();
}

void DBLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_link.canModify())
        return; // read-only: the keys would pick another entry
    QComboBox::keyPressEvent(event);
}

void DBLookupComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel is refused on the same terms.
    if (!m_link.canModify())
        return;
    QComboBox::wheelEvent(event);
}

void DBLookupComboBox::showPopup()
{
    // The drop-down does not open while the field cannot be changed.
    if (!m_link.canModify())
        return;
    QComboBox::showPopup();
}

// ---------------------------------------------------------------------------
// DBButtonEdit

DBButtonEdit::DBButtonEdit(QWidget *parent) : DBTextEdit(parent)
{
    // A trailing action inside the line edit serves as the button.
    m_button = addAction(QIcon(), QLineEdit::TrailingPosition);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setText(QStringLiteral("…"));
    m_button->setToolTip(QStringLiteral("选择（Ctrl+Enter）"));
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Three dots drawn in the palette's text colour as it stands at construction.
    painter.setBrush(palette().color(QPalette::Text));
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(3.5 + i * 4.5, 11.0), 1.3, 1.3);
    painter.end();
    m_button->setIcon(QIcon(picture));
    // buttonClicked is emitted only when storing the typed text raised no error; each step shows
    // its own error box.
    connect(m_button, &QAction::triggered, this, [this] {
        // What was typed is stored before the window's picker runs.
        if (guarded([this] { updateRecord(); }))
            guarded([this] { Q_EMIT buttonClicked(); });
    });
}

void DBButtonEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Return or Enter with Ctrl and no other modifier triggers the button; plain Return still
    // reaches DBTextEdit, which stores the text.
    if (enter && event->modifiers() == Qt::ControlModifier) {
        m_button->trigger();
        return;
    }
    DBTextEdit::keyPressEvent(event);
}

} // namespace vestra::widgets
