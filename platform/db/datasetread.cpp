// Opening a dataset: reading the statement's fields and rows, reading again
// (requery, refresh) and closing.
#include "datasetinternal.h"
#include "connection.h"
#include "rowstream.h"
#include "selectstatement.h"
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace vestra::db {

using detail::FirstRows;

// ---------------------------------------------------------------------------
// Opening

void DataSet::checkActive() const
{
    if (!isActive())
        throw DatabaseError(QStringLiteral("数据集%1未打开。").arg(objectName()));
}

void DataSet::open()
{
    if (isActive())
        return;
    // Without a connection or a statement, a dataset whose fields are already defined opens empty
    // in the client through createDataSet; with no fields, opening fails.
    if (!m_connection || m_sql.trimmed().isEmpty()) {
        if (m_fields.empty())
            throw DatabaseError(QStringLiteral("数据集%1没有查询语句。").arg(objectName()));
        createDataSet();
        return;
    }
    load(true, false);
}

void DataSet::createDataSet()
{
    // createDataSet closes first, so calling it on an open dataset discards its rows.
    close();
    fire(beforeOpen);
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);
    indexFields();
    resetStore();
    m_state = DataSetState::Browse;
    m_current = -1;
    m_bof = m_eof = true;
    rebuildView();
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyState();
    fire(afterOpen);
    fire(afterScroll);
}

QVariantMap DataSet::statementParams() const
{
    // Values the caller gave are kept. A name counts as given regardless of case: a value under
    // "ID" covers a parameter named "id". Any parameter left without a value is added as a null
    // QVariant.
    QVariantMap params = m_params;
    for (const QString &name : paramNames()) {
        bool given = false;
        for (auto it = params.cbegin(); it != params.cend() && !given; ++it)
            given = it.key().compare(name, Qt::CaseInsensitive) == 0;
        if (!given)
            params.insert(name, QVariant()); // a parameter without a value is NULL
    }
    return params;
}

void DataSet::resetColumns(detail::RecordStore &store) const
{
    // Only fields with a store column (m_column at least 0) add a type, in field order.
    std::vector<FieldType> types;
    for (const auto &field : m_fields)
        if (field->m_column >= 0)
            types.push_back(field->m_type);
    store.reset(types);
    // Only on SQLite are data fields with no origin column that are typed Integer marked with
    // allowWidening.
    if (!m_connection || m_connection->backend() != Backend::SQLite)
        return;
    for (const auto &field : m_fields)
        if (field->m_kind == FieldKind::Data && field->m_column >= 0 && field->m_origin.isEmpty()
            && store.columnType(field->m_column) == FieldType::Integer)
            store.allowWidening(field->m_column);
}

void DataSet::loadValue(RecordId record, int column, const QVariant &value)
{
    // When load returns true for a column, every field on that column is retyped Decimal.
    if (!m_store.load(record, column, value))
        return;
    for (const auto &field : m_fields)
        if (field->m_column == column)
            field->m_type = FieldType::Decimal;
}

void DataSet::readRows(bool fieldsOnly)
{
    const QVariantMap params = statementParams();
    m_stream.reset();
    // The catalog first: nothing else may run on the connection while the rows stream in.
    const SelectStatement statement = SelectStatement::read(m_sql);
    m_baseTable = statement.baseTable();
    m_primaryKey.clear();
    m_identityColumns.clear();
    QList<ColumnInfo> catalog;
    if (!m_baseTable.isEmpty()) {
        for (const CatalogTable &table : m_connection->catalog()) { // one catalog read per open
            if (table.name.compare(m_baseTable, Qt::CaseInsensitive) == 0) {
                catalog = table.columns;
                m_primaryKey = table.primaryKey;
                break;
            }
        }
    }
    // A column counts as identity when its catalog type text contains "identity" in any case.
    // undoJournal clears these columns in a reopened insert.
    for (const ColumnInfo &column : catalog)
        if (column.type.contains(QLatin1String("identity"), Qt::CaseInsensitive))
            m_identityColumns.append(column.name);

    // A filter or a sort needs every row; so do rows of an open transaction
    // (another session would not see them).
    const bool filtering = m_filtered && ((m_filter && !m_filter->isEmpty()) || onFilterRecord);
    // Rows are read on demand only when it is asked for, when more than the fields is wanted, when
    // no transaction is open, and when there is no active filter and the sort text is blank.
    const bool onDemand = !fieldsOnly && m_readOnDemand && !m_connection->inTransaction() && !filtering
                          && m_sortText.trimmed().isEmpty();
    std::unique_ptr<detail::RowStream> stream;
    QSqlQuery query;
    if (onDemand)
        stream = std::make_unique<detail::RowStream>(*m_connection, m_sql, params, this, [self = QPointer<DataSet>(this)] {
            if (self)
                self->fetchAll();
        });
    else // only the fields: the same statement made to return no rows, so the server neither reads nor sends any
        query = m_connection->execForwardOnly(fieldsOnly ? statement.withoutRows() : m_sql, params);
    // The fields come from the record of whichever query ran, the stream's or the forward-only
    // one.
    defineFields(statement, stream ? stream->query().record() : query.record(), catalog);
    // With fieldsOnly the fields are defined but the store, rows and stream are left as they were.
    if (fieldsOnly)
        return;
    resetStore();

    // The i-th value of each query row goes to the store column of the i-th data field, in field
    // order.
    m_streamColumns.clear();
    for (const auto &field : m_fields)
        if (field->m_kind == FieldKind::Data)
            m_streamColumns.push_back(field->m_column);
    if (stream) {
        m_stream = std::move(stream);
        // Only FirstRows rows are read now; fetchMore and fetchAll read the rest.
        readStreamRows(FirstRows);
        return;
    }
    const int count = int(m_streamColumns.size());
    while (query.next()) {
        const RecordId record = newRecord();
        for (int i = 0; i < count; ++i)
            loadValue(record, m_streamColumns[std::size_t(i)], query.value(i));
    }
    m_store.squeeze();
    m_status.shrink_to_fit();
    // m_rows lists the record ids 0 to recordCount-1 in the order read; calculated fields are then
    // computed for each record.
    m_rows.resize(m_store.recordCount());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i] = RecordId(i);
    if (hasCalculatedFields())
        for (RecordId record : m_rows)
            calculate(record);
}

void DataSet::load(bool fireEvents, bool keepPosition)
{
    // Where to return: the current record's key, or its position.
    const QStringList keyFields = keepPosition ? keyFieldNames() : QStringList();
    QVariantList keyValues;
    const int oldRow = m_current;
    if (keepPosition && m_current >= 0 && !keyFields.isEmpty())
        for (const QString &name : keyFields)
            keyValues.append(value(m_current, findField(name)->index()));

    if (fireEvents)
        fire(beforeOpen);
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);
    // The dataset stays Inactive while it reads, and becomes Browse only after the rows and view
    // are ready.
    m_state = DataSetState::Inactive;
    try {
        readRows(false);
        m_state = DataSetState::Browse;
        rebuildView();
    } catch (...) {
        resetStore();
        m_state = DataSetState::Inactive;
        m_current = -1;
        m_bof = m_eof = true;
        notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
        notifyState();
        throw;
    }
    int row = m_view.empty() ? -1 : 0;
    if (keepPosition && !m_view.empty()) {
        int found = -1;
        if (!keyValues.isEmpty())
            found = findRow(fieldIndexes(keyFields.join(u';')), keyValues, {}); // among the rows read
        // If the key is not found, the old row is clamped to the new view: row 12 with 8 rows
        // gives row 7.
        row = found >= 0 ? found : std::clamp(oldRow, 0, int(m_view.size()) - 1);
    }
    m_current = row;
    // bof is true at row 0 and also at -1 in an empty view.
    m_bof = row <= 0;
    m_eof = m_view.empty();
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyState();
    notifyCurrent();
    if (fireEvents)
        fire(afterOpen);
    // afterScroll fires even when the open events do not, as in refresh.
    fire(afterScroll);
}

void DataSet::close()
{
    if (!isActive())
        return;
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);
    resetStore();
    m_state = DataSetState::Inactive;
    m_current = -1;
    m_bof = m_eof = true;
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyState();
}

void DataSet::requery()
{
    if (!isActive()) {
        open();
        return;
    }
    checkBrowseMode();
    // An open dataset without a statement has nothing to read again, so requery keeps its rows.
    if (!m_connection || m_sql.trimmed().isEmpty())
        return;
    // requery fires beforeOpen and afterOpen; refresh reloads the same way but without them.
    load(true, true);
}

void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    if (!m_connection || m_sql.trimmed().isEmpty())
        return;
    load(false, true);
}

QStringList DataSet::keyFieldNames() const
{
    // Fields carrying the whole primary key of the base table.
    QStringList names;
    // Each primary key column must be the origin of some data field, compared regardless of case.
    // If any column is missing, the list is empty and the position is kept instead; an empty
    // primary key also gives an empty list.
    for (const QString &column : m_primaryKey) {
        const auto it = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &field) {
            return field->m_kind == FieldKind::Data && field->m_origin.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (it == m_fields.end())
            return {};
        names.append((*it)->m_name);
    }
    return names;
}

} // namespace vestra::db
