#pragma once
#include <QString>
#include <stdexcept>

namespace vestra::db {

// A statement or connection failed; carries the server's own text.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message, const QString &statement = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement) {}
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

// An update or delete of a dataset touched no row: someone else changed or
// deleted the record meanwhile.
class ConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// Stops the current action silently (no message box).
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Abort"; }
};

} // namespace vestra::db
