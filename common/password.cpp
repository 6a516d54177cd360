/*
 * Each function forwards to the db library's password functions; StorePassword writes through the
 * program's shared connection.
 */
#include "password.h"
#include "dbhelpers.h"

namespace vestra {

QString HashPassword(const QString &text)
{
    return db::hashPassword(text);
}

db::PasswordCheck VerifyPassword(const QString &text, const QString &stored)
{
    return db::verifyPassword(text, stored);
}

void StorePassword(const QString &userNo, const QString &stored)
{
    db::storePassword(SharedConnection(), userNo, stored);
}

} // namespace vestra
