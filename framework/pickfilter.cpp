/*
 * Narrows a picker's already-read rows in memory as the user types in a search box, and can widen
 * the match with a database key query run after a typing pause. Each keystroke reaches
 * textChanged, which filters at once without keys and starts or stops the single-shot timer. The
 * timer, Enter and Down reach apply, which filters with keys. filterBy installs a record callback
 * on the dataset that calls matches, whose field pointers are found lazily and marked stale
 * whenever the dataset reopens. release clears the callback and blocks later filtering; the
 * destructor clears it only if release has not.
 */
#include "pickfilter.h"
#include "common/dbhelpers.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/forms/messages.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

namespace vestra {

namespace {

constexpr int DefaultQueryDelay = 250; // ms: a typist's pause, a scanner's whole code

// Puts LikeEscapeChar before each %, _ and escape character so the database reads them literally;
// e.g. "5%_a" becomes "5!%!_a". The four extra reserved characters are only a first guess, and
// more escapes just grow the string.
QString escapedForLike(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (const QChar ch : text) {
        if (ch == u'%' || ch == u'_' || ch == LikeEscapeChar)
            escaped += LikeEscapeChar;
        escaped += ch;
    }
    return escaped;
}

} // namespace

// E.g. "ab_" gives "ab!_%" as a prefix pattern and "%ab!_%" otherwise; an empty text gives "%" or
// "%%", which match every value.
QString LikePattern(const QString &text, bool prefix)
{
    const QString escaped = escapedForLike(text);
    return prefix ? QString(escaped + u'%') : QString(u'%' + escaped + u'%');
}

// With no parent given, the box owns the filter, so it is deleted together with the box.
PickFilter::PickFilter(QLineEdit *box, db::DataSet *rows, QAbstractItemView *list, QObject *parent)
    : QObject(parent ? parent : box), m_box(box), m_rows(rows), m_list(list)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(DefaultQueryDelay);
    connect(m_timer, &QTimer::timeout, this, [this] { forms::runGuarded([this] { apply(); }); });
    connect(box, &QLineEdit::textChanged, this, [this] { forms::runGuarded([this] { textChanged(); }); });
    // Watching the box lets Enter and Down be taken before the box or a default button handles
    // them.
    box->installEventFilter(this);
    // Rows read again may come with other fields: found again when next needed.
    if (rows)
        rows->beforeOpen.connect(this, [this](db::DataSet &) { m_resolved = false; });
}

// m_rows is a QPointer, so a dataset already deleted is skipped; clearing the callback leaves the
// dataset holding no lambda that captures this object.
PickFilter::~PickFilter()
{
    if (m_rows) {
        m_rows->beforeOpen.disconnect(this);
        if (!m_released)
            m_rows->onFilterRecord = nullptr;
    }
}

// Fields are looked up again on each resolve, because a reopened dataset may hold other Field
// objects. With no names set, every String field is searched; named fields the dataset lacks are
// skipped without error. m_resolved is set first, so a missing dataset ends resolved with nothing
// searched.
void PickFilter::resolveFields()
{
    m_resolved = true;
    m_searched.clear();
    m_key = nullptr;
    if (!m_rows)
        return;
    if (m_fields.isEmpty()) {
        for (const db::Field *field : m_rows->fields()) {
            if (field->type() == db::FieldType::String)
                m_searched.push_back(field);
        }
    } else {
        for (const QString &name : m_fields) {
            if (const db::Field *field = m_rows->findField(name))
                m_searched.push_back(field);
        }
    }
    if (!m_keyField.isEmpty())
        m_key = m_rows->findField(m_keyField);
}

void PickFilter::setFields(const QStringList &names)
{
    m_fields = names;
}

void PickFilter::setCodeFields(const QStringList &names)
{
    m_codeFields = names;
}

void PickFilter::setKeyQuery(const QString &keyField, const QString &sql, int minimumLength)
{
    m_keyField = keyField;
    m_keySql = sql;
    // A minimum below 1 becomes 1, so an empty text can never run the key query.
    m_keyMinimum = std::max(1, minimumLength);
}

bool PickFilter::asksFor(const QString &text) const
{
    if (m_keySql.isEmpty() || text.size() < m_keyMinimum)
        return false;
    // Barcodes are ASCII: a Chinese name part is never asked for.
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
}

void PickFilter::setQueryDelay(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

bool PickFilter::isPending() const
{
    return m_timer->isActive();
}

void PickFilter::textChanged()
{
    if (m_released)
        return;
    // The rows read are narrowed at once; a key query waits for a pause, so
    // a fast typist or a scanner asks the database once.
    const QString text = m_box->text().trimmed();
    filterBy(text, false);
    // Restarting the timer on each keystroke pushes the query back until typing pauses; a text
    // that cannot ask stops a query already waiting.
    if (asksFor(text))
        m_timer->start();
    else
        m_timer->stop();
}

void PickFilter::apply()
{
    m_timer->stop();
    if (!m_released)
        filterBy(m_box->text().trimmed(), true);
}

void PickFilter::filterBy(const QString &text, bool withKeys)
{
    if (!m_rows || !m_rows->isActive())
        return; // the rows are filtered when they are read
    const bool keysWanted = withKeys && asksFor(text);
    // Whether the callback's presence fits the text: none for an empty text, one otherwise.
    // Without this check, a callback cleared by release would be taken as up to date.
    const bool inPlace = text.isEmpty() ? !m_rows->onFilterRecord : bool(m_rows->onFilterRecord);
    // Nothing changes when text, callback and keys already fit, so the timer firing after Enter
    // has applied the same text does not filter twice.
    if (text == m_text && inPlace && (!keysWanted || m_keysText == text))
        return;
    // A pending edit is posted so the record is stored before the visible rows change.
    if (m_rows->isEditing())
        m_rows->post();
    m_text = text;
    if (keysWanted) {
        queryKeys();
        m_keysText = text;
    } else if (m_keysText != text) {
        m_keys.clear();
        m_keysText.clear();
    }

    if (m_text.isEmpty()) {
        m_rows->onFilterRecord = nullptr;
    } else {
        resolveFields();
        m_rows->onFilterRecord = [this](db::DataSet &) { return matches(); };
    }
    // The picker's own filter stays; the text narrows what it lets through.
    if (m_rows->isFiltered())
        m_rows->setFilter(m_rows->filter());
    else
        m_rows->setFiltered(true);
    chooseCurrent();
}

void PickFilter::release()
{
    m_timer->stop();
    m_released = true;
    if (m_rows)
        m_rows->onFilterRecord = nullptr;
}

void PickFilter::queryKeys()
{
    m_keys.clear();
    // The text goes in only as the bound :pattern, as a prefix pattern. Keys are trimmed and
    // upper-cased, as the key field is in matches, so " ab12 " and "AB12" meet.
    const auto keys = OpenSql(m_keySql, {{QStringLiteral("pattern"), LikePattern(m_text, true)}});
    for (keys->first(); !keys->eof(); keys->next())
        m_keys.insert(keys->field(0)->asString().trimmed().toUpper());
}

bool PickFilter::matches()
{
    if (!m_resolved)
        resolveFields();
    // The fields read the record being filtered.
    for (const db::Field *field : m_searched) {
        // A substring test ignoring case; the key test below runs only when no field matched.
        if (field->asString().contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    // Needs a resolved key field and at least one key read; otherwise only the text fields decide.
    return m_key && !m_keys.isEmpty() && m_keys.contains(m_key->asString().trimmed().toUpper());
}

void PickFilter::chooseCurrent()
{
    if (m_text.isEmpty() || m_rows->isEmpty())
        return;
    // Code fields are tried in the order set and rows in record order; the first row whose trimmed
    // value equals the text, ignoring case, becomes current. Without a match the current row is
    // left as refiltering set it.
    for (const QString &name : m_codeFields) {
        const db::Field *field = m_rows->findField(name);
        if (!field)
            continue;
        for (int row = 0; row < m_rows->recordCount(); ++row) {
            if (m_rows->value(row, field->index()).toString().trimmed().compare(m_text, Qt::CaseInsensitive) == 0) {
                m_rows->setCurrentRow(row);
                return;
            }
        }
    }
}

bool PickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Any modifier other than the keypad one passes the key on, so Shift+Enter or Ctrl+Down keep
    // their usual meaning.
    if (key->modifiers() & ~(Qt::KeypadModifier))
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        forms::runGuarded([this] {
            apply();
            // onAccept runs only when the filtered rows hold at least one row; the key is consumed
            // either way.
            if (m_rows && m_rows->isActive() && !m_rows->isEmpty() && onAccept)
                onAccept();
        });
        return true; // never a default button: Enter belongs to the search
    case Qt::Key_Down:
        forms::runGuarded([this] {
            // apply runs first so the list shows the final filter before focus moves; a disabled
            // list keeps focus in the box.
            apply();
            if (m_list && m_list->isEnabled())
                m_list->setFocus(Qt::TabFocusReason);
        });
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vestra
