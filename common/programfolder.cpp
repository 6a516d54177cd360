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

// Folders of the system's programs and settings: a program started from
// one (the Debian package's /usr/bin/vestra) keeps its files with the user,
// also when root could write there.
bool isSystemFolder(const QString &folder)
{
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QDir(folder).absolutePath());
    static const QStringList systemRoots{QStringLiteral("/usr"),  QStringLiteral("/bin"),   QStringLiteral("/sbin"),
                                         QStringLiteral("/lib"),  QStringLiteral("/lib64"), QStringLiteral("/etc"),
                                         QStringLiteral("/boot")};
    for (const QString &root : systemRoots)
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    return false;
}

QString overriddenFolder;

} // namespace

QString chooseDataFolder(const QString &programFolder)
{
    if (!isSystemFolder(programFolder) && canWriteIn(programFolder))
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
