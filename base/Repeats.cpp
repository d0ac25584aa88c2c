/*
 * Works out on which days a repeating reminder falls, with no state between calls. nextDueDate
 * turns a minute into the earliest usable day and passes it to nextOccurrence, which tests up to
 * seven days through occursOn for the weekday rules but computes the monthly or yearly day
 * directly. The anchor stays unclamped throughout, so a monthly rule set on the 31st gives 30
 * April and then 31 May.
 */
#include "base/Repeats.h"

#include <algorithm>

namespace {
constexpr Date kLastDate{9999, 12, 31};

int clampedDay(int year, int month, int day) { return std::min(day, daysInMonth(year, month)); }
}  // namespace

const wchar_t* repeatCode(Repeat r) noexcept {
  switch (r) {
    case Repeat::Weekdays: return L"W";
    case Repeat::Weekly: return L"K";
    case Repeat::Monthly: return L"M";
    case Repeat::Yearly: return L"Y";
    case Repeat::None:
    case Repeat::Daily: return nullptr;  // kept in rm_daily, not beside the row
  }
  return nullptr;
}

std::optional<Repeat> repeatFromCode(std::wstring_view code) noexcept {
  // None and Daily have a null code, which must be ruled out before the comparison; an unknown
  // code gives nullopt.
  for (Repeat r : kAllRepeats)
    if (const wchar_t* c = repeatCode(r); c && code == c) return r;
  return std::nullopt;
}

const wchar_t* repeatListText(Repeat r) noexcept {
  switch (r) {
    case Repeat::Daily: return L"Daily";
    case Repeat::Weekdays: return L"Weekdays";
    case Repeat::Weekly: return L"Weekly";
    case Repeat::Monthly: return L"Monthly";
    case Repeat::Yearly: return L"Yearly";
    case Repeat::None: return L"";
  }
  return L"";
}

bool movesDate(Repeat r) noexcept { return repeatCode(r) != nullptr; }

int weekdayOf(Date d) noexcept {
  // 1970-01-01 was a Thursday.
  const long long n = daysFromCivil(d);
  // The remainder is negative before 1970, hence the added 7; for 1969-12-31, n is -1 and (-1 + 7
  // + 4) % 7 gives 3, Wednesday.
  return static_cast<int>(((n % 7) + 7 + 4) % 7);
}

bool occursOn(Repeat r, Date anchor, Date d) noexcept {
  switch (r) {
    case Repeat::None: return d == anchor;
    case Repeat::Daily: return true;
    case Repeat::Weekdays: {
      const int w = weekdayOf(d);
      return w >= 1 && w <= 5;
    }
    case Repeat::Weekly: return weekdayOf(d) == weekdayOf(anchor);
    case Repeat::Monthly: return d.day == clampedDay(d.year, d.month, anchor.day);
    case Repeat::Yearly:
      return d.month == anchor.month && d.day == clampedDay(d.year, d.month, anchor.day);
  }
  return false;
}

std::optional<Date> nextOccurrence(Repeat r, Date anchor, Date from) noexcept {
  Date d = std::max(anchor, from);
  if (kLastDate < d) return std::nullopt;
  switch (r) {
    case Repeat::None:
      if (d == anchor) return d;
      return std::nullopt;
    case Repeat::Daily: return d;
    case Repeat::Weekdays:
    case Repeat::Weekly:
      // Within a week.
      for (int i = 0; i < 7; ++i) {
        const Date c = addDays(d, i);
        if (kLastDate < c) return std::nullopt;
        if (occursOn(r, anchor, c)) return c;
      }
      return std::nullopt;
    case Repeat::Monthly: {
      // This month's day, or next month's.
      int y = d.year, m = d.month;
      // Two passes are enough, since any day of next month is later than d. Anchor day 15 asked
      // from 20 December rolls over to 15 January.
      for (int i = 0; i < 2; ++i) {
        const Date c{y, m, clampedDay(y, m, anchor.day)};
        if (!(c < d)) {
          if (kLastDate < c) return std::nullopt;
          return c;
        }
        if (++m > 12) m = 1, ++y;
      }
      return std::nullopt;
    }
    case Repeat::Yearly: {
      // An anchor of 29 February asked from 1 March 2024 gives 28 February 2025.
      for (int y = d.year; y <= d.year + 1; ++y) {
        const Date c{y, anchor.month, clampedDay(y, anchor.month, anchor.day)};
        if (!(c < d)) {
          if (kLastDate < c) return std::nullopt;
          return c;
        }
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<Date> nextDueDate(Repeat r, Date anchor, Date from, int ofDay, long long notBefore) noexcept {
  // Division truncates towards zero, so this rounds down instead: minute -1 belongs to day -1, not
  // day 0.
  long long firstDay = notBefore / 1440 - (notBefore % 1440 < 0 ? 1 : 0);
  // With notBefore 1500 (day 1, 01:00), an ofDay of 30 moves on to day 2, while 60 still counts on
  // day 1.
  if (firstDay * 1440 + ofDay < notBefore) ++firstDay;  // today's time has gone by
  if (firstDay < -719162 || firstDay > 2932896) return std::nullopt;  // outside years 1..9999
  const Date earliest = civilFromDays(firstDay);
  return nextOccurrence(r, anchor, std::max(from, earliest));
}
