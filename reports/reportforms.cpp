/*
 * Registers each report window class with the form-class registry under its own class name.
 * RegisterReportForms has to run before any of these names is looked up there.
 */
#include "reportforms.h"
#include "framework/uformregistry.h"
#include "ufrmcprkmxhzb.h"
#include "ufrmcpxsmxhzb.h"
#include "ufrmfrpreport.h"
#include "ufrmreportdb.h"
#include "ufrmreportrk.h"
#include "ufrmreportxs.h"
#include "ufrmxsfktjmxhzb.h"
#include "ufrmxslrmxhzb.h"

namespace vestra {

void RegisterReportForms()
{
    RegisterFormClass<TfrmFRPreport>(QStringLiteral("TfrmFRPreport"));
    RegisterFormClass<Tfrmreportxs>(QStringLiteral("Tfrmreportxs"));
    RegisterFormClass<Tfrmreportrk>(QStringLiteral("Tfrmreportrk"));
    RegisterFormClass<Tfrmreportdb>(QStringLiteral("Tfrmreportdb"));
    RegisterFormClass<TfrmcpRKMXHZB>(QStringLiteral("TfrmcpRKMXHZB"));
    RegisterFormClass<TfrmcpXSMXHZB>(QStringLiteral("TfrmcpXSMXHZB"));
    RegisterFormClass<TfrmXSLRMXHZB>(QStringLiteral("TfrmXSLRMXHZB"));
    RegisterFormClass<TfrmXSFKTJMXHZB>(QStringLiteral("TfrmXSFKTJMXHZB"));
}

} // namespace vestra
