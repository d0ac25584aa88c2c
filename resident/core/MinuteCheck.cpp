#include "resident/core/MinuteCheck.h"

#include <algorithm>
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
#include "store/Repeats.h"
#include "store/Snoozes.h"

namespace nw::resident {

namespace {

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
                        const TrackerMark* mark) {
  MinuteCheckResult result;
  if (span.empty()) return result;
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  store::Recordset rs;
  // Every row is read before the first one is retired; the retirements and the backlog then
  // go in one transaction, so a check that fails part-way leaves the file as it found it (the
  // connection rolls back when it goes out of scope unclosed).
  rs.Open(kActiveRemindersSql, cn, store::adOpenDynamic,
          store::adLockOptimistic, store::adCmdUnspecified);
  const ReminderColumns columns = ReminderColumns::of(rs);
  const std::size_t textColumn = rs.fieldIndex(L"rm_text");
  const std::size_t keyColumn = rs.fieldIndex(L"rm_pk");
  // The rules beyond daily, by key: a row with one moves on to its next day when it fires.
  const store::RepeatRules rules = store::readRepeatRules(cn);
  std::vector<long long> minutes;  // each entry's minute, for the order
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
    rs.MoveNext();
  }
  rs.Close();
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
  if (cn.inTransaction()) {
    if (mark) noteChecked(cn, *mark);
    cn.CommitTrans();
  } else if (mark) {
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
  return check(connString, span, utcMsOf(fromMinuteNumber(span.last)), nullptr);
}

MinuteCheckResult checkMinutes(const std::wstring& connString, const MinuteSpan& span,
                               const TrackerMark& mark) {
  return check(connString, span, mark.utcMs, &mark);
}

MinuteCheckResult checkMinutes(const std::wstring& connString, const LocalDateTime& minute) {
  const long long n = minuteNumber(minute);
  return checkMinutes(connString, MinuteSpan{n, n, n});
}

}  // namespace nw::resident
