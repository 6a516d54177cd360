#include "sqltext.h"
#include <QList>
#include <QStringList>
#include <optional>

namespace vestra {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@')
        || c == QLatin1Char('#') || c == QLatin1Char('$');
}

// One flag per character: true where it is plain statement text at bracket
// depth 0, false inside parentheses, string literals and quoted names.
QList<bool> topLevelMask(const QString &text)
{
    QList<bool> mask(text.size(), false);
    int depth = 0;
    QChar closing; // the end of the literal or quoted name we are in
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!closing.isNull()) {
            if (c == closing)
                closing = QChar(); // a doubled quote simply reopens at once
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            closing = c;
        else if (c == QLatin1Char('['))
            closing = QLatin1Char(']');
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
        else
            mask[i] = depth == 0;
    }
    return mask;
}

// Position of the first top-level occurrence of `word` standing as a word of
// its own (compared without case), at or after `from`; -1 when none.
qsizetype findTopLevelWord(const QString &text, QLatin1StringView word, qsizetype from = 0)
{
    const QList<bool> mask = topLevelMask(text);
    for (qsizetype i = text.indexOf(word, from, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(word, i + 1, Qt::CaseInsensitive)) {
        const qsizetype end = i + word.size();
        if ((i > 0 && isWordChar(text[i - 1])) || (end < text.size() && isWordChar(text[end])))
            continue;
        bool topLevel = true;
        for (qsizetype k = i; k < end && topLevel; ++k)
            topLevel = mask[k];
        if (topLevel)
            return i;
    }
    return -1;
}

QStringList splitTopLevelCommas(const QString &list)
{
    const QList<bool> mask = topLevelMask(list);
    QStringList items;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (mask[i] && list[i] == QLatin1Char(',')) {
            items.append(list.mid(start, i - start));
            start = i + 1;
        }
    }
    items.append(list.mid(start));
    return items;
}

bool isIdentifier(const QString &text)
{
    if (text.isEmpty() || text[0].isDigit())
        return false;
    for (const QChar c : text) {
        if (!isWordChar(c))
            return false;
    }
    return true;
}

// The column name of "D.ITEM" is "ITEM"; other items have none.
std::optional<QString> qualifiedColumn(const QString &item)
{
    const QString trimmed = item.trimmed();
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    if (dot < 0 || !isIdentifier(trimmed.left(dot)) || !isIdentifier(trimmed.mid(dot + 1)))
        return std::nullopt;
    return trimmed.mid(dot + 1);
}

// A caption that is not a plain name ("数量(件)") is quoted to stay an alias.
QString aliasText(const QString &caption)
{
    if (isIdentifier(caption))
        return caption;
    QString quoted = caption;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A select statement cut into its parts.
struct SelectParts {
    bool distinct = false;
    QString list; // the select list as written
    QString rest; // from the blank before the main FROM to the end
};

std::optional<SelectParts> splitSelect(const QString &statement)
{
    qsizetype at = 0;
    while (at < statement.size() && statement[at].isSpace())
        ++at;
    if (findTopLevelWord(statement, QLatin1StringView("SELECT"), at) != at)
        return std::nullopt;
    at += 6;

    SelectParts parts;
    qsizetype next = at;
    while (next < statement.size() && statement[next].isSpace())
        ++next;
    if (next > at && findTopLevelWord(statement, QLatin1StringView("DISTINCT"), next) == next) {
        parts.distinct = true;
        at = next + 8;
    }
    // One separating blank belongs to the keyword; further blanks stay with the list.
    if (at < statement.size() && statement[at].isSpace())
        ++at;

    const qsizetype from = findTopLevelWord(statement, QLatin1StringView("FROM"), at);
    if (from < 0) {
        parts.list = statement.mid(at);
        return parts;
    }
    qsizetype cut = from;
    if (cut > at && statement[cut - 1].isSpace())
        --cut;
    parts.list = statement.mid(at, cut - at);
    parts.rest = statement.mid(cut);
    if (!parts.rest.front().isSpace())
        parts.rest.prepend(QLatin1Char(' '));
    return parts;
}

// One item of the select list with its alias; nullopt drops the item.
std::optional<QString> captionItem(const QString &item, const FieldCaptionLookup &fieldCaption)
{
    if (item.trimmed().isEmpty())
        return item;
    const qsizetype as = findTopLevelWord(item, QLatin1StringView("AS"));
    if (as >= 0) {
        const QString alias = item.mid(as + 2).trimmed();
        if (alias.isEmpty())
            return std::nullopt;
        const QString caption = fieldCaption(alias);
        if (caption.isEmpty())
            return item;
        return item.left(as + 2) + QLatin1Char(' ') + aliasText(caption);
    }
    const QString name = qualifiedColumn(item).value_or(item.trimmed());
    QString caption = fieldCaption(name);
    if (caption.isEmpty()) {
        if (!isIdentifier(name))
            return item; // an expression: no alias is better than a wrong one
        caption = name;
    }
    return item + QLatin1String(" as ") + aliasText(caption);
}

} // namespace

QString TableOfSql(const QString &statement)
{
    const qsizetype from = findTopLevelWord(statement, QLatin1StringView("FROM"));
    if (from < 0)
        return {};
    const QString tail = statement.mid(from + 4).trimmed().toLower();
    qsizetype end = 0;
    while (end < tail.size() && !tail[end].isSpace() && tail[end] != QLatin1Char(','))
        ++end;
    return tail.left(end);
}

QString CaptionSelect(const QString &statement, const FieldCaptionLookup &fieldCaption)
{
    const QString upper = statement.toUpper();
    const std::optional<SelectParts> parts = splitSelect(upper);
    if (!parts)
        return upper;

    QStringList items;
    for (const QString &item : splitTopLevelCommas(parts->list)) {
        if (const std::optional<QString> captioned = captionItem(item, fieldCaption))
            items.append(*captioned);
    }
    const QString head = parts->distinct ? QStringLiteral("select distinct ") : QStringLiteral("select ");
    return head + items.join(QLatin1Char(',')) + parts->rest;
}

QString ColumnOfAlias(const QString &alias, const QString &statement)
{
    const std::optional<SelectParts> parts = splitSelect(statement.toUpper());
    if (!parts)
        return alias;
    const QString wanted = alias.toUpper().trimmed();
    for (const QString &item : splitTopLevelCommas(parts->list)) {
        const qsizetype as = findTopLevelWord(item, QLatin1StringView("AS"));
        if (as >= 0) {
            if (item.mid(as + 2).trimmed() != wanted)
                continue;
            const QString expression = item.left(as).trimmed();
            return expression.isEmpty() ? alias : expression;
        }
        if (item.trimmed() == wanted)
            return alias;
        // In a join only the qualified name ("D.ITEM") is unambiguous.
        if (qualifiedColumn(item) == wanted)
            return item.trimmed();
    }
    return alias;
}

} // namespace vestra
