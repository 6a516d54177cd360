#pragma once
#include <QString>

namespace vestra {

// The lookups (DMLookup) follow what this workstation writes: a window that
// wrote a master table says so, and the open lookup datasets on that table
// are read again at once, so the names and drop-downs of every open window
// show the new rows. What other workstations write is read when a document
// window opens (TDMLookup::RefreshForDocument) or after the next login.
void LookupTableWritten(const QString &table);

} // namespace vestra
