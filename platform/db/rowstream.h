#pragma once
#include <QSqlQuery>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace vestra::db {
class Connection;
}

namespace vestra::db::detail {

class FileReader;

// A select left open and read a few rows at a time, for a dataset that reads
// its rows as they are needed. On SQLite it runs on the connection itself,
// which has it finished before anything writes there (Connection::
// addOpenReader); on PostgreSQL in a session of its own, so the connection
// stays free for every other statement. Either way the rows are those of one
// run of the statement, as when they were all read at once.
class RowStream {
public:
    // Runs the statement; `finish` reads the rest (the connection calls it
    // before it writes or closes, in the thread of `context`) and then
    // destroys the stream.
    RowStream(Connection &connection, const QString &sql, const QVariantMap &params, QObject *context,
              std::function<void()> finish);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    QSqlQuery &query() { return m_query; }
    // Moves to the next row; false at the end. A failed read throws
    // DatabaseError: the rows are never silently cut short.
    bool next();
    bool atEnd() const { return m_atEnd; }

private:
    Connection &m_connection;
    std::unique_ptr<FileReader> m_shared; // SQLite: among the file's open readers
    std::unique_ptr<Connection> m_session;
    QSqlQuery m_query;
    int m_reader = 0;
    bool m_atEnd = false;
};

// An SQLite select left open keeps a read lock on its file, which no other
// connection can then write past. Before another connection of the program
// writes to the file, the readers of every other connection there are read
// to their ends: at once in this thread, in their own thread otherwise
// (waiting up to the lock wait for them).
void finishOtherReaders(const Connection &writer);

// One such reader of an SQLite file while it lives: `finish` ends its read
// (in the thread of `context`) when another connection is about to write.
class FileReader {
public:
    FileReader(const Connection &connection, QObject *context, std::function<void()> finish);
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

private:
    int m_id;
};

} // namespace vestra::db::detail
