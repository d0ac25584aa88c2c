#pragma once
// At every start: the active one-time reminders dated before today are disabled.
#include <string>

namespace nw::resident {

// Returns how many rows became "D". Rows dated today or later, rows without a readable date
// and daily rows stay as they are. Errors raise RunError.
int sweepExpiredOneTime(const std::wstring& connString);

}  // namespace nw::resident
