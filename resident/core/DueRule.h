#pragma once
// When a reminder row is due: it is active ("A"), daily ("1") or dated on the minute's own day,
// and its four-digit rm_time names the minute's hour and minute. Never throws: a row that
// cannot be read that way (NULLs, a damaged date or time) is simply not due.
#include <cstddef>
#include <optional>

#include "base/Dates.h"
#include "store/Value.h"

namespace store {
class Recordset;
}

namespace nw::resident {

// The four columns the rule reads; a null pointer counts as a NULL field.
struct ReminderRowView {
  const store::Value* rm_date = nullptr;
  const store::Value* rm_time = nullptr;
  const store::Value* rm_daily = nullptr;
  const store::Value* rm_status = nullptr;

  // The current row of an open recordset (RunError 3265 if a column is missing).
  static ReminderRowView of(const store::Recordset& rs);
};

// Where the rule's columns are in a recordset, looked up once for a walk over many rows.
struct ReminderColumns {
  std::size_t rm_date, rm_time, rm_daily, rm_status;
  static ReminderColumns of(const store::Recordset& rs);  // RunError 3265 if one is missing
  ReminderRowView row(const store::Recordset& rs) const;
};

// The time part of the rule alone: rm_time is four digits naming the minute's hour and minute.
// A row failing it cannot be due, whatever its other fields say.
bool timeMatches(const store::Value& rm_time, const LocalDateTime& minute);
bool isDue(const ReminderRowView& row, const LocalDateTime& minute);

// The same rule over the wall-clock minutes first..last (minute numbers, inclusive): the last
// of them in which the row is due, if any. A daily reminder is due once however many days the
// span covers; a one-time reminder in the minute of its own date and time.
std::optional<long long> lastDueMinute(const ReminderRowView& row, long long first, long long last);
// The minute a one-time or repeating row is due in: its rm_date at its rm_time, whatever the
// minute now; nullopt for a row that is not active or cannot be read that way.
std::optional<long long> datedMinute(const ReminderRowView& row);
// The time part alone: the row's time of day comes round at least once in first..last.
bool timeInSpan(const store::Value& rm_time, long long first, long long last);
// The same for a time of day already read (minutes after midnight): the last and the first
// minute in first..last at it, if it comes round in them.
std::optional<long long> lastAtTimeOfDay(int ofDay, long long first, long long last);
std::optional<long long> firstAtTimeOfDay(int ofDay, long long first, long long last);

}  // namespace nw::resident
