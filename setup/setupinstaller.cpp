/*
 * Installs the program into a chosen folder. run() checks the folder first. It unpacks the archive
 * that is appended to the setup executable, or a given archive file, in one all-or-nothing pass.
 * It then prepares one of three databases: the shipped SQLite file, a new PostgreSQL database and
 * role, or a connection read from an encrypted connection file. It records that connection as the
 * default in connect.ini and writes desktop and menu launchers. Each step reports failure through
 * fail(), which keeps the text in m_error and returns false, so run() stops at the first failing
 * step. The callbacks status, progress, askOverwrite, askAdminPassword and askPassphrase are
 * optional and are tested before each use.
 */
#include "setupinstaller.h"
#include "installarchive.h"

#include "common/connectionfile.h"
#include "common/connectprofiles.h"
#include "common/guide.h"
#include "platform/db/connection.h"
#include "platform/db/password.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringEncoder>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vestra::setupkit {

namespace {

// Owner read and write only; set on the shipped database file and on connect.ini, which may hold a
// role password.
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Counted in GBK-encoded bytes, where a Chinese character takes two; run() and
// openConnectionFile() reject longer connection strings before anything is written.
constexpr int kConnectionFieldBytes = 250; // a connect.ini record's connection field

// Account-set name given to a profile that writeProfile() adds.
const QString kAccountSet = QStringLiteral("衡衣服装鞋业");

// Wraps a name in double quotes and doubles any quote inside it, so it reaches the SQL as one
// identifier: a"b becomes "a""b".
QString quotedIdentifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Single-quoted SQL literal with inner quotes doubled: O'Neil becomes 'O''Neil'.
QString quotedLiteral(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// A password for the shop's database role, kept only in the private profile.
QString generatedPassword()
{
    // 57 characters: I, O, l, 0 and 1 are left out.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    // 24 draws from the system generator, each bounded to the alphabet's size so every index from
    // 0 to 56 is possible.
    for (int i = 0; i < 24; ++i)
        password += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return password;
}

// Escapes a value of a desktop entry's string keys.
QString desktopValue(const QString &text)
{
    // Backslash, newline and tab become the two-character escapes of desktop entry string values;
    // every other character is copied as it is.
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

bool isValidDatabaseName(const QString &name)
{
    // Starts with a lowercase letter or underscore, 63 characters at most, which is PostgreSQL's
    // default identifier length; anything else makes run() stop before unpacking.
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    return pattern.match(name).hasMatch();
}

// The space a file takes on disk, counted in whole blocks.
qint64 roundedToBlocks(qint64 size)
{
    constexpr qint64 kBlock = 4096;
    // Rounds up to a whole 4096-byte block and adds one more: 0 gives 4096, 1 gives 8192, 4096
    // gives 8192.
    return (size + kBlock - 1) / kBlock * kBlock + kBlock;
}

// Free space for the user at `path` or, when it does not exist yet, at the
// nearest folder above it; -1 when unknown.
qint64 availableBytes(const QString &path)
{
    QFileInfo existing(path);
    // Climbs to the parent until something exists; the second and third tests stop at the root,
    // whose parent is itself.
    while (!existing.exists() && !existing.isRoot() && existing.absoluteFilePath() != existing.absolutePath())
        existing.setFile(existing.absolutePath());
    const QStorageInfo storage(existing.absoluteFilePath());
    // -1 makes unpack() skip its space check instead of failing.
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString megabytes(qint64 bytes)
{
    // One decimal place: 1572864 bytes gives "1.5".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// One unpacking, done whole or not at all: every file is first written
// under a temporary name beside its place; commit() then puts them all in
// place, the files they replace set aside until the last is in. A failure
// before the end (or leaving without commit()) removes every file and
// folder this run made and puts back what was there.
class UnpackTransaction {
public:
    UnpackTransaction() = default;
    UnpackTransaction(const UnpackTransaction &) = delete;
    UnpackTransaction &operator=(const UnpackTransaction &) = delete;
    // Leaving without commit(), including every early return in unpack(), undoes the whole run.
    ~UnpackTransaction()
    {
        if (!m_committed)
            rollBack();
    }

    // Makes a folder with the missing ones above it, remembering those it
    // made. Error text (the system's reason), empty on success.
    QString makeFolder(const QString &path)
    {
        // Relative paths are resolved against the current folder first, so every recorded folder
        // is absolute.
        const QString clean = QDir::cleanPath(QDir(path).absolutePath());
        QStringList missing;
        // Collects the missing folders from the deepest one up, prepending each so the list runs
        // top-down: for /opt/a/b with only /opt existing, it gives /opt/a then /opt/a/b.
        for (QFileInfo at(clean); !at.exists(); at.setFile(at.absolutePath())) {
            missing.prepend(at.absoluteFilePath());
            if (at.isRoot() || at.absoluteFilePath() == at.absolutePath())
                break;
        }
        // The path exists but is a file, so no folder can be made there.
        if (missing.isEmpty() && !QFileInfo(clean).isDir())
            return systemErrorText(ENOTDIR);
        for (const QString &folder : std::as_const(missing)) {
            // Mode 0755 before the umask; a folder that appeared meanwhile (EEXIST) is not an
            // error.
            if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0 && errno != EEXIST)
                return systemErrorText(errno);
            // Recorded in making order, so rollBack() removes them deepest first.
            m_folders.append(folder);
        }
        return {};
    }

    // The temporary name a file is written under until commit().
    QString stage(const QString &target)
    {
        // The staged file sits beside its target, on the same file system, so commit() can move it
        // in with a rename.
        const QString staged = target + QStringLiteral(".vestra-new");
        // Only the last record is compared, so unpack() calling stage() twice in a row for one
        // file (to set the database's permissions) keeps a single record.
        if (m_files.isEmpty() || m_files.last().target != target)
            m_files.append({target, staged, {}, false});
        return staged;
    }

    // Error text, empty when every file is in place.
    QString commit()
    {
        // For each file, in staging order: refuse a folder at the target, rename any existing file
        // to ".vestra-old", then rename the staged file into place. The placed flag tells
        // rollBack() which targets now hold new files.
        for (Staged &file : m_files) {
            const QByteArray target = QFile::encodeName(file.target);
            if (QFileInfo(file.target).isDir())
                return failCommit(EISDIR, file.target);
            if (QFileInfo::exists(file.target)) {
                file.backup = file.target + QStringLiteral(".vestra-old");
                if (::rename(target.constData(), QFile::encodeName(file.backup).constData()) != 0) {
                    const int error = errno;
                    // The rename failed, so there is nothing to put back for this file.
                    file.backup.clear();
                    return failCommit(error, file.target);
                }
            }
            if (::rename(QFile::encodeName(file.staged).constData(), target.constData()) != 0)
                return failCommit(errno, file.target);
            file.placed = true;
        }
        // Backups are deleted only after every file is in place, so a failure part-way can still
        // restore each replaced file.
        for (const Staged &file : std::as_const(m_files))
            if (!file.backup.isEmpty())
                QFile::remove(file.backup);
        m_committed = true;
        return {};
    }

private:
    struct Staged {
        QString target, staged, backup;
        bool placed = false;
    };

    QString failCommit(int error, const QString &file)
    {
        // The quoted file name, then the system's reason.
        const QString text = QStringLiteral("“%1”%2").arg(file, systemErrorText(error));
        rollBack();
        return text;
    }

    void rollBack()
    {
        // Runs in reverse: removes the new file at a placed target, or the staged file otherwise
        // (which may not exist), then renames the backup back.
        for (auto it = m_files.crbegin(); it != m_files.crend(); ++it) {
            const QByteArray target = QFile::encodeName(it->target);
            if (it->placed)
                ::unlink(target.constData());
            else
                ::unlink(QFile::encodeName(it->staged).constData());
            if (!it->backup.isEmpty())
                ::rename(QFile::encodeName(it->backup).constData(), target.constData());
        }
        m_files.clear();
        // rmdir fails on a folder that is not empty, so a folder that still holds files stays.
        for (auto it = m_folders.crbegin(); it != m_folders.crend(); ++it)
            ::rmdir(QFile::encodeName(*it).constData());
        m_folders.clear();
        // Marks the transaction done so the destructor does not roll back a second time.
        m_committed = true;
    }

    QList<Staged> m_files;
    QStringList m_folders;
    bool m_committed = false;
};

} // namespace

QString programFolderName() { return QStringLiteral("衡衣服装鞋业管理软件"); }
QString programFileName() { return QStringLiteral("衡衣服装鞋业管理软件"); }
QString guideFolderName() { return InstalledGuideFolderName(); }
// The shop's database inside the installation folder; unpack() never replaces it once it exists.
QString shippedDatabaseEntry() { return QStringLiteral("Data/Mavrek.db"); }

QString installationFolderFor(const QString &chosen)
{
    // An empty choice stays empty; "/opt/" and "/opt" both give "/opt/" followed by the program
    // folder's name.
    if (chosen.isEmpty())
        return {};
    if (chosen.endsWith(QLatin1Char('/')))
        return chosen + programFolderName();
    return chosen + QLatin1Char('/') + programFolderName();
}

QString quotedExecArgument(const QString &argument)
{
    // Characters that force quoting in a desktop entry's Exec key; an empty argument is quoted
    // too, so it still counts as one argument.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString text = argument;
    // '%' introduces field codes everywhere in Exec.
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Arguments with no reserved character are only %-escaped: /opt/run stays /opt/run.
    if (!needsQuotes)
        return text;
    QString quoted;
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString desktopEntry(const QString &name, const QString &comment, const QStringList &exec,
                     const QString &workingFolder, const QString &icon, const QString &categories)
{
    QStringList arguments;
    for (const QString &argument : exec)
        arguments += quotedExecArgument(argument);
    // Builds the text of a desktop entry file. Every value except Categories goes through
    // desktopValue().
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=") + desktopValue(name) + QLatin1Char('\n');
    text += QStringLiteral("Comment=") + desktopValue(comment) + QLatin1Char('\n');
    // The string is escaped once more as a desktop entry value.
    text += QStringLiteral("Exec=") + desktopValue(arguments.join(QLatin1Char(' '))) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + desktopValue(workingFolder) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + desktopValue(icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    // Categories is written as given, without escaping.
    text += QStringLiteral("Categories=") + categories + QLatin1Char('\n');
    return text;
}

QString SetupInstaller::defaultPostgresAdmin()
{
    // Falls back to "postgres" when USER is unset.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("postgres");
    // Connects as the system user, with no password, to the "postgres" database through the local
    // socket folder.
    return QStringLiteral("Provider=PostgreSQL;Password=;User ID=%1;Initial Catalog=postgres;Data Source=/var/run/postgresql:5432")
        .arg(user);
}

// Does nothing when no status callback is set.
void SetupInstaller::say(const QString &text)
{
    if (status)
        status(text);
}

bool SetupInstaller::fail(const QString &text)
{
    // Every failing step returns through here, so m_error holds the last failure's text.
    m_error = text;
    return false;
}

bool SetupInstaller::run(const InstallOptions &options)
{
    // Clears the previous run's results so a second run on the same object reports only its own.
    m_error.clear();
    m_overwritten.clear();
    m_kept.clear();
    m_shortcuts.clear();
    m_profileFile.clear();
    m_connectionString.clear();

    // A blank or relative folder is refused before anything is touched.
    if (options.folder.trimmed().isEmpty())
        return fail(QStringLiteral("请选择软件安装目录！"));
    if (!QDir::isAbsolutePath(options.folder))
        return fail(QStringLiteral("安装目录必须是完整的路径（以“/”开头）：%1").arg(options.folder));
    if (options.database == DatabaseKind::PostgreSQL && !isValidDatabaseName(options.postgresDatabase))
        return fail(QStringLiteral("数据库名称“%1”不可用：只能用小写英文字母、数字和下划线，并以字母开头。")
                        .arg(options.postgresDatabase));
    // The profile keeps the database's path in a field of fixed size: a
    // longer path would be cut and the program could not find its data.
    const QString databaseFile = QDir(options.folder).filePath(shippedDatabaseEntry());
    QStringEncoder gbk("GBK");
    if (QByteArray(gbk.encode(db::ConnectionString::sqlite(databaseFile))).size() > kConnectionFieldBytes)
        return fail(QStringLiteral("安装目录的路径太长，请选择一个较短的文件夹。"));

    // Checked before unpacking, so an unwritable folder fails without touching the disk.
    if (!writableFolder(options.folder))
        return fail(QStringLiteral("不能在“%1”中安装：这个文件夹不能写入（没有写入权限，或者是只读的磁盘）。"
                                   "请选择一个有写入权限的文件夹。")
                        .arg(options.folder));
    // The connection file is read and its passphrase checked before unpacking, so a wrong
    // passphrase leaves the folder untouched.
    if (options.database == DatabaseKind::Joined && !openConnectionFile(options))
        return false;

    // The launchers come last: one that opens a program without its
    // database would show the shop an empty list of connections.
    if (!unpack(options))
        return false;
    // Picks the database step by kind: Joined only writes the connection read earlier, PostgreSQL
    // makes or reuses a server database, and anything else prepares the shipped SQLite file.
    const bool databaseReady = options.database == DatabaseKind::Joined       ? writeProfile(options, m_joinedConnection)
                               : options.database == DatabaseKind::PostgreSQL ? preparePostgres(options)
                                                                              : prepareEmbedded(options);
    if (!databaseReady || !makeShortcuts(options))
        return false;
    say(QStringLiteral("已成功安装了衡衣服装鞋业管理软件！"));
    if (options.startProgram) {
        const QString program = QDir(options.folder).filePath(programFileName());
        // Started detached, in the installation folder; a failed start returns false even though
        // the installation itself is complete.
        if (!QProcess::startDetached(program, {}, options.folder))
            return fail(QStringLiteral("软件已安装，但无法启动：%1").arg(program));
    }
    return true;
}

// Whether files can be made in the folder, or in the nearest folder above
// it that exists (where the installation folder would be made). The file
// system is asked: permission bits do not tell about read-only disks.
bool SetupInstaller::writableFolder(const QString &folder)
{
    QString existing = QDir::cleanPath(folder);
    // QFileInfo::path() of "/" is "/", so the walk ends at the root when nothing above exists.
    while (!QFileInfo(existing).isDir()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        existing = parent;
    }
    // The probe file is made in the folder and deleted when it goes out of scope.
    QTemporaryFile probe(QDir(existing).filePath(QStringLiteral(".vestra-setup-XXXXXX")));
    return probe.open();
}

bool SetupInstaller::unpack(const InstallOptions &options)
{
    // By default the archive is read from the running setup program itself, which carries it at
    // its end.
    const QString archiveFile = options.archiveFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                                              : options.archiveFile;
    InstallArchive archive;
    if (!archive.open(archiveFile))
        return fail(QStringLiteral("安装程序中没有可用的安装文件（%1），请重新下载安装程序。").arg(archive.errorString()));
    const QDir folder(options.folder);

    say(QStringLiteral("正在初始化安装，请稍等......"));
    // What to write: every file but the setup window's own, except existing
    // files the user keeps and the shop's database, which is never replaced.
    QList<const ArchiveEntry *> files;
    // "." comes first, so the installation folder is made before the archive's own folders.
    QStringList folders{QStringLiteral(".")};
    bool overwriteAll = false;
    bool keepAll = false;
    qint64 needed = 0;
    // Decides each file entry. An existing database is always kept. An existing file is
    // overwritten after "Yes to all", kept after "No to all" or when no askOverwrite is set, and
    // otherwise the user is asked. Each existing file lands in m_overwritten or m_kept.
    for (const ArchiveEntry &entry : archive.entries()) {
        if (isSetupOnlyEntry(entry.name))
            continue;
        if (entry.isFolder) {
            folders.append(entry.name);
            continue;
        }
        bool write = true;
        if (QFileInfo::exists(folder.filePath(entry.name))) {
            if (entry.name == shippedDatabaseEntry()) {
                write = false;
            } else if (overwriteAll) {
                write = true;
            } else if (keepAll || !askOverwrite) {
                write = false;
            } else {
                switch (askOverwrite(entry.name)) {
                case Overwrite::Yes: write = true; break;
                case Overwrite::No: write = false; break;
                // Sets both write and overwriteAll, so later existing files are overwritten
                // without asking.
                case Overwrite::YesToAll: write = overwriteAll = true; break;
                case Overwrite::NoToAll: write = false; keepAll = true; break;
                }
            }
            (write ? m_overwritten : m_kept).append(entry.name);
        }
        if (write) {
            files.append(&entry);
            // Only files that will be written count toward the space needed.
            needed += roundedToBlocks(entry.size);
        }
    }

    // Each file is written whole beside the one it replaces, so the folder
    // needs room for all of it before anything is put in place.
    const qint64 available = availableBytes(options.folder);
    // Checked before any folder is made, so a full disk leaves everything as it was.
    if (available >= 0 && available < needed)
        return fail(QStringLiteral("安装目录“%1”所在的磁盘空间不足：安装需要 %2 MB，只有 %3 MB 可用。"
                                   "请清理磁盘，或选择其他磁盘上的文件夹。已有的文件没有任何改动。")
                        .arg(options.folder, megabytes(needed), megabytes(available)));

    // From here on, any return before commit() rolls back through the transaction's destructor.
    UnpackTransaction unpacking;
    for (const QString &name : std::as_const(folders)) {
        const QString error = unpacking.makeFolder(folder.filePath(name));
        if (!error.isEmpty())
            return fail(QStringLiteral("无法建立安装目录“%1”：%2。请选择一个有写入权限的文件夹。已有的文件没有任何改动。")
                            .arg(QDir::cleanPath(folder.filePath(name)), error));
    }
    int done = 0;
    for (const ArchiveEntry *entry : std::as_const(files)) {
        const QString target = folder.filePath(entry->name);
        // Each file's own folder is made too, since an archive may list a file without listing its
        // folder.
        QString error = unpacking.makeFolder(QFileInfo(target).absolutePath());
        if (error.isEmpty())
            error = archive.extract(*entry, unpacking.stage(target));
        if (!error.isEmpty())
            return fail(QStringLiteral("解压文件“%1”失败：%2。\n本次安装建立的文件和文件夹已经删除，已有的文件没有任何改动。")
                            .arg(entry->name, error));
        if (entry->name == shippedDatabaseEntry())
            QFile::setPermissions(unpacking.stage(target), kPrivate);
        ++done;
        // Reports files done out of files to write, after each one.
        if (progress)
            progress(done, int(files.size()));
    }
    // Files are moved into place only after every file has been extracted.
    const QString error = unpacking.commit();
    if (!error.isEmpty())
        return fail(QStringLiteral("安装文件无法放入安装目录：%1。\n本次安装建立的文件和文件夹已经删除，已有的文件没有任何改动。")
                        .arg(error));
    // Checked after commit(), so when the program is missing the unpacked files stay in place.
    if (!QFileInfo::exists(folder.filePath(programFileName())))
        return fail(QStringLiteral("安装文件中没有软件程序，请重新下载安装程序。"));
    return true;
}

bool SetupInstaller::makeShortcuts(const InstallOptions &options)
{
    // Writes two launchers, one for the program and one for the guide, each to the desktop folder
    // and to the applications menu folder.
    say(QStringLiteral("正在设置快捷方式，请稍等......"));
    const QDir folder(options.folder);
    struct Shortcut {
        QString name, comment, menuFile, icon, categories;
        QStringList exec;
    };
    // The desktop copy is named after the launcher's display name; the menu copy uses the fixed
    // menuFile name.
    const QList<Shortcut> shortcuts{
        {programFolderName(), QStringLiteral("服装鞋业进销存管理"), QStringLiteral("vestra.desktop"),
         folder.filePath(QStringLiteral("icons/vestra.svg")), QStringLiteral("Office;Finance;"),
         {folder.filePath(programFileName())}},
        {guideFolderName(), QStringLiteral("衡衣服装鞋业管理软件的使用说明"), QStringLiteral("vestra-guide.desktop"),
         folder.filePath(QStringLiteral("icons/guide.svg")), QStringLiteral("Office;"),
         {QStringLiteral("xdg-open"), folder.filePath(guideFolderName() + QStringLiteral("/index.html"))}},
    };
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString menu = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    for (const Shortcut &s : shortcuts) {
        const QString text = desktopEntry(s.name, s.comment, s.exec, options.folder, s.icon, s.categories);
        for (const QString &file : {QDir(desktop).filePath(s.name + QStringLiteral(".desktop")),
                                    QDir(menu).filePath(s.menuFile)}) {
            // The desktop or menu folder may not exist yet on a fresh account.
            QDir().mkpath(QFileInfo(file).absolutePath());
            // QSaveFile writes to a temporary file and replaces the target only on commit(), so a
            // failed write leaves any earlier launcher whole.
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
                return fail(QStringLiteral("无法建立快捷方式“%1”：%2").arg(file, out.errorString()));
            // Desktops start only launchers their owner marked executable.
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ReadOther);
            // Only launchers that were written are listed.
            m_shortcuts.append(file);
        }
    }
    return true;
}

std::optional<QString> SetupInstaller::adminPassword(const InstallOptions &options)
{
    std::optional<QString> password;
    // A non-blank option wins and is used untrimmed; otherwise the callback is asked when one is
    // set.
    if (!options.adminPassword.trimmed().isEmpty())
        password = options.adminPassword;
    else if (askAdminPassword)
        password = askAdminPassword();
    // A blank answer counts as no password.
    if (password && password->trimmed().isEmpty())
        password.reset();
    return password;
}

bool SetupInstaller::prepareEmbedded(const InstallOptions &options)
{
    say(QStringLiteral("正在附加服装鞋业数据库，请稍等......"));
    const QString file = QDir(options.folder).filePath(shippedDatabaseEntry());
    if (!QFileInfo::exists(file))
        return fail(QStringLiteral("附加服装鞋业数据库失败！数据库文件“%1”不存在。").arg(file));
    const QString connectionString = db::ConnectionString::sqlite(file);
    try {
        db::Connection connection(connectionString);
        connection.open();
        QSqlQuery q = connection.exec(QStringLiteral("select password from ygda where dh = 'admin'"));
        // A missing admin row or an empty stored password both count as unset.
        const bool passwordSet = q.next() && !q.value(0).toString().isEmpty();
        q.finish();
        // The shipped database has no administrator password: nobody can
        // sign in to it until the shop gives one.
        if (!passwordSet) {
            const std::optional<QString> password = adminPassword(options);
            if (!password)
                return fail(QStringLiteral("没有设置管理员密码，数据库未启用。重新运行安装程序即可完成安装。"));
            // Only an unset password is replaced; a database kept from an earlier install keeps
            // its administrator password.
            db::storePassword(connection, QStringLiteral("admin"), db::hashPassword(*password));
        }
    } catch (const db::DatabaseError &e) {
        return fail(QStringLiteral("附加服装鞋业数据库失败！\n%1").arg(e.message()));
    }
    // Made private after the connection object has been destroyed.
    QFile::setPermissions(file, kPrivate);
    if (!writeProfile(options, connectionString))
        return false;
    say(QStringLiteral("已成功附加服装鞋业数据库，请稍等......"));
    return true;
}

bool SetupInstaller::preparePostgres(const InstallOptions &options)
{
    say(QStringLiteral("正在连接PostgreSQL数据库服务器，请稍等......"));
    // An empty option means the system user's local connection from defaultPostgresAdmin().
    const QString adminText = options.postgresAdmin.isEmpty() ? defaultPostgresAdmin() : options.postgresAdmin;
    const QString name = options.postgresDatabase;
    db::Connection admin(adminText);
    try {
        admin.open();
    } catch (const db::DatabaseError &e) {
        return fail(QStringLiteral("未能连接本机的 PostgreSQL 数据库服务器：\n%1\n\n"
                                   "请先安装并启动数据库服务器（在终端中运行：sudo apt install postgresql），"
                                   "并让您的系统用户可以建立数据库（sudo -u postgres createuser --createdb --createrole %2），"
                                   "然后重新运行本安装程序。已解压的文件都已保留，数据库未作任何改动。")
                        .arg(e.message(), qEnvironmentVariable("USER", QStringLiteral("<用户名>"))));
    }
    say(QStringLiteral("已成功连接PostgreSQL数据库服务器，请稍等......"));

    // The server's address as the shop's role reaches it: with its password
    // over TCP, since the local socket usually admits only the system user.
    const QMap<QString, QString> keys = db::ConnectionString::parse(adminText);
    // (The administration connection opened, so its address is a valid one.)
    const db::ServerAddress server = db::ConnectionString::serverAddress(keys.value(QStringLiteral("data source"))).value_or(db::ServerAddress{});
    QString host = server.host;
    // A socket folder (starting with '/') or "." is replaced by localhost, since the shop's role
    // signs in with a password over TCP.
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host == QLatin1String("."))
        host = QStringLiteral("localhost");
    // Port 5432 when the address gives none.
    const int port = server.port > 0 ? server.port : 5432;

    // A reinstall whose profile already reaches the database keeps it.
    const QList<ConnectProfile> existing = ConnectProfileFile(QDir(options.folder).filePath(QStringLiteral("connect.ini"))).load().profiles;
    // Reuses a PostgreSQL profile for the same database name that opens and already has the ygda
    // table; a profile that fails to connect is skipped silently.
    for (const ConnectProfile &profile : existing) {
        const QMap<QString, QString> known = db::ConnectionString::parse(profile.connectionString());
        if (db::ConnectionString::backendOf(profile.connectionString()) != db::Backend::PostgreSQL
            || known.value(QStringLiteral("initial catalog")) != name)
            continue;
        try {
            db::Connection shop(profile.connectionString());
            shop.open();
            if (shop.hasTable(QStringLiteral("ygda"))) {
                m_connectionString = profile.connectionString();
                m_profileFile = QDir(options.folder).filePath(QStringLiteral("connect.ini"));
                say(QStringLiteral("已成功建立服装鞋业数据库，请稍等......"));
                return true;
            }
        } catch (const db::DatabaseError &) {
        }
    }

    bool taken = false;
    try {
        // Adds the number of databases and the number of roles with that name; any match stops the
        // install rather than touching existing objects.
        QSqlQuery q = admin.execNative(QStringLiteral("select (select count(*) from pg_database where datname = %1)"
                                                      " + (select count(*) from pg_roles where rolname = %1)")
                                           .arg(quotedLiteral(name)));
        taken = q.next() && q.value(0).toInt() > 0;
    } catch (const db::DatabaseError &e) {
        return fail(QStringLiteral("无法读取数据库服务器的信息：%1").arg(e.message()));
    }
    if (taken)
        return fail(QStringLiteral("PostgreSQL 服务器上已经有名为“%1”的数据库或角色，安装程序不会改动它。"
                                   "请另选一个数据库名称，或由数据库管理员处理后重新安装。")
                        .arg(name));
    // Asked only after the name is known to be free, so a refusal changes nothing on the server.
    const std::optional<QString> password = adminPassword(options);
    if (!password)
        return fail(QStringLiteral("没有设置管理员密码，数据库未建立。重新运行安装程序即可完成安装。"));

    say(QStringLiteral("正在建立服装鞋业数据库，请稍等......"));
    const QString rolePassword = generatedPassword();
    // The role and the database share the name; the role's password is generated here and stored
    // only through the profile.
    const QString shopText = db::ConnectionString::postgres(host, port, name, rolePassword, name);
    // Track what has been made, so a failure undoes exactly that.
    bool roleMade = false, roleLent = false, databaseMade = false;
    QString error;
    // The installing role need not be a superuser: the role made by
    // "createuser --createdb --createrole" is, since PostgreSQL 15, no member
    // of the roles it creates, and may give a database only to a role it is a
    // member of. It joins the shop's role for the install and leaves it again.
    const auto leaveShopRole = [&] {
        if (!roleLent)
            return;
        try {
            admin.execNative(QStringLiteral("revoke %1 from current_user").arg(quotedIdentifier(name)));
        } catch (const db::DatabaseError &) {
        }
        roleLent = false;
    };
    // The shop's role owns its database and nothing more: the backup
    // window's restore replaces the tables inside that database, which its
    // owner may do, so the role needs no right to create databases.
    try {
        // Order matters: the role must exist before it joins current_user, and current_user must
        // be a member before it can give the new database to that role.
        admin.execNative(QStringLiteral("create role %1 login password %2").arg(quotedIdentifier(name), quotedLiteral(rolePassword)));
        roleMade = true;
        admin.execNative(QStringLiteral("grant %1 to current_user").arg(quotedIdentifier(name)));
        roleLent = true;
        admin.execNative(QStringLiteral("create database %1 owner %1").arg(quotedIdentifier(name)));
        databaseMade = true;
        // Afterwards, only the owner and superusers connect to the database; connecting as the
        // shop's role creates its tables, with the administrator password stored as a hash.
        admin.execNative(QStringLiteral("revoke all on database %1 from public").arg(quotedIdentifier(name)));
        db::Connection shop(shopText);
        shop.createDatabase(db::hashPassword(*password));
        shop.close();
    } catch (const db::DatabaseError &e) {
        error = e.message();
    }
    // The database counts as made only once the profile that reaches it is written; the membership
    // is then given up.
    if (error.isEmpty() && writeProfile(options, shopText)) {
        leaveShopRole();
        say(QStringLiteral("已成功建立服装鞋业数据库，请稍等......"));
        return true;
    }
    // A profile-writing failure has already put its text in m_error.
    if (error.isEmpty())
        error = m_error;
    // Nothing half-made stays on the server: the next run starts clean.
    try {
        // Undoes in reverse: drops the database, leaves the role, then drops it; errors here are
        // ignored so the first failure's text is the one reported.
        if (databaseMade)
            admin.execNative(QStringLiteral("drop database if exists %1").arg(quotedIdentifier(name)));
        leaveShopRole();
        if (roleMade)
            admin.execNative(QStringLiteral("drop role if exists %1").arg(quotedIdentifier(name)));
    } catch (const db::DatabaseError &) {
    }
    return fail(QStringLiteral("建立服装鞋业数据库失败！\n%1\n数据库服务器上未留下任何改动。").arg(error));
}

bool SetupInstaller::openConnectionFile(const InstallOptions &options)
{
    // Cleared first so a failed read leaves no connection from an earlier call.
    m_joinedConnection.clear();
    if (!QFileInfo::exists(options.connectionFile))
        return fail(QStringLiteral("连接文件“%1”不存在。").arg(options.connectionFile));
    std::optional<QString> passphrase;
    // An empty option falls through to asking; no answer at all stops the install before anything
    // is written.
    if (!options.connectionPassphrase.isEmpty())
        passphrase = options.connectionPassphrase;
    else if (askPassphrase)
        passphrase = askPassphrase();
    if (!passphrase)
        return fail(QStringLiteral("没有输入连接文件的口令，软件未安装。"));
    const ConnectionFile::Opened opened = ConnectionFile::read(options.connectionFile, *passphrase);
    if (opened.error != ConnectionFile::Error::None)
        return fail(ConnectionFile::errorText(opened.error) + QStringLiteral("软件未安装。"));
    QStringEncoder gbk("GBK");
    // The same GBK byte limit as the profile's connection field.
    if (QByteArray(gbk.encode(opened.content.connectionString)).size() > kConnectionFieldBytes)
        return fail(QStringLiteral("连接文件中的连接设置太长，无法保存。软件未安装。"));
    m_joinedConnection = opened.content.connectionString;
    return true;
}

bool SetupInstaller::writeProfile(const InstallOptions &options, const QString &connectionString)
{
    const QString path = QDir(options.folder).filePath(QStringLiteral("connect.ini"));
    const ConnectProfileFile file(path);
    const ConnectProfileFile::Contents contents = file.load();
    // An unreadable connect.ini stops here, so it is never rewritten.
    if (contents.status != ConnectProfileFile::Status::Ok)
        return fail(QStringLiteral("无法写入连接设置文件“%1”。").arg(path));
    QList<ConnectProfile> profiles = contents.profiles;
    bool present = false;
    // Each profile with exactly this connection string becomes the default, and every other one
    // loses the flag; for two matches, both are marked.
    for (ConnectProfile &profile : profiles) {
        const bool ours = profile.connectionString() == connectionString;
        present = present || ours;
        profile.isDefault = ours;
    }
    if (!present) {
        ConnectProfile profile;
        profile.accountSetName = kAccountSet;
        profile.isDefault = true;
        profile.setConnectionString(connectionString);
        if (options.database != DatabaseKind::Embedded) {
            // Server and database names are taken from the connection string's "data source" and
            // "initial catalog" keys.
            const QMap<QString, QString> keys = db::ConnectionString::parse(connectionString);
            profile.serverName = keys.value(QStringLiteral("data source"));
            profile.databaseName = keys.value(QStringLiteral("initial catalog"));
        } else {
            profile.serverName = QStringLiteral(".");
            // The database file's name without its extension: "Mavrek".
            profile.databaseName = QFileInfo(shippedDatabaseEntry()).completeBaseName();
        }
        // The new installation is the one the program opens.
        profiles.prepend(profile);
    }
    // Every profile is written back, the new one first.
    if (!file.rewrite(profiles))
        return fail(QStringLiteral("无法写入连接设置文件“%1”。").arg(path));
    // It may hold the database role's password: its owner alone reads it.
    QFile::setPermissions(path, kPrivate);
    // Recorded only after a successful write, so callers see the path and connection string of a
    // profile that exists.
    m_profileFile = path;
    m_connectionString = connectionString;
    return true;
}

} // namespace vestra::setupkit
