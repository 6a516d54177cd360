/*
 * Writes a setup program with a ZIP archive appended, and reads such archives back at install
 * time. writeSetupWithArchive copies the stub, then for each entry writes a local header and
 * deflates the file after it. It rewrites each header once sizes and CRC are known, and ends with
 * the central directory and end record, all offsets counted from the start of the whole file.
 * InstallArchive opens the result with libzip, lists its entries and extracts them one by one.
 * Both sides keep names in GBK and pass them through isSafeEntryName, and the Unix file mode
 * travels in the external attributes.
 */
#include "installarchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace vestra::setupkit {

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentral = 0x06054b50;
constexpr quint16 kVersionNeeded = 20;
// Made by Unix (3), spec 3.0: the external attributes carry the file mode.
constexpr quint16 kVersionMadeBy = (3 << 8) | 30;
constexpr quint16 kDeflate = 8;
constexpr quint16 kStored = 0;
// Every size and offset goes into 32-bit fields with no ZIP64 records, so anything past this value
// is refused.
constexpr qint64 kZip32Limit = 0xFFFFFFFFLL;

// Little-endian, as all ZIP fields are: put16(0x1234) appends 0x34 then 0x12.
void put16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// MS-DOS date and time, the only ones a plain ZIP entry has.
void dosDateTime(const QDateTime &when, quint16 &date, quint16 &time)
{
    // An invalid time falls back to now. The year is clamped to 1980..2107, the range of the 7-bit
    // year offset, and seconds are halved to the format's two-second steps: 13:45:31 packs to
    // (13<<11)|(45<<5)|15 = 28079.
    const QDateTime local = when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime();
    const QDate d = local.date();
    const QTime t = local.time();
    const int year = qBound(1980, d.year(), 2107);
    date = quint16(((year - 1980) << 9) | (d.month() << 5) | d.day());
    time = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

// What is known of one entry once it is written, kept until the central directory repeats it;
// offset is where its local header starts in the output file.
struct Written {
    QByteArray name;
    quint32 crc = 0;
    quint32 compressed = 0;
    quint32 size = 0;
    quint32 offset = 0;
    quint16 method = kStored;
    quint16 date = 0, time = 0;
    quint32 mode = 0;
};

// The header has a fixed part plus the name and no extra field, so its length depends only on the
// name. That lets the provisional header be overwritten in place after deflating.
QByteArray localHeader(const Written &w)
{
    QByteArray h;
    put32(h, kLocalHeader);
    put16(h, kVersionNeeded);
    put16(h, 0); // no flags: sizes in the header, names not UTF-8
    put16(h, w.method);
    put16(h, w.time);
    put16(h, w.date);
    put32(h, w.crc);
    put32(h, w.compressed);
    put32(h, w.size);
    put16(h, quint16(w.name.size()));
    put16(h, 0);
    h.append(w.name);
    return h;
}

// Deflates (fastest level) one file into `out` at its current position.
QString deflateFile(const QString &source, QFile &out, Written &w)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
    if (in.size() > kZip32Limit)
        return QStringLiteral("%1 is too large for the archive").arg(source);
    z_stream z{};
    // Negative window bits give raw deflate without the zlib wrapper, the form ZIP entries hold.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QStringLiteral("zlib cannot start");
    uLong crc = crc32(0, nullptr, 0);
    qint64 total = 0, packed = 0;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    QString error;
    bool last = false;
    while (!last && error.isEmpty()) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0) {
            error = QStringLiteral("Cannot read %1: %2").arg(source, in.errorString());
            break;
        }
        // The last chunk is the one that reaches end of file or reads nothing. Only that chunk is
        // deflated with Z_FINISH, so an empty file still gets a finished empty stream.
        last = n == 0 || in.atEnd();
        // The CRC and the size cover the uncompressed bytes.
        crc = crc32(crc, reinterpret_cast<const Bytef *>(chunk.constData()), uInt(n));
        total += n;
        z.next_in = reinterpret_cast<Bytef *>(chunk.data());
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const qint64 produced = buffer.size() - qint64(z.avail_out);
            if (out.write(buffer.constData(), produced) != produced) {
                error = QStringLiteral("Cannot write the archive: %1").arg(out.errorString());
                break;
            }
            packed += produced;
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    if (!error.isEmpty())
        return error;
    // The compressed size is checked only at the end, since it is known only then.
    if (packed > kZip32Limit)
        return QStringLiteral("%1 is too large for the archive").arg(source);
    w.crc = quint32(crc);
    w.size = quint32(total);
    w.compressed = quint32(packed);
    return {};
}

} // namespace

QByteArray gbkName(const QString &name)
{
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(name);
    // Encoding and decoding back rejects any character GBK cannot hold; the caller treats the
    // empty result as failure.
    if (encoder.hasError() || QString(QStringDecoder("GBK").decode(bytes)) != name)
        return {};
    return bytes;
}

bool isSafeEntryName(const QString &name)
{
    // Refuses names that could reach outside the target folder: absolute paths, names with a
    // backslash, colon or NUL, and any empty, . or .. part. One trailing slash marks a folder, so
    // bin/ passes while a//b and ../x fail.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

QString writeSetupWithArchive(const QString &stub, const QString &output, const QList<ArchiveSource> &entries)
{
    QFile in(stub);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the setup program %1: %2").arg(stub, in.errorString());
    // Any leftover output file is removed first. On any later error, fail closes and deletes the
    // partial file, so no half-written setup remains.
    QFile::remove(output);
    QFile out(output);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Cannot write %1: %2").arg(output, out.errorString());
    auto fail = [&](const QString &error) {
        out.close();
        QFile::remove(output);
        return error;
    };
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end counts as a read failure.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return fail(QStringLiteral("Cannot copy the setup program: %1").arg(out.errorString()));
    }

    QList<Written> written;
    for (const ArchiveSource &entry : entries) {
        if (!isSafeEntryName(entry.name))
            return fail(QStringLiteral("Unsafe entry name: %1").arg(entry.name));
        Written w;
        w.name = gbkName(entry.name);
        if (w.name.isEmpty())
            return fail(QStringLiteral("The name %1 cannot be written in GBK").arg(entry.name));
        // Checked before each entry because the header offset is stored in 32 bits.
        if (out.pos() > kZip32Limit)
            return fail(QStringLiteral("The archive is too large"));
        w.offset = quint32(out.pos());
        const bool folder = entry.name.endsWith(QLatin1Char('/'));
        dosDateTime(folder ? QDateTime::currentDateTime() : QFileInfo(entry.sourceFile).lastModified(), w.date, w.time);
        // Octal Unix modes with the file type bits: folders 040755, executables 0100755, other
        // files 0100644. Folders carry no data and are stored, while files are deflated.
        w.mode = folder ? 040755 : (entry.executable ? 0100755 : 0100644);
        w.method = folder ? kStored : kDeflate;
        // Written first with zero CRC and sizes to reserve its place, since those are known only
        // after deflating.
        const QByteArray provisional = localHeader(w);
        if (out.write(provisional) != provisional.size())
            return fail(QStringLiteral("Cannot write the archive: %1").arg(out.errorString()));
        if (!folder) {
            const QString error = deflateFile(entry.sourceFile, out, w);
            if (!error.isEmpty())
                return fail(error);
            // The header is written again now that sizes and checksum are known.
            const qint64 end = out.pos();
            out.seek(w.offset);
            out.write(localHeader(w));
            out.seek(end);
        }
        written.append(w);
    }

    const qint64 centralStart = out.pos();
    QByteArray central;
    for (const Written &w : written) {
        put32(central, kCentralHeader);
        put16(central, kVersionMadeBy);
        put16(central, kVersionNeeded);
        put16(central, 0);
        put16(central, w.method);
        put16(central, w.time);
        put16(central, w.date);
        put32(central, w.crc);
        put32(central, w.compressed);
        put32(central, w.size);
        put16(central, quint16(w.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, w.mode << 16);
        put32(central, w.offset); // from the start of the setup file
        central.append(w.name);
    }
    // The end record counts entries in 16 bits and locates the directory with 32-bit numbers. More
    // than 65535 entries, or a directory ending past the limit, is therefore refused.
    if (written.size() > 0xFFFF || centralStart + central.size() > kZip32Limit)
        return fail(QStringLiteral("The archive is too large"));
    QByteArray end;
    put32(end, kEndOfCentral);
    // Disk numbers are 0, and the entry count appears twice, for this disk and in total, as a
    // single-file archive has it.
    put16(end, 0);
    put16(end, 0);
    put16(end, quint16(written.size()));
    put16(end, quint16(written.size()));
    put32(end, quint32(central.size()));
    put32(end, quint32(centralStart));
    put16(end, 0);
    if (out.write(central) != central.size() || out.write(end) != end.size() || !out.flush())
        return fail(QStringLiteral("Cannot write the archive: %1").arg(out.errorString()));
    out.close();
    // The setup file gets execute bits for owner, group and others on top of its current mode.
    out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return {};
}

// ---------------------------------------------------------------------------

struct InstallArchive::Private {
    zip_t *zip = nullptr;
    // zip_discard closes the read-only handle without writing anything back.
    ~Private()
    {
        if (zip)
            zip_discard(zip);
    }
};

InstallArchive::InstallArchive() : d(std::make_unique<Private>()) {}
InstallArchive::~InstallArchive() = default;

bool InstallArchive::open(const QString &file)
{
    // Reopening drops the old entries and handle first, so a failed open leaves no entries.
    m_entries.clear();
    if (d->zip) {
        zip_discard(d->zip);
        d->zip = nullptr;
    }
    int code = 0;
    d->zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
    if (!d->zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_error = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return false;
    }
    QStringDecoder gbk("GBK");
    const zip_int64_t count = zip_get_num_entries(d->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Raw names bypass libzip's own decoding and are decoded as GBK, as the writer encoded
        // them; one unreadable or unsafe name fails the whole open.
        const char *raw = zip_get_name(d->zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw || zip_stat_index(d->zip, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0) {
            m_error = QString::fromUtf8(zip_strerror(d->zip));
            m_entries.clear();
            return false;
        }
        ArchiveEntry entry;
        entry.index = i;
        entry.name = gbk.decode(QByteArray(raw));
        if (gbk.hasError() || !isSafeEntryName(entry.name)) {
            m_error = QStringLiteral("unsafe or unreadable entry name");
            m_entries.clear();
            return false;
        }
        entry.isFolder = entry.name.endsWith(QLatin1Char('/'));
        // A size that libzip cannot report counts as 0.
        entry.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Execute bits are read only from entries made on Unix, where the mode sits in the upper
        // 16 bits: for mode 0100755 the bits masked with 0111 are nonzero. Folders are never
        // marked executable.
        if (zip_file_get_external_attributes(d->zip, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX)
            entry.executable = ((attributes >> 16) & 0111) != 0 && !entry.isFolder;
        m_entries.append(entry);
    }
    return true;
}

QString InstallArchive::extract(const ArchiveEntry &entry, const QString &target) const
{
    if (!d->zip)
        return QStringLiteral("没有打开安装文件");
    zip_file_t *in = zip_fopen_index(d->zip, zip_uint64_t(entry.index), 0);
    if (!in)
        return QStringLiteral("安装程序文件已损坏（%1），请重新下载安装程序").arg(QString::fromUtf8(zip_strerror(d->zip)));
    const QByteArray path = QFile::encodeName(target);
    const mode_t mode = entry.executable ? 0755 : 0644;
    // O_TRUNC overwrites any existing file at target, and O_CLOEXEC keeps the descriptor out of
    // child processes.
    const int out = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (out < 0) {
        const int error = errno;
        zip_fclose(in);
        return systemErrorText(error);
    }
    QString failure;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            failure = QStringLiteral("安装程序文件已损坏（%1），请重新下载安装程序").arg(QString::fromUtf8(zip_file_strerror(in)));
            break;
        }
        if (n == 0)
            break;
        zip_int64_t written = 0;
        // write may store fewer bytes than asked, so the loop continues from where it stopped. It
        // retries on EINTR and treats a zero-byte write as a full disk.
        while (written < n) {
            const ssize_t w = ::write(out, buffer.constData() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                failure = systemErrorText(w < 0 ? errno : ENOSPC);
                break;
            }
            written += w;
        }
        if (!failure.isEmpty())
            break;
    }
    zip_fclose(in);
    // close() reports what the file system could not write (a full disk on
    // a network folder); the mode is set again past the user's umask.
    if (::fchmod(out, mode) != 0 && failure.isEmpty())
        failure = systemErrorText(errno);
    if (::close(out) != 0 && failure.isEmpty())
        failure = systemErrorText(errno);
    // Any failure removes the partial target; an empty result means success.
    if (!failure.isEmpty())
        ::unlink(path.constData());
    return failure;
}

bool isSetupOnlyEntry(const QString &name)
{
    // A case-sensitive prefix test on the entry name.
    return name.startsWith(QLatin1String("setup/"));
}

QString systemErrorText(int error)
{
    QString reason;
    switch (error) {
    case ENOSPC: reason = QStringLiteral("磁盘空间不足"); break;
    case EDQUOT: reason = QStringLiteral("超出了磁盘配额"); break;
    case EACCES:
    case EPERM: reason = QStringLiteral("没有写入权限"); break;
    case EROFS: reason = QStringLiteral("磁盘是只读的"); break;
    case EIO: reason = QStringLiteral("磁盘读写出错"); break;
    case ENAMETOOLONG: reason = QStringLiteral("路径太长"); break;
    case ENOENT: reason = QStringLiteral("文件夹不存在"); break;
    case ENOTDIR: reason = QStringLiteral("路径中有同名的文件"); break;
    case EISDIR: reason = QStringLiteral("已经有同名的文件夹"); break;
    case EEXIST: reason = QStringLiteral("已经有同名的文件"); break;
    case EMFILE:
    case ENFILE: reason = QStringLiteral("打开的文件太多"); break;
    case ENOMEM: reason = QStringLiteral("内存不足"); break;
    case EBUSY:
    case ETXTBSY: reason = QStringLiteral("文件正在使用中"); break;
    default: reason = QStringLiteral("系统错误"); break;
    }
    return QStringLiteral("%1（%2）").arg(reason, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace vestra::setupkit
