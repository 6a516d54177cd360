#pragma once
#include "platform/mail/smtpclient.h"
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace vestra {

// The mail settings in comm.ini (section "comm": smtp, port, user, pass and
// the authentication flag "auth"). The file holds a password: it is
// readable by its owner only.
struct MailSettings {
    QString host;
    QString port = QStringLiteral("25");
    QString user;
    QString password;
    bool authenticate = true;
};
QString MailSettingsFile();
// What comm.ini holds; defaults (nothing but port 25 and authentication)
// for what it lacks, or when it does not exist.
MailSettings LoadMailSettings();
// Throws std::runtime_error when the file cannot be written.
void SaveMailSettings(const MailSettings &settings);
// The port as a number: one that is not a number counts as 25.
int MailPort(const QString &port);

// Whether 增加 takes a typed address: longer than five characters, an
// at-sign that is not the first character, and a full stop after it.
bool IsAcceptableAddress(const QString &address);

// One mass mailing: the same message to every address, one at a time over
// one session. After each message it waits (a second); a failed message is
// tried once more after a longer wait (20 seconds), and an address that
// fails twice is reported and skipped. Meant to run off the window thread;
// the callbacks run on that thread.
struct MassMailJob {
    mail::SmtpSettings server;
    QString subject;
    QString body;
    QStringList addresses;
    int waitAfterSendMs = 1000;
    int waitBeforeRetryMs = 20000;
    // Set from any thread: stop after the current address, cutting waits short.
    std::atomic<bool> stop{false};

    // Before an address is sent: its position and the last position.
    std::function<void(int index, int last, const QString &address)> progress;
    std::function<void(const QString &address, const QString &reason)> failed;
};

enum class MassMailEnd { Finished, Stopped };

// Runs the job. Throws mail::MailError when the first connection (or login)
// fails; nothing was sent then.
MassMailEnd RunMassMail(MassMailJob &job);

} // namespace vestra
