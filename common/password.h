#pragma once
#include <QString>

namespace vestra {

// The stored form of a password: trimmed, wrapped in "K", each GBK byte as
// four upper-case hex digits. Stored passwords are only ever compared.
QString EncodePassword(const QString &text);

} // namespace vestra
