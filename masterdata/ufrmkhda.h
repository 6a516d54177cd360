#pragma once
#include "ufrmpartner.h"

namespace vestra {

// The customers (khcsda rows of kind 1). A customer that sales documents
// refer to cannot be deleted.
class Tfrmkhda : public TfrmPartner {
    Q_OBJECT
public:
    explicit Tfrmkhda(QWidget *parent = nullptr);
};

} // namespace vestra
