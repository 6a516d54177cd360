// The profile window and the connection dialog: what they do to connect.ini,
// the current connection values and the registry, and the creation of a new
// account-set database on first use.
#include "app/ufrmadminpassword.h"
#include "app/ufrmconnectset.h"
#include "app/ufrmselectserver.h"
#include "common/connectprofiles.h"
#include "common/password.h"
#include "common/programfolder.h"
#include "common/runtime.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include "tests/support/testdb.h"
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace vestra;
using forms::MessageScript;

namespace {

// Builds one record for ConnectProfileFile::rewrite; the connection string goes in through
// setConnectionString, so the tests read it back with connectionString() instead of comparing a
// raw field.
ConnectProfile profile(const QString &name, const QString &server, const QString &database, bool isDefault,
                       const QString &connection)
{
    ConnectProfile p;
    p.accountSetName = name;
    p.serverName = server;
    p.databaseName = database;
    p.isDefault = isDefault;
    p.setConnectionString(connection);
    return p;
}

// A file that cannot be opened reads as an empty array, so a missing connect.ini and an empty one
// both give size 0 in the checks below.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills the connection dialog and presses a button of it.
void fillConnection(QDialog &dialog, DatabaseKind kind, const QString &name, const QString &server,
                    const QString &database, const QString &user = {}, const QString &password = {})
{
    // The cast to a reference throws std::bad_cast when the modal dialog is not the connection
    // dialog, so a driver run against the wrong dialog fails at once. The kind is set before the
    // texts because setKind changes edtserver (it shows localhost for PostgreSQL in
    // serverDatabase), and would otherwise overwrite the typed server.
    auto &set = dynamic_cast<Tfrmconnectset &>(dialog);
    set.setKind(kind);
    set.EdtZTMC->setText(name);
    set.edtserver->setText(server);
    set.edtdatabase->setText(database);
    set.edtuser->setText(user);
    set.edtpassword->setText(password);
}

// Returns a modal driver for the administrator password dialog that types both entries and presses
// OK once; first and second are captured by value, so the driver stays valid after this call
// returns.
MessageScript::ModalDriver typePassword(const QString &first, const QString &second)
{
    return [first, second](QDialog &dialog) {
        auto &ask = dynamic_cast<Tfrmadminpassword &>(dialog);
        ask.edtpassword->setText(first);
        ask.edtconfirm->setText(second);
        ask.btnok->click();
    };
}

// host, port, user, password and database of a PostgreSQL connection string.
struct ServerFields {
    QString server, user, password, database;
};

// Maps the connection string's "data source", "user id", "password" and "initial catalog" keys to
// the fields the connection dialog asks for, so a test database's own string can be typed back
// into the dialog.
ServerFields serverFields(const QString &connectionString)
{
    const auto keys = db::ConnectionString::parse(connectionString);
    return {keys.value(QStringLiteral("data source")), keys.value(QStringLiteral("user id")),
            keys.value(QStringLiteral("password")), keys.value(QStringLiteral("initial catalog"))};
}

} // namespace

// Each test runs against a fresh temporary folder used as the program data folder, with the
// registry file inside it; init sets this up and cleanup tears it down, so connect.ini, databases
// and registry values never carry over from one test to the next.
class TestProfiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Stands in for the registry while it lives, writing to registry.ini in the temporary folder.
    std::unique_ptr<settings::ScopedRegistryFile> registry;
    // The path of connect.ini as the code under test computes it, taken after the data folder is
    // overridden.
    QString iniPath;

    // Puts known values into the current-connection globals, so a test can see that a failed,
    // cancelled or refused action left them alone: after a failed 新建 the account set still reads
    // 之前.
    void resetCurrentValues()
    {
        CurrentConnectionString = QStringLiteral("Provider=SQLite;Data Source=/before.db");
        CurrentAccountSet = QStringLiteral("之前");
        CurrentDatabase = QStringLiteral("before");
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // A new folder per test; the old one is removed with its files in cleanup.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // The data folder must be overridden before defaultPath is asked, or iniPath would point
        // at the real program folder; the QCOMPARE below checks exactly that.
        overrideProgramDataFolder(dir->path());
        registry = std::make_unique<settings::ScopedRegistryFile>(dir->filePath(QStringLiteral("registry.ini")));
        iniPath = ConnectProfileFile::defaultPath();
        QCOMPARE(iniPath, dir->filePath(QStringLiteral("connect.ini")));
        resetCurrentValues();
    }

    void cleanup()
    {
        // The registry file lives in the temporary folder, so it is released first, then the
        // override is cleared, and only then is the folder deleted.
        registry.reset();
        overrideProgramDataFolder(QString());
        dir.reset();
    }

    // A fresh machine: no connect.ini. The window creates it empty, offers
    // 新建 first, and 选择 explains that a connection must be set up first.
    void emptyListAsksForAConnection()
    {
        // Collects the message texts and modal runs shown while it lives, so the test reads them
        // instead of a user clicking.
        MessageScript script;
        TfrmSelectServer window;
        window.show();
        // Showing the window creates connect.ini even when there is nothing to list.
        QVERIFY(QFile::exists(iniPath));
        QCOMPARE(window.ListView1->topLevelItemCount(), 0);
        QCOMPARE(window.focusWidget(), window.BtnNew);
        // The empty window says what to do.
        QVERIFY(window.lblHint->isVisible());
        QVERIFY(window.lblHint->text().contains(QStringLiteral("本地数据库")));
        // With no rows, Select only explains; the window stays open and the current account set
        // keeps its earlier value.
        window.BtnSelect->click();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("请先设置与服务器数据库连接！")});
        QVERIFY(window.isVisible());
        QCOMPARE(CurrentAccountSet, QStringLiteral("之前"));
    }

    void unreadableFileIsReported()
    {
        // A folder named connect.ini: the path exists, so it is not created anew, but it cannot be
        // opened as a file, which drives the read-error message.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("connect.ini"))); // exists, cannot be opened
        MessageScript script;
        TfrmSelectServer window;
        window.show();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("文件connect.ini不能打开！")});
        QCOMPARE(window.ListView1->topLevelItemCount(), 0);
    }

    // Columns, the selection on show (the default profile), Set default,
    // Select and Delete, each rewriting the file from the list.
    void listEditsRewriteTheFile()
    {
        const QString shopB = QStringLiteral("Provider=SQLite;Data Source=/data/b.db");
        const QString shopC = QStringLiteral("Provider=SQLite;Data Source=/data/c.db");
        // The second profile is the default; the second and third share server "." and database
        // "shop", which decides what Select takes below.
        QVERIFY(ConnectProfileFile().rewrite({
            profile(QStringLiteral("总店"), QStringLiteral("srv"), QStringLiteral("a"), false, QStringLiteral("Provider=SQLite;Data Source=/data/a.db")),
            profile(QStringLiteral("分店"), QStringLiteral("."), QStringLiteral("shop"), true, shopB),
            profile(QStringLiteral("分店二"), QStringLiteral("."), QStringLiteral("shop"), false, shopC),
        }));
        const QByteArray before = fileBytes(iniPath);
        // The slice of a fixed-size record starting 175 bytes into it, 251 bytes long; for record
        // 2 it starts at 2 * RecordSize + 175. Comparing it with the file before shows that
        // rewriting keeps those bytes as they were.
        auto connectionFieldOf = [](const QByteArray &file, int record) {
            return file.mid(record * ConnectProfileFile::RecordSize + 175, 251);
        };

        MessageScript script;
        TfrmSelectServer window;
        window.show();
        QTreeWidget *list = window.ListView1;
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("服务器"));
        QCOMPARE(list->headerItem()->text(3), QStringLiteral("默认"));
        // Database and connection stay in the list as hidden columns; only server, account set and
        // default mark show.
        QVERIFY(list->isColumnHidden(TfrmSelectServer::DatabaseColumn));
        QVERIFY(list->isColumnHidden(TfrmSelectServer::ConnectionColumn));
        QCOMPARE(list->topLevelItem(0)->text(TfrmSelectServer::DefaultColumn), QStringLiteral("否"));
        QCOMPARE(list->topLevelItem(1)->text(TfrmSelectServer::DefaultColumn), QStringLiteral("是"));
        QVERIFY(window.lblHint->isHidden());
        // On show the default row, index 1, is current rather than the first row.
        QCOMPARE(list->currentItem(), list->topLevelItem(1)); // the default one

        // Set default on the third: only it is marked; connection fields stay byte for byte.
        list->setCurrentItem(list->topLevelItem(2));
        window.BtnDefault->click();
        // The file is read back from disk, not from the list, so this checks what Set default
        // wrote.
        QList<ConnectProfile> stored = ConnectProfileFile().load().profiles;
        QCOMPARE(stored.size(), 3);
        QCOMPARE(QList<bool>({stored[0].isDefault, stored[1].isDefault, stored[2].isDefault}),
                 QList<bool>({false, false, true}));
        const QByteArray marked = fileBytes(iniPath);
        for (int record = 0; record < 3; ++record)
            QCOMPARE(connectionFieldOf(marked, record), connectionFieldOf(before, record));

        // Select (Enter in the list) on the third takes the first record of
        // the same server and database.
        list->setCurrentItem(list->topLevelItem(2));
        QCOMPARE(window.focusWidget(), list);
        // Enter in the list acts as Select and accepts the dialog. The third row is current, yet
        // the current values come from 分店 and shopB: the first record with the same server and
        // database wins.
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(CurrentConnectionString, shopB);
        QCOMPARE(CurrentAccountSet, QStringLiteral("分店"));
        QCOMPARE(CurrentDatabase, QStringLiteral("shop"));
        QCOMPARE(fileBytes(iniPath), marked); // selecting changes no mark
        QVERIFY(script.texts().isEmpty());

        // Delete the second row, after asking: the others remain, in order, untouched.
        TfrmSelectServer again;
        again.show();
        again.ListView1->setCurrentItem(again.ListView1->topLevelItem(1));
        // With no answer scripted the question is not taken as yes: the message is recorded and
        // the file stays as it was.
        again.BtnDelete->click();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("确定要删除帐套“分店”的连接吗？\n（只删除连接，不删除数据库。）")});
        QCOMPARE(fileBytes(iniPath), marked);
        script.clear();
        script.answer(forms::Answer::Yes);
        // The scripted Yes confirms the delete: two records remain and the former third record
        // moves up to index 1 with its bytes unchanged.
        again.BtnDelete->click();
        QCOMPARE(again.ListView1->topLevelItemCount(), 2);
        const QByteArray afterDelete = fileBytes(iniPath);
        QCOMPARE(afterDelete.size(), 2 * ConnectProfileFile::RecordSize);
        QCOMPARE(connectionFieldOf(afterDelete, 0), connectionFieldOf(before, 0));
        QCOMPARE(connectionFieldOf(afterDelete, 1), connectionFieldOf(before, 2));

        // Without a selected row: Delete does nothing, Select explains.
        again.ListView1->clearSelection();
        // With no selection Delete neither asks nor writes, so the file bytes match those after
        // the delete.
        again.BtnDelete->click();
        QCOMPARE(fileBytes(iniPath), afterDelete);
        script.clear();
        again.BtnSelect->click();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("请选择一个连接服务器！")});
        QVERIFY(again.isVisible());
    }

    // 新建 stores a profile only when the dialog's test succeeded; a failed
    // test reports and keeps the dialog, 退出 cancels without a test.
    void newProfileOnlyAfterASuccessfulTest()
    {
        MessageScript script;
        // Modal drivers are registered in order; the first runs for the first dialog opened and
        // the second for the next one.
        script.onModal([](QDialog &dialog) {
            // The local folder "no-such-folder" makes the connection test fail: OK shows the
            // failure message and leaves the dialog open, and only 退出 closes it.
            fillConnection(dialog, DatabaseKind::Local, QStringLiteral("坏"), QStringLiteral("no-such-folder"), QStringLiteral("x"));
            dynamic_cast<Tfrmconnectset &>(dialog).btnok->click();
            QVERIFY(dialog.isVisible());
            dynamic_cast<Tfrmconnectset &>(dialog).btnexit->click();
        });
        script.onModal([](QDialog &dialog) {
            fillConnection(dialog, DatabaseKind::Local, QStringLiteral("门店"), QStringLiteral("."), QStringLiteral("shop"));
            // 退出 right after filling the fields runs no test, so no further message is added and
            // no shop.db is created.
            dynamic_cast<Tfrmconnectset &>(dialog).btnexit->click();
        });
        TfrmSelectServer window;
        window.show();
        window.BtnNew->click();
        QCOMPARE(script.texts(), QStringList{QStringLiteral("连接失败，请重新设置！")});
        window.BtnNew->click();
        QCOMPARE(script.texts().size(), 1);
        QCOMPARE(script.modalRuns(), QStringList({QStringLiteral("数据库连接设置"), QStringLiteral("数据库连接设置")}));
        // connect.ini exists from showing the window but holds no record.
        QCOMPARE(fileBytes(iniPath).size(), 0);
        QCOMPARE(window.ListView1->topLevelItemCount(), 0);
        QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("shop.db"))));
        QCOMPARE(CurrentConnectionString, QStringLiteral("Provider=SQLite;Data Source=/before.db"));
        QCOMPARE(CurrentAccountSet, QStringLiteral("之前"));
        // Neither connection value in the registry was written by the failed or cancelled
        // attempts.
        QVERIFY(settings::lianjie().isEmpty());
        QVERIFY(settings::lianjieServ().isEmpty());
    }

    // The first run: the defaults (本地数据库, ".", "mavrek") create the
    // database in the data folder, asking the administrator's password once
    // (a mismatch and an empty entry are refused inside that one dialog);
    // the tested profile is stored as default, becomes current and is selected.
    void firstRunCreatesTheLocalDatabase()
    {
        MessageScript script;
        // The connection dialog opens with the local defaults; OK accepts them unchanged.
        script.onModal([](QDialog &dialog) {
            auto &set = dynamic_cast<Tfrmconnectset &>(dialog);
            QCOMPARE(set.kind(), DatabaseKind::Local);
            QCOMPARE(set.EdtZTMC->text(), QStringLiteral("mavrek"));
            QCOMPARE(set.edtserver->text(), QStringLiteral("."));
            QCOMPARE(set.edtdatabase->text(), QStringLiteral("mavrek"));
            set.btnok->click();
        });
        script.onModal([](QDialog &dialog) {
            auto &ask = dynamic_cast<Tfrmadminpassword &>(dialog);
            ask.edtpassword->setText(QStringLiteral("boss"));
            // A mismatch is refused inside the same dialog, which stays open.
            ask.edtconfirm->setText(QStringLiteral("bos"));
            ask.btnok->click();
            QVERIFY(dialog.isVisible());
            // An entry of spaces only counts as empty and is refused too, before the matching pair
            // is typed.
            ask.edtpassword->setText(QStringLiteral("  "));
            ask.edtconfirm->setText(QStringLiteral("  "));
            ask.btnok->click();
            QVERIFY(dialog.isVisible());
            typePassword(QStringLiteral("boss"), QStringLiteral("boss"))(dialog);
        });
        TfrmSelectServer window;
        window.show();
        window.BtnNew->click();

        // Exactly one password dialog across all three tries: the refusals did not close and
        // reopen it.
        QCOMPARE(script.modalRuns(), QStringList({QStringLiteral("数据库连接设置"), QStringLiteral("设置管理员密码")}));
        QCOMPARE(script.texts(), QStringList({QStringLiteral("两次输入的密码不一致，请重新输入！"),
                                              QStringLiteral("密码不能为空，请输入管理员密码！")}));
        const QString file = dir->filePath(QStringLiteral("mavrek.db"));
        const QString expected = db::ConnectionString::sqlite(file);
        QVERIFY(QFile::exists(file));
        QCOMPARE(CurrentConnectionString, expected);
        QCOMPARE(CurrentAccountSet, QStringLiteral("mavrek"));
        QCOMPARE(CurrentDatabase, QStringLiteral("mavrek"));
        QCOMPARE(settings::lianjie(), expected);
        QCOMPARE(settings::lianjieServ(), expected);
        // The database, the profile list and the settings hold passwords:
        // nobody but their owner reads them.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        // Group and other read and write bits must be clear on the database, connect.ini and
        // registry.ini alike.
        for (const QString &secret : {file, ConnectProfileFile::defaultPath(), dir->filePath(QStringLiteral("registry.ini"))}) {
            QVERIFY2(QFile::exists(secret), qPrintable(secret));
            QVERIFY2(!(QFile::permissions(secret) & others), qPrintable(secret));
        }

        const QList<ConnectProfile> stored = ConnectProfileFile().load().profiles;
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].accountSetName, QStringLiteral("mavrek"));
        QCOMPARE(stored[0].serverName, QStringLiteral("."));
        QCOMPARE(stored[0].databaseName, QStringLiteral("mavrek"));
        QVERIFY(stored[0].isDefault);
        QCOMPARE(stored[0].connectionString(), expected);
        // The new profile becomes the list's current row.
        QCOMPARE(window.ListView1->currentItem(), window.ListView1->topLevelItem(0));

        // The stored admin password is a hash: VerifyPassword checks it against the typed "boss"
        // rather than comparing the text.
        db::Connection created(expected);
        created.open();
        QSqlQuery admin = created.exec(QStringLiteral("select password from ygda where dh='admin'"));
        QVERIFY(admin.next());
        QCOMPARE(VerifyPassword(QStringLiteral("boss"), admin.value(0).toString()), db::PasswordCheck::Ok);

        // The same database again: it exists, so nobody is asked anything.
        // The newer profile is the one default.
        script.onModal([](QDialog &dialog) { dynamic_cast<Tfrmconnectset &>(dialog).btnok->click(); });
        // The database already exists, so no password dialog opens: the run count grows from 2 to
        // 3 only.
        window.BtnNew->click();
        QCOMPARE(script.modalRuns().size(), 3);
        const QList<ConnectProfile> both = ConnectProfileFile().load().profiles;
        QCOMPARE(both.size(), 2);
        // The newer profile takes the default mark and the older one loses it.
        QCOMPARE(QList<bool>({both[0].isDefault, both[1].isDefault}), QList<bool>({false, true}));
        QCOMPARE(window.ListView1->topLevelItem(0)->text(TfrmSelectServer::DefaultColumn), QStringLiteral("否"));
    }

    // Declining the password leaves no database and no profile; the dialog stays.
    void cancelledPasswordCreatesNothing()
    {
        MessageScript script;
        script.onModal([](QDialog &dialog) {
            // OK leaves the connection dialog open because the password dialog inside it was
            // cancelled.
            dynamic_cast<Tfrmconnectset &>(dialog).btnok->click();
            QVERIFY(dialog.isVisible());
        });
        script.onModal([](QDialog &dialog) { dynamic_cast<Tfrmadminpassword &>(dialog).btncancel->click(); });
        TfrmSelectServer window;
        window.show();
        window.BtnNew->click();
        QVERIFY(script.texts().isEmpty());
        QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("mavrek.db"))));
        // Cancelling the password stores no record and creates no database file.
        QCOMPARE(fileBytes(iniPath).size(), 0);
    }

    // On a server: an empty database gets the tables (password asked once),
    // a database with tables is only tested.
    void serverDatabase()
    {
        // Skips the test when no PostgreSQL server is available.
        VESTRA_REQUIRE_POSTGRES();
        const QString backend = QStringLiteral("postgresql");
        // One database without tables and one with the full schema, to cover both ways the dialog
        // handles a server.
        test::TestDatabase empty(backend, test::Schema::Empty);
        test::TestDatabase full(backend);

        MessageScript script;
        const ServerFields emptyFields = serverFields(empty.connectionString());
        script.onModal([&](QDialog &dialog) {
            auto &set = dynamic_cast<Tfrmconnectset &>(dialog);
            set.setKind(DatabaseKind::PostgreSQL);
            // Choosing PostgreSQL puts localhost in the server field before the test's own fields
            // are typed over it.
            QCOMPARE(set.edtserver->text(), QStringLiteral("localhost"));
            fillConnection(dialog, DatabaseKind::PostgreSQL, QStringLiteral("总部"), emptyFields.server,
                           emptyFields.database, emptyFields.user, emptyFields.password);
            set.btnok->click();
        });
        script.onModal(typePassword(QStringLiteral("chief"), QStringLiteral("chief")));
        const ServerFields fullFields = serverFields(full.connectionString());
        script.onModal([&](QDialog &dialog) {
            fillConnection(dialog, DatabaseKind::PostgreSQL, QStringLiteral("分部"), fullFields.server,
                           fullFields.database, fullFields.user, fullFields.password);
            dynamic_cast<Tfrmconnectset &>(dialog).btnok->click();
        });
        TfrmSelectServer window;
        window.show();
        window.BtnNew->click();
        window.BtnNew->click();
        // On failure the collected messages are printed with the check.
        QVERIFY2(script.texts().isEmpty(), qPrintable(script.texts().join(QLatin1Char('\n'))));
        // The password is asked only for the empty database; the full one is just tested.
        QCOMPARE(script.modalRuns(), QStringList({QStringLiteral("数据库连接设置"), QStringLiteral("设置管理员密码"),
                                                  QStringLiteral("数据库连接设置")}));

        QSqlQuery admin = empty.connection().exec(QStringLiteral("select password from ygda where dh='admin'"));
        QVERIFY(admin.next());
        QCOMPARE(VerifyPassword(QStringLiteral("chief"), admin.value(0).toString()), db::PasswordCheck::Ok);

        const QList<ConnectProfile> stored = ConnectProfileFile().load().profiles;
        QCOMPARE(stored.size(), 2);
        QCOMPARE(db::ConnectionString::parse(stored[0].connectionString()).value(QStringLiteral("initial catalog")),
                 emptyFields.database);
        QCOMPARE(CurrentAccountSet, QStringLiteral("分部"));
        // The registry's server connection points at the postgres database, not at either
        // profile's database.
        QCOMPARE(db::ConnectionString::parse(settings::lianjieServ()).value(QStringLiteral("initial catalog")),
                 QStringLiteral("postgres"));
        // Both profiles connect as stored.
        for (const ConnectProfile &p : stored) {
            db::Connection connection(p.connectionString());
            VESTRA_TRY(connection.open());
        }
    }
};

QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
