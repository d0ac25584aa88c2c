#include "windows/manager/ReminderList.h"

#include <map>
#include <optional>

#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/RunError.h"
#include "store/Text.h"

namespace nw::manager {

bool isActiveStatus(const store::Value& rmStatus) noexcept { return rmStatus.textEquals("A"); }

bool isDailyFlag(const store::Value& rmDaily) noexcept {
  try {
    if (rmDaily.isNull()) return false;
    return rmDaily.asReal() == 1.0;
  } catch (...) {
    return false;
  }
}

std::wstring listItemText(const store::Value& rmText) {
  return leftUnits(rmText.asText(), kItemTextUnits) + L"...";
}

bool isWellFormedTime(const std::wstring& t) noexcept {
  if (t.size() != 4) return false;
  for (wchar_t c : t)
    if (c < L'0' || c > L'9') return false;
  const int hour = (t[0] - L'0') * 10 + (t[1] - L'0');
  const int minute = (t[2] - L'0') * 10 + (t[3] - L'0');
  return hour <= 23 && minute <= 59;
}

std::wstring listTimeText(const store::Value& rmTime) noexcept {
  try {
    // formatReminderTime reads any two leading digits; a damaged time ("99", "2575") would
    // come out as a time of day that does not exist.
    if (rmTime.isNull() || !isWellFormedTime(rmTime.asText())) return {};
    return formatReminderTime(rmTime.asText());
  } catch (...) {
    // A damaged time empties its own cell only; the rest of the list still fills.
    return {};
  }
}

std::wstring listDateText(const store::Value& rmDate, bool daily, const LongDateFormatter& longDate) {
  if (daily) return {};
  const std::optional<Date> date = rmDate.asDate();
  if (!date) return {};
  return longDate(*date);
}

ListRow makeListRow(const ReminderRecord& r, const LongDateFormatter& longDate) {
  const bool daily = isDailyFlag(r.rm_daily);
  ListRow row;
  row.pk = r.rm_pk.asInteger();
  row.text = listItemText(r.rm_text);
  row.date = listDateText(r.rm_date, daily, longDate);
  row.time = listTimeText(r.rm_time);
  row.daily = daily ? L"Daily" : L"";
  row.active = isActiveStatus(r.rm_status);
  return row;
}

std::wstring statusCaption(long long activeCount) {
  return L"You have " + std::to_wstring(activeCount) + L" Active Reminders ";
}

ReminderList buildReminderList(const std::vector<ReminderRecord>& records,
                               const LongDateFormatter& longDate) {
  // The rows come sorted by date, so most dates repeat; the platform's date formatting is the
  // dearest part of a row.
  std::map<long long, std::wstring> formatted;
  const LongDateFormatter cached = [&](Date d) -> std::wstring {
    const long long key = daysFromCivil(d);
    auto it = formatted.find(key);
    if (it == formatted.end()) it = formatted.emplace(key, longDate(d)).first;
    return it->second;
  };
  ReminderList list;
  list.rows.reserve(records.size());
  for (const ReminderRecord& r : records) {
    list.rows.push_back(makeListRow(r, cached));
    if (list.rows.back().active) ++list.activeCount;
  }
  return list;
}

std::vector<ReminderRecord> readReminderRecords(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString);
  store::Recordset rs;
  rs.Open(kListSql, cn, store::adOpenStatic, store::adLockReadOnly, store::adCmdUnspecified);
  std::vector<ReminderRecord> records;
  const long count = rs.RecordCount();
  records.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  for (long j = 1; j <= count && !rs.eof(); ++j) {
    records.push_back({rs.Fields(L"rm_pk"), rs.Fields(L"rm_date"), rs.Fields(L"rm_time"),
                       rs.Fields(L"rm_text"), rs.Fields(L"rm_daily"), rs.Fields(L"rm_status")});
    rs.MoveNext();
  }
  rs.Close();
  cn.Close();
  return records;
}

void deleteReminders(const std::wstring& connString, const std::vector<long long>& keys) {
  store::Connection cn;
  cn.Open(connString);
  for (long long key : keys) cn.Execute(kDeleteSql, {store::Value(key)}, store::adCmdUnspecified);
  cn.Close();
}

}  // namespace nw::manager
