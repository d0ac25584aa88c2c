#include "base/Clock.h"

#include <ctime>
#include <utility>

namespace {
std::function<LocalDateTime()>& testClock() {
  static std::function<LocalDateTime()> clock;
  return clock;
}
}  // namespace

LocalDateTime clockNow() {
  if (auto& clock = testClock()) return clock();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  LocalDateTime now;
  now.date = Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  now.hour = tm.tm_hour;
  now.minute = tm.tm_min;
  // A leap second reads as the last second of its minute.
  now.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  return now;
}

Date today() { return clockNow().date; }

void setTestClock(std::function<LocalDateTime()> clock) { testClock() = std::move(clock); }
void clearTestClock() { testClock() = nullptr; }
