#pragma once
#include "framework/ufrmbase.h"
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QThread;

namespace vestra {

struct MassMailJob;

// 邮件群发 (SendEMailForm): one plain message to every address of a list,
// one address at a time, over the SMTP server of comm.ini. Sending runs off
// the window thread, so the window stays usable: the status bar counts the
// addresses ("正在发送... (0/2) a@b.cn"), 中断 stops after the current one,
// and addresses that failed twice are listed below. The window cannot be
// closed while it sends. No server, account or password is preset.
class TSendEMailForm : public TfrmBase {
    Q_OBJECT
public:
    explicit TSendEMailForm(QWidget *parent = nullptr);
    ~TSendEMailForm() override;

    void BtnAddClick();
    void BtnDeleteClick();
    void BtnClearClick();
    void BtnImportClick();
    void BtnExportClick();
    void BtnSaveClick();
    void BtnSendClick();
    void BtnStopClick();

    // Adds the address when it looks like one; false (with a message) otherwise.
    bool AddAddress(const QString &address);
    QStringList Addresses() const;
    bool isSending() const { return m_thread != nullptr; }
    // The pauses after a message and before its second try (tests shorten them).
    void setWaits(int afterSendMs, int beforeRetryMs);

    QListWidget *lstAddress = nullptr;
    QPushButton *BtnAdd = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnClear = nullptr;
    QPushButton *BtnImport = nullptr;
    QPushButton *BtnExport = nullptr;
    QLineEdit *edtSubject = nullptr;
    QPlainTextEdit *memBody = nullptr;
    QLineEdit *edtSmtp = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtUser = nullptr;
    QLineEdit *edtPassword = nullptr;
    QCheckBox *chkAuth = nullptr;
    QLineEdit *edtSender = nullptr;
    QPushButton *BtnSave = nullptr;
    QPlainTextEdit *memErrors = nullptr;
    QPushButton *BtnSend = nullptr;
    QPushButton *BtnStop = nullptr;
    QPushButton *BtnExit = nullptr;
    QStatusBar *StatusBar1 = nullptr;

Q_SIGNALS:
    // A mailing ended (finished, stopped or failed to connect).
    void sendingEnded();

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override;

private:
    QWidget *buildAddressBox();
    QWidget *buildMessageBox();
    QWidget *buildSettingsBox();
    void onProgress(int index, int last, const QString &address);
    void onEnded(bool stopped, const QString &error);
    // Runs a file dialog for the address list; empty when cancelled.
    QString chooseListFile(bool save);

    std::shared_ptr<MassMailJob> m_job;
    QThread *m_thread = nullptr;
    int m_waitAfterSendMs = 1000;
    int m_waitBeforeRetryMs = 20000;
};

} // namespace vestra
