#pragma once
#include <QString>

namespace vestra {

// Stock rows (cpkc) are keyed by warehouse, product, size and colour: one row
// each. Windows that add rows look for the row before writing, so a second
// one is refused in words a user understands and the typed row stays.

// Whether the stock row of that warehouse, product, size and colour exists
// (shared connection).
bool StockRowExists(const QString &ckdh, const QString &item, const QString &cmdh, const QString &ysdh);

// The refusal naming the row that exists already; names as shown (warehouse,
// colour and size names, the product's code).
QString StockRowExistsMessage(const QString &warehouse, const QString &item, const QString &colour,
                              const QString &size);

} // namespace vestra
