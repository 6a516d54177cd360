#include "userright.h"
#include "dbhelpers.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace vestra {

TUserRight::TUserRight(const QString &holder, const QString &formNo) : Holder(holder)
{
    const auto query = OpenSql(
        QStringLiteral("select psearch,pinsert, pedit, pdelete, pprint, papprove,  pcheck,  pother1, pother2,pother3 "
                       " from yhqxb  where groupno = :holder and formno = :form"),
        {{QStringLiteral("holder"), holder}, {QStringLiteral("form"), formNo}});
    if (query->isEmpty())
        return;
    query->first();
    bool *const rights[] = {&psearch, &pinsert, &pedit, &pdelete, &pprint,
                            &papprove, &pcheck, &pother1, &pother2, &pother3};
    for (int i = 0; i < 10; ++i) {
        const db::Field *bit = query->field(i);
        *rights[i] = !bit->isNull() && bit->asInteger() != 0;
    }
}

} // namespace vestra
