/*
 * Decides which columns show money that the price right hides, and whether the signed-in user
 * holds that right. ClassifyMoney tests a column in a fixed order: quantities, profit names and
 * captions, cost names and captions, then the statement's tables. Names are also matched against
 * their dictionary captions, so a renamed caption still counts. HoldsPriceRight reads yhqxb for
 * the current rights holder and falls back to the opener window when the form has no row.
 */
#include "pricerights.h"
#include "captions.h"
#include "dbhelpers.h"
#include "runtime.h"
#include "sqltext.h"
#include "platform/db/dataset.h"
#include <QRegularExpression>
#include <QSet>

namespace vestra {

namespace {

// Cost prices and amounts, stock values, under their field names and aliases.
const QSet<QString> &costNames()
{
    // Lowercase names, because matches lowercases the column name before looking it up here.
    static const QSet<QString> names = {
        // products, document lines, costing
        QStringLiteral("cbj"), QStringLiteral("cbj1"), QStringLiteral("cbj2"), QStringLiteral("cbj3"),
        QStringLiteral("cbje"),
        // report aliases
        QStringLiteral("cbhj"), QStringLiteral("rkcbj"), QStringLiteral("xscbj"), QStringLiteral("xscb"),
        QStringLiteral("rkje"), QStringLiteral("cxqhje"), QStringLiteral("kcje"),
        // closing data
        QStringLiteral("qckccbj"), QStringLiteral("qckcje"), QStringLiteral("bqrkje"), QStringLiteral("bqrkpjj"),
        QStringLiteral("bqxscbje"), QStringLiteral("bqdbckje"), QStringLiteral("bqdbckpjj"),
        QStringLiteral("bqdbckcbje"), QStringLiteral("bqdbrkje"), QStringLiteral("bqdbrkpjj"),
        QStringLiteral("bqdbrkcbje"), QStringLiteral("bqtzzjje"), QStringLiteral("bqtzzjcbj"),
        QStringLiteral("bqtzjsje"), QStringLiteral("bqtzjscbj"), QStringLiteral("qmkcpjj"), QStringLiteral("qmkcje")};
    return names;
}

const QSet<QString> &profitNames()
{
    static const QSet<QString> names = {QStringLiteral("xslr"), QStringLiteral("mlje"), QStringLiteral("mll")};
    return names;
}

// Captions that say what they are whatever the dictionary holds.
const QSet<QString> &costCaptions()
{
    static const QSet<QString> captions = {
        QStringLiteral("成本价"),   QStringLiteral("成本金额"), QStringLiteral("成本合计"), QStringLiteral("销售成本"),
        QStringLiteral("入库金额"), QStringLiteral("存货金额"), QStringLiteral("库存金额"), QStringLiteral("进货单价"),
        QStringLiteral("进价"),     QStringLiteral("进货价"),   QStringLiteral("成本单价")};
    return captions;
}

const QSet<QString> &profitCaptions()
{
    static const QSet<QString> captions = {QStringLiteral("销售毛利"), QStringLiteral("毛利金额"),
                                           QStringLiteral("毛利率"),   QStringLiteral("毛利"),
                                           QStringLiteral("利润"),     QStringLiteral("销售利润")};
    return captions;
}

// The tables of the documents: on them every price and amount is guarded.
const QSet<QString> &documentTables()
{
    static const QSet<QString> tables = {QStringLiteral("rkdzb"), QStringLiteral("rkdcb"), QStringLiteral("xsdzb"),
                                         QStringLiteral("xsdcb"), QStringLiteral("dbdzb"), QStringLiteral("dbdcb"),
                                         QStringLiteral("pdtzzb"), QStringLiteral("pdtzcb")};
    return tables;
}

// Prices and amounts of the document tables, and the captions the document
// prints give them.
const QSet<QString> &documentMoney()
{
    static const QSet<QString> names = {
        QStringLiteral("dj"),     QStringLiteral("je"),     QStringLiteral("lsj"),      QStringLiteral("zk"),
        QStringLiteral("zj"),     QStringLiteral("zje"),    QStringLiteral("单价"),     QStringLiteral("金额"),
        QStringLiteral("零售价"), QStringLiteral("折扣率"), QStringLiteral("总金额"),   QStringLiteral("调整金额"),
        QStringLiteral("销售单价"), QStringLiteral("折扣"), QStringLiteral("折扣%"),    QStringLiteral("金额小计")};
    return names;
}

// Statements reading these tables show purchase or cost money in every amount
// and price: receipts and transfers carry purchase prices, the closing and
// costing tables costs.
const QRegularExpression &costTables()
{
    // Word boundaries stop a longer name such as "rkdzb2" from matching; the match runs over the
    // whole statement, so joins and subqueries count too.
    static const QRegularExpression tables(
        QStringLiteral("\\b(rkdzb|rkdcb|dbdzb|dbdcb|jzzqbcb|cpykc|ydjqcbb|ydjqlscbb|ydjqckb|ydjqlsckb|cpcbb|cbhsls)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return tables;
}

bool isQuantity(const MoneyColumn &column)
{
    const QString name = column.name.toLower();
    return name.endsWith(QLatin1String("sl")) || name.contains(QLatin1String("qty"))
           || column.name.contains(QStringLiteral("数量")) || column.caption.contains(QStringLiteral("数量"));
}

// The dictionary captions of the names (a user may rename them).
bool hasCaptionOf(const QSet<QString> &names, const QString &text)
{
    // An empty text returns false at once, so an empty caption is never compared against the
    // dictionary.
    if (text.isEmpty())
        return false;
    for (const QString &name : names)
        if (FieldCaption(name) == text)
            return true;
    return false;
}

bool matches(const QSet<QString> &names, const QSet<QString> &captions, const MoneyColumn &column)
{
    const QString name = column.name.toLower();
    // The name is lowercased for the name set, but both name and caption are compared as written
    // against the caption set, because query windows use captions as names.
    return names.contains(name) || captions.contains(column.name) || captions.contains(column.caption)
           || hasCaptionOf(names, column.name) || hasCaptionOf(names, column.caption);
}

} // namespace

GuardedMoney ClassifyMoney(const MoneyColumn &column)
{
    // A column with neither name nor caption cannot be classified.
    if (column.name.isEmpty() && column.caption.isEmpty())
        return GuardedMoney::None;
    // The quantity test runs first, so any name ending in "sl" is never guarded even if it would
    // match a cost name.
    if (isQuantity(column))
        return GuardedMoney::None;
    // Profit is tested before cost, so a column matching both lists is reported as Profit.
    if (matches(profitNames(), profitCaptions(), column))
        return GuardedMoney::Profit;
    if (matches(costNames(), costCaptions(), column))
        return GuardedMoney::Cost;
    if (column.statement.isEmpty())
        return GuardedMoney::None;
    // Only the statement's base table is compared here: "je" read from xsdzb gives Cost, while
    // "je" read from a non-document table falls through to the next test.
    if (documentTables().contains(TableOfSql(column.statement))
        && (documentMoney().contains(column.name.toLower()) || documentMoney().contains(column.caption)))
        return GuardedMoney::Cost;
    // This last test applies only to decimal columns: a decimal column whose statement mentions a
    // cost table anywhere gives Cost.
    if (column.decimal && costTables().match(column.statement).hasMatch())
        return GuardedMoney::Cost;
    return GuardedMoney::None;
}

bool HoldsPriceRight(const QString &formNo, const QString &opener)
{
    if (CurrentRightsHolder.isEmpty() || formNo.isEmpty())
        return false;
    const auto row = OpenSql(QStringLiteral("select pother1 from yhqxb where groupno=:holder and formno=:form"),
                             {{QStringLiteral("holder"), CurrentRightsHolder}, {QStringLiteral("form"), formNo}});
    // An existing row decides on its own, even one holding 0 or null; the opener is consulted only
    // when there is no row.
    if (!row->isEmpty()) {
        row->first();
        return !row->field(0)->isNull() && row->field(0)->asInteger() != 0;
    }
    // The recursive call passes no opener, so the fallback goes one step at most: picker P01
    // opened from F10 with no row of its own is judged by F10's row.
    if (!opener.isEmpty() && opener.compare(formNo, Qt::CaseInsensitive) != 0)
        return HoldsPriceRight(opener);
    return false;
}

} // namespace vestra
