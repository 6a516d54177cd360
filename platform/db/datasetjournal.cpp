// Units of work: writes made inside an open unit are journalled, and undone
// in the client when the unit rolls back.
#include "datasetinternal.h"
#include <QPointer>
#include <algorithm>

namespace vestra::db {

// ---------------------------------------------------------------------------
// Units of work

bool DataSet::journaling() const
{
    // Only optimistic writes to a writable dataset made while the connection is inside a
    // transaction are journalled by post and delete.
    return m_lockMode == LockMode::Optimistic && isWritable() && m_connection->inTransaction();
}

void DataSet::journal(JournalEntry entry)
{
    // Outside a transaction the entry is dropped, since there is nothing to roll back.
    if (!m_connection || !m_connection->inTransaction())
        return; // written for good
    const quint64 unit = m_connection->unitId();
    // Hooks are added once for each unit id; later writes in the same unit only append entries.
    if (std::find(m_journalUnits.begin(), m_journalUnits.end(), unit) == m_journalUnits.end()) {
        m_journalUnits.push_back(unit);
        // The QPointer lets a hook do nothing if the dataset is destroyed before the unit ends,
        // and the saved generation does the same once m_journalGeneration has changed.
        QPointer<DataSet> self(this);
        const quint64 generation = m_journalGeneration;
        // mark is the journal size before this unit's first entry, so the second hook undoes only
        // the entries made from here on.
        const std::size_t mark = m_journal.size();
        m_connection->addUnitHooks(
            [self, generation] {
                if (!self || self->m_journalGeneration != generation)
                    return;
                self->m_journal.clear();
                self->m_journalUnits.clear();
            },
            [self, generation, mark] {
                if (self && self->m_journalGeneration == generation)
                    self->undoJournal(mark);
            });
    }
    m_journal.push_back(std::move(entry));
}

void DataSet::undoJournal(std::size_t mark)
{
    // A mark at or past the end means this unit has nothing left to undo.
    if (mark >= m_journal.size())
        return;
    // With no transaction left, the unit list is forgotten, so the next transaction adds its hooks
    // again.
    if (!m_connection || !m_connection->inTransaction())
        m_journalUnits.clear();
    // A record being edited now would lose its place among restored rows.
    const bool wasBrowsing = !isEditing();
    if (!wasBrowsing)
        cancel();
    // The current record is remembered by id, not row, because restoring rows and rebuilding the
    // view can move it.
    const std::optional<RecordId> current =
        m_current >= 0 && m_current < int(m_view.size()) ? std::optional(m_view[std::size_t(m_current)]) : std::nullopt;
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);

    // The newest post goes back to editing with what was typed, so that
    // nothing is lost and it can be saved again.
    std::optional<JournalEntry> reopen;
    const auto eraseRow = [this](RecordId record) {
        const auto it = std::find(m_rows.begin(), m_rows.end(), record);
        if (it != m_rows.end())
            m_rows.erase(it);
    };
    bool newest = true;
    // Entries are undone newest first. std::exchange makes only the first one popped the newest,
    // so it is the only one that can be reopened.
    while (m_journal.size() > mark) {
        JournalEntry entry = std::move(m_journal.back());
        m_journal.pop_back();
        const bool isNewest = std::exchange(newest, false);
        switch (entry.kind) {
        case JournalEntry::Kind::Post:
            // Reopening needs nothing to have been edited before the rollback and the record still
            // to be among the rows.
            if (isNewest && wasBrowsing && std::find(m_rows.begin(), m_rows.end(), entry.record) != m_rows.end()) {
                reopen = std::move(entry);
                break;
            }
            if (entry.inserted)
                eraseRow(entry.record);
            else if (entry.before)
                m_store.copyValues(*entry.before, entry.record);
            break;
        case JournalEntry::Kind::Delete:
            // The position is clamped to the current size: with position 7 and only 5 rows left,
            // the record is appended.
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(std::min(entry.position, m_rows.size())), entry.record);
            setStatus(entry.record, Status::Unchanged);
            break;
        case JournalEntry::Kind::Batch:
            // Keys the database generated are replaced by the values they overwrote before the
            // batch's other changes are undone.
            for (const auto &[record, key] : entry.keys)
                m_store.setValue(record, entry.keyColumn, key);
            for (const auto &[index, record] : entry.deleted)
                m_rows.insert(m_rows.begin() + std::ptrdiff_t(std::min(index, m_rows.size())), record);
            for (const auto &pending : entry.pending) {
                const Status now = status(pending.record);
                if (now == Status::Deleted && pending.status == Status::Inserted) {
                    // Deleted again before it ever reached the database.
                    setStatus(pending.record, Status::Unchanged);
                    eraseRow(pending.record);
                    m_original.remove(pending.record);
                    continue;
                }
                // A record deleted since the batch stays Deleted; any other record gets back the
                // status it had before the batch was written.
                const Status restored = now == Status::Deleted ? Status::Deleted : pending.status;
                setStatus(pending.record, restored);
                if (restored != Status::Inserted && pending.original)
                    m_original.insert(pending.record, *pending.original);
                else
                    m_original.remove(pending.record);
            }
            break;
        }
    }

    // The view is rebuilt from the restored rows, so the reopened record's row is known only after
    // this.
    rebuildView();
    int row = -1;
    if (reopen)
        row = rowOf(reopen->record);
    if (reopen && row < 0) {
        // Filtered out: the client simply matches the database again.
        if (reopen->inserted)
            eraseRow(reopen->record);
        else if (reopen->before)
            m_store.copyValues(*reopen->before, reopen->record);
        reopen.reset();
        rebuildView();
    }
    // Fallbacks come in order: the reopened record, then the record that was current, then the old
    // index clamped to the view (m_current 9 with 6 rows gives 5).
    if (row < 0 && current)
        row = rowOf(*current);
    if (row < 0 && !m_view.empty())
        row = std::clamp(m_current, 0, int(m_view.size()) - 1);
    m_current = m_view.empty() ? -1 : row;
    m_bof = m_eof = m_view.empty();

    if (reopen) {
        m_editRecord = reopen->record;
        m_buffer.resize(std::size_t(m_store.columnCount()));
        for (int column = 0; column < m_store.columnCount(); ++column)
            m_buffer[std::size_t(column)] = m_store.value(m_editRecord, column);
        if (reopen->inserted) {
            // A key the database generated is given again at the next post.
            for (const auto &field : m_fields)
                if (field->m_kind == FieldKind::Data && m_identityColumns.contains(field->m_origin, Qt::CaseInsensitive))
                    m_buffer[std::size_t(field->m_column)] = QVariant();
            m_state = DataSetState::Insert;
        } else {
            // The store gets back the values from before the post while the buffer keeps the
            // posted ones, so the store matches the database and the typed values wait to be
            // posted again.
            if (reopen->before)
                m_store.copyValues(*reopen->before, m_editRecord);
            m_state = DataSetState::Edit;
        }
        // Unlike startInsert, the reopened values count as changes.
        m_modified = true;
    }
    bumpVersion();
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyState();
    notifyCurrent();
}

} // namespace vestra::db
