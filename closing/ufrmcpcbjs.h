#pragma once
#include "framework/ufrmbase.h"
#include "framework/windowrights.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

// 货品成本计算与分摊: the date-range costing from the closing runs (see
// RangeCosting), and the products' cost prices afterwards.
class TfrmCPCBJS : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCPCBJS(QWidget *parent = nullptr);
    ~TfrmCPCBJS() override;

    QLineEdit *edtcbhsf = nullptr;
    QDateEdit *DateTimeKS = nullptr;
    QDateEdit *DateTimeJS = nullptr;
    QCheckBox *ChkKCTZ = nullptr;
    QPushButton *cxButton1 = nullptr;
    QPushButton *cxButton2 = nullptr;
    widgets::DBGrid *cxGrid1 = nullptr;
    db::DataSet *ADOCPDA = nullptr;
    db::DataSource *DsCPDA = nullptr;
    QStatusBar *StatusBar = nullptr;
    QProgressBar *PBar = nullptr;

    void cxButton1Click();

protected:
    void FormCreate() override;

private:
    void openResult();

    // The costing rewrites cost prices: it needs the edit right.
    WindowRights m_rights;
};

} // namespace vestra
