#pragma once
#include "ufrmpartner.h"

class QCheckBox;

namespace vestra {

// The customers (khcsda rows of kind 1). A customer that sales documents
// refer to cannot be deleted.
//
// One customer may be the shop's walk-in customer (门市散客), the customer
// every new sale starts with: the box under the particulars marks the
// current customer as such (the modify right is needed), and unticking it
// leaves the shop without one.
class Tfrmkhda : public TfrmPartner {
    Q_OBJECT
public:
    explicit Tfrmkhda(QWidget *parent = nullptr);

    QCheckBox *chkWalkIn = nullptr;

protected:
    void FormCreate() override;

private:
    void showWalkIn();
    void walkInClicked(bool checked);
    QString m_walkIn; // the walk-in customer's code as last read or written
};

} // namespace vestra
