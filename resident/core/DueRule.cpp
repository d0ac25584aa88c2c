#include "resident/core/DueRule.h"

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

bool isDaily(const store::Value& rm_daily) {
  return rm_daily.textEquals("1") || (rm_daily.isInteger() && rm_daily.asInteger() == 1);
}

namespace {

// The stored time read by position: exactly four ASCII digits, else no time at all.
bool storedTime(const store::Value* v, int& hour, int& minute) {
  if (!v) return false;
  const std::string_view t = v->utf8();
  if (t.size() != 4) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  hour = (t[0] - '0') * 10 + (t[1] - '0');
  minute = (t[2] - '0') * 10 + (t[3] - '0');
  return true;
}

}  // namespace

bool timeMatches(const store::Value& rm_time, const LocalDateTime& minute) {
  int hour, min;
  return storedTime(&rm_time, hour, min) && hour == minute.hour && min == minute.minute;
}

bool isDue(const ReminderRowView& row, const LocalDateTime& minute) {
  if (!row.rm_status || !row.rm_status->textEquals("A")) return false;
  if (!row.rm_time || !timeMatches(*row.rm_time, minute)) return false;
  if (row.rm_daily && isDaily(*row.rm_daily)) return true;
  if (!row.rm_date) return false;
  const auto date = row.rm_date->asDate();
  return date && dateDiffDays(minute.date, *date) == 0;
}

}  // namespace nw::resident
