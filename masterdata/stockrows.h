#pragma once
#include <QString>

namespace vestra::db {
class Connection;
}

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

// A barcode stands for one product in one size and one colour, in every
// warehouse. Every path that gives a stock row a barcode asks this first:
// the product of a stock row that carries the barcode for another product,
// size or colour; empty when none does.
QString BarcodeHolder(db::Connection &connection, const QString &barcode, const QString &item, const QString &cmdh,
                      const QString &ysdh);

// "条码编号：%s已被货品：%s使用，请用新的条码编号！"
QString BarcodeTakenMessage(const QString &barcode, const QString &item);

} // namespace vestra
