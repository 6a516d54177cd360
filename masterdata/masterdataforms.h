#pragma once

namespace vestra {

// Registers the window classes of the master-data windows with the form-class
// registry, so the dispatcher opens them by form number ("T" + form number).
void RegisterMasterDataForms();

} // namespace vestra
