#pragma once
#include <QString>
#include <QStringList>

namespace vestra {

// The desktop calculators looked for on PATH, in order of preference.
QStringList KnownCalculators();
// The full path of the first calculator found on PATH, or empty.
QString FindCalculator();
// Starts the calculator (the built-in command frmcacle); when none is
// installed says so. True when one was started.
bool StartCalculator();

} // namespace vestra
