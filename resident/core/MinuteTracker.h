#pragma once
// Which minutes of the wall clock a check has to look at. Every minute is looked at once
// however the ticks fall: late ticks, a machine that slept, a clock set forward or back, the
// nights the clocks change for daylight saving.
#include <optional>

#include "base/Clock.h"
#include "base/Dates.h"

namespace nw::resident {

// Wall-clock minutes as minute numbers (minuteNumber), inclusive at both ends.
struct MinuteSpan {
  long long first = 0, last = -1;
  // Reminders found in a minute before this one fell due while the program was not looking
  // (the machine slept, the process stood still, the clock was set forward): they are
  // announced as missed. first when there are none.
  long long missedBefore = 0;
  // A minute the wall clock shows a second time (it was set back, or the clocks went back):
  // daily reminders were looked at in it already; one-time ones still active were not shown
  // (one added since, say), and they fire only once anyway.
  bool oneTimeOnly = false;
  bool empty() const { return first > last; }
  friend bool operator==(const MinuteSpan&, const MinuteSpan&) = default;
};

// What the tracker holds after a check: the last minute checked (a minute number) and the real
// time of that check. Kept in the file with every check, so that the next start goes on from
// it (LastChecked.h).
struct TrackerMark {
  long long lastMinute = 0;
  long long utcMs = 0;
  friend bool operator==(const TrackerMark&, const TrackerMark&) = default;
};

class MinuteTracker {
 public:
  // More real time than this since the last check that worked, and the minutes in between are
  // no longer just late: what fell due in them is announced as missed.
  static constexpr long long kLookBackMinutes = 5;
  // The wall clock went back (the night daylight saving time ends, the user corrected it): the
  // minutes it shows again were looked at already, and the tracker waits until it is past
  // them. Set back by more than this, it was a clock set wrong; the tracker starts afresh.
  static constexpr long long kLongestSetBackMinutes = 24 * 60;

  // Call once, just before the timer is first switched on: the minute of `now` will be the
  // first one checked.
  void start(const ClockReading& now);
  // The same at a start, going on from the mark the last run left: every minute after its last
  // one up to now's is checked first, and what fell due in them before now's minute is
  // announced as missed; a minute it checked is not checked again (also when the clock shows
  // it a second time). Without a mark (a file from before marks were kept), or with one more
  // than kLongestResumeMinutes ago by the wall clock or in real time, as start(now).
  void resume(const std::optional<TrackerMark>& mark, const ClockReading& now);
  static constexpr long long kLongestResumeMinutes = 7 * 24 * 60;
  // Every minute after the last one checked, up to and including now's minute. Empty when
  // now's minute was the last one checked; now's minute alone, for one-time reminders only,
  // when a later one was. Changes nothing: a check that fails
  // leaves the tracker where it was, and the next tick works its minutes out afresh.
  MinuteSpan minutesToCheck(const ClockReading& now) const;
  // After a check of minutesToCheck(now) worked: now's minute counts as checked (a minute
  // shown a second time leaves the last one checked where it was).
  void checked(const ClockReading& now);
  // What checked(now) leaves the tracker holding, for the check to write in its transaction.
  TrackerMark markAfter(const ClockReading& now) const;

  std::optional<LocalDateTime> lastChecked() const;

  // A window has just written a reminder: the minute checked last is looked at once more, for
  // one-time reminders only, so that one saved for the current minute after that minute's
  // check still fires (a one-time reminder fires once anyway).
  void recheckLastMinuteForOneTime() { recheck_ = true; }

 private:
  bool recheck_ = false;
  bool resumed_ = false;           // gone on from a mark, not yet checked since
  std::optional<long long> last_;  // the last minute checked, minutes since 1970-01-01 00:00 local
  long long lastUtcMs_ = 0;        // the real time of that check
};

// The minute numbers of base/Dates.h, by the names the scheduler has always used for them.
using ::fromMinuteNumber;
using ::minuteNumber;

}  // namespace nw::resident
