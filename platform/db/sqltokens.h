#pragma once
#include <QList>
#include <QString>

namespace vestra::db {

// One lexical piece of an SQL statement. Literals and quoted names are kept
// whole, so rewriting never reaches inside them.
struct SqlToken {
    enum Kind { Word, QuotedName, String, Number, Symbol, Space, Comment };
    Kind kind = Space;
    QString text;

    bool isSignificant() const { return kind != Space && kind != Comment; }
    bool isWord(QLatin1StringView word) const
    {
        return kind == Word && text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(QLatin1StringView symbol) const { return kind == Symbol && text == symbol; }
    // The name a Word or QuotedName stands for, without quotes or brackets.
    QString name() const;
    // The text of a String token without its quotes, doubled quotes undone.
    QString stringValue() const;
};

QList<SqlToken> tokenizeSql(const QString &sql);

// Splits a script or a statement list at the semicolons outside literals,
// quoted names and comments. Comment-only and empty pieces are dropped.
QStringList splitSqlStatements(const QString &script);

} // namespace vestra::db
