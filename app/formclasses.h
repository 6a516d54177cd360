#pragma once

namespace vestra {

// Registers every window class the dispatcher may open by form number
// ("T" + form number). Called once at start-up; registering again is harmless.
void RegisterFormClasses();

} // namespace vestra
