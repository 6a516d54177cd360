/*
 * Finds and starts a desktop calculator. The names from KnownCalculators are tried in order on
 * PATH through QStandardPaths::findExecutable, and the first hit wins. StartCalculator launches it
 * detached with no arguments and tells the user when none is found or it cannot start.
 */
#include "calculator.h"
#include "platform/forms/messages.h"
#include <QProcess>
#include <QStandardPaths>

namespace vestra {

QStringList KnownCalculators()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),     QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QString FindCalculator()
{
    for (const QString &name : KnownCalculators()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool StartCalculator()
{
    const QString program = FindCalculator();
    if (program.isEmpty()) {
        forms::ShowInfo(QStringLiteral("没有找到计算器程序。"));
        return false;
    }
    if (!QProcess::startDetached(program, {})) {
        forms::ShowInfo(QStringLiteral("计算器程序不能启动。"));
        return false;
    }
    return true;
}

} // namespace vestra
