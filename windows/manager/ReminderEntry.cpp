#include "windows/manager/ReminderEntry.h"

#include <map>
#include <string_view>
#include <vector>

#include "base/Dates.h"
#include "base/RunError.h"
#include "base/Text.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Repeats.h"
#include "store/Snoozes.h"
#include "windows/manager/ReminderList.h"
#include "windows/manager/SchedulerPause.h"

namespace nw::manager {

std::optional<std::wstring> checkEntry(Date chosen, Date today, const std::wstring& text) {
  if (dateDiffDays(today, chosen) < 0) return std::wstring(kMsgPastDate);
  if (trimSpaces(text).empty()) return std::wstring(kMsgEmptyText);
  if (utf16Units(text) > kMaxTextUnits) return std::wstring(kMsgTooLong);
  return std::nullopt;
}

std::optional<std::wstring> checkEntry(const ReminderInput& input, const LocalDateTime& now, bool active,
                                       bool datedOnly) {
  const bool comesOnItsDate = active && input.repeat == Repeat::None;
  if (dateDiffDays(now.date, input.date) < 0 && (comesOnItsDate || !datedOnly)) return std::wstring(kMsgPastDate);
  if (comesOnItsDate && input.date == now.date && input.hour * 60 + input.minute < now.hour * 60 + now.minute)
    return std::wstring(kMsgPastTime);
  return checkEntry(now.date, now.date, input.text);
}

void applyMessageKey(wchar_t& ch) noexcept {
  if (ch == L'\'') ch = L'`';
}

std::wstring storedTime(int hour, int minute) {
  return makeReminderTime(std::to_wstring(hour), std::to_wstring(minute));
}

namespace {

std::vector<store::Value> columnValues(const ReminderValues& v) {
  return {store::Value(formatIsoDate(v.date)), store::Value(storedTime(v.hour, v.minute)),
          store::Value(v.text), store::Value(v.daily ? L"1" : L"0"), store::Value(v.status)};
}

}  // namespace

void insertReminder(store::Connection& cn, const ReminderValues& v) {
  cn.Execute(kInsertSql, columnValues(v), store::adCmdUnspecified);
}

void updateReminder(store::Connection& cn, long long pk, const ReminderValues& v) {
  std::vector<store::Value> params = columnValues(v);
  params.emplace_back(pk);
  cn.Execute(kUpdateSql, params, store::adCmdUnspecified);
}

namespace {

// The date rm_date gets and the rule kept beside the row.
struct Placement {
  Date date;
  store::RepeatRule rule;
};

Placement placementOf(const ReminderInput& input, Date anchor, const LocalDateTime& now) {
  if (!movesDate(input.repeat)) return {input.date, {input.repeat, input.date}};
  const std::optional<Date> next =
      nextDueDate(input.repeat, anchor, input.date, input.hour * 60 + input.minute, minuteNumber(now));
  if (!next) throw RunError(errInvalidProperty, kMsgNoNextDay);
  return {*next, {input.repeat, anchor}};
}

// One save: the check on the text as typed, then the row and its rule in one transaction
// (with the row's key for an update). A failure at any point, a kill included, leaves neither.
std::optional<std::wstring> save(const std::wstring& connString, const LocalDateTime& now, const ReminderInput& input,
                                 ReminderValues values, Date anchor, const long long* pk, SchedulerPause& pause) {
  // A new reminder's date is checked whatever it is; a stored one's only where it comes on it.
  if (std::optional<std::wstring> refusal = checkEntry(input, now, values.status == L"A", pk != nullptr))
    return refusal;
  const Placement placed = placementOf(input, anchor, now);
  values.date = placed.date;
  values.daily = input.daily();
  store::Connection cn;
  cn.Open(connString);
  pause.hold();
  cn.BeginTrans();
  long long key = 0;
  if (pk) {
    updateReminder(cn, *pk, values);
    // The row went away while the window was open: say so instead of pretending to save.
    if (cn.recordsAffected() == 0) {
      cn.RollbackTrans();
      pause.release();
      throw RunError(errNoCurrentRecord, kMsgNotFound);
    }
    key = *pk;
    // Saved anew, it comes at the time it now has: a snooze still to come back would bring it
    // a second time.
    store::forgetPendingSnoozes(cn, key);
  } else {
    insertReminder(cn, values);
    key = cn.lastInsertId();
  }
  // Once and daily remove whatever was kept for the row.
  store::writeRepeatRule(cn, key, placed.rule);
  cn.CommitTrans();
  pause.release();
  cn.Close();
  return std::nullopt;
}

}  // namespace

std::optional<std::wstring> addReminder(const std::wstring& connString, const LocalDateTime& now,
                                        const ReminderInput& input, SchedulerPause& pause) {
  const ReminderValues values{input.date, input.hour, input.minute, trimSpaces(input.text), input.daily(), L"A"};
  return save(connString, now, input, values, input.date, nullptr, pause);
}

ScheduleStamp readScheduleStamp(store::Connection& cn, long long pk) {
  store::Recordset rs;
  rs.Open(L"select rm_date, rm_time, rm_status from reminder_master where rm_pk=?", cn, store::adOpenForwardOnly,
          store::adLockReadOnly, store::adCmdUnspecified, {store::Value(pk)});
  if (rs.eof()) throw RunError(errNoCurrentRecord, kMsgNotFound);
  ScheduleStamp stamp{rs.Fields(L"rm_date"), rs.Fields(L"rm_time"), rs.Fields(L"rm_status"), {}};
  rs.Close();
  stamp.snoozes = store::snoozesOf(cn, pk);
  return stamp;
}

bool firedSinceShown(const EditRecord& loaded, const ScheduleStamp& current, const LocalDateTime& now) {
  if (!loaded.stamp) return false;
  if (!(*loaded.stamp == current)) return true;
  for (const auto& snooze : current.snoozes)
    if (snooze.second) return true;
  if (loaded.daily && !loaded.disabledMode && loaded.shownAt) {
    // Did its minute of the day come in shownAt..now, both minutes included?
    const long long from = minuteNumber(*loaded.shownAt), to = minuteNumber(now);
    if (to - from >= 1440) return true;
    const long long ahead = ((loaded.hour * 60 + loaded.minute - from % 1440) % 1440 + 1440) % 1440;
    if (to >= from && ahead <= to - from) return true;
  }
  return false;
}

namespace {

// The message alone, over a row a check has come to: nothing it decides is touched.
void saveMessageOnly(store::Connection& cn, long long pk, const std::wstring& text, SchedulerPause& pause) {
  pause.hold();
  cn.BeginTrans();
  cn.Execute(kUpdateTextSql, {store::Value(text), store::Value(pk)}, store::adCmdUnspecified);
  if (cn.recordsAffected() == 0) {
    cn.RollbackTrans();
    pause.release();
    throw RunError(errNoCurrentRecord, kMsgNotFound);
  }
  cn.CommitTrans();
  pause.release();
  cn.Close();
}

}  // namespace

std::optional<std::wstring> changeReminder(const std::wstring& connString, const LocalDateTime& now, long long pk,
                                           const ReminderInput& input, const std::wstring& status,
                                           const EditRecord& loaded, SchedulerPause& pause, bool* onlyMessage) {
  if (onlyMessage) *onlyMessage = false;
  if (loaded.stamp) {
    // Read and written without a message in between, so no tick can come between the two.
    store::Connection cn;
    cn.Open(connString);
    if (firedSinceShown(loaded, readScheduleStamp(cn, pk), now)) {
      if (std::optional<std::wstring> refusal = checkEntry(now.date, now.date, input.text)) return refusal;
      saveMessageOnly(cn, pk, input.text, pause);
      if (onlyMessage) *onlyMessage = true;
      return std::nullopt;
    }
    cn.Close();
  }
  const ReminderValues values{input.date, input.hour, input.minute, input.text, input.daily(), status};
  const bool asLoaded = loaded.anchor && input.repeat == loaded.repeat && loaded.date && input.date == *loaded.date;
  return save(connString, now, input, values, asLoaded ? *loaded.anchor : input.date, &pk, pause);
}

EditRecord asShownAt(EditRecord r, const LocalDateTime& now) {
  r.shownAt = now;
  if (!movesDate(r.repeat) || !r.anchor || !r.date || !(*r.date < now.date)) return r;
  if (const std::optional<Date> next = nextDueDate(r.repeat, *r.anchor, now.date, r.hour * 60 + r.minute, minuteNumber(now)))
    r.date = *next;
  return r;
}

std::optional<std::pair<int, int>> pickerTimeOf(const std::wstring& rmTime) noexcept {
  // The picker gets the time of day that the list shows for the row (formatReminderTime's
  // 12-hour text read back, 00 PM being noon), which for a well-formed time is its own hour
  // and minute.
  const std::optional<ReminderTime> t = parseReminderTime(rmTime);
  if (!t) return std::nullopt;
  return std::pair{t->hour, t->minute};
}

EditRecord loadReminder(const std::wstring& connString, long long pk) {
  store::Connection cn;
  cn.Open(connString);
  store::Recordset rs;
  rs.Open(kSelectOneSql, cn, store::adOpenStatic, store::adLockReadOnly, store::adCmdUnspecified,
          {store::Value(pk)});
  if (rs.eof()) throw RunError(errNoCurrentRecord, kMsgNotFound);
  EditRecord r;
  r.date = rs.Fields(L"rm_date").asDate();
  const store::Value& time = rs.Fields(L"rm_time");
  if (!time.isNull()) {
    if (auto t = pickerTimeOf(time.asText())) {
      r.hour = t->first;
      r.minute = t->second;
    }
  }
  r.text = rs.Fields(L"rm_text").asText();
  r.daily = isDailyForManager(rs.Fields(L"rm_daily"));
  r.disabledMode = rs.Fields(L"rm_status").textEquals("D");
  rs.Close();
  if (r.daily) {
    r.repeat = Repeat::Daily;
  } else if (const std::optional<store::RepeatRule> rule = store::readRepeatRule(cn, pk)) {
    r.repeat = rule->repeat;
    r.anchor = rule->anchor;
  }
  if (r.repeat == Repeat::None) {
    const std::map<long long, LocalDateTime> snoozed = store::snoozedUntilByReminder(cn);
    if (const auto it = snoozed.find(pk); it != snoozed.end()) {
      r.snoozedUntil = it->second;
      r.date = it->second.date;
      r.hour = it->second.hour;
      r.minute = it->second.minute;
      r.disabledMode = false;
    }
  }
  r.stamp = readScheduleStamp(cn, pk);
  cn.Close();
  return r;
}

int repeatChoiceIndex(Repeat r) noexcept {
  for (std::size_t i = 0; i < std::size(kAllRepeats); ++i)
    if (kAllRepeats[i] == r) return static_cast<int>(i);
  return 0;
}

Repeat chosenRepeat(bool dailyTicked, int listIndex) noexcept {
  if (dailyTicked) return Repeat::Daily;
  if (listIndex < 0 || listIndex >= static_cast<int>(std::size(kAllRepeats))) return Repeat::None;
  const Repeat r = kAllRepeats[listIndex];
  return r == Repeat::Daily ? Repeat::None : r;
}

EditControlsState editControlsState(EditMode mode, bool ticked) {
  if (mode == EditMode::Disabled) return {ticked, ticked};
  return {!ticked, true};
}

std::wstring savedStatus(EditMode mode, bool ticked) {
  if (mode == EditMode::Active) return ticked ? L"D" : L"A";
  return ticked ? L"A" : L"D";
}

}  // namespace nw::manager
