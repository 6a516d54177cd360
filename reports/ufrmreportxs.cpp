#include "ufrmreportxs.h"
#include "common/dbhelpers.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/dataset.h"
#include "platform/forms/messages.h"
#include "platform/widgets/dbgrid.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vestra {

namespace {

// Quantity, amount, cost, margin and margin rate of the grouped kinds; the
// rate divides by 1 when the amounts sum to 0.
const QString Figures = QStringLiteral(
    "sum(isnull(sl,0)) as xssl,sum(isnull(je,0)) as xsje,sum(Round(isnull(sl,0)*isnull(D.cbj,0),2)) as cbje,"
    "(sum(isnull(je,0))-sum(isnull(sl,0)*isnull(D.cbj,0))) as mlje,"
    "Round((sum(isnull(je,0))-sum(isnull(sl,0)*isnull(D.cbj,0)))/(((case isnull(sum(je),0) when 0 then 1 else sum(je) end))),4) as mll ");
// The same figures over groups G of lines summed before (GroupSums).
const QString GroupSums = QStringLiteral(
    "sum(isnull(sl,0)) as xssl,sum(isnull(je,0)) as xsje,sum(Round(isnull(sl,0)*isnull(D.cbj,0),2)) as cbje,"
    "sum(isnull(sl,0)*isnull(D.cbj,0)) as cb,sum(je) as je ");
const QString GroupFigures = QStringLiteral(
    "sum(G.xssl) as xssl,sum(G.xsje) as xsje,sum(G.cbje) as cbje,(sum(G.xsje)-sum(G.cb)) as mlje,"
    "Round((sum(G.xsje)-sum(G.cb))/(((case isnull(sum(G.je),0) when 0 then 1 else sum(G.je) end))),4) as mll ");
// What a line was sold below its list price: its quantity at the list
// price less its amount. The sale keeps its discount in the price, never in
// the line's zj, which is read only for a line without a list price.
const QString PriceReduction = QStringLiteral(
    "(case when D.lsj is null then isnull(D.zj,0) else Round(isnull(D.sl,0)*D.lsj,2)-isnull(D.je,0) end)");
// The lines with their product (C) and category (P). Both joins go by key
// and can neither add nor drop a line, so they are left out when nothing
// reads them.
QString joins(bool product, bool categoryName)
{
    QString text = QStringLiteral("from xsdzb M left outer join xsdcb D on M.xsdh=D.xsdh ");
    if (product || categoryName)
        text += QStringLiteral("left outer join cpda C on D.item=C.item ");
    if (categoryName)
        text += QStringLiteral("left outer join cplb P on C.cplb=P.dh ");
    return text;
}

} // namespace

Tfrmreportxs::Tfrmreportxs(QWidget *parent)
    : TReportQueryForm(QStringLiteral("frmreportxs"), QStringLiteral("客户销售汇总(明细)报表"),
                       {QStringLiteral("按客户汇总报表"), QStringLiteral("按品牌汇总报表"), QStringLiteral("按产品汇总报表"),
                        QStringLiteral("按单号汇总报表"), QStringLiteral("明细报表"), QStringLiteral("按日期汇总报表"),
                        QStringLiteral("按业务员汇总报表")},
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
    placeBox(0, 3, QStringLiteral("客户"), edtuserno);
    placeBox(1, 0, QStringLiteral("仓库"), cbedtck1);
    placeBox(1, 1, QStringLiteral("类别从"), edtlb1);
    placeBox(1, 2, QStringLiteral("到"), edtlb2);
    placeBox(2, 1, QStringLiteral("货号从"), edthh1);
    placeBox(2, 2, QStringLiteral("到"), edthh2);

    btnprivew2 = new QPushButton(QStringLiteral("预览[&V]"), Panel2);
    btnprivew2->setObjectName(QStringLiteral("btnprivew2"));
    btnprivew2->setMinimumWidth(75);
    auto *tools = static_cast<QHBoxLayout *>(Panel2->layout());
    tools->insertWidget(tools->indexOf(BtnSearch) + 1, btnprivew2, 0, Qt::AlignTop);
    connect(btnprivew2, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnSearchClick(); }); });

    const QString customers = PartnerSearchSql(Partner::Customer);
    onPick(edtuserno, [this, customers] { pickWithSearch(edtuserno, QStringLiteral("客户资料查询"), customers); });
    onPick(cbedtck1, [this] { pickWithSearch(cbedtck1, QStringLiteral("仓库资料查询"), QStringLiteral("select dh,mc from ck ")); });
    for (ReportBox *box : {edtlb1, edtlb2})
        onPick(box, [this, box] { pickCategory(box); });
    for (ReportBox *box : {edthh1, edthh2})
        onPick(box, [this, box] { pickProduct(box); });
    startWithLastMonth();
}

QString Tfrmreportxs::Conditions(const QString &from, const QString &to) const
{
    QString conditions = QStringLiteral(" where 1=1 ");
    if (edtuserno->given())
        conditions += ConditionOf(QStringLiteral("M.khcsdh"), QStringLiteral("="), edtuserno->conditionValue());
    conditions += BoundsCondition(QStringLiteral("M.djrq"), from, to);
    if (cbedtck1->given())
        conditions += ConditionOf(QStringLiteral("M.ckdh"), QStringLiteral("like"), cbedtck1->conditionValue());
    conditions += PairCondition(QStringLiteral("D.item"), edthh1, edthh2);
    conditions += PairCondition(QStringLiteral("C.cplb"), edtlb1, edtlb2,
                                QStringLiteral("like"), QStringLiteral("%"));
    return conditions;
}

QString Tfrmreportxs::Statement(int kind, const QString &conditions) const
{
    const bool byCategory = edtlb1->given() || edtlb2->given();
    switch (kind) {
    case 0:
        return QStringLiteral("select M.khcsdh as khdh,(select mc from khcsda K where K.khcsdh=M.khcsdh and khcsflag = 1) as khmc,")
               + Figures + joins(byCategory, false) + conditions + QStringLiteral("group by M.khcsdh");
    case 1:
        // By product first, then the products' categories: the archive is
        // read once per product instead of once per line.
        return QStringLiteral("select P.mc as cplbmc,") + GroupFigures + QStringLiteral("from (select D.item,") + GroupSums
               + joins(byCategory, false) + conditions
               + QStringLiteral(" group by D.item) G left outer join cpda C on G.item=C.item left outer join cplb P on C.cplb=P.dh "
                                "group by P.mc");
    case 2:
        return ProductSummary(Figures, {QStringLiteral("xssl"), QStringLiteral("xsje"), QStringLiteral("cbje"),
                                        QStringLiteral("mlje"), QStringLiteral("mll")},
                              joins(byCategory, false), conditions);
    case 3:
        // The customer's name: the customer (kind 1) of that code, never a supplier sharing it.
        // The lines are summed per document before the names are joined,
        // grouped on the header's key: the database then knows there are
        // as many groups as documents, not as lines. A document without
        // lines has no number here, as before.
        return QStringLiteral("select G.xsdh,K.mc as khmc,U.mc as ckmc,") + GroupFigures
               + QStringLiteral("from (select min(D.xsdh) as xsdh,M.khcsdh,M.ckdh,") + GroupSums + joins(byCategory, false)
               + conditions
               + QStringLiteral(" group by M.xsdh,M.khcsdh,M.ckdh) G "
                                "left outer join khcsda K on G.khcsdh=K.khcsdh and K.khcsflag='1' left outer join ck U on G.ckdh=U.dh "
                                "group by G.xsdh,U.mc,K.mc ");
    case 5: {
        // One row per day, oldest first; a document dated with a time of
        // day still counts on its day.
        const QString day = DayOf(QStringLiteral("M.djrq"));
        return QStringLiteral("select ") + day + QStringLiteral(" as xsrq,") + Figures + joins(byCategory, false) + conditions
               + QStringLiteral(" group by ") + day + QStringLiteral(" order by ") + day;
    }
    case 6:
        // Sales without a salesman make a row of their own.
        return QStringLiteral("select M.ywy as SalerID,(select mc from ygda where dh=M.ywy) as SalerName,") + Figures
               + joins(byCategory, false) + conditions + QStringLiteral(" group by M.ywy");
    default:
        return QStringLiteral(
                   "select M.djrq,M.xsdh,D.item,(select pm from cpda C where c.item=D.item) as pmgg,"
                   "(select mc from dw where dh=(select dwdh from cpda C where c.item=D.item)) as dwmc,"
                   "(select Y.mc from ys Y where Y.dh=D.ysdh) as cxysmc,(select mc from cm M where M.dh=D.cmdh) as cxcmmc,"
                   "D.sl as xssl,D.dj as xsdj,")
               + PriceReduction
               + QStringLiteral(" as xsjj,IsNull(D.je,0) as sjxsje from xsdcb D left outer join xsdzb M on M.xsdh=D.xsdh ")
               + (byCategory ? QStringLiteral("left outer join cpda C on D.item=C.item ") : QString()) + conditions;
    }
}

void Tfrmreportxs::BtnSearchClick()
{
    QString from;
    QString to;
    if (!readDates(from, to, true))
        return;
    ConditionCaption = QStringLiteral("客户：%1       起始日期：%2　　　　终止日期：%3  品牌从：%4  到：%5")
                           .arg(CaptionText(edtuserno->text()), DateKS->text().trimmed(), DateZZ->text().trimmed(),
                                edtlb1->text().trimmed(), edtlb2->text().trimmed());
    const QString head = Statement(reportKind(), Conditions(from, to));
    MemoMaster->setPlainText(head);
    SqlTail.clear();
    if (!MasterQuery)
        ensureCreated();

    MasterQuery->close();
    MasterQuery->setSql(head);
    MasterQuery->open();

    // Labels from the dictionary: the last row of a field name wins.
    const auto dictionary = OpenSql(QStringLiteral("select fieldname,fieldlength,flag,") + QStringLiteral("dcompontcaption")
                                    + QStringLiteral(" As Language from sjzdcb"));
    for (dictionary->first(); !dictionary->eof(); dictionary->next()) {
        if (db::Field *field = MasterQuery->findField(dictionary->fieldByName(QStringLiteral("fieldname"))->asString().trimmed()))
            field->setDisplayLabel(dictionary->fieldByName(QStringLiteral("Language"))->asString().trimmed());
    }
    QStringList captions;
    QStringList names;
    for (db::Field *field : MasterQuery->fields()) {
        if (field->name().compare(QStringLiteral("cbje"), Qt::CaseInsensitive) == 0)
            field->setDisplayLabel(QStringLiteral("成本金额"));
        captions.append(field->displayLabel());
        names.append(QStringLiteral("TcxGDBCum") + field->name());
    }
    ShowResultColumns(captions, names);
    // The margin rate in percent; its total is the total margin over the total sales.
    if (widgets::DBGridColumn *rate = DGmasterDBTableView1->columnByField(QStringLiteral("mll"))) {
        rate->setDisplayFormat(QStringLiteral("0.00%"));
        rate->setFooterRatio(QStringLiteral("mlje"), QStringLiteral("xsje"), QStringLiteral("0.00%"));
    }
}

std::optional<ReportChartSpec> Tfrmreportxs::ChartOfKind(int kind) const
{
    switch (kind) {
    case 0:
        return ReportChartSpec{{QStringLiteral("khdh"), QStringLiteral("khmc")}, QStringLiteral("xsje"), QStringLiteral("销售金额（按客户）")};
    case 1:
        return ReportChartSpec{{QStringLiteral("cplbmc")}, QStringLiteral("xsje"), QStringLiteral("销售金额（按品牌）")};
    case 2:
        return ReportChartSpec{{QStringLiteral("item")}, QStringLiteral("xsje"), QStringLiteral("销售金额（按产品）")};
    case 3:
        return ReportChartSpec{{QStringLiteral("xsdh")}, QStringLiteral("xsje"), QStringLiteral("销售金额（按单号）")};
    case 5:
        return ReportChartSpec{{QStringLiteral("xsrq")}, QStringLiteral("xsje"), QStringLiteral("销售金额（按日期）"), true};
    case 6:
        return ReportChartSpec{{QStringLiteral("SalerID"), QStringLiteral("SalerName")}, QStringLiteral("xsje"),
                               QStringLiteral("销售金额（按业务员）")};
    default:
        return std::nullopt;
    }
}

} // namespace vestra
