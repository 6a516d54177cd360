#pragma once
#include "platform/db/dialect.h"
#include <QString>

namespace vestra {

using db::DivideEvenSql;

// The opening stock entered per stock key (期初设定, cpkc.qckcsl) valued at
// the product's archive cost price (0 for a product missing from the
// archive): a derived table with ckdh, item, cmdh, ysdh, qcsl (quantity),
// qcj (the archive price) and qcje (quantity × price rounded to `places`).
// `stockRows` restricts the stock rows (a condition on cpkc's columns).
// `price`, when given, is the price expression instead (over the stock row
// S, the product A and whatever `priceJoin` joins to them). A key's first closing, month-end or warehouse run
// alike, opens from it.
QString OpeningStockSql(db::Backend backend, const QString &stockRows, int places, const QString &price = {},
                        const QString &priceJoin = {});

} // namespace vestra
