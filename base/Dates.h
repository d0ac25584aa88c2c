#pragma once
// Calendar dates without a time zone or a locale: the stored date text is YYYY-MM-DD.
#include <optional>
#include <string>
#include <string_view>

struct Date {
  int year = 1970, month = 1, day = 1;
  friend bool operator==(const Date&, const Date&) = default;
  friend bool operator<(const Date& a, const Date& b) {
    if (a.year != b.year) return a.year < b.year;
    if (a.month != b.month) return a.month < b.month;
    return a.day < b.day;
  }
};

struct LocalDateTime {
  Date date;
  int hour = 0, minute = 0, second = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
// Years 1 to 9999, months 1 to 12, days within the month.
bool isValid(Date d);
// Days since 1970-01-01 (negative before), proleptic Gregorian calendar.
long long daysFromCivil(Date d);
Date civilFromDays(long long days);
Date addDays(Date d, long long days);
// The minute number of a wall-clock minute: days since 1970-01-01 times 1440, plus the minute
// of the day (negative before 1970). The seconds are not counted. The one way the program turns
// a date and a time of day into a minute it can compare and count with.
long long minuteNumber(Date d, int hour, int minute);
long long minuteNumber(const LocalDateTime& t);
// The minute that minuteNumber numbers n, with no seconds.
LocalDateTime fromMinuteNumber(long long n);
// Signed number of midnights from `from` to `to`: negative when `to` lies before `from`.
long dateDiffDays(Date from, Date to);
// Exactly "YYYY-MM-DD" with a valid date; anything else (spaces, other separators, 2023-02-29)
// gives nullopt.
std::optional<Date> parseIsoDate(std::wstring_view text);
std::optional<Date> parseIsoDate(std::string_view text);
std::wstring formatIsoDate(Date d);
