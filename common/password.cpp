#include "password.h"
#include "platform/db/password.h"

namespace vestra {

QString EncodePassword(const QString &text)
{
    return db::encodePassword(text);
}

} // namespace vestra
