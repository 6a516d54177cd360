#include "documentforms.h"
#include "framework/uformregistry.h"
#include "ufrmcpkctz.h"
#include "ufrmkcpdd.h"
#include "ufrmkcpdzbd.h"
#include "ufrmkctzd.h"
#include "ufrmrkd.h"

namespace vestra {

void RegisterDocumentForms()
{
    RegisterFormClass<Tfrmrkd>(QStringLiteral("Tfrmrkd"));
    RegisterFormClass<TfrmKCPDZBD>(QStringLiteral("TfrmKCPDZBD"));
    RegisterFormClass<TfrmKCPDD>(QStringLiteral("TfrmKCPDD"));
    RegisterFormClass<TfrmKCTZD>(QStringLiteral("TfrmKCTZD"));
    RegisterFormClass<TfrmCpkcTz>(QStringLiteral("TfrmCpkcTz"));
}

} // namespace vestra
