#pragma once
#include <QString>

namespace vestra::settings {

// The few registry values the program keeps, through QSettings: the real
// registry on Windows, an INI file in the user's configuration folder
// elsewhere ("Vestra/registry.ini", one group per hive). A key that cannot be
// read or written is skipped silently: reads give an empty text, writes false.

enum class Hive { CurrentUser, LocalMachine };

QString ReadRegistryString(Hive hive, const QString &keyPath, const QString &valueName);
bool WriteRegistryString(Hive hive, const QString &keyPath, const QString &valueName, const QString &value);

// Current user, key "AppEvents\EventLabels\<name>", value <name>.
QString ReadEventLabel(const QString &name);
bool WriteEventLabel(const QString &name, const QString &value);

// The connection strings the connection dialog leaves and the backup folder.
inline QString lianjieServ() { return ReadEventLabel(QStringLiteral("lianjieServ")); }
inline bool setLianjieServ(const QString &value) { return WriteEventLabel(QStringLiteral("lianjieServ"), value); }
inline QString lianjie() { return ReadEventLabel(QStringLiteral("lianjie")); }
inline bool setLianjie(const QString &value) { return WriteEventLabel(QStringLiteral("lianjie"), value); }
inline QString BackDir() { return ReadEventLabel(QStringLiteral("BackDir")); }
inline bool setBackDir(const QString &value) { return WriteEventLabel(QStringLiteral("BackDir"), value); }

// Window bounds text ("top;left;height;width"), local machine, key
// "SoftWare\Vestra\Administrtor\<window>", value <window>.
QString ReadWindowBounds(const QString &windowName);
bool WriteWindowBounds(const QString &windowName, const QString &bounds);

// Redirects the non-Windows store to another INI file while it lives (tests;
// nests). On Windows too, so tests never touch the real registry.
class ScopedRegistryFile {
public:
    explicit ScopedRegistryFile(const QString &iniFile);
    ~ScopedRegistryFile();
    ScopedRegistryFile(const ScopedRegistryFile &) = delete;
    ScopedRegistryFile &operator=(const ScopedRegistryFile &) = delete;

private:
    QString m_previous;
};

} // namespace vestra::settings
