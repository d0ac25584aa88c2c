#include "store/Snoozes.h"

#include <cstdio>

#include "store/Connection.h"  // hasTable
#include "store/General.h"  // parseReminderTime
#include "store/Recordset.h"

namespace store {
namespace {

// An until-minute as written by snoozeBacklog; anything else reads as the earliest minute, so
// that a damaged row comes back rather than waiting for ever.
LocalDateTime readUntil(const Value& date, const Value& time) {
  LocalDateTime t{Date{1, 1, 1}, 0, 0, 0};
  const std::optional<Date> d = date.asDate();
  if (!d) return t;
  const std::optional<ReminderTime> hhmm = parseReminderTime(time.asText());
  if (!hhmm) return t;
  return {*d, hhmm->hour, hhmm->minute, 0};
}

// Compares to the minute; seconds are ignored.
bool earlier(const LocalDateTime& a, const LocalDateTime& b) {
  if (a.date != b.date) return a.date < b.date;
  return a.hour * 60 + a.minute < b.hour * 60 + b.minute;
}

// Whether the table has the columns the snoozes of real time and the reminder's row need.
bool hasFullSnoozeTable(Connection& cn) {
  Recordset rs;
  rs.Open(L"select count(*) as n from pragma_table_info('alert_snooze') "
          L"where name in ('as_until_utc', 'as_rm_row')",
          cn, adOpenForwardOnly, adLockReadOnly);
  return rs.Fields(L"n").asInteger() == 2;
}

// 1 while the snooze row s may still come back: its reminder stands as it was at the snooze
// (or the row is older than the record of the reminder's row).
std::wstring holdsSql() {
  return std::wstring(L"(s.as_rm_row is null or coalesce(s.as_rm_row = (select ") + kReminderRowImageSql +
         L" from reminder_master rm where rm.rm_pk = s.as_rm_pk), 0))";
}

}  // namespace

void addSnoozeColumns(Connection& cn) {
  if (hasFullSnoozeTable(cn)) return;
  Recordset rs;
  rs.Open(L"select name from pragma_table_info('alert_snooze')", cn, adOpenForwardOnly, adLockReadOnly);
  bool utc = false, row = false;
  for (; !rs.eof(); rs.MoveNext()) {
    utc = utc || rs.Fields(L"name").textEquals("as_until_utc");
    row = row || rs.Fields(L"name").textEquals("as_rm_row");
  }
  rs.Close();
  if (!utc) cn.Execute(L"alter table alert_snooze add column as_until_utc integer");
  if (!row) cn.Execute(L"alter table alert_snooze add column as_rm_row text");
}

// Zero padding keeps the width readUntil insists on: 7 and 5 give "0705". The buffer suits
// two-digit fields.
std::wstring snoozeTimeText(int hour, int minute) {
  wchar_t buf[8];
  std::swprintf(buf, 8, L"%02d%02d", hour, minute);
  return buf;
}

std::vector<SnoozeRow> readUnreleasedSnoozes(Connection& cn, std::vector<long long>* gone) {
  std::vector<SnoozeRow> rows;
  if (!hasTable(cn, kSnoozeTable)) return rows;
  const bool full = hasFullSnoozeTable(cn);
  Recordset rs;
  if (full) {
    rs.Open(L"select s.*, " + holdsSql() +
                L" as holds from alert_snooze s where s.as_ab_pk is null order by s.as_pk",
            cn, adOpenForwardOnly, adLockReadOnly);
  } else {
    rs.Open(L"select * from alert_snooze where as_ab_pk is null order by as_pk", cn, adOpenForwardOnly,
            adLockReadOnly);
  }
  for (; !rs.eof(); rs.MoveNext()) {
    if (full && rs.Fields(L"holds").asInteger() == 0) {
      if (gone) gone->push_back(rs.Fields(L"as_pk").asInteger());
      continue;
    }
    SnoozeRow r;
    r.id = rs.Fields(L"as_pk").asInteger();
    r.reminder = rs.Fields(L"as_rm_pk").isNull() ? 0 : rs.Fields(L"as_rm_pk").asInteger();
    r.kind = rs.Fields(L"as_kind").asText();
    r.date = rs.Fields(L"as_date");
    r.time = rs.Fields(L"as_time");
    r.text = rs.Fields(L"as_text").asText();
    r.until = readUntil(rs.Fields(L"as_until_date"), rs.Fields(L"as_until_time"));
    // A real time that is not a whole number leaves the row to its wall-clock minute.
    if (full && rs.Fields(L"as_until_utc").isInteger()) r.untilUtcMs = rs.Fields(L"as_until_utc").asInteger();
    rows.push_back(std::move(r));
  }
  return rows;
}

std::map<long long, LocalDateTime> snoozedUntilByReminder(Connection& cn) {
  std::map<long long, LocalDateTime> until;
  if (!hasTable(cn, kSnoozeTable)) return until;
  Recordset rs;
  // One that has come back counts until its OK, whatever became of its reminder; one still to
  // come only while its reminder stands as it was.
  rs.Open(std::wstring(L"select as_rm_pk, as_until_date, as_until_time from alert_snooze s "
                       L"where as_rm_pk is not null") +
              (hasFullSnoozeTable(cn) ? L" and (as_ab_pk is not null or " + holdsSql() + L")" : L""),
          cn, adOpenForwardOnly, adLockReadOnly);
  for (; !rs.eof(); rs.MoveNext()) {
    const long long pk = rs.Fields(L"as_rm_pk").asInteger();
    const LocalDateTime t = readUntil(rs.Fields(L"as_until_date"), rs.Fields(L"as_until_time"));
    auto [it, added] = until.emplace(pk, t);
    if (!added && earlier(it->second, t)) it->second = t;
  }
  return until;
}

std::wstring reminderRowImage(Connection& cn, long long pk) {
  if (!hasTable(cn, kSnoozeTable) || !hasFullSnoozeTable(cn)) return {};
  Recordset rs;
  rs.Open(
      std::wstring(L"select ") + kReminderRowImageSql + L" as row from reminder_master rm where rm.rm_pk = ?",
      cn, adOpenForwardOnly, adLockReadOnly, adCmdUnspecified, {Value(pk)});
  return rs.eof() ? std::wstring() : rs.Fields(L"row").asText();
}

void keepSnoozesThrough(Connection& cn, long long pk, const std::wstring& rowBefore) {
  if (rowBefore.empty()) return;
  cn.Execute(std::wstring(L"update alert_snooze set as_rm_row = (select ") + kReminderRowImageSql +
                 L" from reminder_master rm where rm.rm_pk = as_rm_pk) "
                 L"where as_rm_pk = ? and as_ab_pk is null and as_rm_row = ?",
             {Value(pk), Value(rowBefore)});
}

std::vector<std::pair<long long, bool>> snoozesOf(Connection& cn, long long pk) {
  std::vector<std::pair<long long, bool>> rows;
  if (!hasTable(cn, kSnoozeTable)) return rows;
  Recordset rs;
  rs.Open(L"select as_pk, as_ab_pk from alert_snooze where as_rm_pk = ? order by as_pk", cn, adOpenForwardOnly,
          adLockReadOnly, adCmdUnspecified, {Value(pk)});
  for (; !rs.eof(); rs.MoveNext()) rows.emplace_back(rs.Fields(L"as_pk").asInteger(), !rs.Fields(L"as_ab_pk").isNull());
  return rows;
}

void forgetPendingSnoozes(Connection& cn, long long pk) {
  // Rows with as_ab_pk set are left in place.
  if (hasTable(cn, kSnoozeTable))
    cn.Execute(L"delete from alert_snooze where as_rm_pk = ? and as_ab_pk is null", {Value(pk)});
}

}  // namespace store
