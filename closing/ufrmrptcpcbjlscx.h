#pragma once
#include "reports/reportquery.h"

class QCheckBox;
class QDateEdit;

namespace vestra {

// 货品成本价历史查询: the entries of the cost list the date-range costing
// fills (opening, receipt and adjustment costs per product and date), by
// product range, category range (a single category box takes its
// sub-categories too) and kind of cost. The date range and the adjustment
// box describe the conditions in the export title.
class TfrmRptCPCBJLSCX : public TReportQueryForm {
    Q_OBJECT
public:
    explicit TfrmRptCPCBJLSCX(QWidget *parent = nullptr);

    void BtnSearchClick() override;
    QString ExportTitle() const override;
    // The statement of the current boxes.
    QString Statement() const;

    QDateEdit *DateTimeKS = nullptr;
    QDateEdit *DateTimeJS = nullptr;
    QCheckBox *ChkKCTZ = nullptr;
    ReportBox *edthh1 = nullptr;
    ReportBox *edthh2 = nullptr;
    ReportBox *edtlb1 = nullptr;
    ReportBox *edtlb2 = nullptr;
    QComboBox *CmbBoxCBLX = nullptr;

protected:
    void FormCreate() override;
};

} // namespace vestra
