/*
 * Registers each master-data window class with the form-class registry under a name string. The
 * list includes the category picker that the windows of other subsystems open.
 */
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
#include "ufrmlbsel.h"
#include "ufrmxsfs.h"
#include "ufrmygda.h"
#include "ufrmys.h"
#include "ufrmtmmanager.h"

namespace vestra {

void RegisterMasterDataForms()
{
    // Each name string spells its class name exactly, including case (TfrmCPGL, TfrmTMManager).
    // Renaming a class means renaming its string too, or the "T" + form number name no longer
    // matches.
    RegisterFormClass<Tfrmdw>(QStringLiteral("Tfrmdw"));
    RegisterFormClass<Tfrmys>(QStringLiteral("Tfrmys"));
    RegisterFormClass<Tfrmcm>(QStringLiteral("Tfrmcm"));
    RegisterFormClass<Tfrmbm>(QStringLiteral("Tfrmbm"));
    RegisterFormClass<Tfrmck>(QStringLiteral("Tfrmck"));
    RegisterFormClass<Tfrmfktj>(QStringLiteral("Tfrmfktj"));
    RegisterFormClass<Tfrmxsfs>(QStringLiteral("Tfrmxsfs"));
    RegisterFormClass<Tfrmcplb>(QStringLiteral("Tfrmcplb"));
    RegisterFormClass<Tfrmkhda>(QStringLiteral("Tfrmkhda"));
    RegisterFormClass<Tfrmcsda>(QStringLiteral("Tfrmcsda"));
    RegisterFormClass<Tfrmygda>(QStringLiteral("Tfrmygda"));
    RegisterFormClass<Tfrmgsda>(QStringLiteral("Tfrmgsda"));
    RegisterFormClass<TfrmTMManager>(QStringLiteral("TfrmTMManager"));
    RegisterFormClass<Tfrmcpdawh>(QStringLiteral("Tfrmcpdawh"));
    RegisterFormClass<Tfrmcpdasel>(QStringLiteral("Tfrmcpdasel"));
    // The category picker, for the windows of other subsystems.
    RegisterFormClass<Tfrmlbsel>(QStringLiteral("Tfrmlbsel"));
    RegisterFormClass<TfrmCPGL>(QStringLiteral("TfrmCPGL"));
    RegisterFormClass<TfrmCMYSZSZ>(QStringLiteral("TfrmCMYSZSZ"));
}

} // namespace vestra
