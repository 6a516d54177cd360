/*
 * Tests Decimal, a fixed-point amount whose raw() counts ten-thousandths, so 12.5 is stored as
 * 125000. The static asserts fix at compile time which conversions exist. The dec helper turns
 * text literals into values through parse. Each slot covers one area: exact sums, half-to-even
 * rounding, parsing, plain formatting, arithmetic, thrown errors, QVariant round trips and pattern
 * formatting through formatDecimal. QTest runs each _data method first to fill the rows its
 * matching slot then reads with QFETCH.
 */
#include "platform/db/decimal.h"
#include <QTest>
#include <limits>
#include <stdexcept>
#include <type_traits>

using vestra::db::Decimal;

// No amount arises from a number by accident: `price * 0.5` and `price < 9.99`
// do not compile, nor does passing a bare int where an amount is expected.
static_assert(!std::is_convertible_v<int, Decimal>);
static_assert(!std::is_constructible_v<Decimal, double>);
static_assert(!std::is_constructible_v<Decimal, float>);
// An int is accepted only by explicit construction, so Decimal(3) compiles while passing a bare 3
// does not.
static_assert(std::is_constructible_v<Decimal, int>);

namespace {
// A malformed literal stops the whole run through qFatal rather than quietly yielding zero and
// letting a comparison pass by chance.
Decimal dec(const char *text)
{
    const auto value = Decimal::parse(QString::fromLatin1(text));
    if (!value)
        qFatal("bad decimal literal in test: %s", text);
    return *value;
}
} // namespace

class TestDecimal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sumsExactly()
    {
        Decimal sum;
        for (int i = 0; i < 10; ++i)
            sum += dec("0.1");
        // Each 0.1 is raw 1000, so ten of them reach raw 10000, exactly 1.
        QCOMPARE(sum, Decimal(1));
        QCOMPARE(sum.toString(2), QStringLiteral("1.00"));

        // The same through double would drift; from a double the value is rounded to four places.
        double drift = 0;
        for (int i = 0; i < 10; ++i)
            drift += 0.1;
        QVERIFY(drift != 1.0);
        // drift ends just below 1.0, and rounding to four places brings it back to exactly 1.
        QCOMPARE(Decimal::fromDouble(drift), Decimal(1));
        // 2.345 has no exact double form, yet the four-place rounding absorbs the error.
        QCOMPARE(Decimal::fromDouble(2.345), dec("2.345"));
    }

    void roundsHalfToEven_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");
        // Only an exact half goes to the even neighbour: 2.345 keeps the even 4, 2.355 lifts the
        // odd 5 to 2.36, and 0.005 falls to 0.00.
        QTest::newRow("2.345") << "2.345" << 2 << "2.34";
        QTest::newRow("2.355") << "2.355" << 2 << "2.36";
        QTest::newRow("2.3451 above half") << "2.3451" << 2 << "2.35";
        QTest::newRow("-2.345") << "-2.345" << 2 << "-2.34";
        QTest::newRow("-2.355") << "-2.355" << 2 << "-2.36";
        QTest::newRow("0.005") << "0.005" << 2 << "0.00";
        QTest::newRow("0.015") << "0.015" << 2 << "0.02";
        QTest::newRow("2.5 to whole") << "2.5" << 0 << "2";
        QTest::newRow("3.5 to whole") << "3.5" << 0 << "4";
        QTest::newRow("four places unchanged") << "1.2345" << 4 << "1.2345";
    }

    void roundsHalfToEven()
    {
        QFETCH(QString, value);
        QFETCH(int, places);
        QFETCH(QString, expected);
        const Decimal d = *Decimal::parse(value);
        // roundTo followed by toString must agree with toString alone, so formatting rounds the
        // same way as roundTo.
        QCOMPARE(d.roundTo(places).toString(places), expected);
        QCOMPARE(d.toString(places), expected);
    }

    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("plain") << "12.5" << true << qint64(125000);
        QTest::newRow("negative") << "-0.5" << true << qint64(-5000);
        QTest::newRow("plus, blanks") << " +3 " << true << qint64(30000);
        QTest::newRow("no whole part") << ".25" << true << qint64(2500);
        QTest::newRow("no fraction") << "7." << true << qint64(70000);
        // Parsing keeps four places and rounds the fifth half to even: 1.23445 is an exact half
        // with an even 4 and stays 12344, while 1.23455 becomes 12346.
        QTest::newRow("fifth place above half") << "1.23456" << true << qint64(12346);
        QTest::newRow("fifth place half, even") << "1.23445" << true << qint64(12344);
        QTest::newRow("fifth place half, odd") << "1.23455" << true << qint64(12346);
        // Not a half: digits after the 5 round up.
        QTest::newRow("above half further on") << "1.234450001" << true << qint64(12345);
        QTest::newRow("negative, above half further on") << "-1.234450001" << true << qint64(-12345);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("exponent") << "1e5" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("point only") << "." << false << qint64(0);
        QTest::newRow("thousands separator") << "1,000" << false << qint64(0);
        // Twenty nines scaled by 10000 lie far beyond the int64 range, so parsing fails instead of
        // wrapping.
        QTest::newRow("too large") << "99999999999999999999" << false << qint64(0);
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, raw);
        const auto d = Decimal::parse(text);
        QCOMPARE(d.has_value(), valid);
        if (valid)
            QCOMPARE(d->raw(), raw);
    }

    void formatsPlain()
    {
        QCOMPARE(dec("12.50").toString(), QStringLiteral("12.5"));
        QCOMPARE(dec("12.5").toString(2), QStringLiteral("12.50"));
        QCOMPARE(Decimal().toString(), QStringLiteral("0"));
        QCOMPARE(dec("-0.05").toString(), QStringLiteral("-0.05"));
        // -0.004 rounds to zero at two places and prints without a minus sign.
        QCOMPARE(dec("-0.004").toString(2), QStringLiteral("0.00"));
        // The most negative raw value has no positive counterpart in int64, yet it still formats
        // with all its digits.
        QCOMPARE(Decimal::fromRaw(std::numeric_limits<std::int64_t>::min()).toString(),
                 QStringLiteral("-922337203685477.5808"));
    }

    void arithmetic()
    {
        QCOMPARE(dec("1.25") * Decimal(3), dec("3.75"));
        // 12.5 times 0.88 is exactly 11.000, so no rounding takes part.
        QCOMPARE(dec("12.5") * dec("0.88"), dec("11"));
        // Quotients are rounded to four places rather than cut off, which is why 2/3 gives 0.6667.
        QCOMPARE(Decimal(10) / Decimal(3), dec("3.3333"));
        QCOMPARE(Decimal(2) / Decimal(3), dec("0.6667"));
        QCOMPARE(Decimal(1) / Decimal(8), dec("0.125"));
        QCOMPARE(dec("-7.5") - dec("2.5"), Decimal(-10));
        QVERIFY(dec("0.1") < dec("0.11"));
        QVERIFY(dec("-1") < Decimal());
        // Products round to four places, halves to even: 0.0001 * 0.5 = 0.00005 -> 0.0000
        QCOMPARE(dec("0.0001") * dec("0.5"), Decimal());
        QCOMPARE(dec("0.0003") * dec("0.5"), dec("0.0002"));
    }

    void refusesOverflowAndDivisionByZero()
    {
        // A zero divisor throws std::domain_error. Leaving the int64 range throws
        // std::overflow_error, whether by addition, by multiplication, by a huge double, or by
        // negating the minimum.
        QVERIFY_THROWS_EXCEPTION(std::domain_error, Decimal(1) / Decimal());
        const Decimal huge = Decimal::fromRaw(std::numeric_limits<std::int64_t>::max());
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, huge + Decimal::fromRaw(1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, huge * Decimal(2));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal::fromDouble(1e300));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, -Decimal::fromRaw(std::numeric_limits<std::int64_t>::min()));
    }

    void convertsThroughQVariant()
    {
        // The variant converts both to double and to string, and fromVariant also takes strings,
        // integers and doubles; a double 0.1 comes back as exactly 0.1.
        const QVariant v = dec("12.5").toVariant();
        QCOMPARE(v.toDouble(), 12.5);
        QCOMPARE(v.toString(), QStringLiteral("12.5"));
        QCOMPARE(Decimal::fromVariant(v), dec("12.5"));
        QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral("3.10"))), dec("3.1"));
        QCOMPARE(Decimal::fromVariant(QVariant(qlonglong(4))), Decimal(4));
        QCOMPARE(Decimal::fromVariant(QVariant(0.1)), dec("0.1"));
        // ok starts true so the checks prove that fromVariant clears it: a null variant yields
        // zero with ok false.
        bool ok = true;
        QCOMPARE(Decimal::fromVariant(QVariant(), &ok), Decimal());
        QVERIFY(!ok);
        Decimal::fromVariant(QVariant(QStringLiteral("x")), &ok);
        QVERIFY(!ok);
    }

    void displayFormats_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // In the patterns, 0 forces a digit, # shows a digit only when needed, a comma groups
        // thousands, and other text is copied as it stands.
        QTest::newRow("two places") << "1234.5" << "0.00" << "1234.50";
        QTest::newRow("grouped") << "1234567.891" << "#,##0.00" << "1,234,567.89";
        QTest::newRow("grouped negative") << "-1234.5" << "#,##0.00" << "-1,234.50";
        QTest::newRow("optional places") << "2.5" << "0.##" << "2.5";
        QTest::newRow("optional places, whole") << "2" << "0.##" << "2";
        QTest::newRow("half to even") << "2.345" << "0.00" << "2.34";
        QTest::newRow("literal text") << "8" << "¥0.00元" << "¥8.00元";
        // With an empty pattern the output matches plain toString, dropping trailing zeros.
        QTest::newRow("no format") << "8.10" << "" << "8.1";
    }

    void displayFormats()
    {
        QFETCH(QString, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(vestra::db::formatDecimal(*Decimal::parse(value), format), expected);
    }
};

// The tests run without a GUI application. The moc include is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
