/*
 * Builds the SQL and the chart of the sales report for TProductReportForm. Kind 0 sums the lines
 * per item, colour, size and price through ProductDetailSummary. Any other kind lists each line
 * with its head, the khcsda name with khcsflag 1 and the Names subqueries.
 */
#include "ufrmcpxsmxhzb.h"

namespace vestra {

namespace {

const QString Names = QStringLiteral(
    "(select pm from cpda C where c.item=D.item) as pmgg,(select mc from dw where dh=(select dwdh from cpda C where c.item=D.item)) as dwmc,"
    "(select Y.mc from ys Y where Y.dh=D.ysdh) as cxysmc,(select mc from cm M where M.dh=D.cmdh) as cxcmmc,");

} // namespace

TfrmcpXSMXHZB::TfrmcpXSMXHZB(QWidget *parent)
    : TProductReportForm(QStringLiteral("frmcpXSMXHZB"), QStringLiteral("产品销售明细(汇总)报表"), parent)
{
}

QString TfrmcpXSMXHZB::Statement(int kind, const QString &conditions) const
{
    // isnull makes a line without zj count as 0. For example, lines of 2×10 with zj 3 and 1×10
    // with no zj give xssl 3, xsjj 3 and sjxsje 30-3=27, not null.
    if (kind == 0)
        return ProductDetailSummary(
            QStringLiteral("select D.item,D.ysdh,D.cmdh,sum(D.sl) as xssl,D.dj as xsdj,sum(isnull(D.zj,0)) as xsjj,"
                           "(sum(D.sl*D.dj)-sum(isnull(D.zj,0))) as sjxsje from xsdzb M left outer join xsdcb D on M.xsdh=D.xsdh ")
                + conditions + QStringLiteral(" group by D.item,D.ysdh,D.cmdh,D.dj"),
            {QStringLiteral("G.xssl"), QStringLiteral("G.xsdj"), QStringLiteral("G.xsjj"), QStringLiteral("G.sjxsje")});
    return QStringLiteral("select M.djrq,M.xsdh,(select mc from khcsda K where K.khcsdh=M.khcsdh and khcsflag = 1) as khmc,D.item,") + Names
           + QStringLiteral("D.sl as xssl,D.dj as xsdj,(D.sl*D.dj) as xsje ,(isnull(D.zj,0)) as xsjj,((D.sl*D.dj)-isnull(D.zj,0)) as sjxsje  "
                            "from xsdzb M left outer join xsdcb D on M.xsdh=D.xsdh")
           + conditions;
}

std::optional<ReportChartSpec> TfrmcpXSMXHZB::ChartOfKind(int kind) const
{
    // Only kind 0 charts, with bars by item, colour and size, sized by sjxsje.
    if (kind != 0)
        return std::nullopt;
    return ReportChartSpec{{QStringLiteral("item"), QStringLiteral("cxysmc"), QStringLiteral("cxcmmc")}, QStringLiteral("sjxsje"),
                           QStringLiteral("实际销售金额（按产品）")};
}

} // namespace vestra
