#include "sqlitefunctions.h"
#include "connection.h"
#include "datetimetext.h"

#include <QSqlDriver>
#include <sqlite3.h>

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

void datetimeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(context);
    if (const auto normalized = normalizeDateTime(textArgument(argv[0])))
        return resultText(context, *normalized);
    sqlite3_result_null(context);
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
