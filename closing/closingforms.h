#pragma once

namespace vestra {

// Registers the window classes of period closing and costing.
void RegisterClosingForms();

} // namespace vestra
