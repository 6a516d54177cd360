#pragma once

namespace vestra {

// Registers the window classes of the documents (Tfrmrkd, …) with the
// form-class registry, so the dispatcher can open them by form number.
void RegisterDocumentForms();

} // namespace vestra
