#include "resident/core/AlertSnooze.h"

#include "resident/core/AlertBacklog.h"
#include "resident/core/MinuteTracker.h"
#include "store/Connection.h"  // hasTable
#include "store/Recordset.h"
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

SnoozeEnd snoozeEnd(const ClockReading& now, int minutes) {
  SnoozeEnd end;
  end.minute = snoozeUntil(now.local, minutes);
  if (minutes < 1440) {
    long long second = now.utcMs - now.utcMs % 1000;
    if (now.utcMs % 1000 < 0) second -= 1000;
    end.utcMs = second + minutes * 60000LL;
  }
  return end;
}

void snoozeBacklog(const std::wstring& connString, long long seenUpTo, long long upTo,
                   const LocalDateTime& until) {
  snoozeBacklog(connString, seenUpTo, upTo, SnoozeEnd{until, std::nullopt});
}

void snoozeBacklog(const std::wstring& connString, long long seenUpTo, long long upTo,
                   const SnoozeEnd& until) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  if (!store::hasTable(cn, kBacklogTable)) return;  // nothing was recorded, nothing to move
  cn.BeginTrans();
  if (seenUpTo > 0) acknowledgeBacklog(cn, seenUpTo);
  cn.Execute(store::kCreateSnoozeTableSql);
  store::addSnoozeColumns(cn);
  const std::vector<store::Value> range = {store::Value(seenUpTo), store::Value(upTo)};
  // Each with its reminder's row as it stands now: a program that knows nothing of snoozes
  // may delete or rewrite the row meanwhile, and the snooze then knows it is not wanted.
  cn.Execute(std::wstring(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, "
                          L"as_until_date, as_until_time, as_until_utc, as_rm_row) "
                          L"select ab_rm_pk, ab_kind, ab_date, ab_time, ab_text, ?, ?, ?, "
                          L"coalesce((select ") +
                 store::kReminderRowImageSql +
                 L" from reminder_master rm where rm.rm_pk = ab_rm_pk), '') from alert_backlog "
                 L"where ab_pk > ? and ab_pk <= ? order by ab_pk",
             {store::Value(formatIsoDate(until.minute.date)),
              store::Value(store::snoozeTimeText(until.minute.hour, until.minute.minute)),
              until.utcMs ? store::Value(*until.utcMs) : store::Value(), range[0], range[1]});
  // A snoozed entry snoozed again: its new row takes over, the one it came back from goes.
  cn.Execute(L"delete from alert_snooze where as_ab_pk > ? and as_ab_pk <= ?", range);
  cn.Execute(L"delete from alert_backlog where ab_pk > ? and ab_pk <= ?", range);
  cn.CommitTrans();
  cn.Close();
}

std::vector<AlertEntry> releaseDueSnoozes(store::Connection& cn, long long lastMinute, long long nowUtcMs) {
  std::vector<AlertEntry> entries;
  std::vector<long long> rows, gone;
  for (const store::SnoozeRow& r : store::readUnreleasedSnoozes(cn, &gone)) {
    if (r.untilUtcMs ? *r.untilUtcMs > nowUtcMs : minuteNumber(r.until) > lastMinute) continue;
    AlertEntry e;
    e.kind = AlertEntry::Kind::Snoozed;
    e.reminder = r.reminder;
    e.date = r.date.asDate().value_or(Date{});
    e.rm_time = r.time;
    e.text = r.text;
    entries.push_back(std::move(e));
    rows.push_back(r.id);
  }
  if (entries.empty() && gone.empty()) return entries;
  if (!cn.inTransaction()) cn.BeginTrans();
  // Their reminder was deleted or saved anew: they are not wanted any more.
  for (long long id : gone) cn.Execute(L"delete from alert_snooze where as_pk = ?", {store::Value(id)});
  recordInBacklog(cn, entries);
  for (std::size_t i = 0; i < entries.size(); ++i)
    cn.Execute(L"update alert_snooze set as_ab_pk = ? where as_pk = ?",
               {store::Value(entries[i].id), store::Value(rows[i])});
  sortOldestFirst(entries);
  return entries;
}

std::vector<AlertEntry> releaseDueSnoozes(store::Connection& cn, long long lastMinute) {
  return releaseDueSnoozes(cn, lastMinute, utcMsOf(fromMinuteNumber(lastMinute)));
}

void releaseDueSnoozes(const std::wstring& connString, long long lastMinute) {
  releaseDueSnoozes(connString,
                    ClockReading{fromMinuteNumber(lastMinute), utcMsOf(fromMinuteNumber(lastMinute))});
}

void releaseDueSnoozes(const std::wstring& connString, const ClockReading& now) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  releaseDueSnoozes(cn, minuteNumber(now.local), now.utcMs);
  if (cn.inTransaction()) cn.CommitTrans();
  cn.Close();
}

}  // namespace nw::resident
