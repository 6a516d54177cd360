/*
 * Seals and opens connection files. seal writes the content as compact JSON, derives an Argon2id
 * key from the passphrase and a fresh salt, and encrypts with XChaCha20-Poly1305, using the header
 * as associated data; a SHA-256 checksum of header and ciphertext is then appended. open reverses
 * this, but checks size, magic, version, checksum and the stated cost before the costly key
 * derivation, and maps each failure to an Error. write and read wrap seal and open with file input
 * and output. Derived keys and decrypted text are wiped once they are used.
 */
#include "connectionfile.h"
#include "platform/db/connection.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtEndian>
#include <sodium.h>
#include <stdexcept>

namespace vestra {

namespace {

const QByteArray Magic = QByteArrayLiteral("VSTRCONN");
constexpr char Version = 1;
constexpr int SaltBytes = crypto_pwhash_SALTBYTES;
constexpr int NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int KeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr int TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr int ChecksumBytes = crypto_hash_sha256_BYTES;
// Header layout: 8 magic bytes, 1 version byte, 4-byte big-endian ops limit, 4-byte memory limit
// in KiB, salt, nonce. With libsodium's 16-byte salt and 24-byte nonce, that is 57 bytes.
constexpr int HeaderBytes = 8 + 1 + 4 + 4 + SaltBytes + NonceBytes;

// The cost of deriving the key: libsodium's interactive limits (64 MiB, two
// passes) are a fraction of a second here and still costly to guess at.
// Files name their own cost; a reader refuses costs outside these bounds, so
// a doctored file cannot make it allocate gigabytes.
constexpr quint32 OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
// The limit is stored in KiB so that it fits the 4-byte header field; 64 MiB is stored as 65536.
constexpr quint32 MemLimitKiB = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
constexpr quint32 MaxOpsLimit = 16;
// A file may ask for between 8 MiB and 1 GiB of memory.
constexpr quint32 MinMemLimitKiB = 8 * 1024;
constexpr quint32 MaxMemLimitKiB = 1024 * 1024;

void ensureSodium()
{
    // The static initialiser makes sodium_init run once. sodium_init returns 1 when libsodium is
    // already initialised, hence the >= 0 test. A failure is remembered, so every later call
    // throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium cannot start");
}

QByteArray checksum(const QByteArray &bytes)
{
    QByteArray out(ChecksumBytes, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char *>(out.data()),
                       reinterpret_cast<const unsigned char *>(bytes.constData()), quint64(bytes.size()));
    return out;
}

// The key from the passphrase (its UTF-8 bytes, exactly as typed); empty
// when the system lacks the memory.
QByteArray deriveKey(const QString &passphrase, const QByteArray &salt, quint32 opsLimit, quint32 memLimitKiB)
{
    QByteArray key(KeyBytes, '\0');
    const QByteArray secret = passphrase.toUtf8();
    // crypto_pwhash fails when it cannot allocate the memory limit (KiB converted to bytes in
    // size_t). The empty key returned then is the failure signal that both callers test.
    if (crypto_pwhash(reinterpret_cast<unsigned char *>(key.data()), KeyBytes, secret.constData(),
                      quint64(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()), opsLimit,
                      size_t(memLimitKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return key;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    randombytes_buf(bytes.data(), size_t(count));
    return bytes;
}

} // namespace

QString ConnectionFile::suffix()
{
    return QStringLiteral("vconn");
}

QString ConnectionFile::nameFilter()
{
    return QStringLiteral("连接文件 (*.vconn)");
}

QByteArray ConnectionFile::seal(const ConnectionFileContent &content, const QString &passphrase)
{
    ensureSodium();
    QJsonObject json;
    json.insert(QStringLiteral("accountSet"), content.accountSetName);
    json.insert(QStringLiteral("connection"), content.connectionString);
    // Not const, so that it can be wiped on both exit paths.
    QByteArray plain = QJsonDocument(json).toJson(QJsonDocument::Compact);

    const QByteArray salt = randomBytes(SaltBytes);
    const QByteArray nonce = randomBytes(NonceBytes);
    // The field order here must match the offsets open reads: costs right after the version byte,
    // salt and nonce at the end of the header.
    QByteArray header = Magic;
    header += Version;
    char number[4];
    qToBigEndian(OpsLimit, number);
    header += QByteArray(number, 4);
    qToBigEndian(MemLimitKiB, number);
    header += QByteArray(number, 4);
    header += salt;
    header += nonce;

    QByteArray key = deriveKey(passphrase, salt, OpsLimit, MemLimitKiB);
    if (key.isEmpty()) {
        wipe(plain);
        throw std::runtime_error("not enough memory to derive the key");
    }
    // The ciphertext is as long as the plaintext plus the 16-byte Poly1305 tag.
    QByteArray sealed(plain.size() + TagBytes, '\0');
    unsigned long long sealedLength = 0;
    // The header goes in as associated data. It stays readable, but any change to version, costs,
    // salt or nonce makes decryption fail.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char *>(sealed.data()), &sealedLength,
        reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
        reinterpret_cast<const unsigned char *>(header.constData()), quint64(header.size()), nullptr,
        reinterpret_cast<const unsigned char *>(nonce.constData()),
        reinterpret_cast<const unsigned char *>(key.constData()));
    wipe(key);
    wipe(plain);
    sealed.resize(qsizetype(sealedLength));
    const QByteArray body = header + sealed;
    // File = header | ciphertext with tag | SHA-256 of those two parts.
    return body + checksum(body);
}

ConnectionFile::Opened ConnectionFile::open(const QByteArray &file, const QString &passphrase)
{
    ensureSodium();
    Opened result;
    result.error = Error::Damaged;
    // The smallest valid file is 57 + 16 + 32 = 105 bytes, which is sealed empty content. This
    // size check also keeps the version-byte read within the data.
    if (file.size() < HeaderBytes + TagBytes + ChecksumBytes || !file.startsWith(Magic)
        || file.at(Magic.size()) != Version)
        return result;
    const QByteArray body = file.left(file.size() - ChecksumBytes);
    // sodium_memcmp compares in constant time. A mismatch means the bytes changed after sealing,
    // so the result stays Damaged instead of WrongPassphrase.
    if (sodium_memcmp(checksum(body).constData(), file.constData() + body.size(), ChecksumBytes) != 0)
        return result;
    // Skips the magic and version byte to reach the two 4-byte costs.
    const char *at = file.constData() + Magic.size() + 1;
    const quint32 opsLimit = qFromBigEndian<quint32>(at);
    const quint32 memLimitKiB = qFromBigEndian<quint32>(at + 4);
    // Checked before deriving, so a doctored cost is refused without allocating anything. Files
    // from seal state 2 passes and 65536 KiB, which lie inside these bounds.
    if (opsLimit < crypto_pwhash_OPSLIMIT_MIN || opsLimit > MaxOpsLimit || memLimitKiB < MinMemLimitKiB
        || memLimitKiB > MaxMemLimitKiB)
        return result;
    const QByteArray header = body.left(HeaderBytes);
    // The salt sits right before the nonce: offset 57 - 24 - 16 = 17.
    const QByteArray salt = header.mid(HeaderBytes - NonceBytes - SaltBytes, SaltBytes);
    const QByteArray nonce = header.right(NonceBytes);
    const QByteArray sealed = body.mid(HeaderBytes);

    QByteArray key = deriveKey(passphrase, salt, opsLimit, memLimitKiB);
    if (key.isEmpty())
        throw std::runtime_error("not enough memory to derive the key");
    // The size check above ensures sealed holds at least the tag, so this length is never
    // negative.
    QByteArray plain(sealed.size() - TagBytes, '\0');
    unsigned long long plainLength = 0;
    const int refused = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char *>(plain.data()), &plainLength, nullptr,
        reinterpret_cast<const unsigned char *>(sealed.constData()), quint64(sealed.size()),
        reinterpret_cast<const unsigned char *>(header.constData()), quint64(header.size()),
        reinterpret_cast<const unsigned char *>(nonce.constData()),
        reinterpret_cast<const unsigned char *>(key.constData()));
    wipe(key);
    if (refused != 0) {
        // The checksum matched: the bytes are as written, the passphrase is not.
        result.error = Error::WrongPassphrase;
        return result;
    }
    plain.resize(qsizetype(plainLength));
    const QJsonDocument json = QJsonDocument::fromJson(plain);
    wipe(plain);
    // A decrypted body that is not a JSON object keeps the preset Damaged error.
    if (!json.isObject())
        return result;
    result.content.accountSetName = json.object().value(QStringLiteral("accountSet")).toString();
    result.content.connectionString = json.object().value(QStringLiteral("connection")).toString();
    const QMap<QString, QString> keys = db::ConnectionString::parse(result.content.connectionString);
    // The content must be a PostgreSQL connection string naming server, database and user.
    // Otherwise the content is cleared, so a caller never gets a partly usable connection.
    if (db::ConnectionString::backendOf(result.content.connectionString) != db::Backend::PostgreSQL
        || keys.value(QStringLiteral("data source")).isEmpty() || keys.value(QStringLiteral("initial catalog")).isEmpty()
        || keys.value(QStringLiteral("user id")).isEmpty()) {
        result.content = {};
        result.error = Error::NotAShopConnection;
        return result;
    }
    result.error = Error::None;
    return result;
}

QString ConnectionFile::errorText(Error error)
{
    switch (error) {
    case Error::None:
        return {};
    case Error::Damaged:
        return QStringLiteral("连接文件已损坏或不是本软件的连接文件，无法导入。请在服务器电脑上重新导出。");
    case Error::WrongPassphrase:
        return QStringLiteral("口令不正确，无法打开连接文件。请输入导出时设置的口令。");
    case Error::NotAShopConnection:
        return QStringLiteral("连接文件中没有数据库服务器的连接，无法导入。请在服务器电脑上重新导出。");
    }
    // Reached only for a value outside the enum.
    return {};
}

bool ConnectionFile::write(const QString &path, const ConnectionFileContent &content, const QString &passphrase,
                           QString *errorText)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    // It unlocks the shop's database with the passphrase alone: the owner's file.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // If seal throws, the QSaveFile is destroyed without commit and its temporary file is
    // discarded.
    const QByteArray bytes = seal(content, passphrase);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

ConnectionFile::Opened ConnectionFile::read(const QString &path, const QString &passphrase)
{
    QFile file(path);
    // A connection file is a few hundred bytes: anything large is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return {Error::Damaged, {}};
    return open(file.readAll(), passphrase);
}

} // namespace vestra
