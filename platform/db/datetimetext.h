#pragma once
#include <QString>
#include <optional>

namespace vestra::db {

// The one stored form of a datetime: "yyyy-mm-dd hh:mm:ss".
inline constexpr const char *kDateTimeFormat = "yyyy-MM-dd hh:mm:ss";
// What SQL Server makes of an empty string written to a datetime: its zero date.
inline constexpr const char *kZeroDateTime = "1900-01-01 00:00:00";

// Reads the date texts SQL Server accepts and the statements use
// ("2024-01-05", "2024/1/5", "20240105", "2024-01-05 08:30", "08:30", "")
// and writes them in the stored form. Returns nothing for text that is no date.
std::optional<QString> normalizeDateTime(const QString &text);

} // namespace vestra::db
