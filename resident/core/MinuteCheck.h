#pragma once
// One check's database work: gathers the active reminders due in a span of wall-clock
// minutes, retires the one-time ones among them and records what the alert will show in the
// backlog of unacknowledged entries, all in one transaction.
#include <optional>
#include <string>
#include <vector>

#include "base/Dates.h"
#include "resident/core/AlertText.h"
#include "resident/core/MarkRecord.h"
#include "resident/core/MinuteTracker.h"
#include "resident/core/NextReminder.h"

namespace nw::resident {

struct MinuteCheckResult {
  // Oldest first by the minute each fell due in (a daily reminder in the last of its
  // minutes), rows of one minute in the order they come, then the snoozes that came back in
  // the span; each recorded in the backlog.
  std::vector<AlertEntry> entries;
  std::wstring text;  // their messages alone, joined by kMessageSeparator
  bool found = false;
  int retired = 0;    // one-time reminders set to "D"
  int movedOn = 0;    // repeating reminders moved on to their next day
  // With a look-ahead: what comes first in it once the check is done, found in the same read
  // of the rows. The active reminders due first in it, as remindersDueFirstIn reads them after
  // the check, then the snoozes still to come back whose minute is in it (the tooltip is
  // nextReminderTip of these); empty without one.
  std::vector<UpcomingReminder> upcoming;
};

// Reads, retires and records as one unit: if anything fails (RunError), the table and the
// backlog are left as they were. Snoozes of real time come back by the start of span.last read
// as UTC, as on the test clock.
MinuteCheckResult checkMinutes(const std::wstring& connString, const MinuteSpan& span);
// The same, also finding what comes first in `ahead` once the check is done (upcoming).
MinuteCheckResult checkMinutes(const std::wstring& connString, const MinuteSpan& span,
                               std::optional<LookAhead> ahead);
// The scheduler's check: the same, with the snoozes of real time coming back by mark.utcMs
// (the real time of the clock reading the span was worked out from), and the mark the tracker
// holds after it (MinuteTracker::markAfter) written in the same transaction, so that a start
// goes on from the last check that took effect and from no other. When the check writes
// nothing else, the mark goes in `record` after the file's latest mark (recordLastChecked),
// and without one, or while the file has no mark for it to follow, in a transaction of its own
// whose failure is no failure of the check (a file that cannot be written then still gets its
// minutes looked at; the next check writes the mark). With `ahead`, it also finds what comes
// first in those minutes once the check is done (upcoming), in the same read of the rows.
MinuteCheckResult checkMinutes(const std::wstring& connString, const MinuteSpan& span,
                               const TrackerMark& mark, std::optional<LookAhead> ahead = std::nullopt,
                               MarkRecord* record = nullptr);
// One minute alone, due in its own time.
MinuteCheckResult checkMinutes(const std::wstring& connString, const LocalDateTime& minute);

}  // namespace nw::resident
