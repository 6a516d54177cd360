#pragma once
#include "reportquery.h"

namespace vestra {

// 入库明细(汇总)报表: goods receipts by supplier, category, product or
// document, or line by line.
//
// Boxes: edtuserno 厂商, cbedtck1 仓库, edtlb1/edtlb2 类别从/到, edthh1/edthh2
// 货号从/到, DateKS/DateZZ.
class Tfrmreportrk : public TReportQueryForm {
    Q_OBJECT
public:
    explicit Tfrmreportrk(QWidget *parent = nullptr);

    void BtnSearchClick() override;
    QString Statement(int kind, const QString &conditions) const;
    QString Conditions(const QString &from, const QString &to) const;

    ReportBox *edtuserno = nullptr;
    ReportBox *cbedtck1 = nullptr;
    ReportBox *edtlb1 = nullptr;
    ReportBox *edtlb2 = nullptr;
    ReportBox *edthh1 = nullptr;
    ReportBox *edthh2 = nullptr;

protected:
    std::optional<ReportChartSpec> ChartOfKind(int kind) const override;
};

} // namespace vestra
