#pragma once
// The alert's snoozed entries: each one that an alert showed when the user snoozed it, with the
// minute it comes back. They live in a table of their own beside reminder_master, made by the
// first snooze inside its transaction, so a file made before it works unchanged and a program
// that knows only reminder_master never sees it. The resident program writes and releases them;
// the manager reads them to show a snoozed one-time reminder as active until it is back and
// acknowledged.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Dates.h"
#include "store/Connection.h"
#include "store/Value.h"

namespace store {

inline constexpr const wchar_t* kSnoozeTable = L"alert_snooze";

// as_kind: the backlog's kind of the entry when it was snoozed; as_date, as_time: when it was
// first due (the reminder's date and rm_time as stored); as_until_date (YYYY-MM-DD) and
// as_until_time (HHMM): the wall-clock minute it comes back (for a snooze of real time, the
// minute it was expected at when it was made); as_ab_pk: the backlog entry it came back as,
// NULL until then; as_until_utc: for a snooze of minutes, the real time it comes back
// (milliseconds since 1970 UTC), NULL for one of the wall clock; as_rm_row: the reminder's row
// as it stood at the snooze (kReminderRowImageSql), '' when it was gone already.
// A file whose table was made before the last two columns gets them with the next snooze
// (addSnoozeColumns); its rows without them come back by their wall-clock minute, whatever
// became of their reminder.
inline constexpr const wchar_t* kCreateSnoozeTableSql =
    L"create table if not exists alert_snooze ("
    L"as_pk integer primary key autoincrement, as_rm_pk integer, as_kind text, "
    L"as_date text, as_time text, as_text text, as_until_date text, as_until_time text, "
    L"as_ab_pk integer, as_until_utc integer, as_rm_row text)";

// A reminder_master row (named rm) as one text: each of its five columns quoted as SQL
// writes a value, so that any change of any column, of its value or its type, shows.
inline constexpr const wchar_t* kReminderRowImageSql =
    L"quote(rm.rm_date) || ',' || quote(rm.rm_time) || ',' || quote(rm.rm_text) || ',' || "
    L"quote(rm.rm_daily) || ',' || quote(rm.rm_status)";

// Inside the caller's transaction: the table made before as_until_utc and as_rm_row gets them.
void addSnoozeColumns(Connection& cn);

struct SnoozeRow {
  long long id = 0;
  long long reminder = 0;   // rm_pk of the reminder it came from
  std::wstring kind;        // as_kind
  Value date, time;         // first due, as stored
  std::wstring text;
  LocalDateTime until;      // the minute it comes back (seconds 0)
  std::optional<long long> untilUtcMs;  // a snooze of real time: when it comes back
  std::optional<long long> backlogId;   // set once it has come back
};

// "HHMM" of a minute, as as_until_time holds it.
std::wstring snoozeTimeText(int hour, int minute);
// The snoozes not yet come back, oldest first, whose reminder still stands as it was when it was
// snoozed: a reminder deleted or saved anew since, by this program or any other that writes
// reminder_master, takes its snoozes with it. Their ids go into `gone` when asked for. None
// when the file has no snooze table. A row whose until-minute cannot be read comes back at
// once (its minute reads as the earliest).
std::vector<SnoozeRow> readUnreleasedSnoozes(Connection& cn, std::vector<long long>* gone = nullptr);
// For each reminder that has a snooze row (come back, or still to come while the reminder
// stands as it was), the latest minute it comes back. Empty when the file has no snooze table.
std::map<long long, LocalDateTime> snoozedUntilByReminder(Connection& cn);

// The minute check moves a repeating reminder on to its next day (or ends it): its snoozes
// still to come should outlive that write of its own. rowBefore is reminderRowImage before the
// write, keepSnoozesThrough after it gives them the row as written, when they had the row as
// it was. Nothing when the file has no snooze table (rowBefore is then empty).
std::wstring reminderRowImage(Connection& cn, long long pk);
void keepSnoozesThrough(Connection& cn, long long pk, const std::wstring& rowBefore);

// The snooze rows of the reminder pk, oldest first: each one's key and whether it has come
// back. None when the file has no snooze table.
std::vector<std::pair<long long, bool>> snoozesOf(Connection& cn, long long pk);

// The reminder pk was deleted or saved anew: its snoozes that have not come back yet go (on
// cn, inside the caller's transaction if one is open). Nothing when the file has no snooze
// table. One that is on an alert now stays until that alert's OK.
void forgetPendingSnoozes(Connection& cn, long long pk);

}  // namespace store
