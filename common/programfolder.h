#pragma once
#include <QString>

namespace vestra {

// Where the program keeps connect.ini, comm.ini and reports/: beside the
// executable when that folder is writable, otherwise in the user's
// application-data folder (created when missing).
QString programDataFolder();
QString programDataFilePath(const QString &fileName);

// The choice itself, for a given program folder.
QString chooseDataFolder(const QString &programFolder);

} // namespace vestra
