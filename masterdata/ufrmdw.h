#pragma once
#include "codetableform.h"

namespace vestra {

// The units of measure (dw). A unit that a product uses cannot be deleted.
class Tfrmdw : public TfrmCodeTable {
    Q_OBJECT
public:
    explicit Tfrmdw(QWidget *parent = nullptr);
};

} // namespace vestra
