#include "resident/core/MinuteTracker.h"

namespace nw::resident {

void MinuteTracker::start(const ClockReading& now) {
  last_ = minuteNumber(now.local) - 1;
  lastUtcMs_ = now.utcMs;
}

void MinuteTracker::resume(const std::optional<TrackerMark>& mark, const ClockReading& now) {
  const long long current = minuteNumber(now.local);
  if (!mark || current - mark->lastMinute > kLongestResumeMinutes ||
      now.utcMs - mark->utcMs > kLongestResumeMinutes * 60000) {
    start(now);
    return;
  }
  last_ = mark->lastMinute;
  lastUtcMs_ = mark->utcMs;
  resumed_ = true;
}

MinuteSpan MinuteTracker::minutesToCheck(const ClockReading& now) const {
  const long long current = minuteNumber(now.local);
  if (!last_ || *last_ - current > kLongestSetBackMinutes) return {current, current, current};
  if (current == *last_) {
    if (!recheck_) return {};
    MinuteSpan again{current, current, current};
    again.oneTimeOnly = true;
    return again;
  }
  if (current < *last_) {
    // Shown again: looked at already, but for what has come since.
    MinuteSpan again{current, current, current};
    again.oneTimeOnly = true;
    return again;
  }
  MinuteSpan span{*last_ + 1, current, *last_ + 1};
  // Real time, not the wall clock: the hour the clocks skip in spring passes in a minute. After
  // a start the program was not looking, however short the time.
  if (resumed_ || now.utcMs - lastUtcMs_ > kLookBackMinutes * 60000) span.missedBefore = current;
  return span;
}

TrackerMark MinuteTracker::markAfter(const ClockReading& now) const {
  const long long current = minuteNumber(now.local);
  TrackerMark m;
  m.lastMinute = !last_ || current > *last_ || *last_ - current > kLongestSetBackMinutes ? current : *last_;
  m.utcMs = now.utcMs;
  return m;
}

void MinuteTracker::checked(const ClockReading& now) {
  const TrackerMark m = markAfter(now);
  last_ = m.lastMinute;
  lastUtcMs_ = m.utcMs;
  recheck_ = false;
  resumed_ = false;
}

std::optional<LocalDateTime> MinuteTracker::lastChecked() const {
  if (!last_) return std::nullopt;
  return fromMinuteNumber(*last_);
}

}  // namespace nw::resident
