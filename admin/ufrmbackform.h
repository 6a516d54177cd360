#pragma once
#include "framework/ufrmbase.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace vestra {

// The extension of the backup files, on which the window's list filters.
inline const QString BackupExtension = QStringLiteral(".bak");

// The name a backup taken at this moment gets: "系统备份数据文件" followed by
// the date and time to the minute ("2008年03月07日09点05分") and ".bak".
QString BackupFileName(const QDateTime &at);

// 系统数据备份及恢复 (frmBackForm): whole-database backups of the account set
// in use, into a folder the user chooses (remembered per user), restored
// from a chosen file, and deleted. The list offers the backup files of the
// folder only (by extension; backups of earlier versions, without one, by
// their name). A backup or restore shows its progress;
// the window cannot be closed meanwhile. A restore first closes the other
// windows, which work on the data it replaces; afterwards the lookup lists
// are read again. A failed restore leaves the database as it was.
class TfrmBackForm : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBackForm(QWidget *parent = nullptr);

    QString BackDir() const { return m_backDir; }
    // Makes the folder the backup folder and lists its files.
    void setBackDir(const QString &folder);

    void BtnSelectClick();
    void BtnBackupClick();
    void BtnRestoreClick();
    void BtnDeleteClick();

    // The full path of the file selected in the list; empty without one.
    QString selectedFile() const;
    bool isRunning() const { return m_running; }

    QLineEdit *edtBackDir = nullptr;
    QListWidget *lstFiles = nullptr;
    QPushButton *BtnSelect = nullptr;
    QPushButton *BtnBackup = nullptr;
    QPushButton *BtnRestore = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnExit = nullptr;
    QProgressBar *pbProgress = nullptr;
    QLabel *lblStatus = nullptr;

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;
    void FormClose() override;

private:
    void listFiles();
    // Runs a backup or restore with the buttons off and the progress shown;
    // returns the error text, empty on success.
    QString runWithProgress(const QString &what, const std::function<void()> &work);
    void showProgress(int done, int total);

    QString m_backDir;
    bool m_running = false;
};

} // namespace vestra
