#include "resident/core/ExpirySweep.h"

#include <optional>
#include <unordered_map>

#include "base/Clock.h"
#include "base/RunError.h"
#include "resident/core/AlertBacklog.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Repeats.h"

namespace nw::resident {

std::vector<RetiredReminder> sweepExpiredOneTime(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  store::Recordset rs;
  // A NULL rm_daily is not daily either, so it is named explicitly: "<> '1'" alone skips it.
  rs.Open(L"Select * from reminder_master where rm_status ='A' and "
          L"(rm_daily <> '1' or rm_daily is null)",
          cn, store::adOpenDynamic, store::adLockOptimistic, store::adCmdUnspecified);
  std::vector<AlertEntry> entries;
  const Date now = today();
  const std::size_t keyColumn = rs.fieldIndex(L"rm_pk");
  // A reminder that repeats is never retired: the minute check announces a day of it that
  // went by unseen as missed, and moves it on to its next day.
  const store::RepeatRules rules = store::readRepeatRules(cn);
  while (!rs.eof()) {
    const auto date = rs.Fields(L"rm_date").asDate();
    if (date && dateDiffDays(now, *date) < 0 && !isDailyForScheduler(rs.Fields(L"rm_daily")) &&
        !store::ruleFor(rules, rs.Fields(keyColumn))) {
      if (!cn.inTransaction()) cn.BeginTrans();
      AlertEntry e;
      e.kind = AlertEntry::Kind::Missed;
      e.reminder = rs.Fields(keyColumn).asInteger();
      e.date = *date;
      e.rm_time = rs.Fields(L"rm_time");
      e.text = rs.Fields(L"rm_text").asText();
      entries.push_back(std::move(e));
      rs.setField(L"rm_status", store::Value(L"D"));
      rs.Update();
    }
    rs.MoveNext();
  }
  rs.Close();
  // Retired and kept for the alert in one unit: nobody has seen them yet.
  recordInBacklog(cn, entries);
  if (cn.inTransaction()) cn.CommitTrans();
  cn.Close();
  sortOldestFirst(entries);
  std::vector<RetiredReminder> retired;
  retired.reserve(entries.size());
  for (AlertEntry& e : entries) retired.push_back({e.date, std::move(e.rm_time), std::move(e.text)});
  return retired;
}

std::wstring missedRemindersText(const std::vector<RetiredReminder>& retired,
                                 const std::function<std::wstring(Date)>& longDate) {
  std::vector<AlertEntry> entries;
  entries.reserve(retired.size());
  for (const RetiredReminder& r : retired) {
    AlertEntry e;
    e.kind = AlertEntry::Kind::Missed;
    e.date = r.date;
    e.rm_time = r.rm_time;
    e.text = r.rm_text;
    entries.push_back(std::move(e));
  }
  return linedAlertText(entries, longDate);
}

}  // namespace nw::resident
