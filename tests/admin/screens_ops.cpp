// Not a test: saves pictures of the backup, password, mass-mail and
// attendance windows opened in the main window at 1366 × 768, logged in as
// admin on a fresh local database, for a look at the layout.
//   admin_ops_screens <folder>   (offscreen or under Xvfb)
#include "admin/ufrmbackform.h"
#include "admin/ufrmykkq.h"
#include "admin/usendemailform.h"
#include "app/ufrmmain.h"
#include "app/vestraapplication.h"
#include "platform/forms/formhost.h"
#include "tests/support/appfixture.h"
#include "tests/support/screensession.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>

using namespace vestra;
using vestra::test::settle;
using vestra::test::exec;

namespace {

// The window inside the frame, and the frame around it.
void save(TfrmMain &main, TfrmBase *window, const QString &folder, const QString &name)
{
    // Calls settle() before grabbing, then saves the main window as name-1366.png and, when the
    // form sits in an MDI frame, that frame as name.png.
    settle();
    main.grab().save(folder + QLatin1Char('/') + name + QStringLiteral("-1366.png"));
    if (QMdiSubWindow *host = forms::MdiHostOf(window))
        host->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char *argv[])
{
    VestraApplication app(argc, argv);
    test::ScreenSession session(argc, argv);
    test::AppFixture &fixture = session.fixture();
    const QString folder = session.folder();
    TfrmMain &main = session.showMain();

    // Backups: a folder with two earlier backups, a run in progress.
    QTemporaryDir backups;
    // Two empty files give the backup list entries to show; only their names matter, so each is
    // opened for writing and closed when it leaves scope.
    for (const char *name : {"系统备份数据文件2026年11月30日18点02分", "系统备份数据文件2026年12月12日18点15分"}) {
        QFile file(QDir(backups.path()).filePath(QString::fromUtf8(name)));
        file.open(QIODevice::WriteOnly);
    }
    // qobject_cast gives null when the form is missing or of another class, and the run then ends
    // with 1 instead of saving pictures.
    auto *backup = qobject_cast<TfrmBackForm *>(fixture.openForm(QStringLiteral("frmBackForm")));
    if (!backup)
        return 1;
    // The list is pointed at the temporary folder before the first picture, and row 1, the second
    // file, is selected.
    backup->setBackDir(backups.path());
    backup->lstFiles->setCurrentRow(1);
    save(main, backup, folder, QStringLiteral("backup"));
    // A running backup is staged by hand, with progress at 17 of 40 and the status text; both are
    // hidden or cleared again before the window closes.
    backup->pbProgress->setRange(0, 40);
    backup->pbProgress->setValue(17);
    backup->pbProgress->setVisible(true);
    backup->lblStatus->setText(QStringLiteral("正在备份数据，请稍候……"));
    save(main, backup, folder, QStringLiteral("backup-running"));
    backup->pbProgress->setVisible(false);
    backup->lblStatus->clear();
    forms::CloseAllMdiChildren();

    // This window is only pictured, so the plain TfrmBase pointer is enough.
    TfrmBase *password = fixture.openForm(QStringLiteral("frmChgMM"));
    if (!password)
        return 1;
    save(main, password, folder, QStringLiteral("password"));
    forms::CloseAllMdiChildren();

    // The mail window is saved empty first, then filled with addresses, subject, body, server
    // fields, one failed address and a status message, to show a sending run.
    auto *mail = qobject_cast<TSendEMailForm *>(fixture.openForm(QStringLiteral("SendEMailForm")));
    if (!mail)
        return 1;
    save(main, mail, folder, QStringLiteral("mail-empty"));
    mail->lstAddress->addItems({QStringLiteral("li.ming@163.com"), QStringLiteral("wang_fang@qq.com"),
                                QStringLiteral("zhao@shop.example.cn")});
    mail->edtSubject->setText(QStringLiteral("秋季新款到店通知"));
    mail->memBody->setPlainText(QStringLiteral("尊敬的顾客：\n本店秋季新款已经到店，欢迎光临选购。\n\n中山路店"));
    mail->edtSmtp->setText(QStringLiteral("smtp.example.com"));
    mail->edtUser->setText(QStringLiteral("shop@example.com"));
    mail->edtPassword->setText(QStringLiteral("secret"));
    mail->memErrors->setPlainText(QStringLiteral("wang_fang@qq.com"));
    mail->lstAddress->setCurrentRow(2);
    mail->StatusBar1->showMessage(QStringLiteral("正在发送... (2/2) zhao@shop.example.cn"));
    save(main, mail, folder, QStringLiteral("mail"));
    forms::CloseAllMdiChildren();

    // E01 is given an archive entry so the grid shows a name, and one of its days has no sign-out
    // time (NULL) so an empty cell appears.
    exec(QStringLiteral("insert into ygda (dh, mc, flag) values ('E01', '张三', 1)"));
    exec(QStringLiteral("insert into ygkq (dh, khrq, sbsj, xbsj) values ('admin', '2026-12-01', '08:01', '17:32')"));
    exec(QStringLiteral("insert into ygkq (dh, khrq, sbsj, xbsj) values ('E01', '2026-12-01', '08:55', '18:05')"));
    exec(QStringLiteral("insert into ygkq (dh, khrq, sbsj, xbsj) values ('E01', '2026-12-02', '09:02', NULL)"));
    auto *attendance = qobject_cast<Tfrmykkq *>(fixture.openForm(QStringLiteral("frmykkq")));
    if (!attendance)
        return 1;
    // The period covers every inserted day, and BtnQuery is clicked as a user would before the
    // picture.
    attendance->dtpFrom->setDate(QDate(2026, 12, 1));
    attendance->dtpTo->setDate(QDate(2026, 12, 13));
    attendance->BtnQuery->click();
    save(main, attendance, folder, QStringLiteral("attendance"));
    // Reaching here means every picture was saved; each missing form above returned 1 instead.
    return 0;
}
