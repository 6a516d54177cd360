/*
 * Reads just enough of a SELECT statement to find its select-list items, its branches joined by
 * union, except or intersect, the base table of its first branch, and where each branch's
 * conditions sit. It records character offsets into the original text and builds no tree. piecesOf
 * turns the text into significant tokens with their offsets and bracket depth. Every scan looks at
 * depth-0 pieces only, so subqueries and function calls are stepped over. read fills a
 * SelectStatement once, and findItem, originOf and withConditionText then answer from those
 * offsets and items without reading the text again.
 */
#include "selectstatement.h"
#include "sqltokens.h"
#include <algorithm>
#include <utility>

namespace vestra::db {

namespace {

// A significant token with where it stands and how deep in brackets.
struct Piece {
    SqlToken token;
    // begin and end are offsets into the original text, with end exclusive, so text.mid(begin, end
    // - begin) is the token as written.
    qsizetype begin = 0;
    qsizetype end = 0;
    // The number of brackets around the token. An opening bracket sits at the outer depth and its
    // matching closing bracket at the same depth, so in (a) both brackets are at depth 0 and a is
    // at depth 1.
    int depth = 0;
};

// Offsets are the running sum of every token's text length, including the blanks and comments that
// are not kept as pieces.
std::vector<Piece> piecesOf(const QString &sql)
{
    std::vector<Piece> pieces;
    qsizetype at = 0;
    int depth = 0;
    for (const SqlToken &token : tokenizeSql(sql)) {
        const qsizetype begin = at;
        at += token.text.size();
        if (!token.isSignificant())
            continue;
        if (token.isSymbol(QLatin1StringView(")")))
            depth = qMax(0, depth - 1);
        pieces.push_back({token, begin, at, depth});
        if (token.isSymbol(QLatin1StringView("(")))
            ++depth;
    }
    return pieces;
}

bool is(const Piece &piece, const char *word)
{
    return piece.token.isWord(QLatin1StringView(word));
}

bool isSymbol(const Piece &piece, const char *symbol)
{
    return piece.token.isSymbol(QLatin1StringView(symbol));
}

bool isName(const Piece &piece)
{
    return piece.token.kind == SqlToken::Word || piece.token.kind == SqlToken::QuotedName;
}

// Words that may follow a table name and are therefore no alias of it.
bool isClauseWord(const Piece &piece)
{
    static const char *const words[] = {"where", "left", "right", "inner", "outer", "full", "cross", "join",
                                        "on", "group", "order", "having", "union", "except", "intersect",
                                        "with", "natural", "limit", "option"};
    for (const char *word : words)
        if (is(piece, word))
            return true;
    return false;
}

// Top-level words that end a FROM clause or a WHERE condition.
bool endsConditions(const std::vector<Piece> &pieces, std::size_t i)
{
    const Piece &p = pieces[i];
    if (p.depth != 0)
        return false;
    // Only depth 0 counts, so an order by inside a subquery is ignored. group and order end the
    // clause only when by follows them, so a name group or order without by does not.
    const bool followedByBy = i + 1 < pieces.size() && is(pieces[i + 1], "by");
    return ((is(p, "group") || is(p, "order")) && followedByBy) || is(p, "having") || is(p, "limit")
           || is(p, "option");
}

bool isSetOperator(const Piece &piece)
{
    return piece.depth == 0 && (is(piece, "union") || is(piece, "except") || is(piece, "intersect"));
}

} // namespace

// A text that does not start with select returns with only its text set, with no branches and no
// items.
SelectStatement SelectStatement::read(const QString &sql)
{
    SelectStatement result;
    result.m_text = sql;
    const std::vector<Piece> pieces = piecesOf(sql);
    if (pieces.empty() || !is(pieces.front(), "select"))
        return result;

    // Branches: the selects joined by UNION / EXCEPT / INTERSECT.
    std::vector<std::pair<std::size_t, std::size_t>> ranges; // [first, last) piece
    std::size_t start = 0;
    std::size_t stop = pieces.size();
    // The scan stops at the first top-level order by, which is taken as the ordering of the whole
    // statement. Its offset goes to m_orderBy, and the pieces from there on belong to no branch.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].depth == 0 && is(pieces[i], "order") && i + 1 < pieces.size() && is(pieces[i + 1], "by")) {
            result.m_orderBy = pieces[i].begin;
            stop = i;
            break;
        }
        // Each set operator closes a branch, and an all or distinct right after it is skipped.
        // Example: select a from t union all select a from u gives the piece ranges [0,4) and
        // [6,10).
        if (isSetOperator(pieces[i])) {
            ranges.emplace_back(start, i);
            start = i + 1;
            if (start < pieces.size() && (is(pieces[start], "all") || is(pieces[start], "distinct")))
                ++start;
        }
    }
    ranges.emplace_back(start, stop);

    for (const auto &[first, last] : ranges) {
        Branch branch;
        if (first < pieces.size())
            branch.begin = pieces[first].begin;
        // from and where equal to last mean absent. The scan stops at the first top-level word
        // that ends the conditions, and its position becomes clauseEnd.
        std::size_t clauseEnd = last;
        std::size_t from = last;
        std::size_t where = last;
        for (std::size_t i = first; i < last; ++i) {
            if (pieces[i].depth != 0)
                continue;
            // Only the first top-level from and where are taken, and from counts only before
            // where. A from inside a subquery of the select list has depth above 0 and is skipped.
            if (from == last && where == last && is(pieces[i], "from"))
                from = i;
            else if (where == last && is(pieces[i], "where"))
                where = i;
            else if (endsConditions(pieces, i)) {
                clauseEnd = i;
                // Only group by keeps its offset; order by, having, limit and option just end the
                // clause.
                if (is(pieces[i], "group"))
                    branch.groupBy = pieces[i].begin;
                break;
            }
        }
        if (from < last)
            branch.from = pieces[from].begin;
        // conditionBegin is just after the where keyword. orInCondition records a top-level or,
        // which withConditionText has to bracket before it adds to the condition.
        if (where < last) {
            branch.where = pieces[where].begin;
            branch.conditionBegin = pieces[where].end;
            for (std::size_t i = where + 1; i < clauseEnd; ++i)
                branch.orInCondition = branch.orInCondition || (pieces[i].depth == 0 && is(pieces[i], "or"));
        }
        // After the last piece before the clause end: a condition added
        // there stays in front of trailing blanks and comments.
        branch.conditionEnd = clauseEnd > first ? pieces[clauseEnd - 1].end : branch.begin;
        result.m_branches.push_back(branch);
    }

    // The first branch's select list: after "select [distinct|all] [top n [percent]]".
    const auto [first, last] = ranges.front();
    // The select list follows select, any distinct or all words, and top.
    std::size_t at = first + 1;
    // Repeated distinct or all words are accepted, and m_distinct is set when any of them is
    // distinct.
    while (at < last && (is(pieces[at], "distinct") || is(pieces[at], "all"))) {
        result.m_distinct = result.m_distinct || is(pieces[at], "distinct");
        ++at;
    }
    // m_keywordsEnd is the end of select, or of the last distinct or all after it.
    result.m_keywordsEnd = pieces[at - 1].end;
    // top n or top (expression), with an optional percent, is stepped over. For top (10) the inner
    // loop stops on the closing bracket and the increment after it moves past it; for top 10 that
    // increment moves past the number.
    if (at < last && is(pieces[at], "top")) {
        ++at;
        if (at < last && isSymbol(pieces[at], "(")) {
            while (at < last && !(isSymbol(pieces[at], ")") && pieces[at].depth == 0))
                ++at;
        }
        ++at;
        if (at < last && is(pieces[at], "percent"))
            ++at;
    }
    // The list runs to the first top-level from, or to the end of the branch when there is none.
    std::size_t listEnd = at;
    while (listEnd < last && !(pieces[listEnd].depth == 0 && is(pieces[listEnd], "from")))
        ++listEnd;
    // m_listBegin is the end of the last keyword before the list, so it includes the blank before
    // the first item. m_listEnd is the start of from or of the piece that ends the branch, or the
    // end of the text.
    result.m_listBegin = at > first ? pieces[at - 1].end : pieces[first].end;
    result.m_listEnd = listEnd < pieces.size() ? pieces[listEnd].begin : sql.size();

    qsizetype itemBegin = result.m_listBegin;
    std::vector<const Piece *> item;
    // Splits one item into its expression and alias. The alias is a name after as, or a bare name
    // after a name, string, number or closing bracket, though never end, so case ... end is not
    // misread. Example: sum(qty) total gives alias total and expression sum(qty), while price * 2
    // gets no alias.
    const auto finishItem = [&](qsizetype itemEnd) {
        Item parsed;
        parsed.begin = itemBegin;
        parsed.end = itemEnd;
        std::size_t n = item.size();
        if (n >= 3 && is(*item[n - 2], "as") && isName(*item[n - 1])) {
            parsed.alias = item[n - 1]->token.name();
            parsed.aliasAt = item[n - 1]->begin;
            parsed.aliasEnd = item[n - 1]->end;
            parsed.aliasedByAs = true;
            n -= 2;
        } else if (n >= 2 && isName(*item[n - 1]) && !is(*item[n - 1], "end")
                   && (isName(*item[n - 2]) || item[n - 2]->token.kind == SqlToken::String
                       || item[n - 2]->token.kind == SqlToken::Number || isSymbol(*item[n - 2], ")"))) {
            parsed.alias = item[n - 1]->token.name();
            parsed.aliasAt = item[n - 1]->begin;
            parsed.aliasEnd = item[n - 1]->end;
            n -= 1;
        }
        // An item is plain when what remains is one name or *, or a name qualified once or twice,
        // such as t.code, dbo.t.code or t.*. column is the last part and qualifier the part before
        // it.
        if (n == 1 && (isName(*item[0]) || isSymbol(*item[0], "*"))) {
            parsed.plain = true;
            parsed.column = item[0]->token.name();
        } else if (n >= 3 && isSymbol(*item[n - 2], ".") && (isName(*item[n - 1]) || isSymbol(*item[n - 1], "*"))
                   && isName(*item[n - 3]) && (n == 3 || (n == 5 && isSymbol(*item[1], ".") && isName(*item[0])))) {
            parsed.plain = true;
            parsed.column = item[n - 1]->token.name();
            parsed.qualifier = item[n - 3]->token.name();
        }
        // The result name is the alias, or else the column of a plain item. An expression without
        // an alias gets an empty name, which findItem never matches.
        parsed.name = parsed.alias.isEmpty() && parsed.plain ? parsed.column : parsed.alias;
        // An empty item, as between two commas, is not recorded.
        if (n > 0) {
            parsed.expressionEnd = item[n - 1]->end;
            parsed.expression = sql.mid(item[0]->begin, parsed.expressionEnd - item[0]->begin);
            result.m_items.push_back(parsed);
        }
        item.clear();
    };
    // Commas inside brackets have depth above 0 and do not split items.
    for (std::size_t i = at; i < listEnd; ++i) {
        if (pieces[i].depth == 0 && isSymbol(pieces[i], ",")) {
            finishItem(pieces[i].begin);
            itemBegin = pieces[i].end;
        } else {
            item.push_back(&pieces[i]);
        }
    }
    finishItem(result.m_listEnd);

    // The base table: the first table of the first branch's FROM clause.
    if (listEnd >= last)
        return result;
    // The token after from must be a name; a derived table such as (select ...) yields no base
    // table.
    std::size_t t = listEnd + 1;
    if (t >= last || !isName(pieces[t]))
        return result; // a derived table or nothing: no base table
    result.m_baseTable = pieces[t].token.name();
    while (t + 2 < last && isSymbol(pieces[t + 1], ".") && isName(pieces[t + 2])) {
        t += 2;
        result.m_baseTable = pieces[t].token.name(); // schema.table: the table
    }
    ++t;
    // The alias is the name after as, or a bare name that is not a clause word, so from t where
    // ... gives no alias and from t x gives x.
    if (t + 1 < last && is(pieces[t], "as") && isName(pieces[t + 1]))
        result.m_baseAlias = pieces[t + 1].token.name();
    else if (t < last && isName(pieces[t]) && !isClauseWord(pieces[t]))
        result.m_baseAlias = pieces[t].token.name();
    // m_joined is set by a top-level join or comma in the FROM clause before its where or clause
    // end, that is, when other tables take part besides the base.
    for (std::size_t i = listEnd + 1; i < last; ++i) {
        if (pieces[i].depth != 0)
            continue;
        if (is(pieces[i], "where") || endsConditions(pieces, i))
            break;
        if (is(pieces[i], "join") || isSymbol(pieces[i], ","))
            result.m_joined = true;
    }
    return result;
}

// The input is trimmed and matched case-insensitively; the first match wins, and unnamed items are
// skipped.
const SelectStatement::Item *SelectStatement::findItem(const QString &resultName) const
{
    const QString wanted = resultName.trimmed();
    for (const Item &item : m_items)
        if (!item.name.isEmpty() && item.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

// Adds a condition to every branch at its conditionEnd: afterCondition goes after an existing
// where condition, and newWhere goes where a branch has none. Both are inserted verbatim, so they
// carry their own leading and or where and their spacing.
QString SelectStatement::withConditionText(const QString &afterCondition, const QString &newWhere) const
{
    // Insertions from the end backwards keep the earlier positions valid.
    std::vector<std::pair<qsizetype, QString>> inserts;
    for (const Branch &branch : m_branches) {
        if (branch.where >= 0) {
            // With a top-level or, the old condition is bracketed first: where a = 1 or b = 2 with
            // " and c = 3" becomes where (a = 1 or b = 2) and c = 3.
            if (branch.orInCondition) {
                // Before the condition's first significant character.
                qsizetype open = branch.conditionBegin;
                while (open < branch.conditionEnd && m_text.at(open).isSpace())
                    ++open;
                inserts.emplace_back(open, QStringLiteral("("));
                inserts.emplace_back(branch.conditionEnd, QStringLiteral(")") + afterCondition);
            } else {
                inserts.emplace_back(branch.conditionEnd, afterCondition);
            }
        } else {
            inserts.emplace_back(branch.conditionEnd, newWhere);
        }
    }
    // stable_sort keeps insertions at the same offset in the order they were added.
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    QString text = m_text;
    for (const auto &[position, piece] : inserts)
        text.insert(position, piece);
    return text;
}

// An unqualified item counts as the base table's. A qualifier must match the table name, or its
// alias when there is one, case-insensitively.
bool SelectStatement::refersToBase(const Item &item) const
{
    return item.qualifier.isEmpty() || item.qualifier.compare(m_baseTable, Qt::CaseInsensitive) == 0
           || (!m_baseAlias.isEmpty() && item.qualifier.compare(m_baseAlias, Qt::CaseInsensitive) == 0);
}

// Gives the base-table column a result column comes from, or an empty string when that cannot be
// told: no base table, a set operation, an expression, or another table's column. A non-empty
// baseColumns also supplies the catalog's spelling. Example: for select t.code as c from items t,
// originOf("c") gives code.
QString SelectStatement::originOf(const QString &resultName, const QStringList &baseColumns) const
{
    if (m_baseTable.isEmpty() || hasUnion())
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
        // Star items are skipped here, so an explicitly named item takes precedence over a star. A
        // base-table star is tried only afterwards, with the result name itself as the column.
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

// Collects :name parameters in first-seen order, each once regardless of case, so :a and :A list a
// single name. Blank tokens are not filtered here, so a colon followed by a space is not a
// parameter. The increment after a match skips the name.
QStringList SelectStatement::parameterNames(const QString &sql)
{
    // The same reading as the connection's when it writes the values in.
    QStringList names;
    const QList<SqlToken> tokens = tokenizeSql(sql);
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (!tokens.at(i).isSymbol(QLatin1StringView(":")) || tokens.at(i + 1).kind != SqlToken::Word)
            continue;
        const QString name = tokens.at(i + 1).text;
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
        ++i;
    }
    return names;
}

// Gives the table that an insert, update, delete, truncate, merge or alter statement writes to, or
// an empty string for any other statement. A cheap prefix check after leading blanks and comments
// avoids tokenizing other statements; after that, only up to 400 characters past that point are
// tokenized.
QString TableWrittenBy(const QString &sql)
{
    // Most statements are selects: look at the first word before reading the rest.
    qsizetype at = 0;
    const qsizetype n = sql.size();
    while (at < n) {
        if (sql.at(at).isSpace()) {
            ++at;
        } else if (sql.mid(at, 2) == u"--") {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), at);
            at = end < 0 ? n : end + 1;
        } else if (sql.mid(at, 2) == u"/*") {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), at + 2);
            at = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    static const QLatin1StringView writers[] = {QLatin1StringView("insert"), QLatin1StringView("update"),
                                                 QLatin1StringView("delete"), QLatin1StringView("truncate"),
                                                 QLatin1StringView("merge"), QLatin1StringView("alter")};
    bool writes = false;
    // This prefix test also matches longer words such as updated. The tokenized check below
    // requires the first piece to be exactly one of these words.
    for (const QLatin1StringView word : writers)
        writes = writes || QStringView(sql).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    if (!writes)
        return {};

    const std::vector<Piece> pieces = piecesOf(sql.left(qMin(n, at + 400)));
    bool isWriter = false;
    for (const QLatin1StringView word : writers)
        isWriter = isWriter || (!pieces.empty() && pieces.front().token.isWord(word));
    if (!isWriter)
        return {};
    // Skips into, from, table, only and top between the verb and the table, in any order and
    // number. Example: delete from dbo.items where ... gives items, and alter table t add ...
    // gives t.
    std::size_t i = 1;
    while (i < pieces.size()
           && (is(pieces[i], "into") || is(pieces[i], "from") || is(pieces[i], "table") || is(pieces[i], "only")
               || is(pieces[i], "top")))
        ++i;
    if (i >= pieces.size() || !isName(pieces[i]))
        return {};
    QString table = pieces[i].token.name();
    while (i + 2 < pieces.size() && isSymbol(pieces[i + 1], ".") && isName(pieces[i + 2])) {
        i += 2;
        table = pieces[i].token.name(); // schema.table: the table
    }
    return table;
}

} // namespace vestra::db
