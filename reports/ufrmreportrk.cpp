/*
 * Builds the goods-receipt report from receipt headers (rkdzb, M) and their lines (rkdcb, D). It
 * can group by supplier, category, product or document, or list each line. The constructor places
 * the filter boxes and wires their pickers. A search first reads the dates, then turns the boxes
 * into a where clause with Conditions, and then wraps that clause in the statement of the chosen
 * kind, which RunBaseSearch runs. ChartOfKind gives the chart columns for each grouped kind and no
 * chart for the line list.
 */
#include "ufrmreportrk.h"
#include "framework/ufrmpublicsearch.h"

namespace vestra {

namespace {

// The lines with their product (C) and category (P), joined by key: left
// out when nothing reads them.
QString joins(bool product, bool categoryName)
{
    // Every kind reads lines, so the header-to-line join is always there.
    QString text = QStringLiteral("from rkdzb M left outer join rkdcb D on M.rkdh=D.rkdh ");
    // C is needed when the category range is given, because Conditions filters on C.cplb, and also
    // whenever P is joined, because P's key is C.cplb. For example, joins(false, true) still adds
    // C.
    if (product || categoryName)
        text += QStringLiteral("left outer join cpda C on D.item=C.item ");
    if (categoryName)
        text += QStringLiteral("left outer join cplb P on C.cplb=P.dh ");
    return text;
}

// Sums each group's quantity and amount, counting nulls as 0. The aliases cxsl and rkje are read
// by the outer queries of kinds 1 and 3 and by the charts.
const QString Sums = QStringLiteral("sum(isnull(sl,0)) as cxsl,sum(isnull(je,0)) as rkje ");

// The C join on its own, for kind 0 and the line list, which read product data through subqueries
// otherwise.
QString productJoin(bool needed)
{
    return needed ? QStringLiteral("left outer join cpda C on D.item=C.item ") : QString();
}

} // namespace

Tfrmreportrk::Tfrmreportrk(QWidget *parent)
    : TReportQueryForm(QStringLiteral("frmreportrk"), QStringLiteral("入库明细(汇总)报表"),
                       {QStringLiteral("按厂商汇总报表"), QStringLiteral("按品牌汇总报表"), QStringLiteral("按产品汇总报表"),
                        QStringLiteral("按单号汇总报表"), QStringLiteral("明细报表")},
                       true, parent)
{
    edtuserno = codeBox("edtuserno");
    cbedtck1 = codeBox("cbedtck1");
    edtlb1 = codeBox("edtlb1");
    edtlb2 = codeBox("edtlb2");
    edthh1 = textBox("edthh1");
    edthh2 = textBox("edthh2");
    placeBox(0, 1, QStringLiteral("起始日期"), DateKS);
    placeBox(0, 2, QStringLiteral("终止日期"), DateZZ);
    placeBox(0, 3, QStringLiteral("厂商"), edtuserno);
    placeBox(1, 0, QStringLiteral("仓库"), cbedtck1);
    placeBox(1, 1, QStringLiteral("类别从"), edtlb1);
    placeBox(1, 2, QStringLiteral("到"), edtlb2);
    placeBox(2, 1, QStringLiteral("货号从"), edthh1);
    placeBox(2, 2, QStringLiteral("到"), edthh2);

    // Built once and captured by value, so every pick reuses the same supplier search.
    const QString suppliers = PartnerSearchSql(Partner::Supplier);
    onPick(edtuserno, [this, suppliers] { pickWithSearch(edtuserno, QStringLiteral("供应商资料查询"), suppliers); });
    onPick(cbedtck1, [this] { pickWithSearch(cbedtck1, QStringLiteral("仓库资料查询"), QStringLiteral("select dh,mc from ck ")); });
    // Both ends of each range share one picker.
    for (ReportBox *box : {edtlb1, edtlb2})
        onPick(box, [this, box] { pickCategory(box); });
    for (ReportBox *box : {edthh1, edthh2})
        onPick(box, [this, box] { pickProduct(box); });
    startWithLastMonth();
}

QString Tfrmreportrk::Conditions(const QString &from, const QString &to) const
{
    // "1=1" lets each later condition be appended the same way, whether or not another one comes
    // before it.
    QString conditions = QStringLiteral(" where 1=1 ");
    if (edtuserno->given())
        conditions += ConditionOf(QStringLiteral("M.khcsdh"), QStringLiteral("="), edtuserno->conditionValue());
    // The date bounds are always added; from and to come from readDates.
    conditions += BoundsCondition(QStringLiteral("M.djrq"), from, to);
    if (cbedtck1->given())
        conditions += ConditionOf(QStringLiteral("M.ckdh"), QStringLiteral("="), cbedtck1->conditionValue());
    conditions += PairCondition(QStringLiteral("D.item"), edthh1, edthh2);
    // The category range is passed like and "%", while the product range uses PairCondition's
    // defaults.
    conditions += PairCondition(QStringLiteral("C.cplb"), edtlb1, edtlb2,
                                QStringLiteral("like"), QStringLiteral("%"));
    return conditions;
}

QString Tfrmreportrk::Statement(int kind, const QString &conditions) const
{
    // True when either category bound is filled. Only then is C joined for kinds that would not
    // otherwise read it, since the where clause names C.cplb.
    const bool byCategory = edtlb1->given() || edtlb2->given();
    switch (kind) {
    case 0:
        // The supplier's name comes from a correlated subquery limited to khcsflag 2. The inner
        // join drops headers with no lines.
        return QStringLiteral("select M.khcsdh as csdh,(select mc from khcsda K where K.khcsdh=M.khcsdh and khcsflag = 2) as csjc,"
                              "sum(isnull(sl,0)) as cxsl,sum(D.sl*D.dj) as cbhj from rkdzb M inner join rkdcb D on M.rkdh=D.rkdh ")
               + productJoin(byCategory) + conditions + QStringLiteral(" group by M.khcsdh");
    // Categories are joined after grouping by item, so all items without a category fall into one
    // row whose name is null.
    case 1:
        // By product first, then the products' categories.
        return QStringLiteral("select P.mc as cplbmc,sum(G.cxsl) as cxsl,sum(G.rkje) as rkje from (select D.item,") + Sums
               + joins(byCategory, false) + conditions
               + QStringLiteral(" group by D.item) G left outer join cpda C on G.item=C.item left outer join cplb P on C.cplb=P.dh "
                                "group by P.mc");
    case 2:
        return ProductSummary(QStringLiteral("sum(isnull(sl,0)) as cxsl,sum(isnull(je,0)) as rkje"),
                              {QStringLiteral("cxsl"), QStringLiteral("rkje")}, joins(byCategory, false), conditions);
    case 3:
        // The supplier's name: the supplier (kind 2) of that code, never a customer sharing it.
        // The lines are summed per document before the names are joined.
        return QStringLiteral("select G.rkdh,K.mc as csmc,U.mc as ckmc,sum(G.cxsl) as cxsl,sum(G.rkje) as rkje "
                              "from (select D.rkdh,M.khcsdh,M.ckdh,") + Sums + joins(byCategory, false) + conditions
               + QStringLiteral(" group by D.rkdh,M.khcsdh,M.ckdh) G left outer join khcsda K on G.khcsdh=K.khcsdh and K.khcsflag='2' "
                                "left outer join ck U on G.ckdh=U.dh group by G.rkdh,U.mc,K.mc");
    // One row per line. Product, unit, colour and size names are looked up per line. Lines are
    // outer-joined to their headers.
    default:
        return QStringLiteral(
                   "select M.djrq,M.rkdh,D.item,(select pm from cpda C where c.item=D.item) as pmgg,"
                   "(select mc from dw where dh=(select dwdh from cpda C where c.item=D.item)) as dwmc,"
                   "(select Y.mc from ys Y where Y.dh=D.ysdh) as cxysmc,(select mc from cm M where M.dh=D.cmdh) as cxcmmc,"
                   "D.sl as xssl,D.dj as rkcbj,je as cbhj from rkdcb D left outer join rkdzb M on M.rkdh=D.rkdh ")
               + productJoin(byCategory) + conditions;
    }
}

void Tfrmreportrk::BtnSearchClick()
{
    QString from;
    QString to;
    // A rejected date range stops the search before anything is built or run.
    if (!readDates(from, to, true))
        return;
    ConditionCaption = QStringLiteral("厂商：%1       起始日期：%2　　　　终止日期：%3  品牌从：%4  到：%5")
                           .arg(CaptionText(edtuserno->text()), DateKS->text().trimmed(), DateZZ->text().trimmed(),
                                edtlb1->text().trimmed(), edtlb2->text().trimmed());
    // The statement depends on reportKind() and on the current boxes.
    RunBaseSearch(Statement(reportKind(), Conditions(from, to)));
}

// Returns the grouping columns, the value column and the title. For example, kind 0 groups on csdh
// and csjc and charts cbhj, and kind 4, the line list, has no chart.
std::optional<ReportChartSpec> Tfrmreportrk::ChartOfKind(int kind) const
{
    switch (kind) {
    case 0:
        return ReportChartSpec{{QStringLiteral("csdh"), QStringLiteral("csjc")}, QStringLiteral("cbhj"), QStringLiteral("入库金额（按厂商）")};
    case 1:
        return ReportChartSpec{{QStringLiteral("cplbmc")}, QStringLiteral("rkje"), QStringLiteral("入库金额（按品牌）")};
    case 2:
        return ReportChartSpec{{QStringLiteral("item")}, QStringLiteral("rkje"), QStringLiteral("入库金额（按产品）")};
    case 3:
        return ReportChartSpec{{QStringLiteral("rkdh")}, QStringLiteral("rkje"), QStringLiteral("入库金额（按单号）")};
    default:
        return std::nullopt;
    }
}

} // namespace vestra
