/*
 * Adds each administration window class to the form-class registry, one RegisterFormClass call per
 * class, each under a key spelled exactly as its class name.
 */
#include "adminforms.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "ufrmgroupinfo.h"
#include "ufrmgroupsec.h"
#include "ufrmmenuwh.h"
#include "ufrmsjzd.h"
#include "ufrmusersec.h"
#include "ufrmbackform.h"
#include "ufrmchgmm.h"
#include "ufrmykkq.h"
#include "usendemailform.h"

namespace vestra {

void RegisterAdminForms()
{
    // The key text must match the class name letter for letter, capitals included (TfrmUsersec,
    // TfrmBackForm), so renaming a class means changing its key too.
    RegisterFormClass<Tfrmgroupinfo>(QStringLiteral("Tfrmgroupinfo"));
    RegisterFormClass<Tfrmgroupsec>(QStringLiteral("Tfrmgroupsec"));
    RegisterFormClass<TfrmUsersec>(QStringLiteral("TfrmUsersec"));
    RegisterFormClass<Tfrmmenuwh>(QStringLiteral("Tfrmmenuwh"));
    RegisterFormClass<Tfrmsjzd>(QStringLiteral("Tfrmsjzd"));
    RegisterFormClass<TfrmBackForm>(QStringLiteral("TfrmBackForm"));
    RegisterFormClass<TfrmChgMM>(QStringLiteral("TfrmChgMM"));
    RegisterFormClass<TSendEMailForm>(QStringLiteral("TSendEMailForm"));
    RegisterFormClass<Tfrmykkq>(QStringLiteral("Tfrmykkq"));
}

} // namespace vestra
