#pragma once
#include "platform/db/password.h"
#include <QString>

namespace vestra {

// The one pair every window uses for operator passwords (login, employee
// archive, password change, the administration tool).

// The stored form of a new or changed password: a salted Argon2id hash of the
// trimmed text, different every time it is made.
QString HashPassword(const QString &text);

// Whether the typed text matches the stored form. A stored form in the old
// reversible encoding is accepted too and reported as needing a new hash.
db::PasswordCheck VerifyPassword(const QString &text, const QString &stored);

// Writes the stored form of a user's password (a hash) to ygda, bound as a
// parameter rather than written into the statement. Throws DatabaseError.
void StorePassword(const QString &userNo, const QString &stored);

} // namespace vestra
