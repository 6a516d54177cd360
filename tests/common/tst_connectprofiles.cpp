/*
 * Checks the fixed-size record file of connection profiles against records built by hand, so the
 * code under test never makes its own fixtures. initTestCase builds three records with GBK text
 * shifted by three, distinct connection padding and two default marks. init rewrites them before
 * each test, followed by a 100-byte tail that is not a whole record. Loading, rewriting, appending
 * and single-record encoding and decoding are compared byte for byte, then default import,
 * connection string forms and the data folder fallback are checked.
 */
#include "common/connectprofiles.h"
#include "common/programfolder.h"
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace vestra;

namespace {

// The record is 426 bytes: fields of 100, 30, 40, 1 and 250 bytes, each behind a length byte. So
// the server length byte sits at 101, the mark field at 173 and the connection length byte at 175,
// the offsets the tests below read.
constexpr int Record = ConnectProfileFile::RecordSize;

// Profile text is stored as GBK bytes, and QStringEncoder yields them directly as a QByteArray.
QByteArray gbk(const QString &text)
{
    return QStringEncoder("GBK").encode(text);
}

// Adds three to each byte modulo 256; going through uchar makes bytes near 0xFF wrap to the low
// end.
QByteArray plus3(QByteArray bytes)
{
    for (char &b : bytes)
        b = char(uchar(b) + 3);
    return bytes;
}

// One field as the file holds it: length byte, content, then `padding`
// (not significant, but a kept connection string must keep it too).
QByteArray field(const QByteArray &content, int capacity, char padding = '\0')
{
    // capacity + 1 bytes, the first for the length and all the rest prefilled with padding, so
    // whatever the content does not cover keeps the padding.
    QByteArray f(capacity + 1, padding);
    // Written as one raw byte; the callers here keep content within capacity, so the length fits.
    f[0] = char(content.size());
    f.replace(1, content.size(), content);
    return f;
}

// A record written by hand, independent of the code under test.
QByteArray record(const QString &name, const QString &server, const QString &database, char mark,
                  const QString &connection, char padding = '\0')
{
    // Only the mark goes in unshifted; every text field passes through plus3. The sizes 101 + 31 +
    // 41 + 2 + 251 add up to Record, as the assert below requires.
    QByteArray r = field(plus3(gbk(name)), 100) + field(plus3(gbk(server)), 30)
        + field(plus3(gbk(database)), 40) + field(QByteArray(1, mark), 1)
        + field(plus3(gbk(connection)), 250, padding);
    Q_ASSERT(r.size() == Record);
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // Empty on a failed open, so a size comparison against it fails instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // QVERIFY returns from this void helper on failure, and the failure is reported on the test
    // that called it.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

class TestConnectProfiles : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path;
    // Kept whole so the tests can compare rewritten bytes, padding included, with what was
    // written.
    QByteArray first, second, third;

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode points QStandardPaths at test locations, so the AppDataLocation fallback
        // checked at the end creates its folder there and not in the user's real data.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("connect.ini"));
        // 鼲 starts with byte 0xFD and 二 ends with 0xFE: stored as 0x00 and 0x01.
        first = record(QStringLiteral("总店"), QStringLiteral("SRV1"), QStringLiteral("mavrek"), '0',
                       QStringLiteral("Provider=SQLite;Data Source=/data/a.db"), char(0xAA));
        // Second and third are both marked '1', so firstDefault has to choose by file order.
        second = record(QStringLiteral("鼲二"), QStringLiteral("."), QStringLiteral("shop"), '1',
                        QStringLiteral("Provider=PostgreSQL;Password=x;User ID=sa;Initial Catalog=shop;Data Source=h:5432"));
        third = record(QStringLiteral("分店"), QStringLiteral("."), QStringLiteral("shop"), '1',
                       QStringLiteral("Provider=SQLite;Data Source=/data/b.db"), char(0x55));
    }

    // Runs before every test, so each starts from the same three records however the previous test
    // changed the file.
    void init() { writeAll(path, first + second + third + QByteArray(100, 'x')); }

    void readsWholeRecordsDecoded()
    {
        // Checks the fixture itself: the second record's name field must hold the wrapped bytes
        // before decoding them proves anything.
        QCOMPARE(second.mid(1, 4), QByteArray::fromHex("0043b901"));
        const auto contents = ConnectProfileFile(path).load();
        QCOMPARE(contents.status, ConnectProfileFile::Status::Ok);
        // 100 bytes is less than one 426-byte record, so only the three whole records are loaded.
        QCOMPARE(contents.profiles.size(), 3); // the 100-byte tail is no record

        const ConnectProfile &p = contents.profiles[1];
        QCOMPARE(p.accountSetName, QStringLiteral("鼲二"));
        QCOMPARE(p.serverName, QStringLiteral("."));
        QCOMPARE(p.databaseName, QStringLiteral("shop"));
        QVERIFY(p.isDefault);
        QVERIFY(!contents.profiles[0].isDefault);
        QCOMPARE(contents.profiles[0].connectionString(), QStringLiteral("Provider=SQLite;Data Source=/data/a.db"));

        // Two records marked default: the first in file order wins.
        const auto chosen = ConnectProfileFile::firstDefault(contents.profiles);
        QVERIFY(chosen);
        QCOMPARE(chosen->accountSetName, QStringLiteral("鼲二"));
        // A list without a default record gives an empty result.
        QVERIFY(!ConnectProfileFile::firstDefault({contents.profiles[0]}));

        // Decoding and encoding again gives the very same bytes.
        QCOMPARE(ConnectProfileFile::encodeRecord(p), second);
    }

    void rewriteKeepsConnectionFieldsAndDropsTheTail()
    {
        const ConnectProfileFile file(path);
        auto profiles = file.load().profiles;
        // After the removal, index 0 is the first record and index 1 the third.
        profiles.removeAt(1);            // delete
        profiles[0].isDefault = false;   // set the last one default
        profiles[1].isDefault = true;
        QVERIFY(file.rewrite(profiles));

        const QByteArray data = readAll(path);
        // Two records and no tail: the rewrite leaves the file exactly as long as what it wrote.
        QCOMPARE(data.size(), 2 * Record);
        // The first record stays non-default, so it comes back unchanged, padding 0xAA included.
        QCOMPARE(data.left(Record), first);                 // padding 0xAA kept
        // From offset 175 on lies the third record's connection field, whose padding has to
        // survive the rewrite.
        QCOMPARE(data.mid(Record + 175), third.mid(175));   // padding 0x55 kept
        // The mark field: length byte 1, then '1'.
        QCOMPARE(data.mid(Record + 173, 2), QByteArray("\x01" "1", 2));
    }

    void appendOverwritesAPartialTail()
    {
        ConnectProfile added;
        added.accountSetName = QStringLiteral("新帐套");
        added.serverName = QStringLiteral("db1");
        added.databaseName = QStringLiteral("shop2");
        added.isDefault = true;
        // Port 0 leaves the port out of Data Source, and an empty password still writes
        // "Password=", as the expected string below shows.
        added.setConnectionString(postgresProfileConnection(QStringLiteral("db1"), 0, QStringLiteral("sa"),
                                                            QString(), QStringLiteral("shop2")));
        const ConnectProfileFile file(path);
        QVERIFY(file.append(added));

        // Three records plus the 100-byte tail became four whole records: the new one starts at 3
        // * Record and covers the tail.
        QCOMPARE(readAll(path).size(), 4 * Record);
        const auto profiles = file.load().profiles;
        QCOMPARE(profiles.size(), 4);
        QCOMPARE(profiles[3].accountSetName, added.accountSetName);
        QCOMPARE(profiles[3].connectionString(),
                 QStringLiteral("Provider=PostgreSQL;Password=;User ID=sa;Initial Catalog=shop2;Data Source=db1"));
        // The earlier default still comes first.
        QCOMPARE(ConnectProfileFile::firstDefault(profiles)->accountSetName, QStringLiteral("鼲二"));
    }

    void storesTrimmedAndCutValues()
    {
        ConnectProfile p;
        p.accountSetName = QStringLiteral(" \t分店\r\n");
        // GBK stores 仓 in two bytes, so 'a' plus sixteen of them is 33 bytes; cutting at 30 would
        // split a character, so 1 + 14 × 2 = 29 bytes are kept, the length read at r[101].
        p.serverName = QLatin1Char('a') + QString(16, QChar(u'仓')); // 33 bytes into 30: no half character
        p.databaseName = QStringLiteral("db");
        p.setConnectionString(QStringLiteral("  ") + QString(300, QLatin1Char('a')));
        const QByteArray r = ConnectProfileFile::encodeRecord(p);
        QCOMPARE(r.size(), Record);
        // Surrounding whitespace is trimmed: 分店 is four GBK bytes, so the length byte is 4.
        QCOMPARE(r.left(5), QByteArray(1, 4) + plus3(gbk(QStringLiteral("分店"))));
        QCOMPARE(uchar(r[101]), uchar(29));
        QCOMPARE(r.mid(173, 2), QByteArray("\x01" "0", 2));
        // The two leading spaces are trimmed, then the 300 'a' are cut to the 250-byte capacity.
        QCOMPARE(uchar(r[175]), uchar(250));

        const ConnectProfile back = ConnectProfileFile::decodeRecord(r);
        QCOMPARE(back.accountSetName, QStringLiteral("分店"));
        QCOMPARE(back.serverName, QLatin1Char('a') + QString(14, QChar(u'仓')));
        QCOMPARE(back.connectionString(), QString(250, QLatin1Char('a')));
    }

    void damagedLengthByteStaysInsideItsField()
    {
        QByteArray r = first;
        // 200 would reach past the server field into the following fields; decoding must read no
        // further than its 30 bytes of capacity.
        r[101] = char(200); // server length over its capacity of 30
        const ConnectProfile p = ConnectProfileFile::decodeRecord(r);
        // Only the prefix is checked, since the clamped read may also decode the field's trailing
        // bytes.
        QVERIFY(p.serverName.startsWith(QStringLiteral("SRV1")));
        // The database field is still read from its own offset, not shifted by the bad length.
        QCOMPARE(p.databaseName, QStringLiteral("mavrek"));
    }

    void missingFileIsCreatedEmpty()
    {
        const QString missing = dir.filePath(QStringLiteral("new/connect.ini"));
        // The parent folder does not exist yet, so load cannot create the file.
        QCOMPARE(ConnectProfileFile(missing).load().status, ConnectProfileFile::Status::CannotCreate);
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("new"))));
        // With the folder present, load creates an empty file and reports Ok.
        const auto contents = ConnectProfileFile(missing).load();
        QCOMPARE(contents.status, ConnectProfileFile::Status::Ok);
        QVERIFY(contents.profiles.isEmpty());
        QVERIFY(QFile::exists(missing));
    }

    // An imported server profile becomes the one default; importing the
    // same connection, or the same server and database, again replaces the
    // stored one instead of adding a twin.
    void addAsDefaultKeepsOneMark()
    {
        const QString file = dir.filePath(QStringLiteral("import.ini"));
        const ConnectProfileFile profiles(file);
        const QString local = embeddedProfileConnection(QStringLiteral("/data/a.db"));
        const QString server = postgresProfileConnection(QStringLiteral("192.168.1.10"), 5432, QStringLiteral("mavrek"),
                                                         QStringLiteral("pw"), QStringLiteral("mavrek"));
        QVERIFY(profiles.addAsDefault(serverProfile(QStringLiteral("本店"), local)));
        QVERIFY(profiles.addAsDefault(serverProfile(QStringLiteral("总店"), server)));
        QList<ConnectProfile> stored = profiles.load().profiles;
        QCOMPARE(stored.size(), 2);
        QVERIFY(!stored.at(0).isDefault);
        QVERIFY(stored.at(1).isDefault);
        // The server name is taken from the connection's Data Source, host and port together.
        QCOMPARE(stored.at(1).serverName, QStringLiteral("192.168.1.10:5432"));
        QCOMPARE(stored.at(1).databaseName, QStringLiteral("mavrek"));
        QCOMPARE(stored.at(1).connectionString(), server);

        // Importing the first connection again moves the default mark back to it instead of adding
        // a third record.
        QVERIFY(profiles.addAsDefault(serverProfile(QStringLiteral("本店"), local)));
        stored = profiles.load().profiles;
        QCOMPARE(stored.size(), 2);
        QVERIFY(stored.at(0).isDefault);
        QVERIFY(!stored.at(1).isDefault);

        // The server's role got a new password: a new file replaces the old
        // profile, whose stale password 选择 would otherwise still find first.
        const QString renewed = postgresProfileConnection(QStringLiteral("192.168.1.10"), 5432, QStringLiteral("mavrek"),
                                                          QStringLiteral("new"), QStringLiteral("mavrek"));
        // Same server and database with another password: the stored record is replaced and keeps
        // its place at index 1.
        QVERIFY(profiles.addAsDefault(serverProfile(QStringLiteral("总店"), renewed)));
        stored = profiles.load().profiles;
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(1).connectionString(), renewed);
        QVERIFY(stored.at(1).isDefault);
        QVERIFY(!stored.at(0).isDefault);
    }

    void connectionStringForms()
    {
        // The password goes in untrimmed, leading and trailing spaces kept.
        QCOMPARE(sqlServerProfileConnection(QStringLiteral("."), QStringLiteral("Mavrek"), QStringLiteral("sa"),
                                            QStringLiteral(" pw ")),
                 QStringLiteral("Provider=SQLOLEDB.1;Password= pw ;Persist Security Info=True;User ID=sa;"
                                "Initial Catalog=Mavrek;Data Source=.;Auto Translate=False"));
        QCOMPARE(embeddedProfileConnection(QStringLiteral("/data/shop.db")),
                 QStringLiteral("Provider=SQLite;Data Source=/data/shop.db"));
        QCOMPARE(postgresProfileConnection(QStringLiteral("dbhost"), 5432, QStringLiteral("vestra"),
                                           QStringLiteral("pw"), QStringLiteral("shop")),
                 QStringLiteral("Provider=PostgreSQL;Password=pw;User ID=vestra;Initial Catalog=shop;"
                                "Data Source=dbhost:5432"));
    }

    void dataFolderFallsBackToApplicationData()
    {
        // An existing folder is returned as given.
        QCOMPARE(chooseDataFolder(dir.path()), dir.path());
        const QString fallback = chooseDataFolder(dir.filePath(QStringLiteral("no-such-folder")));
        // A missing folder falls back to the application data location, which exists afterwards.
        QCOMPARE(fallback, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QVERIFY(QFileInfo(fallback).isDir());
        // A system folder is never the data folder, even for a user (root)
        // who could write there.
        for (const QString &system : {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/bin")})
            QCOMPARE(chooseDataFolder(system), fallback);
    }
};

// Runs the tests under a core application, without a GUI.
QTEST_GUILESS_MAIN(TestConnectProfiles)
#include "tst_connectprofiles.moc"
