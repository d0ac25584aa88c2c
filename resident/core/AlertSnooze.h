#pragma once
// Snooze on the alert: what it showed leaves the backlog for the snooze table, with the minute
// it comes back, and a later check (or the next start, when that minute passed while the
// program was not running) puts it back into the backlog as Snoozed entries, with the date and
// time each was first due. OK on that alert lets the entries and their snooze rows go together.
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Dates.h"
#include "resident/core/AlertText.h"
#include "store/Connection.h"

namespace nw::resident {

// The wall-clock minute a snooze made at now for that many minutes comes back: the minute of
// now plus the minutes, and one more when part of now's minute has gone, so that it is never
// sooner than asked; counted in wall-clock minutes, so a day (1440) is the same minute of the
// clock tomorrow whatever the clock does overnight.
LocalDateTime snoozeUntil(const LocalDateTime& now, int minutes);

// When a snooze comes back.
struct SnoozeEnd {
  // The wall-clock minute: the one it comes back at for a snooze till tomorrow; for a snooze
  // of minutes, the one it is expected at, as the lists show it.
  LocalDateTime minute;
  // A snooze of minutes: the real time (milliseconds since 1970 UTC) it comes back at, so that
  // a clock set back or forward, or the night the clocks change, neither hastens nor delays it.
  std::optional<long long> utcMs;
  friend bool operator==(const SnoozeEnd&, const SnoozeEnd&) = default;
};
// A snooze made at now: for less than a day, that many minutes of real time from now's whole
// second; for a day (1440), the same minute of the wall clock tomorrow (snoozeUntil), which
// comes at the jump when that minute does not exist and once when it exists twice.
SnoozeEnd snoozeEnd(const ClockReading& now, int minutes);

// One transaction: the backlog entries up to seenUpTo (an OK that could not be written before)
// go, as OK would let them; those after it up to upTo (what the alert showed) move to the snooze
// table to come back at until, keeping their first due (a snoozed entry its own) and with each
// its reminder's row as it stands now. Raises RunError, and then leaves the file as it was.
void snoozeBacklog(const std::wstring& connString, long long seenUpTo, long long upTo,
                   const SnoozeEnd& until);
// A snooze to a wall-clock minute.
void snoozeBacklog(const std::wstring& connString, long long seenUpTo, long long upTo,
                   const LocalDateTime& until);

// Inside the transaction the caller has open (begun here when none is): every snooze that is
// due and has not come back yet becomes a Snoozed entry recorded in the backlog, and its row
// notes that entry: one of the wall clock when its minute is at or before lastMinute (a minute
// number), one of real time when its time is at or before nowUtcMs. A snooze whose reminder was
// deleted or saved anew since (by this program or another) goes instead. Oldest first by first
// due.
std::vector<AlertEntry> releaseDueSnoozes(store::Connection& cn, long long lastMinute, long long nowUtcMs);
// The real time taken as the start of lastMinute read as UTC, as the test clock gives it.
std::vector<AlertEntry> releaseDueSnoozes(store::Connection& cn, long long lastMinute);
// The same on a connection and a transaction of its own (the start, for what came back while
// the program was not running).
void releaseDueSnoozes(const std::wstring& connString, const ClockReading& now);
void releaseDueSnoozes(const std::wstring& connString, long long lastMinute);

}  // namespace nw::resident
