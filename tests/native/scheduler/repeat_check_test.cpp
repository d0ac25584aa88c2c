// Repeating reminders in the minute check and the start-up sweep, day by day on the calendar:
// each fires on the days of its rule and no other, stays active, keeps rm_date on its next day,
// and a file written this way still reads right for a program that knows only reminder_master.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDatabase.h"
#include "base/Clock.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"
#include "store/Repeats.h"

namespace {

using nw::resident::AlertEntry;
using nw::resident::checkMinutes;
using nw::resident::MinuteSpan;
using nwtest::TempDatabase;
using store::Value;

long long repeating(TempDatabase& db, const wchar_t* date, const wchar_t* time, Repeat rule,
                    const wchar_t* anchor, const wchar_t* text = L"repeats") {
  const long long pk = db.insert({Value(date), Value(time), Value(text), Value(L"0"), Value(L"A")});
  store::Connection cn;
  cn.Open(db.connString());
  store::writeRepeatRule(cn, pk, {rule, *parseIsoDate(anchor)});
  return pk;
}

// A whole day's minutes in one check, none of them missed.
MinuteSpan dayOf(Date d) {
  const long long first = daysFromCivil(d) * 1440;
  return {first, first + 1439, first};
}

struct DayCase {
  const char* what;
  Repeat rule;
  const wchar_t* anchor;
  const wchar_t* stored;  // rm_date as saved: its first day
  Date from, to;          // the days walked
  std::vector<const wchar_t*> fires;
};

const DayCase kDayCases[] = {
    {"weekdays across the year end", Repeat::Weekdays, L"2026-12-31", L"2026-12-31", {2026, 12, 30}, {2027, 1, 12},
     {L"2026-12-31", L"2027-01-01", L"2027-01-04", L"2027-01-05", L"2027-01-06", L"2027-01-07", L"2027-01-08",
      L"2027-01-11", L"2027-01-12"}},
    {"weekly across the year end", Repeat::Weekly, L"2026-12-26", L"2026-12-26", {2026, 12, 20}, {2027, 1, 16},
     {L"2026-12-26", L"2027-01-02", L"2027-01-09", L"2027-01-16"}},
    {"monthly on the 31st", Repeat::Monthly, L"2026-12-31", L"2026-12-31", {2026, 12, 1}, {2027, 5, 31},
     {L"2026-12-31", L"2027-01-31", L"2027-02-28", L"2027-03-31", L"2027-04-30", L"2027-05-31"}},
    {"monthly on the 29th through a leap February", Repeat::Monthly, L"2028-01-29", L"2028-01-29", {2028, 1, 1},
     {2028, 3, 31}, {L"2028-01-29", L"2028-02-29", L"2028-03-29"}},
    {"yearly on 29 February", Repeat::Yearly, L"2028-02-29", L"2028-02-29", {2028, 2, 1}, {2029, 3, 31},
     {L"2028-02-29", L"2029-02-28"}},
    {"yearly from a date moved on already", Repeat::Yearly, L"2025-12-31", L"2026-12-31", {2026, 12, 1},
     {2027, 1, 31}, {L"2026-12-31"}},
};

class RepeatDays : public ::testing::TestWithParam<DayCase> {};

TEST_P(RepeatDays, FiresOnTheDaysOfItsRuleAndIsStoredForTheNext) {
  const DayCase& c = GetParam();
  TempDatabase db;
  const long long pk = repeating(db, c.stored, L"0900", c.rule, c.anchor);
  std::vector<std::wstring> fired;
  for (Date d = c.from; !(c.to < d); d = addDays(d, 1)) {
    const auto r = checkMinutes(db.connString(), dayOf(d));
    for (const AlertEntry& e : r.entries) {
      fired.push_back(formatIsoDate(e.date));
      EXPECT_EQ(e.kind, AlertEntry::Kind::Due);
      EXPECT_EQ(e.reminder, pk);
    }
    ASSERT_EQ(db.status(pk), L"A") << toUtf8(formatIsoDate(d));
    // Never left on a day gone by: a program that knows no rules sees its next day.
    EXPECT_FALSE(*parseIsoDate(db.field(pk, L"rm_date")) < addDays(d, 1)) << toUtf8(formatIsoDate(d));
  }
  std::vector<std::wstring> expected(c.fires.begin(), c.fires.end());
  EXPECT_EQ(fired, expected);
}

void PrintTo(const DayCase& c, std::ostream* os) { *os << c.what; }

INSTANTIATE_TEST_SUITE_P(Rules, RepeatDays, ::testing::ValuesIn(kDayCases),
                         [](const ::testing::TestParamInfo<DayCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

class RepeatAtStart : public ::testing::Test {
 protected:
  void SetUp() override {
    setTestClock([this] { return now_; });
  }
  void TearDown() override { clearTestClock(); }
  LocalDateTime now_{{2027, 1, 6}, 10, 0, 0};  // a Wednesday
  TempDatabase db_;
};

TEST_F(RepeatAtStart, MissedWhileOffIsAnnouncedOnceThenDueAgainOnItsNextDay) {
  // Stored for Monday, and the program was not running from Sunday to Wednesday morning.
  const long long pk = repeating(db_, L"2027-01-04", L"0900", Repeat::Weekdays, L"2027-01-04", L"stand-up");
  const long long once = db_.insert({Value(L"2027-01-04"), Value(L"0900"), Value(L"once"), Value(L"0"), Value(L"A")});

  const auto retired = nw::resident::sweepExpiredOneTime(db_.connString());
  ASSERT_EQ(retired.size(), 1u);  // the one-time reminder alone
  EXPECT_EQ(retired[0].rm_text, L"once");
  EXPECT_EQ(db_.status(once), L"D");
  EXPECT_EQ(db_.status(pk), L"A");

  // The first check of the start: announced as missed, for the day it was stored for.
  const long long nowMinute = nw::resident::minuteNumber(now_);
  const auto first = checkMinutes(db_.connString(), MinuteSpan{nowMinute, nowMinute, nowMinute});
  ASSERT_EQ(first.entries.size(), 1u);
  EXPECT_EQ(first.entries[0].kind, AlertEntry::Kind::Missed);
  EXPECT_EQ(first.entries[0].date, (Date{2027, 1, 4}));
  EXPECT_EQ(first.entries[0].text, L"stand-up");
  EXPECT_EQ(db_.field(pk, L"rm_date"), L"2027-01-07");  // today's 09:00 has gone by too
  EXPECT_EQ(db_.status(pk), L"A");

  // Once: the next minutes find nothing until Thursday at nine, when it is due as ever.
  EXPECT_FALSE(checkMinutes(db_.connString(), MinuteSpan{nowMinute + 1, nowMinute + 60, nowMinute + 1}).found);
  const auto thursday = checkMinutes(db_.connString(), dayOf({2027, 1, 7}));
  ASSERT_EQ(thursday.entries.size(), 1u);
  EXPECT_EQ(thursday.entries[0].kind, AlertEntry::Kind::Due);
  EXPECT_EQ(db_.field(pk, L"rm_date"), L"2027-01-08");
}

TEST_F(RepeatAtStart, ARuleMadeDailyOrRetiredByAnotherProgramIsLeftToThatReading) {
  // The row was changed by a program that knows only reminder_master: ticked daily, or set to
  // "D" when it fired there. The rule beside it no longer speaks for it.
  const long long madeDaily = repeating(db_, L"2027-01-04", L"1000", Repeat::Weekly, L"2027-01-04", L"daily now");
  db_.execute(L"update reminder_master set rm_daily = '1' where rm_text = 'daily now'");
  const long long retired = repeating(db_, L"2027-01-06", L"1000", Repeat::Weekly, L"2027-01-06", L"done there");
  db_.execute(L"update reminder_master set rm_status = 'D' where rm_text = 'done there'");
  const long long nowMinute = nw::resident::minuteNumber(now_);
  const auto r = checkMinutes(db_.connString(), MinuteSpan{nowMinute, nowMinute, nowMinute});
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].text, L"daily now");
  EXPECT_EQ(db_.field(madeDaily, L"rm_date"), L"2027-01-04");  // a daily row keeps its date
  EXPECT_EQ(db_.status(retired), L"D");
}

// What the version before reads of a file written by this one, through its own statements:
// the tick's "Select * from reminder_master where rm_status ='A'" with its due rule (daily
// "1", or rm_date today, and rm_time the clock's hour and minute), and the sweep's "dated
// before today". Written out here as that version has them, not through this program's rule.
bool dueForTheVersionBefore(TempDatabase& db, const std::wstring& text, Date today, const wchar_t* hhmm) {
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"Select * from reminder_master where rm_status ='A'", cn, store::adOpenDynamic,
          store::adLockOptimistic, store::adCmdUnspecified);
  for (; !rs.eof(); rs.MoveNext()) {
    if (rs.Fields(L"rm_text").asText() != text) continue;
    const bool daily = rs.Fields(L"rm_daily").asText() == L"1";
    const bool today_ = rs.Fields(L"rm_date").asText() == formatIsoDate(today);
    if ((daily || today_) && rs.Fields(L"rm_time").asText() == hhmm) return true;
  }
  return false;
}

TEST_F(RepeatAtStart, TheVersionBeforeSeesAOneTimeReminderOnTheNextDay) {
  repeating(db_, L"2027-01-06", L"1430", Repeat::Weekly, L"2027-01-06", L"weekly call");
  repeating(db_, L"2027-01-29", L"0800", Repeat::Monthly, L"2026-12-31", L"rent");
  // This version fires the weekly one today; the file then goes to the version before.
  checkMinutes(db_.connString(), dayOf({2027, 1, 6}));
  EXPECT_FALSE(dueForTheVersionBefore(db_, L"weekly call", {2027, 1, 6}, L"1430"));
  EXPECT_TRUE(dueForTheVersionBefore(db_, L"weekly call", {2027, 1, 13}, L"1430"));
  EXPECT_FALSE(dueForTheVersionBefore(db_, L"rent", {2027, 1, 31}, L"0800"));
  EXPECT_TRUE(dueForTheVersionBefore(db_, L"rent", {2027, 1, 29}, L"0800"));
  // Its list reads the rows as it always did: one-time, dated, active.
  store::Connection cn;
  cn.Open(db_.connString());
  store::Recordset rs;
  rs.Open(L"Select * from reminder_master order by rm_date desc", cn, store::adOpenStatic, store::adLockReadOnly,
          store::adCmdUnspecified);
  ASSERT_EQ(rs.RecordCount(), 2);
  EXPECT_EQ(rs.Fields(L"rm_text").asText(), L"rent");
  EXPECT_EQ(rs.Fields(L"rm_daily").asText(), L"0");
  rs.MoveNext();
  EXPECT_EQ(rs.Fields(L"rm_date").asText(), L"2027-01-13");
  EXPECT_EQ(rs.Fields(L"rm_status").asText(), L"A");
}

}  // namespace
