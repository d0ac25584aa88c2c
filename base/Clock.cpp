#include "base/Clock.h"

#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/time.h>
#include <ctime>
#endif

namespace {
std::function<ClockReading()>& testClock() {
  static std::function<ClockReading()> clock;
  return clock;
}

#ifdef _WIN32
// 100 ns intervals from 1601-01-01 to 1970-01-01.
constexpr long long kFileTimeAt1970 = 116444736000000000LL;
#endif
}  // namespace

long long utcMsOf(const LocalDateTime& t) {
  return ((daysFromCivil(t.date) * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL;
}

ClockReading clockRead() {
  if (auto& clock = testClock()) return clock();
  ClockReading r;
#ifdef _WIN32
  // One reading of the system time, turned into the zone's time by the zone's own rules, so
  // the two halves never straddle a second.
  FILETIME utc{};
  GetSystemTimeAsFileTime(&utc);
  const long long ticks = (static_cast<long long>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
  r.utcMs = (ticks - kFileTimeAt1970) / 10000;
  SYSTEMTIME su{}, sl{};
  if (!FileTimeToSystemTime(&utc, &su) || !SystemTimeToTzSpecificLocalTime(nullptr, &su, &sl))
    GetLocalTime(&sl);
  r.local.date = Date{sl.wYear, sl.wMonth, sl.wDay};
  r.local.hour = sl.wHour;
  r.local.minute = sl.wMinute;
  r.local.second = sl.wSecond;
#else
  timeval tv{};
  gettimeofday(&tv, nullptr);
  r.utcMs = static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
  const std::time_t t = tv.tv_sec;
  std::tm tm{};
  localtime_r(&t, &tm);
  r.local.date = Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  r.local.hour = tm.tm_hour;
  r.local.minute = tm.tm_min;
  r.local.second = tm.tm_sec;
#endif
  // A leap second reads as the last second of its minute.
  if (r.local.second > 59) r.local.second = 59;
  return r;
}

LocalDateTime clockNow() { return clockRead().local; }

Date today() { return clockNow().date; }

void setTestClock(std::function<LocalDateTime()> clock) {
  if (!clock) {
    testClock() = nullptr;
    return;
  }
  testClock() = [clock = std::move(clock)] {
    const LocalDateTime local = clock();
    return ClockReading{local, utcMsOf(local)};
  };
}

void setTestClockReading(std::function<ClockReading()> clock) { testClock() = std::move(clock); }

void clearTestClock() { testClock() = nullptr; }
