#include "password.h"
#include "connection.h"
#include "errors.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QByteArray>
#include <QStringEncoder>
#include <sodium.h>
#include <stdexcept>

namespace vestra::db {

namespace {

// Interactive limits: a login waits a fraction of a second, an attacker with
// a copy of ygda pays the same for every guess and every user.
constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace

QString hashPassword(const QString &plain)
{
    ensureSodium();
    const QByteArray bytes = plain.trimmed().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), OpsLimit,
                              MemLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isLegacyPasswordEncoding(const QString &stored)
{
    // At least "K" and "K" (eight hex digits), whole groups of four hex digits.
    if (stored.size() < 8 || stored.size() % 4 != 0)
        return false;
    for (const QChar c : stored) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return stored.startsWith(QLatin1String("004B")) && stored.endsWith(QLatin1String("004B"));
}

PasswordCheck verifyPassword(const QString &plain, const QString &stored)
{
    const QString trimmedStored = stored.trimmed(); // char columns may pad
    if (trimmedStored.startsWith(QLatin1String("$argon2"))) {
        ensureSodium();
        const QByteArray hash = trimmedStored.toLatin1();
        const QByteArray bytes = plain.trimmed().toUtf8();
        if (crypto_pwhash_str_verify(hash.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size()))
            != 0)
            return PasswordCheck::Wrong;
        return crypto_pwhash_str_needs_rehash(hash.constData(), OpsLimit, MemLimit) == 0 ? PasswordCheck::Ok
                                                                                          : PasswordCheck::OkRehash;
    }
    if (isLegacyPasswordEncoding(trimmedStored)
        && constantTimeEqual(encodePassword(plain).toLatin1(), trimmedStored.toLatin1()))
        return PasswordCheck::OkRehash;
    return PasswordCheck::Wrong;
}

bool storePassword(Connection &connection, const QString &userNo, const QString &stored)
{
    static const QString sql = QStringLiteral("update ygda set password=? where dh=?");
    if (!connection.isOpen())
        throw DatabaseError(QStringLiteral("The database is not open."), sql);
    // A unit of its own when none is open; inside an open one, a failure
    // aborts that unit, which its owner rolls back.
    Transaction unit(connection);
    QSqlQuery query(connection.database());
    if (!query.prepare(sql))
        throw DatabaseError(query.lastError().text(), sql);
    query.addBindValue(stored);
    query.addBindValue(userNo.trimmed());
    if (!query.exec())
        throw DatabaseError(query.lastError().text(), sql);
    const bool found = query.numRowsAffected() > 0;
    unit.commit();
    return found;
}

QString encodePassword(const QString &plain)
{
    // Qt's ICU-backed encoder knows GBK; the stored form depends on it. A
    // build without it still encodes ASCII passwords the same way.
    const QString wrapped = QLatin1Char('K') + plain.trimmed() + QLatin1Char('K');
    QStringEncoder gbk("GBK");
    if (!gbk.isValid())
        qWarning("No GBK encoder: passwords with Chinese characters will not match other workstations.");
    const QByteArray bytes = gbk.isValid() ? QByteArray(gbk.encode(wrapped)) : wrapped.toLocal8Bit();
    QString out;
    out.reserve(bytes.size() * 4);
    for (const char byte : bytes)
        out += QStringLiteral("%1").arg(static_cast<uchar>(byte), 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

} // namespace vestra::db
