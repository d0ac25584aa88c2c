#pragma once
// Readings of the test clock and the minutes of a span, for the scheduler's tests.
#include <vector>

#include "base/Clock.h"
#include "resident/core/MinuteTracker.h"

namespace schedtest {

// A reading on a machine whose zone keeps no daylight saving: real time = wall clock as UTC.
inline ClockReading reading(const LocalDateTime& t) { return {t, utcMsOf(t)}; }

inline std::vector<LocalDateTime> minutesOf(const nw::resident::MinuteSpan& span) {
  std::vector<LocalDateTime> out;
  for (long long n = span.first; n <= span.last; ++n) out.push_back(nw::resident::fromMinuteNumber(n));
  return out;
}

}  // namespace schedtest
