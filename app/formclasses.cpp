#include "formclasses.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "framework/ufrmordersearch.h"
#include "masterdata/masterdataforms.h"
#include "ufrmsystop.h"

namespace vestra {

void RegisterFormClasses()
{
    RegisterFormClass<TfrmSysTop>(QStringLiteral("TfrmSysTop"));
    RegisterFormClass<TfrmOrderSearch>(QStringLiteral("TfrmOrderSearch"));
    RegisterMasterDataForms();
}

} // namespace vestra
