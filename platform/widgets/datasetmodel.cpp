/*
 * Presents a db::DataSet as a Qt table model: cells are read on demand through the dataset's
 * position-based accessors, and acting as the dataset's DataSetObserver keeps Qt's begin/end
 * notifications in step with it. Columns are resolved to field indexes once per reset. An optional
 * view sort keeps two inverse vectors, m_order (model row to dataset row) and m_position (dataset
 * row to model row); inserts, removals and fetches patch both instead of sorting again.
 * m_resetting marks a reset in progress so that nested resets and setColumns calls fold into it.
 * m_notifying stops fetching while Qt is inside endResetModel or an insertion.
 */
#include "datasetmodel.h"
#include "numberformat.h"
#include "platform/db/field.h"
#include <numeric>

namespace vestra::widgets {

using db::FieldType;

namespace {

bool isNumeric(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Decimal || type == FieldType::Float;
}

} // namespace

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

// Unregisters so the dataset no longer notifies this object once it is gone.
DataSetModel::~DataSetModel()
{
    if (m_dataSet)
        m_dataSet->removeObserver(this);
}

void DataSetModel::setDataSet(db::DataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    beginResetModel();
    if (m_dataSet)
        m_dataSet->removeObserver(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addObserver(this);
    // While m_resetting is set, rows fetched by sortedRows only update the count, and setColumns
    // leaves the resolving to this reset.
    m_resetting = true;
    // An absent or inactive dataset shows no rows; only rows already fetched are counted, and
    // later ones arrive through fetchMore.
    m_rowCount = m_dataSet && m_dataSet->isActive() ? m_dataSet->fetchedCount() : 0;
    resolveColumns();
    sortRows();
    m_resetting = false;
    finishReset();
    Q_EMIT contentChanged();
    // Views learn the current record's model row, or -1 when there is no dataset or the row is
    // outside those shown.
    Q_EMIT cursorMoved(m_dataSet ? modelRow(m_dataSet->currentRow()) : -1);
}

void DataSetModel::setViewSort(const QString &fields)
{
    beginResetModel();
    // A sort string of only whitespace counts as no sort; the model resets even when the sort is
    // unchanged.
    m_viewSort = fields.trimmed();
    m_resetting = true;
    sortRows();
    m_resetting = false;
    finishReset();
    Q_EMIT contentChanged();
    Q_EMIT cursorMoved(m_dataSet ? modelRow(m_dataSet->currentRow()) : -1);
}

int DataSetModel::dataSetRow(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return -1;
    // Without a view sort, model and dataset rows coincide and m_order is empty, so it must not be
    // indexed.
    return m_viewSort.isEmpty() ? row : m_order[std::size_t(row)];
}

int DataSetModel::modelRow(int dataSetRow) const
{
    if (dataSetRow < 0 || dataSetRow >= m_rowCount)
        return -1;
    return m_viewSort.isEmpty() ? dataSetRow : m_position[std::size_t(dataSetRow)];
}

// The view order from the dataset's rows; a sort the dataset cannot make
// (a field it does not have yet) shows its own order.
void DataSetModel::sortRows()
{
    m_order.clear();
    if (m_viewSort.isEmpty())
        return;
    if (m_dataSet && m_dataSet->isActive()) {
        try {
            m_order = m_dataSet->sortedRows(m_viewSort);
        } catch (const db::DatabaseError &) {
            m_order.clear();
        }
    }
    // A failed sort, an inactive dataset, or a result that does not cover every counted row (rows
    // fetched while sorting) falls back to the identity order 0..n-1. m_order therefore always
    // ends with exactly m_rowCount entries.
    if (int(m_order.size()) != m_rowCount) {
        m_order.resize(std::size_t(m_rowCount));
        std::iota(m_order.begin(), m_order.end(), 0);
    }
    placeRows();
}

void DataSetModel::placeRows()
{
    // Builds the inverse permutation, so m_order must hold each of 0..size-1 once: m_order {2,0,1}
    // gives m_position {1,2,0}.
    m_position.assign(m_order.size(), -1);
    for (std::size_t row = 0; row < m_order.size(); ++row)
        m_position[std::size_t(m_order[row])] = int(row);
}

void DataSetModel::setColumns(const QList<DataSetColumn> &columns)
{
    // From dataSetAboutToReset until the reset ends (including a resetting() handler), the list is
    // only stored. The resolveColumns call later in that same reset picks it up.
    if (m_resetting) {
        m_columns = columns;
        m_columnsGiven = true;
        return; // resolved when the reset ends
    }
    beginResetModel();
    m_columns = columns;
    m_columnsGiven = true;
    resolveColumns();
    finishReset();
    Q_EMIT contentChanged();
}

const DataSetColumn &DataSetModel::columnSpec(int column) const
{
    // A column out of range gets a shared default spec with empty names and no lookup.
    static const DataSetColumn none;
    return column >= 0 && column < m_columns.size() ? m_columns.at(column) : none;
}

void DataSetModel::setEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    // Editability shows through flags, so every cell is announced as changed, with an empty role
    // list meaning all roles.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

// Column numbers are resolved to field indexes once per reset, so painting
// never looks a field up by name.
void DataSetModel::resolveColumns()
{
    m_fieldIndexes.clear();
    // Without given columns every field shows, in field order. With given columns, a name the
    // dataset lacks keeps its column at index -1, so column numbers stay those of the list.
    if (!m_columnsGiven) {
        if (m_dataSet)
            for (int i = 0; i < m_dataSet->fieldCount(); ++i)
                m_fieldIndexes.push_back(i);
        return;
    }
    for (const DataSetColumn &column : std::as_const(m_columns)) {
        const db::Field *field = m_dataSet ? m_dataSet->findField(column.fieldName) : nullptr;
        m_fieldIndexes.push_back(field ? field->index() : -1);
    }
}

db::Field *DataSetModel::fieldAt(int column) const
{
    if (!m_dataSet || column < 0 || column >= int(m_fieldIndexes.size()))
        return nullptr;
    const int index = m_fieldIndexes[std::size_t(column)];
    // Checks the stored index against the current field count before using it.
    return index >= 0 && index < m_dataSet->fieldCount() ? m_dataSet->field(index) : nullptr;
}

int DataSetModel::columnOfField(const QString &fieldName) const
{
    for (int column = 0; column < columnCount(); ++column) {
        const db::Field *field = fieldAt(column);
        // Compares case-insensitively with the field's name, or with the spec's name when the
        // column's field is missing, so an unresolved column can still be found.
        if (field ? field->name().compare(fieldName, Qt::CaseInsensitive) == 0
                  : columnSpec(column).fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

bool DataSetModel::isCell(const QModelIndex &index) const
{
    // Also rejects indexes from other models; isValid already excludes negative rows and columns.
    return index.isValid() && index.model() == this && index.row() < m_rowCount && index.column() < columnCount();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldIndexes.size());
}

QVariant DataSetModel::lookupText(const DataSetColumn &spec, const QVariant &key) const
{
    // A NULL key shows empty text, and so does a key the list does not hold.
    if (!key.isValid())
        return QString();
    const QVariant text = spec.listDataSet->lookup(spec.listKeyField, key, spec.listField);
    return text.isValid() ? text.toString() : QString();
}

QVariant DataSetModel::displayData(int row, int column) const
{
    const db::Field *field = fieldAt(column);
    if (!field)
        return {};
    // row is a model row and is translated to the dataset row here.
    const QVariant value = m_dataSet->value(dataSetRow(row), field->index());
    const DataSetColumn &spec = columnSpec(column);
    if (spec.isLookup())
        return lookupText(spec, value);
    if (field->type() == FieldType::Bool)
        return QString(); // shown as a check mark
    return db::Field::displayTextOf(value, field->type(), ColumnNumberFormat(*this, column));
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index))
        return {};
    const db::Field *field = fieldAt(index.column());
    if (!field)
        return {};
    // Translated once for the roles below; DisplayRole passes the model row because displayData
    // translates it itself.
    const int row = dataSetRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayData(index.row(), index.column());
    case Qt::EditRole: {
        // Editors get the raw key for a lookup, a strict bool for a check field (NULL becomes
        // false), the QDateTime for a date, and the field's plain text otherwise.
        const QVariant value = m_dataSet->value(row, field->index());
        if (columnSpec(index.column()).isLookup())
            return value;
        if (field->type() == FieldType::Bool)
            return value.isValid() && value.toBool();
        if (field->type() == FieldType::DateTime)
            return value;
        return db::Field::textOf(value, field->type());
    }
    case ValueRole:
    case LookupKeyRole:
        return m_dataSet->value(row, field->index());
    case Qt::CheckStateRole:
        if (field->type() != FieldType::Bool)
            return {};
        // NULL converts to false and shows unchecked.
        return m_dataSet->value(row, field->index()).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        // A lookup column shows text even over numeric keys, so it stays left-aligned.
        if (isNumeric(field->type()) && !columnSpec(index.column()).isLookup())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (section < 0 || section >= rowCount())
            return {};
        // Row headers number the rows from 1 in model order.
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    if (section < 0 || section >= columnCount())
        return {};
    const db::Field *field = fieldAt(section);
    const DataSetColumn &spec = columnSpec(section);
    switch (role) {
    case Qt::DisplayRole:
        // Caption first, then the field's display label, then the spec's field name when the field
        // is missing.
        if (!spec.caption.isEmpty())
            return spec.caption;
        return field ? field->displayLabel() : spec.fieldName;
    case FieldNameRole:
        return field ? field->name() : spec.fieldName;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const db::Field *field = fieldAt(index.column());
    // Editing needs the model to be editable, a field that exists and is writable and not
    // calculated, and a column not marked read-only. Only then is a bool cell user-checkable.
    if (m_editable && field && !field->isReadOnly() && field->kind() != db::FieldKind::Calculated &&
        !columnSpec(index.column()).readOnly) {
        flags |= Qt::ItemIsEditable;
        if (field->type() == FieldType::Bool)
            flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

// Writes into the record at the row: the cursor moves there first (posting
// the row it leaves), and a browsing record goes into Edit. Conversion and
// validation errors are the caller's to show.
bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isCell(index))
        return false;
    // flags() is the one gate, so field is non-null from here on.
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    db::Field *field = fieldAt(index.column());
    QVariant stored = value;
    if (role == Qt::CheckStateRole) {
        if (field->type() != FieldType::Bool)
            return false;
        // The check state arrives as an int; Qt::Checked becomes true, and unchecked or partially
        // checked becomes false.
        stored = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    // What was typed, as the field takes it (full-width digits, the column's
    // places); a value beyond the column is refused here.
    const QVariant canonical = field->checkedValue(stored);
    const int row = dataSetRow(index.row());
    if (m_dataSet->value(row, field->index()) == canonical)
        return true; // unchanged: the record is not put into Edit
    // When the cursor does not reach the row, nothing is written into whichever record is current.
    if (m_dataSet->currentRow() != row)
        m_dataSet->setCurrentRow(row);
    if (m_dataSet->currentRow() != row)
        return false;
    // edit() is called only when the dataset is not already editing.
    if (!m_dataSet->isEditing())
        m_dataSet->edit();
    // Writing through the field goes to the current record, which the cursor move above made this
    // row's.
    field->setValue(canonical);
    return true;
}

// --- Following the dataset

void DataSetModel::dataSetAboutToReset()
{
    // While a reset is already under way, a nested notice must not call beginResetModel a second
    // time.
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void DataSetModel::dataSetReset()
{
    if (!m_resetting)
        beginResetModel(); // a reset that was held back while controls were disabled
    m_resetting = true;
    m_rowCount = m_dataSet->isActive() ? m_dataSet->fetchedCount() : 0;
    // resetting() is emitted before resolveColumns, so columns set by its handlers take effect in
    // this same reset.
    Q_EMIT resetting();
    resolveColumns();
    sortRows();
    m_resetting = false;
    finishReset();
    Q_EMIT contentChanged();
}

// A row added to the dataset shows before the row it was put in front of,
// or last.
void DataSetModel::rowAboutToBeInserted(int row)
{
    // A row inserted before dataset row r shows at r's model row, and a row appended past the end
    // shows last. m_insertAt is kept for rowInserted.
    m_insertAt = row < m_rowCount ? modelRow(row) : m_rowCount;
    beginInsertRows({}, m_insertAt, m_insertAt);
}

void DataSetModel::rowInserted(int row)
{
    ++m_rowCount;
    if (!m_viewSort.isEmpty()) {
        // Dataset rows at or after the new one move down by one before it is placed. Order {1,0},
        // inserting dataset row 0 at model row 1, becomes {2,1} and then {2,0,1}.
        for (int &shown : m_order)
            if (shown >= row)
                ++shown;
        m_order.insert(m_order.begin() + m_insertAt, row);
        placeRows();
    }
    endInsertRows();
    Q_EMIT contentChanged();
}

// Rows read later by a dataset that reads on demand show at the end.
void DataSetModel::rowsFetched(int first, int last)
{
    if (m_resetting) { // a view sort read them while the rows are being laid out
        m_rowCount = m_dataSet->fetchedCount();
        return;
    }
    m_notifying = true; // no further reading from inside the insertion
    beginInsertRows({}, first, last);
    // Fetched rows always extend the end, so the count is the last row plus one.
    m_rowCount = last + 1;
    if (!m_viewSort.isEmpty()) {
        // Fetched rows are appended unsorted, so they show after the rows already shown, in
        // dataset order.
        for (int row = first; row <= last; ++row)
            m_order.push_back(row);
        placeRows();
    }
    endInsertRows(); // the totals over every row stay as they were
    m_notifying = false;
}

// Views ask for more rows as a reset or an insertion reaches them; rows read
// then would be inserted in the middle of it: they come at the next request.
void DataSetModel::finishReset()
{
    m_notifying = true;
    endResetModel();
    m_notifying = false;
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_notifying && m_dataSet && m_dataSet->isActive() && m_dataSet->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    // Also refuses during a reset, where rowsFetched would only adjust the count.
    if (!parent.isValid() && m_dataSet && !m_resetting && !m_notifying)
        m_dataSet->fetchMore();
}

void DataSetModel::rowAboutToBeRemoved(int row)
{
    // Kept so that rowRemoved erases the same model row announced here.
    m_removeAt = modelRow(row);
    beginRemoveRows({}, m_removeAt, m_removeAt);
}

void DataSetModel::rowRemoved(int row)
{
    --m_rowCount;
    if (!m_viewSort.isEmpty()) {
        // The entry is erased first, then later dataset rows move up: order {2,0,1}, removing
        // dataset row 0 at model row 1, gives {2,1} and then {1,0}.
        m_order.erase(m_order.begin() + m_removeAt);
        for (int &shown : m_order)
            if (shown > row)
                --shown;
        placeRows();
    }
    endRemoveRows();
    Q_EMIT contentChanged();
}

void DataSetModel::rowChanged(int row, const db::Field *)
{
    if (m_rowCount == 0 || columnCount() == 0)
        return;
    // Calculated and lookup columns may follow any field: the whole row is repainted.
    if (row < 0) {
        // A negative row repaints the whole table.
        Q_EMIT dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
    } else if (row < m_rowCount) {
        // A row at or past m_rowCount is not repainted, but contentChanged is still emitted.
        const int shown = modelRow(row);
        Q_EMIT dataChanged(index(shown, 0), index(shown, columnCount() - 1));
    }
    Q_EMIT contentChanged();
}

void DataSetModel::currentRowChanged(int row)
{
    // -1 when the row is outside those shown.
    Q_EMIT cursorMoved(modelRow(row));
}

void DataSetModel::stateChanged(db::DataSetState state)
{
    Q_EMIT dataSetStateChanged(state);
}

void DataSetModel::dataSetDestroyed()
{
    beginResetModel();
    // m_dataSet is cleared without calling removeObserver, so the destructor then has nothing to
    // unregister.
    m_dataSet = nullptr;
    m_rowCount = 0;
    m_fieldIndexes.clear();
    m_order.clear();
    m_position.clear();
    finishReset();
    Q_EMIT contentChanged();
}

} // namespace vestra::widgets
