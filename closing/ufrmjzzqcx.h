#pragma once
#include "closingreport.h"

namespace vestra {

// 结帐数据查询: the closing data report over the closing runs' lines.
class TfrmJZZQCX : public ClosingReportForm {
    Q_OBJECT
public:
    explicit TfrmJZZQCX(QWidget *parent = nullptr)
        : ClosingReportForm(QStringLiteral("frmJZZQCX"), QStringLiteral("结帐数据查询"), Source::Runs, parent)
    {
    }
};

} // namespace vestra
