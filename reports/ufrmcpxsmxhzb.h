#pragma once
#include "productreport.h"

namespace vestra {

// 产品销售明细(汇总)报表: sales per product, colour, size and price, or line
// by line with the customer.
class TfrmcpXSMXHZB : public TProductReportForm {
    Q_OBJECT
public:
    explicit TfrmcpXSMXHZB(QWidget *parent = nullptr);
    QString Statement(int kind, const QString &conditions) const override;

protected:
    std::optional<ReportChartSpec> ChartOfKind(int kind) const override;
};

} // namespace vestra
