#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace vestra::db {

// The shape of a select statement, read once with the one SQL tokenizer:
// the select list with its aliases, the main FROM and its table, and where
// each branch's conditions, GROUP BY and ORDER BY stand. Every part of the
// program that needs to know something about a statement's text asks this
// reader, so they all agree.
//
// The main FROM is the first FROM outside brackets, string literals, quoted
// names and comments; its first table is the base table (the one a dataset
// writes to and whose dictionary captions apply). Positions are character
// offsets into the statement as given; -1 means "not there".
class SelectStatement {
public:
    // One item of the select list.
    struct Item {
        qsizetype begin = 0;         // the item as written, between the commas
        qsizetype end = 0;
        qsizetype expressionEnd = 0; // end of the expression (before AS or the alias)
        QString expression;          // the expression as written, trimmed
        QString alias;               // the alias as written (quotes removed); empty when none
        qsizetype aliasAt = -1;      // where the alias stands
        qsizetype aliasEnd = -1;
        bool aliasedByAs = false;    // the alias follows the word AS
        QString name;                // the result name: the alias, or the column of a plain item
        QString column;              // plain items: the column, or "*"
        QString qualifier;           // plain items: the table or alias before the dot
        bool plain = false;          // a column, possibly qualified, or *
    };

    // One select of a union (the statement itself when there is none).
    struct Branch {
        qsizetype begin = -1;        // the SELECT keyword
        qsizetype from = -1;         // this branch's main FROM
        qsizetype where = -1;        // this branch's WHERE keyword
        qsizetype conditionBegin = -1; // first character after WHERE
        // End of the WHERE condition, or of the FROM clause (of the select
        // list when there is no FROM): where a condition is added.
        qsizetype conditionEnd = -1;
        bool orInCondition = false;  // the WHERE condition has a top-level OR
        qsizetype groupBy = -1;
    };

    static SelectStatement read(const QString &sql);

    const QString &text() const { return m_text; }
    bool isSelect() const { return !m_branches.empty(); }
    bool isDistinct() const { return m_distinct; }
    bool hasUnion() const { return m_branches.size() > 1; }

    // The table after the main FROM, as written without quotes or schema;
    // empty when there is no FROM or it reads a derived table.
    QString baseTable() const { return m_baseTable; }
    QString baseAlias() const { return m_baseAlias; }
    // The FROM clause of the first branch names more than one table.
    bool isJoined() const { return m_joined; }

    // The first branch's select list.
    const std::vector<Item> &items() const { return m_items; }
    // End of "select [distinct|all]"; TOP n stands between it and listBegin.
    qsizetype keywordsEnd() const { return m_keywordsEnd; }
    qsizetype listBegin() const { return m_listBegin; }
    qsizetype listEnd() const { return m_listEnd; }
    const Item *findItem(const QString &resultName) const;

    const std::vector<Branch> &branches() const { return m_branches; }
    // The statement's main FROM and WHERE (of its first branch).
    qsizetype fromAt() const { return m_branches.empty() ? -1 : m_branches.front().from; }
    qsizetype whereAt() const { return m_branches.empty() ? -1 : m_branches.front().where; }
    // The ORDER BY of the whole statement (after the last branch).
    qsizetype orderByAt() const { return m_orderBy; }

    // The statement with the condition added to every branch: ANDed to an
    // existing WHERE (kept in brackets when it has an OR), otherwise as a
    // new WHERE before GROUP BY / ORDER BY / UNION.
    QString withCondition(const QString &condition) const
    {
        return withConditionText(QStringLiteral(" and ") + condition, QStringLiteral(" where ") + condition);
    }
    // As withCondition, with the text to write after a branch's own
    // condition and the text to write where a branch has none.
    QString withConditionText(const QString &afterCondition, const QString &newWhere) const;
    // The same statement returning no rows, for reading its fields.
    QString withoutRows() const { return isSelect() ? withCondition(QStringLiteral("1=0")) : m_text; }

    // The base-table column behind a result column, or empty when the
    // column is computed or comes from another table. baseColumns are the
    // table's columns from the catalog; when empty, plain names are trusted.
    // The rows of a union come from several selects: none is a base column.
    QString originOf(const QString &resultName, const QStringList &baseColumns) const;

    // The `:name` parameters outside literals, quoted names and comments,
    // in order of first use.
    static QStringList parameterNames(const QString &sql);

private:
    bool refersToBase(const Item &item) const;

    QString m_text;
    bool m_distinct = false;
    QString m_baseTable;
    QString m_baseAlias;
    bool m_joined = false;
    std::vector<Item> m_items;
    qsizetype m_keywordsEnd = -1;
    qsizetype m_listBegin = -1;
    qsizetype m_listEnd = -1;
    std::vector<Branch> m_branches;
    qsizetype m_orderBy = -1;
};

// The table an insert, update, delete, truncate, merge or alter table
// statement writes; empty for any other statement.
QString TableWrittenBy(const QString &sql);

} // namespace vestra::db
