#include "resident/core/ExpirySweep.h"

#include <algorithm>
#include <optional>

#include "base/Clock.h"
#include "base/RunError.h"
#include "resident/core/MinuteCheck.h"
#include "store/General.h"
#include "store/Recordset.h"

namespace nw::resident {
namespace {

// Minutes after midnight; one past the last minute for a time that is not a time of day, so
// such rows sort after the readable ones of their date.
int sortMinute(const store::Value& rm_time) {
  const std::optional<ReminderTime> t = parseReminderTime(rm_time.utf8());
  return t ? t->hour * 60 + t->minute : 24 * 60;
}

}  // namespace

std::vector<RetiredReminder> sweepExpiredOneTime(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  store::Recordset rs;
  // A NULL rm_daily is not daily either, so it is named explicitly: "<> '1'" alone skips it.
  rs.Open(L"Select * from reminder_master where rm_status ='A' and "
          L"(rm_daily <> '1' or rm_daily is null)",
          cn, store::adOpenDynamic, store::adLockOptimistic, store::adCmdUnspecified);
  std::vector<RetiredReminder> retired;
  const Date now = today();
  while (!rs.eof()) {
    const auto date = rs.Fields(L"rm_date").asDate();
    if (date && dateDiffDays(now, *date) < 0 && !isDailyForScheduler(rs.Fields(L"rm_daily"))) {
      if (!cn.inTransaction()) cn.BeginTrans();
      retired.push_back({*date, rs.Fields(L"rm_time"), rs.Fields(L"rm_text").asText()});
      rs.setField(L"rm_status", store::Value(L"D"));
      rs.Update();
    }
    rs.MoveNext();
  }
  rs.Close();
  if (cn.inTransaction()) cn.CommitTrans();
  cn.Close();
  std::stable_sort(retired.begin(), retired.end(),
                   [](const RetiredReminder& a, const RetiredReminder& b) {
                     if (a.date != b.date) return a.date < b.date;
                     return sortMinute(a.rm_time) < sortMinute(b.rm_time);
                   });
  return retired;
}

std::wstring missedRemindersText(const std::vector<RetiredReminder>& retired,
                                 const std::function<std::wstring(Date)>& longDate) {
  std::wstring text;
  // Thousands of rows after a long absence share far fewer dates, and they come sorted.
  std::optional<Date> spelled;
  std::wstring spelling;
  for (const RetiredReminder& r : retired) {
    if (spelled != r.date) {
      try {
        spelling = longDate(r.date);
      } catch (const RunError&) {
        // A date the system cannot spell long (before 1601, from an old or imported file):
        // it is announced as it is stored, rather than taking the whole announcement with it.
        spelling = formatIsoDate(r.date);
      }
      spelled = r.date;
    }
    if (!text.empty()) text += kMessageSeparator;
    text += L"Missed: ";
    text += spelling;
    const std::wstring time = reminderTimeText(r.rm_time);
    if (!time.empty()) {
      text += L", ";
      text += time;
    }
    text += L"\r\n";
    text += r.rm_text;
  }
  return text;
}

}  // namespace nw::resident
