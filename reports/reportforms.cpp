#include "reportforms.h"
#include "framework/uformregistry.h"
#include "ufrmfrpreport.h"

namespace vestra {

void RegisterReportForms()
{
    RegisterFormClass<TfrmFRPreport>(QStringLiteral("TfrmFRPreport"));
}

} // namespace vestra
