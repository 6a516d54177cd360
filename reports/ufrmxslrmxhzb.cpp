/*
 * Builds and runs the SQL of the sales profit report from its filter boxes. The constructor places
 * the boxes and wires their pickers. BtnSearchClick reads the date range and writes the two-line
 * condition caption, then passes Conditions into Statement for the chosen kind and hands the text
 * to RunBaseSearch. The kinds 0 to 4 follow the tab titles given to the base (customer, product,
 * salesman, document, detail), and ChartOfKind charts the profit of kinds 0 to 3 only. The
 * category condition reads the alias C, so Statement joins cpda exactly when a category box is
 * given.
 */
#include "ufrmxslrmxhzb.h"
#include "common/runtime.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/dataset.h"

namespace vestra {

namespace {

// Every kind reads sale lines (D) joined to their document header (M), so header filters such as
// date, customer and salesman apply to each line.
const QString Lines = QStringLiteral("from xsdcb D left outer join xsdzb M on D.xsdh=M.xsdh ");
// The product of a line, joined by key, read only by the category condition.
const QString ProductJoin = QStringLiteral("left outer join cpda C on D.item=C.item ");
// Cost is quantity times cost price, and profit is the line amount less that cost, with each null
// counted as 0: sl 10, je 150 and cbj 12 give xscb 120 and xslr 30.
const QString Profit = QStringLiteral(
    "sum(D.sl*isnull(D.cbj,0)) as xscb,sum(isnull(D.je,0)-D.sl*isnull(D.cbj,0)) as xslr ");
// Used only by the detail kind: for each line it looks up pm from cpda, the mc of the dw row named
// by cpda's dwdh, and mc from ys and cm by the line's ysdh and cmdh.
const QString Names = QStringLiteral(
    "(select pm from cpda C where c.item=D.item) as pmgg,(select mc from dw where dh=(select dwdh from cpda C where c.item=D.item)) as dwmc,"
    "(select Y.mc from ys Y where Y.dh=D.ysdh) as cxysmc,(select mc from cm M where M.dh=D.cmdh) as cxcmmc,");
// Correlated on the header's khcsdh, so it fits only selects over M; the lookup is limited to
// khcsda rows with khcsflag 1.
const QString CustomerName = QStringLiteral("(select mc from khcsda K where K.khcsdh=M.khcsdh and khcsflag = 1) as khmc,");

} // namespace

TfrmXSLRMXHZB::TfrmXSLRMXHZB(QWidget *parent)
    : TReportQueryForm(QStringLiteral("frmXSLRMXHZB"), QStringLiteral("销售利润明细汇总报表"),
                       {QStringLiteral("按客户统计"), QStringLiteral("按产品统计"), QStringLiteral("按业务员统计"),
                        QStringLiteral("按销售单号统计"), QStringLiteral("明细报表")},
                       true, parent)
{
    edtxsdh1 = textBox("edtxsdh1");
    edtxsdh2 = textBox("edtxsdh2");
    edtuserno1 = codeBox("edtuserno1");
    edtuserno2 = codeBox("edtuserno2");
    edthh1 = textBox("edthh1");
    edthh2 = textBox("edthh2");
    edtSaler = codeBox("edtSaler");
    edtlb1 = codeBox("edtlb1");
    edtlb2 = codeBox("edtlb2");
    placeBox(0, 1, QStringLiteral("销售日期从"), DateKS);
    placeBox(0, 2, QStringLiteral("到"), DateZZ);
    placeBox(0, 3, QStringLiteral("业务员"), edtSaler);
    placeBox(1, 0, QStringLiteral("客户从"), edtuserno1);
    placeBox(1, 1, QStringLiteral("到"), edtuserno2);
    placeBox(1, 2, QStringLiteral("销售单号从"), edtxsdh1);
    placeBox(1, 3, QStringLiteral("到"), edtxsdh2);
    placeBox(2, 0, QStringLiteral("类别从"), edtlb1);
    placeBox(2, 1, QStringLiteral("到"), edtlb2);
    placeBox(2, 2, QStringLiteral("货号从"), edthh1);
    placeBox(2, 3, QStringLiteral("到"), edthh2);

    // Pick list of sale documents, each with its customer, date, the mc of its ck and a total of
    // sl times dj over its lines.
    const QString documents = QStringLiteral(
        "select xsdh,KHCSDH as khdh,(SELECT MC FROM KHCSDA K WHERE K.KHCSDH=M.KHCSDH AND KHCSFLAG = 1) AS khmc,djrq as xsrq,"
        "(select mc from ck where dh=M.ckdh) as ckmc,(select sum(sl*dj) from xsdcb D where D.xsdh=M.xsdh) as xsje from xsdzb M ");
    onPick(edtxsdh1, [this, documents] { pickWithSearch(edtxsdh1, QStringLiteral("销售单"), documents); });
    onPick(edtxsdh2, [this, documents] { pickWithSearch(edtxsdh2, QStringLiteral("销售单号资料"), documents); });
    const QString customers = PartnerSearchSql(Partner::Customer);
    for (ReportBox *box : {edtuserno1, edtuserno2})
        onPick(box, [this, box, customers] { pickWithSearch(box, QStringLiteral("客户资料"), customers); });
    onPick(edtSaler, [this] { pickWithSearch(edtSaler, QStringLiteral("业务员资料"), QStringLiteral("select dh,mc from ygda ")); });
    for (ReportBox *box : {edtlb1, edtlb2})
        onPick(box, [this, box] { pickCategory(box); });
    onPick(edthh1, [this] {
        // ProductPicked serves both boxes, so the box that opened the picker is recorded first: 1
        // for edthh1, 2 for edthh2.
        PickTarget = 1;
        pickProduct(edthh1);
    });
    onPick(edthh2, [this] {
        PickTarget = 2;
        pickProduct(edthh2);
    });
    startWithLastMonth();
}

void TfrmXSLRMXHZB::ProductPicked()
{
    TReportQueryForm::ProductPicked();
    // The base handling runs first. The box is left unchanged when the result is missing, inactive
    // or empty; otherwise it takes the item of the first row only.
    if (!PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return;
    PickResult->first();
    if (const db::Field *item = PickResult->findField(QStringLiteral("item")))
        (PickTarget == 1 ? edthh1 : edthh2)->setPicked(QString(), item->asString());
}

QString TfrmXSLRMXHZB::Conditions(const QString &from, const QString &to) const
{
    // 1=1 keeps the where clause valid when no box is filled, so each part can be appended whether
    // or not it adds anything.
    QString conditions = QStringLiteral(" where 1=1 ");
    conditions += PairCondition(QStringLiteral("D.item"), edthh1, edthh2);
    conditions += BoundsCondition(QStringLiteral("M.djrq"), from, to);
    conditions += PairCondition(QStringLiteral("M.khcsdh"), edtuserno1, edtuserno2);
    conditions += BoundsCondition(QStringLiteral("M.xsdh"), edtxsdh1, edtxsdh2);
    if (edtSaler->given())
        conditions += ConditionOf(QStringLiteral("M.ywy"), QStringLiteral("="), edtSaler->conditionValue());
    // Category matches with like and %. The alias C exists only through the ProductJoin that
    // Statement adds when either category box is given, so the two tests must stay alike.
    conditions += PairCondition(QStringLiteral("C.cplb"), edtlb1, edtlb2,
                                QStringLiteral("like"), QStringLiteral("%"));
    if (!edtlb1->given() && !edtlb2->given())
        conditions += QLatin1Char(' ');
    return conditions;
}

QString TfrmXSLRMXHZB::Statement(int kind, const QString &conditionsOnly) const
{
    // The join goes in front of the where clause, right after Lines in each kind.
    const QString conditions = (edtlb1->given() || edtlb2->given() ? ProductJoin : QString()) + conditionsOnly;
    switch (kind) {
    case 0:
        // The customer kind values the sales at quantity × price, before line discounts.
        return QStringLiteral("select M.khcsdh as khdh,") + CustomerName
               + QStringLiteral("sum(D.sl*isnull(D.dj,0)) as xsje,sum(D.sl*isnull(D.cbj,0)) as xscb,"
                                "sum(D.sl*(isnull(D.dj,0)-isnull(D.cbj,0))) as xslr ")
               + Lines + conditions + QStringLiteral(" group by M.khcsdh");
    case 1:
        // Groups lines by product, ysdh and cmdh; ProductDetailSummary wraps that select and is
        // given the three sum columns under the alias G.
        return ProductDetailSummary(QStringLiteral("select D.item,D.ysdh,D.cmdh,sum(isnull(D.je,0)) as xsje,") + Profit + Lines
                                        + conditions + QStringLiteral(" group by D.item,D.ysdh,D.cmdh"),
                                    {QStringLiteral("G.xsje"), QStringLiteral("G.xscb"), QStringLiteral("G.xslr")});
    case 2:
        return QStringLiteral("select M.ywy as SalerID,(select mc from ygda where dh=M.ywy) as SalerName,sum(D.je) as xsje,") + Profit
               + Lines + conditions + QStringLiteral(" group by M.ywy");
    case 3:
        // A year holds about as many sales as customers' names would be
        // looked up: the lines are summed per sale first, then the header
        // and the customer joined to each sum.
        return QStringLiteral("select H.djrq as xsrq,H.xsdh,H.khcsdh as khdh,K.mc as khmc,G.xsje,G.xscb,G.xslr "
                              "from (select M.xsdh,sum(isnull(D.je,0)) as xsje,")
               + Profit + Lines + conditions
               + QStringLiteral(" group by M.xsdh) G join xsdzb H on H.xsdh=G.xsdh "
                                "left outer join khcsda K on K.khcsdh=H.khcsdh and K.khcsflag = 1");
    // Kind 4, and any other value, lists each line unsummed with its document, customer and
    // looked-up names.
    default:
        return QStringLiteral("select M.djrq as xsrq,M.xsdh,M.khcsdh as khdh,") + CustomerName + QStringLiteral("D.item,") + Names
               + QStringLiteral("D.sl as xssl,D.dj as xsdj,(isnull(D.je,0)) as xsje,isnull(D.cbj,0) as xscbj,(D.sl*isnull(D.cbj,0)) as xscb,"
                                "(isnull(D.je,0)-D.sl*isnull(D.cbj,0)) as xslr ")
               + Lines + conditions;
    }
}

void TfrmXSLRMXHZB::BtnSearchClick()
{
    QString from;
    QString to;
    // A false result from readDates stops the search before any SQL is built.
    if (!readDates(from, to, true))
        return;
    const auto all = [](const QLineEdit *box) { return CaptionText(box->text()); };
    // The caption shows each box through CaptionText on two lines: dates, customer and salesman
    // first, then the document and product ranges.
    ConditionCaption = QStringLiteral("销售日期从:%1　到 %2　客户从:%3　到 %4　业务员:%5　")
                           .arg(all(DateKS), all(DateZZ), all(edtuserno1), all(edtuserno2), all(edtSaler))
                       + QLatin1Char('\n')
                       + QStringLiteral("销售单号从:%1　到 %2　货号从:%3　到 %4　")
                             .arg(all(edtxsdh1), all(edtxsdh2), all(edthh1), all(edthh2));
    RunBaseSearch(Statement(reportKind(), Conditions(from, to)));
}

std::optional<ReportChartSpec> TfrmXSLRMXHZB::ChartOfKind(int kind) const
{
    // Kinds 0 to 3 chart xslr against their key columns; the detail kind has no chart.
    switch (kind) {
    case 0:
        return ReportChartSpec{{QStringLiteral("khdh"), QStringLiteral("khmc")}, QStringLiteral("xslr"), QStringLiteral("销售利润（按客户）")};
    case 1:
        return ReportChartSpec{{QStringLiteral("item"), QStringLiteral("cxysmc"), QStringLiteral("cxcmmc")}, QStringLiteral("xslr"),
                               QStringLiteral("销售利润（按产品）")};
    case 2:
        return ReportChartSpec{{QStringLiteral("SalerID"), QStringLiteral("SalerName")}, QStringLiteral("xslr"),
                               QStringLiteral("销售利润（按业务员）")};
    case 3:
        return ReportChartSpec{{QStringLiteral("xsdh")}, QStringLiteral("xslr"), QStringLiteral("销售利润（按销售单号）")};
    default:
        return std::nullopt;
    }
}

} // namespace vestra
