#pragma once
#include <QString>

namespace vestra {

// Where the program keeps connect.ini, comm.ini and reports/: beside the
// executable when that folder is writable and not a system folder (/usr,
// /bin, ...), otherwise in the user's application-data folder (created when
// missing).
QString programDataFolder();
QString programDataFilePath(const QString &fileName);

// The choice itself, for a given program folder.
QString chooseDataFolder(const QString &programFolder);

// Puts the data folder somewhere else for the rest of the run (tests keep
// connect.ini and local databases in a temporary folder); empty restores it.
void overrideProgramDataFolder(const QString &folder);

} // namespace vestra
