#include "resident/core/ExpirySweep.h"

#include "resident/core/DueRule.h"
#include "store/General.h"
#include "base/Clock.h"
#include "store/Recordset.h"

namespace nw::resident {

int sweepExpiredOneTime(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  store::Recordset rs;
  // A NULL rm_daily is not daily either, so it is named explicitly: "<> '1'" alone skips it.
  rs.Open(L"Select * from reminder_master where rm_status ='A' and "
          L"(rm_daily <> '1' or rm_daily is null)",
          cn, store::adOpenDynamic, store::adLockOptimistic, store::adCmdUnspecified);
  int retired = 0;
  const Date now = today();
  while (!rs.eof()) {
    const auto date = rs.Fields(L"rm_date").asDate();
    if (date && dateDiffDays(now, *date) < 0 && !isDailyForScheduler(rs.Fields(L"rm_daily"))) {
      if (!cn.inTransaction()) cn.BeginTrans();
      rs.setField(L"rm_status", store::Value(L"D"));
      rs.Update();
      ++retired;
    }
    rs.MoveNext();
  }
  rs.Close();
  if (cn.inTransaction()) cn.CommitTrans();
  cn.Close();
  return retired;
}

}  // namespace nw::resident
