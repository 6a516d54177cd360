// The connection file a new workstation imports: what it carries, and the
// files it refuses (wrong passphrase, damage, a doctored cost, no server).
// And the server-side advice: the shop's network and the lines to add.
#include "common/connectionfile.h"
#include "common/workstationaccess.h"
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace vestra;

namespace {

const ConnectionFileContent Shop{QStringLiteral("衡衣服装鞋业"),
                                 QStringLiteral("Provider=PostgreSQL;Password=Ab3dEf7hJk9mNp2qRs4tUv6w;User ID=mavrek;"
                                                "Initial Catalog=mavrek;Data Source=192.168.1.10:5432")};
const QString Passphrase = QStringLiteral("春天的衬衫 2026");

// The file's own checksum (SHA-256 of everything before it), put right
// after a change, so that only the change itself is judged.
QByteArray withChecksum(QByteArray file)
{
    file.chop(32);
    return file + QCryptographicHash::hash(file, QCryptographicHash::Sha256);
}

} // namespace

class TestConnectionFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sealedFileOpensWithItsPassphraseOnly()
    {
        const QByteArray file = ConnectionFile::seal(Shop, Passphrase);
        // Nothing of the connection is readable in the file.
        QVERIFY(!file.contains("mavrek"));
        QVERIFY(!file.contains("Ab3dEf7hJk9mNp2qRs4tUv6w"));
        QVERIFY(!file.contains("192.168"));
        // Fresh salt and nonce each time.
        QVERIFY(ConnectionFile::seal(Shop, Passphrase) != file);

        const ConnectionFile::Opened opened = ConnectionFile::open(file, Passphrase);
        QCOMPARE(opened.error, ConnectionFile::Error::None);
        QCOMPARE(opened.content.accountSetName, Shop.accountSetName);
        QCOMPARE(opened.content.connectionString, Shop.connectionString);

        for (const QString &wrong : {QStringLiteral("春天的衬衫 2025"), QStringLiteral(" 春天的衬衫 2026"), QString()}) {
            const ConnectionFile::Opened refused = ConnectionFile::open(file, wrong);
            QCOMPARE(refused.error, ConnectionFile::Error::WrongPassphrase);
            QVERIFY(refused.content.connectionString.isEmpty());
        }
        QCOMPARE(ConnectionFile::errorText(ConnectionFile::Error::WrongPassphrase),
                 QStringLiteral("口令不正确，无法打开连接文件。请输入导出时设置的口令。"));
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expected");
        const int damaged = int(ConnectionFile::Error::Damaged);
        const int wrong = int(ConnectionFile::Error::WrongPassphrase);
        QTest::newRow("empty") << 0 << damaged;
        QTest::newRow("cut short") << 1 << damaged;
        QTest::newRow("byte changed in the sealed text") << 2 << damaged;
        QTest::newRow("other program's file") << 3 << damaged;
        QTest::newRow("newer format") << 4 << damaged;
        // A changed salt with a matching checksum: the content no longer
        // opens, which is all a reader can tell.
        QTest::newRow("salt changed, checksum redone") << 5 << wrong;
        // A cost that would take gigabytes of memory is never attempted.
        QTest::newRow("cost of 4 GiB, checksum redone") << 6 << damaged;
        QTest::newRow("cost of 100 passes, checksum redone") << 7 << damaged;
    }
    void damagedFilesAreRefused()
    {
        QFETCH(int, kind);
        QFETCH(int, expected);
        QByteArray file = ConnectionFile::seal(Shop, Passphrase);
        switch (kind) {
        case 0: file.clear(); break;
        case 1: file.chop(40); break;
        case 2: file[70] = char(file[70] ^ 0x01); break;
        case 3: file.replace(0, 8, "PK\x03\x04xxxx"); break;
        case 4: file[8] = 2; file = withChecksum(file); break;
        case 5: file[20] = char(file[20] ^ 0x01); file = withChecksum(file); break;
        case 6: qToBigEndian<quint32>(4u * 1024 * 1024, file.data() + 13); file = withChecksum(file); break;
        case 7: qToBigEndian<quint32>(100, file.data() + 9); file = withChecksum(file); break;
        }
        const ConnectionFile::Opened opened = ConnectionFile::open(file, Passphrase);
        QCOMPARE(int(opened.error), expected);
        QVERIFY(opened.content.connectionString.isEmpty());
    }

    // A file that opens but names no database server (a local file, or a
    // string without its database) is no workstation's connection.
    void onlyServerConnectionsAreTaken()
    {
        for (const QString &text : {QStringLiteral("Provider=SQLite;Data Source=/home/a/Mavrek.db"),
                                    QStringLiteral("Provider=PostgreSQL;Password=x;User ID=mavrek;Data Source=h")}) {
            const QByteArray file = ConnectionFile::seal({QStringLiteral("x"), text}, Passphrase);
            QCOMPARE(ConnectionFile::open(file, Passphrase).error, ConnectionFile::Error::NotAShopConnection);
        }
    }

    void fileOnDiskIsPrivateAndReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("店.vconn"));
        QVERIFY(ConnectionFile::write(path, Shop, Passphrase));
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(ConnectionFile::read(path, Passphrase).content.connectionString, Shop.connectionString);
        QCOMPARE(ConnectionFile::read(dir.filePath(QStringLiteral("none.vconn")), Passphrase).error,
                 ConnectionFile::Error::Damaged);
        QString error;
        QVERIFY(!ConnectionFile::write(dir.filePath(QStringLiteral("no/such/folder/x.vconn")), Shop, Passphrase, &error));
        QVERIFY(!error.isEmpty());
    }

    void shopNetworkAndAdvice()
    {
        const struct {
            const char *address;
            int prefix;
            const char *network;
        } cases[] = {
            {"192.168.1.23", 24, "192.168.1.0/24"},
            {"10.20.30.40", 16, "10.20.0.0/16"},
            {"172.16.5.9", 32, "172.16.5.9/32"},
            {"192.168.1.23", 0, ""},
            {"fe80::1", 64, ""},
            {"shop-server", 24, ""},
        };
        for (const auto &c : cases)
            QCOMPARE(networkOf(QLatin1String(c.address), c.prefix), QLatin1String(c.network));

        for (const char *local : {"localhost", "127.0.0.1", "::1", "/var/run/postgresql", ""})
            QVERIFY2(isLocalOnlyHost(QLatin1String(local)), local);
        for (const char *remote : {"192.168.1.10", "shop-server"})
            QVERIFY2(!isLocalOnlyHost(QLatin1String(remote)), remote);
        for (const char *yes : {"*", "localhost,192.168.1.10", "0.0.0.0"})
            QVERIFY2(listensOnNetwork(QLatin1String(yes)), yes);
        for (const char *no : {"localhost", "127.0.0.1, ::1", ""})
            QVERIFY2(!listensOnNetwork(QLatin1String(no)), no);

        const ServerAccessAdvice advice = serverAccessAdvice(QStringLiteral("mavrek"), QStringLiteral("mavrek"),
                                                             QStringLiteral("192.168.1.0/24"));
        QCOMPARE(advice.hbaLine, QStringLiteral("host mavrek mavrek 192.168.1.0/24 scram-sha-256"));
        QCOMPARE(advice.listenSetting, QStringLiteral("listen_addresses = '*'"));
        QVERIFY(advice.commands.contains(QStringLiteral("echo 'host mavrek mavrek 192.168.1.0/24 scram-sha-256' | sudo tee -a")));
        // A name that is not a plain word is quoted in pg_hba.conf.
        QVERIFY(serverAccessAdvice(QStringLiteral("Shop 1"), QStringLiteral("a\"b"), QStringLiteral("10.0.0.0/8"))
                    .hbaLine.startsWith(QStringLiteral("host \"Shop 1\" \"a\"\"b\" 10.0.0.0/8")));
    }
};

QTEST_GUILESS_MAIN(TestConnectionFile)
#include "tst_connectionfile.moc"
