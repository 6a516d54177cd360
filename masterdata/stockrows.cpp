/*
 * Checks the stock table cpkc for an existing key and for a barcode's holder, and builds the
 * refusal texts shown when a check fails.
 */
#include "stockrows.h"
#include "common/dbhelpers.h"
#include "platform/db/connection.h"

#include <QSqlQuery>

namespace vestra {

bool StockRowExists(const QString &ckdh, const QString &item, const QString &cmdh, const QString &ysdh)
{
    // next() is true when at least one matching row came back; no column is read.
    QSqlQuery query = SharedConnection().exec(
        QStringLiteral("select 1 from cpkc where ckdh=:ckdh and item=:item and cmdh=:cmdh and ysdh=:ysdh"),
        {{QStringLiteral("ckdh"), ckdh}, {QStringLiteral("item"), item}, {QStringLiteral("cmdh"), cmdh},
         {QStringLiteral("ysdh"), ysdh}});
    return query.next();
}

QString StockRowExistsMessage(const QString &warehouse, const QString &item, const QString &colour,
                              const QString &size)
{
    return QStringLiteral("仓库“%1”中已有货品%2（颜色：%3，尺码：%4）的库存记录，不能重复增加！")
        .arg(warehouse, item, colour, size);
}

QString BarcodeHolder(db::Connection &connection, const QString &barcode, const QString &item, const QString &cmdh,
                      const QString &ysdh)
{
    // The not(...) leaves out rows of the same product, size and colour. So the row's own barcode,
    // or the same barcode in another warehouse, is never reported, and Top 1 suffices to name one
    // holder.
    QSqlQuery holder = connection.exec(
        QStringLiteral("select Top 1 item from cpkc where tm=:tm and not (item=:item and cmdh=:cmdh and ysdh=:ysdh)"),
        {{QStringLiteral("tm"), barcode}, {QStringLiteral("item"), item}, {QStringLiteral("cmdh"), cmdh},
         {QStringLiteral("ysdh"), ysdh}});
    return holder.next() ? holder.value(0).toString() : QString();
}

QString BarcodeTakenMessage(const QString &barcode, const QString &item)
{
    return QStringLiteral("条码编号：%1已被货品：%2使用，请用新的条码编号！").arg(barcode, item);
}

} // namespace vestra
