/*
 * Builds the two questions a sale asks before saving, using the sale's lines. LinesOf turns the
 * line dataset into SaleLine values, which feed both LinesBelowLowestPrice and StockShortfalls.
 * PriceQuestion and StockQuestion then turn the lists those checks return into message text. Each
 * check sends one statement for all its lines, built as an inline values table whose first column
 * is the line's position in a local list, so each result row maps back to its line by index. The
 * checks share the connection the object holds, while the static text builders touch no database.
 */
#include "salewarnings.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/field.h"
#include <QMap>
#include <QSqlQuery>
#include <QStringList>

namespace vestra {

namespace {

// Gives a default Decimal when the dataset lacks the column, so LinesOf also works on datasets
// without sl or dj.
db::Decimal decimalAt(const db::DataSet &data, int row, const db::Field *field)
{
    return field ? db::Decimal::fromVariant(data.value(row, field->index())) : db::Decimal();
}

QString money(db::Decimal value)
{
    return formatDecimal(value, QStringLiteral("0.00"));
}

QString quantity(db::Decimal value)
{
    return formatDecimal(value, QStringLiteral("0.##"));
}

} // namespace

SaleWarnings::SaleWarnings(db::Connection &connection) : m_connection(connection)
{
}

QList<SaleLine> SaleWarnings::LinesOf(const db::DataSet &lines)
{
    QList<SaleLine> result;
    // An inactive dataset yields no lines at all.
    if (!lines.isActive())
        return result;
    const db::Field *xh = lines.findField(QStringLiteral("xh"));
    const db::Field *item = lines.findField(QStringLiteral("item"));
    const db::Field *cmdh = lines.findField(QStringLiteral("cmdh"));
    const db::Field *ysdh = lines.findField(QStringLiteral("ysdh"));
    const db::Field *sl = lines.findField(QStringLiteral("sl"));
    const db::Field *dj = lines.findField(QStringLiteral("dj"));
    const db::Field *gift = lines.findField(QStringLiteral("flag"));
    // Without an item column no line can be keyed or priced, so the result stays empty.
    if (!item)
        return result;
    const auto text = [&lines](int row, const db::Field *field) {
        return field ? lines.value(row, field->index()).toString().trimmed() : QString();
    };
    for (int row = 0; row < lines.recordCount(); ++row) {
        SaleLine line;
        line.xh = xh ? lines.value(row, xh->index()).toInt() : 0;
        if (line.xh <= 0)
            line.xh = row + 1;
        line.item = text(row, item);
        // Only a missing column gives "999"; a present but blank cell stays an empty string after
        // trimming.
        line.cmdh = cmdh ? text(row, cmdh) : QStringLiteral("999");
        line.ysdh = ysdh ? text(row, ysdh) : QStringLiteral("999");
        line.sl = decimalAt(lines, row, sl);
        line.dj = decimalAt(lines, row, dj);
        // A dataset without the flag column treats every line as sold, not given.
        line.gift = gift && lines.value(row, gift->index()).toBool();
        result.append(line);
    }
    return result;
}

QList<PriceBelowLowest> SaleWarnings::LinesBelowLowestPrice(const QList<SaleLine> &lines) const
{
    const db::Backend backend = m_connection.backend();
    QStringList rows;
    // Pointers to the priced lines, indexed by the values table's first column; lines is const for
    // the whole call, so they stay valid.
    QList<const SaleLine *> priced;
    for (const SaleLine &line : lines) {
        // Gift lines and lines without an item are never priced. Example: lines gift, A, B give
        // the rows (0,A) and (1,B), with priced holding A and B.
        if (line.gift || line.item.isEmpty())
            continue;
        rows.append(QLatin1Char('(') + QString::number(priced.size()) + QLatin1Char(',')
                    + StockKeyValue(backend, line.item, priced.isEmpty()) + QLatin1Char(')'));
        priced.append(&line);
    }
    // With nothing to price, no statement is sent.
    if (priced.isEmpty())
        return {};
    // The inner join drops lines whose item has no cpda row, so such lines are never reported; a
    // missing pm, cbj or zdsj comes back as an empty name or 0.
    QSqlQuery query = m_connection.exec(
        QStringLiteral("select v.column1,coalesce(C.pm,''),coalesce(C.cbj,0),coalesce(C.zdsj,0) from (values ")
        + rows.join(QLatin1Char(','))
        + QStringLiteral(") v join cpda C on C.item=v.column2 order by v.column1"));
    QList<PriceBelowLowest> result;
    while (query.next()) {
        // column1 is the index into priced, so the row maps back to its own line even when one
        // item appears on several lines.
        const SaleLine &line = *priced.at(query.value(0).toInt());
        PriceBelowLowest found;
        found.xh = line.xh;
        found.item = line.item;
        found.productName = query.value(1).toString();
        found.price = line.dj;
        found.cost = db::Decimal::fromVariant(query.value(2));
        found.minimum = db::Decimal::fromVariant(query.value(3));
        // The floor is the larger of cost and minimum: with cbj 30, zdsj 25 and dj 28 the line is
        // reported, and belowCost later says it is the cost it falls under.
        if (found.price < std::max(found.cost, found.minimum))
            result.append(found);
    }
    return result;
}

QList<StockShortfall> SaleWarnings::StockShortfalls(const QString &warehouse, const QList<SaleLine> &lines,
                                                    const QList<StockLine> &givenBack) const
{
    const db::Backend backend = m_connection.backend();
    // What the save takes out of each key and gives back to it first, keys
    // in the order of their first line.
    struct Net {
        StockKey key;
        db::Decimal sold;
        db::Decimal back;
    };
    // keys keeps the order of each key's first line, while index maps a key's compared form to its
    // slot in keys.
    QList<Net> keys;
    QMap<StockKey, qsizetype> index;
    for (const SaleLine &line : lines) {
        if (line.item.isEmpty())
            continue;
        const StockKey key{warehouse, line.item, line.cmdh, line.ysdh};
        const StockKey compared = ComparedStockKey(backend, key);
        if (!index.contains(compared)) {
            index.insert(compared, keys.size());
            keys.append({key, {}, {}});
        }
        Net &net = keys[index.value(compared)];
        // Lines whose keys compare equal add up: sl 3 and sl 2 on one key give sold 5.
        net.sold = net.sold + line.sl;
    }
    for (const StockLine &line : givenBack) {
        const auto at = index.constFind(ComparedStockKey(backend, {warehouse, line.item, line.cmdh, line.ysdh}));
        if (at != index.constEnd()) // a key given back and not sold again asks nothing
            keys[*at].back = keys[*at].back + line.sl;
    }

    QStringList rows;
    QList<qsizetype> asked;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // A key whose give-back covers its sales cannot end lower than it is now, so it is not
        // asked about: sold 2 with back 3 skips the key.
        if (keys.at(i).sold <= keys.at(i).back)
            continue;
        const StockKey &key = keys.at(i).key;
        const bool first = asked.isEmpty();
        rows.append(QLatin1Char('(') + QString::number(asked.size()) + QLatin1Char(',')
                    + StockKeyValue(backend, key.item, first) + QLatin1Char(',') + StockKeyValue(backend, key.cmdh, first)
                    + QLatin1Char(',') + StockKeyValue(backend, key.ysdh, first) + QLatin1Char(')'));
        asked.append(i);
    }
    if (asked.isEmpty())
        return {};
    // The stock before this save; a key without a stock row has none.
    QSqlQuery query = m_connection.exec(
        QStringLiteral("select v.column1,coalesce(C.cksl,0),(select mc from ys where dh=v.column4),"
                       "(select mc from cm where dh=v.column3) from (values ")
            + rows.join(QLatin1Char(','))
            + QStringLiteral(") v left join cpkc C on C.ckdh=:ckdh and C.item=v.column2 and C.cmdh=v.column3 "
                             "and C.ysdh=v.column4 order by v.column1"),
        {{QStringLiteral("ckdh"), warehouse}});
    QList<StockShortfall> result;
    while (query.next()) {
        // column1 is the position in asked, which in turn points at the key's Net.
        const Net &net = keys.at(asked.at(query.value(0).toInt()));
        const db::Decimal stock = db::Decimal::fromVariant(query.value(1));
        // Stock already below zero is the other question's.
        if (stock < db::Decimal())
            continue;
        // What the save gives back first is there to be sold again.
        const db::Decimal available = stock + net.back;
        // Example: stock 3, back 1 and sold 5 give available 4, below 5, so the key is reported
        // with stock 4 and sold 5.
        if (available >= net.sold)
            continue;
        result.append({net.key.item, query.value(2).toString(), query.value(3).toString(), available, net.sold});
    }
    return result;
}

// Puts a heading chosen by priceRight, one entry per line and the closing question on separate
// lines of one message.
QString SaleWarnings::PriceQuestion(const QList<PriceBelowLowest> &lines, bool priceRight)
{
    QStringList text;
    text << (priceRight ? QStringLiteral("下列货品的销售单价低于成本价或最低售价：")
                        : QStringLiteral("下列货品的销售单价低于最低售价："));
    for (const PriceBelowLowest &line : lines) {
        // trimmed drops the trailing space left when productName is empty.
        QString entry = QStringLiteral("第%1行 %2 %3").arg(line.xh).arg(line.item, line.productName).trimmed();
        // Only with priceRight is a figure added; otherwise the text never shows the cost or the
        // minimum.
        if (priceRight)
            entry += line.belowCost()
                         ? QStringLiteral(" 单价%1，低于成本价%2").arg(money(line.price), money(line.cost))
                         : QStringLiteral(" 单价%1，低于最低售价%2").arg(money(line.price), money(line.minimum));
        text << entry;
    }
    text << QStringLiteral("是否继续保存？");
    return text.join(QLatin1Char('\n'));
}

// Lists each key with its colour and size names, the stock it has and what the sale takes.
QString SaleWarnings::StockQuestion(const QList<StockShortfall> &keys)
{
    QStringList text;
    text << QStringLiteral("下列货品的库存不足，保存后库存将小于零：");
    for (const StockShortfall &key : keys)
        text << QStringLiteral("货品型号:%1 颜色:%2 尺码:%3 库存%4，本单销售%5")
                    .arg(key.item, key.colourName, key.sizeName, quantity(key.stock), quantity(key.sold));
    text << QStringLiteral("是否继续保存？");
    return text.join(QLatin1Char('\n'));
}

} // namespace vestra
