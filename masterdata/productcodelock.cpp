/*
 * Locks the given product codes under the key name "product" through the shared key-lock helper.
 */
#include "productcodelock.h"
#include "platform/db/keylock.h"

namespace vestra {

void LockProductCodes(db::Connection &connection, const QStringList &codes)
{
    db::lockKeys(connection, QStringLiteral("product"), codes);
}

} // namespace vestra
