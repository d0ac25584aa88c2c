#pragma once
// What the tray icon's tooltip says: the next reminder due later today and the start of its
// message ("Nudgewell: next 02:30 PM Call the bank"), or that nothing more is due today.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "base/Dates.h"

namespace store {
class Connection;
}

namespace nw::resident {

// Something that comes up at a wall-clock minute (a minute number, minuteNumber) with a
// message: a reminder's next time today, or anything else the caller knows will come then.
struct UpcomingReminder {
  long long minute = 0;
  std::wstring text;
};

// The most the tray icon keeps of a tooltip.
inline constexpr std::size_t kTipMaxChars = 63;
inline constexpr const wchar_t* kNothingDueTip = L"Nudgewell: nothing due today";

// The minutes the tooltip looks at: those after `lastChecked` (its reminders have fired
// already) up to the end of now's day. Empty (first > last) when the day has no minute left.
struct LookAhead {
  long long first = 0, last = -1;
};
LookAhead lookAheadAfter(long long lastChecked, const LocalDateTime& now);

// The tooltip for the earliest of `upcoming`; of several in one minute, the first in the list,
// with how many more come with it. Line breaks and tabs in the message read as single spaces,
// and the message is cut (ending in "...") so that the whole text fits in kTipMaxChars.
std::wstring nextReminderTip(std::span<const UpcomingReminder> upcoming);

// The active reminders due first in the span (all of them in the earliest minute that has
// any), in the order the minute check goes through them. Rows that cannot be read as a time
// (and, for a one-time reminder, a date) are left out. Raises RunError when the database cannot
// be read.
std::vector<UpcomingReminder> remindersDueFirstIn(const std::wstring& connString, LookAhead span);

// The snoozed alerts still to come back, each at its minute with the message it showed.
// None when the file has no snoozes. Raises RunError when the database cannot be read.
std::vector<UpcomingReminder> snoozesToComeBack(const std::wstring& connString);
// The same on a connection that is open (inside its transaction, if one is open).
std::vector<UpcomingReminder> snoozesToComeBack(store::Connection& cn);

// Both: the tooltip from the database over `span`, with `more` (things due in it that are not
// in reminder_master) taken in after the rows. Raises RunError when the database cannot be read.
std::wstring readNextReminderTip(const std::wstring& connString, LookAhead span,
                                 std::span<const UpcomingReminder> more = {});

}  // namespace nw::resident
