#pragma once
// Module General: the program-wide names every window uses.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/HourClock.h"
#include "store/Value.h"

extern std::wstring sConnString;             // set once at startup
extern std::vector<long long> arrReminderPk;  // slot 0 unused; manager-list row i <-> slot i

// Four digits, hour then minute: a part whose value is below 10 gets a "0" in front
// ("9","5" -> "0905"). The zero follows the value, not the length ("07" -> "007").
// A part that is not a number raises RunError 13.
std::wstring makeReminderTime(const std::wstring& sHour, const std::wstring& sMinute);
// "0905" -> "09:05 AM", "1200" -> "12:00 PM", "0005" -> "12:05 AM": a 12-hour clock, whose
// hour after noon and after midnight is 12. On the 24-hour clock "1405" -> "14:05", "0005" ->
// "00:05": the hour as it reads, in two digits. Characters 1-2 must read as a whole number
// (RunError 13 otherwise); characters 3-4 are copied as they are. The stored text is never
// changed: only what is shown follows the clock.
std::wstring formatReminderTime(const std::wstring& sTime, HourClock clock);
// On the clock the user's settings give (hourClock()).
std::wstring formatReminderTime(const std::wstring& sTime);

// ---- the stored columns read back ---------------------------------------------------------

// An hour and a minute of the day.
struct ReminderTime {
  int hour = 0, minute = 0;
  friend bool operator==(const ReminderTime&, const ReminderTime&) = default;
};
// rm_time as makeReminderTime writes it for a real time: exactly four ASCII digits, hour 00-23
// then minute 00-59. Anything else in the column ("2575", "930", " 905", a number) was put there
// by another hand and names no time: the scheduler never finds it due, and the lists leave its
// time cell empty rather than show a time of day that does not exist. The text as stored
// (UTF-8) or as read (UTF-16).
std::optional<ReminderTime> parseReminderTime(std::string_view sTime) noexcept;
std::optional<ReminderTime> parseReminderTime(std::wstring_view sTime) noexcept;
// The time cell of the manager list and the today's window: formatReminderTime of a stored time
// that parses; empty for NULL and for anything else (formatReminderTime alone would make a time
// of day that does not exist out of "99" or "2575"). A damaged time empties its own cell only.
// On the user's clock (hourClock()), as every time the program shows.
std::wstring reminderTimeText(const store::Value& rmTime) noexcept;

// rm_daily holds "1" for a daily reminder and "0" for a one-time one. A value the program did
// not write is read three ways, each kept as the window or check that reads it always has:
// the minute check and the start's sweep of expired reminders: the text "1" or the number 1;
bool isDailyForScheduler(const store::Value& rmDaily) noexcept;
// the manager list and the edit window: anything that reads as the number 1 (" 1", "1.0");
// NULL or what reads as no number is not daily;
bool isDailyForManager(const store::Value& rmDaily) noexcept;
// the today's window: a value whose text is exactly "1".
bool isDailyForToday(const store::Value& rmDaily);

// Every active row: the minute check and the today's window read these and decide in code
// (where it can be tested) which of them are due or belong to the day.
inline constexpr const wchar_t* kActiveRemindersSql = L"select * from reminder_master where rm_status='A'";

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<folder>\Nudgewell.mdb;Persist Security Info=False"
std::wstring makeConnString(const std::wstring& programFolder);
