/*
 * Registers window classes under the names used to open them: five framework windows here, then
 * each module's own registration function. Tfrmorderquery gets an explicit factory that passes the
 * name frmorderquery to CreateForm; the others use the templated default registration.
 */
#include "formclasses.h"
#include "admin/adminforms.h"
#include "closing/closingforms.h"
#include "documents/documentforms.h"
#include "framework/uformregistry.h"
#include "framework/ufrmbase.h"
#include "framework/ufrmorderquery.h"
#include "framework/ufrmordersearch.h"
#include "framework/ufrmpublicsearch.h"
#include "masterdata/masterdataforms.h"
#include "reports/reportforms.h"
#include "ufrmabout.h"
#include "ufrmsystop.h"

namespace vestra {

void RegisterFormClasses()
{
    RegisterFormClass<TfrmSysTop>(QStringLiteral("TfrmSysTop"));
    RegisterFormClass<TfrmOrderSearch>(QStringLiteral("TfrmOrderSearch"));
    RegisterFormClass(QStringLiteral("Tfrmorderquery"), [](QWidget *parent) -> TfrmBase * {
        return CreateForm<Tfrmorderquery>(QStringLiteral("frmorderquery"), parent);
    });
    RegisterFormClass<TfrmPublicSearch>(QStringLiteral("TfrmPublicSearch"));
    RegisterFormClass<TfrmAbout>(QStringLiteral("TfrmAbout"));
    RegisterMasterDataForms();
    RegisterDocumentForms();
    RegisterClosingForms();
    RegisterReportForms();
    RegisterAdminForms();
}

} // namespace vestra
