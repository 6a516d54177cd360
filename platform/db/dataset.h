#pragma once
#include "connection.h"
#include "errors.h"
#include "field.h"
#include "filterexpression.h"
#include "recordstore.h"
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlRecord;

namespace vestra::db {

class Connection;
class SelectStatement;
namespace detail {
class RowStream;
class TableWriter;
}

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class LockMode {
    Optimistic, // post and delete write at once
    Batch,      // changes stay in the client until updateBatch
};

enum class PostErrorAction { Fail, Abort, Retry };

enum class LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// A position in a dataset that survives filtering, sorting and edits of
// other rows (not a requery).
struct Bookmark {
    std::uint32_t record = 0xFFFFFFFFu;
    bool isValid() const { return record != 0xFFFFFFFFu; }
    friend bool operator==(Bookmark a, Bookmark b) = default;
};

class Field;

// Told about every change a view of the rows must follow (a grid model, a
// DataSource). Rows are positions in the dataset's visible, filtered and
// sorted order. The about-to calls come before the change, the others after.
class DataSetObserver {
public:
    virtual ~DataSetObserver() = default;
    virtual void dataSetAboutToReset() {}
    virtual void dataSetReset() {}
    virtual void rowAboutToBeInserted(int row) { (void)row; }
    virtual void rowInserted(int row) { (void)row; }
    virtual void rowAboutToBeRemoved(int row) { (void)row; }
    virtual void rowRemoved(int row) { (void)row; }
    // field is null when the whole row changed; row -1 means every row.
    virtual void rowChanged(int row, const Field *field) { (void)row; (void)field; }
    // Rows first … last were read from the database and added at the end
    // (a dataset that reads its rows as they are needed).
    virtual void rowsFetched(int first, int last) { (void)first; (void)last; }
    virtual void currentRowChanged(int row) { (void)row; }
    virtual void stateChanged(DataSetState state) { (void)state; }
    // Before a post: bound controls write what is typed but not yet stored.
    virtual void aboutToPost() {}
    virtual void dataSetDestroyed() {}
};

// The client-side dataset every window works on: the rows of a select
// statement held in memory, browsed, filtered, sorted, edited and written
// back to the statement's base table.
//
// Writes go to the table of the statement's main FROM (the first one
// outside brackets and quotes), keyed by its primary key (all written
// columns when it has none); the rows of a union are not written. Only plain columns of that
// table are written, through their aliases; expressions, columns of other
// tables, lookup and calculated fields never are. A write that touches no
// row throws ConflictError. Before-events may throw Abort: the operation is
// then cancelled, nothing changes, and Abort goes on to the caller (the
// application ends the action silently).
//
// Without a connection (or statement) a dataset is a client-only table:
// define fields with addField and call createDataSet.
class DataSet : public QObject {
    Q_OBJECT

public:
    explicit DataSet(Connection *connection = nullptr, QObject *parent = nullptr);
    ~DataSet() override;

    // --- Statement
    Connection *connection() const { return m_connection; }
    void setConnection(Connection *connection);
    QString sql() const { return m_sql; }
    void setSql(const QString &sql); // closes the dataset
    // The statement's `:name` parameters, in order of first use.
    QStringList paramNames() const;
    // Values for the parameters; a parameter without one is NULL.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    QVariantMap params() const { return m_params; }
    LockMode lockMode() const { return m_lockMode; }
    void setLockMode(LockMode mode); // refuses while changes are pending

    // --- Opening
    void open();
    void close();
    bool isActive() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    DataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == DataSetState::Edit || m_state == DataSetState::Insert; }
    // Reads the statement again with the open events; the current record
    // stays current when it is still there (by key), otherwise the position.
    // Pending batch changes are dropped.
    void requery();
    // As requery, without the open events.
    void refresh();
    // Client-only datasets: opens empty with the fields defined by addField.
    void createDataSet();
    // Creates the fields from the statement without reading rows, so that
    // captions can be applied to a closed dataset.
    void fetchFields();

    // --- Reading rows as they are needed (browse lists)
    // When set (before open), open reads only the first rows and leaves the
    // statement open; more are read as a grid scrolls (fetchMore) or as an
    // operation needs them. Whatever needs every row reads the rest first:
    // recordCount, last, locate (as far as the first match), lookup, filter,
    // sort, clone, append and insert; a statement that writes on the same
    // SQLite connection has the rest read before it runs. Footer sums and
    // exports of a list not read to its end come from the database (totals,
    // forEachRow). A filter or sort set before open, or an open transaction,
    // makes open read every row as usual.
    void setReadOnDemand(bool onDemand) { m_readOnDemand = onDemand; }
    bool readsOnDemand() const { return m_readOnDemand; }
    // Rows are still unread in the database.
    bool canFetchMore() const { return m_stream != nullptr; }
    // Reads up to `rows` more rows (observers hear rowsFetched).
    void fetchMore(int rows = 1000);
    // Reads every remaining row.
    void fetchAll();
    // The rows read so far (visible ones): what a grid shows without reading further.
    int fetchedCount() const { return int(m_view.size()); }

    // The row count and the sums of numeric fields over every visible row,
    // as the grid's footer shows them. When more than 10,000 rows are still
    // unread and nothing is changed in the client, the database computes
    // them over the statement; otherwise the rows are read and summed here.
    // A sum beyond the range of money is empty.
    struct Totals {
        qint64 count = 0;
        std::vector<std::optional<Decimal>> sums;
    };
    Totals totals(const std::vector<int> &fieldIndexes);
    // The statement behind totals() when the database computes them, so that
    // another connection can run it (readTotals) while the window goes on;
    // none when the rows are summed here.
    struct TotalsStatement {
        QString sql;
        QVariantMap params;
        std::size_t sums = 0;
    };
    std::optional<TotalsStatement> totalsStatement(const std::vector<int> &fieldIndexes);
    static Totals readTotals(Connection &connection, const TotalsStatement &statement);
    // Visits every visible row in order with a function giving its values by
    // field index. Rows still unread come from the statement run once more
    // and are passed on without being kept (exporting a large list); the
    // visitor must not change the dataset.
    void forEachRow(const std::function<void(const std::function<QVariant(int fieldIndex)> &value)> &visit);

    // --- Fields (kept after close, with their properties)
    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int index) const { return m_fields.at(std::size_t(index)).get(); }
    Field *findField(const QString &name) const; // null when none
    Field *fieldByName(const QString &name) const; // throws DatabaseError when none
    QList<Field *> fields() const;
    // A data field of a client-only dataset (before createDataSet).
    Field *addField(const QString &name, FieldType type, int size = 0);
    // keyFields / lookupKeyFields are field names separated by ';'.
    Field *addLookupField(const QString &name, const QString &keyFields, DataSet *lookupDataSet,
                          const QString &lookupKeyFields, const QString &resultField);
    Field *addCalculatedField(const QString &name, FieldType type, int size = 0);

    // --- Navigation
    // Every row: a dataset reading on demand reads the rest first.
    int recordCount() const;
    bool isEmpty() const { return m_view.empty(); }
    // 1-based number of the current record, 0 when there is none.
    int recNo() const { return m_current + 1; }
    void setRecNo(int recNo) { setCurrentRow(recNo - 1); }
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);

    // --- Row access by position (for models); values are canonical.
    QVariant value(int row, int fieldIndex) const;
    QString displayText(int row, int fieldIndex) const;

    // --- Editing
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    // A field of the record being edited was changed (the defaults set by
    // onNewRecord do not count).
    bool isModified() const { return m_modified; }

    // --- Searching
    // fields: names separated by ';'; values: one per field (a QVariantList for several).
    bool locate(const QString &fields, const QVariant &values, LocateOptions options = {});
    // The value(s) of resultFields in the first row whose key fields equal the values,
    // without moving; invalid when there is none. Several result fields give a QVariantList.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const;
    Bookmark bookmark() const;
    // The bookmark of the record at a row, without moving (invalid outside the rows).
    Bookmark bookmarkAt(int row) const
    {
        return row >= 0 && row < recordCount() ? Bookmark{m_view[std::size_t(row)]} : Bookmark{};
    }
    bool bookmarkValid(Bookmark bookmark) const;
    // Returns false (and stays) when the record is no longer there.
    bool gotoBookmark(Bookmark bookmark);

    // --- Filter and sort (client side)
    QString filter() const { return m_filterText; }
    void setFilter(const QString &expression); // throws DatabaseError for bad syntax
    bool isFiltered() const { return m_filtered; }
    void setFiltered(bool filtered);
    // Also decides, when filtered, for each record made current during the call.
    std::function<bool(DataSet &)> onFilterRecord;
    // "item, cmdh desc"; empty for the statement's order.
    QString sort() const { return m_sortText; }
    void setSort(const QString &fields);
    // The rows (0 … recordCount() - 1) in the order such a sort gives, equal
    // rows in their present order; the dataset itself keeps its order (a
    // grid may show the rows sorted while code walks them as they stand).
    std::vector<int> sortedRows(const QString &fields) const;

    // --- Batch updates
    bool hasPendingChanges() const { return m_pendingCount > 0; }
    int pendingChangeCount() const { return m_pendingCount; }
    // Writes every pending change in one unit of work (a savepoint inside the
    // caller's). On failure nothing is marked written and the changes stay
    // pending.
    void updateBatch();
    void cancelBatch();

    // --- Clone: an independent copy of the rows, fields and position.
    std::unique_ptr<DataSet> clone(QObject *parent = nullptr) const;

    // --- Observers and controls
    void addObserver(DataSetObserver *observer);
    void removeObserver(DataSetObserver *observer);
    // Nested; while disabled observers hear nothing, and are brought up to
    // date once when the last enableControls comes.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- Events
    // Several listeners each; connect(context, handler) with the object the
    // handler belongs to, so it is dropped with that object (see Event).
    using DataSetEvent = Event<DataSet &>;
    DataSetEvent beforeOpen, afterOpen, afterScroll;
    DataSetEvent beforeInsert, afterInsert, onNewRecord;
    DataSetEvent beforeEdit;
    DataSetEvent beforePost, afterPost;
    DataSetEvent beforeCancel, afterCancel;
    DataSetEvent beforeDelete, afterDelete;
    // Called for every record with the calculated fields writable.
    DataSetEvent onCalcFields;
    // A failed write while posting: set the action to Retry, Abort (silent)
    // or leave Fail (the error goes on to the caller).
    Event<DataSet &, const DatabaseError &, PostErrorAction &> onPostError;
    // Drops every listener of the context from the events of the dataset and
    // of its fields: a window calls it for its datasets as it is torn down.
    void detach(const QObject *context);

    // Heap bytes held by the rows (for benchmarks).
    std::size_t memoryUsage() const;

private:
    friend class Field;
    using RecordId = detail::RecordStore::RecordId;
    enum class Status : std::uint8_t { Unchanged, Modified, Inserted, Deleted };
    enum class Notify { Data, Reset, Always };

    // Fields and rows.
    void indexFields();
    void resetStore();
    RecordId newRecord();
    void defineFields(const SelectStatement &statement, const QSqlRecord &record, const QList<ColumnInfo> &catalog);
    QVariantMap statementParams() const;
    void readRows(bool fieldsOnly);
    int readStreamRows(int limit);
    // Empties the store with a column for each data field; on SQLite its
    // computed integer columns may widen to decimals. Loads one value: a
    // column that widened makes its field a decimal.
    void resetColumns(detail::RecordStore &store) const;
    void loadValue(RecordId record, int column, const QVariant &value);
    void fetchUpTo(int rows);
    bool rowsFromDatabase() const;
    void load(bool fireEvents, bool keepPosition);
    QStringList keyFieldNames() const;
    void checkActive() const;

    // Values (Field reads and writes through these).
    QVariant fieldValue(const Field &field) const;
    void setFieldValue(Field &field, const QVariant &value);
    QVariant fieldOldValue(const Field &field) const;
    QVariant recordValue(RecordId record, const Field &field) const;
    QVariant lookupFieldValue(const Field &field, const std::function<QVariant(const Field &)> &keyValue) const;
    bool hasCalculatedFields() const;
    void calculate(RecordId record);
    void calculateBuffer();

    // Navigation and editing.
    void checkBrowseMode();
    void moveTo(int row, bool bof, bool eof);
    int rowOf(RecordId record) const;
    void startInsert(RecordId record, int row);
    void finishEdit();
    void storeBuffer(RecordId record);

    // Units of work: what was written inside an open unit counts as stored
    // only when the outermost unit commits; when the unit rolls back the
    // changes become pending again (batch) or the record returns to its
    // editing state (optimistic).
    struct JournalEntry;
    void journal(JournalEntry entry);
    void undoJournal(std::size_t mark);
    bool journaling() const;

    // Write-back.
    bool isWritable() const;
    void writeCurrent();
    detail::TableWriter &writer();
    QVariantList writeValues(RecordId record) const;
    QVariantList bufferWriteValues() const;
    void setStatus(RecordId record, Status status);
    Status status(RecordId record) const { return m_status[record]; }

    // View: filter and sort.
    std::optional<FilterExpression::FieldRef> resolveField(const QString &name) const;
    bool passesFilter(RecordId record);
    void rebuildView();
    std::vector<std::pair<int, bool>> sortKeysOf(const QString &text) const;
    bool sortsBefore(RecordId a, RecordId b, const std::vector<std::pair<int, bool>> &keys) const;
    void applyView();
    std::vector<int> fieldIndexes(const QString &names) const;
    int findRow(const std::vector<int> &fields, const QVariantList &values, LocateOptions options, int from = 0) const;
    int findRowFetching(const std::vector<int> &fields, const QVariantList &values, LocateOptions options);
    void bumpVersion() { ++m_version; }

    // Notifications (held back while controls are disabled).
    template <typename F> void notify(F call, Notify kind = Notify::Data);
    void notifyState();
    void notifyCurrent();
    void fire(const DataSetEvent &event) { event(*this); }

    Connection *m_connection = nullptr;
    QString m_sql;
    QVariantMap m_params;
    LockMode m_lockMode = LockMode::Optimistic;
    DataSetState m_state = DataSetState::Inactive;

    std::vector<std::unique_ptr<Field>> m_fields;
    detail::RecordStore m_store;
    bool m_readOnDemand = false;
    std::unique_ptr<detail::RowStream> m_stream; // the open statement still giving rows
    std::vector<int> m_streamColumns;            // the store column of each result column
    std::vector<RecordId> m_rows;   // every record in the statement's order (batch deletes included)
    std::vector<RecordId> m_view;   // the visible records: filtered, sorted
    std::vector<Status> m_status;   // by record id
    QHash<RecordId, RecordId> m_original; // batch: values as read, of modified records
    int m_pendingCount = 0;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;

    std::vector<QVariant> m_buffer; // by store column, while editing
    RecordId m_editRecord = 0;
    bool m_modified = false;
    std::optional<RecordId> m_context; // the record filters and calculations see
    bool m_calculating = false;

    QString m_filterText;
    std::unique_ptr<FilterExpression> m_filter;
    bool m_filtered = false;
    QString m_sortText;

    // Write-back.
    QString m_baseTable;
    QStringList m_primaryKey;
    QStringList m_identityColumns;
    std::unique_ptr<detail::TableWriter> m_writer;
    std::vector<int> m_writeFields; // field index of each column of m_writer

    std::vector<JournalEntry> m_journal;  // writes inside open units, oldest first
    std::vector<quint64> m_journalUnits;  // units whose hooks know this dataset
    quint64 m_journalGeneration = 0;      // changes when the rows are read anew

    std::vector<DataSetObserver *> m_observers;
    int m_disableCount = 0;
    bool m_missedReset = false;
    bool m_missedData = false;

    quint64 m_version = 0;
    struct LookupIndex {
        quint64 version = ~quint64(0);
        QHash<QString, RecordId> rows;
    };
    mutable QHash<QString, LookupIndex> m_lookupIndexes;
};

} // namespace vestra::db

Q_DECLARE_OPERATORS_FOR_FLAGS(vestra::db::LocateOptions)
