#include "formclasses.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "framework/ufrmordersearch.h"
#include "masterdata/masterdataforms.h"
#include "ufrmsystop.h"

namespace vestra {

namespace {

template <typename T>
void registerClass(const QString &className)
{
    RegisterFormClass(className, [](QWidget *parent) -> TfrmBase * { return CreateForm<T>(parent); });
}

} // namespace

void RegisterFormClasses()
{
    registerClass<TfrmSysTop>(QStringLiteral("TfrmSysTop"));
    registerClass<TfrmOrderSearch>(QStringLiteral("TfrmOrderSearch"));
    RegisterMasterDataForms();
}

} // namespace vestra
