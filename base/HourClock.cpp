#include "base/HourClock.h"

#include <atomic>

namespace {
// Read by the minute check and the windows alike; written once at the start (and by tests).
std::atomic<HourClock> g_clock{HourClock::twelveHour};
}  // namespace

HourClock hourClock() noexcept { return g_clock.load(std::memory_order_relaxed); }
void setHourClock(HourClock clock) noexcept { g_clock.store(clock, std::memory_order_relaxed); }
