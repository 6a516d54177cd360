// Several workstations on one PostgreSQL server: the server's computer
// exports its profile as a connection file (增加工作站), a second computer
// imports it in the profile window with the passphrase, and both log in
// and save a sale. A wrong passphrase and a damaged file change nothing.
#include "app/ufrmlogin.h"
#include "app/ufrmselectserver.h"
#include "app/ufrmworkstation.h"
#include "common/connectionfile.h"
#include "common/connectprofiles.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "common/udmpublic.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "tests/support/shareddatamodule.h"
#include "tests/support/stockdocuments.h"
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace vestra;
using forms::MessageScript;

namespace {

// The passphrase every export and the correct import share; the rejected import reuses the same
// text with a different final digit, so it fails on the passphrase alone and not on its length or
// form.
const QString Passphrase = QStringLiteral("两台电脑 2026");

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// alike to callers; the connect.ini checks on the second computer rely on this.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One computer: its own data folder (connect.ini).
struct Computer {
    // Each Computer owns a temporary folder that is removed when the object goes out of scope, so
    // the connect.ini files of different computers never mix.
    QTemporaryDir folder;
    // Constructing a Computer switches the program data folder to it at once, so the last one
    // built stays active until use() is called on another.
    Computer() { use(); }
    // Must be called before anything that reads or writes profiles for this computer; cleanup()
    // clears the override again by passing an empty path.
    void use() { overrideProgramDataFolder(folder.path()); }
    QString connectIni() const { return folder.filePath(QStringLiteral("connect.ini")); }
};

// Drives 导入 in the profile window: the file chosen, the passphrase typed.
void importWith(MessageScript &script, TfrmSelectServer &window, const QString &file, const QString &passphrase)
{
    // Handlers are matched to modal dialogs in the order they open: the file chooser first, then
    // the passphrase prompt. A dialog of another type makes the reference dynamic_cast throw
    // std::bad_cast.
    script.onModal([file](QDialog &dialog) {
        auto &chooser = dynamic_cast<QFileDialog &>(dialog);
        chooser.selectFile(file);
        dialog.accept();
    });
    script.onModal([passphrase](QDialog &dialog) {
        auto &ask = dynamic_cast<QInputDialog &>(dialog);
        ask.setTextValue(passphrase);
        ask.accept();
    });
    // Clicking 导入 opens both dialogs modally and the handlers queued above answer them, so the
    // order of the onModal calls must follow the window's order.
    window.BtnImport->click();
}

// The computer's start-up: its default profile connected, admin signed in.
bool logInAsAdmin()
{
    // Clears run-time globals left by an earlier login, so ConnectedOK and CurrentUserNo reflect
    // only this start-up.
    test::resetRunTimeValues();
    createDMPublic();
    DMPublic->DataModuleCreate();
    // If the default profile of the active data folder could not be connected, the login window is
    // not tried at all.
    if (!ConnectedOK)
        return false;
    Tfrmlogin login;
    login.show();
    login.edtuserno->setText(QStringLiteral("admin"));
    login.edtPassword->setText(QStringLiteral("admin"));
    login.btnconfirm->click();
    // Success needs both the connection still open and admin recorded as the current user after
    // the confirm click.
    return ConnectedOK && CurrentUserNo == QStringLiteral("admin");
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT

    QTemporaryDir registryFolder;
    // Created in initTestCase and released in cleanupTestCase; being declared after
    // registryFolder, it is also destroyed before that folder.
    std::unique_ptr<settings::ScopedRegistryFile> registry;

private Q_SLOTS:
    void initTestCase()
    {
        // Qt's test mode makes QStandardPaths return test-specific locations, so the user's real
        // files are left alone.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(registryFolder.isValid());
        registry = std::make_unique<settings::ScopedRegistryFile>(registryFolder.filePath(QStringLiteral("registry.ini")));
    }
    void cleanupTestCase() { registry.reset(); }

    // After each test the data module is destroyed and the data-folder override cleared, so a
    // failed test does not leave the next one logged in or pointed at a removed folder.
    void cleanup()
    {
        destroyDMPublic();
        overrideProgramDataFolder(QString());
        test::resetRunTimeValues();
    }

    void secondComputerJoinsThroughConnectionFile()
    {
        VESTRA_REQUIRE_POSTGRES();
        test::TestDatabase shop(QStringLiteral("postgresql"));
        // The shop's database on the server, reached over TCP.
        const QString serverConnection = shop.connectionString();
        // A data source starting with '/' would be a Unix-socket directory; the exported file must
        // carry a host that another computer can reach over TCP.
        QVERIFY(!db::ConnectionString::parse(serverConnection).value(QStringLiteral("data source")).startsWith(QLatin1Char('/')));
        QTemporaryDir handOver;
        // Both connection files live in handOver, which outlives the switches between the two
        // Computer folders.
        const QString file = handOver.filePath(QStringLiteral("衡衣服装鞋业.vconn"));

        // The server's computer: its profile, and 增加工作站 for it.
        Computer server;
        // Made the default so that it is the first and only entry in the window's list.
        QVERIFY(ConnectProfileFile().addAsDefault(serverProfile(QStringLiteral("衡衣服装鞋业"), serverConnection)));
        {
            MessageScript script;
            TfrmSelectServer window;
            window.show();
            // Runs while the 增加工作站 dialog opened by BtnWorkstation is modal; every check inside
            // happens before the dialog closes.
            script.onModal([&](QDialog &dialog) {
                auto &station = dynamic_cast<Tfrmworkstation &>(dialog);
                // The server answered: it says how it listens now.
                QVERIFY2(station.lblServer->text().contains(QStringLiteral("listen_addresses")),
                         qPrintable(station.lblServer->text()));
                // Entering the network is expected to regenerate the commands memo, which must
                // then hold a pg_hba-style line for this database and network using scram-sha-256.
                station.edtnetwork->setText(QStringLiteral("192.168.1.0/24"));
                const QString database = db::ConnectionString::parse(serverConnection).value(QStringLiteral("initial catalog"));
                QVERIFY(station.memoCommands->toPlainText().contains(
                    QStringLiteral("host %1 ").arg(database)));
                QVERIFY(station.memoCommands->toPlainText().contains(QStringLiteral("192.168.1.0/24 scram-sha-256")));

                // Refused: a short passphrase, two that differ.
                station.edtaddress->setText(db::ConnectionString::parse(serverConnection)
                                                .value(QStringLiteral("data source")).section(QLatin1Char(':'), 0, 0));
                // Seven characters: the first refusal, whose message is checked afterwards as the
                // first text.
                station.edtpassphrase->setText(QStringLiteral("1234567"));
                station.edtconfirm->setText(QStringLiteral("1234567"));
                QVERIFY(!station.ExportTo(file));
                station.edtpassphrase->setText(Passphrase);
                // The confirmation differs by one character: the second refusal, after which no
                // file may exist.
                station.edtconfirm->setText(Passphrase + QLatin1Char('x'));
                QVERIFY(!station.ExportTo(file));
                QVERIFY(!QFile::exists(file));
                // This test's server is on this computer, so its address is a
                // local one: the window asks, and is told to go on.
                station.edtconfirm->setText(Passphrase);
                // The queued Yes answers the local-address question asked during ExportTo; four
                // texts result in all, and the test checks only the first, second and fourth.
                script.answer(forms::Answer::Yes);
                QVERIFY(station.ExportTo(file));
                station.BtnClose->click();
            });
            // The workstation button acts on the current item, so the only profile is selected
            // first.
            window.ListView1->setCurrentItem(window.ListView1->topLevelItem(0));
            window.BtnWorkstation->click();
            // Exactly one modal dialog ran, so exporting from inside the dialog opened no file or
            // passphrase dialogs.
            QCOMPARE(script.modalRuns(), QStringList{QStringLiteral("增加工作站")});
            QCOMPARE(script.texts().size(), 4);
            QCOMPARE(script.texts().at(0), QStringLiteral("口令至少要8个字符。"));
            QCOMPARE(script.texts().at(1), QStringLiteral("两次输入的口令不一致，请重新输入。"));
            QVERIFY(script.texts().at(3).startsWith(QStringLiteral("连接文件已保存到：")));
        }
        const QByteArray sealed = fileBytes(file);
        QVERIFY(!sealed.isEmpty());
        // The database name must not appear as plain UTF-8 bytes, showing that the file content is
        // sealed rather than stored as text.
        QVERIFY(!sealed.contains(db::ConnectionString::parse(serverConnection).value(QStringLiteral("initial catalog")).toUtf8()));

        // The second computer: nothing set up yet.
        Computer second;
        // A fresh folder may lack connect.ini or hold an empty one; both count as nothing set up.
        QVERIFY(!QFile::exists(second.connectIni()) || fileBytes(second.connectIni()).isEmpty());
        const QString damaged = handOver.filePath(QStringLiteral("damaged.vconn"));
        {
            QByteArray bytes = sealed;
            // XOR with 0x20 flips one bit of the middle byte (in a 200-byte file, byte 100). The
            // import must report this as damaged rather than as a wrong passphrase.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
            QFile out(damaged);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        {
            MessageScript script;
            TfrmSelectServer window;
            window.show();
            // Both failing imports run under one script; each must add exactly one error text, in
            // this order.
            importWith(script, window, file, QStringLiteral("两台电脑 2025"));
            importWith(script, window, damaged, Passphrase);
            QCOMPARE(script.texts(),
                     QStringList({ConnectionFile::errorText(ConnectionFile::Error::WrongPassphrase),
                                  ConnectionFile::errorText(ConnectionFile::Error::Damaged)}));
            // Neither failed import wrote a profile, listed one, or chose a connection.
            QVERIFY(fileBytes(second.connectIni()).isEmpty());
            QCOMPARE(window.ListView1->topLevelItemCount(), 0);
            QVERIFY(CurrentConnectionString.isEmpty());

            // The right passphrase: the profile is stored and, the first one
            // of this computer, chosen at once.
            script.clear();
            // With the right passphrase one message confirms the import, and the window closes
            // accepted with the imported set as the current account set.
            importWith(script, window, file, Passphrase);
            QCOMPARE(script.texts().size(), 1);
            QVERIFY2(script.texts().constFirst().startsWith(QStringLiteral("已导入帐套“衡衣服装鞋业”")),
                     qPrintable(script.texts().constFirst()));
            QCOMPARE(window.result(), int(QDialog::Accepted));
            QCOMPARE(CurrentAccountSet, QStringLiteral("衡衣服装鞋业"));
        }
        // The second computer's connect.ini now holds one profile, marked default, whose
        // connection fields match the server's, so both computers reach the same database.
        const QList<ConnectProfile> joined = ConnectProfileFile().load().profiles;
        QCOMPARE(joined.size(), 1);
        QVERIFY(joined.constFirst().isDefault);
        const QMap<QString, QString> theirs = db::ConnectionString::parse(joined.constFirst().connectionString());
        const QMap<QString, QString> ours = db::ConnectionString::parse(serverConnection);
        // Only these four keys are compared; any other connection fields may differ.
        for (const char *key : {"data source", "initial catalog", "user id", "password"})
            QCOMPARE(theirs.value(QLatin1String(key)), ours.value(QLatin1String(key)));

        // Both computers start, log in and save a sale on the one database.
        server.use();
        // The server's computer logs in and saves the first sale. Its data module is then
        // destroyed so the second computer's start-up builds a fresh one.
        QVERIFY(logInAsAdmin());
        VESTRA_TRY(test::saveSale(*DMPublic->ADCNN, QStringLiteral("202612140001")));
        destroyDMPublic();
        // Switching folders makes logInAsAdmin read the second computer's connect.ini, that is,
        // the imported profile.
        second.use();
        QVERIFY(logInAsAdmin());
        VESTRA_TRY(test::saveSale(*DMPublic->ADCNN, QStringLiteral("202612140002")));
        QSqlQuery q = DMPublic->ADCNN->exec(QStringLiteral("select count(*) from xsdzb"));
        QVERIFY(q.next());
        // Two rows in xsdzb show that both computers wrote to the one shared database.
        QCOMPARE(q.value(0).toInt(), 2);
        const test::StockRow stock = test::stockRow(*DMPublic->ADCNN, QStringLiteral("A"), QStringLiteral("P1"),
                                                    QStringLiteral("001"), QStringLiteral("001"));
        // The shared stock row must reflect both saved sales, compared as text formatted to two
        // decimals.
        QCOMPARE(stock.cksl.toString(2), QStringLiteral("-4.00"));
    }

    // A server that does not answer (switched off, not yet open to the
    // network): the import asks before it stores the profile.
    void unreachableServerIsAskedAbout()
    {
        Computer here;
        QTemporaryDir handOver;
        const QString file = handOver.filePath(QStringLiteral("店.vconn"));
        // Port 1 on the loopback address is expected to refuse connections, so the import finds no
        // answering server.
        const QString connection = db::ConnectionString::postgres(QStringLiteral("127.0.0.1"), 1, QStringLiteral("mavrek"),
                                                                  QStringLiteral("pw"), QStringLiteral("mavrek"));
        // The file is written directly with ConnectionFile::write, without going through the
        // workstation window.
        QVERIFY(ConnectionFile::write(file, {QStringLiteral("总店"), connection}, Passphrase));
        MessageScript script;
        TfrmSelectServer window;
        window.show();
        // No answer is queued, so the question gets No, and the profile must not be stored.
        importWith(script, window, file, Passphrase); // the question answered No
        QCOMPARE(script.texts().size(), 1);
        QVERIFY2(script.texts().constFirst().startsWith(QStringLiteral("现在连不上数据库服务器 127.0.0.1:1")),
                 qPrintable(script.texts().constFirst()));
        QVERIFY(ConnectProfileFile().load().profiles.isEmpty());

        script.clear();
        // With Yes queued the import goes on: two texts appear, and the stored connection string
        // equals the one written.
        script.answer(forms::Answer::Yes);
        importWith(script, window, file, Passphrase);
        QCOMPARE(script.texts().size(), 2);
        const QList<ConnectProfile> stored = ConnectProfileFile().load().profiles;
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.constFirst().connectionString(), connection);
    }

    // A local account set cannot be shared: the window is not offered for it.
    void localAccountSetHasNoWorkstations()
    {
        Computer here;
        // An SQLite profile is a local database: the workstation button must refuse it with one
        // message and open no dialog.
        QVERIFY(ConnectProfileFile().addAsDefault(serverProfile(QStringLiteral("单机"),
                                                                db::ConnectionString::sqlite(here.folder.filePath(QStringLiteral("a.db"))))));
        MessageScript script;
        TfrmSelectServer window;
        window.show();
        window.ListView1->setCurrentItem(window.ListView1->topLevelItem(0));
        window.BtnWorkstation->click();
        QVERIFY(script.modalRuns().isEmpty());
        QCOMPARE(script.texts().size(), 1);
        QVERIFY(script.texts().constFirst().startsWith(QStringLiteral("帐套“单机”是本地数据库")));
    }
};

QTEST_MAIN(TestWorkstations)
#include "tst_workstations.moc"
