/*
 * Classifies a numeric column by its name and caption and maps the class to a display format.
 * Rates are checked first, then quantities, and any other decimal counts as money.
 */
#include "numberformats.h"

namespace vestra {

namespace {

bool isRate(const QString &name, const QString &caption)
{
    const QString lower = name.toLower();
    // The name checks ignore case for zk and mll; the 率 and % checks look at the text as written.
    return lower == QLatin1String("zk") || lower == QLatin1String("mll") || name.endsWith(QStringLiteral("率"))
           || caption.endsWith(QStringLiteral("率")) || caption.endsWith(QLatin1Char('%'));
}

bool isQuantity(const QString &name, const QString &caption)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String("sl")) || lower.contains(QLatin1String("qty")) || name.contains(QStringLiteral("数量"))
           || caption.contains(QStringLiteral("数量"));
}

} // namespace

NumberKind NumberKindOf(const QString &name, const QString &caption, bool decimal)
{
    // Non-decimals and rates return Other before the quantity test: decimal "kcsl" gives Quantity,
    // "xsje" gives Money, and "zk" gives Other.
    if (!decimal || isRate(name, caption))
        return NumberKind::Other;
    if (isQuantity(name, caption))
        return NumberKind::Quantity;
    return NumberKind::Money;
}

QString NumberFormatOf(NumberKind kind)
{
    switch (kind) {
    case NumberKind::Quantity:
        return QuantityFormat;
    case NumberKind::Money:
        return MoneyFormat;
    case NumberKind::Other:
        break;
    }
    return {};
}

} // namespace vestra
