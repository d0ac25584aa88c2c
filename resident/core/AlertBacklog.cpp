#include "resident/core/AlertBacklog.h"

#include "base/Dates.h"
#include "store/Connection.h"  // hasTable
#include "store/Recordset.h"
#include "store/Snoozes.h"

namespace nw::resident {
namespace {

// ab_kind: "D" shown when it fell due, "M" announced as missed, "S" come back from a snooze
// (its date and time then those of its first due). ab_date the day it was due,
// YYYY-MM-DD; ab_time the reminder's rm_time as stored.
constexpr const wchar_t* kCreateSql =
    L"create table if not exists alert_backlog ("
    L"ab_pk integer primary key autoincrement, ab_rm_pk integer, ab_kind text, "
    L"ab_date text, ab_time text, ab_text text)";

const wchar_t* backlogKind(AlertEntry::Kind kind) {
  switch (kind) {
    case AlertEntry::Kind::Missed: return L"M";
    case AlertEntry::Kind::Snoozed: return L"S";
    case AlertEntry::Kind::Due: return L"D";
  }
  return L"D";
}

bool hasBacklogTable(store::Connection& cn) { return store::hasTable(cn, kBacklogTable); }

}  // namespace

void recordInBacklog(store::Connection& cn, std::vector<AlertEntry>& entries) {
  if (entries.empty()) return;
  cn.Execute(kCreateSql);
  for (AlertEntry& e : entries) {
    cn.Execute(L"insert into alert_backlog (ab_rm_pk, ab_kind, ab_date, ab_time, ab_text) "
               L"values (?, ?, ?, ?, ?)",
               {store::Value(e.reminder),
                store::Value(backlogKind(e.kind)),
                store::Value(formatIsoDate(e.date)), e.rm_time, store::Value(e.text)});
    e.id = cn.lastInsertId();
  }
}

bool backlogHolds(store::Connection& cn, const AlertEntry& entry) {
  if (!hasBacklogTable(cn)) return false;
  store::Recordset rs;
  rs.Open(L"select ab_pk from alert_backlog where ab_rm_pk = ? and ab_date = ? and ab_time = ?", cn,
          store::adOpenForwardOnly, store::adLockReadOnly, store::adCmdUnspecified,
          {store::Value(entry.reminder), store::Value(formatIsoDate(entry.date)), entry.rm_time});
  return !rs.eof();
}

std::vector<AlertEntry> readBacklog(const std::wstring& connString) {
  std::vector<AlertEntry> entries;
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  if (!hasBacklogTable(cn)) return entries;
  store::Recordset rs;
  rs.Open(L"select * from alert_backlog order by ab_pk", cn, store::adOpenForwardOnly,
          store::adLockReadOnly);
  const std::size_t pk = rs.fieldIndex(L"ab_pk"), reminder = rs.fieldIndex(L"ab_rm_pk"),
                    kind = rs.fieldIndex(L"ab_kind"), date = rs.fieldIndex(L"ab_date"),
                    time = rs.fieldIndex(L"ab_time"), text = rs.fieldIndex(L"ab_text");
  for (; !rs.eof(); rs.MoveNext()) {
    AlertEntry e;
    e.id = rs.Fields(pk).asInteger();
    e.reminder = rs.Fields(reminder).isNull() ? 0 : rs.Fields(reminder).asInteger();
    e.kind = rs.Fields(kind).textEquals("M")   ? AlertEntry::Kind::Missed
             : rs.Fields(kind).textEquals("S") ? AlertEntry::Kind::Snoozed
                                               : AlertEntry::Kind::Due;
    // Written by this program, so always a date; a damaged one still shows its message.
    e.date = rs.Fields(date).asDate().value_or(Date{});
    e.rm_time = rs.Fields(time);
    e.text = rs.Fields(text).isNull() ? std::wstring() : rs.Fields(text).asText();
    entries.push_back(std::move(e));
  }
  rs.Close();
  cn.Close();
  sortOldestFirst(entries);
  return entries;
}

void acknowledgeBacklog(const std::wstring& connString, long long upToId) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  acknowledgeBacklog(cn, upToId);
  cn.Close();
}

void acknowledgeBacklog(store::Connection& cn, long long upToId) {
  if (!hasBacklogTable(cn)) return;
  // The snoozes that came back as these entries go with them, in one unit.
  const bool own = !cn.inTransaction();
  if (own) cn.BeginTrans();
  cn.Execute(L"delete from alert_backlog where ab_pk <= ?", {store::Value(upToId)});
  if (store::hasTable(cn, store::kSnoozeTable))
    cn.Execute(L"delete from alert_snooze where as_ab_pk <= ?", {store::Value(upToId)});
  if (own) cn.CommitTrans();
}

}  // namespace nw::resident
