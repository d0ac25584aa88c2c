#pragma once
// At every start: the active one-time reminders dated before today are disabled, and what was
// disabled is handed back so that the user can be told about it.
#include <functional>
#include <string>
#include <vector>

#include "base/Dates.h"
#include "store/Value.h"

namespace nw::resident {

// One row the sweep set to "D", as it was stored.
struct RetiredReminder {
  Date date;
  store::Value rm_time;
  std::wstring rm_text;
  friend bool operator==(const RetiredReminder&, const RetiredReminder&) = default;
};

// Rows dated today or later, rows without a readable date, daily rows and rows that repeat by
// another rule stay as they are.
// The retirements go in one transaction, with an entry for each in the backlog of what the
// alert has to show: on an error (RunError) the file is left as it was.
// The result is oldest first: by date, then by time of day; rows whose time is not a time of
// day come after the others of their date, and rows alike keep the order they came in.
std::vector<RetiredReminder> sweepExpiredOneTime(const std::wstring& connString);

// What the alert says about them: for each, a line "Missed: <long date>, <time>" (the date
// alone when the stored time is not a time of day) and the message under it; the entries are
// joined as the tick joins due messages. Empty for no rows. longDate spells a date the way the
// today's window does; it is asked once for each run of rows with the same date. A date it
// cannot spell (it raises a RunError) is written as stored, year-month-day.
std::wstring missedRemindersText(const std::vector<RetiredReminder>& retired,
                                 const std::function<std::wstring(Date)>& longDate);

}  // namespace nw::resident
