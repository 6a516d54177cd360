/*
 * Reads a whole ZIP file into memory, finds the end-of-central-directory record by scanning
 * backwards, and indexes each central directory entry by its UTF-8 name with its flags, method,
 * sizes and local header offset. read then looks an entry up and checks it against the size limits
 * and the file bounds. It skips the local header's own name and extra field, then returns stored
 * bytes as they are or inflates them with zlib as raw deflate into a buffer of exactly the
 * declared size. Every structural inconsistency ends in SheetError through damaged().
 */
#include "zippackage.h"
#include "sheetfiles.h"
#include <QFile>
#include <zlib.h>

namespace vestra::sheet {

namespace {

constexpr quint32 EndOfDirectorySignature = 0x06054b50;
constexpr quint32 DirectoryEntrySignature = 0x02014b50;
constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr int EndOfDirectorySize = 22;

// ZIP fields are little-endian; the caller must make sure two bytes exist at the offset.
quint16 read16(const QByteArray &data, qsizetype at)
{
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint16(p[0] | (p[1] << 8));
}

// Combines two little-endian halves, low one first, so four bytes are read starting at the offset.
quint32 read32(const QByteArray &data, qsizetype at)
{
    return quint32(read16(data, at)) | (quint32(read16(data, at + 2)) << 16);
}

// Parts larger than this are no sheet a shop imports (and no allocation
// is made for the size a damaged directory claims).
constexpr quint32 MaxPartBytes = 512u * 1024 * 1024;

// One message serves every structural check; [[noreturn]] lets a branch end with this call.
[[noreturn]] void damaged()
{
    throw SheetError(QStringLiteral("文件已损坏或不完整，无法读取；请在Excel中打开它，另存后再导入"));
}

} // namespace

ZipPackage::ZipPackage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SheetError(CannotOpen());
    // The whole package stays in m_data for the object's life, and read slices parts out of it.
    m_data = file.readAll();

    // The end record is the last thing in the file, before a comment of at most 64 KiB.
    qsizetype end = -1;
    // Starts at the last position where a 22-byte record fits and walks back at most 0xFFFF
    // further bytes, the longest comment the record's 16-bit length allows. A file shorter than 22
    // bytes never enters the loop and is reported damaged.
    for (qsizetype at = m_data.size() - EndOfDirectorySize; at >= 0 && at >= m_data.size() - EndOfDirectorySize - 0xFFFF; --at) {
        if (read32(m_data, at) == EndOfDirectorySignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        damaged();

    // In the ZIP format, offset 10 of the end record holds the total number of directory entries
    // and offset 16 the directory's start.
    const int count = read16(m_data, end + 10);
    qsizetype at = read32(m_data, end + 16);
    for (int i = 0; i < count; ++i) {
        // Each directory entry is a fixed 46 bytes followed by its name, extra field and comment;
        // the bounds test comes before any read.
        if (at + 46 > m_data.size() || read32(m_data, at) != DirectoryEntrySignature)
            damaged();
        Entry entry;
        entry.flags = read16(m_data, at + 8);
        entry.method = read16(m_data, at + 10);
        entry.packedSize = read32(m_data, at + 20);
        entry.size = read32(m_data, at + 24);
        entry.headerOffset = read32(m_data, at + 42);
        const int nameLength = read16(m_data, at + 28);
        const int extraLength = read16(m_data, at + 30);
        const int commentLength = read16(m_data, at + 32);
        if (at + 46 + nameLength > m_data.size())
            damaged();
        // QHash::insert replaces an earlier entry of the same name, so the last one in the
        // directory wins.
        m_entries.insert(QString::fromUtf8(m_data.mid(at + 46, nameLength)), entry);
        // Adding the three variable lengths lands on the next entry's signature; a name of 19
        // bytes with no extra field or comment moves 65 bytes.
        at += 46 + nameLength + extraLength + commentLength;
    }
}

QByteArray ZipPackage::read(const QString &name) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.constEnd())
        throw SheetError(QStringLiteral("文件已损坏，或者不是Excel工作簿（缺少其中的%1）").arg(name));
    const Entry &entry = *found;
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (entry.flags & 1) // encrypted entry
        throw SheetError(PasswordProtected());
    if (entry.size > MaxPartBytes)
        throw SheetError(TooLarge());
    // Deflate packs at most about 1:1032; a directory claiming more is damaged.
    if (entry.method != 0 && quint64(entry.size) > quint64(entry.packedSize) * 1100 + 1024)
        damaged();
    const qsizetype header = entry.headerOffset;
    if (header + 30 > m_data.size() || read32(m_data, header) != LocalHeaderSignature)
        damaged();
    // The local header repeats the name and extra lengths at offsets 26 and 28, and they may
    // differ from the directory's, so the data starts after the local copies. With the 30-byte
    // header, a 19-byte name and no extra field, the data begins 49 bytes in.
    const qsizetype start = header + 30 + read16(m_data, header + 26) + read16(m_data, header + 28);
    if (start + qsizetype(entry.packedSize) > m_data.size())
        damaged();
    // Method 0 is stored, so the packed bytes are the part itself.
    const QByteArray packed = m_data.mid(start, entry.packedSize);
    if (entry.method == 0)
        return packed;
    if (entry.method != Z_DEFLATED)
        damaged();

    // The buffer is sized from the directory's claim, already capped by MaxPartBytes, so one
    // inflate call with Z_FINISH must end the stream exactly at that size.
    QByteArray unpacked(qsizetype(entry.size), Qt::Uninitialized);
    z_stream stream = {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef *>(unpacked.data());
    stream.avail_out = uInt(unpacked.size());
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) // raw deflate, no zlib header
        damaged();
    const int result = inflate(&stream, Z_FINISH);
    // A stream that ends early, runs out of output room or decodes to another length counts as
    // damaged. inflateEnd runs before the throw so zlib's state is released.
    const bool complete = result == Z_STREAM_END && stream.total_out == entry.size;
    inflateEnd(&stream);
    if (!complete)
        damaged();
    return unpacked;
}

} // namespace vestra::sheet
