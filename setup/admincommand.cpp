/*
 * Implements the vestra-admin command line. runAdminCommand dispatches on the first argument. init
 * parses its options and refuses any database that is not new, then takes the administrator
 * password from --admin-password or from two prompts. It creates the schema with the hashed
 * password and stores the system start date. The refusal check runs before the prompt, so nobody
 * types a password for a database that will be left alone. A db::DatabaseError thrown anywhere in
 * init is caught by runAdminCommand and reported with exit code Failed.
 */
#include "admincommand.h"
#include "platform/db/connection.h"
#include "platform/db/password.h"
#include "platform/db/schemaloader.h"

#include <QDate>

namespace vestra::admin {

namespace {

const char *const kUsage =
    "Usage: vestra-admin init \"<connection string>\" [--admin-password <password>] [--start-date <yyyy-mm-dd>]\n"
    "\n"
    "Creates a Vestra database with its tables and shipped rows:\n"
    "  Provider=SQLite;Data Source=<file>   creates the file (it must not exist)\n"
    "  Provider=PostgreSQL;Password=<pw>;User ID=<user>;Initial Catalog=<database>;Data Source=<host>[:<port>]\n"
    "                                       creates the tables in the existing database\n"
    "Without --admin-password the administrator's password is asked for twice.\n"
    "--start-date sets the system start date, where the first month of costing and\n"
    "closing begins (default: the first day of the current month).\n";

// Refuses before any password is asked: the database must be new.
std::optional<QString> reasonToRefuse(db::Connection &connection)
{
    // For SQLite the file itself must still be missing; needsCreation decides, and no connection
    // is opened on this branch.
    if (connection.backend() == db::Backend::SQLite) {
        if (!connection.needsCreation())
            return QStringLiteral("The database file already exists; it is left unchanged.");
        return std::nullopt;
    }
    // Without a catalog the server would hand out the user's default
    // database (its own "postgres"), which must never receive the tables.
    if (db::ConnectionString::parse(connection.connectionString()).value(QStringLiteral("initial catalog")).isEmpty())
        return QStringLiteral("The connection string names no database (Initial Catalog=<database>); "
                              "create a database for the shop first. Nothing was created.");
    // Opening can throw db::DatabaseError, which runAdminCommand turns into Failed. Any shipped
    // table name found, compared without case, refuses the database and is named in the message.
    connection.open();
    const QStringList existing = connection.userTables();
    for (const db::TableDef &table : db::shippedSchema().tables)
        if (existing.contains(table.name, Qt::CaseInsensitive))
            return QStringLiteral("The database already has Vestra's tables (%1 exists); it is left unchanged.")
                .arg(table.name);
    return std::nullopt;
}

std::optional<QString> askPassword(const PasswordPrompt &prompt, QTextStream &err)
{
    // Both answers must be present and equal; a missing first answer means no answer could be read
    // at all.
    const auto first = prompt(QStringLiteral("Administrator password: "));
    if (!first) {
        err << "No password was given (use --admin-password when there is no terminal).\n";
        return std::nullopt;
    }
    const auto second = prompt(QStringLiteral("Administrator password again: "));
    if (!second || *second != *first) {
        err << "The two passwords differ; nothing was created.\n";
        return std::nullopt;
    }
    return first;
}

int init(const QStringList &arguments, QTextStream &out, QTextStream &err, const PasswordPrompt &prompt)
{
    QString connectionString;
    std::optional<QString> password;
    // The default keeps the current year and month and sets the day to 1.
    QDate startDate = QDate::currentDate();
    startDate.setDate(startDate.year(), startDate.month(), 1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--admin-password")) {
            if (i + 1 >= arguments.size()) {
                err << "--admin-password needs a value.\n" << kUsage;
                return UsageError;
            }
            password = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--admin-password="))) {
            // 17 is the length of "--admin-password=", so --admin-password=abc gives abc; an empty
            // value is caught later by the empty-password check.
            password = argument.mid(17);
        } else if (argument == QLatin1String("--start-date") || argument.startsWith(QLatin1String("--start-date="))) {
            // Takes everything after the first '=' or else the next argument. When neither is
            // there the value stays empty, fails to parse and ends in UsageError.
            QString value;
            if (argument.contains(QLatin1Char('=')))
                value = argument.section(QLatin1Char('='), 1);
            else if (i + 1 < arguments.size())
                value = arguments.at(++i);
            startDate = QDate::fromString(value.trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (!startDate.isValid()) {
                err << "--start-date needs a date written yyyy-mm-dd, e.g. 2026-01-01.\n" << kUsage;
                return UsageError;
            }
        } else if (argument.startsWith(QLatin1String("--")) || !connectionString.isEmpty()) {
            err << "Unexpected argument: " << argument << "\n" << kUsage;
            return UsageError;
        } else {
            connectionString = argument;
        }
    }
    if (connectionString.isEmpty()) {
        err << "The connection string is missing.\n" << kUsage;
        return UsageError;
    }

    db::Connection connection(connectionString);
    if (const auto reason = reasonToRefuse(connection)) {
        err << *reason << "\n";
        return Failed;
    }
    // A password given on the command line skips both the prompt and its confirmation.
    if (!password) {
        password = askPassword(prompt, err);
        if (!password)
            return Failed;
    }
    // A password of only spaces is refused too, though the untrimmed text is what gets hashed.
    if (password->trimmed().isEmpty()) {
        err << "The administrator password must not be empty; nothing was created.\n";
        return Failed;
    }
    // The xtcsb row is inserted only after createDatabase, because the table exists only then; the
    // date is stored as yyyyMMdd text.
    connection.createDatabase(db::hashPassword(*password));
    // The system start date (xtcsb "008", yyyymmdd): the costing and closing
    // chain begins with its month.
    connection.exec(QStringLiteral("insert into xtcsb (dh, csmc, csz) values ('008', '系统启用日期', :d)"),
                    {{QStringLiteral("d"), startDate.toString(QStringLiteral("yyyyMMdd"))}});
    out << "Created the Vestra database with " << connection.userTables().size()
        << " tables; log in as admin with the password given. System start date: "
        << startDate.toString(QStringLiteral("yyyy-MM-dd")) << ".\n";
    return Success;
}

} // namespace

int runAdminCommand(const QStringList &arguments, QTextStream &out, QTextStream &err, const PasswordPrompt &prompt)
{
    // value(0) yields an empty string when no arguments were given, which leads to the "No command
    // given" branch.
    const QString command = arguments.value(0);
    try {
        if (command == QLatin1String("init")) {
            const int code = init(arguments.mid(1), out, err, prompt);
            // Both streams are flushed so that everything init wrote is pushed out before the code
            // is returned.
            out.flush();
            err.flush();
            return code;
        }
        if (command == QLatin1String("help") || command == QLatin1String("--help") || command == QLatin1String("-h")) {
            out << kUsage;
            return Success;
        }
        err << (command.isEmpty() ? QStringLiteral("No command given.\n")
                                  : QStringLiteral("Unknown command: %1\n").arg(command))
            << kUsage;
        return UsageError;
    } catch (const db::DatabaseError &e) {
        err << "Error: " << e.message() << "\nNothing was created.\n";
        err.flush();
        return Failed;
    }
}

} // namespace vestra::admin
