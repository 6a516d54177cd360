#include "masterdataforms.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "ufrmbm.h"
#include "ufrmck.h"
#include "ufrmcmyszsz.h"
#include "ufrmcm.h"
#include "ufrmcpdasel.h"
#include "ufrmcpdawh.h"
#include "ufrmcpgl.h"
#include "ufrmcplb.h"
#include "ufrmcsda.h"
#include "ufrmdw.h"
#include "ufrmfktj.h"
#include "ufrmgsda.h"
#include "ufrmkhda.h"
#include "ufrmxsfs.h"
#include "ufrmygda.h"
#include "ufrmys.h"
#include "ufrmtmmanager.h"

namespace vestra {

namespace {

template <typename T>
void registerClass(const QString &className)
{
    RegisterFormClass(className, [](QWidget *parent) -> TfrmBase * { return CreateForm<T>(parent); });
}

} // namespace

void RegisterMasterDataForms()
{
    registerClass<Tfrmdw>(QStringLiteral("Tfrmdw"));
    registerClass<Tfrmys>(QStringLiteral("Tfrmys"));
    registerClass<Tfrmcm>(QStringLiteral("Tfrmcm"));
    registerClass<Tfrmbm>(QStringLiteral("Tfrmbm"));
    registerClass<Tfrmck>(QStringLiteral("Tfrmck"));
    registerClass<Tfrmfktj>(QStringLiteral("Tfrmfktj"));
    registerClass<Tfrmxsfs>(QStringLiteral("Tfrmxsfs"));
    registerClass<Tfrmcplb>(QStringLiteral("Tfrmcplb"));
    registerClass<Tfrmkhda>(QStringLiteral("Tfrmkhda"));
    registerClass<Tfrmcsda>(QStringLiteral("Tfrmcsda"));
    registerClass<Tfrmygda>(QStringLiteral("Tfrmygda"));
    registerClass<Tfrmgsda>(QStringLiteral("Tfrmgsda"));
    registerClass<TfrmTMManager>(QStringLiteral("TfrmTMManager"));
    registerClass<Tfrmcpdawh>(QStringLiteral("Tfrmcpdawh"));
    registerClass<Tfrmcpdasel>(QStringLiteral("Tfrmcpdasel"));
    registerClass<TfrmCPGL>(QStringLiteral("TfrmCPGL"));
    registerClass<TfrmCMYSZSZ>(QStringLiteral("TfrmCMYSZSZ"));
}

} // namespace vestra
