#pragma once
#include "field.h"
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace vestra::db {

// A client-side filter such as "flag = 1", "selflag=True",
// "cplb like '001%' and ckdh = '01'" or "not (a <> 'x' or b is null)".
//
// Comparisons: = <> != < > <= >=, [not] like with % or * for any text,
// is [not] null; and, or, not, parentheses. Operands: field names (without
// case, [bracketed] when they hold blanks), 'text' (quotes doubled inside),
// numbers, true/false, null, #yyyy-mm-dd# dates. Text compares without case,
// as the database does. A comparison with a NULL value is unknown and hides
// the row, except "field = null" and "field <> null", which test for NULL.
class FilterExpression {
public:
    // Throws DatabaseError for a syntax error.
    explicit FilterExpression(const QString &text);
    ~FilterExpression();
    FilterExpression(FilterExpression &&) noexcept;
    FilterExpression &operator=(FilterExpression &&) noexcept;

    QString text() const { return m_text; }
    bool isEmpty() const;

    struct FieldRef {
        int index = -1;
        FieldType type = FieldType::Other;
    };
    // Resolves the field names; throws DatabaseError for a name the resolver
    // does not know.
    void bind(const std::function<std::optional<FieldRef>(const QString &name)> &resolve);
    // Evaluates for one row; valueOf gives a field's canonical value by index.
    bool matches(const std::function<QVariant(int index)> &valueOf) const;

    struct Node;

private:
    QString m_text;
    std::unique_ptr<Node> m_root;
};

} // namespace vestra::db
