/*
 * Builds the SQL for the transfer report in five kinds and tells the base form which columns to
 * chart. The constructor places the date, warehouse, category and product-number boxes and wires
 * their pickers. A search reads the dates, builds the filter with Conditions, wraps it in the
 * kind's statement with Statement and hands the result to RunBaseSearch. The filter can name
 * columns of M, D and C, so every statement joins the product archive C whenever a category bound
 * is given. Kinds 0 to 3 sum quantity and amount per group and route, and kind 4 lists the lines
 * one by one.
 */
#include "ufrmreportdb.h"

namespace vestra {

namespace {

// K is the warehouse goods leave, U the one they go to.
// The lines with their product (C), category (P) and warehouses; product
// and category go by key and are left out when nothing reads them.
QString joins(bool product, bool categoryName)
{
    // Transfer headers M are joined to their lines D by document number, and the left join keeps a
    // header even when it has no lines.
    QString text = QStringLiteral("from dbdzb M left outer join dbdcb D on M.dbdh=D.dbdh ");
    if (product || categoryName)
        text += QStringLiteral("left outer join cpda C on D.item=C.item ");
    if (categoryName)
        text += QStringLiteral("left outer join cplb P on C.cplb=P.dh ");
    // Both warehouse joins are always added because every statement built on joins reads K.mc and
    // U.mc through the shared figures list.
    return text + QStringLiteral("left outer join ck K on M.ckdh1=K.dh left outer join ck U on M.ckdh2=U.dh ");
}

QString productJoin(bool needed)
{
    return needed ? QStringLiteral("left outer join cpda C on D.item=C.item ") : QString();
}
// Each subselect yields one name column for the detail kind. The text ends in a comma because the
// detail statement's next columns follow it directly.
const QString Names = QStringLiteral(
    "(SELECT PM FROM CPDA C WHERE C.ITEM=D.ITEM) as pmgg,(SELECT MC FROM DW WHERE DH=(SELECT DWDH FROM CPDA C WHERE C.ITEM=D.ITEM)) AS dwmc,"
    "(select Y.mc from ys Y where Y.dh=D.ysdh) as cxysmc,(select mc from cm M where M.dh=D.cmdh) as cxcmmc,");

} // namespace

Tfrmreportdb::Tfrmreportdb(QWidget *parent)
    : TReportQueryForm(QStringLiteral("frmreportdb"), QStringLiteral("调拨明细(汇总)报表"),
                       {QStringLiteral("按品牌汇总报表"), QStringLiteral("按产品汇总报表"), QStringLiteral("按产品细项汇总报表"),
                        QStringLiteral("按单号汇总报表"), QStringLiteral("明细报表")},
                       true, parent)
{
    edtCK1 = codeBox("edtCK1");
    edtCK2 = codeBox("edtCK2");
    edthh1 = textBox("edthh1");
    edthh2 = textBox("edthh2");
    edtlb1 = codeBox("edtlb1");
    edtlb2 = codeBox("edtlb2");
    placeBox(0, 1, QStringLiteral("起始日期"), DateKS);
    placeBox(0, 2, QStringLiteral("终止日期"), DateZZ);
    placeBox(1, 0, QStringLiteral("调出仓库"), edtCK1);
    placeBox(1, 1, QStringLiteral("调入仓库"), edtCK2);
    placeBox(1, 2, QStringLiteral("类别从"), edtlb1);
    placeBox(1, 3, QStringLiteral("到"), edtlb2);
    placeBox(2, 2, QStringLiteral("货号从"), edthh1);
    placeBox(2, 3, QStringLiteral("到"), edthh2);

    // Each picker lambda captures its own box, so the value chosen goes back into the box that was
    // clicked.
    for (ReportBox *box : {edtCK1, edtCK2})
        onPick(box, [this, box] { pickWithSearch(box, QStringLiteral("仓库资料查询"), QStringLiteral("select dh,mc from ck ")); });
    for (ReportBox *box : {edtlb1, edtlb2})
        onPick(box, [this, box] { pickCategory(box); });
    for (ReportBox *box : {edthh1, edthh2})
        onPick(box, [this, box] { pickProduct(box); });
    startWithLastMonth();
}

QString Tfrmreportdb::Conditions(const QString &from, const QString &to) const
{
    // The always-true 1=1 gives the pieces appended after it a where clause to attach to, even
    // when no bound is given at all.
    QString conditions = QStringLiteral(" where 1=1 ");
    conditions += BoundsCondition(QStringLiteral("M.djrq"), from, to);
    // A warehouse filter is added only for a box the user filled; an empty box puts no limit on
    // that side of the transfer.
    if (edtCK1->given())
        conditions += ConditionOf(QStringLiteral("M.ckdh1"), QStringLiteral("="), edtCK1->conditionValue());
    if (edtCK2->given())
        conditions += ConditionOf(QStringLiteral("M.ckdh2"), QStringLiteral("="), edtCK2->conditionValue());
    conditions += PairCondition(QStringLiteral("D.item"), edthh1, edthh2);
    // Category bounds are passed to PairCondition with like and %, unlike the product-number
    // bounds, which use its defaults.
    conditions += PairCondition(QStringLiteral("C.cplb"), edtlb1, edtlb2,
                                QStringLiteral("like"), QStringLiteral("%"));
    return conditions;
}

QString Tfrmreportdb::Statement(int kind, const QString &conditions) const
{
    const QString figures = QStringLiteral("sum(isnull(sl,0)) as xssl,sum(isnull(je,0)) as xsje,K.mc as dcck,U.mc as dlck ");
    // Decides whether kinds 2 to 4 join the product archive, since the category condition reads
    // C.cplb and fails without C.
    const bool byCategory = edtlb1->given() || edtlb2->given();
    switch (kind) {
    case 0:
        // Kind 0 groups by category name, so it always needs both C and P. Because K.mc and U.mc
        // are in the grouping, one category moved along two routes gives two rows.
        return QStringLiteral("select P.mc as cplbmc,") + figures + joins(true, true) + conditions + QStringLiteral(" group by P.mc,K.mc,U.mc");
    case 1:
        return QStringLiteral("select D.item,C.pm,") + figures + joins(true, false) + conditions + QStringLiteral(" group by D.item,C.pm,K.mc,U.mc");
    case 2:
        // The category condition needs the product archive of the line.
        return ProductDetailSummary(
            QStringLiteral("select D.item,D.ysdh,D.cmdh,M.ckdh1 as ck1,M.ckdh2 as ck2,sum(sl) as dbsl,dj as rkcbj,sum(je) as cxje "
                           "from dbdzb M inner join dbdcb D on D.dbdh = M.dbdh ")
                + productJoin(byCategory) + conditions + QStringLiteral(" group by D.item,D.ysdh,D.cmdh,M.ckdh1,M.ckdh2,D.dj"),
            {QStringLiteral("G.dbsl"), QStringLiteral("G.rkcbj"), QStringLiteral("G.cxje"), QStringLiteral("K1.mc as ckdh1"),
             QStringLiteral("K2.mc as ckdh2")},
            QStringLiteral("left outer join ck K1 on G.ck1=K1.dh left outer join ck K2 on G.ck2=K2.dh"));
    case 3:
        // Kind 3 shows no product columns, so C is joined only for the category condition, and P
        // never.
        return QStringLiteral("select D.dbdh,") + figures + joins(byCategory, false) + conditions + QStringLiteral("group by D.dbdh,K.mc,U.mc");
    default:
        // The detail kind groups nothing and reads every name through subselects, so it needs no
        // warehouse joins.
        return QStringLiteral("select M.djrq as cxrq,M.dbdh,D.item,") + Names
               + QStringLiteral("sl as dbsl,dj as rkcbj,je as cxje,(select mc from ck C where C.dh=M.ckdh1) as ckdh1,"
                                "(select mc from ck C where C.dh=M.ckdh2) as ckdh2 from dbdcb D inner join dbdzb M on D.dbdh = M.dbdh ")
               + productJoin(byCategory) + conditions;
    }
}

void Tfrmreportdb::BtnSearchClick()
{
    QString from;
    QString to;
    // readDates fills from and to; when it returns false no search runs and the caption is left as
    // it was.
    if (!readDates(from, to, true))
        return;
    // The caption records only the dates and the two warehouses, not the category or
    // product-number bounds.
    ConditionCaption = QStringLiteral("起始日期：%1　　　　终止日期：%2  　　　调出仓库：%3　　　　调入仓库：%4")
                           .arg(DateKS->text().trimmed(), DateZZ->text().trimmed(), CaptionText(edtCK1->text()),
                                CaptionText(edtCK2->text()));
    // Statement's cases follow the order of the five captions given to the base form: kind 0 by
    // brand, through kind 4 line by line.
    RunBaseSearch(Statement(reportKind(), Conditions(from, to)));
}

// Each chart labels its entries with the group columns of the kind's statement and measures the
// summed amount; the detail kind returns no chart.
std::optional<ReportChartSpec> Tfrmreportdb::ChartOfKind(int kind) const
{
    const QStringList route = {QStringLiteral("dcck"), QStringLiteral("dlck")};
    switch (kind) {
    case 0:
        return ReportChartSpec{QStringList{QStringLiteral("cplbmc")} + route, QStringLiteral("xsje"), QStringLiteral("调拨金额（按品牌）")};
    case 1:
        return ReportChartSpec{QStringList{QStringLiteral("item")} + route, QStringLiteral("xsje"), QStringLiteral("调拨金额（按产品）")};
    case 2:
        // Kind 2 has no xsje or dcck and dlck columns, so it charts cxje against its own item,
        // name and warehouse columns.
        return ReportChartSpec{{QStringLiteral("item"), QStringLiteral("cxysmc"), QStringLiteral("cxcmmc"), QStringLiteral("ckdh1"),
                                QStringLiteral("ckdh2")},
                               QStringLiteral("cxje"), QStringLiteral("调拨金额（按产品细项）")};
    case 3:
        return ReportChartSpec{QStringList{QStringLiteral("dbdh")} + route, QStringLiteral("xsje"), QStringLiteral("调拨金额（按单号）")};
    default:
        return std::nullopt;
    }
}

} // namespace vestra
