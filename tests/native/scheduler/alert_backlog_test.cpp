// The backlog of what the alert shows until OK: recorded with the retirements, read back at
// the next start, let go by OK, and harmless to a file made before it and to a program that
// knows only the reminder table.
#include <gtest/gtest.h>

#include "TempDatabase.h"
#include "base/Clock.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteCheck.h"

namespace {

using nw::resident::AlertEntry;
using nw::resident::acknowledgeBacklog;
using nw::resident::checkMinutes;
using nw::resident::readBacklog;
using nwtest::Row;
using nwtest::TempDatabase;
using store::Value;

const Date kToday{2025, 6, 10};
constexpr auto Due = AlertEntry::Kind::Due;
constexpr auto Missed = AlertEntry::Kind::Missed;

Row oneTime(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"0"), Value(L"A")};
}
Row daily(const wchar_t* time, const wchar_t* text) {
  return {Value(L"2025-01-01"), Value(time), Value(text), Value(L"1"), Value(L"A")};
}

// What an entry says, without its id.
struct Said {
  AlertEntry::Kind kind;
  Date date;
  std::wstring time, text;
  friend bool operator==(const Said&, const Said&) = default;
};
std::vector<Said> said(const std::vector<AlertEntry>& entries) {
  std::vector<Said> out;
  for (const AlertEntry& e : entries) out.push_back({e.kind, e.date, e.rm_time.asText(), e.text});
  return out;
}
void PrintTo(const Said& s, std::ostream* os) {
  *os << (s.kind == Missed ? "Missed " : "Due ") << toUtf8(formatIsoDate(s.date)) << " " << toUtf8(s.time)
      << " " << toUtf8(s.text);
}

class Backlog : public ::testing::Test {
 protected:
  void SetUp() override { setTestClock([this] { return now_; }); }
  void TearDown() override { clearTestClock(); }
  LocalDateTime now_{kToday, 8, 0, 0};
  TempDatabase db_;
};

TEST_F(Backlog, AFileMadeBeforeItHasNoBacklogAndKeepsItsTablesUntilSomethingFalls) {
  EXPECT_TRUE(readBacklog(db_.connString()).empty());
  acknowledgeBacklog(db_.connString(), 10);  // nothing to let go: no error, nothing made
  db_.insert(oneTime(L"2025-06-10", L"0930", L"not yet"));
  EXPECT_FALSE(checkMinutes(db_.connString(), LocalDateTime{kToday, 9, 29, 0}).found);
  store::Connection cn;
  cn.Open(db_.connString());
  store::Recordset rs;
  rs.Open(L"select name from sqlite_master where type = 'table' and name = 'alert_backlog'", cn,
          store::adOpenStatic, store::adLockReadOnly);
  EXPECT_TRUE(rs.eof()) << "a check that found nothing changed the file";
}

TEST_F(Backlog, WhatAnAlertShowedComesBackUntilOkLetsItGo) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"dentist"));
  db_.insert(daily(L"0930", L"stretch"));
  db_.insert(daily(L"0931", L"water"));
  const auto first = checkMinutes(db_.connString(), LocalDateTime{kToday, 9, 30, 0});
  const auto second = checkMinutes(db_.connString(), LocalDateTime{kToday, 9, 31, 0});
  ASSERT_EQ(first.entries.size(), 2u);
  ASSERT_EQ(second.entries.size(), 1u);
  EXPECT_EQ(db_.statuses(), (std::vector<std::wstring>{L"D", L"A", L"A"}));

  // The program ends before OK: the next start reads all three, as they were due.
  const std::vector<Said> all = {{Due, kToday, L"0930", L"dentist"},
                                 {Due, kToday, L"0930", L"stretch"},
                                 {Due, kToday, L"0931", L"water"}};
  EXPECT_EQ(said(readBacklog(db_.connString())), all);
  EXPECT_EQ(said(readBacklog(db_.connString())), all) << "reading let something go";

  // OK on an alert that showed the first minute only lets that minute go.
  acknowledgeBacklog(db_.connString(), first.entries.back().id);
  EXPECT_EQ(said(readBacklog(db_.connString())), (std::vector<Said>{all[2]}));
  acknowledgeBacklog(db_.connString(), second.entries.back().id);
  EXPECT_TRUE(readBacklog(db_.connString()).empty());
}

TEST_F(Backlog, TheSweepKeepsWhatItRetiredAndTheStartReadsItOldestFirstWithWhatWasLeft) {
  db_.insert(oneTime(L"2025-06-10", L"0800", L"shown before the end"));
  checkMinutes(db_.connString(), LocalDateTime{kToday, 8, 0, 0});  // then the program ends
  db_.insert(oneTime(L"2025-06-09", L"1700", L"yesterday"));
  db_.insert(oneTime(L"2025-06-01", L"0900", L"last week"));
  now_ = {{2025, 6, 11}, 7, 0, 0};  // the next start, a day later
  nw::resident::sweepExpiredOneTime(db_.connString());
  EXPECT_EQ(said(readBacklog(db_.connString())),
            (std::vector<Said>{{Missed, {2025, 6, 1}, L"0900", L"last week"},
                               {Missed, {2025, 6, 9}, L"1700", L"yesterday"},
                               {Due, kToday, L"0800", L"shown before the end"}}));
  EXPECT_EQ(db_.statuses(), (std::vector<std::wstring>{L"D", L"D", L"D"}));
}

TEST_F(Backlog, AGapIsCaughtUpAsMissedAndTheCurrentMinuteAsDue) {
  db_.insert(daily(L"0800", L"daily, three mornings in the gap"));
  db_.insert(oneTime(L"2025-06-11", L"2300", L"once in the gap"));
  db_.insert(oneTime(L"2025-06-13", L"1200", L"due now"));
  const long long from = nw::resident::minuteNumber({kToday, 12, 1, 0});
  const long long now = nw::resident::minuteNumber({{2025, 6, 13}, 12, 0, 0});
  const auto r = checkMinutes(db_.connString(), nw::resident::MinuteSpan{from, now, now});
  EXPECT_EQ(said(r.entries), (std::vector<Said>{{Missed, {2025, 6, 11}, L"2300", L"once in the gap"},
                                                {Missed, {2025, 6, 13}, L"0800", L"daily, three mornings in the gap"},
                                                {Due, {2025, 6, 13}, L"1200", L"due now"}}));
  EXPECT_EQ(said(readBacklog(db_.connString())), said(r.entries));
}

// The program ends before OK and starts again within the same minute: the daily reminder of
// that minute is on the alert once, the one-time one was retired the first time.
TEST_F(Backlog, AStartWithinTheSameMinuteDoesNotShowADailyReminderTwice) {
  db_.insert(daily(L"0930", L"pills"));
  db_.insert(oneTime(L"2025-06-10", L"0930", L"call"));
  const LocalDateTime minute{kToday, 9, 30, 0};
  EXPECT_EQ(checkMinutes(db_.connString(), minute).entries.size(), 2u);
  const auto again = checkMinutes(db_.connString(), minute);  // the start's own minute, again
  EXPECT_FALSE(again.found);
  EXPECT_EQ(readBacklog(db_.connString()).size(), 2u);
  // Acknowledged, the next day's minute is a new one.
  acknowledgeBacklog(db_.connString(), 10);
  EXPECT_EQ(said(checkMinutes(db_.connString(), LocalDateTime{{2025, 6, 11}, 9, 30, 0}).entries),
            (std::vector<Said>{{Due, {2025, 6, 11}, L"0930", L"pills"}}));
}

// After the clock was set back, a one-time reminder added for one of the minutes it shows a
// second time still fires; a daily reminder of those minutes does not fire again.
TEST_F(Backlog, AMinuteShownASecondTimeStillFiresAOneTimeReminderAddedSince) {
  db_.insert(daily(L"1021", L"daily, fired the first time round"));
  db_.insert(oneTime(L"2025-06-10", L"1021", L"added after the clock was set back"));
  nw::resident::MinuteTracker tracker;
  tracker.checked({{kToday, 10, 30, 0}, utcMsOf({kToday, 10, 30, 0})});
  const ClockReading back{{kToday, 10, 21, 5}, utcMsOf({kToday, 10, 30, 0}) + 65000};
  const auto r = checkMinutes(db_.connString(), tracker.minutesToCheck(back));
  EXPECT_EQ(said(r.entries), (std::vector<Said>{{Due, kToday, L"1021", L"added after the clock was set back"}}));
  EXPECT_EQ(db_.statuses(), (std::vector<std::wstring>{L"A", L"D"}));
}

// A reminder saved for the current minute after that minute was checked: the save asks for the
// minute once more, and the one-time reminder fires; the daily one of that minute, shown
// already, does not come twice.
TEST_F(Backlog, AReminderSavedForTheMinuteCheckedAlreadyStillFires) {
  db_.insert(daily(L"1001", L"daily, shown at 10:01"));
  nw::resident::MinuteTracker tracker;
  const ClockReading at{{kToday, 10, 1, 0}, utcMsOf({kToday, 10, 1, 0})};
  tracker.checked(at);
  checkMinutes(db_.connString(), LocalDateTime{kToday, 10, 1, 0});
  db_.insert(oneTime(L"2025-06-10", L"1001", L"saved at 10:01:40 for 10:01"));
  const ClockReading later{{kToday, 10, 1, 40}, utcMsOf({kToday, 10, 1, 40})};
  EXPECT_TRUE(tracker.minutesToCheck(later).empty()) << "nothing was written: nothing to look at";
  tracker.recheckLastMinuteForOneTime();
  const auto r = checkMinutes(db_.connString(), tracker.minutesToCheck(later));
  tracker.checked(later);
  EXPECT_EQ(said(r.entries), (std::vector<Said>{{Due, kToday, L"1001", L"saved at 10:01:40 for 10:01"}}));
  EXPECT_TRUE(tracker.minutesToCheck(later).empty()) << "asked once, looked at once";
}

// A program of the version before, which knows only reminder_master, keeps working on a
// file this version wrote its backlog into: the statements it runs, as it runs them.
TEST_F(Backlog, AFileWithABacklogStillWorksForTheStatementsOfTheVersionBefore) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"shown"));
  checkMinutes(db_.connString(), LocalDateTime{kToday, 9, 30, 0});
  ASSERT_EQ(readBacklog(db_.connString()).size(), 1u);
  store::Connection cn;
  cn.Open(db_.connString());
  cn.Execute(L"Insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
             L"values (?, ?, ?, ?, ?)",
             {Value(L"2025-06-10"), Value(L"1000"), Value(L"added by the old one"), Value(L"0"), Value(L"A")});
  {
    store::Recordset rs;
    rs.Open(L"Select * from reminder_master where rm_status ='A'", cn, store::adOpenDynamic,
            store::adLockOptimistic);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.Fields(L"rm_text").asText(), L"added by the old one");
    rs.setField(L"rm_status", Value(L"D"));
    rs.Update();
  }
  cn.Execute(L"Delete from reminder_master where rm_pk = ?", {Value(1)});
  cn.Close();
  EXPECT_EQ(db_.statuses(), (std::vector<std::wstring>{L"D"}));
  EXPECT_EQ(readBacklog(db_.connString()).size(), 1u) << "the old statements touched the backlog";
}

}  // namespace
