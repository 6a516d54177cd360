#pragma once
#include "field.h"
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace vestra::db::detail {

// Texts of one column packed into shared chunks: no allocation per value.
// A reference is a 32-bit number; changing a value adds a new text (the old
// one stays until the dataset is closed, which editing by hand never makes large).
class TextPool {
public:
    static constexpr std::uint32_t Null = 0xFFFFFFFFu;

    std::uint32_t add(QStringView text);
    QStringView view(std::uint32_t ref) const;
    std::size_t bytes() const;

private:
    static constexpr std::size_t ChunkSize = 1u << 16; // characters
    static constexpr std::uint32_t LargeBit = 0x80000000u;

    std::vector<std::vector<char16_t>> m_chunks;
    std::vector<QString> m_large; // texts too long for a chunk
};

// The rows of a dataset, stored by column in compact typed vectors (ids are
// positions; a record is never moved). Values go in and out in the canonical
// form of the column's FieldType (see FieldType).
class RecordStore {
public:
    using RecordId = std::uint32_t;

    void reset(const std::vector<FieldType> &types);
    int columnCount() const { return int(m_columns.size()); }
    FieldType columnType(int column) const { return m_columns[column].type; }
    std::size_t recordCount() const { return m_count; }

    // A new record with every value NULL.
    RecordId append();
    RecordId copyOf(RecordId record);
    void copyValues(RecordId from, RecordId to);

    QVariant value(RecordId record, int column) const;
    void setValue(RecordId record, int column, const QVariant &canonical);
    // Loads a value as the driver gave it, converting on the way.
    // True when the value widened the column to Decimal (see allowWidening).
    bool load(RecordId record, int column, const QVariant &driverValue);
    // SQLite types a computed column by its first row's value: a sum whose
    // first row is a whole 0 reads as an integer. Such a column becomes a
    // Decimal (its integers scaled) when a fraction arrives instead of
    // refusing it.
    void allowWidening(int column);
    bool isNull(RecordId record, int column) const;
    // The text of a String/Memo value without copying it (empty for NULL).
    QStringView textView(RecordId record, int column) const;
    // Orders two records by one column: NULL first, text without case.
    int compare(RecordId a, RecordId b, int column) const;

    // Gives back the spare capacity after loading.
    void squeeze();
    std::size_t bytes() const;

private:
    enum class Storage { Text, Int64, Double, Variant };
    struct Column {
        FieldType type = FieldType::Other;
        Storage storage = Storage::Variant;
        std::vector<std::uint32_t> texts;
        TextPool pool;
        std::vector<std::int64_t> ints;
        std::vector<double> doubles;
        std::vector<QVariant> variants;
        std::vector<bool> nulls;
        bool widens = false;
    };
    static Storage storageOf(FieldType type);
    void resize(std::size_t capacity);
    static std::int64_t encode(const QVariant &canonical, FieldType type);
    static QVariant decode(std::int64_t value, FieldType type);

    std::vector<Column> m_columns;
    std::size_t m_count = 0;
    std::size_t m_capacity = 0;
};

} // namespace vestra::db::detail
