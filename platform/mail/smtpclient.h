#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <stdexcept>

namespace vestra::mail {

// A message could not be handed to the server; message() is libcurl's
// explanation (and the server's reply when there was one).
class MailError : public std::runtime_error {
public:
    explicit MailError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct SmtpSettings {
    QString host;
    int port = 25;
    QString user;     // the account; also the sender
    QString password;
    bool authenticate = true; // AUTH LOGIN with user and password
};

// One plain-text message to one recipient.
struct MailMessage {
    QString from;
    QString to;
    QString subject;
    QString body;
};

// The message as it travels: headers, a blank line and the body, UTF-8,
// lines ending in CRLF. A subject beyond ASCII is an RFC 2047 word; the body
// is base64, so any text survives every server.
QByteArray composeMessage(const MailMessage &message, const QDateTime &date);

// A session with one SMTP server over libcurl, kept open between messages.
// Port 465 speaks TLS from the start (smtps); any other port upgrades with
// STARTTLS whenever the server offers it. With authentication the session
// logs in with the LOGIN method. A connection the server dropped is made
// again by the next call. Not thread-safe: one thread uses a session.
class SmtpSession {
public:
    explicit SmtpSession(const SmtpSettings &settings);
    ~SmtpSession(); // says QUIT
    SmtpSession(const SmtpSession &) = delete;
    SmtpSession &operator=(const SmtpSession &) = delete;

    // Connects (and logs in) without sending anything; throws MailError.
    void open();
    // Sends one message; throws MailError when the server refuses it or the
    // connection fails.
    void send(const MailMessage &message);
    // Ends the connection (QUIT); the next call connects again.
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vestra::mail
