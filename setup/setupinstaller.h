#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vestra::setupkit {

// Names the installation uses (the archive's entries, the shortcuts).
QString programFolderName();   // 衡衣服装鞋业管理软件
QString programFileName();     // the program inside the folder
QString guideFolderName();     // 衡衣服装鞋业进销存管理软件操作手册
QString shippedDatabaseEntry(); // Data/Mavrek.db

// The folder shown in the window for a folder chosen in the tree: the
// chosen path followed by the program's folder name.
QString installationFolderFor(const QString &chosen);

// Joined: a workstation of a shop whose database is on another computer's
// server, reached through the connection file that computer exported.
enum class DatabaseKind { Embedded, PostgreSQL, Joined };

struct InstallOptions {
    QString folder;                 // the installation folder itself
    DatabaseKind database = DatabaseKind::Embedded;
    bool startProgram = true;
    // The setup file carrying the archive (the running program unless set).
    QString archiveFile;
    // PostgreSQL: a connection string of a role that may create roles and
    // databases on the local server; the default is the user's own role on
    // the local socket.
    QString postgresAdmin;
    QString postgresDatabase = QStringLiteral("mavrek");
    // The administrator's first password for a new shop database; asked
    // (askAdminPassword) when empty.
    QString adminPassword;
    // Joined: the connection file and its passphrase (asked through
    // askPassphrase when empty).
    QString connectionFile;
    QString connectionPassphrase;
};

// The answer to "this file exists: overwrite?".
enum class Overwrite { Yes, No, NoToAll, YesToAll };

// The installation's steps, without a window: unpack the archive, make the
// shortcuts, put the database in place with its connection profile, start
// the program. The window and the command line drive the same steps.
class SetupInstaller {
public:
    // Status line texts, in order.
    std::function<void(const QString &)> status;
    // Unpacking progress: entries done of all.
    std::function<void(int, int)> progress;
    // Asked for each existing file (the shop's database and profile are
    // never replaced, so never asked about).
    std::function<Overwrite(const QString &relativePath)> askOverwrite;
    std::function<std::optional<QString>()> askAdminPassword;
    std::function<std::optional<QString>()> askPassphrase;

    // Runs every step; false with errorText() when one fails. Steps done
    // before a failure stay done and consistent: running again completes
    // the installation.
    bool run(const InstallOptions &options);
    QString errorText() const { return m_error; }

    // What was done, for the caller and the tests.
    QStringList overwritten() const { return m_overwritten; }
    QStringList kept() const { return m_kept; }
    QString profileFile() const { return m_profileFile; }
    QString connectionString() const { return m_connectionString; }
    QStringList shortcuts() const { return m_shortcuts; }

    // The default administration connection to the local PostgreSQL server.
    static QString defaultPostgresAdmin();

private:
    bool unpack(const InstallOptions &options);
    static bool writableFolder(const QString &folder);
    bool makeShortcuts(const InstallOptions &options);
    bool prepareEmbedded(const InstallOptions &options);
    bool preparePostgres(const InstallOptions &options);
    bool writeProfile(const InstallOptions &options, const QString &connectionString);
    // Opens the connection file before anything is unpacked.
    bool openConnectionFile(const InstallOptions &options);
    std::optional<QString> adminPassword(const InstallOptions &options);
    void say(const QString &text);
    bool fail(const QString &text);

    QString m_error;
    QStringList m_overwritten;
    QStringList m_kept;
    QStringList m_shortcuts;
    QString m_profileFile;
    QString m_connectionString;
    QString m_joinedConnection;
};

// The text of a desktop entry; `exec` is the program and its arguments.
QString desktopEntry(const QString &name, const QString &comment, const QStringList &exec,
                     const QString &workingFolder, const QString &icon, const QString &categories);
// One argument of an Exec line, quoted the way desktop files require.
QString quotedExecArgument(const QString &argument);

} // namespace vestra::setupkit
