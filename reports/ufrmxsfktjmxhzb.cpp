/*
 * Builds the sales report by payment term. For each term in the chosen range it makes a column
 * summing the line amounts of the sales documents that carry that term, plus a total column, per
 * customer or per customer and document. A search reads the term list from fktj and makes sure
 * each term's column has a caption row in the sjzdcb dictionary. Then it builds the statement from
 * that same list and runs it. The constructor places the range boxes and wires a search list to
 * each of them.
 */
#include "ufrmxsfktjmxhzb.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "framework/ufrmpublicsearch.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace vestra {

// For each term, inserts a PublicData caption row named "fktj" plus the code and holding the
// term's name, unless one exists. All inserts share one transaction, committed after the loop. An
// empty list returns before any transaction is opened.
void EnsurePaymentTermCaptions(const QList<QPair<QString, QString>> &terms)
{
    if (terms.isEmpty())
        return;
    db::Connection &connection = SharedConnection();
    bool added = false;
    db::Transaction unit(connection);
    for (const auto &[code, name] : terms) {
        // Trimmed, so the field matches the column alias that Statement gives the same term.
        const QString field = QStringLiteral("fktj") + code.trimmed();
        if (ExistsSql(QStringLiteral("select * from sjzdcb where tablename='PublicData' and fieldname=:field"),
                      {{QStringLiteral("field"), QVariant(field)}}))
            continue;
        connection.exec(QStringLiteral("insert into sjzdcb (tablename,fieldname,dcompontcaption,fieldtype,fieldlength,flag) "
                                       "values ('PublicData',:field,:caption,'varchar',20,1)"),
                        {{QStringLiteral("field"), QVariant(field)}, {QStringLiteral("caption"), QVariant(name)}});
        added = true;
    }
    unit.commit();
    // The caption cache is cleared only when a row was added, so an unchanged dictionary keeps its
    // cached captions.
    if (added)
        InvalidateCaptionCache();
}

TfrmXSFKTJMXHZB::TfrmXSFKTJMXHZB(QWidget *parent)
    : TReportQueryForm(QStringLiteral("frmXSFKTJMXHZB"), QStringLiteral("销售付款条件明细(汇总)报表"),
                       {QStringLiteral("汇总报表"), QStringLiteral("明细报表")}, true, parent)
{
    edtxsdh1 = textBox("edtxsdh1");
    edtxsdh2 = textBox("edtxsdh2");
    edtuserno1 = codeBox("edtuserno1");
    edtuserno2 = codeBox("edtuserno2");
    edtfktj1 = codeBox("edtfktj1");
    edtfktj2 = codeBox("edtfktj2");
    edtywy1 = codeBox("edtywy1");
    edtywy2 = codeBox("edtywy2");
    edtlb1 = codeBox("edtlb1");
    edtlb2 = codeBox("edtlb2");
    edtlb1->hide();
    edtlb2->hide();
    placeBox(0, 1, QStringLiteral("销售日期从"), DateKS);
    placeBox(0, 2, QStringLiteral("到"), DateZZ);
    placeBox(1, 0, QStringLiteral("客户从"), edtuserno1);
    placeBox(1, 1, QStringLiteral("到"), edtuserno2);
    placeBox(1, 2, QStringLiteral("销售单号从"), edtxsdh1);
    placeBox(1, 3, QStringLiteral("到"), edtxsdh2);
    placeBox(2, 0, QStringLiteral("付款条件从"), edtfktj1);
    placeBox(2, 1, QStringLiteral("到"), edtfktj2);
    placeBox(2, 2, QStringLiteral("业务员从"), edtywy1);
    placeBox(2, 3, QStringLiteral("到"), edtywy2);

    // The document list shows each sale's customer (khcsflag 1), its warehouse and its amount,
    // summed as sl*dj over its lines.
    const QString documents = QStringLiteral(
        "select xsdh,KHCSDH as khdh,(SELECT MC FROM KHCSDA K WHERE K.KHCSDH=M.KHCSDH AND KHCSFLAG = 1) AS khmc,djrq as xsrq,"
        "(select mc from ck where dh=M.ckdh) as ckmc,(select sum(sl*dj) from xsdcb D where D.xsdh=M.xsdh) as xsje from xsdzb M");
    for (ReportBox *box : {edtxsdh1, edtxsdh2})
        onPick(box, [this, box, documents] { pickWithSearch(box, QStringLiteral("销售单资料"), documents); });
    const QString customers = PartnerSearchSql(Partner::Customer);
    for (ReportBox *box : {edtuserno1, edtuserno2})
        onPick(box, [this, box, customers] { pickWithSearch(box, QStringLiteral("客户资料"), customers); });
    for (ReportBox *box : {edtfktj1, edtfktj2})
        onPick(box, [this, box] { pickWithSearch(box, QStringLiteral("付款条件资料"), QStringLiteral("select dh,mc from fktj")); });
    const QString salesmen = QStringLiteral("SELECT DH,MC FROM YGDA where ywyflag=") + db::QuotedStr(QStringLiteral("1"));
    for (ReportBox *box : {edtywy1, edtywy2})
        onPick(box, [this, box, salesmen] { pickWithSearch(box, QStringLiteral("业条员资料"), salesmen); });
    // Both date boxes start empty.
}

// Codes and names are trimmed and ordered by code, limited to the term range in edtfktj1 and
// edtfktj2. When no term matches, the list is empty and the statement has only the total column.
QList<QPair<QString, QString>> TfrmXSFKTJMXHZB::PaymentTerms() const
{
    const auto list = OpenSql(QStringLiteral("select dh,mc from fktj where 1=1 ")
                              + PairCondition(QStringLiteral("dh"), edtfktj1, edtfktj2)
                              + QStringLiteral(" order by dh"));
    QList<QPair<QString, QString>> terms;
    for (list->first(); !list->eof(); list->next())
        terms.append({list->field(0)->asString().trimmed(), list->field(1)->asString().trimmed()});
    return terms;
}

QString TfrmXSFKTJMXHZB::Statement(int kind, const QList<QPair<QString, QString>> &terms, const QString &from,
                                   const QString &to) const
{
    // One pass over the lines: each term's column sums the amounts of its
    // documents, the total those of every term the conditions let through.
    QString statement = QStringLiteral("select M.khcsdh as khdh,(select mc from khcsda K where K.khcsdh=M.khcsdh and khcsflag = 1) as khmc,");
    // The detail kind adds the document number and also groups by it, giving one row per customer
    // and document.
    if (kind == 1)
        statement += QStringLiteral("D.xsdh as cxxsdh,");
    // Each term's column is named "fktj" + code, quoted: a code may hold any
    // character ("A-1", "B.2", "C'3").
    for (const auto &[code, name] : terms)
        statement += QStringLiteral("sum(case when M.fktj=") + db::QuotedStr(code)
                     + QStringLiteral(" then isnull(D.je,0) else 0.00 end) as ")
                     + db::QuotedName(QStringLiteral("fktj") + code.trimmed()) + QLatin1Char(',');
    statement += QStringLiteral("sum(isnull(D.je,0)) as ckslzj ");
    statement += QStringLiteral("from xsdcb D left outer join xsdzb M on M.xsdh=D.xsdh ");
    // Also drops lines whose header is missing or has no customer, since a null never equals
    // itself in SQL.
    statement += QStringLiteral(" where M.khcsdh=M.khcsdh ");
    statement += PairCondition(QStringLiteral("M.fktj"), edtfktj1, edtfktj2);
    statement += PairCondition(QStringLiteral("M.ywy"), edtywy1, edtywy2);
    statement += PairCondition(QStringLiteral("M.khcsdh"), edtuserno1, edtuserno2);
    statement += PairCondition(QStringLiteral("D.xsdh"), edtxsdh1, edtxsdh2);
    statement += BoundsCondition(QStringLiteral("M.djrq"), from, to);
    // Every non-aggregate column of the select must be in this group by, so kind 1 lists D.xsdh
    // here.
    statement += kind == 1 ? QStringLiteral(" group by M.khcsdh,D.xsdh") : QStringLiteral(" group by M.khcsdh");
    return statement;
}

void TfrmXSFKTJMXHZB::BtnSearchClick()
{
    QString from;
    QString to;
    if (!readDates(from, to, true))
        return;
    // Cleared so the export title never carries the previous report's conditions.
    ConditionCaption.clear();
    const QList<QPair<QString, QString>> terms = PaymentTerms();
    // Runs before the report so the dictionary already has captions for every term column.
    EnsurePaymentTermCaptions(terms);
    RunBaseSearch(Statement(reportKind(), terms, from, to));
}

QString TfrmXSFKTJMXHZB::ExportTitle() const
{
    // The report name, then ConditionCaption on its own line; this form's search leaves that line
    // empty.
    return QStringLiteral("销售付款条件明细(汇总)报表") + QLatin1Char('\n') + ConditionCaption;
}

std::optional<ReportChartSpec> TfrmXSFKTJMXHZB::ChartOfKind(int kind) const
{
    // Only the summary kind has a chart: each customer's total, ckslzj.
    if (kind != 0)
        return std::nullopt;
    return ReportChartSpec{{QStringLiteral("khdh"), QStringLiteral("khmc")}, QStringLiteral("ckslzj"), QStringLiteral("销售金额（按客户）")};
}

} // namespace vestra
