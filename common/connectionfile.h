#pragma once
#include <QByteArray>
#include <QString>

namespace vestra {

// A connection file hands a shop's database connection (server, database,
// role and its generated password) from the server's computer to a new
// workstation without anybody typing the password. It is sealed with a
// passphrase the owner chooses: a key derived with Argon2id from the
// passphrase and a random salt, the content encrypted and authenticated with
// XChaCha20-Poly1305 (libsodium). The header (format, key-derivation cost,
// salt, nonce) is authenticated with the content; a checksum over the whole
// file (SHA-256) tells a damaged file from a wrong passphrase.
struct ConnectionFileContent {
    QString accountSetName;
    QString connectionString;
};

class ConnectionFile {
public:
    // The suffix the file dialogs offer.
    static QString suffix(); // "vconn"
    static QString nameFilter();
    // Shortest passphrase a file is sealed with.
    static constexpr int MinimumPassphraseLength = 8;

    enum class Error { None, Damaged, WrongPassphrase, NotAShopConnection };
    struct Opened {
        Error error = Error::None;
        ConnectionFileContent content;
    };

    // The sealed bytes; throws std::runtime_error only when the system's
    // random source or memory fails.
    static QByteArray seal(const ConnectionFileContent &content, const QString &passphrase);
    static Opened open(const QByteArray &file, const QString &passphrase);
    // What the user is told for an error (Chinese), empty for None.
    static QString errorText(Error error);

    // The file on disk, written whole or not at all (owner-only permissions).
    static bool write(const QString &path, const ConnectionFileContent &content, const QString &passphrase,
                      QString *errorText = nullptr);
    // Reads and opens; a file that cannot be read counts as damaged.
    static Opened read(const QString &path, const QString &passphrase);
};

} // namespace vestra
