/*
 * Moves alert entries between two tables: out of the backlog into alert_snooze with the minute
 * they return, and back into the backlog once that minute is reached. A snooze row is first
 * waiting and then released, when as_ab_pk names the backlog row it became. Through that link an
 * acknowledgement or a second snooze removes the old row along with its entry.
 */
#include "resident/core/AlertSnooze.h"

#include "resident/core/AlertBacklog.h"
#include "resident/core/MinuteTracker.h"
#include "store/Recordset.h"
#include "store/Repeats.h"  // hasTable
#include "store/Snoozes.h"

namespace nw::resident {

LocalDateTime snoozeUntil(const LocalDateTime& now, int minutes) {
  LocalDateTime minute = now;
  minute.second = 0;
  // Never sooner than asked: part of a minute gone counts as the whole. "Tomorrow at this
  // time" is the same minute of the clock tomorrow.
  const long long late = now.second > 0 && minutes < 1440 ? 1 : 0;
  // Ten minutes from 10:15:20 gives 10:15 + 10 + 1 = 10:26; from 10:15:00 it gives 10:25.
  return fromMinuteNumber(minuteNumber(minute) + minutes + late);
}

void snoozeBacklog(const std::wstring& connString, long long seenUpTo, long long upTo,
                   const LocalDateTime& until) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  if (!store::hasTable(cn, kBacklogTable)) return;  // nothing was recorded, nothing to move
  cn.BeginTrans();
  // This joins the transaction already open, since acknowledgeBacklog commits only one it began
  // itself.
  if (seenUpTo > 0) acknowledgeBacklog(cn, seenUpTo);
  cn.Execute(store::kCreateSnoozeTableSql);
  const std::vector<store::Value> range = {store::Value(seenUpTo), store::Value(upTo)};
  cn.Execute(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, "
             L"as_until_date, as_until_time) "
             L"select ab_rm_pk, ab_kind, ab_date, ab_time, ab_text, ?, ? from alert_backlog "
             L"where ab_pk > ? and ab_pk <= ? order by ab_pk",
             {store::Value(formatIsoDate(until.date)),
              store::Value(store::snoozeTimeText(until.hour, until.minute)), range[0], range[1]});
  // A snoozed entry snoozed again: its new row takes over, the one it came back from goes.
  cn.Execute(L"delete from alert_snooze where as_ab_pk > ? and as_ab_pk <= ?", range);
  // Comes after the insert, which reads these same rows.
  cn.Execute(L"delete from alert_backlog where ab_pk > ? and ab_pk <= ?", range);
  cn.CommitTrans();
  cn.Close();
}

std::vector<AlertEntry> releaseDueSnoozes(store::Connection& cn, long long lastMinute) {
  std::vector<AlertEntry> entries;
  std::vector<long long> rows;
  for (const store::SnoozeRow& r : store::readUnreleasedSnoozes(cn)) {
    if (minuteNumber(r.until) > lastMinute) continue;
    AlertEntry e;
    e.kind = AlertEntry::Kind::Snoozed;
    e.reminder = r.reminder;
    e.date = r.date.asDate().value_or(Date{});
    e.rm_time = r.time;
    e.text = r.text;
    entries.push_back(std::move(e));
    rows.push_back(r.id);
  }
  if (entries.empty()) return entries;
  // Begun only when something is due, and left open for the caller to commit.
  if (!cn.inTransaction()) cn.BeginTrans();
  recordInBacklog(cn, entries);
  // recordInBacklog has just filled in each id, and rows[i] still belongs to entries[i]; sorting
  // before this loop would link snoozes to the wrong entries.
  for (std::size_t i = 0; i < entries.size(); ++i)
    cn.Execute(L"update alert_snooze set as_ab_pk = ? where as_pk = ?",
               {store::Value(entries[i].id), store::Value(rows[i])});
  sortOldestFirst(entries);
  return entries;
}

void releaseDueSnoozes(const std::wstring& connString, long long lastMinute) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  releaseDueSnoozes(cn, lastMinute);
  // No transaction is open here when nothing was due.
  if (cn.inTransaction()) cn.CommitTrans();
  cn.Close();
}

}  // namespace nw::resident
