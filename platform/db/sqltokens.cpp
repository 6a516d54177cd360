/*
 * Splits SQL text into tokens in a single left-to-right pass. Every branch consumes at least one
 * character, and each token's text is exactly the slice it covers, so joining all tokens gives
 * back the input. Strings, quoted names and comments are taken whole, so a semicolon or keyword
 * inside them is never seen by splitSqlStatements or the rewriter. splitSqlStatements reuses the
 * tokenizer and rebuilds each statement from its tokens without the comments.
 */
#include "sqltokens.h"

namespace vestra::db {

namespace {

bool isWordStart(QChar c)
{
    // @ and # can start a word, so variables like @n and names like #t are single Words.
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#');
}

bool isWordPart(QChar c)
{
    // $ may continue a word but cannot start one.
    return isWordStart(c) || c.isDigit() || c == QLatin1Char('$');
}

// Index just past the quoted run that starts at `from` with the quote `open`.
qsizetype skipQuoted(const QString &sql, qsizetype from, QChar open, QChar close)
{
    const qsizetype n = sql.size();
    qsizetype j = from + 1;
    while (j < n) {
        if (sql.at(j) == close) {
            // Inside same-character quotes a doubled quote is an escape and the run continues, so
            // 'it''s' is one token. Brackets have different open and close characters, so the
            // first "]" ends the name.
            if (open == close && j + 1 < n && sql.at(j + 1) == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    // An unclosed quote runs to the end of the text.
    return n;
}

} // namespace

QString SqlToken::name() const
{
    if (kind != QuotedName || text.size() < 2)
        return text;
    // The first and last characters are dropped whatever they are, and only double-quoted names
    // undo doubled quotes.
    QString inner = text.mid(1, text.size() - 2);
    if (text.startsWith(QLatin1Char('"')))
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return inner;
}

QString SqlToken::stringValue() const
{
    if (kind != String || text.size() < 2)
        return text;
    QString inner = text.mid(1, text.size() - 2);
    // For example, 'it''s' gives it's.
    inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    return inner;
}

QList<SqlToken> tokenizeSql(const QString &sql)
{
    QList<SqlToken> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto push = [&](SqlToken::Kind kind, qsizetype end) {
        tokens.append({kind, sql.mid(i, end - i)});
        i = end;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        // A null QChar past the end makes every two-character test fail.
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c.isSpace()) {
            qsizetype j = i + 1;
            while (j < n && sql.at(j).isSpace())
                ++j;
            push(SqlToken::Space, j);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A line comment stops before its newline, which then becomes a Space token. An
            // unclosed block comment runs to the end.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            push(SqlToken::Comment, j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            push(SqlToken::Comment, j < 0 ? n : j + 2);
        } else if (c == QLatin1Char('\'')) {
            push(SqlToken::String, skipQuoted(sql, i, c, c));
        } else if (c == QLatin1Char('"')) {
            push(SqlToken::QuotedName, skipQuoted(sql, i, c, c));
        } else if (c == QLatin1Char('[')) {
            push(SqlToken::QuotedName, skipQuoted(sql, i, c, QLatin1Char(']')));
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            qsizetype j = i;
            while (j < n && sql.at(j).isDigit())
                ++j;
            if (j < n && sql.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && sql.at(j).isDigit())
                    ++j;
            }
            if (j + 1 < n && (sql.at(j) == QLatin1Char('e') || sql.at(j) == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (sql.at(k) == QLatin1Char('+') || sql.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && sql.at(k).isDigit()) {
                    while (k < n && sql.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            push(SqlToken::Number, j);
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordPart(sql.at(j)))
                ++j;
            push(SqlToken::Word, j);
        } else {
            static const QStringList pairs = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                              QStringLiteral("!="), QStringLiteral("::"), QStringLiteral("||"),
                                              QStringLiteral("!<"), QStringLiteral("!>")};
            // A listed two-character operator forms one Symbol. Any other character, such as ";"
            // or "(", is a Symbol by itself.
            const QString two = sql.mid(i, 2);
            push(SqlToken::Symbol, i + (pairs.contains(two) ? 2 : 1));
        }
    }
    return tokens;
}

QStringList splitSqlStatements(const QString &script)
{
    QStringList statements;
    QString current;
    // significant turns true only on a token that is neither space nor comment, so a piece of only
    // spaces and comments is never emitted.
    bool significant = false;
    auto flush = [&] {
        if (significant)
            statements.append(current.trimmed());
        current.clear();
        significant = false;
    };
    for (const SqlToken &token : tokenizeSql(script)) {
        if (token.isSymbol(QLatin1StringView(";"))) {
            // A semicolon inside a literal or comment belongs to that token, so only real
            // separators reach this point.
            flush();
            continue;
        }
        // Comments are left out of the rebuilt statement text.
        if (token.kind == SqlToken::Comment)
            continue;
        if (token.isSignificant())
            significant = true;
        current += token.text;
    }
    flush();
    return statements;
}

} // namespace vestra::db
