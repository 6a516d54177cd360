#pragma once
#include "codetableform.h"

namespace vestra {

// The colours (ys), with labels of their own. A colour that occurs in goods
// receipts, sales, transfers or the stock cannot be deleted.
class Tfrmys : public TfrmCodeTable {
    Q_OBJECT
public:
    explicit Tfrmys(QWidget *parent = nullptr);

protected:
    void MastDataAfterOpen() override;
};

} // namespace vestra
