#pragma once
#include "ufrmpartner.h"

namespace vestra {

// The suppliers (khcsda rows of kind 2). A supplier that goods receipts
// refer to cannot be deleted.
class Tfrmcsda : public TfrmPartner {
    Q_OBJECT
public:
    explicit Tfrmcsda(QWidget *parent = nullptr);
};

} // namespace vestra
