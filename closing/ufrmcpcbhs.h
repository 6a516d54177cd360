#pragma once
#include "monthendform.h"

namespace vestra {

// 成本核算与分摊: costs the next month of the chain by moving weighted
// average (MonthCosting) and deletes the latest costing. The method box
// always shows 移动加权平均法; the history lists the method by name.
//
// Components besides MonthEndForm's: edtcbhsf ("成本核算法:", read-only),
// ADOCBHSLS (the history, "select * from cbhsls order by jsrq desc"), and the
// key list of hsff for its grid column.
class Tfrmcpcbhs : public MonthEndForm {
    Q_OBJECT
public:
    explicit Tfrmcpcbhs(QWidget *parent = nullptr);
    ~Tfrmcpcbhs() override;

    QLineEdit *edtcbhsf = nullptr;
    db::DataSet *ADOCBHSLS = nullptr;
    db::DataSet *HsffList = nullptr;

protected:
    void FormCreate() override;
    QString historyOrder() const override { return QStringLiteral(" order by jsrq desc"); }
    MonthPeriod nextPeriod(db::Connection &connection) override;
    Job runOf(const MonthPeriod &period, const QString &note) const override;
    void checkDeletable(const QString &ny) override;
    QString deleteQuestion(const QString &ny) const override;
    MonthPeriod deleteRun(const QString &ny) override;
};

} // namespace vestra
