/*
 * Builds the SQL of the closing data reports from the form's condition boxes and runs it through
 * the base report form. Statement reads the date box and the other boxes into a where clause and a
 * caption of the chosen conditions. HeadStatement wraps that clause in one of four select shapes:
 * three grouped summaries and a detail list. The source chosen at construction decides the tables,
 * the date test and whether the closing-number box exists. Once a result shows, the price columns
 * lose their footer sums, and the export title is the report kind plus the caption.
 */
#include "closingreport.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "common/exportgrid.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include "platform/widgets/dbgrid.h"

#include <QCheckBox>
#include <QComboBox>

namespace vestra {

using db::QuotedStr;

namespace {

// The 19 columns the three summary kinds total; each keeps its own name as the result column's
// name.
const QStringList SummedColumns = {
    QStringLiteral("qckcsl"),   QStringLiteral("qckcje"),     QStringLiteral("bqrksl"),   QStringLiteral("bqrkje"),
    QStringLiteral("bqxssl"),   QStringLiteral("bqxsje"),     QStringLiteral("bqxscbje"), QStringLiteral("bqdbcksl"),
    QStringLiteral("bqdbckje"), QStringLiteral("bqdbckcbje"), QStringLiteral("bqdbrksl"), QStringLiteral("bqdbrkje"),
    QStringLiteral("bqdbrkcbje"), QStringLiteral("bqtzzjsl"), QStringLiteral("bqtzzjje"), QStringLiteral("bqtzjssl"),
    QStringLiteral("bqtzjsje"), QStringLiteral("qmkcsl"),     QStringLiteral("qmkcje")};

// The 19 summed columns plus the 8 price columns, 27 in all: the detail kind's values and the zero
// filter's tests.
const QStringList DetailColumns = {
    QStringLiteral("qckcsl"),   QStringLiteral("qckccbj"),   QStringLiteral("qckcje"),     QStringLiteral("bqrksl"),
    QStringLiteral("bqrkpjj"),  QStringLiteral("bqrkje"),    QStringLiteral("bqxssl"),     QStringLiteral("bqxspjj"),
    QStringLiteral("bqxsje"),   QStringLiteral("bqxscbje"),  QStringLiteral("bqdbcksl"),   QStringLiteral("bqdbckpjj"),
    QStringLiteral("bqdbckje"), QStringLiteral("bqdbckcbje"), QStringLiteral("bqdbrksl"),  QStringLiteral("bqdbrkpjj"),
    QStringLiteral("bqdbrkje"), QStringLiteral("bqdbrkcbje"), QStringLiteral("bqtzzjsl"),  QStringLiteral("bqtzzjcbj"),
    QStringLiteral("bqtzzjje"), QStringLiteral("bqtzjssl"),  QStringLiteral("bqtzjscbj"),  QStringLiteral("bqtzjsje"),
    QStringLiteral("qmkcsl"),   QStringLiteral("qmkcpjj"),   QStringLiteral("qmkcje")};

// Each column becomes "sum(isnull(c,0)) as c", so a null line adds nothing and the grid finds the
// total under the column's own name.
QString sums()
{
    QStringList parts;
    for (const QString &column : SummedColumns)
        parts.append(QStringLiteral("sum(isnull(%1,0)) as %1").arg(column));
    return parts.join(QLatin1Char(','));
}

} // namespace

// A line is left out only when every one of the 27 tests holds; one non-zero value keeps it.
QString ClosingReportForm::ZeroFilter()
{
    QStringList parts;
    for (const QString &column : DetailColumns)
        parts.append(column + QStringLiteral("=0"));
    // Starts with " and " so it can follow any where clause that began with " where 1=1 ".
    return QStringLiteral(" and not(") + parts.join(QStringLiteral(" and ")) + QStringLiteral(") ");
}

const QStringList &ClosingReportForm::PriceColumns()
{
    // Built once, on the first call.
    static const QStringList prices = {QStringLiteral("qckccbj"),   QStringLiteral("bqrkpjj"),   QStringLiteral("bqxspjj"),
                                       QStringLiteral("bqdbckpjj"), QStringLiteral("bqdbrkpjj"), QStringLiteral("bqtzzjcbj"),
                                       QStringLiteral("bqtzjscbj"), QStringLiteral("qmkcpjj")};
    return prices;
}

// The four captions are report kinds 0 to 3, the kind values HeadStatement switches on: 0 product,
// 1 category, 2 warehouse, 3 detail.
ClosingReportForm::ClosingReportForm(const QString &formName, const QString &caption, Source source, QWidget *parent)
    : TReportQueryForm(formName, caption,
                       {QStringLiteral("按产品汇总报表"), QStringLiteral("按品牌汇总报表"), QStringLiteral("按仓库汇总报表"),
                        QStringLiteral("明细报表")},
                       true, parent),
      m_source(source)
{
    // One closing date instead of a date range.
    DateKS->hide();
    // The added widgets share the area that holds the report-type combo.
    DateZZ->hide();
    QWidget *area = CBreporttype->parentWidget();
    cxDateEdit1 = new QLineEdit(area);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
    cxDateEdit1->setMaximumWidth(100);
    BtnEdtck = codeBox("BtnEdtck");
    BtnEdthp = textBox("BtnEdthp");
    BtnEdtcplb = codeBox("BtnEdtcplb");
    ChkLSL = new QCheckBox(QStringLiteral("过滤零数量"), area);
    ChkLSL->setObjectName(QStringLiteral("ChkLSL"));
    // The zero filter starts on.
    ChkLSL->setChecked(true);
    // For the Months source, BtnEdtdh stays null; every later use first checks the source.
    if (source == Source::Runs) {
        BtnEdtdh = textBox("BtnEdtdh");
        placeBox(0, 1, QStringLiteral("结帐单号"), BtnEdtdh);
        onPick(BtnEdtdh, [this] {
            pickWithSearch(BtnEdtdh, QStringLiteral("结帐单"),
                           QStringLiteral("select jzdh,djrq,K.mc as ckmc from jzzqbzb M left outer join ck K on M.ckdh=K.dh"));
        });
    }
    placeBox(0, 2, QStringLiteral("结帐日期"), cxDateEdit1);
    placeBox(1, 0, QStringLiteral("已结仓库"), BtnEdtck);
    placeBox(1, 1, QStringLiteral("货品型号"), BtnEdthp);
    placeBox(1, 2, source == Source::Runs ? QStringLiteral("品牌") : QStringLiteral("货品类别"), BtnEdtcplb);
    placeBox(0, 3, QString(), ChkLSL);
    onPick(BtnEdtck, [this] { pickWithSearch(BtnEdtck, QStringLiteral("仓库资料查询"), QStringLiteral("select dh,mc from ck ")); });
    onPick(BtnEdthp, [this] { pickProduct(BtnEdthp); });
    onPick(BtnEdtcplb, [this] { pickCategory(BtnEdtcplb); });
}

// Returns nothing when DateBoxValue rejects the date text. An empty but valid date adds no date
// condition.
std::optional<QString> ClosingReportForm::Statement(int kind)
{
    const bool runs = m_source == Source::Runs;
    const std::optional<QString> date = DateBoxValue(cxDateEdit1->text());
    if (!date)
        return std::nullopt;
    // " where 1=1 " lets every condition below start with " and ".
    QString where = QStringLiteral(" where 1=1 ");
    // Cleared first, so the caption describes only this search's conditions.
    ConditionCaption.clear();
    if (runs && BtnEdtdh->given()) {
        where += QStringLiteral(" and D.jzdh=") + QuotedStr(BtnEdtdh->text().trimmed());
        ConditionCaption += QStringLiteral("结帐单号:") + BtnEdtdh->text().trimmed();
    }
    // Runs match the header date at midnight exactly. Months strip the dashes and keep six
    // characters, so a yyyy-mm-dd date becomes yyyymm and is compared with D.ny.
    if (!date->isEmpty()) {
        where += runs ? QStringLiteral(" and M.djrq=") + QuotedStr(*date + QStringLiteral(" 00:00:00"))
                      : QStringLiteral(" and D.ny=") + QuotedStr(QString(*date).remove(QLatin1Char('-')).left(6));
        ConditionCaption += QStringLiteral("结帐日期:") + cxDateEdit1->text().trimmed();
    }
    // The condition uses the box's kept code, the caption its shown text. For runs the warehouse
    // sits on the header M, for months on the line D.
    if (BtnEdtck->given()) {
        where += (runs ? QStringLiteral(" and M.ckdh=") : QStringLiteral(" and D.ckdh=")) + QuotedStr(BtnEdtck->keptCode());
        ConditionCaption += QStringLiteral("已结仓库:") + BtnEdtck->text().trimmed();
    }
    if (BtnEdthp->given()) {
        where += QStringLiteral(" and D.item=") + QuotedStr(BtnEdthp->text().trimmed());
        ConditionCaption += QStringLiteral("货品编号:") + BtnEdthp->text().trimmed();
    }
    // The monthly warehouse summary joins no product: the category is ignored.
    if (BtnEdtcplb->given() && (runs || kind != 2)) {
        where += QStringLiteral(" and C.cplb like ") + QuotedStr(BtnEdtcplb->keptCode() + QStringLiteral("%"));
        ConditionCaption += QStringLiteral("品牌:") + BtnEdtcplb->text().trimmed();
    }
    if (ChkLSL->isChecked()) {
        where += ZeroFilter();
        ConditionCaption += QStringLiteral(" 过滤零数量");
    }
    return HeadStatement(m_source, kind, where);
}

QString ClosingReportForm::HeadStatement(Source source, int kind, const QString &where)
{
    const bool runs = source == Source::Runs;
    // Runs take lines joined to their headers, so M exists only for this source.
    const QString lines = runs ? QStringLiteral(" from jzzqbcb D left outer join jzzqbzb M on D.jzdh=M.jzdh ")
                               : QStringLiteral(" from cpykc D ");
    const QString products =
        QStringLiteral("left outer join cpda C on D.item=C.item left outer join cplb P on C.cplb=P.dh ");
    switch (kind) {
    case 0:
        // Grouped by product, with the category name taken from the joined cplb.
        return (runs ? QStringLiteral("select D.item,C.pm,P.mc as cplbmc,") : QStringLiteral("select P.mc as cplbmc,D.item,C.pm,"))
               + sums() + lines + products + where + QStringLiteral(" group by D.item,C.pm,P.mc");
    case 1:
        // One row per category name.
        return QStringLiteral("select P.mc as cplbmc,") + sums() + lines + products + where + QStringLiteral(" group by P.mc");
    case 2:
        // For runs, products are joined so a category condition can apply. For months only the
        // warehouse is joined, so there is no C, which is why Statement drops the category for
        // this kind.
        return QStringLiteral("select K.mc as ckmc,") + sums() + lines
               + (runs ? products + QStringLiteral("left outer join ck K on M.ckdh=K.dh ")
                       : QStringLiteral("left outer join ck K on D.ckdh=K.dh "))
               + where + QStringLiteral(" group by K.mc");
    // Every kind other than 0 to 2 lands here: the lines are listed unsummed, with the ys and cm
    // names, and there is no group by.
    default:
        return (runs ? QStringLiteral("select D.item,C.pm,P.mc as cplbmc,") : QStringLiteral("select P.mc as cplbmc,D.item,C.pm,"))
               + QStringLiteral("Y.mc as ysmc,W.mc as cmmc,") + DetailColumns.join(QLatin1Char(',')) + lines
               + QStringLiteral("left outer join cpda C on D.item=C.item left outer join ys Y on D.ysdh=Y.dh "
                                "left outer join cm W on D.cmdh=W.dh left outer join cplb P on C.cplb=P.dh ")
               + where;
    }
}

void ClosingReportForm::BtnSearchClick()
{
    const std::optional<QString> statement = Statement(reportKind());
    // An unreadable date stops the search with a message.
    if (!statement) {
        ShowInfo(QStringLiteral("结帐日期输入错误！"));
        return;
    }
    RunBaseSearch(*statement);
}

void ClosingReportForm::ResultShown()
{
    // The base first, so the result's fields and grid columns exist before their footers change.
    TReportQueryForm::ResultShown();
    for (const QString &price : PriceColumns()) {
        // Price columns missing from the result, as in every summary kind, are skipped.
        if (const db::Field *field = ResultField(price))
            if (widgets::DBGridColumn *column = DGmasterDBTableView1->columnByField(field->name()))
                column->setFooter(widgets::DBGridColumn::Footer::None);
    }
}

QString ClosingReportForm::ExportTitle() const
{
    return CBreporttype->currentText() + QStringLiteral("\n报表数据产生条件：") + ConditionCaption;
}

void ClosingReportForm::btnecceporttoexcelClick()
{
    // Always writes the same file name, with the current kind and conditions as its title.
    ExportGridToExcel(QStringLiteral("JZMXBB.xlsx"), ExportTitle(), DGmasterDBTableView1);
}

} // namespace vestra
