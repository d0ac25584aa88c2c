#include "resident/core/DueRule.h"

#include "store/General.h"
#include "store/Recordset.h"

namespace nw::resident {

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
  if (!row.rm_status || !row.rm_status->textEquals("A")) return false;
  if (!row.rm_time || !timeMatches(*row.rm_time, minute)) return false;
  if (row.rm_daily && isDailyForScheduler(*row.rm_daily)) return true;
  if (!row.rm_date) return false;
  const auto date = row.rm_date->asDate();
  return date && dateDiffDays(minute.date, *date) == 0;
}

}  // namespace nw::resident
