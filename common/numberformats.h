#pragma once
#include <QString>

namespace vestra {

// --- How numbers show ------------------------------------------------------------
//
// One format for quantities and one for money, in every grid, footer, report
// and export. Windows never pick their own: a column is classified here by
// its field name (or alias) and its caption, and the grids ask this place for
// every column whose window gave no format of its own (rates do: a margin
// rate shows in percent).

inline const QString QuantityFormat = QStringLiteral("#,##0.00");
inline const QString MoneyFormat = QStringLiteral("#,##0.00");

enum class NumberKind {
    Other,    // not a decimal, or a rate (折扣率, 毛利率): shown as it is
    Quantity, // counts of goods: sl, xssl, kcsl, selqty…, captions with 数量
    Money,    // every other decimal: prices, amounts, costs, profits
};

NumberKind NumberKindOf(const QString &name, const QString &caption, bool decimal);
// The format of that kind; empty for Other.
QString NumberFormatOf(NumberKind kind);
inline QString NumberFormatOf(const QString &name, const QString &caption, bool decimal)
{
    return NumberFormatOf(NumberKindOf(name, caption, decimal));
}

} // namespace vestra
