#pragma once
#include "codetableform.h"

namespace vestra {

// The sizes (cm). A size that occurs in goods receipts, sales, transfers or
// the stock cannot be deleted.
class Tfrmcm : public TfrmCodeTable {
    Q_OBJECT
public:
    explicit Tfrmcm(QWidget *parent = nullptr);
};

} // namespace vestra
