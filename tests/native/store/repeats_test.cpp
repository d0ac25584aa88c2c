// The repeat rules on the calendar, and the table that keeps them beside the reminders.
#include <gtest/gtest.h>

#include "base/Repeats.h"
#include "store/Repeats.h"
#include "tests/native/store/TempDatabase.h"

namespace {

struct NextCase {
  Repeat rule;
  Date anchor, from, expected;
};

std::string nameOf(const NextCase& c) {
  return (c.rule == Repeat::None ? std::string("None") : toUtf8(std::wstring(repeatListText(c.rule)))) + " anchor " +
         toUtf8(formatIsoDate(c.anchor)) + " from " + toUtf8(formatIsoDate(c.from));
}

TEST(NextOccurrence, EachRuleAcrossMonthEndsLeapDaysAndTheYearEnd) {
  // 2026-12-26 is a Saturday, 2027-01-01 a Friday, 2028-02-29 a Tuesday.
  const NextCase cases[] = {
      // From the anchor itself: the anchor, for the rules it falls on.
      {Repeat::Daily, {2026, 12, 26}, {2026, 12, 26}, {2026, 12, 26}},
      {Repeat::Weekly, {2026, 12, 26}, {2026, 12, 26}, {2026, 12, 26}},
      {Repeat::Monthly, {2026, 12, 26}, {2026, 12, 26}, {2026, 12, 26}},
      {Repeat::Yearly, {2026, 12, 26}, {2026, 12, 26}, {2026, 12, 26}},
      // A Saturday anchor for weekdays: the Monday after.
      {Repeat::Weekdays, {2026, 12, 26}, {2026, 12, 26}, {2026, 12, 28}},
      // Before the anchor: never earlier than the anchor.
      {Repeat::Weekly, {2026, 12, 26}, {2026, 12, 1}, {2026, 12, 26}},
      {Repeat::Monthly, {2026, 12, 26}, {2026, 11, 1}, {2026, 12, 26}},
      // The day after a firing.
      {Repeat::Daily, {2026, 12, 26}, {2027, 1, 1}, {2027, 1, 1}},
      {Repeat::Weekdays, {2026, 12, 28}, {2027, 1, 2}, {2027, 1, 4}},   // Sat -> Mon
      {Repeat::Weekdays, {2026, 12, 28}, {2026, 12, 31}, {2026, 12, 31}},  // Thu stays
      {Repeat::Weekly, {2026, 12, 26}, {2026, 12, 27}, {2027, 1, 2}},   // across the year end
      {Repeat::Monthly, {2026, 12, 26}, {2026, 12, 27}, {2027, 1, 26}},
      {Repeat::Yearly, {2026, 12, 26}, {2026, 12, 27}, {2027, 12, 26}},
      // The 31st: the last day of shorter months, and the 31st again after them.
      {Repeat::Monthly, {2027, 1, 31}, {2027, 2, 1}, {2027, 2, 28}},
      {Repeat::Monthly, {2027, 1, 31}, {2028, 2, 1}, {2028, 2, 29}},
      {Repeat::Monthly, {2027, 1, 31}, {2027, 3, 1}, {2027, 3, 31}},
      {Repeat::Monthly, {2027, 1, 31}, {2027, 4, 1}, {2027, 4, 30}},
      {Repeat::Monthly, {2027, 1, 30}, {2027, 2, 1}, {2027, 2, 28}},
      {Repeat::Monthly, {2027, 1, 29}, {2028, 2, 1}, {2028, 2, 29}},
      // 29 February: the 28th in other years, the 29th in leap years.
      {Repeat::Yearly, {2028, 2, 29}, {2028, 3, 1}, {2029, 2, 28}},
      {Repeat::Yearly, {2028, 2, 29}, {2031, 3, 1}, {2032, 2, 29}},
      {Repeat::Yearly, {2028, 2, 29}, {2099, 3, 1}, {2100, 2, 28}},  // no 29th in 2100
      {Repeat::Weekly, {2028, 2, 29}, {2028, 3, 1}, {2028, 3, 7}},
      // Once: its own day alone.
      {Repeat::None, {2026, 12, 26}, {2026, 12, 20}, {2026, 12, 26}},
  };
  for (const NextCase& c : cases) {
    const std::optional<Date> got = nextOccurrence(c.rule, c.anchor, c.from);
    ASSERT_TRUE(got.has_value()) << nameOf(c);
    EXPECT_EQ(formatIsoDate(*got), formatIsoDate(c.expected)) << nameOf(c);
    EXPECT_TRUE(occursOn(c.rule, c.anchor, c.expected)) << nameOf(c);
  }
}

TEST(NextOccurrence, EndsWhereTheCalendarDoes) {
  EXPECT_FALSE(nextOccurrence(Repeat::None, {2026, 12, 26}, {2026, 12, 27}));
  EXPECT_FALSE(nextOccurrence(Repeat::Yearly, {2026, 12, 30}, {9999, 12, 31}));
  EXPECT_FALSE(nextOccurrence(Repeat::Monthly, {2026, 12, 30}, {9999, 12, 31}));
  EXPECT_FALSE(nextOccurrence(Repeat::Weekly, {2026, 12, 30}, {9999, 12, 30}));
  EXPECT_EQ(nextOccurrence(Repeat::Daily, {2026, 12, 30}, {9999, 12, 31}), (Date{9999, 12, 31}));
}

TEST(OccursOn, WeekdaysAreMondayToFriday) {
  // 2027-01-04 is a Monday.
  const bool expected[7] = {true, true, true, true, true, false, false};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(occursOn(Repeat::Weekdays, {2027, 1, 4}, addDays({2027, 1, 4}, i)), expected[i]) << i;
  EXPECT_EQ(weekdayOf({2027, 1, 4}), 1);
  EXPECT_EQ(weekdayOf({1969, 12, 28}), 0);  // a Sunday before 1970
}

TEST(RepeatCodes, EveryStoredRuleReadsBackAndOthersAreNotStored) {
  for (Repeat r : kAllRepeats) {
    if (const wchar_t* code = repeatCode(r)) {
      EXPECT_EQ(repeatFromCode(code), r);
      EXPECT_TRUE(movesDate(r));
    } else {
      EXPECT_FALSE(movesDate(r));
    }
  }
  EXPECT_FALSE(repeatFromCode(L"D"));
  EXPECT_FALSE(repeatFromCode(L""));
  EXPECT_FALSE(repeatFromCode(L"w"));
}

class RepeatTable : public ::testing::Test {
 protected:
  nwtest::TempDatabase db;
};

TEST_F(RepeatTable, AFileWithoutTheTableHasNoRulesAndIsNotChangedByReading) {
  store::Connection cn;
  cn.Open(db.connString());
  EXPECT_TRUE(store::readRepeatRules(cn).empty());
  EXPECT_FALSE(store::readRepeatRule(cn, 1));
  store::forgetRepeatRule(cn, 1);
  EXPECT_FALSE(store::hasTable(cn, store::kRepeatTable));
}

TEST_F(RepeatTable, RulesAreWrittenReplacedAndForgotten) {
  store::Connection cn;
  cn.Open(db.connString());
  store::writeRepeatRule(cn, 7, {Repeat::Monthly, {2027, 1, 31}});
  store::writeRepeatRule(cn, 9, {Repeat::Weekdays, {2027, 1, 4}});
  EXPECT_EQ(store::readRepeatRule(cn, 7), (store::RepeatRule{Repeat::Monthly, {2027, 1, 31}}));
  store::writeRepeatRule(cn, 7, {Repeat::Yearly, {2028, 2, 29}});
  auto rules = store::readRepeatRules(cn);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[7], (store::RepeatRule{Repeat::Yearly, {2028, 2, 29}}));
  EXPECT_EQ(rules[9], (store::RepeatRule{Repeat::Weekdays, {2027, 1, 4}}));
  // Daily and once keep nothing beside the row.
  store::writeRepeatRule(cn, 9, {Repeat::Daily, {2027, 1, 4}});
  store::forgetRepeatRule(cn, 7);
  EXPECT_TRUE(store::readRepeatRules(cn).empty());
}

TEST_F(RepeatTable, ARuleWrittenInARolledBackTransactionLeavesNoTable) {
  {
    store::Connection cn;
    cn.Open(db.connString());
    cn.BeginTrans();
    store::writeRepeatRule(cn, 7, {Repeat::Weekly, {2027, 1, 4}});
    // Gone without a commit, as a killed program would be.
  }
  store::Connection cn;
  cn.Open(db.connString());
  EXPECT_FALSE(store::hasTable(cn, store::kRepeatTable));
}

TEST_F(RepeatTable, DamagedRowsAreLeftOut) {
  store::Connection cn;
  cn.Open(db.connString());
  store::writeRepeatRule(cn, 7, {Repeat::Weekly, {2027, 1, 4}});
  cn.Execute(L"insert into reminder_repeat values (8, 'Q', '2027-01-04')");
  cn.Execute(L"insert into reminder_repeat values (9, 'K', '4 Jan 2027')");
  cn.Execute(L"insert into reminder_repeat values (10, null, null)");
  const auto rules = store::readRepeatRules(cn);
  EXPECT_EQ(rules.size(), 1u);
  EXPECT_TRUE(rules.count(7));
  EXPECT_FALSE(store::readRepeatRule(cn, 8));
}

}  // namespace

namespace {

long long minuteOf(Date d, int hour, int minute) { return daysFromCivil(d) * 1440 + hour * 60 + minute; }

TEST(NextDueDate, TheDayWhoseTimeIsStillToCome) {
  const int nineThirty = 9 * 60 + 30;
  const Date sat{2026, 12, 26}, mon{2026, 12, 28};
  struct Case {
    Repeat rule;
    Date anchor, from;
    long long notBefore;
    Date expected;
  } cases[] = {
      // Saved on its own day before its time, at its minute, and after it.
      {Repeat::Weekly, sat, sat, minuteOf(sat, 9, 0), sat},
      {Repeat::Weekly, sat, sat, minuteOf(sat, 9, 30), sat},
      {Repeat::Weekly, sat, sat, minuteOf(sat, 9, 31), {2027, 1, 2}},
      // Fired on a Friday: the Monday after.
      {Repeat::Weekdays, mon, {2027, 1, 1}, minuteOf({2027, 1, 1}, 9, 31), {2027, 1, 4}},
      // A date chosen in the future is kept whatever the time now.
      {Repeat::Monthly, {2027, 1, 31}, {2027, 1, 31}, minuteOf(sat, 23, 59), {2027, 1, 31}},
      // Late in the evening of the 28th: February's day has gone, March's is the 31st.
      {Repeat::Monthly, {2027, 1, 31}, {2027, 2, 28}, minuteOf({2027, 2, 28}, 22, 0), {2027, 3, 31}},
  };
  for (const Case& c : cases) {
    const auto got = nextDueDate(c.rule, c.anchor, c.from, nineThirty, c.notBefore);
    ASSERT_TRUE(got) << toUtf8(formatIsoDate(c.expected));
    EXPECT_EQ(formatIsoDate(*got), formatIsoDate(c.expected));
  }
}

}  // namespace
