#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vestra {

// One connection profile (account set, 帐套) of connect.ini.
struct ConnectProfile {
    QString accountSetName;
    QString serverName;
    QString databaseName;
    bool isDefault = false;
    // The connection-string field exactly as stored (length byte, scrambled
    // text, padding): rewriting the file puts it back byte for byte.
    QByteArray connectionField;

    QString connectionString() const;
    void setConnectionString(const QString &text);
};

// The connection strings a new profile stores.
QString embeddedProfileConnection(const QString &databaseFile);
QString postgresProfileConnection(const QString &host, int port, const QString &user,
                                  const QString &password, const QString &database);
// A profile of a server connection string: server "host:port" and database
// taken from it.
ConnectProfile serverProfile(const QString &accountSetName, const QString &connectionString);
// The SQL Server form, with the values inserted as typed.
QString sqlServerProfileConnection(const QString &server, const QString &database,
                                   const QString &user, const QString &password);

// connect.ini: fixed records of 426 bytes, no header. Text fields are
// length-prefixed GBK strings, trimmed of bytes up to 0x20 and shifted by +3
// when stored; the default mark is stored plain. A partial record at the end
// of a damaged file is ignored when reading and dropped by a rewrite.
class ConnectProfileFile {
public:
    static constexpr int RecordSize = 426;

    enum class Status { Ok, CannotOpen, CannotCreate };
    struct Contents {
        Status status = Status::Ok;
        QList<ConnectProfile> profiles;
    };

    explicit ConnectProfileFile(const QString &path = defaultPath());
    // connect.ini in the program's data folder.
    static QString defaultPath();
    QString path() const { return m_path; }

    // Every whole record in file order; a missing file is created empty.
    Contents load() const;
    // Adds one record at the end (over a partial tail record, if any).
    bool append(const ConnectProfile &profile) const;
    // Replaces the file with these records, in order; the old file stays
    // untouched when writing fails.
    bool rewrite(const QList<ConnectProfile> &profiles) const;

    // The first profile marked default, in file order.
    static std::optional<ConnectProfile> firstDefault(const QList<ConnectProfile> &profiles);

    // Adds the profile as the one default (the others lose their marks); it
    // replaces the first profile of the same connection string, or of the
    // same server and database. False when the file cannot be written.
    bool addAsDefault(const ConnectProfile &profile) const;

    static QByteArray encodeRecord(const ConnectProfile &profile);
    static ConnectProfile decodeRecord(const QByteArray &record);

private:
    QString m_path;
};

} // namespace vestra
