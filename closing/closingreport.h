#pragma once
#include "reports/reportquery.h"

class QCheckBox;

namespace vestra {

// The closing data reports: summed by product, by category (品牌), by
// warehouse, or line by line, over the closing runs' lines (jzzqbcb with
// their headers) or over the monthly stock (cpykc). Conditions: closing
// number (runs only), closing date (the runs of exactly that date, or the
// month of the date), warehouse, product, category (its sub-categories too;
// ignored by the monthly warehouse summary) and the zero filter. Every
// search describes only its own conditions; quantities and amounts are
// summed in the footer, prices are not. Exports to JZMXBB.xlsx.
class ClosingReportForm : public TReportQueryForm {
    Q_OBJECT
public:
    enum class Source { Runs, Months };
    ClosingReportForm(const QString &formName, const QString &caption, Source source, QWidget *parent);

    void BtnSearchClick() override;
    void btnecceporttoexcelClick() override;
    QString ExportTitle() const override;
    // The statement of a kind with the conditions of the current boxes
    // (sets ConditionCaption); nothing when the date box holds no date.
    std::optional<QString> Statement(int kind);

    ReportBox *BtnEdtdh = nullptr; // runs only
    QLineEdit *cxDateEdit1 = nullptr;
    ReportBox *BtnEdtck = nullptr;
    ReportBox *BtnEdthp = nullptr;
    ReportBox *BtnEdtcplb = nullptr;
    QCheckBox *ChkLSL = nullptr;

    // The head statement of a kind over a condition (" where 1=1 …").
    static QString HeadStatement(Source source, int kind, const QString &where);
    // The condition that leaves out the lines whose 27 values are all 0.
    static QString ZeroFilter();

    // The price columns of the detail kind (never summed).
    static const QStringList &PriceColumns();

protected:
    void ResultShown() override;

private:
    Source m_source;
};

} // namespace vestra
