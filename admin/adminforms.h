#pragma once

namespace vestra {

// Registers the window classes of the administration windows with the
// form-class registry, so the dispatcher opens them by form number
// ("T" + form number).
void RegisterAdminForms();

} // namespace vestra
