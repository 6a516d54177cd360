#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QGridLayout;
class QLineEdit;

namespace vestra {

// What the query windows' condition boxes share: the pickers behind their
// "…" buttons, the dates typed into them, and the conditions and captions
// built from them.

// --- Pickers -----------------------------------------------------------------

// A code and the name shown for it.
struct PickedCode {
    QString code;
    QString name;
};

// The general search dialog on a statement (code, then name); the confirmed
// row, its name the code when the statement has no second column.
std::optional<PickedCode> PickBySearch(const QString &caption, const QString &statement);
// The search dialog "仓库资料查询" on the warehouses; the confirmed row.
std::optional<PickedCode> PickWarehouse();
// The product picker (货品档案资料); the confirmed product's code.
std::optional<QString> PickProductCode();
// The category picker (产品类别资料); the chosen category.
std::optional<PickedCode> PickCategoryCode();

// --- Dates -------------------------------------------------------------------

// A date typed into a condition box: yyyy-mm-dd, yyyy/m/d, yyyy.m.d or
// yyyymmdd. Empty when the text is no date.
std::optional<QDate> DateOfText(const QString &text);
// The date as a statement compares it with a document date.
QString DateValue(const QDate &date);

// --- Conditions --------------------------------------------------------------

// " and <column> <op> '<value>'" (the value quoted, quotes doubled).
QString ConditionOf(const QString &column, const QString &op, const QString &value);

// A from/to pair read by the pair rule: only a gives the single form with a,
// both give column >= a and column <= b, only b gives the single form with
// b, neither gives nothing. The single form compares with singleOp against
// the value followed by singleSuffix ("like" and "%" for a prefix match).
// The values are trimmed; a blank one is not given.
QString PairCondition(const QString &column, const QString &from, const QString &to,
                      const QString &singleOp = QStringLiteral("="), const QString &singleSuffix = {});
// The pair rule over values known to be given or not.
QString PairCondition(const QString &column, bool hasFrom, const QString &from, bool hasTo, const QString &to,
                      const QString &singleOp, const QString &singleSuffix);

// A from/to pair whose lone bound stays a bound: column >= a when a is
// given, column <= b when b is given (dates, document numbers).
QString BoundsCondition(const QString &column, const QString &from, const QString &to);
QString BoundsCondition(const QString &column, bool hasFrom, const QString &from, bool hasTo, const QString &to);

// A box's text for a condition caption: the trimmed text, "全部" when it is empty.
QString CaptionText(const QString &text);

// --- Boxes -------------------------------------------------------------------

// A condition box with a pick button "…" beside it, in a grid of conditions:
// the caption at (row, column), the box and its button after it. Enter in
// the box picks too when enterPicks is set.
QLineEdit *AddPickBox(QGridLayout *grid, int row, int column, const QString &caption, const char *name,
                      const std::function<void()> &pick, bool enterPicks = true);

} // namespace vestra
