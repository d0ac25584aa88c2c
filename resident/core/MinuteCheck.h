#pragma once
// One tick's database work: gathers the messages of the active reminders due in any of the
// given minutes and retires the one-time ones among them.
#include <string>
#include <vector>

#include "base/Dates.h"

namespace nw::resident {

// Between two messages in the alert text.
inline constexpr const wchar_t* kMessageSeparator =
    L"\r\n---------------------------------\r\n";

struct MinuteCheckResult {
  std::wstring text;  // the due messages in row order, joined by kMessageSeparator
  bool found = false;
  int retired = 0;    // one-time reminders set to "D"
};

// Reads and retires as one unit: if anything fails (RunError), the table is left as it was.
MinuteCheckResult checkMinutes(const std::wstring& connString,
                               const std::vector<LocalDateTime>& minutes);

}  // namespace nw::resident
