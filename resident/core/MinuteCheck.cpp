#include "resident/core/MinuteCheck.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>

#include "base/Clock.h"
#include "base/RunError.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/AlertSnooze.h"
#include "resident/core/DueRule.h"
#include "resident/core/LastChecked.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/RowReader.h"
#include "store/Repeats.h"
#include "store/Snoozes.h"

namespace nw::resident {

namespace {

// The walk looks at what the rules read, and the key; a row that can be due, and the rows that
// come first in the look-ahead, are read whole afterwards by key, a few against thousands.
constexpr std::size_t kKeysPerStatement = 500;

// "(?,?,...)" for n keys, and the keys as parameters.
std::wstring keyList(std::size_t n) {
  std::wstring list = L"(?";
  for (std::size_t i = 1; i < n; ++i) list += L",?";
  return list + L")";
}
std::vector<store::Value> keyParams(const std::vector<long long>& keys, std::size_t from, std::size_t n) {
  std::vector<store::Value> params;
  params.reserve(n);
  for (std::size_t i = from; i < from + n; ++i) params.emplace_back(keys[i]);
  return params;
}

// The stored messages of these rows, by key.
std::unordered_map<long long, store::Value> messagesOf(store::Connection& cn, const std::vector<long long>& keys) {
  std::unordered_map<long long, store::Value> messages;
  for (std::size_t from = 0; from < keys.size(); from += kKeysPerStatement) {
    const std::size_t n = std::min(kKeysPerStatement, keys.size() - from);
    store::Recordset rs;
    rs.Open(L"select rm_pk, rm_text from reminder_master where rm_pk in " + keyList(n), cn,
            store::adOpenForwardOnly, store::adLockReadOnly, store::adCmdUnspecified, keyParams(keys, from, n));
    for (; !rs.eof(); rs.MoveNext()) messages.emplace(rs.Fields(std::size_t{0}).asInteger(), rs.Fields(std::size_t{1}));
  }
  return messages;
}

// A row found due first in the look-ahead: its place in the walk, for the order of a minute's rows.
struct FirstAhead {
  std::size_t place;
  long long minute, key;
};

// Inside the check's transaction: the mark goes in with the rest, but a last_check table that
// this program did not make (a file from outside) keeps the check from nothing else.
void noteChecked(store::Connection& cn, const TrackerMark& mark) {
  cn.Execute(L"savepoint last_check_write");
  try {
    writeLastChecked(cn, mark);
  } catch (const RunError&) {
    cn.Execute(L"rollback to last_check_write");
  }
  cn.Execute(L"release last_check_write");
}

MinuteCheckResult check(const std::wstring& connString, const MinuteSpan& span, long long nowUtcMs,
                        const TrackerMark* mark, std::optional<LookAhead> ahead, MarkRecord* record) {
  MinuteCheckResult result;
  if (span.empty()) return result;
  if (ahead && ahead->first > ahead->last) ahead.reset();  // no minute of the day left to look at
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);

  // One walk over the active rows, reading nothing else. It picks the rows the check has to
  // look at whole (their time of day comes round in the span, or they repeat by a rule and
  // their day has come), and the rows due first in the look-ahead. A row of both kinds counts
  // for the look-ahead as the check leaves it, so it is looked at there after the check.
  std::vector<long long> candidates;             // by key, in the walk's order
  std::unordered_map<long long, std::size_t> afterCheck;  // key -> place, for the look-ahead
  std::vector<FirstAhead> first;                 // all in the earliest minute found so far
  store::RepeatRules rules;
  {
    store::RowReader rows(cn, kActiveRemindersSql);
    // Every column the check reads, the message's too: a file without one is refused before
    // anything is read.
    const std::size_t dateAt = rows.fieldIndex(L"rm_date"), timeAt = rows.fieldIndex(L"rm_time"),
                      dailyAt = rows.fieldIndex(L"rm_daily"), statusAt = rows.fieldIndex(L"rm_status");
    rows.fieldIndex(L"rm_text");
    const std::size_t keyAt = rows.fieldIndex(L"rm_pk");
    // The rules beyond daily, by key: a row with one moves on to its next day when it fires.
    rules = store::readRepeatRules(cn);
    for (std::size_t place = 0; rows.next(); ++place) {
      const std::optional<ReminderTime> t = parseReminderTime(rows.utf8(timeAt));
      const int ofDay = t ? t->hour * 60 + t->minute : 0;
      const long long key = rows.integer(keyAt);
      // The row as the due rule reads it, made only for the few that get that far.
      const auto rowView = [&](store::Value (&v)[4]) {
        v[0] = rows.value(dateAt);
        v[1] = rows.value(timeAt);
        v[2] = rows.value(dailyAt);
        v[3] = rows.value(statusAt);
        return ReminderRowView{&v[0], &v[1], &v[2], &v[3]};
      };
      bool candidate = t && lastAtTimeOfDay(ofDay, span.first, span.last).has_value();
      if (!candidate && !rules.empty()) {
        if (store::ruleFor(rules, rows.value(keyAt))) {
          store::Value v[4];
          const std::optional<long long> at = datedMinute(rowView(v));
          candidate = at && *at <= span.last;
        }
      }
      if (candidate) candidates.push_back(key);
      if (!ahead || !t) continue;
      const std::optional<long long> soonest = firstAtTimeOfDay(ofDay, ahead->first, ahead->last);
      if (!soonest) continue;
      if (candidate) {
        afterCheck.emplace(key, place);
        continue;
      }
      // A row whose time of day comes round later than what was found already cannot be first.
      if (!first.empty() && *soonest > first.front().minute) continue;
      store::Value v[4];
      const std::optional<long long> at = lastDueMinute(rowView(v), ahead->first, ahead->last);
      if (!at || (!first.empty() && *at > first.front().minute)) continue;
      if (!first.empty() && *at < first.front().minute) first.clear();
      first.push_back({place, *at, key});
    }
  }

  // The rows that can be due, read whole: every one is read before the first one is retired;
  // the retirements and the backlog then go in one transaction, so a check that fails part-way
  // leaves the file as it found it (the connection rolls back when it goes out of scope
  // unclosed).
  std::vector<long long> minutes;  // each entry's minute, for the order
  for (std::size_t from = 0; from < candidates.size(); from += kKeysPerStatement) {
    const std::size_t n = std::min(kKeysPerStatement, candidates.size() - from);
    store::Recordset rs;
    rs.Open(L"select * from reminder_master where rm_status='A' and rm_pk in " + keyList(n) + L" order by rm_pk", cn,
            store::adOpenDynamic, store::adLockOptimistic, store::adCmdUnspecified, keyParams(candidates, from, n));
    const ReminderColumns columns = ReminderColumns::of(rs);
    const std::size_t textColumn = rs.fieldIndex(L"rm_text");
    const std::size_t keyColumn = rs.fieldIndex(L"rm_pk");
    while (!rs.eof()) {
      const store::Value& time = rs.Fields(columns.rm_time);
      const store::RepeatRule* rule = store::ruleFor(rules, rs.Fields(keyColumn));
      const bool daily = isDailyForScheduler(rs.Fields(columns.rm_daily));
      if (rule && daily) rule = nullptr;  // made daily by a program that knows no other rule
      std::optional<long long> at;
      if (rule) {
        // Due in the span, or before it: a day it was not moved past (the program was not
        // running, or another program wrote it) is announced as missed rather than left behind
        // for good.
        at = datedMinute(columns.row(rs));
        if (at && *at > span.last) at.reset();
      } else if (timeInSpan(time, span.first, span.last)) {
        // Most rows are for another time of day: the time alone rules them out, without reading
        // the rest of the row.
        at = span.oneTimeOnly && daily ? std::nullopt : lastDueMinute(columns.row(rs), span.first, span.last);
      }
      if (at) {
        AlertEntry e;
        e.kind = *at < span.missedBefore ? AlertEntry::Kind::Missed : AlertEntry::Kind::Due;
        e.reminder = rs.Fields(keyColumn).asInteger();
        e.date = fromMinuteNumber(*at).date;
        e.rm_time = time;
        e.text = rs.Fields(textColumn).asText();
        // A daily reminder whose minute an alert showed already, and nobody acknowledged: the
        // program ended and started again within that minute. It is on the alert once.
        if (!daily || !backlogHolds(cn, e)) {
          if (!cn.inTransaction()) cn.BeginTrans();
          if (rule) {
            // On to the next day of its rule after the span, still active; a rule that has no
            // day left in the calendar ends as a one-time reminder does.
            const std::optional<Date> next =
                nextDueDate(rule->repeat, rule->anchor, fromMinuteNumber(*at).date, minuteOfDay(time),
                            span.last + 1);
            // Its snoozes still to come outlive this write of the program's own.
            const std::wstring before = store::reminderRowImage(cn, e.reminder);
            if (next) {
              rs.setField(L"rm_date", store::Value(formatIsoDate(*next)));
              rs.Update();
              ++result.movedOn;
            } else {
              rs.setField(L"rm_status", store::Value(L"D"));
              rs.Update();
              ++result.retired;
            }
            store::keepSnoozesThrough(cn, e.reminder, before);
          } else if (!daily) {
            rs.setField(L"rm_status", store::Value(L"D"));
            rs.Update();
            ++result.retired;
          }
          result.entries.push_back(std::move(e));
          minutes.push_back(*at);
        }
      }
      if (ahead) {
        // In the look-ahead as the check leaves it: retired, it is gone; moved on, on its next day.
        const auto later = afterCheck.find(rs.Fields(keyColumn).asInteger());
        if (later != afterCheck.end())
          if (const std::optional<long long> at = lastDueMinute(columns.row(rs), ahead->first, ahead->last))
            first.push_back({later->second, *at, later->first});
      }
      rs.MoveNext();
    }
    rs.Close();
  }
  if (ahead) {
    // The rows due first in the look-ahead, in the walk's order, with their messages.
    long long earliest = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
      if (i == 0 || first[i].minute < earliest) earliest = first[i].minute;
    std::erase_if(first, [&](const FirstAhead& f) { return f.minute != earliest; });
    std::sort(first.begin(), first.end(), [](const FirstAhead& a, const FirstAhead& b) { return a.place < b.place; });
    std::vector<long long> keys;
    for (const FirstAhead& f : first) keys.push_back(f.key);
    const std::unordered_map<long long, store::Value> messages = messagesOf(cn, keys);
    for (const FirstAhead& f : first) {
      UpcomingReminder u;
      u.minute = f.minute;
      try {
        const auto m = messages.find(f.key);
        if (m != messages.end()) u.text = m->second.asText();
      } catch (const std::exception&) {
        // A message that cannot be read as text: the time is still worth showing.
      }
      result.upcoming.push_back(std::move(u));
    }
  }
  if (!result.entries.empty()) {
    // Oldest first; the rows of one minute keep the order they came in.
    std::vector<std::size_t> order(result.entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return minutes[a] < minutes[b]; });
    std::vector<AlertEntry> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(std::move(result.entries[i]));
    result.entries = std::move(sorted);
    recordInBacklog(cn, result.entries);
    result.found = true;
    result.text = plainAlertText(result.entries);
  }
  {
    // Snoozes whose minute has come (or passed while nobody looked) come back in this check.
    std::vector<AlertEntry> back = releaseDueSnoozes(cn, span.last, nowUtcMs);
    if (!back.empty()) {
      for (AlertEntry& e : back) result.entries.push_back(std::move(e));
      result.found = true;
      result.text = plainAlertText(result.entries);
    }
  }
  if (ahead) {
    // The snoozes still to come back after this check's releases, as the tooltip reads them.
    for (UpcomingReminder& u : snoozesToComeBack(cn))
      if (u.minute >= ahead->first && u.minute <= ahead->last) result.upcoming.push_back(std::move(u));
  }
  if (cn.inTransaction()) {
    if (mark) noteChecked(cn, *mark);
    cn.CommitTrans();
  } else if (mark && !(record && recordLastChecked(cn, connString, *mark, *record))) {
    // No record to keep it in, or the file has no mark for one to follow yet.
    try {
      cn.BeginTrans();
      writeLastChecked(cn, *mark);
      cn.CommitTrans();
    } catch (const RunError&) {
      // Read-only, or held by another program: the minutes were looked at all the same.
    }
  }
  cn.Close();
  return result;
}

}  // namespace

MinuteCheckResult checkMinutes(const std::wstring& connString, const MinuteSpan& span) {
  return check(connString, span, utcMsOf(fromMinuteNumber(span.last)), nullptr, std::nullopt, nullptr);
}

MinuteCheckResult checkMinutes(const std::wstring& connString, const MinuteSpan& span,
                               std::optional<LookAhead> ahead) {
  return check(connString, span, utcMsOf(fromMinuteNumber(span.last)), nullptr, ahead, nullptr);
}

MinuteCheckResult checkMinutes(const std::wstring& connString, const MinuteSpan& span,
                               const TrackerMark& mark, std::optional<LookAhead> ahead, MarkRecord* record) {
  return check(connString, span, mark.utcMs, &mark, ahead, record);
}

MinuteCheckResult checkMinutes(const std::wstring& connString, const LocalDateTime& minute) {
  const long long n = minuteNumber(minute);
  return checkMinutes(connString, MinuteSpan{n, n, n});
}

}  // namespace nw::resident
