#pragma once
#include <QString>

namespace vestra {

// --- The money the price right guards -------------------------------------------
//
// The price right (yhqxb.pother1) hides from a user what the shop paid for its
// goods: purchase and cost prices and amounts, stock values, profit and margin,
// and on the documents themselves every price and amount of the lines. This is
// the one list of that money. Grids, footers, exports, charts, prints and the
// query windows all ask it, column by column, so a window never decides on its
// own and a new window is covered without code of its own.
//
// A column is described by what the program knows of it wherever it shows:
struct MoneyColumn {
    QString name;      // field name or alias (the caption in query windows)
    QString caption;   // the caption the user reads
    QString statement; // the statement the rows come from (empty: unknown)
    bool decimal = false; // a decimal or floating value
};

enum class GuardedMoney {
    None,   // anyone may see it
    Cost,   // purchase or cost price or amount, stock value
    Profit, // profit or margin
};

// What kind of guarded money the column shows, if any:
// - cost prices and amounts, stock values, profit and margin, under their
//   names or captions, wherever they show;
// - every price and amount of the document tables (lines and headers) when the
//   statement reads a document table directly (the document windows, their
//   prints);
// - every amount and price of a statement that reads receipts or transfers
//   (their prices are purchase prices) or the closing and costing tables.
// Quantities never are.
GuardedMoney ClassifyMoney(const MoneyColumn &column);
inline bool IsGuardedMoney(const MoneyColumn &column)
{
    return ClassifyMoney(column) != GuardedMoney::None;
}

// Whether the signed-in user (CurrentRightsHolder) holds the price right on
// the window of that form number. A window without a rights row of its own
// (a picker, a dialog opened by another window) goes by the window it was
// opened from (`opener`; empty: none). Nothing found: no right.
bool HoldsPriceRight(const QString &formNo, const QString &opener = {});

// The message of a report whose subject the price right hides.
inline const QString PriceRightMissingMessage = QStringLiteral("您没有查看成本价格的权限，不能查看此报表！");

} // namespace vestra
