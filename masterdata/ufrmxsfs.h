#pragma once
#include "codetableform.h"

namespace vestra {

// The sales methods (xsfs). A method that sales use cannot be deleted.
class Tfrmxsfs : public TfrmCodeTable {
    Q_OBJECT
public:
    explicit Tfrmxsfs(QWidget *parent = nullptr);
};

} // namespace vestra
