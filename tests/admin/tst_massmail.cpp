// The mass-mail window against a real SMTP server that the test starts on
// the loopback address (Python's aiosmtpd): LOGIN authentication, progress
// per address, an address the server refuses listed as failed after its
// second try, 中断, closing refused while sending; the address rules; and the
// settings file round trip.
#include "admin/massmail.h"
#include "admin/usendemailform.h"
#include "tests/support/appfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace vestra;
using vestra::test::AppFixture;

namespace {

// The Debian interpreter that has aiosmtpd (another python3 may come first on the path).
QString pythonWithAiosmtpd()
{
    // Tries the fixed interpreter path before the one found on the search path. A candidate counts
    // only if importing aiosmtpd exits normally with code 0 within 20 s. A candidate that cannot
    // start fails the wait, and the loop moves on to the next one.
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess probe;
        probe.start(candidate, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    // Empty when neither candidate can import the module; the SmtpServer constructor then returns
    // early and its port stays 0.
    return {};
}

// The server of smtpserver.py for one test; stops when it goes.
class SmtpServer {
public:
    // Passes the temporary folder to the script and reads only its first output line. For example,
    // "READY 2525" gives mid(6) = "2525" and a port of 2525. No interpreter, no output within 20
    // s, or any other first line leaves the port at 0, which REQUIRE_SMTP_SERVER takes to mean
    // there is no server.
    SmtpServer()
    {
        const QString python = pythonWithAiosmtpd();
        if (python.isEmpty())
            return;
        // The script's stderr goes straight to the test's own stderr, so only stdout can be read
        // as the READY line.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, {QStringLiteral(VESTRA_SMTP_SERVER_SCRIPT), m_folder.path()});
        if (!m_process.waitForReadyRead(20000))
            return;
        // trimmed() drops the line ending before the prefix test and the number parse.
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("READY "))
            m_port = line.mid(6).toInt();
    }
    // Closing stdin is the only signal sent before the wait. A process still running after 10 s is
    // killed, and the last wait collects it.
    ~SmtpServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    // 0 means no usable server; any other value is the port the script reported.
    int port() const { return m_port; }
    // The messages received, in order.
    QList<QByteArray> messages() const
    {
        // The order is file-name order (QDir::Name) over the .eml files in the server's folder. A
        // file that cannot be opened is skipped without notice.
        QList<QByteArray> result;
        QDir dir(m_folder.path());
        for (const QString &name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                result << file.readAll();
        }
        return result;
    }

private:
    // Declared before m_process, so the folder already exists when the constructor passes its path
    // to the script. It is also destroyed after the process, so the folder is removed only once
    // the server has stopped.
    QTemporaryDir m_folder;
    QProcess m_process;
    int m_port = 0;
};

// Skips the test without aiosmtpd; fails it when every part must run (CI).
#define REQUIRE_SMTP_SERVER(server)                                                   \
    do {                                                                              \
        if (!(server).port()) {                                                       \
            if (test::backendsRequired())                                             \
                QFAIL("no SMTP server for the test: install python3-aiosmtpd");       \
            QSKIP("python3-aiosmtpd is not installed");                               \
        }                                                                             \
    } while (0)

// Points the form at the loopback server with authentication on. The user name is also the
// envelope sender and Reply-To that sendsWithProgressAndListsRefused checks later; only the
// password differs between calls.
void fillServer(TSendEMailForm *form, int port, const QString &password)
{
    form->edtSmtp->setText(QStringLiteral("127.0.0.1"));
    form->edtPort->setText(QString::number(port));
    form->edtUser->setText(QStringLiteral("shop@example.com"));
    form->edtPassword->setText(password);
    form->chkAuth->setChecked(true);
}

} // namespace

class TestMassMail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressRules_data();
    void addressRules();
    void addingThroughInputBox();
    void sendsWithProgressAndListsRefused();
    void stopAndClosingWhileSending();
    void settingsRoundTrip();
};

void TestMassMail::addressRules_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "li@shop.cn" << true;
    QTest::newRow("dot before at-sign") << "zhang.san@163.com" << true;
    QTest::newRow("five characters") << "a@b.c" << false;
    QTest::newRow("only the preset at-sign") << "@" << false;
    QTest::newRow("no at-sign") << "shop.example.com" << false;
    QTest::newRow("no dot after at-sign") << "zhang.san@localhost" << false;
    QTest::newRow("at-sign first") << "@shop.example.cn" << false;
    QTest::newRow("dot right after at-sign") << "li@.shop.cn" << false;
    QTest::newRow("blank inside") << "li si@shop.cn" << false;
}

void TestMassMail::addressRules()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    // Calls the rule function directly, without any window, so each row tests only the rule.
    QCOMPARE(IsAcceptableAddress(address), accepted);
}

// Each pass registers the dialog handler before clicking, because the input dialog runs modally
// inside the click. The handler checks the preset "@" and replaces it with the typed text. The
// second address has no dot after the at-sign, so it is rejected with a message and only the first
// address reaches the list.
void TestMassMail::addingThroughInputBox()
{
    AppFixture app(QStringLiteral("sqlite"));
    auto *form = qobject_cast<TSendEMailForm *>(app.openForm(QStringLiteral("SendEMailForm")));
    QVERIFY(form);
    for (const QString &typed : {QStringLiteral("zhang.san@163.com"), QStringLiteral("a.b@cd")}) {
        app.messages().onModal([&](QDialog &dialog) {
            // The handler takes the modal dialog to be the QInputDialog that BtnAdd opens.
            auto &input = static_cast<QInputDialog &>(dialog);
            QCOMPARE(input.windowTitle(), QStringLiteral("输入对话框"));
            QCOMPARE(input.labelText(), QStringLiteral("请输入邮件地址："));
            QCOMPARE(input.textValue(), QStringLiteral("@"));
            input.setTextValue(typed);
            input.accept();
        });
        QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnAdd")));
    }
    QCOMPARE(form->Addresses(), QStringList{QStringLiteral("zhang.san@163.com")});
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("“a.b@cd”不是有效的邮件地址，没有加入列表。")});
}

void TestMassMail::sendsWithProgressAndListsRefused()
{
    SmtpServer server;
    REQUIRE_SMTP_SERVER(server);
    AppFixture app(QStringLiteral("sqlite"));
    auto *form = qobject_cast<TSendEMailForm *>(app.openForm(QStringLiteral("SendEMailForm")));
    QVERIFY(form);
    // A fresh fixture starts in the ready state with empty server fields, so the wrong-password
    // step below begins from the given values only.
    QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("就绪..."));
    QVERIFY(form->edtSmtp->text().isEmpty() && form->edtUser->text().isEmpty() && form->edtPassword->text().isEmpty());
    // Small waits here, against 60000 in the stop test, keep this run short.
    form->setWaits(0, 50);

    // Nothing to send, or nothing to say: refused before any connection.
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSend")));
    // The first click met an empty list. With one address but no body, the second click is refused
    // for the body, so exactly the two messages appear, in that order.
    form->lstAddress->addItem(QStringLiteral("li@shop.cn"));
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSend")));
    QCOMPARE(app.messages().texts(), (QStringList{QStringLiteral("发送列表为空，群发失败！"), QStringLiteral("输入邮件内容！")}));
    QVERIFY(!form->isSending());

    // A wrong password: the login fails, nothing is sent, 发送 is back.
    app.messages().clear();
    fillServer(form, server.port(), QStringLiteral("wrong"));
    form->memBody->setPlainText(QStringLiteral("本周新款到店。\n欢迎光临！"));
    // Made before the first real send, so both runs below are caught. Each wait() then waits for a
    // new emission.
    QSignalSpy ended(form, &TSendEMailForm::sendingEnded);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSend")));
    QVERIFY(ended.wait(30000));
    QCOMPARE(app.messages().shown().size(), 1);
    // Only the start of the text is fixed; the rest is left free.
    QVERIFY(app.messages().texts().value(0).startsWith(QStringLiteral("无法连接邮件服务器")));
    QVERIFY(form->BtnSend->isEnabled());
    QVERIFY(server.messages().isEmpty());

    app.messages().clear();
    form->edtPassword->setText(QStringLiteral("s3cret"));
    form->edtSubject->setText(QStringLiteral("新品通知"));
    form->lstAddress->addItems({QStringLiteral("refused@shop.cn"), QStringLiteral("wang@shop.cn")});
    QStringList statuses;
    // Records every status-bar text during the run, so the whole progress sequence can be compared
    // afterwards.
    connect(form->StatusBar1, &QStatusBar::messageChanged, form, [&](const QString &text) { statuses << text; });
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSend")));
    // The button is already disabled when the click returns, so sending goes on after the click
    // rather than inside it.
    QVERIFY(!form->BtnSend->isEnabled());
    QVERIFY(ended.wait(30000));

    // The counter is the zero-based index over the last index. With three addresses it shows
    // (0/2), (1/2) and (2/2), and the done message follows.
    QCOMPARE(statuses, (QStringList{QStringLiteral("正在发送... (0/2) li@shop.cn"),
                                    QStringLiteral("正在发送... (1/2) refused@shop.cn"),
                                    QStringLiteral("正在发送... (2/2) wang@shop.cn"), QStringLiteral("发送完成....")}));
    // The refused address goes to the error box alone. No message box is shown (next line), and
    // the later addresses are still sent.
    QCOMPARE(form->memErrors->toPlainText(), QStringLiteral("refused@shop.cn"));
    QVERIFY(app.messages().shown().isEmpty());
    QVERIFY(form->BtnSend->isEnabled());
    // The list selection follows progress and is left on the last address.
    QCOMPARE(form->lstAddress->currentItem()->text(), QStringLiteral("wang@shop.cn"));

    // Only two messages arrive, in send order, because the refused address never got one.
    const QList<QByteArray> received = server.messages();
    QCOMPARE(received.size(), 2);
    QVERIFY(received.at(0).contains("X-Envelope-To: li@shop.cn"));
    QVERIFY(received.at(1).contains("X-Envelope-To: wang@shop.cn"));
    for (const QByteArray &message : received) {
        QVERIFY(message.contains("X-Envelope-From: shop@example.com"));
        QVERIFY(message.contains("Reply-To: <shop@example.com>"));
        // The subject must arrive as UTF-8 in base64 encoded-word form.
        const QByteArray subject = "Subject: =?UTF-8?B?" + QStringLiteral("新品通知").toUtf8().toBase64() + "?=";
        QVERIFY(message.contains(subject));
        // The body starts after the first blank line. Its base64 lines, broken with CRLF, are
        // joined before decoding. The \n typed into the body comes back as \r\n.
        const QByteArray body = message.mid(message.indexOf("\r\n\r\n") + 4).replace("\r\n", "");
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(body)), QStringLiteral("本周新款到店。\r\n欢迎光临！"));
    }
}

void TestMassMail::stopAndClosingWhileSending()
{
    SmtpServer server;
    REQUIRE_SMTP_SERVER(server);
    AppFixture app(QStringLiteral("sqlite"));
    auto *form = qobject_cast<TSendEMailForm *>(app.openForm(QStringLiteral("SendEMailForm")));
    fillServer(form, server.port(), QStringLiteral("s3cret"));
    form->memBody->setPlainText(QStringLiteral("通知"));
    // Five addresses, c0 to c4, so the progress reads (0/4) for the first one.
    for (int i = 0; i < 5; ++i)
        form->lstAddress->addItem(QStringLiteral("c%1@shop.cn").arg(i));
    // A long pause after each message: the window must stay usable meanwhile.
    form->setWaits(60000, 60000);
    QSignalSpy ended(form, &TSendEMailForm::sendingEnded);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSend")));
    // Polls for up to 20 s until the first address is being handled.
    QTRY_COMPARE_WITH_TIMEOUT(form->StatusBar1->currentMessage(), QStringLiteral("正在发送... (0/4) c0@shop.cn"), 20000);

    // While sending, closeWindow() refuses to close and shows one message.
    QVERIFY(!form->closeWindow());
    QCOMPARE(app.messages().texts(), QStringList{QStringLiteral("请先中断发送")});
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnStop")));
    QVERIFY(ended.wait(20000));
    // Stopping leaves the last progress text in place; no done message follows.
    QCOMPARE(form->StatusBar1->currentMessage(), QStringLiteral("正在发送... (0/4) c0@shop.cn"));
    // Only c0 was sent before the long pause. The file is polled for because the server writes it
    // on its own schedule.
    QTRY_COMPARE_WITH_TIMEOUT(server.messages().size(), 1, 5000);
    // Once sendingEnded has fired, closing is allowed again.
    QVERIFY(form->closeWindow());
}

void TestMassMail::settingsRoundTrip()
{
    AppFixture app(QStringLiteral("sqlite"));
    auto *form = qobject_cast<TSendEMailForm *>(app.openForm(QStringLiteral("SendEMailForm")));
    QVERIFY(form);
    // A fresh fixture starts with port 25 and authentication on; the values below change both.
    QCOMPARE(form->edtPort->text(), QStringLiteral("25"));
    QVERIFY(form->chkAuth->isChecked());
    form->edtSmtp->setText(QStringLiteral("smtp.shop.cn"));
    form->edtPort->setText(QStringLiteral("587"));
    form->edtUser->setText(QStringLiteral("boss@shop.cn"));
    // The password holds punctuation so the round trip proves it is stored and read back
    // unchanged.
    form->edtPassword->setText(QStringLiteral("p#ss=; [x]"));
    form->chkAuth->setChecked(false);
    QVERIFY(AppFixture::clickButton(form, QStringLiteral("BtnSave")));
    QVERIFY(app.messages().shown().isEmpty());
    // The User bits are masked out. What remains must be exactly owner read and write, so group
    // and others get no access to the file that holds the password.
    QCOMPARE(QFile::permissions(MailSettingsFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(form->closeWindow());
    // Lets the closed window go away, so the next openForm builds a new one from the saved file.
    AppFixture::processEvents();

    form = qobject_cast<TSendEMailForm *>(app.openForm(QStringLiteral("SendEMailForm")));
    QCOMPARE(form->edtSmtp->text(), QStringLiteral("smtp.shop.cn"));
    QCOMPARE(form->edtPort->text(), QStringLiteral("587"));
    QCOMPARE(form->edtUser->text(), QStringLiteral("boss@shop.cn"));
    // The sender box is filled from the saved user when the window opens.
    QCOMPARE(form->edtSender->text(), QStringLiteral("boss@shop.cn"));
    QCOMPARE(form->edtPassword->text(), QStringLiteral("p#ss=; [x]"));
    QVERIFY(!form->chkAuth->isChecked());
    // Text that is not a number falls back to the default port, 25.
    QCOMPARE(MailPort(QStringLiteral("twenty")), 25);
}

QTEST_MAIN(TestMassMail)
#include "tst_massmail.moc"
