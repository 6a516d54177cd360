#include "adminforms.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "ufrmbackform.h"
#include "ufrmchgmm.h"
#include "ufrmykkq.h"
#include "usendemailform.h"

namespace vestra {

void RegisterAdminForms()
{
    RegisterFormClass<TfrmBackForm>(QStringLiteral("TfrmBackForm"));
    RegisterFormClass<TfrmChgMM>(QStringLiteral("TfrmChgMM"));
    RegisterFormClass<TSendEMailForm>(QStringLiteral("TSendEMailForm"));
    RegisterFormClass<Tfrmykkq>(QStringLiteral("Tfrmykkq"));
}

} // namespace vestra
