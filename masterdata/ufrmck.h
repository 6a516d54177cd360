#pragma once
#include "codetableform.h"

namespace vestra {

// The warehouses (ck). A warehouse that receipts, sales, transfers (either
// side) or the stock refer to cannot be deleted; a duplicate new code stays
// open for correction.
class Tfrmck : public TfrmCodeTable {
    Q_OBJECT
public:
    explicit Tfrmck(QWidget *parent = nullptr);

    // Warehouse codes are typed by the user: no code is proposed.
    QString NewCode() override;
};

} // namespace vestra
