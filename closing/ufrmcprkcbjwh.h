#pragma once
#include "framework/ufrmbase.h"
#include "framework/windowrights.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vestra::db {
class DataSet;
class DataSource;
}
namespace vestra::widgets {
class DBGrid;
}

namespace vestra {

class ReportBox;

// 货品入库成本价维护: lists the products of unaudited goods receipts with
// their purchase prices, lets the user correct the prices in the list, and
// then, for every listed row in one unit of work, writes the price into the
// receipt's lines, moves the product's archive cost price to the weighted
// average and marks the receipt audited. A failure changes nothing and says
// why; afterwards the list is read again, so the same rows cannot be applied
// twice.
class TfrmCPRKCBJWH : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCPRKCBJWH(QWidget *parent = nullptr);
    ~TfrmCPRKCBJWH() override;

    ReportBox *BtnEdtDH = nullptr;
    ReportBox *BtnEdtCP1 = nullptr;
    ReportBox *BtnEdtCP2 = nullptr;
    ReportBox *BtnEdtCSMC = nullptr;
    ReportBox *BtnEdtCPLB = nullptr;
    QLineEdit *DateEdt1 = nullptr;
    QLineEdit *DateEdt2 = nullptr;
    QRadioButton *RBtnrkdh = nullptr;
    QRadioButton *RBtncs = nullptr;
    QRadioButton *RBtncphh = nullptr;
    QRadioButton *RBtndjrq = nullptr;
    QPushButton *BtnSearch = nullptr;
    QPushButton *BtnChangeRKandHP = nullptr;
    QPushButton *BtnExit = nullptr;
    widgets::DBGrid *DBGridEh1 = nullptr;
    db::DataSet *ADOCPRKCBJ = nullptr;
    db::DataSource *DsCPRKCBJ = nullptr;

    void BtnSearchClick();
    void BtnChangeRKandHPClick();

protected:
    void FormCreate() override;

private:
    bool m_listed = false;
    // The update rewrites prices and costs (edit right) and audits the
    // receipts (audit right); the price column is typed into with the edit
    // right only.
    WindowRights m_rights;
};

} // namespace vestra
