#pragma once
#include <QString>
#include <stdexcept>

namespace vestra::db {

// What kind of failure a database error is, taken from the driver's native
// error code (SQLSTATE on PostgreSQL, the extended result code on SQLite),
// never from the server's wording, which depends on the server's language.
enum class ErrorCategory {
    Other,
    DuplicateKey,        // a primary key or unique index already holds the value
    ForeignKey,          // a referenced row is missing, or a referencing row remains
    SerializationFailure, // a deadlock or a serialization conflict: the unit may be run again
    LockTimeout,         // another workstation holds the data longer than we wait
    ConnectionLost,      // the server is gone (restart, network) or the database is not open
    ValueOutOfRange,     // a number beyond its column's declared precision
    ValueTooLong,        // a text longer than its column
};

// A statement or connection failed. message() is the text a user sees: a
// Chinese sentence, with the server's own text below it for support.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message, const QString &statement = {},
                           ErrorCategory category = ErrorCategory::Other, const QString &serverText = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_statement(statement),
          m_category(category), m_serverText(serverText)
    {
    }
    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    ErrorCategory category() const { return m_category; }
    // The driver's text, untranslated ("" for errors of the program itself).
    QString serverText() const { return m_serverText; }

private:
    QString m_message;
    QString m_statement;
    ErrorCategory m_category = ErrorCategory::Other;
    QString m_serverText;
};

// An update or delete of a dataset touched no row: someone else changed or
// deleted the record meanwhile.
class ConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The Chinese sentence users see for a category of failure.
QString userMessage(ErrorCategory category);
// What a user is told when the server went away (stopped, restarted, the
// network gone) during an action: the connection to the server is lost, the
// action did not happen and nothing of it was stored, what the window holds
// is kept, and the action is to be tried again once the server is back (the
// program reconnects by itself). `action` is the caption of what to press
// again ("保存"); empty for a plain "try again". userMessage(ConnectionLost)
// is the sentence without an action.
QString lostConnectionMessage(const QString &action = {});
// An error of a category: `summary` (or the category's sentence) with the
// server's text on the line below it. A value out of range or too long says
// it all in Chinese: the server's English text is kept in serverText() only.
DatabaseError databaseError(ErrorCategory category, const QString &serverText, const QString &statement = {},
                            const QString &summary = {});

// Stops the current action silently (no message box).
class Abort : public std::exception {
public:
    const char *what() const noexcept override { return "Abort"; }
};

} // namespace vestra::db
