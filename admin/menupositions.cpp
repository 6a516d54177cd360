/*
 * Turns 0-based sibling places into a dashed menu position text, and counts the levels of such a
 * text while rejecting malformed ones.
 */
#include "menupositions.h"
#include <QStringList>

namespace vestra {

QString MenuPositionCode(const QList<int> &places)
{
    QStringList parts;
    for (int place : places)
        parts << QString::number(place + 1).rightJustified(2, QLatin1Char('0'));
    return parts.join(QLatin1Char('-'));
}

int MenuPositionDepth(const QString &menuOrder)
{
    const QString text = menuOrder.trimmed();
    if (text.isEmpty())
        return 0;
    const QStringList parts = text.split(QLatin1Char('-'));
    for (const QString &part : parts) {
        if (part.length() < 2 || part.length() > 3)
            return 0;
        for (const QChar c : part) {
            if (!c.isDigit())
                return 0;
        }
    }
    return int(parts.size());
}

} // namespace vestra
