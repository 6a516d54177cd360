#pragma once
#include "reportquery.h"

namespace vestra {

// Makes sure the data dictionary captions the column of each payment term
// (PublicData, fktj + code, the term's name): adds the rows missing, in a
// unit of work of its own, and clears the caption cache when it added any.
// A row once added is never changed, so renaming a term keeps its caption.
void EnsurePaymentTermCaptions(const QList<QPair<QString, QString>> &terms);

// 销售付款条件明细(汇总)报表: a cross table of sales by payment term, one
// column per term (fktj<code>) and the total (ckslzj), per customer or per
// customer and sales document.
//
// Boxes: edtxsdh1/edtxsdh2 销售单号从/到, edtuserno1/edtuserno2 客户从/到,
// edtfktj1/edtfktj2 付款条件从/到, edtywy1/edtywy2 业务员从/到, DateKS/DateZZ
// (both start empty); edtlb1/edtlb2 are there but hidden.
class TfrmXSFKTJMXHZB : public TReportQueryForm {
    Q_OBJECT
public:
    explicit TfrmXSFKTJMXHZB(QWidget *parent = nullptr);

    void BtnSearchClick() override;
    QString ExportTitle() const override;
    // The payment terms that become columns: those of the term range (all
    // without one), in code order.
    QList<QPair<QString, QString>> PaymentTerms() const;
    QString Statement(int kind, const QList<QPair<QString, QString>> &terms, const QString &from, const QString &to) const;

    ReportBox *edtxsdh1 = nullptr;
    ReportBox *edtxsdh2 = nullptr;
    ReportBox *edtuserno1 = nullptr;
    ReportBox *edtuserno2 = nullptr;
    ReportBox *edtfktj1 = nullptr;
    ReportBox *edtfktj2 = nullptr;
    ReportBox *edtywy1 = nullptr;
    ReportBox *edtywy2 = nullptr;
    ReportBox *edtlb1 = nullptr;
    ReportBox *edtlb2 = nullptr;

protected:
    std::optional<ReportChartSpec> ChartOfKind(int kind) const override;
};

} // namespace vestra
