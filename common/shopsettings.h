#pragma once
#include <QString>

namespace vestra {

// Settings of the shop kept in the system parameters (xtcsb).

// The parameter row of the walk-in customer: the customer a new sale starts
// with (csz holds the customer's code, eight characters at most).
inline constexpr const char *WalkInCustomerParameter = "010";

// The walk-in customer's code, trimmed; empty when none is set.
QString WalkInCustomer();
// Sets the walk-in customer (empty clears it). A code longer than the
// parameter's eight characters is refused (forms::Refusal), nothing changed.
void SetWalkInCustomer(const QString &code);

} // namespace vestra
