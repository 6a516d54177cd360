#pragma once
#include <QString>
#include <functional>

namespace vestra {

// Reading select statements written by the windows. The statement's main
// FROM is its first FROM outside brackets and string literals, so sub-selects
// in the select list or the conditions do not disturb it; AS counts only as a
// word of its own, so a column such as `password` is not an alias.

// The base table of a select statement, in lower case ("" without FROM).
QString TableOfSql(const QString &statement);

// The caption of a dictionary field name (empty when it has none).
using FieldCaptionLookup = std::function<QString(const QString &fieldName)>;

// The statement in upper case with every selected item aliased by the
// caption of its field name or alias: "select D.item, C.pm from …" becomes
// "select D.ITEM as 货号, C.PM as 品名 FROM …". An item whose name has no
// caption keeps its own name as alias; an expression without one is left as
// it is, so the statement always stays valid.
QString CaptionSelect(const QString &statement, const FieldCaptionLookup &fieldCaption);

// The expression behind an alias of the statement's select list (in upper
// case), so that a condition can name it; the alias itself when no item is
// aliased so.
QString ColumnOfAlias(const QString &alias, const QString &statement);

} // namespace vestra
