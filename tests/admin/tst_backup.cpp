// The backup window on every backend, through the dispatcher: file names to
// the minute, the question before replacing a file of the same minute,
// deleting, the real reason of a failed backup, and restores that bring the
// data back, refuse a file that is no backup, and refuse (PostgreSQL) while
// another workstation is connected, leaving the data as it was.
#include "admin/ufrmbackform.h"
#include "platform/db/backup.h"
#include "platform/settings/settings.h"
#include "tests/support/appfixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;
using vestra::test::count;
using vestra::test::exec;

namespace {

const QDateTime kNow(QDate(2008, 3, 7), QTime(9, 5, 42));
const QString kFileName = QStringLiteral("系统备份数据文件2008年03月07日09点05分");

TfrmBackForm *openBackForm(AppFixture &app)
{
    return qobject_cast<TfrmBackForm *>(app.openForm(QStringLiteral("frmBackForm")));
}

void selectFile(TfrmBackForm *form, const QString &name)
{
    const auto items = form->lstFiles->findItems(name, Qt::MatchExactly);
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    form->lstFiles->setCurrentItem(items.constFirst());
}

// Restores the listed file, answering the question Yes; what was shown last.
QString restore(AppFixture &app, TfrmBackForm *form, const QString &name)
{
    app.messages().clear();
    selectFile(form, name);
    app.messages().answer(forms::Answer::Yes);
    if (!AppFixture::clickButton(form, QStringLiteral("BtnRestore")))
        return QStringLiteral("(恢复 not clickable)");
    return app.messages().texts().value(app.messages().texts().size() - 1);
}

QStringList listed(TfrmBackForm *form)
{
    QStringList names;
    for (int i = 0; i < form->lstFiles->count(); ++i)
        names << form->lstFiles->item(i)->text();
    return names;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameMinuteAsksAndDeleteKeepsDeclinedFile_data() { test::addBackendRows(); }
    void sameMinuteAsksAndDeleteKeepsDeclinedFile();
    void backupThenRestoreBringsBackDeletedProduct_data() { test::addBackendRows(); }
    void backupThenRestoreBringsBackDeletedProduct();
    void failuresSayWhyAndChangeNothing_data() { test::addBackendRows(); }
    void failuresSayWhyAndChangeNothing();
    void restoreRefusedWhileAnotherWorkstationIsConnected();
};

void TestBackup::sameMinuteAsksAndDeleteKeepsDeclinedFile()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    QTemporaryDir folder;
    db::Clock::pin(kNow);

    TfrmBackForm *form = openBackForm(app);
    QVERIFY(form);
    QVERIFY(form->edtBackDir->text().isEmpty());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("请先选择一目录用以存放备份文件！")});

    form->setBackDir(folder.path());
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    const QString path = QDir(folder.path()).filePath(kFileName);
    QCOMPARE(app.messages().texts(),
             QStringList{QStringLiteral("已经将系统数据成功地备份到文件：") + QDir::toNativeSeparators(path)
                         + QStringLiteral("中。")});
    QCOMPARE(listed(form), QStringList{kFileName});
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const QDateTime written = QFileInfo(path).lastModified();

    // The same minute again: the question, answered No, keeps the first backup.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("文件") + QDir::toNativeSeparators(path)
                                                 + QStringLiteral("已经存在，是否将它删除！")});
    QCOMPARE(QFileInfo(path).lastModified(), written);
    QCOMPARE(listed(form), QStringList{kFileName});

    // Deleting, answered No: gone from the list, still on disk, listed again next time.
    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("请先选择备份文件，后再进行删除！")});
    selectFile(form, kFileName);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QCOMPARE(app.messages().texts().last(),
             QStringLiteral("确实要删除文件") + QDir::toNativeSeparators(path) + QStringLiteral("！"));
    QVERIFY(listed(form).isEmpty());
    QVERIFY(QFile::exists(path));

    // Closing remembers the folder for the next opening.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnExit")));
    AppFixture::processEvents();
    QCOMPARE(settings::BackDir(), folder.path());
    form = openBackForm(app);
    QCOMPARE(listed(form), QStringList{kFileName});

    // Answered Yes, the file goes.
    selectFile(form, kFileName);
    app.messages().answer(forms::Answer::Yes);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnDelete")));
    QVERIFY(!QFile::exists(path));
    QVERIFY(listed(form).isEmpty());
}

void TestBackup::backupThenRestoreBringsBackDeletedProduct()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    // The fixture's own second connection would count as another workstation.
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm, lsj) values ('P-001', '男式衬衫', 128.5)"));

    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    QVERIFY(QFile::exists(QDir(folder.path()).filePath(kFileName)));

    exec(QStringLiteral("delete from cpda where item = 'P-001'"));
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-002', '后来的货品')"));
    // Another window is open; the restore closes it first.
    QVERIFY(app.openForm(QStringLiteral("frmykkq")));

    app.messages().clear();
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnRestore")));
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("请先选择备份文件，后再进行恢复功能。")});
    QCOMPARE(restore(app, form, kFileName), QStringLiteral("数据库恢复成功！"));
    AppFixture::processEvents();
    QVERIFY(!app.findWindow(QStringLiteral("frmykkq")));
    QVERIFY(!form->isRunning());

    // The shared connection works on the restored data.
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-001' and pm = '男式衬衫'")), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-002'")), 0);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-003', '恢复之后')"));
    QCOMPARE(count(QStringLiteral("select count(*) from cpda")), 2);

    // Declining the question restores nothing.
    app.messages().clear();
    selectFile(form, kFileName);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnRestore")));
    QCOMPARE(app.messages().shown().size(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-003'")), 1);
}

void TestBackup::failuresSayWhyAndChangeNothing()
{
    QFETCH(QString, backend);
    AppFixture app(backend);
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '现有货品')"));

    // A folder that is gone: the message names the real reason below the usual text.
    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.filePath(QStringLiteral("missing")));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    const QStringList lines = app.messages().texts().value(0).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("系统数据数不存在，无法备份！"));
    QVERIFY2(lines.value(1).contains(QStringLiteral("无法创建备份文件")), qPrintable(lines.join('\n')));

    // Files that are no backup of ours: refused, the data stay.
    const QString text = folder.filePath(QStringLiteral("notes.txt"));
    QFile plain(text);
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("not a database at all\n");
    plain.close();
    const QString foreign = folder.filePath(QStringLiteral("other.db"));
    {
        db::Connection other(db::ConnectionString::sqlite(foreign));
        QFile(foreign).open(QIODevice::WriteOnly);
        other.open();
        other.execNative(QStringLiteral("create table t (a int)"));
    }
    form->setBackDir(folder.path());
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral("other.db")}) {
        const QString shown = restore(app, form, name);
        QCOMPARE(app.messages().shown().size(), 2); // the question, then the refusal
        QVERIFY2(shown.startsWith(QStringLiteral("您选的备份文件在导入数据库时发生错误，无法恢复！\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("不是本软件的数据备份文件")), qPrintable(shown));
        QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-001'")), 1);
    }
}

void TestBackup::restoreRefusedWhileAnotherWorkstationIsConnected()
{
    VESTRA_REQUIRE_POSTGRES();
    AppFixture app(QStringLiteral("postgresql"));
    app.database().connection().close();
    QTemporaryDir folder;
    db::Clock::pin(kNow);
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-001', '备份里的货品')"));
    TfrmBackForm *form = openBackForm(app);
    form->setBackDir(folder.path());
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnBackup")));
    exec(QStringLiteral("insert into cpda (item, pm) values ('P-002', '备份之后的货品')"));

    {
        // Another workstation works on the database.
        auto workstation = app.database().openSecondConnection();
        QCOMPARE(db::otherSessions(app.connection()), 1);
        const QString shown = restore(app, form, kFileName);
        QVERIFY2(shown.startsWith(QStringLiteral("您选的备份文件在导入数据库时发生错误，无法恢复！\n")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("其他连接正在使用数据库")), qPrintable(shown));
        QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-002'")), 1);
        QSqlQuery still = workstation->exec(QStringLiteral("select count(*) from cpda"));
        QVERIFY(still.next());
        QCOMPARE(still.value(0).toInt(), 2);
    }

    // Once it has gone (the server ends its session a moment after the
    // workstation disconnects) the restore goes through.
    QTRY_COMPARE_WITH_TIMEOUT(db::otherSessions(app.connection()), 0, 10000);
    QCOMPARE(restore(app, form, kFileName), QStringLiteral("数据库恢复成功！"));
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-002'")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from cpda where item = 'P-001'")), 1);
}

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
