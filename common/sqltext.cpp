/*
 * Rewrites SELECT statements with the help of db::SelectStatement's parse: each list item gets its
 * dictionary caption as alias, an alias can be traced back to its column, and the base table can
 * be named. CaptionSelect uppercases the statement, rebuilds the select list item by item through
 * captionItem and keeps everything after the list as written. ColumnOfAlias and TableOfSql read
 * the same parse without changing the text.
 */
#include "sqltext.h"
#include "platform/db/connection.h"
#include "platform/db/selectstatement.h"
#include <QStringList>

namespace vestra {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c == QLatin1Char('$');
}

bool isIdentifier(const QString &text)
{
    // A name must be non-empty and must not start with a digit; letters, digits, _, @, # and $ are
    // allowed after that.
    if (text.isEmpty() || text[0].isDigit())
        return false;
    for (const QChar c : text) {
        if (!isWordChar(c))
            return false;
    }
    return true;
}

// A caption that is not a plain name ("数量(件)") is quoted to stay an alias.
QString aliasText(const QString &caption)
{
    return isIdentifier(caption) ? caption : db::QuotedName(caption);
}

QString chopTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// One item of the select list (its text as written, blanks kept) with the
// caption of its name as alias.
QString captionItem(const QString &text, const db::SelectStatement::Item &item, qsizetype offset,
                    const FieldCaptionLookup &fieldCaption)
{
    // An item without an expression is kept as written.
    if (item.expression.isEmpty())
        return text;
    if (!item.alias.isEmpty()) {
        const QString caption = fieldCaption(item.alias);
        if (caption.isEmpty())
            return text;
        // aliasAt and aliasEnd are positions in the whole statement, so offset is subtracted to
        // reach the same place in this item's text; whether " as " or only a blank is inserted
        // depends on aliasedByAs.
        const QString head = chopTrailingSpace(text.left(item.aliasAt - offset));
        return head + (item.aliasedByAs ? QStringLiteral(" ") : QStringLiteral(" as ")) + aliasText(caption)
               + text.mid(item.aliasEnd - offset);
    }
    const QString name = item.plain ? item.column : item.expression;
    QString caption = fieldCaption(name);
    if (caption.isEmpty()) {
        // A plain column with no caption is aliased by its own name, which keeps the column name
        // visible; an expression without a caption gets no alias.
        if (!item.plain || !isIdentifier(name))
            return text; // an expression: no alias is better than a wrong one
        caption = name;
    }
    return text + QLatin1String(" as ") + aliasText(caption);
}

} // namespace

// Lowercased so callers can compare it with lowercase table names.
QString TableOfSql(const QString &statement)
{
    return db::SelectStatement::read(statement).baseTable().toLower();
}

QString CaptionSelect(const QString &statement, const FieldCaptionLookup &fieldCaption)
{
    // The whole statement is uppercased, so fieldCaption receives uppercase names and the text
    // after the list comes back uppercased.
    const QString upper = statement.toUpper();
    const db::SelectStatement shape = db::SelectStatement::read(upper);
    if (!shape.isSelect())
        return upper;

    // One separating blank belongs to the keyword, one before FROM to the rest.
    qsizetype begin = shape.listBegin();
    // One blank after the keyword and one before FROM are dropped here because the rebuilt text
    // adds its own separators.
    if (begin < upper.size() && upper.at(begin).isSpace())
        ++begin;
    qsizetype end = shape.listEnd();
    const bool hasFrom = shape.fromAt() >= 0;
    if (hasFrom && end > begin && upper.at(end - 1).isSpace())
        --end;

    QStringList items;
    for (const db::SelectStatement::Item &item : shape.items()) {
        // Each item is clipped to the list's bounds so those dropped blanks are not copied back.
        const qsizetype from = qMax(item.begin, begin);
        const qsizetype to = qMin(item.end, end);
        items.append(captionItem(upper.mid(from, to - from), item, from, fieldCaption));
    }
    QString rest = hasFrom ? upper.mid(end) : QString();
    if (!rest.isEmpty() && !rest.front().isSpace())
        rest.prepend(QLatin1Char(' '));
    QString head = shape.isDistinct() ? QStringLiteral("select distinct ") : QStringLiteral("select ");
    // Text between the keywords and the list, such as a TOP clause, is carried over trimmed.
    const QString top = upper.mid(shape.keywordsEnd(), shape.listBegin() - shape.keywordsEnd()).trimmed();
    if (!top.isEmpty())
        head += top + QLatin1Char(' ');
    // Items are joined with a bare comma, so any blanks left inside an item's text stay as
    // written.
    return head + items.join(QLatin1Char(',')) + rest;
}

QString ColumnOfAlias(const QString &alias, const QString &statement)
{
    const db::SelectStatement shape = db::SelectStatement::read(statement.toUpper());
    const QString wanted = alias.toUpper().trimmed();
    for (const db::SelectStatement::Item &item : shape.items()) {
        if (!item.alias.isEmpty()) {
            // Only an exact alias match ends the search; an aliased item is never found by its
            // column name.
            if (item.alias.compare(wanted, Qt::CaseInsensitive) == 0)
                return item.expression;
            continue;
        }
        if (!item.plain || item.column.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // In a join only the qualified name ("D.ITEM") is unambiguous.
        return item.qualifier.isEmpty() ? alias : item.expression;
    }
    // An unknown alias is returned unchanged.
    return alias;
}

} // namespace vestra
