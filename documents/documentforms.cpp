/*
 * Registers each of the twelve document window classes with the form-class registry, each under a
 * string spelled exactly as its class name.
 */
#include "documentforms.h"
#include "framework/uformregistry.h"
#include "ufrmcheckcpkc.h"
#include "ufrmcpkccx.h"
#include "ufrmcxgn.h"
#include "ufrmcpkctz.h"
#include "ufrmdbd.h"
#include "ufrmkcpdd.h"
#include "ufrmkcpdzbd.h"
#include "ufrmkctzd.h"
#include "ufrmrkd.h"
#include "ufrmxsd.h"
#include "ufrmxslr.h"
#include "ufrmxtdjshgl.h"

namespace vestra {

// The string given to RegisterFormClass is the name the class is registered under, so its spelling
// and casing must match the class. A new document window needs its include above and a line here.
void RegisterDocumentForms()
{
    RegisterFormClass<Tfrmrkd>(QStringLiteral("Tfrmrkd"));
    RegisterFormClass<Tfrmxsd>(QStringLiteral("Tfrmxsd"));
    RegisterFormClass<TfrmXSLR>(QStringLiteral("TfrmXSLR"));
    RegisterFormClass<Tfrmdbd>(QStringLiteral("Tfrmdbd"));
    RegisterFormClass<TfrmXTDJSHGL>(QStringLiteral("TfrmXTDJSHGL"));
    RegisterFormClass<Tfrmcpkccx>(QStringLiteral("Tfrmcpkccx"));
    RegisterFormClass<Tfrmcxgn>(QStringLiteral("Tfrmcxgn"));
    RegisterFormClass<Tfrmcheckcpkc>(QStringLiteral("Tfrmcheckcpkc"));
    RegisterFormClass<TfrmKCPDZBD>(QStringLiteral("TfrmKCPDZBD"));
    RegisterFormClass<TfrmKCPDD>(QStringLiteral("TfrmKCPDD"));
    RegisterFormClass<TfrmKCTZD>(QStringLiteral("TfrmKCTZD"));
    RegisterFormClass<TfrmCpkcTz>(QStringLiteral("TfrmCpkcTz"));
}

} // namespace vestra
