#include "resident/core/MinuteTracker.h"

namespace nw::resident {

long long minuteNumber(const LocalDateTime& t) {
  return daysFromCivil(t.date) * 1440 + t.hour * 60 + t.minute;
}

LocalDateTime fromMinuteNumber(long long n) {
  long long days = n >= 0 ? n / 1440 : -((-n + 1439) / 1440);
  long long rest = n - days * 1440;
  LocalDateTime t;
  t.date = civilFromDays(days);
  t.hour = static_cast<int>(rest / 60);
  t.minute = static_cast<int>(rest % 60);
  t.second = 0;
  return t;
}

void MinuteTracker::start(const LocalDateTime& now) { last_ = minuteNumber(now) - 1; }

std::vector<LocalDateTime> MinuteTracker::minutesToCheck(const LocalDateTime& now) const {
  const long long current = minuteNumber(now);
  std::vector<LocalDateTime> out;
  if (last_ && current == *last_) return out;
  long long first = current;
  if (last_ && current > *last_ && current - *last_ <= kMaxCatchUp) first = *last_ + 1;
  out.reserve(static_cast<std::size_t>(current - first + 1));
  for (long long m = first; m <= current; ++m) out.push_back(fromMinuteNumber(m));
  return out;
}

void MinuteTracker::checked(const LocalDateTime& now) { last_ = minuteNumber(now); }

std::optional<LocalDateTime> MinuteTracker::lastChecked() const {
  if (!last_) return std::nullopt;
  return fromMinuteNumber(*last_);
}

}  // namespace nw::resident
