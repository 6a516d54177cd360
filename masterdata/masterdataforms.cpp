#include "masterdataforms.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"

namespace vestra {

void RegisterMasterDataForms()
{
}

} // namespace vestra
