#include "adminforms.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"

namespace vestra {

void RegisterAdminForms()
{
}

} // namespace vestra
