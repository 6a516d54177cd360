#include "sqlitefunctions.h"
#include "connection.h"
#include "datetimetext.h"
#include "exactdecimal.h"

#include <QDate>
#include <QSqlDriver>
#include <sqlite3.h>

#include <cmath>
#include <iterator>

namespace vestra::db {

namespace {

QString textArgument(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

void resultText(sqlite3_context *context, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

void getdateFunction(sqlite3_context *context, int, sqlite3_value **)
{
    resultText(context, Clock::now().toString(QString::fromLatin1(kDateTimeFormat)));
}

void leftFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(context);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return sqlite3_result_error(context, "Invalid length parameter passed to the left function.", -1);
    resultText(context, textArgument(argv[0]).left(n));
}

void rightFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(context);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return sqlite3_result_error(context, "Invalid length parameter passed to the right function.", -1);
    resultText(context, textArgument(argv[0]).right(n));
}

// SQL Server counts from 1; a start before 1 shortens the result.
void substringFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(context);
    const sqlite3_int64 start = sqlite3_value_int64(argv[1]);
    const sqlite3_int64 length = sqlite3_value_int64(argv[2]);
    if (length < 0)
        return sqlite3_result_error(context, "Invalid length parameter passed to the substring function.", -1);
    const QString text = textArgument(argv[0]);
    const sqlite3_int64 first = qMax<sqlite3_int64>(start, 1);
    const sqlite3_int64 end = start + length; // one past the last position
    if (end <= first || first > text.size())
        return resultText(context, QString());
    resultText(context, text.mid(first - 1, end - first));
}

// Trailing blanks do not count.
void lenFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(context);
    QString text = textArgument(argv[0]);
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    sqlite3_result_int64(context, n);
}

// Whether a text is a datetime in the stored form, yyyy-mm-dd hh:mm:ss, of a
// real date and time (year 1000 and later, as the stored form writes it).
bool inStoredForm(sqlite3_value *value)
{
    static const char form[] = "0000-00-00 00:00:00";
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return false;
    const auto *t = sqlite3_value_text(value);
    if (sqlite3_value_bytes(value) != int(sizeof form) - 1)
        return false;
    int parts[6] = {};
    for (int i = 0, part = 0; form[i]; ++i) {
        if (form[i] != '0') {
            if (t[i] != form[i])
                return false;
            ++part;
        } else if (t[i] < '0' || t[i] > '9') {
            return false;
        } else {
            parts[part] = parts[part] * 10 + (t[i] - '0');
        }
    }
    return parts[0] >= 1000 && QDate::isValid(parts[0], parts[1], parts[2]) && parts[3] < 24 && parts[4] < 60
           && parts[5] < 60;
}

void datetimeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(context);
    // The date triggers ask for every row written, and nearly every value
    // is already in the stored form: it is its own normal form.
    if (inStoredForm(argv[0]))
        return sqlite3_result_value(context, argv[0]);
    if (const auto normalized = normalizeDateTime(textArgument(argv[0])))
        return resultText(context, *normalized);
    sqlite3_result_null(context);
}

ExactDecimal exactArgument(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return ExactDecimal::fromInteger(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return ExactDecimal::fromDouble(sqlite3_value_double(value));
    default:
        return ExactDecimal::parse(textArgument(value));
    }
}

// Round(x, n) as SQL Server and PostgreSQL round a decimal: the value is
// taken as the decimal its fifteen significant digits write (PostgreSQL
// casts a float to numeric the same way), then halves go away from zero. So
// a sum such as 0.1 + 0.2 + 0.025 rounds like the decimal it stands for, not
// like the binary fraction the file holds, and the same statement gives the
// same result on both backends.
void roundFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(context);
    const sqlite3_int64 places = sqlite3_value_int64(argv[1]);
    try {
        const ExactDecimal x = exactArgument(argv[0]);
        if (places < 0 || places > 18)
            return sqlite3_result_double(context, x.toDouble());
        sqlite3_result_double(context,
                              x.rounded(static_cast<int>(places), ExactDecimal::Rounding::HalfAwayFromZero).toDouble());
    } catch (const std::exception &) {
        sqlite3_result_double(context, sqlite3_value_double(argv[0]));
    }
}

// vestra_div_even(a, b, n): a / b rounded to n places, halves to the even
// neighbour; 0 when b is 0. The closing's average prices.
void divEvenFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_int64(context, 0);
    try {
        const ExactDecimal b = exactArgument(argv[1]);
        if (b.isZero())
            return sqlite3_result_int64(context, 0);
        const int places = static_cast<int>(qBound<sqlite3_int64>(sqlite3_int64(0), sqlite3_value_int64(argv[2]), sqlite3_int64(18)));
        sqlite3_result_double(
            context, ExactDecimal::divide(exactArgument(argv[0]), b, places, ExactDecimal::Rounding::HalfEven).toDouble());
    } catch (const std::exception &e) {
        sqlite3_result_error(context, e.what(), -1);
    }
}

// vestra_scale(x, s): x at s places as PostgreSQL stores it in a
// numeric(p,s) column: the decimal its fifteen significant digits write
// (PostgreSQL's cast of a float), halves away from zero. The scale triggers
// call it for every decimal written, so a value already at its scale, by far
// the most common one, is answered without the exact arithmetic: within a
// millionth of a unit of the last place and below 10^12 units, the fifteen
// digits round to that same neighbour, and k / 10^s is the double nearest to
// it, as the exact path gives. Text that is no number stays as it is.
// Whether the value is not what vestra_scale makes of it (NULL and integers
// are at every scale). A double far from a multiple of the last place is off
// without further ado.
bool offScale(sqlite3_value *value, sqlite3_int64 places)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL || type == SQLITE_INTEGER || type == SQLITE_BLOB || places < 0 || places > 15)
        return false;
    if (type != SQLITE_FLOAT)
        return true; // text: vestra_scale writes the number it stands for, or leaves it
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double p = powers[places];
    const double v = sqlite3_value_double(value);
    const double scaled = v * p;
    const double whole = std::nearbyint(scaled);
    if (std::fabs(whole) < 1e12)
        return std::fabs(scaled - whole) > 1e-6 || v != whole / p;
    try {
        return ExactDecimal::fromDouble(v).rounded(static_cast<int>(places), ExactDecimal::Rounding::HalfAwayFromZero).toDouble() != v;
    } catch (const std::exception &) {
        return false;
    }
}

// vestra_off_scale(x1, s1, x2, s2, …): 1 when any x is off its scale s, else
// 0. One call for a whole row keeps the scale triggers cheap.
void offScaleFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i + 1 < argc; i += 2)
        if (offScale(argv[i], sqlite3_value_int64(argv[i + 1])))
            return sqlite3_result_int(context, 1);
    sqlite3_result_int(context, 0);
}

void scaleFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL || type == SQLITE_INTEGER || type == SQLITE_BLOB)
        return sqlite3_result_value(context, argv[0]);
    const sqlite3_int64 places = sqlite3_value_int64(argv[1]);
    if (places < 0 || places > 15)
        return sqlite3_result_value(context, argv[0]);
    if (type == SQLITE_FLOAT) {
        static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double p = powers[places];
        const double scaled = sqlite3_value_double(argv[0]) * p;
        const double whole = std::nearbyint(scaled);
        if (std::fabs(whole) < 1e12 && std::fabs(scaled - whole) <= 1e-6)
            return sqlite3_result_double(context, whole / p);
    }
    try {
        bool ok = true;
        const ExactDecimal x = type == SQLITE_FLOAT ? ExactDecimal::fromDouble(sqlite3_value_double(argv[0]))
                                                    : ExactDecimal::parse(textArgument(argv[0]).trimmed(), &ok);
        if (!ok)
            return sqlite3_result_value(context, argv[0]);
        sqlite3_result_double(context, x.rounded(static_cast<int>(places), ExactDecimal::Rounding::HalfAwayFromZero).toDouble());
    } catch (const std::exception &) {
        sqlite3_result_value(context, argv[0]);
    }
}

// 10^n. Every decimal written on SQLite asks for one, so the powers a
// double holds exactly come from a table: std::pow showed high in the
// profile of a bulk insert.
double powerOfTen(sqlite3_int64 n)
{
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return n < sqlite3_int64(std::size(exact)) ? exact[n] : std::pow(10.0, double(n));
}

// Whether a value written to a decimal(p,s) column is beyond it once
// rounded to s places, as PostgreSQL refuses it ("numeric field overflow").
bool beyondPrecision(sqlite3_value *value, sqlite3_int64 precision, sqlite3_int64 scale)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL || type == SQLITE_BLOB || precision <= 0 || scale < 0 || scale > precision)
        return false;
    const double whole = powerOfTen(precision - scale); // the first value refused
    if (type == SQLITE_INTEGER)
        return std::fabs(double(sqlite3_value_int64(value))) >= whole;
    if (type == SQLITE_FLOAT) {
        const double v = std::fabs(sqlite3_value_double(value));
        if (!std::isfinite(v))
            return true;
        if (v < whole * 0.999 || v > whole * 1.001)
            return v >= whole;
    }
    try {
        bool ok = true;
        const ExactDecimal x = type == SQLITE_FLOAT ? ExactDecimal::fromDouble(sqlite3_value_double(value))
                                                    : ExactDecimal::parse(textArgument(value).trimmed(), &ok);
        if (!ok)
            return false; // text that is no number: stored as it is, as before
        const ExactDecimal rounded = x.rounded(static_cast<int>(scale), ExactDecimal::Rounding::HalfAwayFromZero);
        const ExactDecimal magnitude = rounded.isNegative() ? -rounded : rounded;
        return !(magnitude < ExactDecimal::fromParts(1, -int(precision - scale)));
    } catch (const std::exception &) {
        return true; // beyond even the exact arithmetic
    }
}

// Characters, as PostgreSQL's char_length counts them (UTF-8 code points).
sqlite3_int64 characterCount(sqlite3_value *value)
{
    const auto *text = sqlite3_value_text(value);
    const int bytes = sqlite3_value_bytes(value);
    sqlite3_int64 count = 0;
    for (int i = 0; i < bytes; ++i)
        if ((text[i] & 0xC0) != 0x80)
            ++count;
    return count;
}

// vestra_check_row(x1, p1, s1, x2, p2, s2, …): refuses the row being written
// when a decimal x (p, s >= 0: decimal(p,s)) is beyond its precision, with
// SQLITE_CONSTRAINT_CHECK, or a text x (p: its length, s = -1) has more
// characters than its column takes, with SQLITE_TOOBIG: the codes the
// program reads as "value out of range" and "text too long". Returns 0.
void checkRowFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i + 2 < argc; i += 3) {
        const sqlite3_int64 length = sqlite3_value_int64(argv[i + 1]);
        const sqlite3_int64 scale = sqlite3_value_int64(argv[i + 2]);
        if (scale < 0) {
            if (sqlite3_value_type(argv[i]) != SQLITE_NULL && length > 0 && characterCount(argv[i]) > length) {
                sqlite3_result_error(context, "value too long for its column", -1);
                return sqlite3_result_error_code(context, SQLITE_TOOBIG);
            }
        } else if (beyondPrecision(argv[i], length, scale)) {
            sqlite3_result_error(context, "numeric field overflow", -1);
            return sqlite3_result_error_code(context, SQLITE_CONSTRAINT_CHECK);
        }
    }
    sqlite3_result_int(context, 0);
}

} // namespace

void registerSqlServerFunctions(QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    if (!db)
        return;
    struct Function {
        const char *name;
        int arguments;
        int flags;
        void (*call)(sqlite3_context *, int, sqlite3_value **);
    };
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    const Function functions[] = {
        {"getdate", 0, SQLITE_UTF8, getdateFunction},
        {"vestra_left", 2, pure, leftFunction},
        {"vestra_right", 2, pure, rightFunction},
        {"substring", 3, pure, substringFunction},
        {"len", 1, pure, lenFunction},
        {"vestra_datetime", 1, pure, datetimeFunction},
        {"round", 2, pure, roundFunction},
        {"vestra_div_even", 3, pure, divEvenFunction},
        {"vestra_scale", 2, pure, scaleFunction},
        {"vestra_off_scale", -1, pure, offScaleFunction},
        {"vestra_check_row", -1, pure, checkRowFunction},
    };
    for (const Function &f : functions)
        sqlite3_create_function_v2(db, f.name, f.arguments, f.flags, nullptr, f.call, nullptr, nullptr, nullptr);
}

void prepareSqliteConnection(QSqlDatabase &database)
{
    registerSqlServerFunctions(database);
    const QVariant handle = database.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_extended_result_codes(db, 1);
}

} // namespace vestra::db
