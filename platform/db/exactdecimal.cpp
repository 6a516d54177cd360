/*
 * Implements exact decimals as a signed 128-bit mantissa with a non-negative scale, kept
 * normalized so that equal values have equal parts. Values are built through fromParts, which
 * folds a negative scale into the mantissa and strips trailing zeros. Equality compares the parts
 * directly, and ordering subtracts. Growth is guarded step by step in scaleUp and by a digit bound
 * in multiplication, both throwing std::overflow_error, while rounding and division go through
 * divideRounded with the two rounding rules. Doubles come in by a six-place fast path or as
 * fifteen-digit scientific text that parse reads.
 */
#include "exactdecimal.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace vestra::db {

namespace {

using Int = ExactDecimal::Int;

// 10^38 is the largest power of ten a signed 128-bit integer holds (its maximum is about 1.7 ×
// 10^38), so it bounds both scales and the digits of a product.
constexpr int kMaxPower = 38;

Int power10(int n)
{
    if (n < 0 || n > kMaxPower)
        throw std::overflow_error("decimal scale out of range");
    Int p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Largest value that can still be multiplied by ten.
const Int kLimit = power10(37);

// Checks before each multiplication: a magnitude of at most 10^37 times ten is at most 10^38 and
// still fits, so a mantissa that would pass the limit at any step throws instead of wrapping.
// Places of zero or less return the value unchanged.
Int scaleUp(Int value, int places)
{
    for (int i = 0; i < places; ++i) {
        if (value > kLimit || value < -kLimit)
            throw std::overflow_error("decimal overflow");
        value *= 10;
    }
    return value;
}

Int absolute(Int v) { return v < 0 ? -v : v; }

int digitCount(Int v)
{
    v = absolute(v);
    int n = 0;
    while (v != 0) {
        v /= 10;
        ++n;
    }
    return n;
}

// num / den rounded to an integer.
Int divideRounded(Int num, Int den, ExactDecimal::Rounding rounding)
{
    if (den == 0)
        throw std::domain_error("decimal division by zero");
    // Moving the sign into the numerator keeps the divisor positive, so quotient and remainder
    // follow the numerator's sign.
    if (den < 0) {
        den = -den;
        num = -num;
    }
    // C++ division truncates toward zero, and twice the remainder against the divisor decides the
    // step away from zero. Worked: 25/10 gives q 2, a remainder of exactly half, so HalfEven keeps
    // the even 2 and HalfAwayFromZero gives 3; -35/10 gives the odd -3, which HalfEven moves to
    // -4.
    Int q = num / den;
    const Int r = absolute(num % den);
    const Int twice = r * 2;
    const int sign = num < 0 ? -1 : 1;
    if (twice > den)
        q += sign;
    else if (twice == den) {
        if (rounding == ExactDecimal::Rounding::HalfAwayFromZero || (q % 2) != 0)
            q += sign;
    }
    return q;
}

} // namespace

// Decimal's raw count is already in units of 10^-Places and becomes the mantissa as it is;
// normalize then turns 1.2500 (raw 12500, four places) into mantissa 125 at scale 2.
ExactDecimal::ExactDecimal(Decimal value) : m_mantissa(value.raw()), m_scale(Decimal::Places)
{
    normalize();
}

ExactDecimal ExactDecimal::fromInteger(long long value)
{
    return fromParts(value, 0);
}

// A negative scale is multiplied into the mantissa, so (12, -3) becomes 12000 at scale 0 and no
// value keeps a negative scale.
ExactDecimal ExactDecimal::fromParts(Int mantissa, int scale)
{
    ExactDecimal d;
    d.m_mantissa = mantissa;
    d.m_scale = scale;
    if (d.m_scale < 0) {
        d.m_mantissa = scaleUp(d.m_mantissa, -d.m_scale);
        d.m_scale = 0;
    }
    d.normalize();
    return d;
}

ExactDecimal ExactDecimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        throw std::domain_error("not a finite number");
    if (value == 0)
        return {};
    // Most stored values are decimals of a few places: read them without
    // formatting when six places hold them exactly.
    if (std::fabs(value) < 1e7) {
        // Worked: 0.1 times 1e6 lies within 10^-3 of 100000, so it becomes 100000 at scale 6,
        // normalized to 1 at scale 1, not the long expansion of the nearest double.
        const double scaled = value * 1e6;
        const double whole = std::nearbyint(scaled);
        if (std::fabs(scaled - whole) < 1e-3)
            return fromParts(static_cast<long long>(whole), 6);
    }
    // Fifteen significant digits in scientific form: 1/3 gives 3.33333333333333e-01, which parse
    // reads as 0.333333333333333.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    bool ok = false;
    ExactDecimal d = parse(QString::fromLatin1(buffer), &ok);
    if (!ok)
        throw std::domain_error("unreadable number");
    return d;
}

ExactDecimal ExactDecimal::fromVariant(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    // A Decimal keeps its exact places without passing through text or a double.
    if (value.canConvert<Decimal>() && value.typeId() == qMetaTypeId<Decimal>())
        return ExactDecimal(value.value<Decimal>());
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromInteger(value.toLongLong());
    // Text that does not parse gives 0, not an error, though parse still throws
    // std::overflow_error for more digits than 128 bits hold.
    default: {
        bool ok = false;
        ExactDecimal d = parse(value.toString(), &ok);
        return ok ? d : ExactDecimal();
    }
    }
}

// Optional sign, digits, optional '.' and digits, optional exponent.
ExactDecimal ExactDecimal::parse(QStringView text, bool *ok)
{
    if (ok)
        *ok = false;
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    Int mantissa = 0;
    int scale = 0;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only the first '.' is taken; a second one ends the digits and then fails the end-of-text
        // check.
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (!c.isDigit())
            break;
        // Each digit goes through scaleUp, so a digit string too long for 128 bits throws rather
        // than clearing ok.
        mantissa = scaleUp(mantissa, 1) + (c.unicode() - '0');
        ++digits;
        if (point)
            ++scale;
    }
    // Empty text, a lone sign or a lone point has no digits and fails.
    if (digits == 0)
        return {};
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        bool expOk = false;
        const int exponent = text.mid(i + 1).toInt(&expOk);
        if (!expOk)
            return {};
        // The exponent shifts the scale: 1.5e3 is 15 at scale 1, becomes scale -2, and fromParts
        // makes it 1500.
        scale -= exponent;
        i = text.size();
    }
    if (i != text.size())
        return {};
    if (ok)
        *ok = true;
    return fromParts(negative ? -mantissa : mantissa, scale);
}

// Zero gets scale 0 so every zero compares equal; zeros are stripped only while the scale stays
// positive, so 1200 at scale 0 keeps its zeros.
void ExactDecimal::normalize()
{
    if (m_mantissa == 0) {
        m_scale = 0;
        return;
    }
    while (m_scale > 0 && m_mantissa % 10 == 0) {
        m_mantissa /= 10;
        --m_scale;
    }
}

ExactDecimal ExactDecimal::rounded(int places, Rounding rounding) const
{
    if (m_scale <= places)
        return *this;
    return fromParts(divideRounded(m_mantissa, power10(m_scale - places), rounding), places);
}

// Worked: 1 / 3 at four places gives e = 4, so 10000 / 3 rounds to 3333, which is 0.3333. A zero b
// reaches divideRounded and throws std::domain_error.
ExactDecimal ExactDecimal::divide(const ExactDecimal &a, const ExactDecimal &b, int places, Rounding rounding)
{
    // a/b * 10^places = ma * 10^(sb + places - sa) / mb
    const int e = b.m_scale + places - a.m_scale;
    Int num = a.m_mantissa;
    Int den = b.m_mantissa;
    if (e >= 0)
        num = scaleUp(num, e);
    else
        den = scaleUp(den, -e);
    return fromParts(divideRounded(num, den, rounding), places);
}

ExactDecimal ExactDecimal::divideSignificant(const ExactDecimal &a, const ExactDecimal &b, int digits)
{
    if (a.isZero())
        return {};
    // The double quotient only picks the number of places: for 10/3, log10 is 0.52, so places = 15
    // - 1 - 0 = 14. Places is held to 0..30, so quotients below about 10^-16 keep fewer
    // significant digits.
    const double estimate = std::fabs(a.toDouble() / b.toDouble());
    int places = digits - 1 - static_cast<int>(std::floor(std::log10(estimate)));
    places = qBound(0, places, 30);
    ExactDecimal q = divide(a, b, places, Rounding::HalfEven);
    // The estimate may be one digit off either way.
    const auto tooMany = [&] { return digitCount(q.m_mantissa) + (places - q.m_scale) > digits; };
    // Normalizing stripped trailing zeros, so places - m_scale counts them back. Too many digits
    // drops one place; otherwise one place more is tried and kept only if it still fits.
    if (tooMany() && places > 0)
        q = divide(a, b, --places, Rounding::HalfEven);
    else if (places < 30) {
        ExactDecimal finer = divide(a, b, places + 1, Rounding::HalfEven);
        if (digitCount(finer.m_mantissa) + (places + 1 - finer.m_scale) <= digits)
            q = finer;
    }
    return q;
}

QString ExactDecimal::toString() const
{
    Int v = absolute(m_mantissa);
    QString digits;
    do {
        digits.prepend(QChar(QLatin1Char(char('0' + int(v % 10)))));
        v /= 10;
    } while (v != 0);
    // Zeros are added in front until a digit stands before the point: mantissa 5 at scale 3
    // becomes 0005, then 0.005.
    if (m_scale > 0) {
        while (digits.size() <= m_scale)
            digits.prepend(QLatin1Char('0'));
        digits.insert(digits.size() - m_scale, QLatin1Char('.'));
    }
    if (m_mantissa < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

double ExactDecimal::toDouble() const
{
    // The double is read from the decimal digits rather than computed from the 128-bit parts.
    return toString().toDouble();
}

Decimal ExactDecimal::toDecimal() const
{
    // Worked with four places: 1.23456 rounds half-even to 1.2346 and becomes raw 12346; 0.5,
    // normalized to scale 1, is scaled back up to raw 5000.
    const ExactDecimal r = rounded(Decimal::Places, Rounding::HalfEven);
    Int raw = scaleUp(r.m_mantissa, Decimal::Places - r.m_scale);
    if (raw > Int(INT64_MAX) || raw < Int(INT64_MIN))
        throw std::overflow_error("decimal overflow");
    return Decimal::fromRaw(static_cast<std::int64_t>(raw));
}

ExactDecimal operator+(const ExactDecimal &a, const ExactDecimal &b)
{
    // Mantissas are aligned to the larger scale: 1.5 + 0.25 becomes 150 + 25 at scale 2, which is
    // 1.75.
    const int scale = qMax(a.m_scale, b.m_scale);
    return ExactDecimal::fromParts(scaleUp(a.m_mantissa, scale - a.m_scale) + scaleUp(b.m_mantissa, scale - b.m_scale),
                                   scale);
}

ExactDecimal operator-(const ExactDecimal &a, const ExactDecimal &b)
{
    return a + (-b);
}

ExactDecimal operator*(const ExactDecimal &a, const ExactDecimal &b)
{
    if (a.isZero() || b.isZero())
        return {};
    // A product of d1-digit and d2-digit numbers has at most d1 + d2 digits, so 38 or fewer always
    // fits; beyond that it throws even where the real product would fit.
    if (digitCount(a.m_mantissa) + digitCount(b.m_mantissa) > kMaxPower)
        throw std::overflow_error("decimal overflow");
    return ExactDecimal::fromParts(a.m_mantissa * b.m_mantissa, a.m_scale + b.m_scale);
}

bool operator==(const ExactDecimal &a, const ExactDecimal &b)
{
    return a.m_mantissa == b.m_mantissa && a.m_scale == b.m_scale; // both normalized
}

bool operator<(const ExactDecimal &a, const ExactDecimal &b)
{
    // Ordering subtracts, so it throws std::overflow_error if aligning the scales overflows.
    return (a - b).isNegative();
}

} // namespace vestra::db
