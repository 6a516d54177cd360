/*
 * Stores strings under registry-style key paths. On Windows they go to the native registry;
 * elsewhere, or while a ScopedRegistryFile is alive, they go to an INI file in which the hive name
 * and key become the path of the value. locate builds a new QSettings for each call, so every read
 * and write opens the store again. The event-label and window-bounds helpers fix the hive and key,
 * and repeat the value name as the last part of the key.
 */
#include "settings.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace vestra::settings {

namespace {

// Set by ScopedRegistryFile; empty means the normal store.
QString redirectedFile;

QString hiveName(Hive hive)
{
    return hive == Hive::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
}

// Example: "AppEvents\EventLabels\Open\" becomes "AppEvents/EventLabels/Open".
QString normalizedKey(const QString &keyPath)
{
    QString key = keyPath;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

QString defaultIniFile()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Empty when Qt reports no writable config folder; locate then returns no store, so reads give
    // an empty string and writes return false.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Vestra/registry.ini");
}

// The store for one key, and the value's name inside it.
struct Location {
    std::unique_ptr<QSettings> store;
    QString value;
};

Location locate(Hive hive, const QString &keyPath, const QString &valueName)
{
    Location where;
    const QString key = normalizedKey(keyPath);
#ifdef Q_OS_WIN
    if (redirectedFile.isEmpty()) {
        where.store = std::make_unique<QSettings>(hiveName(hive) + QLatin1Char('\\') + QString(key).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                                  QSettings::NativeFormat);
        where.value = valueName;
        return where;
    }
#endif
    const QString file = redirectedFile.isEmpty() ? defaultIniFile() : redirectedFile;
    if (file.isEmpty())
        return where;
    where.store = std::make_unique<QSettings>(file, QSettings::IniFormat);
    where.value = hiveName(hive) + QLatin1Char('/') + key + QLatin1Char('/') + valueName;
    return where;
}

} // namespace

QString ReadRegistryString(Hive hive, const QString &keyPath, const QString &valueName)
{
    const Location where = locate(hive, keyPath, valueName);
    // A missing or unreadable store gives an empty string, the same as a value that is not there.
    if (!where.store || where.store->status() != QSettings::NoError)
        return {};
    return where.store->value(where.value).toString();
}

bool WriteRegistryString(Hive hive, const QString &keyPath, const QString &valueName, const QString &value)
{
    const Location where = locate(hive, keyPath, valueName);
    if (!where.store || !where.store->isWritable())
        return false;
    where.store->setValue(where.value, value);
    where.store->sync();
    // The file holds connection strings with their passwords: private to its owner.
    if (where.store->format() == QSettings::IniFormat)
        QFile::setPermissions(where.store->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // status() reflects the sync above, so a failed write to disk returns false.
    return where.store->status() == QSettings::NoError;
}

QString ReadEventLabel(const QString &name)
{
    return ReadRegistryString(Hive::CurrentUser, QStringLiteral("AppEvents\\EventLabels\\") + name, name);
}

bool WriteEventLabel(const QString &name, const QString &value)
{
    return WriteRegistryString(Hive::CurrentUser, QStringLiteral("AppEvents\\EventLabels\\") + name, name, value);
}

// The bounds live under the machine's key in the original; a machine-wide
// store is not writable for ordinary users, which skips the write silently.
QString ReadWindowBounds(const QString &windowName)
{
    // In the INI store, LocalMachine is only a path prefix in the same file that holds CurrentUser
    // values.
    return ReadRegistryString(Hive::LocalMachine, QStringLiteral("SoftWare\\Vestra\\Administrtor\\") + windowName, windowName);
}

bool WriteWindowBounds(const QString &windowName, const QString &bounds)
{
    return WriteRegistryString(Hive::LocalMachine, QStringLiteral("SoftWare\\Vestra\\Administrtor\\") + windowName, windowName, bounds);
}

// The previous file is kept so scopes can nest and each one restores its outer setting; an empty
// iniFile switches back to the normal store.
ScopedRegistryFile::ScopedRegistryFile(const QString &iniFile) : m_previous(redirectedFile)
{
    redirectedFile = iniFile;
}

ScopedRegistryFile::~ScopedRegistryFile()
{
    redirectedFile = m_previous;
}

} // namespace vestra::settings
