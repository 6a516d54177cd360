/*
 * Builds the SQL and the chart of the receipt report for TProductReportForm. Kind 0 sums the lines
 * per item, colour, size and price through ProductDetailSummary. Any other kind lists each line
 * with its head, the khcsda name and the Names subqueries.
 */
#include "ufrmcprkmxhzb.h"

namespace vestra {

namespace {

// These are correlated subqueries run once per line, and the trailing comma needs a column after
// it. Inside the last subquery, M is the cm table and not the head.
const QString Names = QStringLiteral(
    "(select pm from cpda C where c.item=D.item) as pmgg,(select mc from dw where dh=(select dwdh from cpda C where c.item=D.item)) as dwmc,"
    "(select Y.mc from ys Y where Y.dh=D.ysdh) as cxysmc,(select mc from cm M where M.dh=D.cmdh) as cxcmmc,");

} // namespace

TfrmcpRKMXHZB::TfrmcpRKMXHZB(QWidget *parent)
    : TProductReportForm(QStringLiteral("frmcpRKMXHZB"), QStringLiteral("产品入库明细(汇总)报表"), parent)
{
}

QString TfrmcpRKMXHZB::Statement(int kind, const QString &conditions) const
{
    // Grouping by D.dj as well splits one product at two prices: lines at 10, 10 and 12 give two
    // rows.
    if (kind == 0)
        return ProductDetailSummary(
            QStringLiteral("select D.item,D.ysdh,D.cmdh,sum(D.sl) as xssl,D.dj as rkcbj,sum(D.sl*D.dj) as cbhj "
                           "from rkdzb M left outer join rkdcb D on M.rkdh=D.rkdh ")
                + conditions + QStringLiteral(" group by D.item,D.ysdh,D.cmdh,D.dj"),
            {QStringLiteral("G.xssl"), QStringLiteral("G.rkcbj"), QStringLiteral("G.cbhj")});
    return QStringLiteral("select M.djrq,M.rkdh,(select mc from khcsda K where K.khcsdh=M.khcsdh and khcsflag = 2) as csjc,D.item,") + Names
           + QStringLiteral("D.sl as xssl,D.dj as rkcbj,(D.sl*D.dj) as cbhj from rkdzb M left outer join rkdcb D on M.rkdh=D.rkdh")
           + conditions;
}

std::optional<ReportChartSpec> TfrmcpRKMXHZB::ChartOfKind(int kind) const
{
    if (kind != 0)
        return std::nullopt;
    // Only kind 0 charts, with bars by item, colour and size, sized by cbhj.
    return ReportChartSpec{{QStringLiteral("item"), QStringLiteral("cxysmc"), QStringLiteral("cxcmmc")}, QStringLiteral("cbhj"),
                           QStringLiteral("入库金额（按产品）")};
}

} // namespace vestra
