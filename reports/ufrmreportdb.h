#pragma once
#include "reportquery.h"

namespace vestra {

// 调拨明细(汇总)报表: transfers by category, product, product line (size,
// colour, price) or document, or line by line.
//
// Boxes: edtCK1 调出仓库, edtCK2 调入仓库, edthh1/edthh2 货号从/到,
// edtlb1/edtlb2 类别从/到, DateKS/DateZZ.
class Tfrmreportdb : public TReportQueryForm {
    Q_OBJECT
public:
    explicit Tfrmreportdb(QWidget *parent = nullptr);

    void BtnSearchClick() override;
    QString Statement(int kind, const QString &conditions) const;
    QString Conditions(const QString &from, const QString &to) const;

    ReportBox *edtCK1 = nullptr;
    ReportBox *edtCK2 = nullptr;
    ReportBox *edthh1 = nullptr;
    ReportBox *edthh2 = nullptr;
    ReportBox *edtlb1 = nullptr;
    ReportBox *edtlb2 = nullptr;

protected:
    std::optional<ReportChartSpec> ChartOfKind(int kind) const override;
};

} // namespace vestra
