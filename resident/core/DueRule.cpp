/*
 * Works out whether, and in which minute, a reminder row is due. Clock times become minute
 * numbers, a running count with 1440 to the day, so one minute and a long span go through the same
 * comparisons. isDue asks lastDueMinute about a span of a single minute; lastDueMinute hands daily
 * rows to lastAtTimeOfDay and builds the minute of dated rows itself.
 */
#include "resident/core/DueRule.h"

#include "resident/core/MinuteTracker.h"
#include "store/General.h"
#include "store/Recordset.h"

namespace nw::resident {

// The view points at the recordset's own fields instead of copying them, so the recordset has to
// outlive it.
ReminderRowView ReminderRowView::of(const store::Recordset& rs) {
  ReminderRowView v;
  v.rm_date = &rs.Fields(L"rm_date");
  v.rm_time = &rs.Fields(L"rm_time");
  v.rm_daily = &rs.Fields(L"rm_daily");
  v.rm_status = &rs.Fields(L"rm_status");
  return v;
}

ReminderColumns ReminderColumns::of(const store::Recordset& rs) {
  return {rs.fieldIndex(L"rm_date"), rs.fieldIndex(L"rm_time"), rs.fieldIndex(L"rm_daily"),
          rs.fieldIndex(L"rm_status")};
}

ReminderRowView ReminderColumns::row(const store::Recordset& rs) const {
  return {&rs.Fields(rm_date), &rs.Fields(rm_time), &rs.Fields(rm_daily), &rs.Fields(rm_status)};
}

bool timeMatches(const store::Value& rm_time, const LocalDateTime& minute) {
  const std::optional<ReminderTime> t = parseReminderTime(rm_time.utf8());
  return t && t->hour == minute.hour && t->minute == minute.minute;
}

bool isDue(const ReminderRowView& row, const LocalDateTime& minute) {
  const long long n = minuteNumber(minute);
  return lastDueMinute(row, n, n).has_value();
}

namespace {

// Rounds down where plain division rounds toward zero, so a minute before day 0 stays on its own
// day: floorDiv(-1, 1440) is -1, not 0.
long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Tries the time on last's own day, then one day earlier. For ofDay 540 in 1000..3000, 2 * 1440 +
// 540 = 3420 is too late, so the answer is 1980.
std::optional<long long> lastAtTimeOfDay(int ofDay, long long first, long long last) {
  long long n = floorDiv(last, 1440) * 1440 + ofDay;
  if (n > last) n -= 1440;
  if (n < first) return std::nullopt;
  return n;
}

std::optional<long long> firstAtTimeOfDay(int ofDay, long long first, long long last) {
  long long n = floorDiv(first, 1440) * 1440 + ofDay;
  if (n < first) n += 1440;
  if (n > last) return std::nullopt;
  return n;
}

bool timeInSpan(const store::Value& rm_time, long long first, long long last) {
  const std::optional<ReminderTime> t = parseReminderTime(rm_time.utf8());
  return t && lastAtTimeOfDay(t->hour * 60 + t->minute, first, last).has_value();
}

// rm_daily is not looked at: a daily row gets the minute of its stored date too, so callers have
// to tell daily rows apart themselves.
std::optional<long long> datedMinute(const ReminderRowView& row) {
  if (!row.rm_status || !row.rm_status->textEquals("A") || !row.rm_time || !row.rm_date) return std::nullopt;
  const std::optional<ReminderTime> t = parseReminderTime(row.rm_time->utf8());
  if (!t) return std::nullopt;
  const auto date = row.rm_date->asDate();
  if (!date) return std::nullopt;
  return minuteNumber(*date, t->hour, t->minute);
}

std::optional<long long> lastDueMinute(const ReminderRowView& row, long long first, long long last) {
  if (first > last) return std::nullopt;
  if (!row.rm_status || !row.rm_status->textEquals("A")) return std::nullopt;
  if (!row.rm_time) return std::nullopt;
  const std::optional<ReminderTime> t = parseReminderTime(row.rm_time->utf8());
  if (!t) return std::nullopt;
  const int ofDay = t->hour * 60 + t->minute;
  // Settled before rm_date is read, so a daily row with a NULL or damaged date is still due.
  if (row.rm_daily && isDailyForScheduler(*row.rm_daily)) return lastAtTimeOfDay(ofDay, first, last);
  if (!row.rm_date) return std::nullopt;
  const auto date = row.rm_date->asDate();
  if (!date) return std::nullopt;
  const long long n = minuteNumber(*date, t->hour, t->minute);
  if (n < first || n > last) return std::nullopt;
  return n;
}

}  // namespace nw::resident
