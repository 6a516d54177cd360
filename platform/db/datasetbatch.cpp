// Writing back: the writer of the base table, batch updates and cancelling
// them.
#include "datasetinternal.h"
#include "connection.h"
#include "tablewriter.h"
#include <algorithm>

namespace vestra::db {

// ---------------------------------------------------------------------------
// Write-back

detail::TableWriter &DataSet::writer()
{
    // The writer is built once and cached; each later call returns the same one, so m_writeFields
    // keeps the column order it was built with.
    if (m_writer)
        return *m_writer;
    // A statement with no writable base table fails here, before any fields are looked at.
    if (m_baseTable.isEmpty())
        throw DatabaseError(QStringLiteral("查询语句中没有可以写入的表：") + m_sql);
    // The key must be complete among the written columns; otherwise every column names the row.
    const bool keyComplete = !keyFieldNames().isEmpty();
    std::vector<detail::TableWriter::Column> columns;
    // m_writeFields is rebuilt in step with columns, so that position i of writeValues and
    // bufferWriteValues is column i of the writer.
    m_writeFields.clear();
    for (const auto &field : m_fields) {
        // Only data fields that come from a column of the base table are written; lookup and
        // calculated fields, expressions and fields with no origin are skipped.
        if (field->m_kind != FieldKind::Data || field->m_origin.isEmpty())
            continue;
        detail::TableWriter::Column column;
        column.name = field->m_origin;
        column.type = field->m_type;
        // When the key is incomplete, no column is marked as key, so under the class's rule every
        // written column names the row.
        column.key = keyComplete && m_primaryKey.contains(field->m_origin, Qt::CaseInsensitive);
        column.identity = m_identityColumns.contains(field->m_origin, Qt::CaseInsensitive);
        columns.push_back(column);
        m_writeFields.push_back(field->m_index);
    }
    if (columns.empty())
        throw DatabaseError(QStringLiteral("查询结果中没有表 %1 的列，不能写入。").arg(m_baseTable));
    m_writer = std::make_unique<detail::TableWriter>(*m_connection, m_baseTable, std::move(columns));
    return *m_writer;
}

// Gives the stored values of a record in writer column order, read by each field's store column.
QVariantList DataSet::writeValues(RecordId record) const
{
    QVariantList values;
    for (int index : m_writeFields)
        values.append(m_store.value(record, m_fields[std::size_t(index)]->m_column));
    return values;
}

// Does the same as writeValues, but reads from the edit buffer, which is indexed by store column.
QVariantList DataSet::bufferWriteValues() const
{
    QVariantList values;
    for (int index : m_writeFields)
        values.append(m_buffer[std::size_t(m_fields[std::size_t(index)]->m_column)]);
    return values;
}

// Keeps m_pendingCount equal to the number of records not Unchanged. Unchanged to Modified adds 1,
// Modified to Deleted adds 0, and Deleted to Unchanged subtracts 1.
void DataSet::setStatus(RecordId record, Status status)
{
    Status &current = m_status[record];
    m_pendingCount += int(status != Status::Unchanged) - int(current != Status::Unchanged);
    current = status;
}

void DataSet::updateBatch()
{
    checkActive();
    checkBrowseMode();
    // Outside Batch mode, or with nothing pending, this does nothing.
    if (m_lockMode != LockMode::Batch || m_pendingCount == 0)
        return;
    std::vector<std::pair<RecordId, QVariant>> generatedKeys;
    int generatedField = -1;
    std::optional<Transaction> transaction;
    // A dataset that is not writable opens no transaction and writes nothing, yet its pending
    // changes are still marked written below.
    if (isWritable()) {
        writer(); // before the transaction: a statement without a table fails cleanly
        transaction.emplace(*m_connection);
        // Deletes first, so a new line may take the key of a deleted one.
        for (RecordId record : m_rows)
            if (status(record) == Status::Deleted)
                writer().deleteRow(writeValues(m_original.value(record, record)));
        // Each modified row pairs the values it had when read, which locate the row, with its new
        // values. Records with no entry in m_original fall back to themselves.
        std::vector<detail::TableWriter::RowChange> modified;
        for (RecordId record : m_rows)
            if (status(record) == Status::Modified)
                modified.push_back({writeValues(m_original.value(record, record)), writeValues(record)});
        writer().updateRows(modified);
        std::vector<RecordId> inserted;
        std::vector<QVariantList> values;
        for (RecordId record : m_rows) {
            if (status(record) != Status::Inserted)
                continue;
            inserted.push_back(record);
            values.push_back(writeValues(record));
        }
        // The results are taken in the order the rows were given, so written[i] belongs to
        // inserted[i].
        const std::vector<detail::TableWriter::Inserted> written = writer().insertRows(values);
        for (std::size_t i = 0; i < inserted.size(); ++i) {
            if (written[i].generatedColumn >= 0 && written[i].key.isValid()) {
                generatedField = m_writeFields[std::size_t(written[i].generatedColumn)];
                generatedKeys.emplace_back(inserted[i], written[i].key);
            }
        }
    }
    // Everything was written: the client now matches the database. Inside
    // a caller's unit it does so only once that unit commits; the journal
    // brings the changes back if it rolls back.
    JournalEntry entry;
    // The entry records each changed record's status, its original copy and, for deletes, its
    // index in m_rows, so that undoJournal can restore all of them.
    entry.kind = JournalEntry::Kind::Batch;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const RecordId record = m_rows[i];
        const Status was = status(record);
        if (was == Status::Unchanged)
            continue;
        std::optional<RecordId> original;
        if (m_original.contains(record))
            original = m_original.value(record);
        entry.pending.push_back({record, was, original});
        if (was == Status::Deleted)
            entry.deleted.emplace_back(i, record);
    }
    // Deleted records leave m_rows. Their statuses are reset separately in the next loops, because
    // they are no longer in m_rows.
    std::erase_if(m_rows, [this](RecordId record) { return status(record) == Status::Deleted; });
    for (RecordId record : m_rows)
        setStatus(record, Status::Unchanged);
    for (const auto &[index, record] : entry.deleted)
        setStatus(record, Status::Unchanged);
    m_original.clear();
    m_pendingCount = 0;
    // Generated keys replace the client's key values. entry.keys keeps the old values for a
    // rollback, and observers hear that every row changed.
    if (!generatedKeys.empty()) {
        const Field &keyField = *m_fields[std::size_t(generatedField)];
        entry.keyColumn = keyField.m_column;
        for (const auto &[record, key] : generatedKeys) {
            entry.keys.emplace_back(record, m_store.value(record, keyField.m_column));
            m_store.setValue(record, keyField.m_column, Field::convert(key, keyField.m_type));
        }
        notify([](DataSetObserver *o) { o->rowChanged(-1, nullptr); });
    }
    // Changes m_version, the number that the cached lookup indexes are stamped with.
    bumpVersion();
    if (transaction) {
        journal(std::move(entry));
        transaction->commit(); // a failed commit brings the changes back through the journal
    }
}

// Cancels any open edit first. Modified records get their read values back, inserted ones are
// dropped, and deleted ones stay in m_rows, so they become visible again.
void DataSet::cancelBatch()
{
    checkActive();
    if (isEditing())
        cancel();
    if (m_pendingCount == 0)
        return;
    // The current record is remembered by id before the view is rebuilt. If it is gone, for
    // example an inserted record at row 7 of 8 when 5 rows remain, the position is clamped to row
    // 4.
    const RecordId current = m_current >= 0 ? m_view[std::size_t(m_current)] : RecordId(0);
    const bool hadCurrent = m_current >= 0;
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);
    for (RecordId record : m_rows)
        if (status(record) == Status::Modified)
            m_store.copyValues(m_original.value(record), record);
    std::erase_if(m_rows, [this](RecordId record) { return status(record) == Status::Inserted; });
    // Every status is cleared at once, so m_pendingCount is zeroed directly rather than through
    // setStatus.
    std::fill(m_status.begin(), m_status.end(), Status::Unchanged);
    m_original.clear();
    m_pendingCount = 0;
    rebuildView();
    const int row = hadCurrent ? rowOf(current) : -1;
    m_current = row >= 0 ? row : (m_view.empty() ? -1 : std::clamp(m_current, 0, int(m_view.size()) - 1));
    m_bof = m_eof = m_view.empty();
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyCurrent();
    fire(afterScroll);
}

} // namespace vestra::db
