#pragma once
#include "reportquery.h"

namespace vestra {

// The product receipt and product sales reports: a product range (a lone
// bound matches as a prefix) and a date range, a summary kind and a detail
// kind, the four base buttons and no export.
class TProductReportForm : public TReportQueryForm {
    Q_OBJECT
public:
    TProductReportForm(const QString &formName, const QString &caption, QWidget *parent);

    void BtnSearchClick() override;
    QString Conditions(const QString &from, const QString &to) const;
    virtual QString Statement(int kind, const QString &conditions) const = 0;

    // The product dialog reports back into the box PickTarget names.
    void ProductPicked() override;

    ReportBox *edthh1 = nullptr;
    ReportBox *edthh2 = nullptr;
};

} // namespace vestra
