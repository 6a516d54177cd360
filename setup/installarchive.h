#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace vestra::setupkit {

// The installation archive carried by the setup program: a plain ZIP
// (deflate) appended to the executable. Offsets in its central directory
// count from the start of the executable file, so the whole setup file opens
// as the archive. Entry names are GBK bytes without the UTF-8 flag, as the
// shop's older unpacking tools expect.

// One file or folder to put into the archive.
struct ArchiveSource {
    QString name;       // "Data/Mavrek.db", "reports/"; a folder ends with '/'
    QString sourceFile; // empty for a folder
    bool executable = false;
};

// Writes `stub` (the setup program itself) followed by the archive of
// `entries` to `output`, made executable. Returns an error text, empty on
// success; nothing is left at `output` on failure.
QString writeSetupWithArchive(const QString &stub, const QString &output, const QList<ArchiveSource> &entries);

// GBK bytes of an entry name; empty when the name has a character GBK lacks.
QByteArray gbkName(const QString &name);

// An entry as the archive lists it.
struct ArchiveEntry {
    qint64 index = 0;
    QString name;      // decoded from GBK, '/' between folders
    bool isFolder = false;
    bool executable = false;
    qint64 size = 0;
};

// Reads the archive of a file with libzip.
class InstallArchive {
public:
    InstallArchive();
    ~InstallArchive();
    InstallArchive(const InstallArchive &) = delete;
    InstallArchive &operator=(const InstallArchive &) = delete;

    // False (with errorString()) when the file carries no readable archive.
    bool open(const QString &file);
    QString errorString() const { return m_error; }

    // Every entry, in archive order. An entry whose name could lead outside
    // the installation folder ("../", absolute) makes open() fail instead.
    const QList<ArchiveEntry> &entries() const { return m_entries; }

    // Writes one file entry to `target` (its folder must exist; an existing
    // file there is replaced). A failed extraction removes what it wrote.
    // Error text in Chinese with the system's reason, empty on success.
    QString extract(const ArchiveEntry &entry, const QString &target) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
    QList<ArchiveEntry> m_entries;
    QString m_error;
};

// Entries under "setup/" are the setup window's own: the start of the setup
// file runs them from a temporary folder; the installation leaves them out.
bool isSetupOnlyEntry(const QString &name);

// The system's reason for a failed file operation (an errno value), in
// Chinese with the system's own text after it.
QString systemErrorText(int error);

// Whether an archive name is safe to unpack under a folder: relative, no
// "..", no backslash, no empty part.
bool isSafeEntryName(const QString &name);

} // namespace vestra::setupkit
