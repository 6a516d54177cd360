#pragma once
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

namespace vestra::db {

// Money and quantities: a signed 64-bit count of ten-thousandths, like a
// currency type. Sums are exact; results of × and ÷ are rounded to four
// places, halves to even. Overflow and division by zero throw
// (std::overflow_error, std::domain_error) instead of wrapping silently.
class Decimal {
public:
    static constexpr int Places = 4;
    static constexpr std::int64_t Scale = 10000;

    constexpr Decimal() = default;
    // Whole units. Explicit, so that neither `price * 2` nor `price < 9.99`
    // compiles by accident (a double would be truncated to an int).
    constexpr explicit Decimal(int units) : m_raw(std::int64_t(units) * Scale) {}
    // Amounts never come from binary fractions silently: use fromDouble or parse.
    Decimal(double) = delete;
    static Decimal fromInteger(std::int64_t units);
    static constexpr Decimal fromRaw(std::int64_t raw)
    {
        Decimal d;
        d.m_raw = raw;
        return d;
    }
    // Rounds to four places (halves away from zero, as the value is only an
    // approximation of a decimal anyway).
    static Decimal fromDouble(double value);
    // Plain decimal text: optional sign, digits, optional '.' and digits.
    // Blanks around it are ignored; more than four places round half to even.
    static std::optional<Decimal> parse(QStringView text);
    // Numbers, numeric text and Decimal values; ok=false (and 0) otherwise or for NULL.
    static Decimal fromVariant(const QVariant &value, bool *ok = nullptr);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / double(Scale); }
    // The integer part, truncated toward zero.
    constexpr std::int64_t truncated() const { return m_raw / Scale; }
    QVariant toVariant() const;

    // Rounds to 0..4 places, halves to the even neighbour (2.345 -> 2.34, 2.355 -> 2.36).
    Decimal roundTo(int places) const;
    // Plain decimal text with '.', no separators: as many places as needed
    // (places < 0), or exactly `places` after rounding half to even.
    QString toString(int places = -1) const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }
    Decimal abs() const;

    Decimal operator-() const;
    Decimal &operator+=(Decimal other);
    Decimal &operator-=(Decimal other);
    Decimal &operator*=(Decimal other);
    Decimal &operator/=(Decimal other);
    friend Decimal operator+(Decimal a, Decimal b) { return a += b; }
    friend Decimal operator-(Decimal a, Decimal b) { return a -= b; }
    friend Decimal operator*(Decimal a, Decimal b) { return a *= b; }
    friend Decimal operator/(Decimal a, Decimal b) { return a /= b; }
    friend constexpr bool operator==(Decimal a, Decimal b) = default;
    friend constexpr auto operator<=>(Decimal a, Decimal b) = default;

private:
    std::int64_t m_raw = 0;
};

// Formats a value with a display format such as "0.00", "#,##0.00" or
// "0.##": '0' places are always shown, '#' places only when not zero, a ','
// in the integer part groups thousands. An empty format gives toString().
QString formatDecimal(Decimal value, const QString &format);

} // namespace vestra::db

Q_DECLARE_METATYPE(vestra::db::Decimal)
