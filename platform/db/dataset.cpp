// The dataset itself: construction, the statement and its parameters, fields,
// values of the current and of any row, navigation, clones and observers.
#include "datasetinternal.h"
#include "connection.h"
#include "rowstream.h"
#include "selectstatement.h"
#include "tablewriter.h"
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>

namespace vestra::db {

using detail::Scoped;
using detail::splitNames;

namespace {

// Maps a type name as the catalog declares it, compared without case, to a field type. Any name
// containing "identity" counts as an integer, so "INT IDENTITY" gives Integer and "NUMERIC" gives
// Decimal. A name not listed, such as "uniqueidentifier", gives nullopt, and defineFields then
// falls back on the driver's type.
std::optional<FieldType> typeOfCatalog(const QString &sqlType)
{
    const QString t = sqlType.toLower();
    if (t.contains(u"identity") || t == u"int" || t == u"integer" || t == u"smallint" || t == u"bigint" || t == u"tinyint")
        return FieldType::Integer;
    if (t == u"varchar" || t == u"char" || t == u"nvarchar" || t == u"nchar")
        return FieldType::String;
    if (t == u"text" || t == u"ntext")
        return FieldType::Memo;
    if (t == u"bit")
        return FieldType::Bool;
    if (t == u"decimal" || t == u"numeric" || t == u"money" || t == u"smallmoney")
        return FieldType::Decimal;
    if (t == u"float" || t == u"real")
        return FieldType::Float;
    if (t == u"datetime" || t == u"smalldatetime" || t == u"date")
        return FieldType::DateTime;
    return std::nullopt;
}

// The fallback for result columns that have no catalog entry, judged from the Qt type the driver
// reports. Types not listed, such as byte arrays, become FieldType::Other.
FieldType typeOfDriver(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return FieldType::String;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return FieldType::Integer;
    case QMetaType::Bool:
        return FieldType::Bool;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Decimal; // money and quantities; the schema has no float columns
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return FieldType::DateTime;
    default:
        return FieldType::Other;
    }
}

// The refusal setFieldValue raises when a data field is assigned outside the edit or insert state.
QString notEditing()
{
    return QStringLiteral("数据集不在编辑或新增状态。");
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

DataSet::DataSet(Connection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}

// Copies and clears the observer list before telling each observer, so an observer that calls
// removeObserver from dataSetDestroyed does not change the list being walked. Each observer
// registered at that moment hears it once.
DataSet::~DataSet()
{
    const auto observers = m_observers;
    m_observers.clear();
    for (DataSetObserver *observer : observers)
        observer->dataSetDestroyed();
}

// Closing first means rows read through the old connection never stay active under the new one.
void DataSet::setConnection(Connection *connection)
{
    close();
    m_connection = connection;
}

// Changing the statement closes the dataset; parameter values already set are kept.
void DataSet::setSql(const QString &sql)
{
    close();
    m_sql = sql;
}

// Worked out from the current statement text on each call, so the names follow setSql.
QStringList DataSet::paramNames() const
{
    return SelectStatement::parameterNames(m_sql);
}

// Names compare without case. An existing entry keeps its first spelling and takes the new value:
// setParam("Code", 1) and then setParam("CODE", 2) leave one key "Code" holding 2.
void DataSet::setParam(const QString &name, const QVariant &value)
{
    for (auto it = m_params.begin(); it != m_params.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            it.value() = value;
            return;
        }
    }
    m_params.insert(name, value);
}

// An invalid QVariant when no parameter of that name, in any case, was set.
QVariant DataSet::param(const QString &name) const
{
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// Asking for the mode already in force is a no-op even with pending changes. Any other mode is
// refused while rows have unsaved changes or a record is being edited.
void DataSet::setLockMode(LockMode mode)
{
    if (mode == m_lockMode)
        return;
    if (hasPendingChanges() || isEditing())
        throw DatabaseError(QStringLiteral("数据集有未保存的修改，不能改变锁定方式。"));
    m_lockMode = mode;
}

// ---------------------------------------------------------------------------
// Fields

Field *DataSet::findField(const QString &name) const
{
    // A linear search, without case; null when absent. fieldByName throws instead and names the
    // dataset by its objectName when it has one.
    for (const auto &field : m_fields)
        if (field->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

Field *DataSet::fieldByName(const QString &name) const
{
    if (Field *field = findField(name))
        return field;
    throw DatabaseError(QStringLiteral("%1: 字段 %2 不存在。").arg(objectName().isEmpty() ? QStringLiteral("数据集") : objectName(), name));
}

QList<Field *> DataSet::fields() const
{
    QList<Field *> result;
    for (const auto &field : m_fields)
        result.append(field.get());
    return result;
}

// Only while closed, because indexFields renumbers every field's store column and the rows already
// read would no longer line up.
Field *DataSet::addField(const QString &name, FieldType type, int size)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("只能在数据集关闭时添加字段。"));
    auto field = std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Data));
    field->m_size = size;
    m_fields.push_back(std::move(field));
    indexFields();
    return m_fields.back().get();
}

// The field's type is that of the result field in the lookup dataset when it is found there,
// otherwise String. Key lists are split into names here, once.
Field *DataSet::addLookupField(const QString &name, const QString &keyFields, DataSet *lookupDataSet,
                               const QString &lookupKeyFields, const QString &resultField)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("只能在数据集关闭时添加字段。"));
    FieldType type = FieldType::String;
    if (lookupDataSet)
        if (Field *result = lookupDataSet->findField(resultField))
            type = result->type();
    auto field = std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Lookup));
    field->m_keyFields = splitNames(keyFields);
    field->m_lookupDataSet = lookupDataSet;
    field->m_lookupKeyFields = splitNames(lookupKeyFields);
    field->m_lookupResultField = resultField;
    m_fields.push_back(std::move(field));
    indexFields();
    return m_fields.back().get();
}

Field *DataSet::addCalculatedField(const QString &name, FieldType type, int size)
{
    if (isActive())
        throw DatabaseError(QStringLiteral("只能在数据集关闭时添加字段。"));
    auto field = std::unique_ptr<Field>(new Field(this, name, type, FieldKind::Calculated));
    field->m_size = size;
    m_fields.push_back(std::move(field));
    indexFields();
    return m_fields.back().get();
}

// After the partition, m_index is the position in m_fields and m_column the store column, or -1
// for a lookup field. Example: [calculated A, data B, lookup C, data D] becomes [B, D, A, C]; B
// takes column 0, D 1, A 2 and C -1.
void DataSet::indexFields()
{
    // Data fields first (in result order), then the calculated ones; lookup
    // fields have no stored column.
    std::stable_partition(m_fields.begin(), m_fields.end(),
                          [](const auto &field) { return field->m_kind == FieldKind::Data; });
    int column = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        Field &field = *m_fields[i];
        field.m_index = int(i);
        field.m_column = field.m_kind == FieldKind::Lookup ? -1 : column++;
    }
}

// Drops every row read, the status and original copies, the edit buffer and the writer, and clears
// the journal. The journal generation counter changes on every reset.
void DataSet::resetStore()
{
    m_stream.reset();
    resetColumns(m_store);
    m_rows.clear();
    m_view.clear();
    m_status.clear();
    m_original.clear();
    m_pendingCount = 0;
    m_buffer.clear();
    m_modified = false;
    m_writer.reset();
    m_writeFields.clear();
    // Rows read anew match the database; hooks of open units leave them alone.
    m_journal.clear();
    m_journalUnits.clear();
    ++m_journalGeneration;
    bumpVersion();
}

// Keeps one status entry per record appended to the store, each starting as Unchanged.
DataSet::RecordId DataSet::newRecord()
{
    m_status.push_back(Status::Unchanged);
    return m_store.append();
}

// Rebuilds the data fields from the driver's result record, with `catalog` holding the base
// table's columns. Data fields of the same name are reused; calculated and lookup fields are kept
// after them.
void DataSet::defineFields(const SelectStatement &statement, const QSqlRecord &record,
                           const QList<ColumnInfo> &catalog)
{
    // SQLite keeps datetimes as text: the columns declared datetime in any
    // table, for results from other tables than the base table.
    std::optional<QSet<QString>> dateTimeColumns;
    // Built on the first call only, and only on SQLite. The set holds the lowercased names of
    // datetime and smalldatetime columns from every table, so it matches by column name alone,
    // whatever the table.
    const auto declaredDateTime = [&](const QString &column) {
        if (!m_connection || m_connection->backend() != Backend::SQLite)
            return false;
        if (!dateTimeColumns) {
            dateTimeColumns.emplace();
            for (const CatalogTable &table : m_connection->catalog()) // cached by the connection
                for (const ColumnInfo &info : table.columns)
                    if (info.type.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0
                        || info.type.compare(QLatin1String("smalldatetime"), Qt::CaseInsensitive) == 0)
                        dateTimeColumns->insert(info.name.toLower());
        }
        return dateTimeColumns->contains(column.toLower());
    };
    QStringList baseColumns;
    for (const ColumnInfo &column : catalog)
        baseColumns.append(column.name);

    // Old fields are moved out; the ones matched by name move back in. Data fields with no column
    // in the new result are destroyed with `previous`.
    std::vector<std::unique_ptr<Field>> previous = std::move(m_fields);
    m_fields.clear();
    QStringList origins;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField column = record.field(i);
        const QString name = column.name();
        // The base table column this result column comes from, or empty when it has none.
        QString origin = statement.originOf(name, baseColumns);
        if (origins.contains(origin, Qt::CaseInsensitive))
            origin.clear(); // the same column twice: only the first is written
        if (!origin.isEmpty())
            origins.append(origin);

        // Left null for a column with no origin; with several catalog matches, the last one wins.
        const ColumnInfo *info = nullptr;
        for (const ColumnInfo &c : catalog)
            if (!origin.isEmpty() && c.name.compare(origin, Qt::CaseInsensitive) == 0)
                info = &c;
        // A type known from the catalog wins over the driver's report.
        FieldType type = (info ? typeOfCatalog(info->type) : std::nullopt).value_or(typeOfDriver(column.metaType()));
        // A datetime column of a joined table, as it is or under an alias,
        // is a datetime as on the other backends, never its stored text.
        if (!info && type == FieldType::String) {
            const SelectStatement::Item *item = statement.findItem(name);
            if (item && item->plain && declaredDateTime(item->column))
                type = FieldType::DateTime;
        }

        // A reused field brings its settings along; its type and origin are still overwritten
        // below.
        std::unique_ptr<Field> field;
        for (auto &old : previous) {
            if (old && old->m_kind == FieldKind::Data && old->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                field = std::move(old); // keeps its label, visibility, size, handlers
                break;
            }
        }
        if (!field) {
            field.reset(new Field(this, name, type, FieldKind::Data));
            // Only a new text field takes a size: the catalog length when there is one, otherwise
            // the driver's length, which Qt reports as -1 when unknown, clamped at 0.
            if (type == FieldType::String || type == FieldType::Memo)
                field->m_size = info ? info->length : qMax(0, column.length());
        }
        // Applied to reused fields too, so the range always follows the column's current
        // declaration.
        if (info && (type == FieldType::Decimal || type == FieldType::Integer))
            field->setRangeOfColumn(info->type, info->length, info->scale);
        field->m_type = type;
        field->m_origin = origin;
        m_fields.push_back(std::move(field));
    }
    // Non-data fields follow the data fields; indexFields gives them their positions and columns.
    for (auto &old : previous)
        if (old && old->m_kind != FieldKind::Data)
            m_fields.push_back(std::move(old));
    indexFields();
}

// A no-op on an active dataset; otherwise calls readRows(true).
void DataSet::fetchFields()
{
    if (isActive())
        return;
    readRows(true);
}

// ---------------------------------------------------------------------------
// Values

QVariant DataSet::recordValue(RecordId record, const Field &field) const
{
    // A lookup field is worked out from the key values of the same stored record.
    if (field.m_kind == FieldKind::Lookup)
        return lookupFieldValue(field, [&](const Field &key) { return recordValue(record, key); });
    return m_store.value(record, field.m_column);
}

// Empty when the source dataset is missing or inactive, when the field has no keys, or when a key
// name is unknown. Key values come first, then the condition values, matched against the source's
// key fields followed by its condition fields, joined by ';'. One key with no condition is passed
// as a plain value, several as a list.
QVariant DataSet::lookupFieldValue(const Field &field, const std::function<QVariant(const Field &)> &keyValue) const
{
    DataSet *source = field.lookupDataSet();
    if (!source || !source->isActive() || field.m_keyFields.isEmpty())
        return {};
    QVariantList keys;
    for (const QString &name : field.m_keyFields) {
        const Field *key = findField(name);
        if (!key)
            return {};
        keys.append(keyValue(*key));
    }
    keys += field.m_lookupConditionValues;
    return source->lookup((field.m_lookupKeyFields + field.m_lookupConditionFields).join(u';'),
                          keys.size() == 1 ? keys.front() : QVariant(keys), field.m_lookupResultField);
}

// Order of sources: the record being calculated, then no current row (empty), then the edit
// buffer, then the stored current row.
QVariant DataSet::fieldValue(const Field &field) const
{
    if (field.m_kind == FieldKind::Lookup)
        return lookupFieldValue(field, [this](const Field &key) { return fieldValue(key); });
    if (m_context)
        return m_store.value(*m_context, field.m_column);
    if (m_current < 0)
        return {};
    if (isEditing())
        return m_buffer[std::size_t(field.m_column)];
    return m_store.value(m_view[std::size_t(m_current)], field.m_column);
}

// The current row being edited shows the buffer's values; a row outside the view gives an empty
// value.
QVariant DataSet::value(int row, int fieldIndex) const
{
    const Field &f = *field(fieldIndex);
    if (row == m_current && isEditing())
        return fieldValue(f);
    if (row < 0 || row >= int(m_view.size()))
        return {};
    return recordValue(m_view[std::size_t(row)], f);
}

QString DataSet::displayText(int row, int fieldIndex) const
{
    const Field &f = *field(fieldIndex);
    return Field::displayTextOf(value(row, fieldIndex), f.m_type, f.m_displayFormat);
}

// A lookup field has no old value, so its current value is returned. No current row, the insert
// state or a record inserted but not yet written give an empty value. m_original maps a changed
// record to the copy holding the values read from the database; a record not in it is its own
// original.
QVariant DataSet::fieldOldValue(const Field &field) const
{
    if (field.m_kind == FieldKind::Lookup || m_current < 0 || m_state == DataSetState::Insert)
        return field.m_kind == FieldKind::Lookup ? fieldValue(field) : QVariant();
    const RecordId record = m_view[std::size_t(m_current)];
    if (status(record) == Status::Inserted)
        return {}; // not in the database yet
    return m_store.value(m_original.value(record, record), field.m_column);
}

// Calculated fields are written straight to the record being calculated, the buffer or the current
// stored row, with no handlers and no edit state needed. Data fields are refused during
// calculation or filtering, when read-only and when not editing. onValidate runs before anything
// changes.
void DataSet::setFieldValue(Field &field, const QVariant &value)
{
    if (!m_context) // calculations run while the rows are read
        checkActive();
    if (field.m_kind == FieldKind::Lookup)
        throw DatabaseError(QStringLiteral("字段“%1”是查找字段，不能修改。").arg(field.displayLabel()));
    const QVariant canonical = field.checkedValue(value);
    const auto column = std::size_t(field.m_column);
    if (field.m_kind == FieldKind::Calculated) {
        if (m_context)
            m_store.setValue(*m_context, field.m_column, canonical);
        else if (isEditing())
            m_buffer[column] = canonical;
        else if (m_current >= 0)
            m_store.setValue(m_view[std::size_t(m_current)], field.m_column, canonical);
        return;
    }
    if (m_context || m_calculating)
        throw DatabaseError(QStringLiteral("计算或过滤时不能修改字段“%1”。").arg(field.displayLabel()));
    if (field.isReadOnly())
        throw DatabaseError(QStringLiteral("字段“%1”是只读的，不能修改。").arg(field.displayLabel()));
    if (!isEditing())
        throw DatabaseError(notEditing());
    if (field.onValidate)
        field.onValidate(field, canonical);
    // The value and what its handlers work out from it (a line's amount) go
    // in together or not at all: when a handler refuses, the record is as it
    // was before the value was typed.
    std::vector<QVariant> before = m_buffer;
    // The buffer and the modified flag are saved so that a refusal restores both together.
    const bool modifiedBefore = m_modified;
    const int row = m_current;
    try {
        m_buffer[column] = canonical;
        m_modified = true;
        calculateBuffer();
        notify([row, &field](DataSetObserver *o) { o->rowChanged(row, &field); });
        if (field.onChange)
            field.onChange(field);
    } catch (const std::exception &error) {
        // Refusals are DatabaseError, std::overflow_error and std::domain_error; any other
        // exception passes through untouched. So does a refusal raised after a handler ended the
        // edit, moved to another row or reshaped the buffer.
        const bool refusal = dynamic_cast<const DatabaseError *>(&error) || dynamic_cast<const std::overflow_error *>(&error)
                             || dynamic_cast<const std::domain_error *>(&error);
        if (!refusal || !isEditing() || m_current != row || m_buffer.size() != before.size())
            throw; // the handler moved on to another record: nothing to put back
        // Observers are told of the whole row, with no field named, because any number of
        // calculated values may have been put back.
        m_buffer = std::move(before);
        m_modified = modifiedBefore;
        notify([row](DataSetObserver *o) { o->rowChanged(row, nullptr); });
        // A FieldValueError about this very field is rethrown as it stands. One about another
        // field, such as an amount worked out from the value, is rewrapped to name this field and
        // the typed value. Overflow or domain errors become the out-of-range message; any other
        // DatabaseError is rethrown.
        const auto *refused = dynamic_cast<const FieldValueError *>(&error);
        if (refused && refused->field() == &field)
            throw;
        if (refused)
            throw FieldValueError(field, QStringLiteral("“%1”为 %2 时，%3\n“%1”保留原值。")
                                             .arg(field.displayLabel(), Field::textOf(canonical, field.m_type),
                                                  refused->message()));
        if (!dynamic_cast<const DatabaseError *>(&error))
            throw FieldValueError(field, QStringLiteral("“%1”为 %2 时，由它计算的金额超出程序能计算的范围。\n"
                                                        "“%1”保留原值。")
                                             .arg(field.displayLabel(), Field::textOf(canonical, field.m_type)));
        throw;
    }
}

// Needs both an onCalcFields handler and at least one calculated field.
bool DataSet::hasCalculatedFields() const
{
    return onCalcFields && std::any_of(m_fields.begin(), m_fields.end(),
                                       [](const auto &field) { return field->m_kind == FieldKind::Calculated; });
}

// Clears the record's calculated columns so the handler starts from empty. Inside the handler the
// context makes fieldValue and setFieldValue address this record; the Scoped guards restore both
// members afterwards.
void DataSet::calculate(RecordId record)
{
    if (!hasCalculatedFields())
        return;
    for (const auto &field : m_fields)
        if (field->m_kind == FieldKind::Calculated)
            m_store.setValue(record, field->m_column, QVariant());
    Scoped<std::optional<RecordId>> context(m_context, record);
    Scoped<bool> calculating(m_calculating, true);
    onCalcFields(*this);
}

// Works on the edit buffer, and is skipped while a calculation is already running. A context of
// nullopt makes fieldValue read the buffer.
void DataSet::calculateBuffer()
{
    if (!hasCalculatedFields() || m_calculating)
        return;
    for (const auto &field : m_fields)
        if (field->m_kind == FieldKind::Calculated)
            m_buffer[std::size_t(field->m_column)] = QVariant();
    Scoped<std::optional<RecordId>> context(m_context, std::nullopt);
    Scoped<bool> calculating(m_calculating, true);
    onCalcFields(*this);
}

// ---------------------------------------------------------------------------
// Navigation

void DataSet::checkBrowseMode()
{
    // aboutToPost goes out before m_modified is read, so a value an observer writes in response
    // still decides between post and cancel.
    if (!isEditing())
        return;
    notify([](DataSetObserver *o) { o->aboutToPost(); }, Notify::Always);
    if (m_modified)
        post();
    else
        cancel();
}

// An empty view sets both bof and eof. Observers and afterScroll hear only of an actual change of
// row.
void DataSet::moveTo(int row, bool bof, bool eof)
{
    const bool moved = row != m_current;
    m_current = row;
    m_bof = bof || m_view.empty();
    m_eof = eof || m_view.empty();
    if (moved) {
        notifyCurrent();
        fire(afterScroll);
    }
}

// The row is -1 when there are no rows.
void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    moveTo(m_view.empty() ? -1 : 0, true, false);
}

// Every row is read first, so the last row is the true last one and not the last read so far.
void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    moveTo(int(m_view.size()) - 1, false, true);
}

// fetchUpTo(m_current + 2) makes sure the row after the current one is read: at row 4 it asks for
// 6 rows. At the end it only sets eof, with no move and no notification.
void DataSet::next()
{
    checkActive();
    checkBrowseMode();
    fetchUpTo(m_current + 2);
    if (m_current + 1 >= int(m_view.size())) {
        m_eof = true;
        return;
    }
    moveTo(m_current + 1, false, false);
}

// Earlier rows are already read, so nothing is fetched.
void DataSet::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_current - 1, false, false);
}

// The target is clamped to the rows there are. With 10 rows at row 8, moveBy(5) aims at 13 and
// lands on row 9 with eof; below 0 it lands on row 0 with bof, or -1 when there are no rows.
void DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    fetchUpTo(m_current + distance + 1);
    const int count = int(m_view.size());
    const int target = m_current + distance;
    if (target >= count)
        moveTo(count - 1, false, true);
    else if (target < 0)
        moveTo(count ? 0 : -1, true, false);
    else
        moveTo(target, false, false);
}

// Clamped into range; an empty view leaves the position alone.
void DataSet::setCurrentRow(int row)
{
    checkActive();
    checkBrowseMode();
    fetchUpTo(row + 1);
    if (m_view.empty())
        return;
    moveTo(std::clamp(row, 0, int(m_view.size()) - 1), false, false);
}

// A linear search; -1 when the record is not in the view, for instance when a filter hides it.
int DataSet::rowOf(RecordId record) const
{
    const auto it = std::find(m_view.begin(), m_view.end(), record);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

// ---------------------------------------------------------------------------
// Clone

std::unique_ptr<DataSet> DataSet::clone(QObject *parent) const
{
    // Every row is read first so the copy holds them all. Fields are copied member by member,
    // while event handlers and observers stay behind; the filter is rebuilt from its text.
    const_cast<DataSet *>(this)->fetchAll();
    auto copy = std::make_unique<DataSet>(m_connection, parent);
    copy->m_sql = m_sql;
    copy->m_params = m_params;
    copy->m_lockMode = m_lockMode;
    for (const auto &source : m_fields) {
        auto field = std::unique_ptr<Field>(new Field(copy.get(), source->m_name, source->m_type, source->m_kind));
        field->m_index = source->m_index;
        field->m_column = source->m_column;
        field->m_displayLabel = source->m_displayLabel;
        field->m_visible = source->m_visible;
        field->m_size = source->m_size;
        field->m_readOnly = source->m_readOnly;
        field->m_required = source->m_required;
        field->m_displayFormat = source->m_displayFormat;
        field->m_maximum = source->m_maximum;
        field->m_scale = source->m_scale;
        field->m_origin = source->m_origin;
        field->m_keyFields = source->m_keyFields;
        field->m_lookupDataSet = source->m_lookupDataSet;
        field->m_lookupKeyFields = source->m_lookupKeyFields;
        field->m_lookupResultField = source->m_lookupResultField;
        field->m_lookupConditionFields = source->m_lookupConditionFields;
        field->m_lookupConditionValues = source->m_lookupConditionValues;
        copy->m_fields.push_back(std::move(field));
    }
    copy->m_store = m_store;
    copy->m_rows = m_rows;
    copy->m_view = m_view;
    copy->m_status = m_status;
    copy->m_original = m_original;
    copy->m_pendingCount = m_pendingCount;
    copy->m_filterText = m_filterText;
    if (m_filter)
        copy->m_filter = std::make_unique<FilterExpression>(m_filterText);
    copy->m_filtered = m_filtered;
    copy->m_sortText = m_sortText;
    copy->m_baseTable = m_baseTable;
    copy->m_primaryKey = m_primaryKey;
    copy->m_identityColumns = m_identityColumns;
    // An edit in progress is not copied: the copy browses, and an edited record shows its stored
    // values.
    copy->m_state = isActive() ? DataSetState::Browse : DataSetState::Inactive;
    copy->m_current = m_current;
    copy->m_bof = m_bof;
    copy->m_eof = m_eof;
    if (m_state == DataSetState::Insert) {
        // The record being added is not there yet.
        copy->m_view.erase(copy->m_view.begin() + m_current);
        std::erase(copy->m_rows, m_editRecord);
        copy->m_current = std::min(m_current, int(copy->m_view.size()) - 1);
    }
    return copy;
}

// ---------------------------------------------------------------------------
// Observers

void DataSet::addObserver(DataSetObserver *observer)
{
    // Null and duplicate observers are ignored.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void DataSet::removeObserver(DataSetObserver *observer)
{
    std::erase(m_observers, observer);
}

void DataSet::notifyState()
{
    const DataSetState state = m_state;
    notify([state](DataSetObserver *o) { o->stateChanged(state); });
}

void DataSet::notifyCurrent()
{
    const int row = m_current;
    notify([row](DataSetObserver *o) { o->currentRowChanged(row); });
}

// Calls nest; each needs a matching enableControls.
void DataSet::disableControls()
{
    ++m_disableCount;
}

// Acts only when the count drops from 1 to 0; calls at 0 are ignored. A missed reset takes
// precedence over missed data changes, and either one is followed by the state and the current
// row.
void DataSet::enableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    const bool reset = m_missedReset;
    const bool data = m_missedData;
    m_missedReset = m_missedData = false;
    if (reset) {
        notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);
        notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    } else if (data) {
        notify([](DataSetObserver *o) { o->rowChanged(-1, nullptr); });
    }
    if (reset || data) {
        notifyState();
        notifyCurrent();
    }
}

// Removes every handler registered with `context` from the dataset's events and from the fields
// present now; fields added later are not touched.
void DataSet::detach(const QObject *context)
{
    for (DataSetEvent *event : {&beforeOpen, &afterOpen, &afterScroll, &beforeInsert, &afterInsert, &onNewRecord,
                                &beforeEdit, &beforePost, &afterPost, &beforeCancel, &afterCancel, &beforeDelete,
                                &afterDelete, &onCalcFields})
        event->disconnect(context);
    onPostError.disconnect(context);
    for (const auto &field : m_fields) {
        field->onChange.disconnect(context);
        field->onValidate.disconnect(context);
    }
}

// Counts the store and the vectors' reserved capacity, not their sizes; fields, observers and the
// edit buffer are left out.
std::size_t DataSet::memoryUsage() const
{
    return m_store.bytes() + (m_rows.capacity() + m_view.capacity()) * sizeof(RecordId) + m_status.capacity() * sizeof(Status);
}

} // namespace vestra::db
