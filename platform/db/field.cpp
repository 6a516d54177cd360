/*
 * Converts, validates and formats the values of a dataset field. convert turns any input into the
 * variant kind of a field type or refuses it with a DatabaseError quoting the value. checkedValue
 * adds the field's own rules: full-width input folded to ASCII, a character limit for column
 * fields, and a numeric range with the column's rounding, reported as FieldValueError. The value
 * accessors read or write through the owning dataset, then convert what they get. textOf gives
 * canonical plain text, and displayTextOf lays a display format over it.
 */
#include "field.h"
#include "dataset.h"
#include "errors.h"
#include <QRegularExpression>
#include <cmath>

namespace vestra::db {

namespace {

QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// Each refusal is a DatabaseError of category Other quoting the value and the kind it should be,
// with the field's name appended in parentheses when given.
[[noreturn]] void refuse(const QVariant &value, const QString &what, const QString &fieldName)
{
    QString message = quoted(value.toString()) + QStringLiteral("不是有效的") + what;
    if (!fieldName.isEmpty())
        message += QStringLiteral("（字段 ") + fieldName + QStringLiteral("）");
    throw DatabaseError(message);
}

// Only string values count; convert reads a blank string for a non-text field as NULL.
bool isBlankText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
}

std::optional<bool> boolOfText(const QString &text)
{
    // Case and surrounding blanks are ignored; any other word gives no value, which convert
    // refuses and asBool reads as false.
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"1" || t == u"t" || t == u"yes" || t == u"y" || t == u"是")
        return true;
    if (t == u"false" || t == u"0" || t == u"f" || t == u"no" || t == u"n" || t == u"否")
        return false;
    return std::nullopt;
}

QDateTime dateTimeOfText(const QString &text)
{
    static const char *const formats[] = {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-ddThh:mm:ss",
                                          "yyyy-MM-ddThh:mm:ss.zzz", "yyyy-MM-dd hh:mm", "yyyy-MM-dd",
                                          "yyyy/MM/dd hh:mm:ss", "yyyy/MM/dd", "yyyyMMdd"};
    const QString t = text.trimmed();
    // Formats are tried in order, each first as date and time and then as a bare date at midnight;
    // text matching none gives an invalid QDateTime.
    for (const char *format : formats) {
        const QDateTime at = QDateTime::fromString(t, QLatin1String(format));
        if (at.isValid())
            return at;
        const QDate day = QDate::fromString(t, QLatin1String(format));
        if (day.isValid())
            return QDateTime(day, QTime(0, 0));
    }
    return {};
}

// What a Chinese input method types in full width (１２３．５, －２) is the
// same number: full-width forms of ASCII become ASCII, the ideographic
// space a blank.
QVariant halfWidth(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    QString text = value.toString();
    bool changed = false;
    for (QChar &c : text) {
        // 0xFF01..0xFF5E minus 0xFEE0 lands on 0x21..0x7E, so full-width digits, signs and the
        // point become their ASCII forms.
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E) {
            c = QChar(char16_t(c.unicode() - 0xFEE0));
            changed = true;
        } else if (c.unicode() == 0x3000) {
            c = u' ';
            changed = true;
        }
    }
    // An unchanged string is returned as the original variant.
    return changed ? QVariant(text) : value;
}

constexpr int MaxWholeDigits = 14; // what a money value holds, with room for sums

// Worked for numeric(5,2): 10^5 - 1 = 99999, shifted to Decimal's raw units, is 999.99. Whole
// digits are held to 0..14 and places to 0..Decimal::Places.
Decimal largestWithDigits(int wholeDigits, int places)
{
    places = qBound(0, places, int(Decimal::Places));
    std::int64_t raw = 1;
    for (int i = 0; i < qBound(0, wholeDigits, MaxWholeDigits) + places; ++i)
        raw *= 10;
    raw -= 1;
    for (int i = places; i < Decimal::Places; ++i)
        raw *= 10;
    return Decimal::fromRaw(raw);
}

// Halves away from zero, as a numeric(p,s) column stores a value.
Decimal roundAsColumn(Decimal value, int places)
{
    // unit is one step of the column's last place in raw units; rounding the magnitude and
    // restoring the sign sends halves away from zero. At two places 1.2345 gives 1.23 (remainder
    // 45 of 100), while 1.235 and -1.235 give 1.24 and -1.24.
    if (places >= Decimal::Places)
        return value;
    std::int64_t unit = 1;
    for (int i = places; i < Decimal::Places; ++i)
        unit *= 10;
    const std::int64_t magnitude = value.raw() < 0 ? -value.raw() : value.raw();
    std::int64_t rounded = (magnitude / unit) * unit;
    if (magnitude % unit * 2 >= unit)
        rounded += unit;
    return Decimal::fromRaw(value.raw() < 0 ? -rounded : rounded);
}

QString shownValue(const QVariant &value)
{
    QString text = value.metaType() == QMetaType::fromType<Decimal>() ? value.value<Decimal>().toString()
                                                                        : value.toString().trimmed();
    // Long input is cut to 30 characters plus an ellipsis to keep the message short.
    if (text.size() > 30)
        text = text.left(30) + QStringLiteral("…");
    return text;
}

QString grouped(Decimal value, int places)
{
    // Builds a grouping pattern such as #,##0.00 for two places, never with more places than
    // Decimal::Places.
    QString format = QStringLiteral("#,##0");
    if (places > 0)
        format += u'.' + QString(qMin(places, int(Decimal::Places)), u'0');
    return formatDecimal(value, format);
}

// Text that is written as a plain number, however many digits it has.
bool looksNumeric(const QString &text)
{
    // No exponent is accepted, so only plain digit strings count as a number out of range.
    static const QRegularExpression plain(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return plain.match(text).hasMatch();
}

} // namespace

// Type names match in any case; unlisted types, and decimal or numeric without a precision, leave
// the range as it was. For numeric(p,s) the whole part has p - s digits; smallmoney's raw
// 2147483647 is 214748.3647 at four places.
void Field::setRangeOfColumn(const QString &sqlType, int precision, int scale)
{
    const QString t = sqlType.toLower();
    if ((t == u"decimal" || t == u"numeric") && precision > 0)
        setRange(largestWithDigits(precision - scale, scale), qMax(0, scale));
    else if (t == u"money")
        setRange(largestWithDigits(MaxWholeDigits, 4), 4);
    else if (t == u"smallmoney")
        setRange(Decimal::fromRaw(2147483647), 4);
    else if (t == u"int" || t == u"integer")
        setRange(Decimal::fromInteger(2147483647), 0);
    else if (t == u"smallint")
        setRange(Decimal::fromInteger(32767), 0);
    else if (t == u"tinyint")
        setRange(Decimal::fromInteger(255), 0);
}

QVariant Field::checkedValue(const QVariant &given) const
{
    const bool numeric = m_type == FieldType::Decimal || m_type == FieldType::Integer;
    // Text fields keep what was typed; other types fold full-width input first, so １２３．５ converts
    // as 123.5.
    const QVariant value = m_type == FieldType::String || m_type == FieldType::Memo ? given : halfWidth(given);
    // Shows the original input and the range -max..max grouped to the field's scale; used only
    // where m_maximum is set.
    const auto outOfRange = [&] {
        const Decimal largest = *m_maximum;
        return FieldValueError(*this, QStringLiteral("“%1”不能是 %2：允许的范围是 %3 到 %4。")
                                          .arg(displayLabel(), shownValue(given), grouped(-largest, m_scale),
                                               grouped(largest, m_scale)));
    };
    QVariant canonical;
    try {
        canonical = convert(value, m_type, displayLabel());
    } catch (const DatabaseError &) {
        // Digits beyond what a number holds are a value out of range, not text.
        if (numeric && m_maximum && looksNumeric(value.toString()))
            throw outOfRange();
        // Any other refusal, such as letters in a number, goes on with convert's message.
        throw;
    }
    // NULL and blank input pass with no length or range check.
    if (!canonical.isValid())
        return canonical;
    // Only what is written to a column has that column's length.
    if ((m_type == FieldType::String || m_type == FieldType::Memo) && m_size > 0 && !m_origin.isEmpty()) {
        // Length counts code points, so a character outside the basic plane counts once; with
        // m_size 10, twelve characters are refused.
        const qsizetype length = canonical.toString().toUcs4().size();
        if (length > m_size)
            throw FieldValueError(*this, QStringLiteral("“%1”最多 %2 个字符，输入的有 %3 个，请改短后再保存。")
                                             .arg(displayLabel())
                                             .arg(m_size)
                                             .arg(length));
        return canonical;
    }
    // A non-numeric field, or a number with no range, needs no further check.
    if (!numeric || !m_maximum)
        return canonical;
    Decimal number;
    try {
        // A canonical value Decimal cannot hold, such as an integer beyond its range, is reported
        // as out of range.
        number = Decimal::fromVariant(canonical);
    } catch (const std::exception &) {
        throw outOfRange();
    }
    // Only typed text is rounded to the column's scale, half away from zero, and the rounded value
    // replaces the canonical one; numbers of other kinds keep their places. Worked for
    // numeric(5,2): "999.995" rounds to 1000.00 and then fails the range of ±999.99.
    if (m_type == FieldType::Decimal && m_scale >= 0 && value.typeId() == QMetaType::QString) {
        number = roundAsColumn(number, m_scale);
        canonical = number.toVariant();
    }
    // Both bounds are inclusive, so ±999.99 itself passes.
    if (number > *m_maximum || number < -*m_maximum)
        throw outOfRange();
    return canonical;
}

DataSet *Field::lookupDataSet() const
{
    return m_lookupDataSet.data();
}

void Field::addLookupCondition(const QString &lookupField, const QVariant &value)
{
    // Fields and values sit in two parallel lists paired by index; a repeated field is appended
    // again.
    m_lookupConditionFields.append(lookupField);
    m_lookupConditionValues.append(value);
}

QVariant Field::value() const
{
    // Value, old value and setter all go through the owning dataset, so m_dataSet must be set; the
    // field keeps no value of its own.
    return m_dataSet->fieldValue(*this);
}

void Field::setValue(const QVariant &value)
{
    m_dataSet->setFieldValue(*this, value);
}

QVariant Field::oldValue() const
{
    return m_dataSet->fieldOldValue(*this);
}

QString Field::asString() const
{
    return textOf(value(), m_type);
}

Decimal Field::asDecimal() const
{
    return Decimal::fromVariant(value());
}

qint64 Field::asInteger() const
{
    const QVariant v = value();
    // NULL reads as 0; a Decimal is rounded to no places before truncation, and a Float goes
    // through std::llround, which sends halves away from zero.
    if (m_type == FieldType::Decimal)
        return v.isValid() ? v.value<Decimal>().roundTo(0).truncated() : 0;
    if (m_type == FieldType::Float)
        return qint64(std::llround(v.toDouble()));
    return v.toLongLong();
}

bool Field::asBool() const
{
    const QVariant v = value();
    // Text is read with the words convert accepts, and unknown text reads as false.
    if (v.typeId() == QMetaType::QString)
        return boolOfText(v.toString()).value_or(false);
    if (m_type == FieldType::Decimal)
        return v.isValid() && !v.value<Decimal>().isZero();
    return v.toBool();
}

double Field::asFloat() const
{
    return value().toDouble();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    // Text is parsed with convert's formats; unreadable text gives an invalid QDateTime.
    if (v.typeId() == QMetaType::QString)
        return dateTimeOfText(v.toString());
    return v.toDateTime();
}

QString Field::displayText() const
{
    return displayTextOf(value(), m_type, m_displayFormat);
}

QVariant Field::convert(const QVariant &value, FieldType type, const QString &fieldName)
{
    // Null input becomes an invalid QVariant, and so does blank text for every type but String,
    // Memo and Other, so a cleared input stores NULL.
    if (!value.isValid() || value.isNull())
        return {};
    if (type != FieldType::String && type != FieldType::Memo && type != FieldType::Other && isBlankText(value))
        return {};
    const bool isDecimal = value.metaType() == QMetaType::fromType<Decimal>();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        // Text is kept as given, untrimmed.
        if (value.typeId() == QMetaType::QString)
            return value;
        if (isDecimal)
            return value.value<Decimal>().toString();
        return textOf(value, value.typeId() == QMetaType::QDateTime ? FieldType::DateTime : FieldType::Other);
    case FieldType::Integer: {
        bool ok = false;
        if (value.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(value.toBool() ? 1 : 0));
        // Integer kinds and integral text pass directly; doubles, Decimals and text such as "42.0"
        // go through Decimal, where any remainder against Decimal::Scale refuses the value, so
        // 42.0 gives 42 and 3.5 is refused.
        const qlonglong whole = value.toLongLong(&ok);
        if (ok && value.typeId() != QMetaType::Double && !isDecimal)
            return QVariant(whole);
        const Decimal d = Decimal::fromVariant(value, &ok);
        if (!ok || d.raw() % Decimal::Scale != 0)
            refuse(value, QStringLiteral("整数"), fieldName);
        return QVariant(qlonglong(d.truncated()));
    }
    case FieldType::Bool:
        if (value.typeId() == QMetaType::QString) {
            if (const auto b = boolOfText(value.toString()))
                return QVariant(*b);
            refuse(value, QStringLiteral("逻辑值"), fieldName);
        }
        if (isDecimal)
            return QVariant(!value.value<Decimal>().isZero());
        return QVariant(value.toBool());
    case FieldType::Decimal: {
        bool ok = false;
        Decimal d;
        try {
            // Any exception from Decimal, such as too many digits, becomes a refusal, which
            // checkedValue turns into its range message when the input is plain digits.
            d = Decimal::fromVariant(value, &ok);
        } catch (const std::exception &) {
            ok = false;
        }
        if (!ok)
            refuse(value, QStringLiteral("数值"), fieldName);
        return d.toVariant();
    }
    case FieldType::Float: {
        bool ok = false;
        // A Decimal converts without the ok flag; any other value must convert to double or is
        // refused.
        const double d = isDecimal ? value.value<Decimal>().toDouble() : value.toDouble(&ok);
        if (!isDecimal && !ok)
            refuse(value, QStringLiteral("数值"), fieldName);
        return QVariant(d);
    }
    case FieldType::DateTime: {
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        // A QDate becomes midnight of that day; text is parsed with the formats above.
        if (value.typeId() == QMetaType::QDate)
            return QVariant(QDateTime(value.toDate(), QTime(0, 0)));
        const QDateTime at = value.typeId() == QMetaType::QString ? dateTimeOfText(value.toString()) : value.toDateTime();
        if (!at.isValid())
            refuse(value, QStringLiteral("日期时间"), fieldName);
        return QVariant(at);
    }
    // Other returns the value unchanged.
    case FieldType::Other:
        break;
    }
    return value;
}

QString Field::textOf(const QVariant &value, FieldType type)
{
    if (!value.isValid() || value.isNull())
        return {};
    // A Decimal is written by its own toString whatever the field type.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    switch (type) {
    case FieldType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
        // Fifteen significant digits in %g style.
        return QString::number(value.toDouble(), 'g', 15);
    case FieldType::DateTime: {
        const QDateTime at = value.toDateTime();
        // Midnight prints as a date alone, and milliseconds only when nonzero.
        if (at.time() == QTime(0, 0))
            return at.toString(QStringLiteral("yyyy-MM-dd"));
        return at.toString(at.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    default:
        break;
    }
    // A QDateTime in a field of another type still prints in the date format.
    if (value.typeId() == QMetaType::QDateTime)
        return textOf(value, FieldType::DateTime);
    return value.toString();
}

QString Field::displayTextOf(const QVariant &value, FieldType type, const QString &format)
{
    // With no format, or a NULL value, the plain text is used.
    if (format.isEmpty() || !value.isValid() || value.isNull())
        return textOf(value, type);
    switch (type) {
    case FieldType::Decimal:
    case FieldType::Integer:
    case FieldType::Float:
        // Integers and floats are formatted through Decimal as well.
        try {
            return formatDecimal(Decimal::fromVariant(value), format);
        } catch (const std::exception &) {
            return textOf(value, type); // beyond the range of a money value
        }
    case FieldType::DateTime:
        // Date and time use Qt's format letters.
        return value.toDateTime().toString(format);
    default:
        return textOf(value, type);
    }
}

} // namespace vestra::db
