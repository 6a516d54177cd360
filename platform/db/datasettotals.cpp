// Footer sums and exports over every visible row, computed by the database
// for the rows of a large list not read yet.
#include "datasetinternal.h"
#include "rowstream.h"
#include <QSqlError>
#include <QSqlQuery>

namespace vestra::db {

using detail::isNull;
using detail::ReadBeforeTotals;

// Produces the row count and per-field sums for a dataset's visible rows, and hands rows one at a
// time to a visitor. When the remaining rows still sit in the database and every requested field
// is a Data field, totalsStatement wraps the dataset's SQL in an aggregate select, and readTotals
// runs that select on the connection it is given. Otherwise totals loads every row and adds the
// values on the client. forEachRow streams the SQL through a temporary record store that is
// swapped in for the dataset's own store. This lets calculated values work during the stream
// without disturbing the loaded rows.
std::optional<DataSet::TotalsStatement> DataSet::totalsStatement(const std::vector<int> &fieldIndexes)
{
    // A small rest (a summary's rows) is read rather than run again.
    if (rowsFromDatabase())
        fetchMore(ReadBeforeTotals);
    // This is checked again because the fetch above may have read the last rows, and then the sums
    // are computed on the client instead.
    bool byDatabase = rowsFromDatabase();
    // A single field whose kind is not Data has no column to sum in SQL, so it sends the whole
    // request to the client-side path.
    for (int index : fieldIndexes)
        byDatabase = byDatabase && field(index)->m_kind == FieldKind::Data;
    if (!byDatabase)
        return std::nullopt;
    const bool sqlite = m_connection->backend() == Backend::SQLite;
    QStringList columns{QStringLiteral("count(*)")};
    for (int index : fieldIndexes) {
        const QString name = QuotedName(field(index)->name());
        // Exact: SQLite adds whole ten-thousandths, PostgreSQL numerics.
        columns << (sqlite ? QStringLiteral("sum(cast(round(%1 * 10000, 0) as integer))").arg(name)
                           : QStringLiteral("cast(sum(%1) as varchar(60))").arg(name));
    }
    // Result column 0 is count(*), and the sums follow in the order of fieldIndexes. readTotals
    // relies on this layout.
    return TotalsStatement{
        QStringLiteral("select %1 from (%2) vestra_rows").arg(columns.join(QStringLiteral(", ")), m_sql),
        statementParams(), fieldIndexes.size()};
}

// If the query returns no row, the count stays 0 and the sums stay default. A NULL sum becomes
// zero, and a sum that fails to convert is left empty.
DataSet::Totals DataSet::readTotals(Connection &connection, const TotalsStatement &statement)
{
    Totals totals;
    totals.sums.resize(statement.sums);
    const bool sqlite = connection.backend() == Backend::SQLite;
    QSqlQuery query = connection.exec(statement.sql, statement.params);
    if (query.next()) {
        totals.count = query.value(0).toLongLong();
        for (std::size_t i = 0; i < statement.sums; ++i) {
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

DataSet::Totals DataSet::totals(const std::vector<int> &fieldIndexes)
{
    if (const auto statement = totalsStatement(fieldIndexes))
        return readTotals(*m_connection, *statement);
    // This is the client-side path. All rows are loaded and each value is converted with
    // fromVariant. NULL and non-numeric values are skipped.
    Totals totals;
    totals.sums.resize(fieldIndexes.size());
    fetchAll();
    // The count is the size of the view, so filtered-out and deleted rows are not counted.
    totals.count = qint64(m_view.size());
    for (std::size_t i = 0; i < fieldIndexes.size(); ++i) {
        Decimal sum;
        // Decimal throws std::overflow_error from += or fromDouble. In that case only this field's
        // sum stays empty, and the other fields are still summed.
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
    // When all rows are already on the client, visiting the view is enough. The visitor reads each
    // value through value(row, index).
    if (!rowsFromDatabase()) {
        fetchAll();
        for (int row = 0; row < int(m_view.size()); ++row)
            visit([this, row](int index) { return value(row, index); });
        return;
    }
    QSqlQuery query = m_connection->execForwardOnly(m_sql, statementParams());
    // Each row goes through a small store of its own in place of the
    // dataset's, so that calculated and lookup fields work as usual.
    detail::RecordStore rows;
    resetColumns(rows);
    // From here on loadValue, calculate and recordValue work on the temporary store. SwapBack puts
    // the dataset's store back when the function leaves, including when the visitor, loadValue or
    // the final error throws.
    std::swap(m_store, rows);
    struct SwapBack {
        detail::RecordStore &a, &b;
        ~SwapBack() { std::swap(a, b); }
    } swapBack{m_store, rows};
    const int count = int(m_streamColumns.size());
    while (query.next()) {
        // The store is cleared every 4096 records so memory does not grow with the size of the
        // result. Because of this, the value function given to the visitor is only meaningful
        // during that call.
        if (m_store.recordCount() >= 4096)
            resetColumns(m_store);
        const RecordId record = m_store.append();
        // Query column i goes into m_streamColumns[i], so that list must match the column order of
        // m_sql.
        for (int i = 0; i < count; ++i)
            loadValue(record, m_streamColumns[std::size_t(i)], query.value(i));
        // Calculated fields are filled before the visitor reads the record.
        calculate(record);
        visit([this, record](int index) { return recordValue(record, *m_fields[std::size_t(index)]); });
    }
    // next() returns false both at the end and on an error, so lastError tells the two apart.
    if (query.lastError().isValid())
        throw DatabaseError(QStringLiteral("读取数据时出错：") + query.lastError().text(), m_sql);
}

} // namespace vestra::db
