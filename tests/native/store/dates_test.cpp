// Calendar dates: the day difference the due rule and the sweep compare with, and the stored text.
#include <gtest/gtest.h>

#include "base/Clock.h"
#include "base/Dates.h"

namespace {

// Checks the calendar arithmetic, the minute count and the date text, mostly by running tables of
// inputs and expected results through one loop per table. The day difference is tested against
// fixed answers first, and the walk through the calendar then uses it to check day-by-day
// addition. Minute numbers and ISO text are also converted back, so the two directions must agree.
// The last test replaces the clock that the date and time readers share, and puts the real one
// back before it ends.
struct DiffCase {
  Date from, to;
  // Signed, to minus from: 2024-03-01 to 2024-02-01 gives -29, the length of that February.
  long days;
};

TEST(DateDiffDays, CountsMidnightsAcrossMonthsYearsAndLeapDays) {
  const DiffCase cases[] = {
      {{2024, 3, 15}, {2024, 3, 15}, 0},
      {{2024, 1, 31}, {2024, 2, 1}, 1},     // month end
      {{2024, 2, 1}, {2024, 1, 31}, -1},
      {{2023, 12, 31}, {2024, 1, 1}, 1},    // year end
      {{2024, 1, 1}, {2023, 12, 31}, -1},
      {{2024, 2, 28}, {2024, 3, 1}, 2},     // across a leap day
      {{2023, 2, 28}, {2023, 3, 1}, 1},     // no leap day
      {{2100, 2, 28}, {2100, 3, 1}, 1},     // centuries are not leap years ...
      {{2000, 2, 28}, {2000, 3, 1}, 2},     // ... unless divisible by 400
      {{2024, 2, 29}, {2025, 2, 28}, 365},
      {{1970, 1, 1}, {2024, 1, 1}, 19723},
      {{1969, 12, 31}, {1970, 1, 1}, 1},
      {{2024, 3, 1}, {2024, 2, 1}, -29},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dateDiffDays(c.from, c.to), c.days)
        << formatIsoDate(c.from).c_str() << " -> " << formatIsoDate(c.to).c_str();
  }
}

TEST(AddDays, WalksBackAndForthThroughTheCalendar) {
  const Date start{1999, 12, 25};
  Date d = start;
  // The walk ends on 2010-12-07 and crosses the leap days of 2000, 2004 and 2008.
  for (int i = 1; i <= 4000; ++i) {
    const Date next = addDays(d, 1);
    ASSERT_TRUE(isValid(next));
    ASSERT_TRUE(d < next);
    // Measured from the fixed start, not from the day before, so a skipped or repeated day shows
    // up at the step where it happens.
    ASSERT_EQ(dateDiffDays(start, next), i);
    d = next;
  }
  // One jump must undo the 4000 single steps, which also tests a negative count across year ends.
  EXPECT_EQ(addDays(d, -4000), start);
  EXPECT_EQ(addDays(Date{2024, 2, 28}, 1), (Date{2024, 2, 29}));
  EXPECT_EQ(addDays(Date{2023, 2, 28}, 1), (Date{2023, 3, 1}));
}

struct MinuteCase {
  LocalDateTime at;
  long long number;
};

// Days since 1970 times 1440 plus the minute of the day: 12:30 on 2024-02-29 is day 19782 and
// minute 750. Going back from -1 must round down to day -1, minute 1439; rounding towards zero
// would land on 1970-01-01.
TEST(MinuteNumber, CountsMinutesFrom1970AndBackWithoutSeconds) {
  const MinuteCase cases[] = {
      {{{1970, 1, 1}, 0, 0, 0}, 0},
      {{{1970, 1, 1}, 0, 1, 0}, 1},
      {{{1970, 1, 1}, 23, 59, 0}, 1439},          // the last minute of a day ...
      {{{1970, 1, 2}, 0, 0, 0}, 1440},            // ... and the first of the next
      {{{1969, 12, 31}, 23, 59, 0}, -1},          // before 1970
      {{{1969, 12, 31}, 0, 0, 0}, -1440},
      {{{2024, 2, 29}, 12, 30, 0}, 19782LL * 1440 + 750},  // a leap day
      {{{2024, 3, 1}, 0, 0, 0}, 19783LL * 1440},
      {{{1, 1, 1}, 0, 0, 0}, -719162LL * 1440},   // the earliest date the program reads
  };
  for (const auto& c : cases) {
    const std::wstring at = formatIsoDate(c.at.date) + L" " + std::to_wstring(c.at.hour) + L":" +
                            std::to_wstring(c.at.minute);
    EXPECT_EQ(minuteNumber(c.at), c.number) << at.c_str();
    EXPECT_EQ(minuteNumber(c.at.date, c.at.hour, c.at.minute), c.number) << at.c_str();
    EXPECT_EQ(fromMinuteNumber(c.number), c.at) << at.c_str();
    LocalDateTime withSeconds = c.at;
    // 59 is the largest second, so rounding to the nearest minute instead of dropping seconds
    // would fail here.
    withSeconds.second = 59;
    EXPECT_EQ(minuteNumber(withSeconds), c.number) << at.c_str() << ", seconds are not counted";
  }
}

TEST(ParseIsoDate, AcceptsOnlyValidYyyyMmDd) {
  struct Case {
    const wchar_t* text;
    // nullopt marks a text that must be refused, so one comparison covers both outcomes.
    std::optional<Date> date;
  };
  const Case cases[] = {
      {L"2024-02-29", Date{2024, 2, 29}},
      {L"0001-01-01", Date{1, 1, 1}},
      {L"9999-12-31", Date{9999, 12, 31}},
      {L"2023-02-29", std::nullopt},  // not a leap year
      {L"2024-13-01", std::nullopt},
      {L"2024-00-10", std::nullopt},
      {L"2024-04-31", std::nullopt},
      {L"0000-01-01", std::nullopt},
      {L"2024-1-05", std::nullopt},
      {L"2024/01/05", std::nullopt},
      {L" 2024-01-05", std::nullopt},
      {L"2024-01-05 ", std::nullopt},
      {L"2024-01-05T00:00", std::nullopt},
      {L"05-01-2024", std::nullopt},
      {L"", std::nullopt},
      {L"2024-0a-05", std::nullopt},
      {L"\uff12024-01-05", std::nullopt},  // a fullwidth digit is not a digit here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseIsoDate(std::wstring_view(c.text)), c.date) << c.text;
  }
}

TEST(FormatIsoDate, PadsToFixedWidthAndRoundTrips) {
  EXPECT_EQ(formatIsoDate({2024, 3, 5}), L"2024-03-05");
  EXPECT_EQ(formatIsoDate({33, 11, 9}), L"0033-11-09");
  const Date d{2031, 12, 31};
  // Parsing demands the full ten characters, so it relies on the zero padding checked above.
  EXPECT_EQ(parseIsoDate(formatIsoDate(d)), d);
}

TEST(TestClock, SetAndClear) {
  setTestClock([] { return LocalDateTime{{2030, 6, 1}, 9, 5, 30}; });
  EXPECT_EQ(today(), (Date{2030, 6, 1}));
  EXPECT_EQ(clockNow().minute, 5);
  // The checks above are EXPECT, which carries on after a failure, so the real clock is restored
  // even then.
  clearTestClock();
  const LocalDateTime real = clockNow();
  EXPECT_TRUE(isValid(real.date));
  EXPECT_NE(real.date, (Date{2030, 6, 1}));
  EXPECT_GE(real.hour, 0);
  EXPECT_LE(real.hour, 23);
}

}  // namespace
