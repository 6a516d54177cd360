#pragma once
#include "decimal.h"
#include <QString>
#include <QVariant>

namespace vestra::db {

// An exact decimal of any scale the costing needs: a 128-bit count of
// 10^-scale units. Decimal (four places) holds stored quantities and amounts;
// this type holds what lies between them: an average price worked out to
// fifteen significant digits, the product of a quantity and such a price, a
// quotient before it is rounded. Overflow throws std::overflow_error.
class ExactDecimal {
public:
    __extension__ typedef __int128 Int;

    enum class Rounding {
        HalfEven,     // the client's rounding: halves to the even neighbour
        HalfAwayFromZero, // a statement's Round(): halves away from zero
    };

    ExactDecimal() = default;
    ExactDecimal(Decimal value); // NOLINT: every Decimal is exact here
    static ExactDecimal fromInteger(long long value);
    static ExactDecimal fromParts(Int mantissa, int scale);
    // A stored floating-point value read as the decimal its fifteen
    // significant digits write (as a server casts a float to a decimal).
    static ExactDecimal fromDouble(double value);
    // Numbers and numeric text (PostgreSQL's numeric arrives as text); 0 for NULL.
    static ExactDecimal fromVariant(const QVariant &value);
    static ExactDecimal parse(QStringView text, bool *ok = nullptr);

    Int mantissa() const { return m_mantissa; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_mantissa == 0; }
    bool isNegative() const { return m_mantissa < 0; }

    ExactDecimal rounded(int places, Rounding rounding) const;
    // a / b rounded to `places`; b must not be 0.
    static ExactDecimal divide(const ExactDecimal &a, const ExactDecimal &b, int places, Rounding rounding);
    // a / b to fifteen significant digits (halves to even), as a price is
    // written into a statement.
    static ExactDecimal divideSignificant(const ExactDecimal &a, const ExactDecimal &b, int digits = 15);

    // Plain text with '.', as many places as needed.
    QString toString() const;
    double toDouble() const;
    // Rounds to four places, halves to even.
    Decimal toDecimal() const;

    friend ExactDecimal operator+(const ExactDecimal &a, const ExactDecimal &b);
    friend ExactDecimal operator-(const ExactDecimal &a, const ExactDecimal &b);
    friend ExactDecimal operator*(const ExactDecimal &a, const ExactDecimal &b);
    ExactDecimal operator-() const { return fromParts(-m_mantissa, m_scale); }
    ExactDecimal &operator+=(const ExactDecimal &b) { return *this = *this + b; }
    ExactDecimal &operator-=(const ExactDecimal &b) { return *this = *this - b; }
    friend bool operator==(const ExactDecimal &a, const ExactDecimal &b);
    friend bool operator<(const ExactDecimal &a, const ExactDecimal &b);

private:
    void normalize();
    Int m_mantissa = 0;
    int m_scale = 0;
};

} // namespace vestra::db
