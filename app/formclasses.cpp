#include "formclasses.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "framework/ufrmorderquery.h"
#include "framework/ufrmordersearch.h"
#include "framework/ufrmpublicsearch.h"
#include "masterdata/masterdataforms.h"
#include "ufrmabout.h"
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
    RegisterFormClass(QStringLiteral("Tfrmorderquery"), [](QWidget *parent) -> TfrmBase * {
        return CreateForm<Tfrmorderquery>(QStringLiteral("frmorderquery"), parent);
    });
    registerClass<TfrmPublicSearch>(QStringLiteral("TfrmPublicSearch"));
    registerClass<TfrmAbout>(QStringLiteral("TfrmAbout"));
    RegisterMasterDataForms();
}

} // namespace vestra
