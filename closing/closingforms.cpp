/*
 * Registers the closing-module form classes with the form registry, each under a string identical
 * to its class name, so that the framework can look a form up by that name.
 */
#include "closingforms.h"
#include "framework/uformregistry.h"
#include "ufrmcpcbhs.h"
#include "ufrmcpyjz.h"
#include "ufrmckjz.h"
#include "ufrmcpcbjs.h"
#include "ufrmcprkcbjwh.h"
#include "ufrmjzzqcx.h"
#include "ufrmkcyj.h"
#include "ufrmrptcpcbjlscx.h"
#include "ufrmrptcpykc.h"

namespace vestra {

// Nine form types are registered here. A form added to the list needs its header included above
// and a registration string spelled the same as its class.
void RegisterClosingForms()
{
    RegisterFormClass<Tfrmcpcbhs>(QStringLiteral("Tfrmcpcbhs"));
    RegisterFormClass<TfrmCPYJZ>(QStringLiteral("TfrmCPYJZ"));
    RegisterFormClass<Tfrmckjz>(QStringLiteral("Tfrmckjz"));
    RegisterFormClass<Tfrmkcyj>(QStringLiteral("Tfrmkcyj"));
    RegisterFormClass<TfrmCPRKCBJWH>(QStringLiteral("TfrmCPRKCBJWH"));
    RegisterFormClass<TfrmRptCPCBJLSCX>(QStringLiteral("TfrmRptCPCBJLSCX"));
    RegisterFormClass<TfrmJZZQCX>(QStringLiteral("TfrmJZZQCX"));
    RegisterFormClass<TfrmRptCPYKC>(QStringLiteral("TfrmRptCPYKC"));
    RegisterFormClass<TfrmCPCBJS>(QStringLiteral("TfrmCPCBJS"));
}

} // namespace vestra
