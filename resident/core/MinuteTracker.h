#pragma once
// Which minutes a tick has to look at. Ticks come 60 s after the timer was last switched on,
// not on the clock's minute, and may come late; the tracker makes sure every minute is looked
// at exactly once however the ticks fall.
#include <optional>
#include <vector>

#include "base/Dates.h"

namespace nw::resident {

class MinuteTracker {
 public:
  // Gaps longer than this (the machine slept, the clock was set) are not caught up.
  static constexpr long long kMaxCatchUp = 5;

  // Call once, just before the timer is first switched on: the minute of `now` will be the
  // first one checked. Switching the timer off and on around a write does not call this.
  void start(const LocalDateTime& now);
  // Every minute after the last one checked, up to and including now's minute (seconds 0).
  // More than kMaxCatchUp minutes, or the clock went backwards: only now's minute.
  // Now's minute already checked: none. Changes nothing: a check that fails leaves the tracker
  // where it was, and the next tick works its minutes out afresh under the same rules.
  std::vector<LocalDateTime> minutesToCheck(const LocalDateTime& now) const;
  // After a check of minutesToCheck(now) succeeded: now's minute counts as checked.
  void checked(const LocalDateTime& now);

  std::optional<LocalDateTime> lastChecked() const;

 private:
  std::optional<long long> last_;  // minutes since 1970-01-01 00:00 local
};

long long minuteNumber(const LocalDateTime& t);
LocalDateTime fromMinuteNumber(long long n);

}  // namespace nw::resident
