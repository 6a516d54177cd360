/*
 * Keeps the SMTP settings in comm.ini in the program's data folder and checks typed port and
 * address text. It also sends one message to many addresses over one SmtpSession, retrying each
 * failure once. Every wait goes through pause, so the job's stop flag cuts it short.
 */
#include "massmail.h"
#include "common/programfolder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <stdexcept>

namespace vestra {

namespace {

const QString kGroup = QStringLiteral("comm");

// Waits, or less when the job is asked to stop; false when it was.
bool pause(MassMailJob &job, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!job.stop.load()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        // Sleeps in slices of at most 50 ms so a stop is noticed quickly: a 1000 ms wait is about
        // twenty slices, and pause returns false at the first slice boundary after stop is set.
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, 50)));
    }
    return false;
}

} // namespace

QString MailSettingsFile()
{
    return programDataFilePath(QStringLiteral("comm.ini"));
}

MailSettings LoadMailSettings()
{
    MailSettings result;
    const QString path = MailSettingsFile();
    if (!QFile::exists(path))
        return result;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    result.host = ini.value(QStringLiteral("smtp")).toString();
    // Kept as text; MailPort turns it into a number.
    result.port = ini.value(QStringLiteral("port"), QStringLiteral("25")).toString();
    result.user = ini.value(QStringLiteral("user")).toString();
    result.password = ini.value(QStringLiteral("pass")).toString();
    result.authenticate = ini.value(QStringLiteral("auth"), true).toBool();
    return result;
}

void SaveMailSettings(const MailSettings &settings)
{
    const QString path = MailSettingsFile();
    const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Made private before the password goes in; rewriting keeps the permissions.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly, privateFile))
            throw std::runtime_error(file.errorString().toStdString());
    }
    QFile::setPermissions(path, privateFile);
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    ini.setValue(QStringLiteral("smtp"), settings.host);
    ini.setValue(QStringLiteral("port"), settings.port);
    ini.setValue(QStringLiteral("user"), settings.user);
    ini.setValue(QStringLiteral("pass"), settings.password);
    ini.setValue(QStringLiteral("auth"), settings.authenticate);
    ini.endGroup();
    // sync writes now, so status() reports a failed write here instead of later.
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error("comm.ini could not be written");
    QFile::setPermissions(path, privateFile);
}

int MailPort(const QString &port)
{
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    // For example " 587 " gives 587, while "0", "70000", "abc" or an empty text give 25.
    return ok && number > 0 && number < 65536 ? number : 25;
}

bool IsAcceptableAddress(const QString &address)
{
    const QString text = address.trimmed();
    if (text.size() <= 5 || text.contains(QLatin1Char(' ')))
        return false;
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at <= 0)
        return false;
    const qsizetype dot = text.indexOf(QLatin1Char('.'), at + 1);
    return dot > at + 1 && dot < text.size() - 1;
}

MassMailEnd RunMassMail(MassMailJob &job)
{
    mail::SmtpSession session(job.server);
    session.open();
    // With no addresses last is -1, the loop does not run and the job ends Finished unless stop is
    // already set.
    const int last = int(job.addresses.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        if (job.stop.load())
            return MassMailEnd::Stopped;
        const QString &address = job.addresses.at(i);
        if (job.progress)
            job.progress(i, last, address);
        const mail::MailMessage message{job.server.user, address, job.subject, job.body};
        QString reason;
        auto attempt = [&] {
            try {
                session.send(message);
            } catch (const mail::MailError &error) {
                reason = error.message();
                return false;
            }
            // The result of this wait is not used; a stop that cut it short is seen at the top of
            // the next pass.
            pause(job, job.waitAfterSendMs);
            return true;
        };
        // Once more after a pause: a busy server often takes it then.
        if (attempt() || (pause(job, job.waitBeforeRetryMs) && attempt()))
            continue;
        if (job.failed)
            job.failed(address, reason);
    }
    return job.stop.load() ? MassMailEnd::Stopped : MassMailEnd::Finished;
}

} // namespace vestra
