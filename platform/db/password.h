#pragma once
#include <QString>

namespace vestra::db {

// How passwords are stored: the trimmed text wrapped in "K"…"K", every byte
// of its GBK encoding written as four upper-case hex digits ("A" -> "0041").
QString encodePassword(const QString &plain);

} // namespace vestra::db
