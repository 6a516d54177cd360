#pragma once
#include "closingreport.h"

namespace vestra {

// 结帐明细(汇总)报表: the closing data report over the monthly stock of the month-end closing.
class TfrmRptCPYKC : public ClosingReportForm {
    Q_OBJECT
public:
    explicit TfrmRptCPYKC(QWidget *parent = nullptr)
        : ClosingReportForm(QStringLiteral("frmRptCPYKC"), QStringLiteral("结帐明细(汇总)报表"), Source::Months, parent)
    {
    }
};

} // namespace vestra
