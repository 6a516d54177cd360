#pragma once
#include "field.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace vestra::db {
class Connection;
}

namespace vestra::db::detail {

// Writes one row of a dataset back to its base table. Values are written as
// literals (text quoted with QuotedStr, numbers as plain decimals).
//
// An update names the row by its key and by the old values of the columns it
// changes, so a row another workstation changed or deleted meanwhile touches
// nothing and gives a ConflictError. Without a key, every column names the row.
class TableWriter {
public:
    struct Column {
        QString name;
        FieldType type = FieldType::Other;
        bool key = false;
        bool identity = false; // assigned by the database, never written
    };

    // Columns marked key name the row; when none is marked, all do.
    TableWriter(Connection &connection, const QString &table, std::vector<Column> columns);

    // Writes the non-NULL values (so defaults apply). Returns the value the
    // database assigned to an identity or NULL integer key (invalid if none),
    // with its column index in *generatedColumn.
    QVariant insertRow(const QVariantList &values, int *generatedColumn = nullptr);
    // The same for many rows in order: rows writing the same columns go a
    // hundred to a statement (a 200-line document costs two statements, not
    // 200); a row whose key the database assigns goes alone, as above.
    // Returns, per row, what insertRow returns and its generated column.
    struct Inserted {
        QVariant key;
        int generatedColumn = -1;
    };
    std::vector<Inserted> insertRows(const std::vector<QVariantList> &rows);
    struct RowChange {
        QVariantList oldValues;
        QVariantList newValues;
    };

    // Writes the changed columns; nothing when none changed.
    void updateRow(const QVariantList &oldValues, const QVariantList &newValues);
    // The same for many rows, a hundred to a statement on a keyed table: a
    // save of thousands of lines costs a few round trips, not one per line.
    // When any row of a statement was changed or deleted elsewhere, the
    // statement throws ConflictError (the caller's unit undoes the rest).
    //
    // Rows may exchange keys among themselves in any way (a renumbering
    // that swaps or shifts line numbers): a row never moves onto a key
    // another of these rows still holds. Rows whose new key another of them
    // holds first step aside to temporary keys, then all take their new
    // keys; only those rows cost the extra statements. A key that a row not
    // among them holds is a real duplicate, reported by the database.
    void updateRows(const std::vector<RowChange> &rows);
    void deleteRow(const QVariantList &oldValues);

    static QString literal(const QVariant &value, FieldType type);

private:
    QString criterion(const Column &column, const QVariant &oldValue) const;
    QString whereClause(const QVariantList &oldValues, const std::vector<int> &changed) const;
    std::vector<int> changedColumns(const QVariantList &oldValues, const QVariantList &newValues) const;
    struct PendingUpdate;
    struct KeyMove;
    void writeUpdates(const std::vector<PendingUpdate> &updates);
    // Writes updates a hundred to a statement, in the given order.
    void writeInStatements(std::vector<PendingUpdate> updates);
    void writeKeyMoves(std::vector<KeyMove> &moves);
    // Many rows changing the same columns, through a scratch table; false
    // when their types need the statements above.
    bool writeThroughScratch(const std::vector<int> &changed, const std::vector<const RowChange *> &rows);
    // The key as the database compares it (text without case).
    QString keyIdentity(const QVariantList &values) const;
    // The key column that takes temporary values; -1 when none can.
    int temporaryKeyColumn() const;
    // Distinct values for the rows' temporary keys, free in the table and
    // among the values the moves take or leave.
    QVariantList temporaryKeys(int column, const std::vector<KeyMove> &moves, const std::vector<int> &rows) const;
    // Keyless tables: checks that the criteria name exactly one row.
    void checkSingleRow(const QString &where) const;
    int autoKeyColumn(const QVariantList &values) const;
    // The non-NULL, non-identity columns of a new row and their literals.
    void insertValues(const QVariantList &values, QStringList &names, QStringList &literals) const;

    Connection &m_connection;
    QString m_table;
    std::vector<Column> m_columns;
    bool m_keyed = false;
};

} // namespace vestra::db::detail
