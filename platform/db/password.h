#pragma once
#include <QString>

namespace vestra::db {

class Connection;

// Stored passwords (ygda.password) are salted Argon2id hashes in libsodium's
// self-describing text form ("$argon2id$v=19$m=…,t=…,p=…$salt$hash"). Rows
// written before hashing hold the old reversible form ("K"…"K", every GBK
// byte as four hex digits); it is still accepted and is replaced by a hash at
// the user's next successful login. Surrounding blanks of a typed password do
// not count, in both forms.

// A new hash of the password, with a fresh random salt: two users with the
// same password never get the same stored text.
QString hashPassword(const QString &plain);

enum class PasswordCheck {
    Wrong,       // the password does not match (or the stored text is damaged)
    Ok,          // matches a current hash
    OkRehash,    // matches, but the stored form is old: store hashPassword() anew
};

PasswordCheck verifyPassword(const QString &plain, const QString &stored);

// True for a stored text in the old reversible encoding.
bool isLegacyPasswordEncoding(const QString &stored);

// Sets ygda.password of one user to a stored form (a hash). The value is
// bound as a parameter, never written into the statement text that a server
// log could keep. False when no such user exists. Throws DatabaseError.
bool storePassword(Connection &connection, const QString &userNo, const QString &stored);

// The old reversible encoding: the trimmed text wrapped in "K"…"K", every
// byte of its GBK encoding written as four upper-case hex digits ("A" ->
// "0041"). Only to recognise rows written before hashing, never to store.
QString encodePassword(const QString &plain);

} // namespace vestra::db
