#pragma once
#include "productreport.h"

namespace vestra {

// 产品入库明细(汇总)报表: receipts per product, colour, size and price, or
// line by line with the supplier.
class TfrmcpRKMXHZB : public TProductReportForm {
    Q_OBJECT
public:
    explicit TfrmcpRKMXHZB(QWidget *parent = nullptr);
    QString Statement(int kind, const QString &conditions) const override;

protected:
    std::optional<ReportChartSpec> ChartOfKind(int kind) const override;
};

} // namespace vestra
