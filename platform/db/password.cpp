#include "password.h"
#include <QStringEncoder>

namespace vestra::db {

QString encodePassword(const QString &plain)
{
    // Qt's ICU-backed encoder knows GBK; the stored form depends on it. A
    // build without it still encodes ASCII passwords the same way.
    const QString wrapped = QLatin1Char('K') + plain.trimmed() + QLatin1Char('K');
    QStringEncoder gbk("GBK");
    if (!gbk.isValid())
        qWarning("No GBK encoder: passwords with Chinese characters will not match other workstations.");
    const QByteArray bytes = gbk.isValid() ? QByteArray(gbk.encode(wrapped)) : wrapped.toLocal8Bit();
    QString out;
    out.reserve(bytes.size() * 4);
    for (const char byte : bytes)
        out += QStringLiteral("%1").arg(static_cast<uchar>(byte), 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

} // namespace vestra::db
