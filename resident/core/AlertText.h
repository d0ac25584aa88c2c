#pragma once
// What the alert says. One entry for each message it shows: when it was due and what it
// says. Alone on the alert, one minute's messages are shown as they are, joined by the
// separator; once the alert holds more than that (a second minute, missed reminders, entries
// left from before), each message has a line above it saying when it was due.
#include <functional>
#include <string>
#include <vector>

#include "base/Dates.h"
#include "store/Value.h"

namespace nw::resident {

// Between two messages in the alert text.
inline constexpr const wchar_t* kMessageSeparator =
    L"\r\n---------------------------------\r\n";

struct AlertEntry {
  enum class Kind {
    Due,     // shown in its own minute: "Due: <long date>, <time>"
    Missed,  // fell due while the program was not running or not looking: "Missed: ..."
    Snoozed, // snoozed on an alert and come back: "Snoozed, first due: ...", date and time
             // those of its first due
  };
  long long id = 0;  // its row in the backlog of unacknowledged entries, once recorded
  Kind kind = Kind::Due;
  long long reminder = 0;  // rm_pk of the reminder it came from
  Date date;               // the day it was due
  store::Value rm_time;    // its time as stored (an unreadable one names the date alone)
  std::wstring text;       // rm_text as it was when it fell due
  friend bool operator==(const AlertEntry&, const AlertEntry&) = default;
};

// The messages alone, joined by kMessageSeparator.
std::wstring plainAlertText(const std::vector<AlertEntry>& entries);
// Each message under its line, "Due: <long date>, <time>", "Missed: <long date>, <time>" or
// "Snoozed, first due: <long date>, <time>"
// (the date alone when the stored time is no time of day), joined by kMessageSeparator.
// longDate spells a date the way the today's window does; it is asked once for each run of
// entries with the same date. A date it cannot spell (it raises a RunError) is written as
// stored, year-month-day.
std::wstring linedAlertText(const std::vector<AlertEntry>& entries,
                            const std::function<std::wstring(Date)>& longDate);

// Minutes after midnight of a stored time; one past the last minute of the day for a time
// that is no time of day, so that such entries come last within their date.
int minuteOfDay(const store::Value& rm_time);
// Oldest first: by date, then time of day; entries alike keep their order.
void sortOldestFirst(std::vector<AlertEntry>& entries);

}  // namespace nw::resident
