#pragma once
#include "reportquery.h"

namespace vestra {

// 客户销售汇总(明细)报表: sales by customer, category, product or document,
// or line by line, with cost, margin and margin rate. Runs its own search:
// the statement is run as written and its columns are labelled from the
// data dictionary (the last row of a name wins; cbje is 成本金额).
//
// Boxes: edtuserno 客户, cbedtck1 仓库, edtlb1/edtlb2 类别从/到, edthh1/edthh2
// 货号从/到, DateKS/DateZZ; btnprivew2 "预览[&V]" searches too.
class Tfrmreportxs : public TReportQueryForm {
    Q_OBJECT
public:
    explicit Tfrmreportxs(QWidget *parent = nullptr);

    void BtnSearchClick() override;
    // The head statement of the report kind with the conditions of the boxes.
    QString Statement(int kind, const QString &conditions) const;
    // The conditions of the boxes ("" when a date box is wrong: check first).
    QString Conditions(const QString &from, const QString &to) const;

    ReportBox *edtuserno = nullptr;
    ReportBox *cbedtck1 = nullptr;
    ReportBox *edtlb1 = nullptr;
    ReportBox *edtlb2 = nullptr;
    ReportBox *edthh1 = nullptr;
    ReportBox *edthh2 = nullptr;
    QPushButton *btnprivew2 = nullptr;

protected:
    std::optional<ReportChartSpec> ChartOfKind(int kind) const override;
};

} // namespace vestra
