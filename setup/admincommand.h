#pragma once
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

namespace vestra::admin {

// Asks for a password without showing it; nothing when no answer can be read.
using PasswordPrompt = std::function<std::optional<QString>(const QString &prompt)>;

enum ExitCode { Success = 0, Failed = 1, UsageError = 2 };

// vestra-admin's commands, apart from the terminal so tests can drive them:
//   init "<connection string>" [--admin-password <pw>]
// creates the database (the SQLite file, or the tables in an existing
// PostgreSQL database) with the shipped rows, and refuses a database that
// already has them.
int runAdminCommand(const QStringList &arguments, QTextStream &out, QTextStream &err, const PasswordPrompt &prompt);

} // namespace vestra::admin
