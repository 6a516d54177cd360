#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace vestra::forms {

// Asks for an existing file to read (an import), through the one modal run,
// so that tests pick the file in the dialog itself. Empty when the user
// cancels.
QString chooseFileToOpen(QWidget *parent, const QString &title, const QStringList &nameFilters);

} // namespace vestra::forms
