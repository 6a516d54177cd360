#pragma once
#include "codetableform.h"

namespace vestra {

// The departments (bm). A department that employees belong to cannot be deleted.
class Tfrmbm : public TfrmCodeTable {
    Q_OBJECT
public:
    explicit Tfrmbm(QWidget *parent = nullptr);
};

} // namespace vestra
