#pragma once

namespace vestra {

// Registers the print window ("TfrmFRPreport") with the form-class registry;
// the document windows reach it through ShowDocumentReport.
void RegisterReportForms();

} // namespace vestra
