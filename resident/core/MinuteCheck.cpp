#include "resident/core/MinuteCheck.h"

#include "resident/core/DueRule.h"
#include "store/General.h"
#include "store/Recordset.h"

namespace nw::resident {

MinuteCheckResult checkMinutes(const std::wstring& connString,
                               const std::vector<LocalDateTime>& minutes) {
  MinuteCheckResult result;
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  store::Recordset rs;
  // Every row is read before the first one is retired; the retirements then go in one
  // transaction, so a tick that fails part-way leaves the table as it found it (the
  // connection rolls back when it goes out of scope unclosed).
  rs.Open(kActiveRemindersSql, cn, store::adOpenDynamic,
          store::adLockOptimistic, store::adCmdUnspecified);
  const ReminderColumns columns = ReminderColumns::of(rs);
  const std::size_t textColumn = rs.fieldIndex(L"rm_text");
  while (!rs.eof()) {
    // Most rows are for another time of day: the time alone rules them out, without reading
    // the rest of the row.
    const store::Value& time = rs.Fields(columns.rm_time);
    bool due = false;
    for (const LocalDateTime& m : minutes) {
      if (timeMatches(time, m) && isDue(columns.row(rs), m)) {
        due = true;
        break;
      }
    }
    if (due) {
      if (!result.text.empty()) result.text += kMessageSeparator;
      result.text += rs.Fields(textColumn).asText();
      if (!isDailyForScheduler(rs.Fields(columns.rm_daily))) {
        if (!cn.inTransaction()) cn.BeginTrans();
        rs.setField(L"rm_status", store::Value(L"D"));
        rs.Update();
        ++result.retired;
      }
      result.found = true;
    }
    rs.MoveNext();
  }
  rs.Close();
  if (cn.inTransaction()) cn.CommitTrans();
  cn.Close();
  return result;
}

}  // namespace nw::resident
