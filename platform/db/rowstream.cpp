#include "rowstream.h"
#include "connection.h"
#include "errors.h"
#include <QSqlError>

namespace vestra::db {

void postgresCancelStatement(const QSqlDatabase &db);

namespace detail {

RowStream::RowStream(Connection &connection, const QString &sql, const QVariantMap &params,
                     std::function<void()> finish)
    : m_connection(connection)
{
    const bool ownSession = connection.backend() == Backend::PostgreSQL;
    if (ownSession)
        m_session = connection.takeReaderSession();
    m_query = (ownSession ? *m_session : connection).execForwardOnly(sql, params);
    m_reader = connection.addOpenReader(std::move(finish), !ownSession);
}

RowStream::~RowStream()
{
    m_connection.removeOpenReader(m_reader);
    if (m_session && !m_atEnd)
        postgresCancelStatement(m_session->database()); // no need to fetch what nobody reads
    m_query = QSqlQuery();
    if (m_session && m_atEnd)
        m_connection.returnReaderSession(std::move(m_session));
}

bool RowStream::next()
{
    if (m_atEnd)
        return false;
    if (m_query.next())
        return true;
    m_atEnd = true;
    if (m_query.lastError().isValid())
        throw DatabaseError(QStringLiteral("读取数据时出错：") + m_query.lastError().text(), m_query.lastQuery());
    return false;
}

} // namespace detail
} // namespace vestra::db
