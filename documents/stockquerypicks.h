#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QGridLayout;
class QLineEdit;

namespace vestra {

// A code and the name shown for it.
struct PickedCode {
    QString code;
    QString name;
};

// The search dialog "仓库资料查询" on the warehouses; the confirmed row.
std::optional<PickedCode> PickWarehouse();
// The product picker (货品档案资料); the confirmed product's code.
std::optional<QString> PickProductCode();
// The category picker (产品类别资料); the chosen category.
std::optional<PickedCode> PickCategoryCode();

// A date typed into a condition box: yyyy-mm-dd, yyyy/m/d, yyyy.m.d or
// yyyymmdd. Empty when the text is no date.
std::optional<QDate> DateOfText(const QString &text);
// The date as a statement compares it with a document date.
QString DateValue(const QDate &date);

// A condition box with a pick button "…" beside it, in a grid of conditions:
// the caption at (row, column), the box and its button after it. Enter in
// the box picks too when enterPicks is set.
QLineEdit *AddPickBox(QGridLayout *grid, int row, int column, const QString &caption, const char *name,
                      const std::function<void()> &pick, bool enterPicks = true);

// The range rule of a pair of condition boxes: only "from": equality (or the
// prefix form); both: from <= value <= to; only "to": as "from" alone. The
// values are quoted; empty when neither box counts.
QString RangeCondition(const QString &expression, const QString &from, const QString &to, bool prefix);

// A box's text for a condition caption: "全部" when it is empty.
QString CaptionText(const QString &text);

} // namespace vestra
