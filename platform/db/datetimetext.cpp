/*
 * Brings date and time text into the stored "yyyy-MM-dd hh:mm:ss" form. normalizeDateTime tries a
 * pattern with separators, then a compact pattern, then a time-only one. compose validates the
 * pieces with QDate and QTime before formatting them.
 */
#include "datetimetext.h"
#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace vestra::db {

namespace {

std::optional<QString> compose(int year, int month, int day, const QString &hour, const QString &minute,
                               const QString &second)
{
    const QDate date(year, month, day);
    // A missing hour, minute or second counts as 0.
    const QTime time(hour.isEmpty() ? 0 : hour.toInt(), minute.isEmpty() ? 0 : minute.toInt(),
                     second.isEmpty() ? 0 : second.toInt());
    // Impossible values such as "2024-02-30" or "25:00" yield nothing rather than rolling over.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

std::optional<QString> normalizeDateTime(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return QString::fromLatin1(kZeroDateTime);

    // Fractions of a second are dropped: stored datetimes carry whole seconds.
    static const QString time = QStringLiteral("(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d{1,9})?)?");
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:(?:[ T]+)") + time + QStringLiteral(")?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:(?:[ T]+)") + time +
                                            QStringLiteral(")?$"));
    static const QRegularExpression timeOnly(QStringLiteral("^") + time + QStringLiteral("$"));

    // For example, "2024/1/5 8:30" gives "2024-01-05 08:30:00", and "20240105" matches the compact
    // pattern.
    for (const QRegularExpression *pattern : {&separated, &compact}) {
        const auto m = pattern->match(value);
        if (m.hasMatch())
            return compose(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4),
                           m.captured(5), m.captured(6));
    }
    const auto m = timeOnly.match(value);
    if (m.hasMatch())
        return compose(1900, 1, 1, m.captured(1), m.captured(2), m.captured(3));
    return std::nullopt;
}

} // namespace vestra::db
