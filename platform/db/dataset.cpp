#include "dataset.h"
#include "connection.h"
#include "filterexpression.h"
#include "rowstream.h"
#include "selectstatement.h"
#include "tablewriter.h"
#include <QPointer>
#include <QSet>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <numeric>
#include <algorithm>

namespace vestra::db {

namespace {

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

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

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

QStringList splitNames(const QString &names)
{
    QStringList result;
    for (const QString &part : names.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            result.append(name);
    }
    return result;
}

QVariantList valuesOf(const QVariant &values, qsizetype count)
{
    if (count > 1 || values.typeId() == QMetaType::QVariantList)
        return values.toList();
    return {values};
}

// A text that is equal for equal values of a type: the key of lookup indexes.
QString keyText(const QVariant &canonical, FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return canonical.toString().toCaseFolded();
    case FieldType::Integer:
    case FieldType::Bool:
    case FieldType::Decimal:
        return QString::number(Decimal::fromVariant(canonical).raw());
    case FieldType::DateTime:
        return canonical.toDateTime().toString(Qt::ISODateWithMs);
    default:
        return Field::textOf(canonical, type);
    }
}

QString notEditing()
{
    return QStringLiteral("数据集不在编辑或新增状态。");
}

} // namespace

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

// ---------------------------------------------------------------------------
// Construction

DataSet::DataSet(Connection *connection, QObject *parent) : QObject(parent), m_connection(connection) {}

DataSet::~DataSet()
{
    const auto observers = m_observers;
    m_observers.clear();
    for (DataSetObserver *observer : observers)
        observer->dataSetDestroyed();
}

void DataSet::setConnection(Connection *connection)
{
    close();
    m_connection = connection;
}

void DataSet::setSql(const QString &sql)
{
    close();
    m_sql = sql;
}

QStringList DataSet::paramNames() const
{
    return SelectStatement::parameterNames(m_sql);
}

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

QVariant DataSet::param(const QString &name) const
{
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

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

void DataSet::resetStore()
{
    std::vector<FieldType> types;
    for (const auto &field : m_fields)
        if (field->m_column >= 0)
            types.push_back(field->m_type);
    m_stream.reset();
    m_store.reset(types);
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

DataSet::RecordId DataSet::newRecord()
{
    m_status.push_back(Status::Unchanged);
    return m_store.append();
}

void DataSet::defineFields(const SelectStatement &statement, const QSqlRecord &record,
                           const QList<ColumnInfo> &catalog)
{
    // SQLite keeps datetimes as text: the columns declared datetime in any
    // table, for results from other tables than the base table.
    std::optional<QSet<QString>> dateTimeColumns;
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

    std::vector<std::unique_ptr<Field>> previous = std::move(m_fields);
    m_fields.clear();
    QStringList origins;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField column = record.field(i);
        const QString name = column.name();
        QString origin = statement.originOf(name, baseColumns);
        if (origins.contains(origin, Qt::CaseInsensitive))
            origin.clear(); // the same column twice: only the first is written
        if (!origin.isEmpty())
            origins.append(origin);

        const ColumnInfo *info = nullptr;
        for (const ColumnInfo &c : catalog)
            if (!origin.isEmpty() && c.name.compare(origin, Qt::CaseInsensitive) == 0)
                info = &c;
        FieldType type = (info ? typeOfCatalog(info->type) : std::nullopt).value_or(typeOfDriver(column.metaType()));
        // A datetime column of a joined table, as it is or under an alias,
        // is a datetime as on the other backends, never its stored text.
        if (!info && type == FieldType::String) {
            const SelectStatement::Item *item = statement.findItem(name);
            if (item && item->plain && declaredDateTime(item->column))
                type = FieldType::DateTime;
        }

        std::unique_ptr<Field> field;
        for (auto &old : previous) {
            if (old && old->m_kind == FieldKind::Data && old->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                field = std::move(old); // keeps its label, visibility, size, handlers
                break;
            }
        }
        if (!field) {
            field.reset(new Field(this, name, type, FieldKind::Data));
            if (type == FieldType::String || type == FieldType::Memo)
                field->m_size = info ? info->length : qMax(0, column.length());
        }
        if (info && (type == FieldType::Decimal || type == FieldType::Integer))
            field->setRangeOfColumn(info->type, info->length, info->scale);
        field->m_type = type;
        field->m_origin = origin;
        m_fields.push_back(std::move(field));
    }
    for (auto &old : previous)
        if (old && old->m_kind != FieldKind::Data)
            m_fields.push_back(std::move(old));
    indexFields();
}

void DataSet::fetchFields()
{
    if (isActive())
        return;
    readRows(true);
}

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

namespace {

// A list read on demand opens with this many rows: more than any screen shows.
constexpr int FirstRows = 200;
// Then reads this many at a time as it is scrolled or searched.
constexpr int MoreRows = 1000;
// Totals of a list with more rows than this unread come from the database.
constexpr int ReadBeforeTotals = 10000;

} // namespace

QVariantMap DataSet::statementParams() const
{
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
    for (const ColumnInfo &column : catalog)
        if (column.type.contains(QLatin1String("identity"), Qt::CaseInsensitive))
            m_identityColumns.append(column.name);

    // A filter or a sort needs every row; so do rows of an open transaction
    // (another session would not see them).
    const bool filtering = m_filtered && ((m_filter && !m_filter->isEmpty()) || onFilterRecord);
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
    defineFields(statement, stream ? stream->query().record() : query.record(), catalog);
    if (fieldsOnly)
        return;
    resetStore();

    m_streamColumns.clear();
    for (const auto &field : m_fields)
        if (field->m_kind == FieldKind::Data)
            m_streamColumns.push_back(field->m_column);
    if (stream) {
        m_stream = std::move(stream);
        readStreamRows(FirstRows);
        return;
    }
    const int count = int(m_streamColumns.size());
    while (query.next()) {
        const RecordId record = newRecord();
        for (int i = 0; i < count; ++i)
            m_store.load(record, m_streamColumns[std::size_t(i)], query.value(i));
    }
    m_store.squeeze();
    m_status.shrink_to_fit();
    m_rows.resize(m_store.recordCount());
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i] = RecordId(i);
    if (hasCalculatedFields())
        for (RecordId record : m_rows)
            calculate(record);
}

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
                m_store.load(record, m_streamColumns[std::size_t(i)], m_stream->query().value(i));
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

DataSet::Totals DataSet::totals(const std::vector<int> &fieldIndexes)
{
    Totals totals;
    totals.sums.resize(fieldIndexes.size());
    // A small rest (a summary's rows) is read rather than run again.
    if (rowsFromDatabase())
        fetchMore(ReadBeforeTotals);
    bool byDatabase = rowsFromDatabase();
    for (int index : fieldIndexes)
        byDatabase = byDatabase && field(index)->m_kind == FieldKind::Data;
    if (byDatabase) {
        const bool sqlite = m_connection->backend() == Backend::SQLite;
        QStringList columns{QStringLiteral("count(*)")};
        for (int index : fieldIndexes) {
            const QString name = QuotedName(field(index)->name());
            // Exact: SQLite adds whole ten-thousandths, PostgreSQL numerics.
            columns << (sqlite ? QStringLiteral("sum(cast(round(%1 * 10000, 0) as integer))").arg(name)
                               : QStringLiteral("cast(sum(%1) as varchar(60))").arg(name));
        }
        QSqlQuery query = m_connection->exec(
            QStringLiteral("select %1 from (%2) vestra_rows").arg(columns.join(QStringLiteral(", ")), m_sql),
            statementParams());
        if (query.next()) {
            totals.count = query.value(0).toLongLong();
            for (std::size_t i = 0; i < fieldIndexes.size(); ++i) {
                const QVariant sum = query.value(int(i) + 1);
                bool ok = true;
                if (sum.isNull())
                    totals.sums[i] = Decimal();
                else if (sqlite)
                    totals.sums[i] = Decimal::fromRaw(sum.toLongLong(&ok));
                else
                    totals.sums[i] = Decimal::fromVariant(sum, &ok);
                if (!ok)
                    totals.sums[i].reset();
            }
        }
        return totals;
    }
    fetchAll();
    totals.count = qint64(m_view.size());
    for (std::size_t i = 0; i < fieldIndexes.size(); ++i) {
        Decimal sum;
        try {
            for (int row = 0; row < int(m_view.size()); ++row) {
                bool ok = false;
                const Decimal value = Decimal::fromVariant(this->value(row, fieldIndexes[i]), &ok);
                if (ok)
                    sum += value;
            }
            totals.sums[i] = sum;
        } catch (const std::exception &) {
            // beyond the range of money: left empty
        }
    }
    return totals;
}

void DataSet::forEachRow(const std::function<void(const std::function<QVariant(int fieldIndex)> &value)> &visit)
{
    if (!rowsFromDatabase()) {
        fetchAll();
        for (int row = 0; row < int(m_view.size()); ++row)
            visit([this, row](int index) { return value(row, index); });
        return;
    }
    QSqlQuery query = m_connection->execForwardOnly(m_sql, statementParams());
    // Each row goes through a small store of its own in place of the
    // dataset's, so that calculated and lookup fields work as usual.
    std::vector<FieldType> types;
    for (const auto &field : m_fields)
        if (field->m_column >= 0)
            types.push_back(field->m_type);
    detail::RecordStore rows;
    rows.reset(types);
    std::swap(m_store, rows);
    struct SwapBack {
        detail::RecordStore &a, &b;
        ~SwapBack() { std::swap(a, b); }
    } swapBack{m_store, rows};
    const int count = int(m_streamColumns.size());
    while (query.next()) {
        if (m_store.recordCount() >= 4096)
            m_store.reset(types);
        const RecordId record = m_store.append();
        for (int i = 0; i < count; ++i)
            m_store.load(record, m_streamColumns[std::size_t(i)], query.value(i));
        calculate(record);
        visit([this, record](int index) { return recordValue(record, *m_fields[std::size_t(index)]); });
    }
    if (query.lastError().isValid())
        throw DatabaseError(QStringLiteral("读取数据时出错：") + query.lastError().text(), m_sql);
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
        row = found >= 0 ? found : std::clamp(oldRow, 0, int(m_view.size()) - 1);
    }
    m_current = row;
    m_bof = row <= 0;
    m_eof = m_view.empty();
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyState();
    notifyCurrent();
    if (fireEvents)
        fire(afterOpen);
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
    if (!m_connection || m_sql.trimmed().isEmpty())
        return;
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

// ---------------------------------------------------------------------------
// Values

QVariant DataSet::recordValue(RecordId record, const Field &field) const
{
    if (field.m_kind == FieldKind::Lookup)
        return lookupFieldValue(field, [&](const Field &key) { return recordValue(record, key); });
    return m_store.value(record, field.m_column);
}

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

QVariant DataSet::fieldOldValue(const Field &field) const
{
    if (field.m_kind == FieldKind::Lookup || m_current < 0 || m_state == DataSetState::Insert)
        return field.m_kind == FieldKind::Lookup ? fieldValue(field) : QVariant();
    const RecordId record = m_view[std::size_t(m_current)];
    if (status(record) == Status::Inserted)
        return {}; // not in the database yet
    return m_store.value(m_original.value(record, record), field.m_column);
}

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
        const bool refusal = dynamic_cast<const DatabaseError *>(&error) || dynamic_cast<const std::overflow_error *>(&error)
                             || dynamic_cast<const std::domain_error *>(&error);
        if (!refusal || !isEditing() || m_current != row || m_buffer.size() != before.size())
            throw; // the handler moved on to another record: nothing to put back
        m_buffer = std::move(before);
        m_modified = modifiedBefore;
        notify([row](DataSetObserver *o) { o->rowChanged(row, nullptr); });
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

bool DataSet::hasCalculatedFields() const
{
    return onCalcFields && std::any_of(m_fields.begin(), m_fields.end(),
                                       [](const auto &field) { return field->m_kind == FieldKind::Calculated; });
}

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
    if (!isEditing())
        return;
    notify([](DataSetObserver *o) { o->aboutToPost(); }, Notify::Always);
    if (m_modified)
        post();
    else
        cancel();
}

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

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    moveTo(m_view.empty() ? -1 : 0, true, false);
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    moveTo(int(m_view.size()) - 1, false, true);
}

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

void DataSet::setCurrentRow(int row)
{
    checkActive();
    checkBrowseMode();
    fetchUpTo(row + 1);
    if (m_view.empty())
        return;
    moveTo(std::clamp(row, 0, int(m_view.size()) - 1), false, false);
}

int DataSet::rowOf(RecordId record) const
{
    const auto it = std::find(m_view.begin(), m_view.end(), record);
    return it == m_view.end() ? -1 : int(it - m_view.begin());
}

// ---------------------------------------------------------------------------
// Editing

void DataSet::append()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    fire(beforeInsert);
    const RecordId record = newRecord();
    m_rows.push_back(record);
    startInsert(record, int(m_view.size()));
}

void DataSet::insert()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    fire(beforeInsert);
    const int row = std::max(m_current, 0);
    const RecordId record = newRecord();
    if (row < int(m_view.size()))
        m_rows.insert(std::find(m_rows.begin(), m_rows.end(), m_view[std::size_t(row)]), record);
    else
        m_rows.push_back(record);
    startInsert(record, row);
}

void DataSet::startInsert(RecordId record, int row)
{
    notify([row](DataSetObserver *o) { o->rowAboutToBeInserted(row); }, Notify::Reset);
    m_view.insert(m_view.begin() + row, record);
    m_editRecord = record;
    m_buffer.assign(std::size_t(m_store.columnCount()), QVariant());
    m_modified = false;
    m_state = DataSetState::Insert;
    m_current = row;
    m_bof = m_eof = false;
    bumpVersion();
    notify([row](DataSetObserver *o) { o->rowInserted(row); }, Notify::Reset);
    notifyState();
    notifyCurrent();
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
    if (isEditing())
        return;
    if (m_view.empty()) {
        insert();
        return;
    }
    fire(beforeEdit);
    m_editRecord = m_view[std::size_t(m_current)];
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
    for (const auto &field : m_fields) {
        if (field->m_kind == FieldKind::Data && field->m_required && isNull(m_buffer[std::size_t(field->m_column)]))
            throw DatabaseError(QStringLiteral("字段“%1”必须有值。").arg(field->displayLabel()));
    }
    writeCurrent();
    if (!isEditing())
        return; // the post-error handler posted the record itself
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
    const int row = m_current;
    finishEdit();
    notify([row](DataSetObserver *o) { o->rowChanged(row, nullptr); });
    notifyState();
    fire(afterPost);
}

bool DataSet::isWritable() const
{
    return m_connection && !m_sql.trimmed().isEmpty();
}

void DataSet::writeCurrent()
{
    if (m_lockMode == LockMode::Batch || !isWritable())
        return;
    for (;;) {
        try {
            if (m_state == DataSetState::Insert) {
                int generated = -1;
                const QVariant key = writer().insertRow(bufferWriteValues(), &generated);
                if (generated >= 0 && key.isValid()) {
                    const Field &keyField = *m_fields[std::size_t(m_writeFields[std::size_t(generated)])];
                    m_buffer[std::size_t(keyField.m_column)] = Field::convert(key, keyField.m_type);
                }
            } else {
                writer().updateRow(writeValues(m_editRecord), bufferWriteValues());
            }
            return;
        } catch (const DatabaseError &error) {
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
        if (m_state == DataSetState::Insert) {
            setStatus(record, Status::Inserted);
        } else if (status(record) == Status::Unchanged) {
            const RecordId original = newRecord();
            m_store.copyValues(record, original);
            m_original.insert(record, original);
            setStatus(record, Status::Modified);
        }
    }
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
    const bool inserting = m_state == DataSetState::Insert;
    const int row = m_current;
    const RecordId record = m_editRecord;
    finishEdit();
    if (inserting) {
        notify([row](DataSetObserver *o) { o->rowAboutToBeRemoved(row); }, Notify::Reset);
        m_view.erase(m_view.begin() + row);
        m_rows.erase(std::find(m_rows.begin(), m_rows.end(), record));
        m_current = std::min(row, int(m_view.size()) - 1);
        m_bof = m_eof = m_view.empty();
        bumpVersion();
        notify([row](DataSetObserver *o) { o->rowRemoved(row); }, Notify::Reset);
    } else {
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
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (m_view.empty())
        throw DatabaseError(QStringLiteral("没有可以删除的记录。"));
    fire(beforeDelete);
    const int row = m_current;
    const RecordId record = m_view[std::size_t(row)];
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

    const bool wasEditing = isEditing();
    finishEdit();
    notify([row](DataSetObserver *o) { o->rowAboutToBeRemoved(row); }, Notify::Reset);
    m_view.erase(m_view.begin() + row);
    if (m_lockMode == LockMode::Batch && status(record) != Status::Inserted) {
        setStatus(record, Status::Deleted); // written by updateBatch
    } else {
        setStatus(record, Status::Unchanged);
        m_rows.erase(std::find(m_rows.begin(), m_rows.end(), record));
    }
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

// ---------------------------------------------------------------------------
// Write-back

detail::TableWriter &DataSet::writer()
{
    if (m_writer)
        return *m_writer;
    if (m_baseTable.isEmpty())
        throw DatabaseError(QStringLiteral("查询语句中没有可以写入的表：") + m_sql);
    // The key must be complete among the written columns; otherwise every column names the row.
    const bool keyComplete = !keyFieldNames().isEmpty();
    std::vector<detail::TableWriter::Column> columns;
    m_writeFields.clear();
    for (const auto &field : m_fields) {
        if (field->m_kind != FieldKind::Data || field->m_origin.isEmpty())
            continue;
        detail::TableWriter::Column column;
        column.name = field->m_origin;
        column.type = field->m_type;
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

QVariantList DataSet::writeValues(RecordId record) const
{
    QVariantList values;
    for (int index : m_writeFields)
        values.append(m_store.value(record, m_fields[std::size_t(index)]->m_column));
    return values;
}

QVariantList DataSet::bufferWriteValues() const
{
    QVariantList values;
    for (int index : m_writeFields)
        values.append(m_buffer[std::size_t(m_fields[std::size_t(index)]->m_column)]);
    return values;
}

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
    if (m_lockMode != LockMode::Batch || m_pendingCount == 0)
        return;
    std::vector<std::pair<RecordId, QVariant>> generatedKeys;
    int generatedField = -1;
    std::optional<Transaction> transaction;
    if (isWritable()) {
        writer(); // before the transaction: a statement without a table fails cleanly
        transaction.emplace(*m_connection);
        // Deletes first, so a new line may take the key of a deleted one.
        for (RecordId record : m_rows)
            if (status(record) == Status::Deleted)
                writer().deleteRow(writeValues(m_original.value(record, record)));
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
    std::erase_if(m_rows, [this](RecordId record) { return status(record) == Status::Deleted; });
    for (RecordId record : m_rows)
        setStatus(record, Status::Unchanged);
    for (const auto &[index, record] : entry.deleted)
        setStatus(record, Status::Unchanged);
    m_original.clear();
    m_pendingCount = 0;
    if (!generatedKeys.empty()) {
        const Field &keyField = *m_fields[std::size_t(generatedField)];
        entry.keyColumn = keyField.m_column;
        for (const auto &[record, key] : generatedKeys) {
            entry.keys.emplace_back(record, m_store.value(record, keyField.m_column));
            m_store.setValue(record, keyField.m_column, Field::convert(key, keyField.m_type));
        }
        notify([](DataSetObserver *o) { o->rowChanged(-1, nullptr); });
    }
    bumpVersion();
    if (transaction) {
        journal(std::move(entry));
        transaction->commit(); // a failed commit brings the changes back through the journal
    }
}

// ---------------------------------------------------------------------------
// Units of work

bool DataSet::journaling() const
{
    return m_lockMode == LockMode::Optimistic && isWritable() && m_connection->inTransaction();
}

void DataSet::journal(JournalEntry entry)
{
    if (!m_connection || !m_connection->inTransaction())
        return; // written for good
    const quint64 unit = m_connection->unitId();
    if (std::find(m_journalUnits.begin(), m_journalUnits.end(), unit) == m_journalUnits.end()) {
        m_journalUnits.push_back(unit);
        QPointer<DataSet> self(this);
        const quint64 generation = m_journalGeneration;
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
    if (mark >= m_journal.size())
        return;
    if (!m_connection || !m_connection->inTransaction())
        m_journalUnits.clear();
    // A record being edited now would lose its place among restored rows.
    const bool wasBrowsing = !isEditing();
    if (!wasBrowsing)
        cancel();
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
    while (m_journal.size() > mark) {
        JournalEntry entry = std::move(m_journal.back());
        m_journal.pop_back();
        const bool isNewest = std::exchange(newest, false);
        switch (entry.kind) {
        case JournalEntry::Kind::Post:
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
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(std::min(entry.position, m_rows.size())), entry.record);
            setStatus(entry.record, Status::Unchanged);
            break;
        case JournalEntry::Kind::Batch:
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
            if (reopen->before)
                m_store.copyValues(*reopen->before, m_editRecord);
            m_state = DataSetState::Edit;
        }
        m_modified = true;
    }
    bumpVersion();
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyState();
    notifyCurrent();
}

void DataSet::cancelBatch()
{
    checkActive();
    if (isEditing())
        cancel();
    if (m_pendingCount == 0)
        return;
    const RecordId current = m_current >= 0 ? m_view[std::size_t(m_current)] : RecordId(0);
    const bool hadCurrent = m_current >= 0;
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);
    for (RecordId record : m_rows)
        if (status(record) == Status::Modified)
            m_store.copyValues(m_original.value(record), record);
    std::erase_if(m_rows, [this](RecordId record) { return status(record) == Status::Inserted; });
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

// ---------------------------------------------------------------------------
// Filter and sort

std::optional<FilterExpression::FieldRef> DataSet::resolveField(const QString &name) const
{
    const Field *field = findField(name);
    if (!field && name.contains(u'.'))
        field = findField(name.section(u'.', -1));
    if (!field)
        return std::nullopt;
    return FilterExpression::FieldRef{field->m_index, field->m_type};
}

bool DataSet::passesFilter(RecordId record)
{
    Scoped<std::optional<RecordId>> context(m_context, record);
    if (m_filter && !m_filter->matches([&](int index) { return recordValue(record, *m_fields[std::size_t(index)]); }))
        return false;
    return !onFilterRecord || onFilterRecord(*this);
}

void DataSet::rebuildView()
{
    m_view.clear();
    const bool filtering = m_filtered && ((m_filter && !m_filter->isEmpty()) || onFilterRecord);
    if (filtering && m_filter)
        m_filter->bind([this](const QString &name) { return resolveField(name); });
    const auto sortKeys = sortKeysOf(m_sortText);
    m_view.reserve(m_rows.size());
    for (RecordId record : m_rows) {
        if (status(record) == Status::Deleted || (filtering && !passesFilter(record)))
            continue;
        m_view.push_back(record);
    }
    if (!sortKeys.empty())
        std::stable_sort(m_view.begin(), m_view.end(), [&](RecordId a, RecordId b) { return sortsBefore(a, b, sortKeys); });
    bumpVersion();
}

bool DataSet::sortsBefore(RecordId a, RecordId b, const std::vector<std::pair<int, bool>> &keys) const
{
    for (const auto &[index, descending] : keys) {
        const Field &field = *m_fields[std::size_t(index)];
        int order;
        if (field.m_column >= 0) {
            order = m_store.compare(a, b, field.m_column);
        } else {
            order = Field::textOf(recordValue(a, field), field.m_type)
                        .compare(Field::textOf(recordValue(b, field), field.m_type), Qt::CaseInsensitive);
        }
        if (order != 0)
            return descending ? order > 0 : order < 0;
    }
    return false;
}

std::vector<int> DataSet::sortedRows(const QString &fields) const
{
    const_cast<DataSet *>(this)->fetchAll();
    std::vector<int> rows(m_view.size());
    std::iota(rows.begin(), rows.end(), 0);
    if (!isActive())
        return rows;
    const auto keys = sortKeysOf(fields);
    if (!keys.empty())
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return sortsBefore(m_view[std::size_t(a)], m_view[std::size_t(b)], keys);
        });
    return rows;
}

std::vector<std::pair<int, bool>> DataSet::sortKeysOf(const QString &text) const
{
    std::vector<std::pair<int, bool>> keys;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList words = part.simplified().split(u' ');
        if (words.isEmpty() || words.front().isEmpty())
            continue;
        const Field *field = findField(words.front());
        if (!field)
            throw DatabaseError(QStringLiteral("排序字段 %1 不存在。").arg(words.front()));
        const bool descending = words.size() > 1 && words[1].compare(u"desc", Qt::CaseInsensitive) == 0;
        keys.emplace_back(field->m_index, descending);
    }
    return keys;
}

void DataSet::applyView()
{
    if (!isActive())
        return;
    checkBrowseMode();
    fetchAll();
    // Check names before telling anyone: a bad filter or sort leaves the rows as they are.
    if (m_filtered && m_filter)
        m_filter->bind([this](const QString &name) { return resolveField(name); });
    sortKeysOf(m_sortText);
    notify([](DataSetObserver *o) { o->dataSetAboutToReset(); }, Notify::Reset);
    rebuildView();
    m_current = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    notify([](DataSetObserver *o) { o->dataSetReset(); }, Notify::Reset);
    notifyCurrent();
    fire(afterScroll);
}

void DataSet::setFilter(const QString &expression)
{
    auto parsed = std::make_unique<FilterExpression>(expression);
    if (m_filtered && isActive())
        parsed->bind([this](const QString &name) { return resolveField(name); });
    m_filter = std::move(parsed);
    m_filterText = expression;
    if (m_filtered)
        applyView();
}

void DataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    try {
        applyView();
    } catch (...) {
        m_filtered = !filtered;
        throw;
    }
}

void DataSet::setSort(const QString &fields)
{
    if (isActive())
        sortKeysOf(fields);
    m_sortText = fields;
    applyView();
}

// ---------------------------------------------------------------------------
// Searching

std::vector<int> DataSet::fieldIndexes(const QString &names) const
{
    std::vector<int> indexes;
    for (const QString &name : splitNames(names))
        indexes.push_back(fieldByName(name)->index());
    return indexes;
}

int DataSet::findRow(const std::vector<int> &fields, const QVariantList &values, LocateOptions options, int from) const
{
    if (fields.empty() || values.size() != qsizetype(fields.size()))
        return -1;
    const bool caseInsensitive = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    std::vector<QVariant> wanted;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        try {
            wanted.push_back(Field::convert(values[qsizetype(i)], field(fields[i])->type()));
        } catch (const DatabaseError &) {
            return -1; // a value the field cannot hold matches no row
        }
    }
    for (int row = from; row < int(m_view.size()); ++row) {
        bool match = true;
        for (std::size_t i = 0; i < fields.size() && match; ++i) {
            const Field &f = *field(fields[i]);
            const QVariant have = value(row, fields[i]);
            if (isNull(wanted[i]) || isNull(have)) {
                match = isNull(wanted[i]) && isNull(have);
            } else if (f.m_type == FieldType::String || f.m_type == FieldType::Memo || f.m_type == FieldType::Other) {
                const QString text = Field::textOf(have, f.m_type);
                const QString key = Field::textOf(wanted[i], f.m_type);
                const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = partial ? text.startsWith(key, cs) : text.compare(key, cs) == 0;
            } else {
                match = keyText(have, f.m_type) == keyText(wanted[i], f.m_type);
            }
        }
        if (match)
            return row;
    }
    return -1;
}

// As findRow, reading further rows until one matches or none are left.
int DataSet::findRowFetching(const std::vector<int> &fields, const QVariantList &values, LocateOptions options)
{
    int from = 0;
    for (;;) {
        const int row = findRow(fields, values, options, from);
        if (row >= 0 || !m_stream)
            return row;
        from = int(m_view.size());
        fetchMore(MoreRows);
    }
}

bool DataSet::locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const std::vector<int> indexes = fieldIndexes(fields);
    const int row = findRowFetching(indexes, valuesOf(values, qsizetype(indexes.size())), options);
    if (row < 0)
        return false;
    moveTo(row, false, false);
    return true;
}

QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const
{
    if (!isActive())
        return {};
    const_cast<DataSet *>(this)->fetchAll();
    const std::vector<int> keys = fieldIndexes(keyFields);
    const QVariantList values = valuesOf(keyValues, qsizetype(keys.size()));
    if (values.size() != qsizetype(keys.size()))
        return {};

    QString wanted;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        QVariant v;
        try {
            v = Field::convert(values[qsizetype(i)], field(keys[i])->type());
        } catch (const DatabaseError &) {
            return {};
        }
        if (isNull(v))
            return {};
        wanted += keyText(v, field(keys[i])->type()) + QChar(0x1F);
    }

    // One index per key-field list, rebuilt after any change of the rows.
    LookupIndex &index = m_lookupIndexes[keyFields.toLower()];
    if (index.version != m_version) {
        index.rows.clear();
        index.rows.reserve(qsizetype(m_view.size()));
        for (RecordId record : m_view) {
            QString key;
            bool complete = true;
            for (int k : keys) {
                const QVariant v = recordValue(record, *field(k));
                complete = complete && !isNull(v);
                key += keyText(v, field(k)->type()) + QChar(0x1F);
            }
            if (complete && !index.rows.contains(key))
                index.rows.insert(key, record);
        }
        index.version = m_version;
    }
    const auto found = index.rows.constFind(wanted);
    if (found == index.rows.constEnd())
        return {};
    const std::vector<int> results = fieldIndexes(resultFields);
    if (results.size() == 1)
        return recordValue(*found, *field(results.front()));
    QVariantList list;
    for (int r : results)
        list.append(recordValue(*found, *field(r)));
    return list;
}

Bookmark DataSet::bookmark() const
{
    if (m_current < 0)
        return {};
    return Bookmark{m_view[std::size_t(m_current)]};
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    return bookmark.isValid() && rowOf(bookmark.record) >= 0;
}

bool DataSet::gotoBookmark(Bookmark bookmark)
{
    checkActive();
    checkBrowseMode();
    const int row = bookmark.isValid() ? rowOf(bookmark.record) : -1;
    if (row < 0)
        return false;
    moveTo(row, false, false);
    return true;
}

// ---------------------------------------------------------------------------
// Clone

std::unique_ptr<DataSet> DataSet::clone(QObject *parent) const
{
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
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void DataSet::removeObserver(DataSetObserver *observer)
{
    std::erase(m_observers, observer);
}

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

void DataSet::disableControls()
{
    ++m_disableCount;
}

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

std::size_t DataSet::memoryUsage() const
{
    return m_store.bytes() + (m_rows.capacity() + m_view.capacity()) * sizeof(RecordId) + m_status.capacity() * sizeof(Status);
}

} // namespace vestra::db
