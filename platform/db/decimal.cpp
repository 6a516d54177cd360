/*
 * Implements Decimal, a signed 64-bit count of ten-thousandths. Each operation works in a 128-bit
 * Wide, so intermediate products cannot wrap. narrow then checks the result and throws when it
 * does not fit. Every rounding step in ×, ÷ and roundTo goes through divideHalfEven. The QVariant
 * converters are registered once, on the first toVariant call. formatDecimal builds display text
 * from roundTo and toString.
 */
#include "decimal.h"
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vestra::db {

namespace {

// __int128 is a GCC/Clang extension, and __extension__ keeps pedantic builds from warning about
// it.
__extension__ typedef __int128 Wide;

// Shown as it stands when an overflow reaches the error box.
constexpr const char *OverflowText = "数值超出程序能计算的范围（最大约 922,337,203,685,477）。";

constexpr std::int64_t powerOfTen(int exponent)
{
    std::int64_t result = 1;
    for (int i = 0; i < exponent; ++i)
        result *= 10;
    return result;
}

std::int64_t narrow(Wide value)
{
    if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error(OverflowText);
    return std::int64_t(value);
}

// numerator / denominator, halves to the even neighbour.
Wide divideHalfEven(Wide numerator, Wide denominator)
{
    // Moving the sign into the numerator lets the rounding test compare against a positive
    // denominator.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    // Division truncates toward zero, and the remainder takes the numerator's sign. 25/10 gives
    // q=2, r=5, twice=10 equals the denominator, q is even, so the result is 2. 35/10 rounds to 4,
    // and -35/10 to -4.
    Wide quotient = numerator / denominator;
    const Wide remainder = numerator % denominator;
    const Wide twice = (remainder < 0 ? -remainder : remainder) * 2;
    if (twice > denominator || (twice == denominator && quotient % 2 != 0))
        quotient += numerator < 0 ? -1 : 1;
    return quotient;
}

bool registerConverters()
{
    QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
    QMetaType::registerConverter<Decimal, QString>([](const Decimal &d) { return d.toString(); });
    QMetaType::registerConverter<double, Decimal>(&Decimal::fromDouble);
    // Text that does not parse converts to zero.
    QMetaType::registerConverter<QString, Decimal>([](const QString &text) { return Decimal::parse(text).value_or(Decimal()); });
    return true;
}

} // namespace

Decimal Decimal::fromInteger(std::int64_t units)
{
    // The product is formed in Wide, so a units value that is too large throws instead of
    // wrapping: 12 becomes raw 120000.
    return fromRaw(narrow(Wide(units) * Scale));
}

Decimal Decimal::fromDouble(double value)
{
    const double scaled = value * double(Scale);
    // 9.2e18 sits just under the int64 limit, so llround cannot overflow. llround rounds halves
    // away from zero.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18)
        throw std::overflow_error(OverflowText);
    return fromRaw(std::llround(scaled));
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    // Tracing "-1.23456": the integer part gives 10000, the fraction adds 2000+300+40+5 = 12345,
    // the dropped 6 rounds this to 12346, and negating gives -1.2346.
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';

    Wide magnitude = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
        magnitude = magnitude * 10 + text[i].digitValue();
        // The integer part is bounded while digits accumulate, so the scaling below stays inside
        // 128 bits. The signed result is checked again at the end.
        if (magnitude > Wide(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
    }
    magnitude *= Scale;

    int fractionDigits = 0;
    int firstDropped = 0;
    bool restNonZero = false;
    if (i < text.size() && text[i] == u'.') {
        for (++i; i < text.size() && text[i].isDigit(); ++i, ++digits, ++fractionDigits) {
            const int digit = text[i].digitValue();
            if (fractionDigits < Places)
                magnitude += Wide(digit) * powerOfTen(Places - 1 - fractionDigits);
            else if (fractionDigits == Places)
                firstDropped = digit;
            else if (digit != 0)
                restNonZero = true;
        }
    }
    // "", "+", "." and trailing junk are rejected. Since digits counts both parts, ".5" and "5."
    // are accepted.
    if (digits == 0 || i != text.size())
        return std::nullopt;
    // Rounding happens on the magnitude before the sign is applied, so negatives round the same
    // way as positives. "0.00005" stays 0 (even), while "0.00015" becomes 0.0002.
    if (firstDropped > 5 || (firstDropped == 5 && (restNonZero || magnitude % 2 != 0)))
        ++magnitude;
    if (negative)
        magnitude = -magnitude;
    if (magnitude > std::numeric_limits<std::int64_t>::max() || magnitude < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return fromRaw(std::int64_t(magnitude));
}

Decimal Decimal::fromVariant(const QVariant &value, bool *ok)
{
    if (ok)
        *ok = true;
    // NULL yields zero with ok=false.
    if (value.isNull()) {
        if (ok)
            *ok = false;
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? Decimal(1) : Decimal();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return fromInteger(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned values go through Wide, so anything above the int64 maximum throws instead of
        // wrapping.
        return fromInteger(narrow(Wide(value.toULongLong())));
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray:
        if (const auto parsed = parse(value.toString()))
            return *parsed;
        break;
    default:
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return value.value<Decimal>();
        break;
    }
    if (ok)
        *ok = false;
    return {};
}

QVariant Decimal::toVariant() const
{
    // The function-local static runs registerConverters exactly once.
    static const bool registered = registerConverters();
    Q_UNUSED(registered);
    return QVariant::fromValue(*this);
}

Decimal Decimal::roundTo(int places) const
{
    if (places >= Places)
        return *this;
    if (places < 0)
        places = 0;
    // For 2.345 (raw 23450) at two places, unit is 100, 234.5 rounds to even 234, and the result
    // is raw 23400, which is 2.34.
    const std::int64_t unit = powerOfTen(Places - places);
    return fromRaw(narrow(divideHalfEven(m_raw, unit) * unit));
}

QString Decimal::toString(int places) const
{
    const Decimal value = places >= 0 ? roundTo(places) : *this;
    const bool negative = value.m_raw < 0;
    // Negating in Wide keeps the most negative raw value from overflowing.
    const Wide magnitude = negative ? -Wide(value.m_raw) : Wide(value.m_raw);
    const auto whole = static_cast<unsigned long long>(magnitude / Scale);
    const auto fraction = static_cast<unsigned long long>(magnitude % Scale);

    QString text = QString::number(whole);
    // The fraction is padded to four digits: raw 10050 gives "0050". With places < 0 it is trimmed
    // to "005", giving "1.005".
    QString fractionText = QStringLiteral("%1").arg(fraction, Places, 10, QLatin1Char('0'));
    if (places < 0) {
        while (fractionText.endsWith(u'0'))
            fractionText.chop(1);
    } else {
        fractionText.truncate(qMin(places, int(Places)));
        // Places beyond four are padded with zeros.
        while (fractionText.size() < places)
            fractionText.append(u'0');
    }
    if (!fractionText.isEmpty())
        text += u'.' + fractionText;
    if (negative)
        text.prepend(u'-');
    return text;
}

Decimal Decimal::abs() const
{
    return m_raw < 0 ? -*this : *this;
}

Decimal Decimal::operator-() const
{
    return fromRaw(narrow(-Wide(m_raw)));
}

Decimal &Decimal::operator+=(Decimal other)
{
    m_raw = narrow(Wide(m_raw) + other.m_raw);
    return *this;
}

Decimal &Decimal::operator-=(Decimal other)
{
    m_raw = narrow(Wide(m_raw) - other.m_raw);
    return *this;
}

Decimal &Decimal::operator*=(Decimal other)
{
    // For 1.5 × 2.25: 15000 × 22500 = 337500000, divided by 10000 gives 33750, which is 3.375.
    m_raw = narrow(divideHalfEven(Wide(m_raw) * other.m_raw, Scale));
    return *this;
}

Decimal &Decimal::operator/=(Decimal other)
{
    if (other.m_raw == 0)
        throw std::domain_error("除数为零，无法计算。");
    // The numerator is scaled first to keep four places: 1 ÷ 3 gives 100000000 / 30000, rounded to
    // 3333, which is 0.3333.
    m_raw = narrow(divideHalfEven(Wide(m_raw) * Scale, other.m_raw));
    return *this;
}

QString formatDecimal(Decimal value, const QString &format)
{
    // A percent sign after the digits shows the value in hundredths ("0.00%": 0.1234 -> 12.34%).
    if (format.contains(u'%'))
        value *= Decimal(100);
    // The first run of these characters is the number pattern. Any text before or after it is
    // copied through as prefix and suffix, as in "Total 0.00 kg".
    const auto isPattern = [](QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; };
    qsizetype begin = 0;
    while (begin < format.size() && !isPattern(format[begin]))
        ++begin;
    // A format with no pattern characters is returned as literal text.
    if (begin == format.size())
        return format.isEmpty() ? value.toString() : format;
    qsizetype end = begin;
    while (end < format.size() && isPattern(format[end]))
        ++end;
    const QString pattern = format.mid(begin, end - begin);

    const qsizetype point = pattern.indexOf(u'.');
    const QString wholePattern = point < 0 ? pattern : pattern.left(point);
    const QString fractionPattern = point < 0 ? QString() : pattern.mid(point + 1);
    // For "#,##0.0#" this gives minPlaces 1, maxPlaces 2, minWholeDigits 1 and grouping. 1234.5
    // then becomes "1234.50", the trailing zero is trimmed, and the result is "1,234.5".
    const int minPlaces = int(fractionPattern.count(u'0'));
    const int maxPlaces = qMin(int(Decimal::Places), minPlaces + int(fractionPattern.count(u'#')));
    const int minWholeDigits = int(wholePattern.count(u'0'));
    const bool grouped = wholePattern.contains(u',');

    const Decimal rounded = value.roundTo(maxPlaces);
    QString digits = rounded.abs().toString(maxPlaces);
    QString whole = digits.section(u'.', 0, 0);
    QString fraction = digits.section(u'.', 1, 1);
    while (fraction.size() > minPlaces && fraction.endsWith(u'0'))
        fraction.chop(1);
    // A whole part of zero is dropped when no '0' asks for it: 0.5 with "#.##" gives ".5".
    if (whole == QLatin1String("0") && minWholeDigits == 0)
        whole.clear();
    while (whole.size() < minWholeDigits)
        whole.prepend(u'0');
    if (grouped) {
        for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
            whole.insert(at, u',');
    }
    QString text = whole;
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    if (text.isEmpty())
        text = QStringLiteral("0");
    // The sign comes from the rounded value, so -0.001 with "0.00" shows "0.00" without a minus
    // sign.
    if (rounded.isNegative())
        text.prepend(u'-');
    return format.left(begin) + text + format.mid(end);
}

} // namespace vestra::db
