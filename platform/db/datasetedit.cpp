// Editing: appending, inserting, editing, posting, cancelling and deleting
// the current record.
#include "datasetinternal.h"
#include "tablewriter.h"
#include <algorithm>

namespace vestra::db {

using detail::isNull;

// ---------------------------------------------------------------------------
// Editing

void DataSet::append()
{
    checkActive();
    checkBrowseMode();
    // Reads every row still unread in the open statement first, so the new record lands after all
    // of the statement's rows rather than ahead of rows that a later fetchMore would append.
    fetchAll();
    fire(beforeInsert);
    const RecordId record = newRecord();
    m_rows.push_back(record);
    // The end of the view, m_view.size(), is the row where the new record appears; startInsert
    // puts it into the view at that row.
    startInsert(record, int(m_view.size()));
}

void DataSet::insert()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    fire(beforeInsert);
    // With no current record (m_current is -1) the new record goes to row 0. Otherwise it takes
    // the current row and pushes the current record down: with m_current 3, the new record becomes
    // view row 3.
    const int row = std::max(m_current, 0);
    const RecordId record = newRecord();
    // An empty view gives row 0 with size 0, so the new record is simply appended to m_rows.
    if (row < int(m_view.size()))
        m_rows.insert(std::find(m_rows.begin(), m_rows.end(), m_view[std::size_t(row)]), record);
    else
        m_rows.push_back(record);
    startInsert(record, row);
}

void DataSet::startInsert(RecordId record, int row)
{
    // Observers hear of the row before the view changes and hear rowInserted after. While
    // notification is disabled, Notify::Reset only records that a reset was missed.
    notify([row](DataSetObserver *o) { o->rowAboutToBeInserted(row); }, Notify::Reset);
    m_view.insert(m_view.begin() + row, record);
    m_editRecord = record;
    // The buffer holds one null value per store column; the record in the store stays empty until
    // post copies the buffer into it.
    m_buffer.assign(std::size_t(m_store.columnCount()), QVariant());
    m_modified = false;
    m_state = DataSetState::Insert;
    m_current = row;
    m_bof = m_eof = false;
    // Bumping the version makes every lookup index stale, since lookup rebuilds when its version
    // differs from m_version.
    bumpVersion();
    notify([row](DataSetObserver *o) { o->rowInserted(row); }, Notify::Reset);
    notifyState();
    notifyCurrent();
    // If a calculated value or the onNewRecord handler throws, cancel removes the half-made row
    // from both the view and m_rows and returns to browse before the error goes on.
    try {
        calculateBuffer();
        fire(onNewRecord);
    } catch (...) {
        cancel();
        throw;
    }
    // The values a new record starts with are not changes: a record nobody
    // changed after them is dropped, not posted, when the cursor leaves it.
    m_modified = false;
    fire(afterInsert);
    fire(afterScroll);
}

void DataSet::edit()
{
    checkActive();
    // Calling edit while already inserting or editing does nothing and keeps the buffer as typed.
    if (isEditing())
        return;
    // Editing an empty dataset starts an insert at row 0 instead.
    if (m_view.empty()) {
        insert();
        return;
    }
    fire(beforeEdit);
    m_editRecord = m_view[std::size_t(m_current)];
    // The buffer is a copy of the stored values; the store itself changes only when post calls
    // storeBuffer.
    m_buffer.resize(std::size_t(m_store.columnCount()));
    for (int column = 0; column < m_store.columnCount(); ++column)
        m_buffer[std::size_t(column)] = m_store.value(m_editRecord, column);
    m_modified = false;
    m_state = DataSetState::Edit;
    notifyState();
}

void DataSet::post()
{
    checkActive();
    if (!isEditing())
        return;
    notify([](DataSetObserver *o) { o->aboutToPost(); }, Notify::Always);
    fire(beforePost);
    // Only data fields marked required are checked, and a null or invalid buffer value throws
    // before anything is written, leaving the record in edit with its buffer intact.
    for (const auto &field : m_fields) {
        if (field->m_kind == FieldKind::Data && field->m_required && isNull(m_buffer[std::size_t(field->m_column)]))
            throw DatabaseError(QStringLiteral("字段“%1”必须有值。").arg(field->displayLabel()));
    }
    // The database write comes before any client change, so a failed write leaves state, buffer
    // and store as they were.
    writeCurrent();
    if (!isEditing())
        return; // the post-error handler posted the record itself
    // The journal entry is made before storeBuffer so that the scratch record `before` receives
    // the stored values as they were before this post; an inserted record needs no copy, because
    // undoing it only removes it.
    if (journaling()) {
        JournalEntry entry;
        entry.kind = JournalEntry::Kind::Post;
        entry.record = m_editRecord;
        entry.inserted = m_state == DataSetState::Insert;
        if (!entry.inserted) {
            const RecordId before = newRecord();
            m_store.copyValues(m_editRecord, before);
            entry.before = before;
        }
        journal(std::move(entry));
    }
    storeBuffer(m_editRecord);
    // The row is taken before finishEdit, which returns the dataset to browse and clears the
    // buffer.
    const int row = m_current;
    finishEdit();
    notify([row](DataSetObserver *o) { o->rowChanged(row, nullptr); });
    notifyState();
    fire(afterPost);
}

bool DataSet::isWritable() const
{
    // A dataset without a connection or with a blank statement is writable nowhere; its edits stay
    // in the client only.
    return m_connection && !m_sql.trimmed().isEmpty();
}

void DataSet::writeCurrent()
{
    // In batch mode nothing is written here: storeBuffer records the change in the record's status
    // instead.
    if (m_lockMode == LockMode::Batch || !isWritable())
        return;
    // The loop repeats the write only while the post-error handler answers Retry and the dataset
    // is still editing.
    for (;;) {
        try {
            if (m_state == DataSetState::Insert) {
                // `generated` returns the index, within m_writeFields, of the column whose key the
                // database generated. For example, 0 means the field m_writeFields[0]; the key is
                // converted to that field's type and stored in the buffer, so storeBuffer keeps
                // it.
                int generated = -1;
                const QVariant key = writer().insertRow(bufferWriteValues(), &generated);
                if (generated >= 0 && key.isValid()) {
                    const Field &keyField = *m_fields[std::size_t(m_writeFields[std::size_t(generated)])];
                    m_buffer[std::size_t(keyField.m_column)] = Field::convert(key, keyField.m_type);
                }
            } else {
                // The row is found by the values still stored for the record, the ones read from
                // the database, and given the buffer's values.
                writer().updateRow(writeValues(m_editRecord), bufferWriteValues());
            }
            return;
        } catch (const DatabaseError &error) {
            // Fail, the default when no handler is set or it leaves the action unchanged, rethrows
            // the original error; Abort replaces it with Abort.
            PostErrorAction action = PostErrorAction::Fail;
            if (onPostError)
                onPostError(*this, error, action);
            if (action == PostErrorAction::Retry && isEditing())
                continue;
            if (action == PostErrorAction::Abort)
                throw Abort();
            throw;
        }
    }
}

void DataSet::storeBuffer(RecordId record)
{
    if (m_lockMode == LockMode::Batch) {
        // In batch mode a new record becomes Inserted. Only the first change of an Unchanged
        // record copies its values into m_original, so a record edited twice keeps the values it
        // was read with.
        if (m_state == DataSetState::Insert) {
            setStatus(record, Status::Inserted);
        } else if (status(record) == Status::Unchanged) {
            const RecordId original = newRecord();
            m_store.copyValues(record, original);
            m_original.insert(record, original);
            setStatus(record, Status::Modified);
        }
    }
    // The buffer is copied in only after the original copy above, which must still see the old
    // values.
    for (int column = 0; column < m_store.columnCount(); ++column)
        m_store.setValue(record, column, m_buffer[std::size_t(column)]);
    bumpVersion();
}

void DataSet::finishEdit()
{
    m_state = DataSetState::Browse;
    m_buffer.clear();
    m_modified = false;
}

void DataSet::cancel()
{
    checkActive();
    if (!isEditing())
        return;
    fire(beforeCancel);
    // These are read before finishEdit, which ends the edit state they depend on.
    const bool inserting = m_state == DataSetState::Insert;
    const int row = m_current;
    const RecordId record = m_editRecord;
    finishEdit();
    // A cancelled insert leaves the view and m_rows. The current row stays at the same index or
    // moves to the new last row: removing row 4 of 5 leaves 4 rows and m_current min(4, 3) = 3,
    // while an empty view gives -1.
    if (inserting) {
        notify([row](DataSetObserver *o) { o->rowAboutToBeRemoved(row); }, Notify::Reset);
        m_view.erase(m_view.begin() + row);
        m_rows.erase(std::find(m_rows.begin(), m_rows.end(), record));
        m_current = std::min(row, int(m_view.size()) - 1);
        m_bof = m_eof = m_view.empty();
        bumpVersion();
        notify([row](DataSetObserver *o) { o->rowRemoved(row); }, Notify::Reset);
    } else {
        // A cancelled edit never touched the store, so the row only needs redrawing with its
        // stored values.
        notify([row](DataSetObserver *o) { o->rowChanged(row, nullptr); });
    }
    notifyState();
    if (inserting)
        notifyCurrent();
    fire(afterCancel);
    if (inserting)
        fire(afterScroll);
}

void DataSet::deleteRecord()
{
    checkActive();
    // Deleting the record being inserted is the same as cancelling it.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw DatabaseError(QStringLiteral("没有可以删除的记录。"));
    fire(beforeDelete);
    const int row = m_current;
    const RecordId record = m_view[std::size_t(row)];
    // In optimistic mode the row is deleted in the database at once, found by its stored values.
    // Inside a transaction the entry keeps the record's position in m_rows, so a rollback can put
    // it back in its place.
    if (m_lockMode == LockMode::Optimistic && isWritable()) {
        writer().deleteRow(writeValues(record));
        if (journaling()) {
            JournalEntry entry;
            entry.kind = JournalEntry::Kind::Delete;
            entry.record = record;
            entry.position = std::size_t(std::find(m_rows.begin(), m_rows.end(), record) - m_rows.begin());
            journal(std::move(entry));
        }
    }

    // isEditing is read before finishEdit clears it; only then does the state change need
    // announcing.
    const bool wasEditing = isEditing();
    finishEdit();
    notify([row](DataSetObserver *o) { o->rowAboutToBeRemoved(row); }, Notify::Reset);
    m_view.erase(m_view.begin() + row);
    // A batch record that already exists in the database stays in m_rows as Deleted until the
    // batch is written. A record inserted in the batch never reached the database, so it is
    // dropped like any other.
    if (m_lockMode == LockMode::Batch && status(record) != Status::Inserted) {
        setStatus(record, Status::Deleted); // written by updateBatch
    } else {
        setStatus(record, Status::Unchanged);
        m_rows.erase(std::find(m_rows.begin(), m_rows.end(), record));
    }
    // As in cancel, the current row keeps its index or moves to the new last row, and becomes -1
    // once the view is empty.
    m_current = std::min(row, int(m_view.size()) - 1);
    m_bof = m_eof = m_view.empty();
    bumpVersion();
    notify([row](DataSetObserver *o) { o->rowRemoved(row); }, Notify::Reset);
    if (wasEditing)
        notifyState();
    notifyCurrent();
    fire(afterDelete);
    fire(afterScroll);
}

} // namespace vestra::db
