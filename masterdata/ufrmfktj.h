#pragma once
#include "codetableform.h"

namespace vestra {

// The payment terms (fktj). A term that partners, receipts or sales use cannot
// be deleted.
class Tfrmfktj : public TfrmCodeTable {
    Q_OBJECT
public:
    explicit Tfrmfktj(QWidget *parent = nullptr);
};

} // namespace vestra
