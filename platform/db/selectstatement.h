#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace vestra::db::detail {

// What a dataset needs to know about its select statement to write changes
// back: the base table (the table after the last top-level FROM) and which
// result columns are plain columns of it, through aliases.
class SelectStatement {
public:
    static SelectStatement parse(const QString &sql);

    // Empty when the statement reads no table (or a derived table).
    QString baseTable() const { return m_baseTable; }
    QString baseAlias() const { return m_baseAlias; }

    // The base-table column behind a result column, or empty when the
    // column is computed or comes from another table. baseColumns are the
    // table's columns from the catalog; when empty, plain names are trusted.
    QString originOf(const QString &resultName, const QStringList &baseColumns) const;

    // The `:name` parameters outside literals, in order of first use.
    static QStringList parameterNames(const QString &sql);

private:
    struct Item {
        QString name;      // output name: the alias, or the column of a plain item
        QString column;    // plain items: the column, or "*"
        QString qualifier; // plain items: the table or alias before the dot
        bool plain = false;
    };
    bool refersToBase(const Item &item) const;

    QString m_baseTable;
    QString m_baseAlias;
    bool m_joined = false;
    std::vector<Item> m_items;
};

} // namespace vestra::db::detail
