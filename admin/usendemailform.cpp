/*
 * Builds the mass-mail window and runs a mailing on a worker thread. Three helper functions build
 * the address list, the message and the server settings; FormCreate loads the saved settings, and
 * 保存 writes them back. 发送 checks the inputs, copies everything into a shared MassMailJob and
 * starts a QThread that runs RunMassMail. The job's progress and failure callbacks, and its end,
 * are queued back to the window thread: onProgress moves the list's current item and updates the
 * status text, and onEnded frees the thread and restores the buttons. A non-null m_thread marks a
 * mailing in progress; it blocks a second send and closing the window.
 */
#include "usendemailform.h"
#include "massmail.h"
#include "platform/forms/messages.h"
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QThread>
#include <QVBoxLayout>

namespace vestra {

namespace {

const QString kReady = QStringLiteral("就绪...");

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// A list file: UTF-8, or the GBK of older lists.
QString decodeListFile(const QByteArray &bytes)
{
    // The decoder is stateless and decodes the whole file in one call, so hasError reports invalid
    // UTF-8 anywhere in it. Otherwise GBK is tried; if this Qt build has no GBK codec, isValid is
    // false and the local 8-bit encoding is used instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GBK");
    return gbk.isValid() ? QString(gbk.decode(bytes)) : QString::fromLocal8Bit(bytes);
}

} // namespace

TSendEMailForm::TSendEMailForm(QWidget *parent) : TfrmBase(QStringLiteral("SendEMailForm"), parent)
{
    setWindowTitle(QStringLiteral("邮件群发"));

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(buildAddressBox(), 2);
    top->addWidget(buildMessageBox(), 3);

    auto *errors = new QGroupBox(QStringLiteral("发送过程出错的邮箱"), this);
    memErrors = new QPlainTextEdit(errors);
    memErrors->setObjectName(QStringLiteral("memErrors"));
    memErrors->setReadOnly(true);
    auto *errorsLayout = new QVBoxLayout(errors);
    errorsLayout->addWidget(memErrors);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addWidget(buildSettingsBox(), 3);
    bottom->addWidget(errors, 2);

    BtnSend = makeButton(this, "BtnSend", QStringLiteral("发送"));
    BtnSend->setIcon(QIcon(QStringLiteral(":/icons/mail.svg")));
    // Stop is enabled only while a mailing runs; BtnSendClick and onEnded switch it.
    BtnStop = makeButton(this, "BtnStop", QStringLiteral("中断"));
    BtnStop->setIcon(QIcon(QStringLiteral(":/icons/cancel.svg")));
    BtnStop->setEnabled(false);
    BtnExit = makeButton(this, "BtnExit", QStringLiteral("退出"));
    BtnExit->setIcon(QIcon(QStringLiteral(":/icons/exit.svg")));
    // Only 发送 goes through runGuarded; stop and exit are connected directly.
    connect(BtnSend, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnSendClick(); }); });
    connect(BtnStop, &QPushButton::clicked, this, [this] { BtnStopClick(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { closeWindow(); });
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(BtnSend);
    actions->addWidget(BtnStop);
    actions->addWidget(BtnExit);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->showMessage(kReady);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 0);
    layout->setSpacing(8);
    layout->addLayout(top, 3);
    layout->addLayout(bottom, 2);
    layout->addLayout(actions);
    layout->addWidget(StatusBar1);
    resize(780, 600);
}

// The thread's lambda uses this and the job, so a running mailing is told to stop and waited for
// before the window goes away. Queued calls whose context object has been deleted are dropped by
// Qt.
TSendEMailForm::~TSendEMailForm()
{
    if (m_thread) {
        m_job->stop = true;
        m_thread->wait();
        delete m_thread;
    }
}

QWidget *TSendEMailForm::buildAddressBox()
{
    auto *box = new QGroupBox(QStringLiteral("邮件地址"), this);
    lstAddress = new QListWidget(box);
    lstAddress->setObjectName(QStringLiteral("lstAddress"));
    // Extended selection lets 删除 remove several addresses at once.
    lstAddress->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BtnAdd = makeButton(box, "BtnAdd", QStringLiteral("增加"));
    BtnDelete = makeButton(box, "BtnDelete", QStringLiteral("删除"));
    BtnClear = makeButton(box, "BtnClear", QStringLiteral("清空"));
    BtnImport = makeButton(box, "BtnImport", QStringLiteral("导入"));
    BtnExport = makeButton(box, "BtnExport", QStringLiteral("导出"));
    connect(BtnAdd, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnAddClick(); }); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
    connect(BtnImport, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnImportClick(); }); });
    connect(BtnExport, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnExportClick(); }); });

    // The list's own menu does what the buttons beside it do.
    lstAddress->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built anew on each request. Each entry copies its button's enabled state; import
    // and export are not offered here.
    connect(lstAddress, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("添加地址"), this, [this] { forms::runGuarded([this] { BtnAddClick(); }); })
            ->setEnabled(BtnAdd->isEnabled());
        menu.addAction(QStringLiteral("删除所选"), this, [this] { BtnDeleteClick(); })->setEnabled(BtnDelete->isEnabled());
        menu.addAction(QStringLiteral("清空列表"), this, [this] { BtnClearClick(); })->setEnabled(BtnClear->isEnabled());
        menu.exec(lstAddress->viewport()->mapToGlobal(at));
    });

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {BtnAdd, BtnDelete, BtnClear, BtnImport, BtnExport})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(lstAddress, 1);
    layout->addLayout(buttons);
    return box;
}

QWidget *TSendEMailForm::buildMessageBox()
{
    auto *box = new QGroupBox(QStringLiteral("邮件"), this);
    edtSubject = new QLineEdit(box);
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    memBody = new QPlainTextEdit(box);
    memBody->setObjectName(QStringLiteral("memBody"));
    auto *layout = new QGridLayout(box);
    layout->addWidget(new QLabel(QStringLiteral("标题："), box), 0, 0);
    layout->addWidget(edtSubject, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("内容："), box), 1, 0, Qt::AlignTop);
    layout->addWidget(memBody, 1, 1);
    return box;
}

QWidget *TSendEMailForm::buildSettingsBox()
{
    auto *box = new QGroupBox(QStringLiteral("配置"), this);
    auto edit = [box](const char *name) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    edtSmtp = edit("edtSmtp");
    edtSmtp->setPlaceholderText(QStringLiteral("例如 smtp.example.com"));
    edtPort = edit("edtPort");
    edtPort->setMaximumWidth(80);
    edtUser = edit("edtUser");
    edtUser->setPlaceholderText(QStringLiteral("完整的邮箱地址"));
    edtPassword = edit("edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    chkAuth = new QCheckBox(QStringLiteral("是否服务器验证"), box);
    chkAuth->setObjectName(QStringLiteral("chkAuth"));
    edtSender = edit("edtSender");
    // The sender field only mirrors edtUser as it is typed. It is not part of the saved settings
    // or of the job.
    edtSender->setReadOnly(true);
    edtSender->setFocusPolicy(Qt::NoFocus);
    connect(edtUser, &QLineEdit::textChanged, edtSender, &QLineEdit::setText);
    BtnSave = makeButton(box, "BtnSave", QStringLiteral("保存"));
    BtnSave->setIcon(QIcon(QStringLiteral(":/icons/save.svg")));
    connect(BtnSave, &QPushButton::clicked, this, [this] { forms::runGuarded([this] { BtnSaveClick(); }); });
    auto *hint = new QLabel(QStringLiteral("请填写您的邮箱所用的 SMTP 服务器、端口、帐号和密码（在邮箱网站的设置页中可以查到；"
                                           "有的邮箱要求使用专门的授权码代替登录密码）。"),
                            box);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(edtPort);
    portRow->addSpacing(12);
    portRow->addWidget(chkAuth);
    portRow->addStretch(1);
    form->addRow(QStringLiteral("SMTP："), edtSmtp);
    form->addRow(QStringLiteral("端口："), portRow);
    form->addRow(QStringLiteral("SMTP用户名："), edtUser);
    form->addRow(QStringLiteral("SMTP密码："), edtPassword);
    form->addRow(QStringLiteral("发送者(回复地址)："), edtSender);
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(form);
    auto *foot = new QHBoxLayout;
    foot->addWidget(hint, 1);
    foot->addWidget(BtnSave, 0, Qt::AlignBottom);
    layout->addLayout(foot);
    return box;
}

void TSendEMailForm::FormCreate()
{
    const MailSettings settings = LoadMailSettings();
    edtSmtp->setText(settings.host);
    // An empty saved port shows as 25.
    edtPort->setText(settings.port.isEmpty() ? QStringLiteral("25") : settings.port);
    edtUser->setText(settings.user);
    edtPassword->setText(settings.password);
    chkAuth->setChecked(settings.authenticate);
    TfrmBase::FormCreate();
}

void TSendEMailForm::FormCloseQuery(bool &canClose)
{
    // Closing is refused only while sending; otherwise canClose is left as the caller set it.
    if (isSending()) {
        forms::ShowInfo(QStringLiteral("请先中断发送"));
        canClose = false;
    }
}

void TSendEMailForm::setWaits(int afterSendMs, int beforeRetryMs)
{
    m_waitAfterSendMs = afterSendMs;
    m_waitBeforeRetryMs = beforeRetryMs;
}

QStringList TSendEMailForm::Addresses() const
{
    QStringList addresses;
    for (int i = 0; i < lstAddress->count(); ++i)
        addresses << lstAddress->item(i)->text();
    return addresses;
}

bool TSendEMailForm::AddAddress(const QString &address)
{
    // The check is made on the text as given, but the trimmed text is what gets added. Duplicates
    // are not looked for.
    if (!IsAcceptableAddress(address)) {
        forms::ShowInfo(QStringLiteral("“%1”不是有效的邮件地址，没有加入列表。").arg(address));
        return false;
    }
    lstAddress->addItem(address.trimmed());
    return true;
}

void TSendEMailForm::BtnAddClick()
{
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("输入对话框"));
    dialog.setLabelText(QStringLiteral("请输入邮件地址："));
    // The input starts prefilled with "@".
    dialog.setTextValue(QStringLiteral("@"));
    if (forms::execModal(dialog) == QDialog::Accepted)
        AddAddress(dialog.textValue());
}

void TSendEMailForm::BtnDeleteClick()
{
    // Deleting a QListWidgetItem removes it from its list; with nothing selected, nothing changes.
    qDeleteAll(lstAddress->selectedItems());
}

void TSendEMailForm::BtnClearClick()
{
    lstAddress->clear();
}

QString TSendEMailForm::chooseListFile(bool save)
{
    QFileDialog dialog(this, save ? QStringLiteral("导出邮件地址") : QStringLiteral("导入邮件地址"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving accepts any name and adds ".txt" when the typed name has no suffix; opening requires
    // an existing file. Cancelling returns an empty string.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("文本文件(*.txt)"), QStringLiteral("所有文件(*.*)")});
    if (save)
        dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (forms::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void TSendEMailForm::BtnImportClick()
{
    const QString path = chooseListFile(false);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        forms::ShowInfo(QStringLiteral("无法读取文件“%1”：%2").arg(path, file.errorString()));
        return;
    }
    // CRLF comes first in the pattern, so it counts as one line break, not two. The import
    // replaces the whole list, skips blank lines and trims each line, and does not run the
    // AddAddress check.
    const QStringList lines = decodeListFile(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    lstAddress->clear();
    for (const QString &line : lines)
        if (!line.trimmed().isEmpty())
            lstAddress->addItem(line.trimmed());
}

void TSendEMailForm::BtnExportClick()
{
    // With an empty list, no dialog is shown.
    if (lstAddress->count() == 0)
        return;
    const QString path = chooseListFile(true);
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    // Every address, the last included, ends with CRLF, and the text is written as UTF-8.
    // QSaveFile replaces the target only on commit, so a failed write leaves any old file
    // untouched.
    const QByteArray text = (Addresses().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        forms::ShowInfo(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
}

void TSendEMailForm::BtnSaveClick()
{
    MailSettings settings;
    settings.host = edtSmtp->text().trimmed();
    settings.port = edtPort->text().trimmed();
    settings.user = edtUser->text().trimmed();
    // The password is taken untrimmed; the other fields are trimmed.
    settings.password = edtPassword->text();
    settings.authenticate = chkAuth->isChecked();
    try {
        SaveMailSettings(settings);
    } catch (const std::runtime_error &error) {
        // SaveMailSettings reports failure by throwing std::runtime_error, shown here together
        // with the settings file name.
        forms::ShowInfo(QStringLiteral("无法保存邮件设置到文件“%1”。\n%2").arg(MailSettingsFile(), QString::fromUtf8(error.what())));
    }
}

void TSendEMailForm::BtnSendClick()
{
    // Checks run in order: already sending, empty list, blank body, then missing server or user.
    // The subject may be empty.
    if (isSending())
        return;
    if (lstAddress->count() == 0) {
        forms::ShowInfo(QStringLiteral("发送列表为空，群发失败！"));
        return;
    }
    if (memBody->toPlainText().trimmed().isEmpty()) {
        forms::ShowInfo(QStringLiteral("输入邮件内容！"));
        return;
    }
    if (edtSmtp->text().trimmed().isEmpty() || edtUser->text().trimmed().isEmpty()) {
        forms::ShowInfo(QStringLiteral("请先填写SMTP服务器和SMTP用户名（发送者的邮箱地址）。"));
        return;
    }

    // The job is shared between the window, which keeps m_job to set the stop flag, and the
    // thread's lambda, which runs it. Everything is copied in now, so later edits in the window do
    // not affect this mailing.
    auto job = std::make_shared<MassMailJob>();
    job->server.host = edtSmtp->text().trimmed();
    job->server.port = MailPort(edtPort->text());
    job->server.user = edtUser->text().trimmed();
    job->server.password = edtPassword->text();
    job->server.authenticate = chkAuth->isChecked();
    job->subject = edtSubject->text();
    job->body = memBody->toPlainText();
    job->addresses = Addresses();
    job->waitAfterSendMs = m_waitAfterSendMs;
    job->waitBeforeRetryMs = m_waitBeforeRetryMs;
    // Callbacks come from the sending thread and run on the window's.
    job->progress = [this](int index, int last, const QString &address) {
        QMetaObject::invokeMethod(this, [this, index, last, address] { onProgress(index, last, address); },
                                  Qt::QueuedConnection);
    };
    // The failure text is ignored; only the address is listed.
    job->failed = [this](const QString &address, const QString &) {
        QMetaObject::invokeMethod(this, [this, address] { memErrors->appendPlainText(address); }, Qt::QueuedConnection);
    };
    m_job = job;
    // A Stopped result or a mail::MailError message is handed to onEnded through a queued call on
    // the window thread.
    m_thread = QThread::create([this, job] {
        bool stopped = false;
        QString error;
        try {
            stopped = RunMassMail(*job) == MassMailEnd::Stopped;
        } catch (const mail::MailError &e) {
            error = e.message();
        }
        QMetaObject::invokeMethod(this, [this, stopped, error] { onEnded(stopped, error); }, Qt::QueuedConnection);
    });
    // The buttons are flipped before the thread starts, so no second click can start another
    // mailing.
    BtnSend->setEnabled(false);
    BtnStop->setEnabled(true);
    m_thread->start();
}

void TSendEMailForm::BtnStopClick()
{
    // Stop only sets the flag. Button states and cleanup wait for onEnded.
    if (m_job)
        m_job->stop = true;
}

void TSendEMailForm::onProgress(int index, int last, const QString &address)
{
    // item returns null for an index outside the list; then only the status text changes.
    if (QListWidgetItem *item = lstAddress->item(index)) {
        lstAddress->clearSelection();
        lstAddress->setCurrentItem(item);
    }
    StatusBar1->showMessage(QStringLiteral("正在发送... (%1/%2) %3").arg(index).arg(last).arg(address));
}

void TSendEMailForm::onEnded(bool stopped, const QString &error)
{
    // The queued call can arrive before the thread has fully finished, so wait comes before
    // delete. Clearing m_thread is what ends isSending.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_job.reset();
    BtnSend->setEnabled(true);
    BtnStop->setEnabled(false);
    // A stopped mailing leaves the last progress text in the status bar; the signal is emitted in
    // every case.
    if (!error.isEmpty())
        forms::showError(QStringLiteral("无法连接邮件服务器，没有发送任何邮件。\n") + error);
    else if (!stopped)
        StatusBar1->showMessage(QStringLiteral("发送完成...."));
    Q_EMIT sendingEnded();
}

} // namespace vestra
