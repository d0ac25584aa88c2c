#pragma once
// How a reminder repeats, as calendar rules without a time zone or a locale. A daily reminder
// is stored as it always was (rm_daily "1"); the rules beyond it keep, beside the row, the date
// they were set from (the anchor: its weekday, its day of the month, its day of the year),
// while rm_date holds the next day the reminder is due.
#include <optional>
#include <string_view>

#include "base/Dates.h"

enum class Repeat {
  None,      // once, on its date
  Daily,     // every day
  Weekdays,  // Monday to Friday
  Weekly,    // on the anchor's weekday
  Monthly,   // on the anchor's day of the month, or the last day of a shorter month
  Yearly,    // on the anchor's month and day; 29 February falls on the 28th in other years
};

inline constexpr Repeat kAllRepeats[] = {Repeat::None,   Repeat::Daily,   Repeat::Weekdays,
                                         Repeat::Weekly, Repeat::Monthly, Repeat::Yearly};

// The rules kept beside the row, one letter each; None and Daily have none (nullptr).
const wchar_t* repeatCode(Repeat r) noexcept;
std::optional<Repeat> repeatFromCode(std::wstring_view code) noexcept;
// What the manager's list shows in its daily column: "Daily", "Weekdays", "Weekly",
// "Monthly", "Yearly"; empty for None.
const wchar_t* repeatListText(Repeat r) noexcept;
// The rules that move rm_date on after each firing: every one but None and Daily.
bool movesDate(Repeat r) noexcept;

// 0 Sunday .. 6 Saturday.
int weekdayOf(Date d) noexcept;
// Whether the rule set on `anchor` falls on `d` (any day, before the anchor too).
bool occursOn(Repeat r, Date anchor, Date d) noexcept;
// The first day on or after `from` on which the rule falls, never before the anchor. None
// falls on its anchor alone (nullopt after it); Daily on every day. Dates run to 9999-12-31;
// nullopt past it.
std::optional<Date> nextOccurrence(Repeat r, Date anchor, Date from) noexcept;

// The day a repeating reminder is next due: the first day on or after `from` on which the
// rule falls and on which its time of day `ofDay` (minutes after midnight) comes at or after
// the minute `notBefore` (days since 1970-01-01 times 1440, plus the minute of the day). The
// save asks with the current minute; the minute check, after a firing, with the minute after.
std::optional<Date> nextDueDate(Repeat r, Date anchor, Date from, int ofDay, long long notBefore) noexcept;
