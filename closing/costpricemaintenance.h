#pragma once
#include "platform/db/exactdecimal.h"
#include <QList>
#include <QString>

namespace vestra {

namespace db {
class Connection;
}

// One listed row of the receipt cost price maintenance: a product of an
// unaudited receipt at the purchase price the user settled on.
struct ReceiptPrice {
    QString rkdh;
    QString item;
    db::ExactDecimal dj;
};

// The conditions of the receipt list (货品入库成本价维护).
struct ReceiptListFilter {
    QString from, to;         // dates yyyy-mm-dd, empty: no bound
    QString rkdh;             // receipt number
    QString category;         // category code: that category exactly
    QString itemFrom, itemTo; // product range
    QString supplier;         // supplier code
    int order = 0;            // 0 number, 1 supplier, 2 product, 3 date
};

// Corrects the purchase prices of unaudited receipts and moves the products'
// archive cost prices (cpda.cbj) to the weighted average of the rest of the
// stock at the old cost and the receipt at the corrected price.
class CostPriceMaintenance {
public:
    explicit CostPriceMaintenance(db::Connection &connection) : m_connection(connection) {}

    // The list statement: one row per receipt, product and purchase price.
    static QString listStatement(const ReceiptListFilter &filter);

    // The new cost price: ((S − Q) × C + p × Q) / S, each product rounded to
    // three places and the quotient too (halves to even). With a total stock
    // S of 0 there is nothing to average with: the receipt price p.
    static db::ExactDecimal newCostPrice(const db::ExactDecimal &stock, const db::ExactDecimal &costPrice,
                                         const db::ExactDecimal &quantity, const db::ExactDecimal &price);

    // Applies the rows in order in one unit of work: each product's new cost
    // price (reading what the rows before left), the price into every line
    // of the product in the receipt, the receipt audited. Any failure rolls
    // the whole update back and propagates.
    void apply(const QList<ReceiptPrice> &rows);

private:
    db::ExactDecimal scalar(const QString &sql, const QVariantMap &params);
    db::Connection &m_connection;
};

} // namespace vestra
