#pragma once
#include "platform/db/dataset.h"
#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

namespace vestra::widgets {

// What one column of a DataSetModel shows.
struct DataSetColumn {
    QString fieldName;
    QString caption;       // empty: the field's display label
    QString displayFormat; // empty: the field's display format
    bool readOnly = false;
    // A lookup column: the field holds a key of listDataSet's keyField; the
    // column shows (and offers) its listField.
    QPointer<db::DataSet> listDataSet;
    QString listKeyField;
    QString listField;

    bool isLookup() const { return listDataSet && !listKeyField.isEmpty() && !listField.isEmpty(); }
};

// A table model over the rows of a dataset, read by position straight from
// the dataset (nothing is copied; only the cells asked for are formatted).
// It follows every change of the dataset through DataSetObserver. Editing a
// cell edits the dataset's record at that row (moving the cursor there);
// the record is posted by the caller (the grid posts when the row changes).
//
// The model may show the rows in an order of its own (setViewSort); its
// rows then differ from the dataset's, and dataSetRow/modelRow translate.
class DataSetModel : public QAbstractTableModel, private db::DataSetObserver {
    Q_OBJECT
public:
    // Header data: the field name of a column.
    static constexpr int FieldNameRole = Qt::UserRole + 1;
    // Cell data: the canonical value (Decimal, QDateTime, …) of the field.
    static constexpr int ValueRole = Qt::UserRole + 2;
    // Cell data: the key of a lookup column's value (the stored field value).
    static constexpr int LookupKeyRole = Qt::UserRole + 3;

    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    db::DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(db::DataSet *dataSet);
    // Until columns are set the model shows one column per field, in field
    // order. Called from resetting(), it takes effect in that same reset.
    void setColumns(const QList<DataSetColumn> &columns);
    QList<DataSetColumn> columns() const { return m_columns; }
    const DataSetColumn &columnSpec(int column) const;
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Shows the rows sorted by fields ("cplb,xh", as DataSet::setSort takes
    // them) while the dataset keeps its own order, so code walking the
    // dataset (renumbering lines, say) sees the rows as they stand. The rows
    // are sorted again whenever the dataset resets (opened, requeried,
    // filtered, sorted); a row added meanwhile shows where it was added and
    // a changed row stays in place, so a line being typed never jumps.
    // Empty: the dataset's order.
    void setViewSort(const QString &fields);
    QString viewSort() const { return m_viewSort; }
    // The dataset row a model row shows, and the model row showing a
    // dataset row; -1 outside the rows.
    int dataSetRow(int row) const;
    int modelRow(int dataSetRow) const;

    // The field shown in a column; null when the dataset has no such field.
    db::Field *fieldAt(int column) const;
    int columnOfField(const QString &fieldName) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // A dataset that reads its rows as they are needed gives more when the
    // view scrolls to the end of those read.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

Q_SIGNALS:
    // The dataset's cursor moved (row -1: no current record).
    void cursorMoved(int row);
    void dataSetStateChanged(vestra::db::DataSetState state);
    // Any change of the values shown (sums must be computed again).
    void contentChanged();
    // The dataset was reset (reopened, sorted, filtered) and the model is
    // about to show it: its fields may differ, and columns set now take
    // effect without another reset.
    void resetting();

private:
    // DataSetObserver
    void dataSetAboutToReset() override;
    void dataSetReset() override;
    void rowAboutToBeInserted(int row) override;
    void rowInserted(int row) override;
    void rowAboutToBeRemoved(int row) override;
    void rowRemoved(int row) override;
    void rowsFetched(int first, int last) override;
    void rowChanged(int row, const db::Field *field) override;
    void currentRowChanged(int row) override;
    void stateChanged(db::DataSetState state) override;
    void dataSetDestroyed() override;

    bool isCell(const QModelIndex &index) const;
    void resolveColumns();
    QVariant displayData(int row, int column) const;
    QVariant lookupText(const DataSetColumn &spec, const QVariant &key) const;
    void sortRows();
    void placeRows();
    void finishReset();

    db::DataSet *m_dataSet = nullptr;
    QList<DataSetColumn> m_columns;
    std::vector<int> m_fieldIndexes; // per column, -1 when missing
    bool m_columnsGiven = false;
    bool m_editable = false;
    bool m_resetting = false;
    bool m_notifying = false; // inside endResetModel or an insertion of fetched rows
    int m_rowCount = 0;
    QString m_viewSort;
    std::vector<int> m_order;    // with a view sort: the dataset row of each model row
    std::vector<int> m_position; // and the model row of each dataset row
    int m_insertAt = -1;         // the model row of a row being inserted
    int m_removeAt = -1;         // the model row of a row being removed
};

} // namespace vestra::widgets
