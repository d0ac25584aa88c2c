/*
 * Converts calendar dates to day and minute numbers and back, and reads and writes their ISO text.
 * Date arithmetic goes through daysFromCivil and civilFromDays, so it needs no month lengths or
 * leap-year tests of its own. The conversions check no ranges; parseIso runs isValid before it
 * hands out a date.
 */
#include "base/Dates.h"

#include <cstdio>

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

bool isValid(Date d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= daysInMonth(d.year, d.month);
}

// Howard Hinnant's days-from-civil: counts from 1970-01-01 in the proleptic Gregorian calendar.
long long daysFromCivil(Date d) {
  // January and February count as months 10 and 11 of the year before, so a leap day falls at the
  // year's end and shifts no later month.
  long long y = d.year - (d.month <= 2 ? 1 : 0);
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long mp = (d.month + 9) % 12;
  // Days before month mp, counted from March: April has mp 1, and (153 + 2) / 5 gives March's 31.
  const long long doy = (153 * mp + 2) / 5 + d.day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date civilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes out the leap days before dividing. The era's last day, 146096, gives 145999 / 365 = 399;
  // without the last term it would spill into year 400.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return Date{static_cast<int>(year), month, day};
}

Date addDays(Date d, long long days) { return civilFromDays(daysFromCivil(d) + days); }

long long minuteNumber(Date d, int hour, int minute) { return daysFromCivil(d) * 1440 + hour * 60 + minute; }

long long minuteNumber(const LocalDateTime& t) { return minuteNumber(t.date, t.hour, t.minute); }

LocalDateTime fromMinuteNumber(long long n) {
  // Rounds down where plain division would go towards zero: -1 gives day -1 and rest 1439, which
  // is 23:59 on 1969-12-31.
  long long days = n >= 0 ? n / 1440 : -((-n + 1439) / 1440);
  long long rest = n - days * 1440;
  LocalDateTime t;
  t.date = civilFromDays(days);
  t.hour = static_cast<int>(rest / 60);
  t.minute = static_cast<int>(rest % 60);
  t.second = 0;
  return t;
}

long dateDiffDays(Date from, Date to) {
  return static_cast<long>(daysFromCivil(to) - daysFromCivil(from));
}

namespace {
template <class Ch>
std::optional<Date> parseIso(std::basic_string_view<Ch> t) {
  // The length test comes first and keeps every index below within the text.
  if (t.size() != 10 || t[4] != Ch('-') || t[7] != Ch('-')) return std::nullopt;
  auto digits = [&](std::size_t at, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (t[i] < Ch('0') || t[i] > Ch('9')) return false;
      out = out * 10 + static_cast<int>(t[i] - Ch('0'));
    }
    return true;
  };
  Date d;
  if (!digits(0, 4, d.year) || !digits(5, 2, d.month) || !digits(8, 2, d.day)) return std::nullopt;
  if (!isValid(d)) return std::nullopt;
  return d;
}
}  // namespace

std::optional<Date> parseIsoDate(std::wstring_view text) { return parseIso(text); }
std::optional<Date> parseIsoDate(std::string_view text) { return parseIso(text); }

std::wstring formatIsoDate(Date d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}
