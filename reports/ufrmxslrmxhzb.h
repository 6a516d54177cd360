#pragma once
#include "reportquery.h"

namespace vestra {

// 销售利润明细汇总报表: sales, cost and profit by customer, product line,
// salesman or document, or line by line.
//
// Boxes: edtxsdh1/edtxsdh2 销售单号从/到, edtuserno1/edtuserno2 客户从/到,
// edthh1/edthh2 货号从/到, edtSaler 业务员, edtlb1/edtlb2 类别从/到,
// DateKS/DateZZ 销售日期从/到.
class TfrmXSLRMXHZB : public TReportQueryForm {
    Q_OBJECT
public:
    explicit TfrmXSLRMXHZB(QWidget *parent = nullptr);

    void BtnSearchClick() override;
    void ProductPicked() override;
    QString Statement(int kind, const QString &conditions) const;
    QString Conditions(const QString &from, const QString &to) const;

    ReportBox *edtxsdh1 = nullptr;
    ReportBox *edtxsdh2 = nullptr;
    ReportBox *edtuserno1 = nullptr;
    ReportBox *edtuserno2 = nullptr;
    ReportBox *edthh1 = nullptr;
    ReportBox *edthh2 = nullptr;
    ReportBox *edtSaler = nullptr;
    ReportBox *edtlb1 = nullptr;
    ReportBox *edtlb2 = nullptr;

protected:
    std::optional<ReportChartSpec> ChartOfKind(int kind) const override;
    // Every kind is about the profit, the detail lines too.
    QString SubjectColumn() const override { return QStringLiteral("xslr"); }
};

} // namespace vestra
