#pragma once

namespace vestra {

// Registers the print window ("TfrmFRPreport") with the form-class registry
// (the document windows reach it through ShowDocumentReport), and the report
// query windows: sales, receipts, transfers, product receipts and sales,
// sales profit and payment terms.
void RegisterReportForms();

} // namespace vestra
