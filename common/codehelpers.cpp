/*
 * Helpers for codes and text: a blank check that warns the user, a split that keeps empty parts,
 * and zero-padding of one-digit numbers.
 */
#include "codehelpers.h"
#include "platform/forms/messages.h"

namespace vestra {

bool CheckCode(const QString &code)
{
    static const QChar blanks[] = {QChar(u' '), QChar(u'\u3000')};
    bool ok = true;
    for (const QChar blank : blanks) {
        if (code.contains(blank)) {
            forms::ShowInfo(QStringLiteral("编码不能包含有空格！"));
            ok = false;
        }
    }
    return ok;
}

QStringList SplitText(const QString &text, QChar separator)
{
    return text.split(separator, Qt::KeepEmptyParts);
}

QString TwoDigits(int n)
{
    const QString digits = QString::number(n);
    // For example, 7 gives "07" and 12 stays "12"; -5 stays "-5", since it already has two
    // characters.
    return digits.size() == 1 ? QLatin1Char('0') + digits : digits;
}

} // namespace vestra
