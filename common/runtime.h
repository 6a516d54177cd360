#pragma once
#include <QDate>
#include <QString>

namespace vestra {

// The values the whole program shares while it runs: the open account set,
// the signed-in user and the result of the last pick window.
inline QString CurrentConnectionString, CurrentAccountSet, CurrentDatabase;
inline bool ConnectedOK = false;
inline QString CurrentUserNo, CurrentUserName, CurrentRightsHolder;
inline QString ComputerName;
inline QDate SystemStartDate;
inline QString PickResult;
inline bool PickConfirmed = false;

} // namespace vestra
