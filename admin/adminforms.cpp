#include "adminforms.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "ufrmgroupinfo.h"
#include "ufrmgroupsec.h"
#include "ufrmmenuwh.h"
#include "ufrmsjzd.h"
#include "ufrmusersec.h"

namespace vestra {

void RegisterAdminForms()
{
    RegisterFormClass<Tfrmgroupinfo>(QStringLiteral("Tfrmgroupinfo"));
    RegisterFormClass<Tfrmgroupsec>(QStringLiteral("Tfrmgroupsec"));
    RegisterFormClass<TfrmUsersec>(QStringLiteral("TfrmUsersec"));
    RegisterFormClass<Tfrmmenuwh>(QStringLiteral("Tfrmmenuwh"));
    RegisterFormClass<Tfrmsjzd>(QStringLiteral("Tfrmsjzd"));
}

} // namespace vestra
