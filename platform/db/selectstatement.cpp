#include "selectstatement.h"

namespace vestra::db::detail {

namespace {

struct Token {
    enum Kind { Word, Quoted, Text, Number, Punct } kind = Punct;
    QString text;
    int depth = 0; // parentheses around the token
};

bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c == u'@' || c == u'#'; }
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$'; }

std::vector<Token> tokenize(const QString &sql)
{
    std::vector<Token> tokens;
    const qsizetype n = sql.size();
    int depth = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? u']' : c;
            QString text;
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                        text += close;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += sql[j++];
            }
            tokens.push_back({c == u'\'' ? Token::Text : Token::Quoted, text, depth});
            i = j + 1;
        } else if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordPart(sql[j]))
                ++j;
            tokens.push_back({Token::Word, sql.mid(i, j - i), depth});
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'.'))
                ++j;
            tokens.push_back({Token::Number, sql.mid(i, j - i), depth});
            i = j;
        } else {
            if (c == u')')
                depth = qMax(0, depth - 1);
            tokens.push_back({Token::Punct, QString(c), depth});
            if (c == u'(')
                ++depth;
            ++i;
        }
    }
    return tokens;
}

bool is(const Token &token, const char *word)
{
    return token.kind == Token::Word && token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isPunct(const Token &token, char16_t c)
{
    return token.kind == Token::Punct && token.text.size() == 1 && token.text[0] == c;
}

bool isName(const Token &token)
{
    return token.kind == Token::Word || token.kind == Token::Quoted;
}

// Words that may follow a table name and are therefore no alias of it.
bool isClauseWord(const Token &token)
{
    static const char *const words[] = {"where", "left", "right", "inner", "outer", "full", "cross", "join",
                                        "on", "group", "order", "having", "union", "with", "natural", "limit"};
    for (const char *word : words)
        if (is(token, word))
            return true;
    return false;
}

} // namespace

SelectStatement SelectStatement::parse(const QString &sql)
{
    SelectStatement result;
    const std::vector<Token> tokens = tokenize(sql);
    if (tokens.empty() || !is(tokens.front(), "select"))
        return result;

    std::vector<std::size_t> froms;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].depth == 0 && is(tokens[i], "from"))
            froms.push_back(i);

    // The select list: after "select [distinct|all] [top n [percent]]", up to the first FROM.
    std::size_t at = 1;
    while (at < tokens.size() && (is(tokens[at], "distinct") || is(tokens[at], "all")))
        ++at;
    if (at < tokens.size() && is(tokens[at], "top")) {
        ++at;
        if (at < tokens.size() && isPunct(tokens[at], u'(')) {
            while (at < tokens.size() && !(isPunct(tokens[at], u')') && tokens[at].depth == 0))
                ++at;
        }
        ++at;
        if (at < tokens.size() && is(tokens[at], "percent"))
            ++at;
    }
    const std::size_t listEnd = froms.empty() ? tokens.size() : froms.front();

    std::vector<Token> item;
    const auto finishItem = [&]() {
        Item parsed;
        std::size_t n = item.size();
        if (n >= 3 && is(item[n - 2], "as")) {
            parsed.name = item[n - 1].text;
            n -= 2;
        } else if (n >= 2 && isName(item[n - 1]) && !is(item[n - 1], "end")
                   && (isName(item[n - 2]) || item[n - 2].kind == Token::Text || item[n - 2].kind == Token::Number
                       || isPunct(item[n - 2], u')'))) {
            parsed.name = item[n - 1].text;
            n -= 1;
        }
        if (n == 1 && (isName(item[0]) || isPunct(item[0], u'*'))) {
            parsed.plain = true;
            parsed.column = item[0].text;
        } else if (n >= 3 && isPunct(item[n - 2], u'.') && (isName(item[n - 1]) || isPunct(item[n - 1], u'*'))
                   && isName(item[n - 3]) && (n == 3 || (n == 5 && isPunct(item[1], u'.') && isName(item[0])))) {
            parsed.plain = true;
            parsed.column = item[n - 1].text;
            parsed.qualifier = item[n - 3].text;
        }
        if (parsed.name.isEmpty() && parsed.plain)
            parsed.name = parsed.column;
        if (n > 0)
            result.m_items.push_back(parsed);
        item.clear();
    };
    for (; at < listEnd; ++at) {
        if (tokens[at].depth == 0 && isPunct(tokens[at], u','))
            finishItem();
        else
            item.push_back(tokens[at]);
    }
    finishItem();

    if (froms.empty())
        return result;
    std::size_t t = froms.back() + 1;
    if (t >= tokens.size() || !isName(tokens[t]))
        return result; // a derived table or nothing: no base table
    result.m_baseTable = tokens[t].text;
    while (t + 2 < tokens.size() && isPunct(tokens[t + 1], u'.') && isName(tokens[t + 2])) {
        t += 2;
        result.m_baseTable = tokens[t].text; // schema.table: the table
    }
    ++t;
    if (t < tokens.size() && is(tokens[t], "as") && t + 1 < tokens.size()) {
        result.m_baseAlias = tokens[t + 1].text;
    } else if (t < tokens.size() && isName(tokens[t]) && !isClauseWord(tokens[t])) {
        result.m_baseAlias = tokens[t].text;
    }
    for (std::size_t i = froms.back() + 1; i < tokens.size(); ++i) {
        if (tokens[i].depth == 0 && (is(tokens[i], "join") || isPunct(tokens[i], u',')))
            result.m_joined = true;
        if (tokens[i].depth == 0 && (is(tokens[i], "where") || is(tokens[i], "group") || is(tokens[i], "order")))
            break;
    }
    return result;
}

bool SelectStatement::refersToBase(const Item &item) const
{
    return item.qualifier.isEmpty() || item.qualifier.compare(m_baseTable, Qt::CaseInsensitive) == 0
           || (!m_baseAlias.isEmpty() && item.qualifier.compare(m_baseAlias, Qt::CaseInsensitive) == 0);
}

QString SelectStatement::originOf(const QString &resultName, const QStringList &baseColumns) const
{
    if (m_baseTable.isEmpty())
        return {};
    const auto inBase = [&](const QString &column) -> QString {
        if (baseColumns.isEmpty())
            return column;
        for (const QString &c : baseColumns)
            if (c.compare(column, Qt::CaseInsensitive) == 0)
                return c;
        return {};
    };
    for (const Item &item : m_items) {
        if (item.column == u"*" || item.name.compare(resultName, Qt::CaseInsensitive) != 0)
            continue;
        if (!item.plain || !refersToBase(item))
            return {};
        // Without a catalog an unqualified name of a join may belong to another table.
        if (baseColumns.isEmpty() && m_joined && item.qualifier.isEmpty())
            return {};
        return inBase(item.column);
    }
    for (const Item &item : m_items) {
        if (item.plain && item.column == u"*" && refersToBase(item)) {
            if (baseColumns.isEmpty() && (m_joined && item.qualifier.isEmpty()))
                return {};
            return inBase(resultName);
        }
    }
    return {};
}

QStringList SelectStatement::parameterNames(const QString &sql)
{
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && !(sql[j] == c && !(j + 1 < n && sql[j + 1] == c)))
                j += sql[j] == c ? 2 : 1;
            i = j;
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_') && (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            i = j - 1;
        }
    }
    return names;
}

} // namespace vestra::db::detail
