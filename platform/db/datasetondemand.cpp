// Lists read on demand: the rows still unread in the open statement, read
// as a grid scrolls or as an operation needs them.
#include "datasetinternal.h"
#include "rowstream.h"
#include <limits>
#include <algorithm>

namespace vestra::db {

using detail::MoreRows;

// Reads up to `limit` rows of the open statement into the rows (not the
// view); the statement ends when it has no more.
int DataSet::readStreamRows(int limit)
{
    const int count = int(m_streamColumns.size());
    int read = 0;
    try {
        while (read < limit && m_stream->next()) {
            const RecordId record = newRecord();
            for (int i = 0; i < count; ++i)
                loadValue(record, m_streamColumns[std::size_t(i)], m_stream->query().value(i));
            m_rows.push_back(record);
            calculate(record);
            ++read;
        }
    } catch (...) {
        m_stream.reset();
        throw;
    }
    if (m_stream->atEnd()) {
        m_stream.reset();
        m_store.squeeze();
        m_status.shrink_to_fit();
    }
    return read;
}

void DataSet::fetchMore(int rows)
{
    if (!m_stream || !isActive())
        return;
    const int first = int(m_view.size());
    const std::size_t from = m_rows.size();
    const auto show = [&] {
        // Without filter or sort the view is the rows as read.
        for (std::size_t i = from; i < m_rows.size(); ++i)
            m_view.push_back(m_rows[i]);
        bumpVersion();
        const int last = int(m_view.size()) - 1;
        if (last >= first)
            notify([first, last](DataSetObserver *o) { o->rowsFetched(first, last); }, Notify::Reset);
    };
    try {
        readStreamRows(std::max(rows, 1));
    } catch (...) {
        show();
        throw;
    }
    show();
}

void DataSet::fetchAll()
{
    while (m_stream && isActive())
        fetchMore(std::numeric_limits<int>::max());
    m_stream.reset();
}

void DataSet::fetchUpTo(int rows)
{
    while (m_stream && int(m_view.size()) < rows)
        fetchMore(std::max(MoreRows, rows - int(m_view.size())));
}

int DataSet::recordCount() const
{
    const_cast<DataSet *>(this)->fetchAll();
    return int(m_view.size());
}

bool DataSet::rowsFromDatabase() const
{
    return m_stream && m_pendingCount == 0 && !isEditing();
}

} // namespace vestra::db
