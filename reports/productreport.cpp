/*
 * Builds the query window for a product range and a date range. Two text boxes get product codes
 * from the product dialog, and Conditions turns them and the dates into a where clause.
 * BtnSearchClick checks the dates, records a caption of the conditions and runs the subclass's
 * Statement for the chosen report kind.
 */
#include "productreport.h"
#include "common/runtime.h"
#include "platform/db/dataset.h"

namespace vestra {

TProductReportForm::TProductReportForm(const QString &formName, const QString &caption, QWidget *parent)
    : TReportQueryForm(formName, caption, {QStringLiteral("汇总报表"), QStringLiteral("明细报表")}, false, parent)
{
    edthh1 = textBox("edthh1");
    edthh2 = textBox("edthh2");
    placeBox(0, 1, QStringLiteral("起始日期"), DateKS);
    placeBox(0, 2, QStringLiteral("终止日期"), DateZZ);
    placeBox(1, 1, QStringLiteral("货号从"), edthh1);
    placeBox(1, 2, QStringLiteral("到"), edthh2);
    // PickTarget records which box opened the dialog, so ProductPicked writes the result back into
    // that box.
    onPick(edthh1, [this] {
        PickTarget = 1;
        pickProduct(edthh1);
    });
    onPick(edthh2, [this] {
        PickTarget = 2;
        pickProduct(edthh2);
    });
    startWithLastMonth();
}

void TProductReportForm::ProductPicked()
{
    TReportQueryForm::ProductPicked();
    // Nothing is written when the pick result is missing, closed or empty; only the first row's
    // item is used.
    if (!PickResult || !PickResult->isActive() || PickResult->isEmpty())
        return;
    PickResult->first();
    if (const db::Field *item = PickResult->findField(QStringLiteral("item")))
        (PickTarget == 1 ? edthh1 : edthh2)->setPicked(QString(), item->asString());
}

QString TProductReportForm::Conditions(const QString &from, const QString &to) const
{
    // Starts from a condition that always holds, so the clause stays valid when neither helper
    // adds anything.
    QString conditions = QStringLiteral(" where 1=1 ");
    conditions += PairCondition(QStringLiteral("D.item"), edthh1, edthh2,
                                QStringLiteral("like"), QStringLiteral("%"));
    conditions += BoundsCondition(QStringLiteral("M.djrq"), from, to);
    return conditions;
}

void TProductReportForm::BtnSearchClick()
{
    QString from;
    QString to;
    // Invalid dates stop the search here; readDates has already shown the message.
    if (!readDates(from, to, true))
        return;
    ConditionCaption = QStringLiteral("货号从：%1  到　%2  起始日期：%3　终止日期：%4 ")
                           .arg(CaptionText(edthh1->text()), CaptionText(edthh2->text()), DateKS->text().trimmed(),
                                DateZZ->text().trimmed());
    RunBaseSearch(Statement(reportKind(), Conditions(from, to)));
}

} // namespace vestra
