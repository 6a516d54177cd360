#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

namespace vestra {

// False when the code holds an ASCII space or an ideographic space (U+3000);
// "编码不能包含有空格！" is shown once for each of the two kinds found.
bool CheckCode(const QString &code);

// The parts between occurrences of the separator, in order; the part after
// the last separator is always there, even when empty.
QStringList SplitText(const QString &text, QChar separator);

// The decimal form of n with a "0" in front when it has one digit.
QString TwoDigits(int n);

} // namespace vestra
