#pragma once
#include "platform/db/decimal.h"
#include <QList>
#include <QString>

namespace vestra::db {
class Connection;
}

namespace vestra::test {

// A small shop for the report windows: two warehouses, customers and
// suppliers (C01 is both, with different names), a category tree
// 001 > 001001, 002, 003, four products, two salesmen, and receipts, sales
// and transfers in January 2024 with a few outside it. The lines are kept
// here so tests compute the expected figures themselves.
struct ReportLine {
    QString number; // document number
    QString date;   // yyyy-mm-dd
    QString partner; // customer (sales) or supplier (receipts); empty for transfers
    QString warehouse;  // ckdh, the out-warehouse of a transfer
    QString warehouse2; // the in-warehouse of a transfer
    QString term;   // fktj of a sale
    QString salesman; // ywy of a sale
    QString item;
    QString size;
    QString colour;
    db::Decimal sl;
    db::Decimal dj;
    db::Decimal je;
    db::Decimal cbj; // sales only (written by costing)
    db::Decimal zj;  // sales only (line discount)
};

struct ReportShop {
    QList<ReportLine> sales;
    QList<ReportLine> receipts;
    QList<ReportLine> transfers;
    // The category of each product.
    QString categoryOf(const QString &item) const;
};

// Writes the shop into the database and returns its lines.
ReportShop addReportShop(db::Connection &connection);

} // namespace vestra::test
