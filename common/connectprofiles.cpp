/*
 * Reads and writes the fixed 426-byte records of connect.ini. Each text field is encoded to GBK,
 * trimmed, cut to its capacity without splitting a character, shifted, then given a length byte
 * and zero padding; reading reverses the shift and decodes. encodeRecord and decodeRecord place
 * fields at fixed offsets. ConnectProfile keeps its connection string in the stored scrambled form
 * and decodes it only on request. addAsDefault loads the file, replaces or appends the profile,
 * clears the other default marks and rewrites the whole file.
 */
#include "connectprofiles.h"
#include "platform/db/connection.h"
#include "programfolder.h"
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace vestra {

namespace {

// The records hold database passwords: readable and writable by the owner only.
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;


// Offset and capacity (without the length byte) of each field of a record.
struct Field {
    int offset;
    int capacity;
};
// Each field takes capacity + 1 bytes, and the fields are laid end to end: 0–100, 101–131,
// 132–172, 173–174, 175–425. The last byte, 425, makes RecordSize 426.
constexpr Field AccountSetField{0, 100};
constexpr Field ServerField{101, 30};
constexpr Field DatabaseField{132, 40};
constexpr Field DefaultMarkField{173, 1};
constexpr Field ConnectionField{175, 250};

// Added to each stored text byte and subtracted when reading, wrapping modulo 256.
constexpr int Shift = 3;

QByteArray toGbk(const QString &text)
{
    QStringEncoder gbk("GBK");
    // Falls back to the local 8-bit encoding when no GBK codec is available.
    return gbk.isValid() ? QByteArray(gbk.encode(text)) : text.toLocal8Bit();
}

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? QString(gbk.decode(bytes)) : QString::fromLocal8Bit(bytes);
}

QByteArray trimmedBytes(const QByteArray &bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && uchar(bytes[begin]) <= 0x20)
        ++begin;
    while (end > begin && uchar(bytes[end - 1]) <= 0x20)
        --end;
    return bytes.mid(begin, end - begin);
}

// Cuts GBK text to a byte capacity without splitting a two-byte character.
QByteArray cutGbk(const QByteArray &bytes, int capacity)
{
    qsizetype kept = 0;
    while (kept < bytes.size()) {
        const uchar lead = uchar(bytes[kept]);
        // A byte from 0x81 to 0xFE starts a two-byte character, unless it is the last byte.
        // Example, capacity 3: "AB" followed by a two-byte character keeps only "AB", because the
        // character would end at byte 4.
        const qsizetype width = (lead >= 0x81 && lead <= 0xFE && kept + 1 < bytes.size()) ? 2 : 1;
        if (kept + width > capacity)
            break;
        kept += width;
    }
    return bytes.left(kept);
}

QByteArray shifted(QByteArray bytes, int by)
{
    for (char &b : bytes)
        b = char(uchar(uchar(b) + by)); // wraps modulo 256
    return bytes;
}

// A whole field: length byte, content, zero padding up to the capacity.
QByteArray fieldBytes(const QByteArray &content, int capacity)
{
    QByteArray field(capacity + 1, '\0');
    // The length always fits one byte, since content is cut to its capacity, which is at most 250.
    field[0] = char(content.size());
    field.replace(1, content.size(), content);
    return field;
}

QByteArray scrambledField(const QString &text, int capacity)
{
    return fieldBytes(shifted(cutGbk(trimmedBytes(toGbk(text)), capacity), Shift), capacity);
}

QString unscrambledField(const QByteArray &field)
{
    if (field.isEmpty())
        return {};
    // A length byte larger than the field reads only the bytes present: a length of 200 in the
    // 31-byte server field reads 30.
    const int length = qMin(int(uchar(field[0])), int(field.size()) - 1); // a damaged length byte
    return fromGbk(shifted(field.mid(1, length), -Shift));
}

QByteArray fieldOf(const QByteArray &record, Field field)
{
    return record.mid(field.offset, field.capacity + 1);
}

void putField(QByteArray &record, Field field, const QByteArray &bytes)
{
    record.replace(field.offset, qMin(bytes.size(), qsizetype(field.capacity + 1)), bytes);
}

} // namespace

QString ConnectProfile::connectionString() const
{
    return unscrambledField(connectionField);
}

void ConnectProfile::setConnectionString(const QString &text)
{
    // Text longer than 250 GBK bytes is stored cut to that length.
    connectionField = scrambledField(text, ConnectionField.capacity);
}

QString embeddedProfileConnection(const QString &databaseFile)
{
    return db::ConnectionString::sqlite(databaseFile);
}

QString postgresProfileConnection(const QString &host, int port, const QString &user,
                                  const QString &password, const QString &database)
{
    return db::ConnectionString::postgres(host, port, user, password, database);
}

QString sqlServerProfileConnection(const QString &server, const QString &database,
                                   const QString &user, const QString &password)
{
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + password
        + QStringLiteral(";Persist Security Info=True;User ID=") + user
        + QStringLiteral(";Initial Catalog=") + database + QStringLiteral(";Data Source=") + server
        + QStringLiteral(";Auto Translate=False");
}

ConnectProfile serverProfile(const QString &accountSetName, const QString &connectionString)
{
    const QMap<QString, QString> keys = db::ConnectionString::parse(connectionString);
    ConnectProfile profile;
    profile.accountSetName = accountSetName;
    // Missing keys give an empty server or database.
    profile.serverName = keys.value(QStringLiteral("data source"));
    profile.databaseName = keys.value(QStringLiteral("initial catalog"));
    profile.isDefault = true;
    profile.setConnectionString(connectionString);
    return profile;
}

// ---------------------------------------------------------------------------

ConnectProfileFile::ConnectProfileFile(const QString &path) : m_path(path) {}

QString ConnectProfileFile::defaultPath()
{
    return programDataFilePath(QStringLiteral("connect.ini"));
}

ConnectProfileFile::Contents ConnectProfileFile::load() const
{
    Contents contents;
    QFile file(m_path);
    if (!file.exists()) {
        // A missing file is created empty and owner-only. The result is then Ok with no profiles,
        // or CannotCreate if creation fails.
        if (!file.open(QIODevice::WriteOnly, kPrivate))
            contents.status = Status::CannotCreate;
        return contents;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        contents.status = Status::CannotOpen;
        return contents;
    }
    const QByteArray data = file.readAll();
    // Only whole records are read; a tail shorter than 426 bytes is skipped.
    for (qsizetype at = 0; at + RecordSize <= data.size(); at += RecordSize)
        contents.profiles.append(decodeRecord(data.mid(at, RecordSize)));
    return contents;
}

bool ConnectProfileFile::append(const ConnectProfile &profile) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite, kPrivate))
        return false;
    file.setPermissions(kPrivate); // a file of an older version is made private too
    // Rounds down to whole records. A 900-byte file gives 852, so the new record overwrites the
    // 48-byte partial tail, and resize drops anything after it.
    const qint64 end = file.size() / RecordSize * RecordSize;
    return file.seek(end) && file.write(encodeRecord(profile)) == RecordSize
        && file.resize(end + RecordSize);
}

bool ConnectProfileFile::rewrite(const QList<ConnectProfile> &profiles) const
{
    QSaveFile file(m_path);
    // If a temporary file cannot be created beside the target, QSaveFile writes the target in
    // place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const ConnectProfile &profile : profiles) {
        if (file.write(encodeRecord(profile)) != RecordSize) {
            file.cancelWriting();
            return false;
        }
    }
    // Set before commit, so the file that replaces the old one is owner-only.
    file.setPermissions(kPrivate);
    return file.commit();
}

bool ConnectProfileFile::addAsDefault(const ConnectProfile &profile) const
{
    const Contents contents = load();
    if (contents.status != Status::Ok)
        return false;
    QList<ConnectProfile> profiles = contents.profiles;
    ConnectProfile added = profile;
    added.isDefault = true;
    // The profile window selects by server and database, first match in
    // the file: a profile of the same server and database is replaced in
    // its place (a new password, a new name), never followed by a twin.
    qsizetype same = -1;
    for (qsizetype i = 0; i < profiles.size(); ++i) {
        const ConnectProfile &other = profiles.at(i);
        // Matches by decoded connection string, or by both server and database, and records only
        // the first match. The same loop clears every default mark.
        if (same < 0
            && (other.connectionString() == profile.connectionString()
                || (other.serverName == profile.serverName && other.databaseName == profile.databaseName)))
            same = i;
        profiles[i].isDefault = false;
    }
    // Replacing in place keeps the file order, so a lookup by first match finds the new profile.
    if (same >= 0)
        profiles[same] = added;
    else
        profiles.append(added);
    return rewrite(profiles);
}

std::optional<ConnectProfile> ConnectProfileFile::firstDefault(const QList<ConnectProfile> &profiles)
{
    for (const ConnectProfile &profile : profiles) {
        if (profile.isDefault)
            return profile;
    }
    return std::nullopt;
}

QByteArray ConnectProfileFile::encodeRecord(const ConnectProfile &profile)
{
    QByteArray record(RecordSize, '\0');
    putField(record, AccountSetField, scrambledField(profile.accountSetName, AccountSetField.capacity));
    putField(record, ServerField, scrambledField(profile.serverName, ServerField.capacity));
    putField(record, DatabaseField, scrambledField(profile.databaseName, DatabaseField.capacity));
    // The mark is stored unshifted: length 1, then "1" or "0".
    putField(record, DefaultMarkField, fieldBytes(profile.isDefault ? "1" : "0", DefaultMarkField.capacity));
    putField(record, ConnectionField,
             profile.connectionField.isEmpty() ? fieldBytes({}, ConnectionField.capacity) : profile.connectionField);
    return record;
}

ConnectProfile ConnectProfileFile::decodeRecord(const QByteArray &record)
{
    ConnectProfile profile;
    profile.accountSetName = unscrambledField(fieldOf(record, AccountSetField));
    profile.serverName = unscrambledField(fieldOf(record, ServerField));
    profile.databaseName = unscrambledField(fieldOf(record, DatabaseField));
    // Only the exact bytes 0x01 '1' mean default; any other content reads as not default.
    profile.isDefault = fieldOf(record, DefaultMarkField) == QByteArray("\x01" "1", 2);
    // Kept raw, so that rewriting reproduces the field byte for byte.
    profile.connectionField = fieldOf(record, ConnectionField);
    return profile;
}

} // namespace vestra
