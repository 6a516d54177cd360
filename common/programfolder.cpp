#include "programfolder.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace vestra {

namespace {

// Asks the file system rather than the permission bits, which do not tell
// the truth for root or on read-only mounts.
bool canWriteIn(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".vestra-write-XXXXXX")));
    return probe.open();
}

QString overriddenFolder;

} // namespace

QString chooseDataFolder(const QString &programFolder)
{
    if (canWriteIn(programFolder))
        return programFolder;
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(appData);
    return appData;
}

void overrideProgramDataFolder(const QString &folder)
{
    overriddenFolder = folder;
}

QString programDataFolder()
{
    if (!overriddenFolder.isEmpty())
        return overriddenFolder;
    return chooseDataFolder(QCoreApplication::applicationDirPath());
}

QString programDataFilePath(const QString &fileName)
{
    return QDir(programDataFolder()).filePath(fileName);
}

} // namespace vestra
