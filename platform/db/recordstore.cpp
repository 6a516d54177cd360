/*
 * Stores a dataset's rows column by column. For each column, RecordStore picks a typed vector from
 * the FieldType: pool references for texts, 64-bit integers for integers, booleans, decimals and
 * date-times, doubles for floats, and QVariants for the rest. Null flags are kept where the type
 * has no null of its own. append grows every column together, so a record id is an index that
 * stays valid. load takes driver values directly when their type matches and otherwise falls back
 * to Field::convert, while value and setValue translate between the canonical QVariant and the
 * stored form through encode and decode. TextPool packs a column's texts into chunks of UTF-16
 * units, each addressed by a 32-bit reference.
 */
#include "recordstore.h"
#include <cmath>
#include <optional>

namespace vestra::db::detail {

namespace {
// Date-times are stored as Julian day times this plus the milliseconds into the day: day 2451545
// at one second past midnight becomes 2451545 * 86400000 + 1000.
constexpr std::int64_t MSecsPerDay = 86400000;

// Reads "yyyy-MM-dd", "yyyy-MM-dd hh:mm", "yyyy-MM-dd hh:mm:ss" and
// "yyyy-MM-dd hh:mm:ss.zzz" (the stored forms) without QDateTime, whose
// local-time handling costs a time-zone lookup per value.
std::optional<std::int64_t> parseStoredDateTime(QStringView text)
{
    // Returns -1 when the span runs past the text or holds a non-digit, so every caller only has
    // to test for a negative value; "1a" read as two digits gives -1.
    const auto digits = [&](qsizetype at, qsizetype count) -> int {
        if (at + count > text.size())
            return -1;
        int value = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto is = [&](qsizetype at, char16_t c) { return at < text.size() && text[at] == c; };
    // The fields sit at fixed positions: year 0-3, month 5-6, day 8-9. A month of 13 passes
    // digits, but QDate rejects it in the next step.
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0 || !is(4, u'-') || !is(7, u'-'))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0, msec = 0;
    // Anything past the ten date characters must be a time: a blank or 'T' at position 10 and a
    // colon at 13.
    if (text.size() > 10) {
        if (!(is(10, u' ') || is(10, u'T')) || !is(13, u':'))
            return std::nullopt;
        hour = digits(11, 2);
        minute = digits(14, 2);
        // end is the length of the form recognised so far: 16 for hh:mm, 19 with seconds, 23 with
        // milliseconds. A missing part makes digits return -1, and any text left after end rejects
        // the value, so ".5" (one millisecond digit) fails.
        qsizetype end = 16;
        if (is(16, u':')) {
            second = digits(17, 2);
            end = 19;
            if (is(19, u'.')) {
                msec = digits(20, 3);
                end = 23;
            }
        }
        if (end != text.size() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0)
            return std::nullopt;
    }
    // Uses the same layout as encode, so parsed and set values compare as plain integers.
    return date.toJulianDay() * MSecsPerDay + ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}
} // namespace

// ---------------------------------------------------------------------------
// TextPool: each text is a length (one unit, or two for long texts) followed
// by its UTF-16 units; a text never crosses a chunk.

std::uint32_t TextPool::add(QStringView text)
{
    const std::size_t length = std::size_t(text.size());
    // A length below 0x8000 fits in one unit. A longer one takes two units, the first with its
    // high bit set, so a length of 40000 (0x9C40) is stored as 0x8000 followed by 0x9C40.
    const std::size_t prefix = length < 0x8000 ? 1 : 2;
    // Goes to m_large when the text and its prefix don't fit one chunk, or when there are already
    // 0x8000 chunks, because a higher chunk index would reach LargeBit.
    if (length + prefix > ChunkSize || m_chunks.size() >= (LargeBit >> 16)) {
        m_large.emplace_back(text.toString());
        return LargeBit | std::uint32_t(m_large.size() - 1);
    }
    // Starts a new chunk when the current one can't hold the prefix and the whole text, so a text
    // never crosses chunks and its offset stays below 65536.
    if (m_chunks.empty() || m_chunks.back().size() + length + prefix > ChunkSize) {
        m_chunks.emplace_back();
        if (m_chunks.size() > 1)
            m_chunks.back().reserve(ChunkSize); // the data is large: skip the small steps
    }
    std::vector<char16_t> &chunk = m_chunks.back();
    // The chunk index goes in the high 16 bits and the offset of the length prefix in the low 16.
    const auto ref = std::uint32_t(((m_chunks.size() - 1) << 16) | chunk.size());
    if (prefix == 1) {
        chunk.push_back(char16_t(length));
    } else {
        chunk.push_back(char16_t(0x8000 | (length >> 16)));
        chunk.push_back(char16_t(length & 0xFFFF));
    }
    chunk.insert(chunk.end(), text.utf16(), text.utf16() + length);
    return ref;
}

QStringView TextPool::view(std::uint32_t ref) const
{
    if (ref == Null)
        return {};
    if (ref & LargeBit)
        return m_large[ref & ~LargeBit];
    const std::vector<char16_t> &chunk = m_chunks[ref >> 16];
    std::size_t at = ref & 0xFFFF;
    std::size_t length = chunk[at++];
    // A set high bit marks the two-unit prefix: its low 15 bits are the upper half of the length
    // and the next unit is the lower half.
    if (length & 0x8000)
        length = ((length & 0x7FFF) << 16) | chunk[at++];
    return QStringView(chunk.data() + at, qsizetype(length));
}

std::size_t TextPool::bytes() const
{
    // Counts capacities rather than sizes, so reserved but unused space is included.
    std::size_t total = m_chunks.capacity() * sizeof(std::vector<char16_t>);
    for (const auto &chunk : m_chunks)
        total += chunk.capacity() * sizeof(char16_t);
    for (const QString &text : m_large)
        total += sizeof(QString) + std::size_t(text.capacity()) * sizeof(QChar);
    return total;
}

// ---------------------------------------------------------------------------
// RecordStore

RecordStore::Storage RecordStore::storageOf(FieldType type)
{
    // Decimal, Bool and DateTime share the Int64 storage through encode and decode; Other falls
    // through to Variant.
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return Storage::Text;
    case FieldType::Integer:
    case FieldType::Bool:
    case FieldType::Decimal:
    case FieldType::DateTime:
        return Storage::Int64;
    case FieldType::Float:
        return Storage::Double;
    case FieldType::Other:
        break;
    }
    return Storage::Variant;
}

void RecordStore::reset(const std::vector<FieldType> &types)
{
    // Clearing before resizing gives every column empty vectors and a fresh pool. With the
    // capacity at 0, the next append allocates 64 slots.
    m_columns.clear();
    m_columns.resize(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        m_columns[i].type = types[i];
        m_columns[i].storage = storageOf(types[i]);
    }
    m_count = 0;
    m_capacity = 0;
}

RecordStore::RecordId RecordStore::append()
{
    // Capacity grows to 64 first, then by half each time: 64, 96, 144.
    if (m_count == m_capacity)
        resize(m_capacity < 64 ? 64 : m_capacity + m_capacity / 2);
    return RecordId(m_count++);
}

void RecordStore::resize(std::size_t capacity)
{
    // Slots beyond the records in use always hold NULL, so a new record needs no writes.
    for (Column &column : m_columns) {
        // Also used by squeeze to cut the vectors down to the records in use.
        switch (column.storage) {
        case Storage::Text:
            column.texts.resize(capacity, TextPool::Null);
            break;
        case Storage::Int64:
            column.ints.resize(capacity, 0);
            column.nulls.resize(capacity, true);
            break;
        case Storage::Double:
            column.doubles.resize(capacity, 0);
            column.nulls.resize(capacity, true);
            break;
        case Storage::Variant:
            column.variants.resize(capacity);
            break;
        }
    }
    m_capacity = capacity;
}

RecordStore::RecordId RecordStore::copyOf(RecordId record)
{
    // The copy goes at the end. Text references are shared, which works because the pool only ever
    // appends.
    const RecordId copy = append();
    copyValues(record, copy);
    return copy;
}

void RecordStore::copyValues(RecordId from, RecordId to)
{
    for (Column &column : m_columns) {
        switch (column.storage) {
        case Storage::Text:
            column.texts[to] = column.texts[from]; // texts are never changed in place
            break;
        case Storage::Int64:
            column.ints[to] = column.ints[from];
            column.nulls[to] = column.nulls[from];
            break;
        case Storage::Double:
            column.doubles[to] = column.doubles[from];
            column.nulls[to] = column.nulls[from];
            break;
        case Storage::Variant:
            column.variants[to] = column.variants[from];
            break;
        }
    }
}

std::int64_t RecordStore::encode(const QVariant &canonical, FieldType type)
{
    switch (type) {
    case FieldType::Decimal:
        // A Decimal is kept as its raw scaled integer and a Bool as 0 or 1; the integer layout
        // keeps each type's order, which compare relies on.
        return canonical.value<Decimal>().raw();
    case FieldType::Bool:
        return canonical.toBool() ? 1 : 0;
    case FieldType::DateTime: {
        const QDateTime at = canonical.toDateTime();
        return at.date().toJulianDay() * MSecsPerDay + at.time().msecsSinceStartOfDay();
    }
    default:
        return canonical.toLongLong();
    }
}

QVariant RecordStore::decode(std::int64_t value, FieldType type)
{
    switch (type) {
    case FieldType::Decimal:
        return Decimal::fromRaw(value).toVariant();
    case FieldType::Bool:
        return QVariant(value != 0);
    case FieldType::DateTime:
        // Integer division and remainder split the stored value back into the Julian day and the
        // milliseconds into that day.
        return QVariant(QDateTime(QDate::fromJulianDay(value / MSecsPerDay),
                                  QTime::fromMSecsSinceStartOfDay(int(value % MSecsPerDay))));
    default:
        return QVariant(qlonglong(value));
    }
}

QVariant RecordStore::value(RecordId record, int column) const
{
    const Column &c = m_columns[column];
    switch (c.storage) {
    case Storage::Text: {
        const std::uint32_t ref = c.texts[record];
        // Copies the text into a QString; textView reads it without the copy.
        return ref == TextPool::Null ? QVariant() : QVariant(c.pool.view(ref).toString());
    }
    case Storage::Int64:
        return c.nulls[record] ? QVariant() : decode(c.ints[record], c.type);
    case Storage::Double:
        return c.nulls[record] ? QVariant() : QVariant(c.doubles[record]);
    case Storage::Variant:
        return c.variants[record];
    }
    return {};
}

void RecordStore::setValue(RecordId record, int column, const QVariant &canonical)
{
    Column &c = m_columns[column];
    // An invalid and a null QVariant both count as NULL. Int64 and Double then also write 0, so
    // the slot looks like a fresh one.
    const bool null = !canonical.isValid() || canonical.isNull();
    switch (c.storage) {
    case Storage::Text:
        // Every call adds a new text to the pool, even for an unchanged value.
        c.texts[record] = null ? TextPool::Null : c.pool.add(canonical.toString());
        break;
    case Storage::Int64:
        c.nulls[record] = null;
        c.ints[record] = null ? 0 : encode(canonical, c.type);
        break;
    case Storage::Double:
        c.nulls[record] = null;
        c.doubles[record] = null ? 0 : canonical.toDouble();
        break;
    case Storage::Variant:
        c.variants[record] = null ? QVariant() : canonical;
        break;
    }
}

void RecordStore::allowWidening(int column)
{
    // Only Integer columns can widen; for any other type the flag is cleared.
    m_columns[column].widens = m_columns[column].type == FieldType::Integer;
}

bool RecordStore::load(RecordId record, int column, const QVariant &driverValue)
{
    // Relies on the slot still holding NULL, as a freshly appended record does. A NULL loaded over
    // a written slot leaves the old value.
    if (driverValue.isNull())
        return false; // new records are NULL already
    Column &c = m_columns[column];
    const int typeId = driverValue.typeId();
    bool widened = false;
    // Widens only when a double whose decimal form has a fraction reaches an Integer column. A
    // whole double stays an integer and goes through Field::convert below.
    if (c.widens && c.type == FieldType::Integer && typeId == QMetaType::Double
        && Decimal::fromDouble(driverValue.toDouble()).raw() % Decimal::Scale != 0) {
        // Scales the values already loaded so they read as the same numbers once the column is a
        // Decimal. Null slots, including unused capacity, keep their 0, and clearing widens makes
        // this happen at most once.
        for (std::size_t i = 0; i < c.ints.size() && i < c.nulls.size(); ++i)
            if (!c.nulls[i])
                c.ints[i] *= Decimal::Scale;
        c.type = FieldType::Decimal;
        c.widens = false;
        widened = true;
    }
    // Fast paths for driver types that match the column's storage. Every other type reaches
    // Field::convert and setValue at the end.
    switch (c.type) {
    case FieldType::String:
    case FieldType::Memo:
        if (typeId == QMetaType::QString) {
            // Reads the QString held in the variant directly rather than through a conversion.
            c.texts[record] = c.pool.add(*static_cast<const QString *>(driverValue.constData()));
            return widened;
        }
        break;
    case FieldType::Integer:
        if (typeId == QMetaType::LongLong || typeId == QMetaType::Int) {
            c.ints[record] = driverValue.toLongLong();
            c.nulls[record] = false;
            return widened;
        }
        break;
    case FieldType::Decimal:
        if (typeId == QMetaType::Double) {
            c.ints[record] = Decimal::fromDouble(driverValue.toDouble()).raw();
            c.nulls[record] = false;
            return widened;
        }
        break;
    case FieldType::Bool:
        if (typeId == QMetaType::LongLong || typeId == QMetaType::Int) {
            c.ints[record] = driverValue.toLongLong() != 0;
            c.nulls[record] = false;
            return widened;
        }
        break;
    case FieldType::DateTime:
        if (typeId == QMetaType::QString) {
            // Texts in one of the stored date-time forms are parsed without QDateTime; any other
            // text falls through to Field::convert.
            if (const auto encoded = parseStoredDateTime(*static_cast<const QString *>(driverValue.constData()))) {
                c.ints[record] = *encoded;
                c.nulls[record] = false;
                return widened;
            }
        }
        break;
    default:
        break;
    }
    setValue(record, column, Field::convert(driverValue, c.type));
    return widened;
}

bool RecordStore::isNull(RecordId record, int column) const
{
    const Column &c = m_columns[column];
    switch (c.storage) {
    case Storage::Text:
        return c.texts[record] == TextPool::Null;
    case Storage::Int64:
    case Storage::Double:
        return c.nulls[record];
    case Storage::Variant:
        // setValue stores QVariant() for every null, so an invalid variant is the only null form
        // here.
        return !c.variants[record].isValid();
    }
    return true;
}

QStringView RecordStore::textView(RecordId record, int column) const
{
    const Column &c = m_columns[column];
    return c.storage == Storage::Text ? c.pool.view(c.texts[record]) : QStringView();
}

int RecordStore::compare(RecordId a, RecordId b, int column) const
{
    const bool nullA = isNull(a, column);
    const bool nullB = isNull(b, column);
    // Puts NULL first: A null and B not gives 0 - 1 = -1, and two NULLs are equal.
    if (nullA || nullB)
        return int(nullB) - int(nullA);
    const Column &c = m_columns[column];
    switch (c.storage) {
    case Storage::Text:
        // Text is compared without case. Int64 compares raw values, which keeps the order of
        // decimals, date-times and booleans.
        return textView(a, column).compare(textView(b, column), Qt::CaseInsensitive);
    case Storage::Int64:
        return c.ints[a] < c.ints[b] ? -1 : (c.ints[a] > c.ints[b] ? 1 : 0);
    case Storage::Double:
        return c.doubles[a] < c.doubles[b] ? -1 : (c.doubles[a] > c.doubles[b] ? 1 : 0);
    case Storage::Variant: {
        // Unordered variants count as equal.
        const auto order = QVariant::compare(c.variants[a], c.variants[b]);
        return order == QPartialOrdering::Less ? -1 : (order == QPartialOrdering::Greater ? 1 : 0);
    }
    }
    return 0;
}

void RecordStore::squeeze()
{
    // resize only lowers the vectors' sizes; shrink_to_fit then gives the memory back. Vectors a
    // column's storage doesn't use are empty already.
    resize(m_count);
    for (Column &column : m_columns) {
        column.texts.shrink_to_fit();
        column.ints.shrink_to_fit();
        column.doubles.shrink_to_fit();
        column.variants.shrink_to_fit();
        column.nulls.shrink_to_fit();
    }
}

std::size_t RecordStore::bytes() const
{
    std::size_t total = 0;
    for (const Column &column : m_columns) {
        total += column.texts.capacity() * sizeof(std::uint32_t) + column.pool.bytes();
        total += column.ints.capacity() * sizeof(std::int64_t) + column.doubles.capacity() * sizeof(double);
        // Counts one bit per null flag and only the size of each QVariant, not what it points to.
        total += column.variants.capacity() * sizeof(QVariant) + column.nulls.capacity() / 8;
    }
    return total;
}

} // namespace vestra::db::detail
