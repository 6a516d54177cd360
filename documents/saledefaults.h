#pragma once
#include <QString>

namespace vestra::db {
class DataSet;
}

namespace vestra {

// What a new sale starts with for the signed-in user. Each value is empty
// when its row is missing or may not be used:
// - warehouse: the operator's default warehouse (ygda.mrckdh), a warehouse
//   in use;
// - customer: the shop's walk-in customer (WalkInCustomer), a customer;
// - payment: the payment term named 现金 that is in use (the lowest code
//   when several are);
// - salesperson: the user, when the user is a salesperson in use.
struct SaleDefaults {
    QString warehouse;
    QString customer;
    QString payment;
    QString salesperson;

    // Read in one statement.
    static SaleDefaults read(const QString &userNo);
    // Fills the header's ckdh, khcsdh, fktj and ywy with the values that
    // are set, where the header's field is still empty.
    void applyTo(db::DataSet &header) const;
};

} // namespace vestra
