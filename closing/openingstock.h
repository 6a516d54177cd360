#pragma once
#include <QString>

namespace vestra {

namespace db {
enum class Backend;
}

// amount / quantity rounded to `places`, halves to the even neighbour, 0 for
// a quantity of 0, as an SQL expression. SQLite has vestra_div_even in C; on
// PostgreSQL the same arithmetic is written inline, as a call of the SQL
// function per value costs more than the rest of a closing.
QString DivideEvenSql(db::Backend backend, const QString &amount, const QString &quantity, int places);

// The opening stock entered per stock key (期初设定, cpkc.qckcsl) valued at
// the product's archive cost price (0 for a product missing from the
// archive): a derived table with ckdh, item, cmdh, ysdh, qcsl (quantity),
// qcj (the archive price) and qcje (quantity × price rounded to `places`).
// `stockRows` restricts the stock rows (a condition on cpkc's columns).
// `price`, when given, is the price expression instead (over the stock row
// S and the product A). A key's first closing, month-end or warehouse run
// alike, opens from it.
QString OpeningStockSql(db::Backend backend, const QString &stockRows, int places, const QString &price = {});

} // namespace vestra
