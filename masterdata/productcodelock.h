#pragma once
#include <QStringList>

namespace vestra::db {
class Connection;
}

namespace vestra {

// Inside a unit of work: waits for any other unit that saves, renames or
// writes opening stock under one of these product codes, so that a check
// made afterwards in the unit holds until it ends. The product archive and
// the opening-stock window both take it.
void LockProductCodes(db::Connection &connection, const QStringList &codes);

} // namespace vestra
