// Snooze on the alert: what the alert showed leaves the backlog for the snooze table, comes back
// as Snoozed entries at its minute (in a check, or at the next start when the minute passed while
// the program was not running), keeps its first due through a second snooze, and goes with OK.
// A snooze that cannot be written leaves the backlog as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "TempDatabase.h"
#include "base/Clock.h"
#include "base/RunError.h"
#include "base/Text.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/AlertSnooze.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteCheck.h"
#include "store/Repeats.h"
#include "store/Snoozes.h"

namespace {

using nw::resident::AlertEntry;
using nw::resident::acknowledgeBacklog;
using nw::resident::checkMinutes;
using nw::resident::minuteNumber;
using nw::resident::readBacklog;
using nw::resident::releaseDueSnoozes;
using nw::resident::snoozeBacklog;
using nw::resident::snoozeUntil;
using nwtest::Row;
using nwtest::TempDatabase;
using store::Value;

// Runs reminders through a temporary database: a minute check puts what falls due into the
// backlog, a snooze moves a range of backlog ids to the alert_snooze table, and a later check or
// release brings them back as new backlog entries. Ranges are given by the last id shown, so most
// tests keep the result of a check and pass the id of an entry from it. Results are observed from
// two sides, the entries without their ids and the raw snooze rows. Checks get their minute as an
// argument, while the sweep depends on the test clock.
const Date kToday{2025, 6, 10};
constexpr auto Due = AlertEntry::Kind::Due;
constexpr auto Missed = AlertEntry::Kind::Missed;
constexpr auto Snoozed = AlertEntry::Kind::Snoozed;

Row oneTime(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"0"), Value(L"A")};
}
// The stored date lies months back on purpose: an entry made from a daily reminder carries the day
// it fired, so a test that expects kToday would notice this date leaking through.
Row daily(const wchar_t* time, const wchar_t* text) {
  return {Value(L"2025-01-01"), Value(time), Value(text), Value(L"1"), Value(L"A")};
}
LocalDateTime at(int hour, int minute, Date d = kToday) { return {d, hour, minute, 0}; }

// Ids are left out because the database assigns them; tests that care about an id compare it
// separately.
struct Said {
  AlertEntry::Kind kind;
  Date date;
  std::wstring time, text;
  friend bool operator==(const Said&, const Said&) = default;
};
// Keeps the order of the entries, so comparing two results also checks their sorting. The time
// stays in its stored form, such as 0930.
std::vector<Said> said(const std::vector<AlertEntry>& entries) {
  std::vector<Said> out;
  for (const AlertEntry& e : entries) out.push_back({e.kind, e.date, e.rm_time.asText(), e.text});
  return out;
}
// GoogleTest finds this overload by argument type and uses it to print a failed comparison
// readably.
void PrintTo(const Said& s, std::ostream* os) {
  *os << (s.kind == Missed ? "Missed " : s.kind == Snoozed ? "Snoozed " : "Due ")
      << toUtf8(formatIsoDate(s.date)) << " " << toUtf8(s.time) << " " << toUtf8(s.text);
}

// One row of alert_snooze as stored, the backlog id it came back as written as -1 for none.
struct Stored {
  // The first date and time are when the reminder was first due, the until pair is the minute it
  // is to come back.
  std::wstring date, time, text, untilDate, untilTime;
  long long backlogId;
  friend bool operator==(const Stored&, const Stored&) = default;
};
void PrintTo(const Stored& s, std::ostream* os) {
  *os << toUtf8(s.date) << " " << toUtf8(s.time) << " " << toUtf8(s.text) << " until "
      << toUtf8(s.untilDate) << " " << toUtf8(s.untilTime) << " ab " << s.backlogId;
}

class Snooze : public ::testing::Test {
 protected:
  // The callback reads now_ at each call, so a test moves the clock simply by assigning to now_.
  void SetUp() override { setTestClock([this] { return now_; }); }
  // The callback holds a pointer to this fixture, so it has to be removed before the fixture is
  // destroyed.
  void TearDown() override { clearTestClock(); }

  std::vector<Stored> snoozeRows() {
    std::vector<Stored> out;
    store::Connection cn;
    cn.Open(db_.connString());
    store::Recordset rs;
    // Looks for the table first, because selecting from a table that does not exist would be an
    // error. A file without the table therefore reads the same as one with an empty table.
    rs.Open(L"select name from sqlite_master where name = 'alert_snooze'", cn, store::adOpenStatic,
            store::adLockReadOnly);
    if (rs.eof()) return out;
    // The same recordset is opened again for the rows, so the first query is closed before that.
    rs.Close();
    // Ordering by key gives the rows a fixed sequence, which the comparisons with whole lists
    // need.
    rs.Open(L"select * from alert_snooze order by as_pk", cn, store::adOpenStatic, store::adLockReadOnly);
    for (; !rs.eof(); rs.MoveNext())
      out.push_back({rs.Fields(L"as_date").asText(), rs.Fields(L"as_time").asText(),
                     rs.Fields(L"as_text").asText(), rs.Fields(L"as_until_date").asText(),
                     rs.Fields(L"as_until_time").asText(),
                     rs.Fields(L"as_ab_pk").isNull() ? -1 : rs.Fields(L"as_ab_pk").asInteger()});
    return out;
  }

  LocalDateTime now_{kToday, 8, 0, 0};
  TempDatabase db_;
};

TEST(SnoozeUntil, IsAtLeastTheChoiceAfterTheSnoozeOnTheWallClock) {
  struct Case {
    LocalDateTime now;
    int minutes;
    LocalDateTime until;
  };
  // For the shorter choices started seconds round the result up: 9:30:45 plus 5 is 9:35:45, so
  // 9:36, and 23:55:10 plus 15 gives 0:11 the next day. The choice of 1440 drops the seconds
  // instead, so 14:30:59 leads to 14:30 tomorrow and not 14:31.
  const Case cases[] = {
      {{kToday, 9, 30, 45}, 5, {kToday, 9, 36, 0}},              // part of a minute gone counts whole
      {{kToday, 9, 30, 0}, 5, {kToday, 9, 35, 0}},
      {{kToday, 14, 30, 59}, 1440, {{2025, 6, 11}, 14, 30, 0}},  // the same minute tomorrow
      {{kToday, 9, 59, 0}, 10, {kToday, 10, 9, 0}},
      {{kToday, 23, 55, 10}, 15, {{2025, 6, 11}, 0, 11, 0}},     // over midnight
      {{kToday, 14, 30, 0}, 1440, {{2025, 6, 11}, 14, 30, 0}},   // tomorrow at this time
      {{{2025, 12, 31}, 18, 0, 0}, 120, {{2025, 12, 31}, 20, 0, 0}},
      {{{2025, 12, 31}, 23, 30, 0}, 60, {{2026, 1, 1}, 0, 30, 0}},
      {{{2024, 2, 28}, 8, 0, 0}, 1440, {{2024, 2, 29}, 8, 0, 0}},
      {{{2025, 2, 28}, 8, 0, 0}, 1440, {{2025, 3, 1}, 8, 0, 0}},
      // The night the clocks go forward or back is a day of 1440 wall-clock minutes all the same.
      {{{2025, 3, 29}, 22, 15, 0}, 1440, {{2025, 3, 30}, 22, 15, 0}},
      {{{2025, 10, 25}, 1, 30, 0}, 1440, {{2025, 10, 26}, 1, 30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(formatIsoDate(c.now.date)) + " " + std::to_string(c.now.hour) + ":" +
                 std::to_string(c.now.minute) + " +" + std::to_string(c.minutes));
    EXPECT_EQ(snoozeUntil(c.now, c.minutes), c.until);
  }
}

TEST_F(Snooze, MovesExactlyWhatTheAlertShowedAndComesBackAtItsMinuteNotBefore) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"dentist"));
  db_.insert(daily(L"0930", L"stretch"));
  db_.insert(daily(L"0931", L"water"));
  const auto first = checkMinutes(db_.connString(), at(9, 30));
  const auto second = checkMinutes(db_.connString(), at(9, 31));  // joins the alert after...
  ASSERT_EQ(first.entries.size(), 2u);
  ASSERT_EQ(second.entries.size(), 1u);

  // ...the snooze of an alert that showed only the first minute.
  snoozeBacklog(db_.connString(), 0, first.entries.back().id, snoozeUntil({kToday, 9, 31, 0}, 10));
  // The water entry was recorded after the last id given to the snooze, so it is outside the range
  // and stays.
  EXPECT_EQ(said(readBacklog(db_.connString())), (std::vector<Said>{{Due, kToday, L"0931", L"water"}}));
  // Snoozed at 9:31 for 10 minutes gives 0941 for both rows. The -1 says that neither has come
  // back yet.
  EXPECT_EQ(snoozeRows(), (std::vector<Stored>{{L"2025-06-10", L"0930", L"dentist", L"2025-06-10", L"0941", -1},
                                               {L"2025-06-10", L"0930", L"stretch", L"2025-06-10", L"0941", -1}}));

  EXPECT_FALSE(checkMinutes(db_.connString(), at(9, 40)).found) << "back a minute early";
  const auto back = checkMinutes(db_.connString(), at(9, 41));
  // Both keep 0930 as their first due. That also sorts them ahead of the 0931 water in the
  // backlog, although they were recorded there after it.
  const std::vector<Said> snoozed = {{Snoozed, kToday, L"0930", L"dentist"},
                                     {Snoozed, kToday, L"0930", L"stretch"}};
  ASSERT_TRUE(back.found);
  EXPECT_EQ(said(back.entries), snoozed);
  // Recorded in the backlog with the water that still waits for OK, and each snooze row knows
  // the entry it came back as.
  EXPECT_EQ(said(readBacklog(db_.connString())),
            (std::vector<Said>{snoozed[0], snoozed[1], {Due, kToday, L"0931", L"water"}}));
  const std::vector<Stored> rows = snoozeRows();
  ASSERT_EQ(rows.size(), 2u);
  // This link is how an OK, which only knows backlog ids, reaches the snooze row belonging to an
  // entry.
  EXPECT_EQ(rows[0].backlogId, back.entries[0].id);
  EXPECT_EQ(rows[1].backlogId, back.entries[1].id);
  // Once.
  EXPECT_FALSE(checkMinutes(db_.connString(), at(9, 42)).found);
  // The snooze changed nothing of the reminders themselves.
  EXPECT_EQ(db_.statuses(), (std::vector<std::wstring>{L"D", L"A", L"A"}));
}

TEST_F(Snooze, AnOkNotWrittenBeforeTheSnoozeLetsItsEntriesGoRatherThanBringThemBack) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"seen and OK'd"));
  db_.insert(oneTime(L"2025-06-10", L"0931", L"snoozed"));
  const auto seen = checkMinutes(db_.connString(), at(9, 30));
  const auto shown = checkMinutes(db_.connString(), at(9, 31));
  // The second argument is the last id already OK'd, the third the last id shown. Entries up to
  // the first bound are dropped without a snooze row, and those after it up to the second are
  // moved. Elsewhere 0 is passed, meaning that no OK is outstanding.
  snoozeBacklog(db_.connString(), seen.entries.back().id, shown.entries.back().id, at(9, 36));
  EXPECT_TRUE(readBacklog(db_.connString()).empty());
  const std::vector<Stored> rows = snoozeRows();
  // Has to stop the test on a wrong count, since the next line indexes the first row.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, L"snoozed");
}

TEST_F(Snooze, OneWhoseMinutePassedWhileTheProgramWasOffComesBackAtTheStart) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"ten minutes"));
  db_.insert(oneTime(L"2025-06-10", L"0931", L"till tomorrow"));
  const auto a = checkMinutes(db_.connString(), at(9, 30));
  // Due back at 9:40, so the check at 9:31 below does not return it yet.
  snoozeBacklog(db_.connString(), 0, a.entries.back().id, snoozeUntil(at(9, 30), 10));
  const auto b = checkMinutes(db_.connString(), at(9, 31));
  snoozeBacklog(db_.connString(), 0, b.entries.back().id, snoozeUntil(at(9, 31), 1440));
  // The program ends at 9:35 and starts again at 11:00.
  EXPECT_TRUE(readBacklog(db_.connString()).empty());
  // At 11:00 the first snooze is 80 minutes overdue and is released, while the one for 9:31
  // tomorrow stays. The release writes into the backlog, which is where the test looks for the
  // result.
  releaseDueSnoozes(db_.connString(), minuteNumber(at(11, 0)));
  EXPECT_EQ(said(readBacklog(db_.connString())),
            (std::vector<Said>{{Snoozed, kToday, L"0930", L"ten minutes"}}));
  // The day's snooze comes back at the minute after a restart on the next day.
  releaseDueSnoozes(db_.connString(), minuteNumber(at(9, 30, {2025, 6, 11})));
  // The one entry counted here is the first snooze, which still waits for its OK.
  EXPECT_EQ(readBacklog(db_.connString()).size(), 1u) << "back a minute early";
  releaseDueSnoozes(db_.connString(), minuteNumber(at(9, 31, {2025, 6, 11})));
  EXPECT_EQ(said(readBacklog(db_.connString())),
            (std::vector<Said>{{Snoozed, kToday, L"0930", L"ten minutes"},
                               {Snoozed, kToday, L"0931", L"till tomorrow"}}));
}

TEST_F(Snooze, AClockSetForwardPastItsMinuteOrACheckOfTheLatestMinuteAloneStillBringsItBack) {
  struct Case {
    const char* name;
    long long first, last;
  };
  // The snooze is due at 10:00. The first span, 9:31 to 13:00, contains that minute, but the
  // second holds 13:00 alone. The second case passes only if a snooze is compared with the end of
  // the span and not looked up inside it.
  const Case cases[] = {
      {"clock set forward: one span over the minute", minuteNumber(at(9, 31)), minuteNumber(at(13, 0))},
      {"the tracker started again: the latest minute alone", minuteNumber(at(13, 0)), minuteNumber(at(13, 0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A database for each case, so what the first one released or retired can't influence the
    // second.
    TempDatabase db;
    db.insert(oneTime(L"2025-06-10", L"0930", L"call back"));
    const auto shown = checkMinutes(db.connString(), at(9, 30));
    snoozeBacklog(db.connString(), 0, shown.entries.back().id, snoozeUntil(at(9, 30), 30));
    const auto r = checkMinutes(db.connString(), nw::resident::MinuteSpan{c.first, c.last, c.last});
    EXPECT_EQ(said(r.entries), (std::vector<Said>{{Snoozed, kToday, L"0930", L"call back"}}));
  }
}

TEST_F(Snooze, OkOnTheAlertItCameBackOnLetsTheEntriesAndTheirSnoozeRowsGo) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"dentist"));
  db_.insert(oneTime(L"2025-06-10", L"0930", L"still snoozed"));
  const auto shown = checkMinutes(db_.connString(), at(9, 30));
  // The first entry is snoozed for five minutes, the other (a second alert's) for an hour.
  snoozeBacklog(db_.connString(), 0, shown.entries[0].id, snoozeUntil(at(9, 30), 5));
  // The first entry has already left the backlog, so a range up to the second id now holds just
  // the second entry.
  snoozeBacklog(db_.connString(), 0, shown.entries[1].id, snoozeUntil(at(9, 30), 60));
  const auto back = checkMinutes(db_.connString(), at(9, 35));
  ASSERT_EQ(said(back.entries), (std::vector<Said>{{Snoozed, kToday, L"0930", L"dentist"}}));
  // The OK removes the entry and, through the link, its snooze row. The other row has no backlog
  // id yet, so it is not affected and still waits for 10:30.
  acknowledgeBacklog(db_.connString(), back.entries.back().id);
  EXPECT_TRUE(readBacklog(db_.connString()).empty());
  EXPECT_EQ(snoozeRows(), (std::vector<Stored>{{L"2025-06-10", L"0930", L"still snoozed", L"2025-06-10",
                                                L"1030", -1}}));
}

TEST_F(Snooze, SnoozedAgainItKeepsItsFirstDueAndOneRow) {
  db_.insert(oneTime(L"2025-06-09", L"1700", L"missed yesterday"));
  // The sweep takes the current time from the test clock, so it has to be set before the sweep
  // runs.
  now_ = at(9, 0);
  nw::resident::sweepExpiredOneTime(db_.connString());  // announced as missed at the start
  const std::vector<AlertEntry> start = readBacklog(db_.connString());
  ASSERT_EQ(said(start), (std::vector<Said>{{Missed, {2025, 6, 9}, L"1700", L"missed yesterday"}}));
  // The entry starts out as Missed; after this snooze it returns as Snoozed but keeps its date and
  // time of 9 June, 17:00.
  snoozeBacklog(db_.connString(), 0, start.back().id, snoozeUntil(at(9, 0), 15));
  const auto first = checkMinutes(db_.connString(), at(9, 15));
  ASSERT_EQ(said(first.entries), (std::vector<Said>{{Snoozed, {2025, 6, 9}, L"1700", L"missed yesterday"}}));
  // Snoozed again at 9:16 for 120 minutes, so it is due at 11:16.
  snoozeBacklog(db_.connString(), 0, first.entries.back().id, snoozeUntil(at(9, 16), 120));
  EXPECT_TRUE(readBacklog(db_.connString()).empty());
  // A single row remains, still with the original date and time. Had the second snooze taken 9:15
  // as the due time, the alert would later name the wrong moment.
  EXPECT_EQ(snoozeRows(), (std::vector<Stored>{{L"2025-06-09", L"1700", L"missed yesterday", L"2025-06-10",
                                                L"1116", -1}}));
  const auto again = checkMinutes(db_.connString(), at(11, 16));
  EXPECT_EQ(said(again.entries), (std::vector<Said>{{Snoozed, {2025, 6, 9}, L"1700", L"missed yesterday"}}));
}

// A second program holds the file in an exclusive transaction: the snooze fails with a clear
// error and the backlog keeps everything, so the next start shows it again.
TEST_F(Snooze, ASnoozeThatCannotBeWrittenLeavesTheBacklogAsItWas) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"dentist"));
  db_.insert(daily(L"0930", L"stretch"));
  const auto shown = checkMinutes(db_.connString(), at(9, 30));
  // Taken before the lock, as the state the failed snooze has to leave behind.
  const std::vector<Said> before = said(readBacklog(db_.connString()));
  ASSERT_EQ(before.size(), 2u);
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(toUtf8(db_.file()).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Closes the second connection at the end of the block, on an early return too. Closing ends
    // the open transaction and frees the file, which the reads after the block need.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> holder(raw, &sqlite3_close);
    // Uses SQLite directly, so the lock belongs to a connection independent of the one the snooze
    // opens.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_THROW(snoozeBacklog(db_.connString(), 0, shown.entries.back().id, at(9, 40)), RunError);
  }
  EXPECT_EQ(said(readBacklog(db_.connString())), before);
  // Together with the unchanged backlog this shows that the move is all or nothing: no entry is
  // lost and none exists in both places.
  EXPECT_TRUE(snoozeRows().empty());
  // 9:40 is the minute the failed snooze asked for, so a half-written snooze would surface here.
  EXPECT_FALSE(checkMinutes(db_.connString(), at(9, 40)).found);
}

TEST(SnoozeEnd, MinutesAreRealTimeAndTomorrowIsTheWallClock) {
  // 01:55:40 on the night the US clocks go forward: 06:55:40 UTC, 700 ms into its second.
  const long long utc = utcMsOf({{2027, 3, 14}, 6, 55, 40}) + 700;
  const ClockReading now{{{2027, 3, 14}, 1, 55, 40}, utc};
  const long long second = utc - 700;
  struct Case {
    int minutes;
    nw::resident::SnoozeEnd end;
  };
  const Case cases[] = {
      {5, {{{2027, 3, 14}, 2, 1, 0}, second + 5 * 60000}},
      {10, {{{2027, 3, 14}, 2, 6, 0}, second + 10 * 60000}},
      {120, {{{2027, 3, 14}, 3, 56, 0}, second + 120 * 60000}},
      {1440, {{{2027, 3, 15}, 1, 55, 0}, std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes);
    EXPECT_EQ(nw::resident::snoozeEnd(now, c.minutes), c.end);
  }
}

// What the version before this one does to reminder_master, in its own statements: it knows
// nothing of the snooze table, so it neither ends a snooze nor says that it changed the row.
struct OlderProgramWrite {
  const char* what;
  const char* sql;  // ?1 the reminder's rm_pk
  bool comesBack;
};
const OlderProgramWrite kOlderWrites[] = {
    {"deleted", "delete from reminder_master where rm_pk = ?1", false},
    {"enabled anew for later today",
     "update reminder_master set rm_date = '2025-06-10', rm_time = '1100', rm_text = 'dentist', "
     "rm_daily = '0', rm_status = 'A' where rm_pk = ?1",
     false},
    {"its text changed", "update reminder_master set rm_text = 'dentist at 11' where rm_pk = ?1", false},
    {"made daily", "update reminder_master set rm_daily = '1' where rm_pk = ?1", false},
    {"its time written as a number", "update reminder_master set rm_time = 930 where rm_pk = ?1", false},
    {"another reminder deleted and another saved",
     "delete from reminder_master where rm_pk = ?1 + 1; "
     "update reminder_master set rm_text = 'other, changed' where rm_pk = ?1 + 2",
     true},
};

void runAsOlderProgram(const std::wstring& file, const char* sql, long long pk) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(toUtf8(file).c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, &sqlite3_close);
  const std::string text = sql;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, text.substr(from, end - from).c_str(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_bind_int64(st, 1, pk);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(raw);
    sqlite3_finalize(st);
    from = end + 1;
  }
}

TEST_F(Snooze, OneWhoseReminderAnOlderProgramDeletedOrSavedAnewDoesNotComeBack) {
  for (const OlderProgramWrite& w : kOlderWrites) {
    SCOPED_TRACE(w.what);
    TempDatabase db;
    const long long pk = db.insert(oneTime(L"2025-06-10", L"0930", L"dentist"));
    db.insert(oneTime(L"2025-06-10", L"0800", L"other, gone"));
    db.insert(oneTime(L"2025-06-10", L"0800", L"other"));
    db.insert(daily(L"0930", L"still up"));
    const auto shown = checkMinutes(db.connString(), at(9, 30));
    ASSERT_EQ(shown.entries.size(), 2u);
    // The dentist is snoozed; "still up" stays on the alert, unacknowledged.
    snoozeBacklog(db.connString(), 0, shown.entries[0].id, snoozeUntil(at(9, 30), 10));
    runAsOlderProgram(db.file(), w.sql, pk);

    store::Connection cn;
    cn.Open(db.connString());
    EXPECT_EQ(store::snoozedUntilByReminder(cn).count(pk), w.comesBack ? 1u : 0u)
        << "the manager's list takes it as snoozed";
    cn.Close();
    const auto back = checkMinutes(db.connString(), at(9, 40));
    std::vector<Said> expected;
    if (w.comesBack) expected.push_back({Snoozed, kToday, L"0930", L"dentist"});
    EXPECT_EQ(said(back.entries), expected);
    // What the alert shows and nobody acknowledged stays, whatever became of its row.
    std::vector<Said> backlog = {{Due, kToday, L"0930", L"still up"}};
    backlog.insert(backlog.end(), expected.begin(), expected.end());
    EXPECT_EQ(said(readBacklog(db.connString())), backlog);
    // Gone for good, and a row saved anew for later fires once, at its own time.
    EXPECT_FALSE(checkMinutes(db.connString(), at(9, 41)).found);
    const auto later = checkMinutes(db.connString(), at(11, 0));
    EXPECT_EQ(later.entries.size(), std::string(w.what) == "enabled anew for later today" ? 1u : 0u);
  }
}

TEST_F(Snooze, ARepeatingReminderMovedOnByTheCheckKeepsItsSnooze) {
  // A weekday reminder on Tuesday 10 June, snoozed till tomorrow; Wednesday's check moves it on
  // to Thursday in the same minute as the snooze comes back.
  const long long pk = db_.insert(oneTime(L"2025-06-10", L"0930", L"stand-up"));
  {
    store::Connection cn;
    cn.Open(db_.connString());
    store::writeRepeatRule(cn, pk, {Repeat::Weekdays, kToday});
  }
  const auto shown = checkMinutes(db_.connString(), at(9, 30));
  ASSERT_EQ(shown.entries.size(), 1u);
  snoozeBacklog(db_.connString(), 0, shown.entries[0].id, snoozeUntil(at(9, 30), 1440));
  const auto next = checkMinutes(db_.connString(), at(9, 30, {2025, 6, 11}));
  EXPECT_EQ(said(next.entries), (std::vector<Said>{{Due, {2025, 6, 11}, L"0930", L"stand-up"},
                                                   {Snoozed, kToday, L"0930", L"stand-up"}}));
  EXPECT_EQ(db_.field(pk, L"rm_date"), L"2025-06-12");
}

// A file whose snooze table was written before the table kept the reminder's row and real
// times: its snoozes come back by their minute, and the next snooze adds the columns.
TEST_F(Snooze, ATableFromBeforeTheRowWasKeptStillWorks) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"dentist"));
  db_.insert(oneTime(L"2025-06-10", L"0931", L"water"));
  const auto first = checkMinutes(db_.connString(), at(9, 30));
  {
    store::Connection cn;
    cn.Open(db_.connString());
    cn.Execute(L"create table alert_snooze (as_pk integer primary key autoincrement, as_rm_pk integer, "
               L"as_kind text, as_date text, as_time text, as_text text, as_until_date text, "
               L"as_until_time text, as_ab_pk integer)");
    cn.Execute(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, "
               L"as_until_time) select ab_rm_pk, ab_kind, ab_date, ab_time, ab_text, '2025-06-10', '0940' "
               L"from alert_backlog");
    cn.Execute(L"delete from alert_backlog");
  }
  runAsOlderProgram(db_.file(), "update reminder_master set rm_text = 'changed' where rm_pk = ?1", 1);
  const auto second = checkMinutes(db_.connString(), at(9, 31));
  snoozeBacklog(db_.connString(), 0, second.entries[0].id,
                nw::resident::snoozeEnd({at(9, 31), utcMsOf(at(9, 31))}, 5));
  EXPECT_EQ(said(checkMinutes(db_.connString(), at(9, 36)).entries),
            (std::vector<Said>{{Snoozed, kToday, L"0931", L"water"}}));
  EXPECT_EQ(said(checkMinutes(db_.connString(), at(9, 40)).entries),
            (std::vector<Said>{{Snoozed, kToday, L"0930", L"dentist"}}));
}

TEST(SnoozedText, SaysItWasSnoozedAndWhenItWasFirstDue) {
  AlertEntry snoozed;
  snoozed.kind = Snoozed;
  snoozed.date = {2026, 12, 26};
  snoozed.rm_time = Value(L"1430");
  snoozed.text = L"Collect the parcel";
  // The kind is left at its default, which the expected text shows to be Due.
  AlertEntry due;
  due.date = {2026, 12, 26};
  due.rm_time = Value(L"1440");
  due.text = L"Water the plants";
  // The date format is passed in, so the test does not depend on regional settings. A date other
  // than the expected one turns into "?" and shows up in the comparison.
  const auto longDate = [](Date d) {
    return d == Date{2026, 12, 26} ? std::wstring(L"Saturday, 26 December 2026") : std::wstring(L"?");
  };
  // Entries keep the order given, with the dashed line only between them. The snoozed one names
  // its first due, 1430 as 02:30 PM, and not the minute it came back.
  EXPECT_EQ(nw::resident::linedAlertText({snoozed, due}, longDate),
            L"Snoozed, first due: Saturday, 26 December 2026, 02:30 PM\r\nCollect the parcel"
            L"\r\n---------------------------------\r\n"
            L"Due: Saturday, 26 December 2026, 02:40 PM\r\nWater the plants");
}

}  // namespace
