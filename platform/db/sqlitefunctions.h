#pragma once
#include <QSqlDatabase>

namespace vestra::db {

// Registers on an open SQLite connection the SQL Server functions the
// statements use: getdate() (reading Clock), left and right (as vestra_left and
// vestra_right: the names are keywords to SQLite), substring, len,
// vestra_datetime (the stored datetime form, used by the triggers) and
// vestra_scale and vestra_off_scale (a decimal at its column's scale, and
// whether a row's decimals are off theirs: the scale triggers).
void registerSqlServerFunctions(QSqlDatabase &database);

// Everything an SQLite connection needs once opened: the functions above, and
// extended result codes, so that an error's category can be told from its code.
void prepareSqliteConnection(QSqlDatabase &database);

} // namespace vestra::db
