#pragma once
#include "framework/stockposting.h"
#include "platform/db/decimal.h"
#include <QList>
#include <QString>

namespace vestra::db {
class Connection;
class DataSet;
}

namespace vestra {

// One line of a sale as its warnings see it.
struct SaleLine {
    int xh = 0; // the line's number as shown
    QString item;
    QString cmdh;
    QString ysdh;
    db::Decimal sl;
    db::Decimal dj;
    bool gift = false;
};

// A line priced below its product's lowest price.
struct PriceBelowLowest {
    int xh = 0;
    QString item;
    QString productName; // cpda.pm
    db::Decimal price;   // the line's dj
    db::Decimal cost;    // cpda.cbj (0 when missing)
    db::Decimal minimum; // cpda.zdsj (0 when missing)
    bool belowCost() const { return price < cost; }
};

// A stock key this sale takes below zero although its stock is not below
// zero before the save.
struct StockShortfall {
    QString item;
    QString colourName; // ys.mc
    QString sizeName;   // cm.mc
    db::Decimal stock;  // before the save, with what the save gives back first
    db::Decimal sold;   // what this sale takes out of it
};

// The questions a sale asks before it is saved, besides the one about stock
// already below zero: lines sold below the product's lowest price, and
// products the sale takes below zero.
//
// The lowest price of a product comes from the product archive: the larger
// of its minimum selling price (zdsj) and its cost price (cbj), a missing
// one counting as 0. Below it the shop sells under its own floor or at a
// loss. A gift line has no price and is never below it.
//
// A user with the price right reads the price and what it falls below (the
// cost, or the minimum selling price); anyone else reads only that the price
// is below the lowest price, with no figure that would tell the cost.
class SaleWarnings {
public:
    explicit SaleWarnings(db::Connection &connection);

    // The lines of a sale's line dataset (xh, item, cmdh, ysdh, sl, dj and
    // the gift flag), in their order.
    static QList<SaleLine> LinesOf(const db::DataSet &lines);

    // The lines below their product's lowest price, in line order. One
    // statement for all lines.
    QList<PriceBelowLowest> LinesBelowLowestPrice(const QList<SaleLine> &lines) const;

    // The stock keys of the warehouse that the lines take below zero while
    // their stock (a missing stock row counting as 0) is not below zero
    // now. Lines of one key count together; givenBack are the stored lines
    // the save gives back to this warehouse before it takes the new ones (a
    // modified sale of the same warehouse). In the order of the lines.
    QList<StockShortfall> StockShortfalls(const QString &warehouse, const QList<SaleLine> &lines,
                                          const QList<StockLine> &givenBack = {}) const;

    // The Yes/No questions, one box for all the lines concerned.
    static QString PriceQuestion(const QList<PriceBelowLowest> &lines, bool priceRight);
    static QString StockQuestion(const QList<StockShortfall> &keys);

private:
    db::Connection &m_connection;
};

} // namespace vestra
