/*
 * Asks for one existing file through a Qt-drawn dialog run by execModal, and returns its path or
 * an empty string.
 */
#include "filechooser.h"
#include "messages.h"
#include <QFileDialog>

namespace vestra::forms {

QString chooseFileToOpen(QWidget *parent, const QString &title, const QStringList &nameFilters)
{
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters);
    // Cancel, the close box or a scripted run that leaves the dialog rejected all give an empty
    // string.
    if (execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace vestra::forms
