#include "resident/core/NextReminder.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "base/Dates.h"
#include "resident/core/DueRule.h"
#include "resident/core/MinuteTracker.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Snoozes.h"

namespace nw::resident {

LookAhead lookAheadAfter(long long lastChecked, const LocalDateTime& now) {
  const long long dayStart = minuteNumber(now.date, 0, 0);
  // A check that has not worked for days leaves nothing of those days to look at: what fell
  // due in them is announced as missed by the next check that works, not shown as next.
  return {std::max(lastChecked + 1, dayStart), dayStart + 1439};
}

namespace {

bool isSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// One line: every run of spaces, tabs and line breaks is one space, none at either end.
std::wstring oneLine(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  bool gap = false;
  for (wchar_t c : text) {
    if (isSpace(c)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += L' ';
    gap = false;
    out += c;
  }
  return out;
}

// "02:30 PM" (or "14:30") for the minute's time of day, as the lists show stored times.
std::wstring timeText(long long minute) {
  const LocalDateTime t = fromMinuteNumber(minute);
  wchar_t stored[5] = {static_cast<wchar_t>(L'0' + t.hour / 10), static_cast<wchar_t>(L'0' + t.hour % 10),
                       static_cast<wchar_t>(L'0' + t.minute / 10), static_cast<wchar_t>(L'0' + t.minute % 10), 0};
  return formatReminderTime(stored);
}

}  // namespace

std::wstring nextReminderTip(std::span<const UpcomingReminder> upcoming) {
  const UpcomingReminder* next = nullptr;
  int more = 0;
  for (const UpcomingReminder& u : upcoming) {
    if (!next || u.minute < next->minute) {
      next = &u;
      more = 0;
    } else if (u.minute == next->minute) {
      ++more;
    }
  }
  if (!next) return kNothingDueTip;

  std::wstring message = oneLine(next->text);
  std::wstring tip = L"Nudgewell: next " + timeText(next->minute);
  const std::wstring tail = more > 0 ? L" (+" + std::to_wstring(more) + L" more)" : std::wstring();
  if (!message.empty()) tip += L' ';
  const std::size_t room = kTipMaxChars - tip.size() - tail.size();
  if (message.size() > room) {
    std::size_t keep = room - 3;
    // Never half of a character that takes two UTF-16 units.
    if (keep > 0 && message[keep - 1] >= 0xD800 && message[keep - 1] <= 0xDBFF) --keep;
    while (keep > 0 && message[keep - 1] == L' ') --keep;
    message.resize(keep);
    message += L"...";
  }
  return tip + message + tail;
}

std::vector<UpcomingReminder> remindersDueFirstIn(const std::wstring& connString, LookAhead span) {
  std::vector<UpcomingReminder> first;
  if (span.first > span.last) return first;
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  store::Recordset rs;
  rs.Open(kActiveRemindersSql, cn, store::adOpenStatic, store::adLockReadOnly);
  const ReminderColumns columns = ReminderColumns::of(rs);
  const std::size_t textColumn = rs.fieldIndex(L"rm_text");
  for (; !rs.eof(); rs.MoveNext()) {
    // As in the minute check: the time alone rules out many rows, and the message is read only
    // for a row that is due no later than the earliest found so far.
    if (!timeInSpan(rs.Fields(columns.rm_time), span.first, span.last)) continue;
    const std::optional<long long> at = lastDueMinute(columns.row(rs), span.first, span.last);
    if (!at || (!first.empty() && *at > first.front().minute)) continue;
    if (!first.empty() && *at < first.front().minute) first.clear();
    UpcomingReminder u;
    u.minute = *at;
    try {
      u.text = rs.Fields(textColumn).asText();
    } catch (const std::exception&) {
      // A message that cannot be read as text: the time is still worth showing.
    }
    first.push_back(std::move(u));
  }
  rs.Close();
  cn.Close();
  return first;
}

std::vector<UpcomingReminder> snoozesToComeBack(store::Connection& cn) {
  std::vector<UpcomingReminder> upcoming;
  for (const store::SnoozeRow& row : store::readUnreleasedSnoozes(cn))
    upcoming.push_back({minuteNumber(row.until), row.text});
  return upcoming;
}

std::vector<UpcomingReminder> snoozesToComeBack(const std::wstring& connString) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  std::vector<UpcomingReminder> upcoming = snoozesToComeBack(cn);
  cn.Close();
  return upcoming;
}

std::wstring readNextReminderTip(const std::wstring& connString, LookAhead span,
                                 std::span<const UpcomingReminder> more) {
  std::vector<UpcomingReminder> upcoming = remindersDueFirstIn(connString, span);
  for (const UpcomingReminder& u : more)
    if (u.minute >= span.first && u.minute <= span.last) upcoming.push_back(u);
  return nextReminderTip(upcoming);
}

}  // namespace nw::resident
