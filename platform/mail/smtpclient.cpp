/*
 * Builds plain-text mail messages and hands them to an SMTP server through one libcurl easy handle
 * per session. composeMessage turns a MailMessage into CRLF-delimited headers and a base64 body.
 * send composes the message into Private::upload, and libcurl pulls it through the read callback
 * while it runs MAIL FROM, RCPT TO and DATA. The handle is made lazily by Private::handle on the
 * first open or send and configured once from the settings; close and the destructor clean it up,
 * so the next call builds a fresh one. A failed transfer throws MailError with libcurl's error
 * text and the server's last reply code.
 */
#include "smtpclient.h"

#include <QUuid>
#include <curl/curl.h>
#include <cstring>
#include <mutex>

namespace vestra::mail {

namespace {

// curl_global_init must run before any easy handle is made; call_once runs it once even when
// sessions start on several threads.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A header value: plain when ASCII, otherwise an encoded word.
QByteArray headerText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Any byte outside printable ASCII 0x20..0x7E turns the whole value into one encoded word over
    // its full UTF-8 bytes. That includes every byte of a multi-byte character and control
    // characters such as tab.
    bool ascii = true;
    for (const char c : utf8)
        ascii = ascii && static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
    if (ascii)
        return utf8;
    return "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

// An address as a header or envelope gives it: the bare address in <>.
QByteArray angle(const QString &address)
{
    // Only surrounding spaces are trimmed, so " a@b " becomes <a@b>.
    return '<' + address.trimmed().toUtf8() + '>';
}

} // namespace

QByteArray composeMessage(const MailMessage &message, const QDateTime &date)
{
    // The Message-ID domain is the part after the first @ of the sender, up to any second @; a
    // sender without a domain falls back to localhost.
    QString domain = message.from.section(QLatin1Char('@'), 1).trimmed();
    if (domain.isEmpty())
        domain = QStringLiteral("localhost");
    QByteArray text;
    text += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    text += "From: " + angle(message.from) + "\r\n";
    text += "Reply-To: " + angle(message.from) + "\r\n";
    text += "To: " + angle(message.to) + "\r\n";
    text += "Subject: " + headerText(message.subject) + "\r\n";
    text += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toUtf8()
            + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n";
    text += "\r\n";
    QString body = message.body;
    // CRLF is first collapsed to LF so that the second replace does not double an existing CRLF;
    // "a\r\nb\nc" becomes "a\r\nb\r\nc".
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray encoded = body.toUtf8().toBase64();
    // Base64 is cut into lines of at most 76 characters, each ending in CRLF. A 100-byte body
    // gives 136 characters, so one line of 76 and one of 60; an empty body adds nothing after the
    // blank line.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        text += encoded.mid(at, 76) + "\r\n";
    return text;
}

// Holds the settings, the lazily made handle, the buffer libcurl writes its errors into, and the
// message being uploaded with the cursor the read callback moves.
struct SmtpSession::Private {
    SmtpSettings settings;
    CURL *curl = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    QByteArray upload;
    qsizetype uploaded = 0;

    // libcurl calls this during DATA for up to size*count bytes; it copies the next part of upload
    // and advances uploaded. Returning 0 ends the message: a 10000-byte message with a 4096-byte
    // buffer goes 4096, 4096, 1808, 0.
    static size_t read(char *buffer, size_t size, size_t count, void *user)
    {
        auto *self = static_cast<Private *>(user);
        const size_t room = size * count;
        const size_t left = size_t(self->upload.size() - self->uploaded);
        const size_t n = qMin(room, left);
        std::memcpy(buffer, self->upload.constData() + self->uploaded, n);
        self->uploaded += qsizetype(n);
        return n;
    }

    // Options set here stay on the handle for every later transfer, so open and send only switch
    // the per-transfer ones.
    CURL *handle()
    {
        if (curl)
            return curl;
        initCurl();
        curl = curl_easy_init();
        if (!curl)
            throw MailError(QStringLiteral("libcurl could not start a session"));
        const bool implicitTls = settings.port == 465;
        const QByteArray url = QStringLiteral("%1://%2:%3")
                                   .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                        settings.host.trimmed())
                                   .arg(settings.port)
                                   .toUtf8();
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        // Keeps libcurl from using signals for its timeouts; connecting may take 20 s and a whole
        // transfer 120 s.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
        if (!implicitTls)
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        if (settings.authenticate) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, settings.user.toUtf8().constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, settings.password.toUtf8().constData());
            // Restricts SASL login to the LOGIN mechanism.
            curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        }
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Private::read);
        // The callback gets this Private back; it stays at one address because the session owns it
        // through a unique_ptr.
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        return curl;
    }

    void perform(const char *what)
    {
        // Cleared so that text left by an earlier failure is not reported again; when libcurl
        // leaves it empty, the generic text for the code is used.
        error[0] = '\0';
        const CURLcode rc = curl_easy_perform(curl);
        if (rc == CURLE_OK)
            return;
        QString text = QString::fromUtf8(error).trimmed();
        if (text.isEmpty())
            text = QString::fromUtf8(curl_easy_strerror(rc));
        // The last reply code is appended with the stage, as in "(RCPT/DATA 550)"; 0 means no
        // reply was read and nothing is added.
        long reply = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
        if (reply > 0)
            text += QStringLiteral(" (%1 %2)").arg(QLatin1String(what)).arg(reply);
        throw MailError(text);
    }

    void close()
    {
        // Resetting to null makes the next handle() build and configure a new handle, and with it
        // a new connection.
        if (curl)
            curl_easy_cleanup(curl);
        curl = nullptr;
    }
};

SmtpSession::SmtpSession(const SmtpSettings &settings) : d(std::make_unique<Private>())
{
    d->settings = settings;
}

SmtpSession::~SmtpSession()
{
    d->close();
}

void SmtpSession::open()
{
    CURL *curl = d->handle();
    // A NOOP makes the connection, the greeting, TLS and the login happen now.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    // Turns upload off and clears recipients so that the NOOP carries no mail transaction.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist *>(nullptr));
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    d->perform("NOOP");
    // Restores the default command so that the next send transfers mail instead of another NOOP.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<char *>(nullptr));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
}

void SmtpSession::send(const MailMessage &message)
{
    CURL *curl = d->handle();
    const QByteArray from = angle(message.from);
    const QByteArray to = angle(message.to);
    // The recipient list must live through the transfer, so it is detached from the handle and
    // freed only after perform, on both the success and the failure path.
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    // Stamped with the current time; uploaded is reset so the read callback starts from the first
    // byte.
    d->upload = composeMessage(message, QDateTime::currentDateTime());
    d->uploaded = 0;
    // Clears the NOOP settings open may have left on the handle.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<char *>(nullptr));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE, long(d->upload.size()));
    try {
        d->perform("RCPT/DATA");
    } catch (...) {
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist *>(nullptr));
        curl_slist_free_all(recipients);
        throw;
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist *>(nullptr));
    curl_slist_free_all(recipients);
}

void SmtpSession::close()
{
    d->close();
}

} // namespace vestra::mail
