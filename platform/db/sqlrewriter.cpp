/*
 * Translates one SQL Server statement by cutting it into tokens. Each token is kept as a piece
 * that records its parenthesis depth, can gain prefix or suffix text, or can be marked removed.
 * Rewrite passes then edit those pieces in place, and result() joins them back. The passes move
 * with next and previous, which skip spaces, comments and removed pieces, and an empty end marker
 * gives every lookahead a valid index to land on. The passes run in a fixed order because later
 * ones read what earlier ones left behind.
 */
#include "sqlrewriter.h"
#include "datetimetext.h"

#include <QRegularExpression>

namespace vestra::db {

namespace {

// A set operator at a select's depth ends that select's branch in rewriteTop,
// rewriteSelectListDates and rewriteOrderBy.
bool isSetOperator(const SqlToken &t)
{
    return t.isWord(QLatin1StringView("union")) || t.isWord(QLatin1StringView("except"))
        || t.isWord(QLatin1StringView("intersect"));
}

// The tokenizer delivers two-character operators as one Symbol, so "<=" matches whole. "!<" and
// "!>" are not listed, so a date literal beside them stays untouched.
bool isComparison(const SqlToken &t)
{
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                    QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                    QStringLiteral(">=")};
    return t.kind == SqlToken::Symbol && ops.contains(t.text);
}

// Both plain words and quoted or bracketed names can name a column or a table.
bool isName(const SqlToken &t)
{
    return t.kind == SqlToken::Word || t.kind == SqlToken::QuotedName;
}

} // namespace

SqlRewriter::SqlRewriter(const QString &statement, Backend backend, const SchemaFacts &facts)
    : m_backend(backend), m_facts(facts)
{
    // A "(" takes the depth outside it and then raises it, while a ")" lowers the depth first, so
    // each pair shares one depth. In "f(a) b", f, "(", ")" and b are at 0 and a is at 1. qMax
    // keeps a stray ")" from driving the depth negative.
    int depth = 0;
    for (const SqlToken &t : tokenizeSql(statement)) {
        Piece piece{t, {}, {}, false, depth};
        if (t.isSymbol(QLatin1StringView("("))) {
            piece.depth = depth++;
        } else if (t.isSymbol(QLatin1StringView(")"))) {
            depth = qMax(0, depth - 1);
            piece.depth = depth;
        }
        m_pieces.append(piece);
    }
    // The empty end marker sits at depth 0 and is never significant. So next and matchingClose can
    // return it when nothing is found, and scans that stop at a shallower depth always stop there.
    // Text may still be added to its prefix.
    m_pieces.append(Piece{{SqlToken::Space, QString()}, {}, {}, false, 0});

    // rewriteSyntax runs first so that an N before a literal is already removed when the date
    // passes step past it with next. Otherwise they would meet the N word and skip the literal.
    rewriteSyntax();
    rewriteTop();
    rewriteDateComparisons();
    rewriteInserts();
    if (m_backend == Backend::PostgreSQL)
        rewriteOrderBy();
}

// A removed piece still contributes its prefix and suffix, so text attached around a dropped token
// survives.
QString SqlRewriter::result() const
{
    QString out;
    for (const Piece &p : m_pieces) {
        out += p.prefix;
        if (!p.removed)
            out += p.token.text;
        out += p.suffix;
    }
    return out;
}

qsizetype SqlRewriter::next(qsizetype i) const
{
    // Past the last real piece, and from the end marker itself, the answer is the end marker, so
    // chains like next(next(i)) never run off the list.
    for (++i; i < m_pieces.size() - 1; ++i)
        if (!m_pieces.at(i).removed && m_pieces.at(i).token.isSignificant())
            return i;
    return m_pieces.size() - 1;
}

qsizetype SqlRewriter::previous(qsizetype i) const
{
    // Returns -1 when nothing significant comes before, and callers test for it.
    for (--i; i >= 0; --i)
        if (!m_pieces.at(i).removed && m_pieces.at(i).token.isSignificant())
            return i;
    return -1;
}

qsizetype SqlRewriter::matchingClose(qsizetype open) const
{
    // The matching ")" is the first later ")" at the opening's own depth. An unbalanced statement
    // yields the end marker.
    const int depth = m_pieces.at(open).depth;
    for (qsizetype i = open + 1; i < m_pieces.size() - 1; ++i)
        if (m_pieces.at(i).depth == depth && token(i).isSymbol(QLatin1StringView(")")))
            return i;
    return m_pieces.size() - 1;
}

// The column a (possibly qualified) name at i stands for: "M.djrq" -> "djrq".
QString SqlRewriter::columnNameAt(qsizetype i, qsizetype *last) const
{
    if (i < 0 || isEnd(i) || !isName(token(i)))
        return {};
    qsizetype end = i;
    // Follows dot-separated parts so the last one is taken: in "dbo.M.djrq", end moves to djrq. A
    // dot followed by anything but a name means there is no column.
    for (qsizetype dot = next(end); !isEnd(dot) && token(dot).isSymbol(QLatin1StringView(".")); dot = next(end)) {
        const qsizetype part = next(dot);
        if (isEnd(part) || !isName(token(part)))
            return {};
        end = part;
    }
    // A function call is no column.
    if (token(next(end)).isSymbol(QLatin1StringView("(")))
        return {};
    if (last)
        *last = end;
    return token(end).name().toLower();
}

bool SqlRewriter::isDateTimeColumn(const QString &name) const
{
    // An empty name, which columnNameAt returns for anything that is not a column, never counts.
    return !name.isEmpty() && m_facts.dateTimeColumns.contains(name);
}

void SqlRewriter::normalizeDateLiteral(qsizetype i)
{
    if (i < 0 || isEnd(i) || token(i).kind != SqlToken::String)
        return;
    // A literal for which normalizeDateTime gives no value keeps its original text. A normalized
    // result is wrapped in single quotes again.
    if (const auto normalized = normalizeDateTime(token(i).stringValue()))
        m_pieces[i].token.text = QLatin1Char('\'') + *normalized + QLatin1Char('\'');
}

void SqlRewriter::rewriteSyntax()
{
    // A bracketed name that is a plain identifier loses its brackets, e.g. [djrq] becomes djrq.
    // Any other takes double quotes, e.g. [a b] becomes "a b".
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (qsizetype i = 0; i < m_pieces.size() - 1; ++i) {
        SqlToken &t = m_pieces[i].token;
        if (t.kind == SqlToken::QuotedName && t.text.startsWith(QLatin1Char('['))) {
            const QString name = t.name();
            t.text = plainName.match(name).hasMatch() ? name : QLatin1Char('"') + name + QLatin1Char('"');
        } else if (t.kind == SqlToken::Word && (t.text == QLatin1String("N") || t.text == QLatin1String("n"))
                   && token(i + 1).kind == SqlToken::String) {
            m_pieces[i].removed = true;
        } else if (t.isWord(QLatin1StringView("delete")) && isName(token(next(i)))
                   && !token(next(i)).isWord(QLatin1StringView("from"))) {
            // SQL Server lets "delete t where …" go without FROM.
            m_pieces[next(i)].prefix += QStringLiteral("from ");
        } else if (m_backend == Backend::SQLite && token(next(i)).isSymbol(QLatin1StringView("("))) {
            // isnull, left and right are keywords to SQLite's parser, not function names.
            if (t.isWord(QLatin1StringView("isnull")))
                t.text = QStringLiteral("ifnull");
            else if (t.isWord(QLatin1StringView("left")) || t.isWord(QLatin1StringView("right")))
                t.text = QStringLiteral("vestra_") + t.text.toLower();
        }
    }
}

void SqlRewriter::rewriteTop()
{
    // Each select counts, whether at top level, in a subquery or in a union branch. An optional
    // DISTINCT or ALL is stepped over before looking for TOP.
    for (qsizetype select = 0; select < m_pieces.size() - 1; ++select) {
        if (!token(select).isWord(QLatin1StringView("select")))
            continue;
        qsizetype top = next(select);
        if (token(top).isWord(QLatin1StringView("distinct")) || token(top).isWord(QLatin1StringView("all")))
            top = next(top);
        if (!token(top).isWord(QLatin1StringView("top")))
            continue;
        // "Top n" or "Top (n)".
        qsizetype count = next(top);
        // These are the tokens to drop: "top 5" loses two and "top (5)" loses four. The number's
        // text becomes the limit.
        QList<qsizetype> taken = {top, count};
        if (token(count).isSymbol(QLatin1StringView("("))) {
            const qsizetype inner = next(count);
            const qsizetype close = next(inner);
            if (!token(close).isSymbol(QLatin1StringView(")")))
                continue;
            taken = {top, count, inner, close};
            count = inner;
        }
        // A count that is not a literal number, such as a variable, leaves this select unchanged.
        if (token(count).kind != SqlToken::Number)
            continue;
        const QString limit = token(count).text;
        for (qsizetype t : std::as_const(taken))
            m_pieces[t].removed = true;

        // The branch ends at the closing parenthesis of its group, at a
        // union of the same level, or at the end of the statement.
        const int depth = m_pieces.at(select).depth;
        // end becomes the first piece shallower than the select (the ")" closing its subquery), a
        // set operator or ";" at its depth, or the end marker. The LIMIT text goes into that
        // piece's prefix, which comes after the branch's own ORDER BY.
        qsizetype end = select + 1;
        while (end < m_pieces.size() - 1) {
            const Piece &p = m_pieces.at(end);
            if (p.depth < depth || (p.depth == depth && (isSetOperator(p.token) || p.token.isSymbol(QLatin1StringView(";")))))
                break;
            ++end;
        }
        // Widening over the neighbouring pieces at this depth or deeper covers the sibling
        // branches in the same group. A set operator found anywhere there marks the select as one
        // branch of a union.
        qsizetype groupStart = select;
        while (groupStart > 0 && m_pieces.at(groupStart - 1).depth >= depth)
            --groupStart;
        qsizetype groupEnd = end;
        while (groupEnd < m_pieces.size() - 1 && m_pieces.at(groupEnd).depth >= depth)
            ++groupEnd;
        bool compound = false;
        for (qsizetype i = groupStart; i < groupEnd; ++i)
            if (m_pieces.at(i).depth == depth && isSetOperator(token(i)))
                compound = true;

        // For example, "select top 3 a from t union select b from u" becomes "select * from
        // (select a from t limit 3) as vestra_top1 union select b from u". m_derivedTables numbers
        // the aliases so that two wrapped branches never share a name.
        if (compound) {
            // Neither backend takes a LIMIT on a bare branch of a union.
            m_pieces[select].prefix += QStringLiteral("select * from (");
            m_pieces[end].prefix += QStringLiteral(" limit %1) as vestra_top%2 ").arg(limit).arg(++m_derivedTables);
        } else {
            m_pieces[end].prefix += QStringLiteral(" limit ") + limit + QLatin1Char(' ');
        }
    }
}

void SqlRewriter::rewriteDateComparisons()
{
    for (qsizetype i = 0; i < m_pieces.size() - 1; ++i) {
        if (m_pieces.at(i).removed)
            continue;
        const SqlToken &t = token(i);
        if (isComparison(t)) {
            const qsizetype left = previous(i);
            const qsizetype right = next(i);
            // A name before the operator is tested directly. A qualified "M.djrq" also works,
            // because previous lands on its last part, djrq.
            if (left >= 0 && isName(token(left)) && isDateTimeColumn(token(left).name().toLower()))
                normalizeDateLiteral(right);
            else if (left >= 0 && token(left).kind == SqlToken::String && isDateTimeColumn(columnNameAt(right)))
                normalizeDateLiteral(left);
        } else if (t.isWord(QLatin1StringView("between"))) {
            const qsizetype left = previous(i);
            if (left < 0 || !isName(token(left)) || !isDateTimeColumn(token(left).name().toLower()))
                continue;
            // Both bounds of "djrq between 'a' and 'b'" are normalized, but only when the low
            // bound is a single token directly followed by AND.
            const qsizetype low = next(i);
            const qsizetype andWord = next(low);
            if (!token(andWord).isWord(QLatin1StringView("and")))
                continue;
            normalizeDateLiteral(low);
            normalizeDateLiteral(next(andWord));
        }
    }
}

void SqlRewriter::rewriteInserts()
{
    for (qsizetype insert = 0; insert < m_pieces.size() - 1; ++insert) {
        if (!token(insert).isWord(QLatin1StringView("insert")))
            continue;
        qsizetype at = next(insert);
        if (token(at).isWord(QLatin1StringView("into")))
            at = next(at);
        if (!isName(token(at)))
            continue;
        QString table = token(at).name();
        // A qualified table name keeps only its last part, which is the key looked up in
        // tableColumns.
        while (token(next(at)).isSymbol(QLatin1StringView("."))) {
            at = next(next(at));
            table = token(at).name();
        }
        at = next(at);
        QStringList targets;
        if (token(at).isSymbol(QLatin1StringView("("))) {
            const qsizetype close = matchingClose(at);
            // An explicit column list gives the targets in its own order.
            for (qsizetype i = next(at); i < close; i = next(i))
                if (isName(token(i)))
                    targets.append(token(i).name().toLower());
            at = next(close);
        } else {
            // Without a column list, the targets are the table's columns from the schema facts in
            // declared order, or none if the table is unknown.
            targets = m_facts.tableColumns.value(table.toLower());
        }
        bool anyDate = false;
        for (const QString &column : std::as_const(targets))
            anyDate = anyDate || isDateTimeColumn(column);
        // Statements that write no datetime column are left alone.
        if (!anyDate)
            continue;

        if (token(at).isWord(QLatin1StringView("values"))) {
            qsizetype open = next(at);
            // Each parenthesized row after VALUES is walked in turn, and a row not followed by a
            // comma ends the list.
            while (token(open).isSymbol(QLatin1StringView("("))) {
                const qsizetype close = matchingClose(open);
                // A row's items sit one level deeper than its "(", so commas inside nested calls
                // do not split an item.
                const int depth = m_pieces.at(open).depth + 1;
                int item = 0;
                qsizetype first = -1;
                int significant = 0;
                for (qsizetype i = next(open);; i = next(i)) {
                    const bool boundary = i >= close || (m_pieces.at(i).depth == depth && token(i).isSymbol(QLatin1StringView(",")));
                    if (boundary) {
                        // An item is a candidate only if it is one token and its position maps to
                        // a datetime target. In values ('a', '2020-1-2', getdate()) with targets
                        // (code, d1, d2), only the second item qualifies, since getdate() has
                        // three tokens.
                        if (significant == 1 && item < targets.size() && isDateTimeColumn(targets.at(item)))
                            normalizeDateLiteral(first);
                        ++item;
                        first = -1;
                        significant = 0;
                        if (i >= close)
                            break;
                        continue;
                    }
                    if (first < 0)
                        first = i;
                    ++significant;
                }
                const qsizetype comma = next(close);
                if (!token(comma).isSymbol(QLatin1StringView(",")))
                    break;
                open = next(comma);
            }
        } else {
            // insert … select: every branch of a union feeds the same columns.
            const int depth = m_pieces.at(insert).depth;
            for (qsizetype i = at; i < m_pieces.size() - 1; ++i) {
                const Piece &p = m_pieces.at(i);
                if (p.depth < depth)
                    break;
                if (!p.removed && p.depth == depth && p.token.isWord(QLatin1StringView("select")))
                    rewriteSelectListDates(i, targets);
            }
        }
    }
}

void SqlRewriter::rewriteSelectListDates(qsizetype select, const QStringList &targets)
{
    // Items are split at commas of the select's depth. The list ends at FROM, a set operator, a
    // shallower piece or the end marker.
    const int depth = m_pieces.at(select).depth;
    qsizetype i = next(select);
    if (token(i).isWord(QLatin1StringView("distinct")) || token(i).isWord(QLatin1StringView("all")))
        i = next(i);
    int item = 0;
    QList<qsizetype> parts;
    for (;; i = next(i)) {
        const Piece &p = m_pieces.at(i);
        const bool endOfList = isEnd(i) || p.depth < depth
            || (p.depth == depth && (p.token.isWord(QLatin1StringView("from")) || isSetOperator(p.token)));
        if (endOfList || (p.depth == depth && p.token.isSymbol(QLatin1StringView(",")))) {
            // '' , '' as name, '' name
            const bool literalItem = !parts.isEmpty() && token(parts.first()).kind == SqlToken::String
                && (parts.size() == 1 || (parts.size() == 2 && isName(token(parts.at(1))))
                    || (parts.size() == 3 && token(parts.at(1)).isWord(QLatin1StringView("as"))));
            if (literalItem && item < targets.size() && isDateTimeColumn(targets.at(item)))
                normalizeDateLiteral(parts.first());
            // Every item is counted, literal or not, so each literal stays aligned with its target
            // column by position.
            ++item;
            parts.clear();
            if (endOfList)
                return;
            continue;
        }
        parts.append(i);
    }
}

void SqlRewriter::rewriteOrderBy()
{
    // Runs only for PostgreSQL and after rewriteTop. rewriteTop's LIMIT text sits in a later
    // piece's prefix, so the " nulls …" suffix added here lands before it.
    for (qsizetype order = 0; order < m_pieces.size() - 1; ++order) {
        if (!token(order).isWord(QLatin1StringView("order")) || !token(next(order)).isWord(QLatin1StringView("by")))
            continue;
        const int depth = m_pieces.at(order).depth;
        QList<qsizetype> item;
        // An item collects tokens until a comma at the clause's depth or the clause's end: ";", a
        // set operator, LIMIT, OFFSET, FOR or a shallower piece.
        for (qsizetype i = next(next(order));; i = next(i)) {
            const Piece &p = m_pieces.at(i);
            const bool endOfClause = isEnd(i) || p.depth < depth
                || (p.depth == depth
                    && (p.token.isSymbol(QLatin1StringView(";")) || isSetOperator(p.token)
                        || p.token.isWord(QLatin1StringView("limit")) || p.token.isWord(QLatin1StringView("offset"))
                        || p.token.isWord(QLatin1StringView("for"))));
            if (endOfClause || (p.depth == depth && p.token.isSymbol(QLatin1StringView(",")))) {
                if (!item.isEmpty()) {
                    bool hasNulls = false;
                    for (qsizetype k : std::as_const(item))
                        hasNulls = hasNulls || (m_pieces.at(k).depth == depth && token(k).isWord(QLatin1StringView("nulls")));
                    if (!hasNulls) {
                        // SQL Server sorts NULL below every value.
                        const bool descending = token(item.last()).isWord(QLatin1StringView("desc"));
                        m_pieces[item.last()].suffix += descending ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first");
                    }
                }
                item.clear();
                if (endOfClause)
                    break;
                continue;
            }
            item.append(i);
        }
    }
}

} // namespace vestra::db
