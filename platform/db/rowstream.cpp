/*
 * Keeps select statements open so their rows can be read a few at a time. On PostgreSQL a
 * RowStream borrows a reader session from the connection and runs there. On SQLite it runs on the
 * connection itself and registers a FileReader in a process-wide list guarded by g_mutex. Before
 * one connection writes, finishOtherReaders uses that list to have every other connection's open
 * reader of the same file read to its end. The destructor cancels an unfinished PostgreSQL
 * statement and hands the session back only when it is idle.
 */
#include "rowstream.h"
#include "connection.h"
#include "errors.h"
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSqlError>
#include <QThread>
#include <utility>
#include <vector>

namespace vestra::db {

void postgresCancelStatement(const QSqlDatabase &db);
bool postgresSessionIdle(const QSqlDatabase &db);

namespace detail {

namespace {

// The open SQLite readers of every connection, by file.
struct SharedReader {
    int id;
    const Connection *connection;
    QString file;
    QPointer<QObject> context;
    std::function<void()> finish;
    // Set once the queued finish has been posted, so later passes of the wait loop don't post it
    // again.
    bool asked = false;
};
QMutex g_mutex;
std::vector<SharedReader> g_readers;
// Source of the ids by which each FileReader removes its own entry.
int g_serial = 0;

QString fileOf(const Connection &connection)
{
    // An absolute path lets two spellings of the same file match.
    return QFileInfo(connection.database().databaseName()).absoluteFilePath();
}

} // namespace

void finishOtherReaders(const Connection &writer)
{
    if (writer.backend() != Backend::SQLite)
        return;
    QString file;
    QDeadlineTimer deadline(kLockWaitSeconds * 1000);
    for (;;) {
        std::vector<std::pair<QPointer<QObject>, std::function<void()>>> here;
        bool waiting = false;
        {
            // The finish calls run after the lock is released: a finish destroys its stream, whose
            // FileReader destructor locks g_mutex again.
            QMutexLocker lock(&g_mutex);
            if (g_readers.empty())
                return;
            if (file.isEmpty())
                file = fileOf(writer);
            for (SharedReader &reader : g_readers) {
                // Skips the writer's own readers, readers of other files, and readers whose
                // context object is gone.
                if (reader.connection == &writer || reader.file != file || !reader.context)
                    continue;
                // A reader in this thread is finished directly below. One in another thread gets
                // its finish queued there, and the loop polls until it leaves the list or the
                // deadline passes.
                if (reader.context->thread() == QThread::currentThread()) {
                    here.emplace_back(reader.context, reader.finish);
                } else {
                    waiting = true;
                    if (!std::exchange(reader.asked, true))
                        QMetaObject::invokeMethod(reader.context, reader.finish, Qt::QueuedConnection);
                }
            }
        }
        for (const auto &[context, finish] : here)
            if (context)
                finish();
        if (!waiting || deadline.hasExpired())
            return;
        QThread::msleep(10);
    }
}

FileReader::FileReader(const Connection &connection, QObject *context, std::function<void()> finish)
{
    const QString file = fileOf(connection);
    QMutexLocker lock(&g_mutex);
    // Taken under the lock so every reader gets a distinct id.
    m_id = ++g_serial;
    g_readers.push_back({m_id, &connection, file, context, std::move(finish)});
}

FileReader::~FileReader()
{
    QMutexLocker lock(&g_mutex);
    std::erase_if(g_readers, [this](const SharedReader &reader) { return reader.id == m_id; });
}

RowStream::RowStream(Connection &connection, const QString &sql, const QVariantMap &params, QObject *context,
                     std::function<void()> finish)
    : m_connection(connection)
{
    const bool ownSession = connection.backend() == Backend::PostgreSQL;
    if (ownSession)
        m_session = connection.takeReaderSession();
    m_query = (ownSession ? *m_session : connection).execForwardOnly(sql, params);
    if (!ownSession)
        m_shared = std::make_unique<FileReader>(connection, context, finish);
    m_reader = connection.addOpenReader(std::move(finish), !ownSession);
}

RowStream::~RowStream()
{
    // Leaves the list first, so finishOtherReaders no longer waits on or calls this stream.
    m_shared.reset();
    m_connection.removeOpenReader(m_reader);
    if (m_session && !m_atEnd)
        postgresCancelStatement(m_session->database()); // no need to fetch what nobody reads
    // The driver reads what is left of the result (up to the cancel's error);
    // the session is then idle again and kept for the next list, which
    // spares that list a new connection.
    m_query = QSqlQuery();
    // A session that isn't idle is not returned; the unique_ptr destroys it with the stream.
    if (m_session && postgresSessionIdle(m_session->database()))
        m_connection.returnReaderSession(std::move(m_session));
}

bool RowStream::next()
{
    if (m_atEnd)
        return false;
    if (m_query.next())
        return true;
    // Set before any throw, so later calls return false instead of reading again; a valid error
    // tells a failed read from the end of the rows.
    m_atEnd = true;
    if (m_query.lastError().isValid())
        throw DatabaseError(QStringLiteral("读取数据时出错：") + m_query.lastError().text(), m_query.lastQuery());
    return false;
}

} // namespace detail
} // namespace vestra::db
