#include "documentforms.h"
#include "framework/uformregistry.h"
#include "ufrmrkd.h"

namespace vestra {

void RegisterDocumentForms()
{
    RegisterFormClass<Tfrmrkd>(QStringLiteral("Tfrmrkd"));
}

} // namespace vestra
