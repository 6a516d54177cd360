/*
 * Builds the backup-and-restore window: a read-only folder field, a list of the backup files in
 * that folder, and buttons that back up, restore or delete. The folder is read from the settings
 * when the form is created and written back when it closes, and every change of folder goes
 * through setBackDir, which refreshes the list. Backup and restore both run through
 * runWithProgress, which sets m_running, disables every button and shows the bar while the
 * database calls report through showProgress. FormCloseQuery reads the same flag to refuse closing
 * during a run.
 */
#include "ufrmbackform.h"
#include "common/captions.h"
#include "common/dbhelpers.h"
#include "framework/udmlookup.h"
#include "platform/db/backup.h"
#include "platform/db/connection.h"
#include "platform/forms/formhost.h"
#include "platform/forms/messages.h"
#include "platform/settings/settings.h"
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vestra {

namespace {
// New backup names and the list filter share this prefix, so backups of earlier versions that have
// no extension still match by name; removeUnfinishedBackups is given it too.
const QString kBackupPrefix = QStringLiteral("系统备份数据文件");
// What the list offers for a restore: backups by their extension, and the
// backups of earlier versions, which had none, by their name.
QStringList backupNameFilters()
{
    return {QStringLiteral("*") + BackupExtension, kBackupPrefix + QStringLiteral("*")};
}
}

// The name has minute resolution, so two backups in the same minute get the same name, which is
// why BtnBackupClick asks before replacing an existing file.
QString BackupFileName(const QDateTime &at)
{
    return kBackupPrefix + at.toString(QStringLiteral("yyyy年MM月dd日hh点mm分")) + BackupExtension;
}

// The widgets are built here, but the folder is only read in FormCreate, so the list starts empty.
TfrmBackForm::TfrmBackForm(QWidget *parent) : TfrmBase(QStringLiteral("frmBackForm"), parent)
{
    setWindowTitle(QStringLiteral("系统数据备份及恢复"));

    edtBackDir = new QLineEdit(this);
    edtBackDir->setObjectName(QStringLiteral("edtBackDir"));
    edtBackDir->setReadOnly(true);
    lstFiles = new QListWidget(this);
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setSelectionMode(QAbstractItemView::SingleSelection);

    // Each button gets its icon, caption and object name, plus a minimum width of 96 so the column
    // of buttons lines up.
    auto button = [this](const char *name, const QString &caption, const QString &icon) {
        auto *b = new QPushButton(QIcon(icon), caption, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(96);
        return b;
    };
    BtnSelect = button("BtnSelect", QStringLiteral("选择"), QStringLiteral(":/icons/search.svg"));
    BtnBackup = button("BtnBackup", QStringLiteral("备份[&B]"), QStringLiteral(":/icons/backup.svg"));
    BtnRestore = button("BtnRestore", QStringLiteral("恢复[&R]"), QStringLiteral(":/icons/cancel.svg"));
    BtnDelete = button("BtnDelete", QStringLiteral("删除[&D]"), QStringLiteral(":/icons/delete.svg"));
    BtnExit = button("BtnExit", QStringLiteral("退出[&E]"), QStringLiteral(":/icons/exit.svg"));
    // The four action handlers run through forms::runGuarded; Exit only closes the window, and it
    // is disabled like the others while a run is in progress.
    connect(BtnSelect, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnSelectClick(); }); });
    connect(BtnBackup, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnBackupClick(); }); });
    connect(BtnRestore, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnRestoreClick(); }); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnDeleteClick(); }); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { closeWindow(); });

    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    // The bar stays hidden until runWithProgress shows it for the length of a backup or restore.
    pbProgress->setVisible(false);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto *path = new QHBoxLayout;
    path->addWidget(new QLabel(QStringLiteral("备份路径："), this));
    path->addWidget(edtBackDir, 1);
    path->addWidget(BtnSelect);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    for (QPushButton *b : {BtnBackup, BtnRestore, BtnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnExit);

    auto *body = new QHBoxLayout;
    body->addWidget(lstFiles, 1);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(8);
    layout->addLayout(path);
    layout->addWidget(new QLabel(QStringLiteral("备份文件："), this));
    layout->addLayout(body, 1);
    layout->addWidget(pbProgress);
    layout->addWidget(lblStatus);
    resize(560, 380);
}

void TfrmBackForm::FormCreate()
{
    // The remembered folder is set, and its files listed, before the base class finishes creating
    // the form.
    setBackDir(settings::BackDir());
    TfrmBase::FormCreate();
}

void TfrmBackForm::FormCloseQuery(bool &canClose)
{
    // m_running is true only inside runWithProgress, so refusing here keeps the window alive while
    // its work lambda still uses it.
    if (m_running) {
        ShowInfo(QStringLiteral("正在备份或恢复数据，请等它完成后再关闭窗口。"));
        canClose = false;
    }
}

void TfrmBackForm::FormClose()
{
    TfrmBase::FormClose();
    // The folder shown at close is stored, so a folder picked with 选择 is remembered even if
    // nothing was backed up.
    settings::setBackDir(m_backDir);
}

void TfrmBackForm::setBackDir(const QString &folder)
{
    m_backDir = folder;
    // m_backDir keeps the path as given; only the text shown is converted to native separators.
    edtBackDir->setText(QDir::toNativeSeparators(folder));
    listFiles();
}

void TfrmBackForm::listFiles()
{
    // The list is cleared first, so a folder that is empty or unset leaves no stale names behind.
    lstFiles->clear();
    if (m_backDir.isEmpty())
        return;
    // What killed or failed backups left goes; what another backup is still
    // writing stays, unlisted: only whole backups can be restored.
    db::removeUnfinishedBackups(m_backDir, kBackupPrefix);
    const QDir dir(m_backDir);
    // Sorting by name lists the files named by BackupFileName oldest first, because their date and
    // time are zero-padded from year down to minute.
    QStringList names = dir.entryList(backupNameFilters(), QDir::Files, QDir::Name);
    names.removeIf([](const QString &name) { return db::isUnfinishedBackup(name); });
    lstFiles->addItems(names);
}

QString TfrmBackForm::selectedFile() const
{
    const QListWidgetItem *item = lstFiles->currentItem();
    // Under SingleSelection the current item can still be unselected, so a path is returned only
    // when an item is both current and selected and a folder is set.
    if (!item || !item->isSelected() || m_backDir.isEmpty())
        return {};
    // Joins the folder and the listed name, e.g. folder D:/bak and item x.bak give D:/bak/x.bak.
    return QDir(m_backDir).filePath(item->text());
}

void TfrmBackForm::BtnSelectClick()
{
    QFileDialog dialog(this, QStringLiteral("选择存放备份文件的文件夹"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!m_backDir.isEmpty())
        dialog.setDirectory(m_backDir);
    // Cancelling, or accepting with nothing selected, leaves the folder unchanged.
    if (forms::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QFileInfo chosen(dialog.selectedFiles().constFirst());
    // When the selection is not a directory, the folder that contains it is used instead.
    setBackDir(chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath());
}

void TfrmBackForm::showProgress(int done, int total)
{
    // A total of zero or less gives the range 0..0, which QProgressBar draws as a busy bar, and
    // the value is clamped to the total, e.g. done 12 of total 10 shows 10.
    pbProgress->setRange(0, qMax(total, 0));
    pbProgress->setValue(total > 0 ? qMin(done, total) : 0);
    // Let the window repaint; input waits until the run is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TfrmBackForm::runWithProgress(const QString &what, const std::function<void()> &work)
{
    // The flag is set first, so a close request made during the run is refused by FormCloseQuery.
    m_running = true;
    const QList<QPushButton *> buttons{BtnSelect, BtnBackup, BtnRestore, BtnDelete, BtnExit};
    for (QPushButton *b : buttons)
        b->setEnabled(false);
    lblStatus->setText(what);
    // The range 0..0 shows a busy bar until the first showProgress call brings a real total.
    pbProgress->setRange(0, 0);
    pbProgress->setVisible(true);
    // The guard restores the flag, buttons, bar and label on every exit: a normal return, a caught
    // DatabaseError, or any other exception that leaves work.
    const auto done = qScopeGuard([&] {
        m_running = false;
        for (QPushButton *b : buttons)
            b->setEnabled(true);
        pbProgress->setVisible(false);
        lblStatus->clear();
    });
    // Lets the disabled buttons and the status text paint before work takes over the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        work();
    } catch (const db::DatabaseError &error) {
        return error.message();
    }
    return {};
}

void TfrmBackForm::BtnBackupClick()
{
    if (m_backDir.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择一目录用以存放备份文件！"));
        return;
    }
    // The file name is taken from ServerNow() and is placed in the chosen folder.
    const QString path = QDir(m_backDir).filePath(BackupFileName(ServerNow()));
    const QString shown = QDir::toNativeSeparators(path);
    // An existing file of the same name is deleted only with the user's consent, and if deleting
    // fails the backup does not run, so the old file is never written over.
    if (QFileInfo::exists(path)) {
        if (!forms::confirm(QStringLiteral("文件") + shown + QStringLiteral("已经存在，是否将它删除！")))
            return;
        if (!QFile::remove(path)) {
            ShowInfo(QStringLiteral("文件") + shown + QStringLiteral("无法删除，备份没有进行。"));
            return;
        }
    }
    const QString failure = runWithProgress(QStringLiteral("正在备份数据，请稍候……"), [&] {
        // Progress from backupDatabase goes to showProgress, which also keeps the window painting.
        db::backupDatabase(SharedConnection(), path, [this](int done, int total) { showProgress(done, total); });
    });
    // The list is refreshed even after a failure, and through removeUnfinishedBackups this also
    // clears files that a failed backup left unfinished.
    listFiles();
    if (!failure.isEmpty()) {
        // The reason matters: a full disk or a missing tool is not a missing database.
        ShowInfo(QStringLiteral("系统数据数不存在，无法备份！") + QLatin1Char('\n') + failure);
        return;
    }
    ShowInfo(QStringLiteral("已经将系统数据成功地备份到文件：") + shown + QStringLiteral("中。"));
}

void TfrmBackForm::BtnRestoreClick()
{
    // A restore needs a file chosen in the list, and selectedFile returns empty without one.
    const QString path = selectedFile();
    if (path.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择备份文件，后再进行恢复功能。"));
        return;
    }
    if (!forms::confirm(QStringLiteral("恢复将用备份文件“%1”中的数据替换当前帐套的全部数据，是否继续？")
                            .arg(QDir::toNativeSeparators(path))))
        return;
    // The other windows show and edit the data being replaced: they close
    // first (the desktop holds none and stays).
    for (QWidget *child : forms::MdiChildren()) {
        // Windows that are not TfrmBase forms stay open, and every other form must agree to close.
        // The first refusal stops the restore before any data changes, but the forms closed before
        // it stay closed.
        auto *form = qobject_cast<TfrmBase *>(child);
        if (form && form != this && form->objectName() != QLatin1String("frmSysTop") && !form->closeWindow()) {
            ShowInfo(QStringLiteral("请先关闭其他窗口，再进行恢复。"));
            return;
        }
    }
    const QString failure = runWithProgress(QStringLiteral("正在恢复数据，请稍候……"), [&] {
        db::restoreDatabase(SharedConnection(), path, [this](int done, int total) { showProgress(done, total); });
    });
    // On failure the caption cache and the lookup lists are left as they were.
    if (!failure.isEmpty()) {
        ShowInfo(QStringLiteral("您选的备份文件在导入数据库时发生错误，无法恢复！") + QLatin1Char('\n') + failure);
        return;
    }
    // Lists and captions were read from the data just replaced.
    InvalidateCaptionCache();
    // Runs only after a successful restore, once the caption cache has been dropped.
    createDMLookup();
    ShowInfo(QStringLiteral("数据库恢复成功！"));
}

void TfrmBackForm::BtnDeleteClick()
{
    const QString path = selectedFile();
    if (path.isEmpty()) {
        ShowInfo(QStringLiteral("请先选择备份文件，后再进行删除！"));
        return;
    }
    const QString shown = QDir::toNativeSeparators(path);
    // A warning appears only when the user confirmed, the removal failed and the file still
    // exists; a file that is already gone counts as deleted.
    if (forms::confirm(QStringLiteral("确实要删除文件") + shown + QStringLiteral("！")) && !QFile::remove(path)
        && QFileInfo::exists(path))
        ShowInfo(QStringLiteral("文件") + shown + QStringLiteral("无法删除。"));
    delete lstFiles->currentItem();
}

} // namespace vestra
