#include "closingforms.h"
#include "framework/uformregistry.h"
#include "ufrmckjz.h"
#include "ufrmkcyj.h"

namespace vestra {

void RegisterClosingForms()
{
    RegisterFormClass<Tfrmckjz>(QStringLiteral("Tfrmckjz"));
    RegisterFormClass<Tfrmkcyj>(QStringLiteral("Tfrmkcyj"));
}

} // namespace vestra
