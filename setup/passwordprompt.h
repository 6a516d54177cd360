#pragma once
#include <QString>
#include <optional>

namespace vestra::admin {

// Shows the prompt and reads one line from the terminal with echo off.
// When standard input is no terminal (a script), the line is read from it as
// it comes. Nothing at end of input.
std::optional<QString> readPasswordFromTerminal(const QString &prompt);

} // namespace vestra::admin
