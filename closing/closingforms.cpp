#include "closingforms.h"
#include "framework/uformregistry.h"
#include "ufrmcpcbhs.h"
#include "ufrmcpyjz.h"
#include "ufrmckjz.h"
#include "ufrmkcyj.h"

namespace vestra {

void RegisterClosingForms()
{
    RegisterFormClass<Tfrmcpcbhs>(QStringLiteral("Tfrmcpcbhs"));
    RegisterFormClass<TfrmCPYJZ>(QStringLiteral("TfrmCPYJZ"));
    RegisterFormClass<Tfrmckjz>(QStringLiteral("Tfrmckjz"));
    RegisterFormClass<Tfrmkcyj>(QStringLiteral("Tfrmkcyj"));
}

} // namespace vestra
