// What the files of the dataset share and its users do not see: small
// helpers, the sizes of reading on demand, the journal entry of a write
// inside a unit of work, and the notification of observers.
#pragma once
#include "dataset.h"
#include <QRegularExpression>
#include <algorithm>

namespace vestra::db {

namespace detail {

// Sets a value for the length of a scope and puts the old one back.
template <typename T> class Scoped {
public:
    Scoped(T &target, T value) : m_target(target), m_old(std::move(target)) { m_target = std::move(value); }
    ~Scoped() { m_target = std::move(m_old); }
    Scoped(const Scoped &) = delete;
    Scoped &operator=(const Scoped &) = delete;

private:
    T &m_target;
    T m_old;
};

inline bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

inline QStringList splitNames(const QString &names)
{
    QStringList result;
    for (const QString &part : names.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            result.append(name);
    }
    return result;
}

// A list read on demand opens with this many rows: more than any screen shows.
inline constexpr int FirstRows = 200;
// Then reads this many at a time as it is scrolled or searched.
inline constexpr int MoreRows = 1000;
// Totals of a list with more rows than this unread come from the database.
// Read in the window's thread, so kept to a fraction of a second.
inline constexpr int ReadBeforeTotals = 2000;

} // namespace detail

// One write made inside an open unit of work, with what is needed to make
// the client match the database again when the unit rolls back.
struct DataSet::JournalEntry {
    enum class Kind { Post, Delete, Batch };
    struct Pending {
        RecordId record;
        Status status;
        std::optional<RecordId> original;
    };
    Kind kind = Kind::Post;
    RecordId record = 0;             // Post, Delete
    bool inserted = false;           // Post: a new record
    std::optional<RecordId> before;  // Post of an existing record: its values before
    std::size_t position = 0;        // Delete: its place among the rows
    std::vector<Pending> pending;    // Batch: the changes it counted written
    std::vector<std::pair<std::size_t, RecordId>> deleted; // Batch: deleted records and their places, in order
    int keyColumn = -1;              // Batch: the generated key column and the values it replaced
    std::vector<std::pair<RecordId, QVariant>> keys;
};

template <typename F> void DataSet::notify(F call, Notify kind)
{
    if (m_disableCount > 0 && kind != Notify::Always) {
        (kind == Notify::Reset ? m_missedReset : m_missedData) = true;
        return;
    }
    const auto observers = m_observers;
    for (DataSetObserver *observer : observers)
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            call(observer);
}

} // namespace vestra::db
