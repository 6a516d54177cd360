#pragma once
#include "monthendform.h"

namespace vestra {

// 存货月结帐: closes the next month of the chain into the monthly stock table
// (MonthClosing) and deletes the latest closing. The history is
// "select * from ckyjls order by ny desc".
class TfrmCPYJZ : public MonthEndForm {
    Q_OBJECT
public:
    explicit TfrmCPYJZ(QWidget *parent = nullptr);
    ~TfrmCPYJZ() override;

    db::DataSet *ADOCKYJLS = nullptr;

protected:
    QString historyOrder() const override { return QStringLiteral(" order by ny desc"); }
    MonthPeriod nextPeriod(db::Connection &connection) override;
    Job runOf(const MonthPeriod &period, const QString &note) const override;
    void checkDeletable(const QString &ny) override;
    QString deleteQuestion(const QString &ny) const override;
    MonthPeriod deleteRun(const QString &ny) override;
};

} // namespace vestra
