// The due rule over single rows, hostile ones included.
#include <gtest/gtest.h>

#include "resident/core/DueRule.h"

namespace {

using nw::resident::isDue;
using nw::resident::ReminderRowView;
using store::Value;

// Owns the four values of one row, so that a table entry can be written as plain values while the
// rule reads them through pointers. Tests fill it by position: date, time, daily, status.
struct Fields {
  Value date, time, daily, status;
  // The view points into this object and copies nothing here, so the Fields must outlive it. The
  // pointers go in the same order as the members; swapping two would still compile, as all four
  // have one type.
  ReminderRowView view() const { return {&date, &time, &daily, &status}; }
};

// One row, the minute it is checked at and the expected answer; `what` is printed when the answer
// differs.
struct DueCase {
  const char* what;
  Fields row;
  LocalDateTime minute;
  bool due;
};

// The dates in the table are chosen around this day: 2025-03-15 is tomorrow, 2025-03-13 yesterday.
// Moving it means moving them too.
const Date kToday{2025, 3, 14};
// Seconds are zero, so a case stands for a whole minute; pass `d` to check a minute of another
// day.
LocalDateTime at(int h, int m, Date d = kToday) { return {d, h, m, 0}; }

TEST(DueRule, Table) {
  // Each row that is not due should fail for one reason only. The malformed times are daily, so
  // the date cannot be what rejects them, and several are checked at the minute a lenient reader
  // would take them for: '905' at 9:05, '2400' at 0:00. Odd daily flags carry 2025-03-01, which is
  // not today, so such a row would be due only if its flag counted as daily.
  const DueCase cases[] = {
      {"one-time today at its minute", {Value(L"2025-03-14"), Value(L"0905"), Value(L"0"), Value(L"A")}, at(9, 5), true},
      {"one-time, one minute later", {Value(L"2025-03-14"), Value(L"0905"), Value(L"0"), Value(L"A")}, at(9, 6), false},
      {"0905 is not 21:05", {Value(L"2025-03-14"), Value(L"0905"), Value(L"0"), Value(L"A")}, at(21, 5), false},
      {"0000 at midnight", {Value(L"2025-03-14"), Value(L"0000"), Value(L"0"), Value(L"A")}, at(0, 0), true},
      {"2359", {Value(L"2025-03-14"), Value(L"2359"), Value(L"0"), Value(L"A")}, at(23, 59), true},
      {"one-time tomorrow", {Value(L"2025-03-15"), Value(L"0905"), Value(L"0"), Value(L"A")}, at(9, 5), false},
      {"one-time yesterday", {Value(L"2025-03-13"), Value(L"0905"), Value(L"0"), Value(L"A")}, at(9, 5), false},
      {"daily dated next week", {Value(L"2025-03-21"), Value(L"0905"), Value(L"1"), Value(L"A")}, at(9, 5), true},
      {"daily dated last year", {Value(L"2024-01-01"), Value(L"0905"), Value(L"1"), Value(L"A")}, at(9, 5), true},
      {"daily, wrong minute", {Value(L"2024-01-01"), Value(L"0905"), Value(L"1"), Value(L"A")}, at(9, 4), false},
      {"disabled", {Value(L"2025-03-14"), Value(L"0905"), Value(L"0"), Value(L"D")}, at(9, 5), false},
      {"disabled daily", {Value(L""), Value(L"0905"), Value(L"1"), Value(L"D")}, at(9, 5), false},
      {"status in lower case", {Value(L"2025-03-14"), Value(L"0905"), Value(L"0"), Value(L"a")}, at(9, 5), false},
      {"no date, daily", {Value(), Value(L"1230"), Value(L"1"), Value(L"A")}, at(12, 30), true},
      {"no date, one-time", {Value(), Value(L"1230"), Value(L"0"), Value(L"A")}, at(12, 30), false},
      {"empty date, one-time", {Value(L""), Value(L"1230"), Value(L"0"), Value(L"A")}, at(12, 30), false},
      {"daily flag other than 1", {Value(L"2025-03-01"), Value(L"1230"), Value(L"2"), Value(L"A")}, at(12, 30), false},
      {"daily flag ' 1'", {Value(L"2025-03-01"), Value(L"1230"), Value(L" 1"), Value(L"A")}, at(12, 30), false},
      {"NULL daily counts as one-time", {Value(L"2025-03-14"), Value(L"1230"), Value(), Value(L"A")}, at(12, 30), true},
      {"integer daily 1", {Value(L"2025-03-01"), Value(L"1230"), Value(1), Value(L"A")}, at(12, 30), true},
      {"date that is not a date", {Value(L"14/03/2025"), Value(L"1230"), Value(L"0"), Value(L"A")}, at(12, 30), false},
      {"impossible date", {Value(L"2025-02-30"), Value(L"1230"), Value(L"0"), Value(L"A")}, at(12, 30), false},
      {"time 'ab'", {Value(L"2025-03-14"), Value(L"ab"), Value(L"1"), Value(L"A")}, at(0, 0), false},
      {"time '9'", {Value(L"2025-03-14"), Value(L"9"), Value(L"1"), Value(L"A")}, at(9, 0), false},
      {"time '905'", {Value(L"2025-03-14"), Value(L"905"), Value(L"1"), Value(L"A")}, at(9, 5), false},
      {"time '2400'", {Value(L"2025-03-14"), Value(L"2400"), Value(L"1"), Value(L"A")}, at(0, 0), false},
      {"time ''", {Value(L"2025-03-14"), Value(L""), Value(L"1"), Value(L"A")}, at(0, 0), false},
      {"time '09:05'", {Value(L"2025-03-14"), Value(L"09:05"), Value(L"1"), Value(L"A")}, at(9, 5), false},
      {"time ' 905'", {Value(L"2025-03-14"), Value(L" 905"), Value(L"1"), Value(L"A")}, at(9, 5), false},
      {"time as integer", {Value(L"2025-03-14"), Value(1230), Value(L"1"), Value(L"A")}, at(12, 30), false},
      {"NULL time", {Value(L"2025-03-14"), Value(), Value(L"1"), Value(L"A")}, at(0, 0), false},
      {"NULL status", {Value(L"2025-03-14"), Value(L"0000"), Value(L"1"), Value()}, at(0, 0), false},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure.
  for (const auto& c : cases) {
    EXPECT_EQ(isDue(c.row.view(), c.minute), c.due) << c.what;
  }
}

// Here the pointers themselves are null, unlike the table's NULL rows, where a pointer leads to an
// empty Value.
TEST(DueRule, MissingFieldsAreNotDue) {
  const Value time(L"0905"), status(L"A"), daily(L"1");
  ReminderRowView none;
  EXPECT_FALSE(isDue(none, at(9, 5)));
  // Time and status match, but with neither a date nor a daily flag nothing ties the row to this
  // day.
  ReminderRowView noDaily{nullptr, &time, nullptr, &status};
  EXPECT_FALSE(isDue(noDaily, at(9, 5)));
  // Differs from the view before only in the daily flag, which is enough: a daily row needs no
  // date.
  ReminderRowView dailyOnly{nullptr, &time, &daily, &status};
  EXPECT_TRUE(isDue(dailyOnly, at(9, 5)));
}

TEST(DueRule, OneTimeFollowsTheMinutesOwnDate) {
  // Checked just after midnight for the minute before it: yesterday's 23:59 is still due.
  Fields f{Value(L"2025-03-13"), Value(L"2359"), Value(L"0"), Value(L"A")};
  EXPECT_TRUE(isDue(f.view(), at(23, 59, Date{2025, 3, 13})));
  // Same row and clock time, one day on: only the date in the minute passed in differs, so a
  // one-time row does not come due again.
  EXPECT_FALSE(isDue(f.view(), at(23, 59, Date{2025, 3, 14})));
}

}  // namespace
