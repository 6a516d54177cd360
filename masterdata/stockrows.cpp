#include "stockrows.h"
#include "common/dbhelpers.h"
#include "platform/db/connection.h"

#include <QSqlQuery>

namespace vestra {

bool StockRowExists(const QString &ckdh, const QString &item, const QString &cmdh, const QString &ysdh)
{
    QSqlQuery query = SharedConnection().exec(
        QStringLiteral("select 1 from cpkc where ckdh=%1 and item=%2 and cmdh=%3 and ysdh=%4")
            .arg(db::QuotedStr(ckdh), db::QuotedStr(item), db::QuotedStr(cmdh), db::QuotedStr(ysdh)));
    return query.next();
}

QString StockRowExistsMessage(const QString &warehouse, const QString &item, const QString &colour,
                              const QString &size)
{
    return QStringLiteral("仓库“%1”中已有货品%2（颜色：%3，尺码：%4）的库存记录，不能重复增加！")
        .arg(warehouse, item, colour, size);
}

} // namespace vestra
