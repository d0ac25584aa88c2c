#pragma once
// The one clock of the program. Tests set their own; everything else reads the system's.
#include <functional>

#include "base/Dates.h"

// One reading of the clock: the wall-clock time of the user's zone, and beside it the real
// time (milliseconds since 1970-01-01 00:00 UTC), which runs on through daylight-saving
// changes and tells how much time really passed between two readings.
struct ClockReading {
  LocalDateTime local;
  long long utcMs = 0;
};

ClockReading clockRead();
LocalDateTime clockNow();  // clockRead().local
Date today();

// A test clock that gives the local time alone: its real time is that local time read as UTC
// (with no milliseconds), as on a machine whose zone keeps no daylight saving.
void setTestClock(std::function<LocalDateTime()> clock);
// A test clock that gives both, for walks through daylight-saving nights and clock changes.
void setTestClockReading(std::function<ClockReading()> clock);
void clearTestClock();

// Milliseconds since 1970 UTC of a wall-clock time read as UTC: what setTestClock's readings
// carry as their real time.
long long utcMsOf(const LocalDateTime& t);
