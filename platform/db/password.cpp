#include "password.h"
#include <QStringEncoder>

namespace vestra::db {

QString encodePassword(const QString &plain)
{
    // Qt's ICU-backed encoder knows GBK; the stored form depends on it.
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.isValid()
        ? gbk.encode(QLatin1Char('K') + plain.trimmed() + QLatin1Char('K'))
        : (QLatin1Char('K') + plain.trimmed() + QLatin1Char('K')).toLocal8Bit();
    QString out;
    out.reserve(bytes.size() * 4);
    for (const char byte : bytes)
        out += QStringLiteral("%1").arg(static_cast<uchar>(byte), 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

} // namespace vestra::db
