#pragma once
#include "connection.h"
#include "sqltokens.h"
#include <QHash>
#include <QSet>

namespace vestra::db {

// What statement translation needs to know of the database's tables.
struct SchemaFacts {
    QSet<QString> dateTimeColumns;             // lower-case column names declared datetime
    QHash<QString, QStringList> tableColumns;  // lower-case table name -> columns in order
};

// Rewrites one statement written for SQL Server so that it gives the same
// result on SQLite or PostgreSQL:
//  - "select [distinct] Top n …" becomes a LIMIT (a branch of a union is
//    wrapped in a derived table, which both backends accept);
//  - date texts compared with, or written into, a datetime column take the
//    stored form, and '' becomes SQL Server's zero date 1900-01-01;
//  - on PostgreSQL, ORDER BY puts NULLs first as SQL Server does;
//  - on SQLite, isnull() becomes ifnull() and left()/right() our own
//    functions (the three are keywords there);
//  - [bracketed] names, N'' literals and "delete t" without FROM lose the
//    SQL Server-only syntax.
// Text inside string literals is never changed.
class SqlRewriter {
public:
    SqlRewriter(const QString &statement, Backend backend, const SchemaFacts &facts);
    QString result() const;

private:
    struct Piece {
        SqlToken token;
        QString prefix;
        QString suffix;
        bool removed = false;
        int depth = 0;
    };

    qsizetype next(qsizetype i) const;
    qsizetype previous(qsizetype i) const;
    bool isEnd(qsizetype i) const { return i >= m_pieces.size() - 1; }
    const SqlToken &token(qsizetype i) const { return m_pieces.at(i).token; }
    qsizetype matchingClose(qsizetype open) const;
    QString columnNameAt(qsizetype i, qsizetype *last = nullptr) const;
    bool isDateTimeColumn(const QString &name) const;
    void normalizeDateLiteral(qsizetype i);

    void rewriteSyntax();
    void rewriteTop();
    void rewriteDateComparisons();
    void rewriteInserts();
    void rewriteSelectListDates(qsizetype select, const QStringList &targets);
    void rewriteOrderBy();

    Backend m_backend;
    const SchemaFacts &m_facts;
    QList<Piece> m_pieces; // the last piece is an empty end marker
    int m_derivedTables = 0;
};

} // namespace vestra::db
