#include "closingforms.h"
#include "framework/uformregistry.h"
#include "ufrmcpcbhs.h"
#include "ufrmcpyjz.h"

namespace vestra {

void RegisterClosingForms()
{
    RegisterFormClass<Tfrmcpcbhs>(QStringLiteral("Tfrmcpcbhs"));
    RegisterFormClass<TfrmCPYJZ>(QStringLiteral("TfrmCPYJZ"));
}

} // namespace vestra
