// One tick's database work and the startup sweep, on real database files.
#include <gtest/gtest.h>

#include "TempDatabase.h"
#include "base/Clock.h"
#include "base/RunError.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/LastChecked.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"

namespace {

using nw::resident::checkMinutes;
using nw::resident::kMessageSeparator;
using nw::resident::missedRemindersText;
using nw::resident::RetiredReminder;
using nw::resident::sweepExpiredOneTime;
using nwtest::Row;
using nwtest::TempDatabase;
using store::Value;

// Puts rows with known outcomes through checkMinutes, sweepExpiredOneTime and missedRemindersText,
// and compares what comes back with what the table holds afterwards. The database tests insert
// through TempDatabase, call one function with the connection string and read the statuses again.
// The fixture installs a clock that reads now_, so a test moves time by assigning now_ before its
// call. The tracker test and the sweep depend on that clock, while the other checks name their
// minutes outright. The two MissedRemindersText tests open no database and pass in their own
// spelling of a date.
const Date kToday{2025, 6, 10};
// Seconds are zero and the day is kToday unless one is given, so at(9, 30) is 2025-06-10 09:30:00;
// the case that crosses midnight passes the day before.
LocalDateTime at(int h, int mi, Date d = kToday) { return {d, h, mi, 0}; }

// Consecutive minutes, none of them missed.
nw::resident::MinuteSpan spanOf(const std::vector<LocalDateTime>& minutes) {
  // Only the two ends are looked at, so the list must be in order and must not be empty, as
  // front() and back() need an element. For 10:14 and 10:15 the span is {n, n + 1, n}; the third
  // number equal to the first is what says that none was missed.
  const long long first = nw::resident::minuteNumber(minutes.front());
  return {first, nw::resident::minuteNumber(minutes.back()), first};
}

// The fourth value is the daily flag, "0" here, and the fifth the status, "A" for a row still
// active. An empty date goes in as empty text and not as NULL, so tests that need a NULL build
// their Row by hand.
Row oneTime(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"0"), Value(L"A")};
}
// Takes a date like a one-time row, but the date does not hold the row back: CaseTable has one
// dated a week ahead that fires today.
Row daily(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"1"), Value(L"A")};
}

// Each test gets a fixture object of its own from gtest, and with it a fresh database, so the
// statuses one test leaves behind never reach the next.
class MinuteCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds this and not a copy of the time, so an assignment to now_ in the middle of
    // a test is seen by the next clock read.
    setTestClock([this] { return now_; });
  }
  // Must run before the fixture object goes away: the installed clock reads through its pointer,
  // and a later read would reach a destroyed object.
  void TearDown() override { clearTestClock(); }

  LocalDateTime now_{kToday, 8, 0, 0};
  TempDatabase db_;
};

// The row for 09:31 stands between the two that are due, so a check that took neighbouring rows
// would show in the text. Both due rows fire, but only the one-time row is retired, which gives a
// count of 1 and the statuses D, A, A.
TEST_F(MinuteCheck, TwoDueInOneMinuteGiveOneTextInRowOrder) {
  db_.insert(oneTime(L"2025-06-10", L"0930", L"first"));
  db_.insert(oneTime(L"2025-06-10", L"0931", L"not yet"));
  db_.insert(daily(L"2025-01-01", L"0930", L"second"));
  const auto r = checkMinutes(db_.connString(), {at(9, 30)});
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.text, std::wstring(L"first") + kMessageSeparator + L"second");
  // Pins the separator's exact spelling, as the other expectations are built from the constant
  // itself and would follow it if it changed.
  EXPECT_EQ(std::wstring(kMessageSeparator), L"\r\n" + std::wstring(33, L'-') + L"\r\n");
  EXPECT_EQ(r.retired, 1);
  EXPECT_EQ(db_.statuses(), (std::vector<std::wstring>{L"D", L"A", L"A"}));
}

TEST_F(MinuteCheck, CaseTable) {
  struct Case {
    const char* what;
    Row row;
    // Must be consecutive and in order, since spanOf keeps only the first and the last.
    std::vector<LocalDateTime> minutes;
    bool fires;
    const wchar_t* statusAfter;
  };
  // A row is held against the date and time of the minute being checked, not of the clock, which
  // stays at 08:00 throughout. So a row for 23:59 on the 9th fires in a span that ends at 00:00 on
  // the 10th: minute numbers run on across midnight and the span is just two minutes long. Without
  // a date only a daily row can fire.
  const Case cases[] = {
      {"daily dated next week fires and stays active", daily(L"2025-06-17", L"1015", L"d"), {at(10, 15)}, true, L"A"},
      {"one-time today fires and is retired", oneTime(L"2025-06-10", L"1015", L"o"), {at(10, 15)}, true, L"D"},
      {"one-time tomorrow: nothing", oneTime(L"2025-06-11", L"1015", L"t"), {at(10, 15)}, false, L"A"},
      {"0000 fires in the minute after midnight", oneTime(L"2025-06-10", L"0000", L"m"), {at(0, 0)}, true, L"D"},
      {"0905 fires at 09:05", oneTime(L"2025-06-10", L"0905", L"n"), {at(9, 5)}, true, L"D"},
      {"0905 does not fire at 21:05", oneTime(L"2025-06-10", L"0905", L"n"), {at(21, 5)}, false, L"A"},
      {"no date, daily: fires", {Value(), Value(L"1200"), Value(L"x"), Value(L"1"), Value(L"A")}, {at(12, 0)}, true, L"A"},
      {"no date, one-time: never", {Value(), Value(L"1200"), Value(L"x"), Value(L"0"), Value(L"A")}, {at(12, 0)}, false, L"A"},
      {"caught-up minute fires", oneTime(L"2025-06-10", L"1014", L"late"), {at(10, 14), at(10, 15)}, true, L"D"},
      {"yesterday's 23:59 caught up after midnight", oneTime(L"2025-06-09", L"2359", L"y"), {at(23, 59, {2025, 6, 9}), at(0, 0)}, true, L"D"},
  };
  for (const auto& c : cases) {
    // A new file for every case, so that a row left active by one case cannot fire in a later one.
    TempDatabase db;
    const long long pk = db.insert(c.row);
    const auto r = checkMinutes(db.connString(), spanOf(c.minutes));
    EXPECT_EQ(r.found, c.fires) << c.what;
    // A single due row gives its own text, with no separator before or after it; a check that
    // finds nothing gives an empty text.
    EXPECT_EQ(r.text, c.fires ? c.row.text.asText() : L"") << c.what;
    EXPECT_EQ(db.status(pk), c.statusAfter) << c.what;
  }
}

// The same minute is checked twice. The first check leaves the row retired, as in CaseTable, and
// the second then passes over it.
TEST_F(MinuteCheck, OneTimeFiresOnlyOnce) {
  db_.insert(oneTime(L"2025-06-10", L"1100", L"once"));
  EXPECT_TRUE(checkMinutes(db_.connString(), {at(11, 0)}).found);
  const auto again = checkMinutes(db_.connString(), {at(11, 0)});
  EXPECT_FALSE(again.found);
  EXPECT_EQ(again.text, L"");
}

// Good rows stand before and after the damaged ones, so both texts come out only if the check
// carries on past each bad row.
TEST_F(MinuteCheck, MalformedTimeIsSkippedAndTheRestStillFire) {
  db_.insert(oneTime(L"2025-06-10", L"1300", L"before"));
  db_.insert({Value(L"2025-06-10"), Value(L"ab"), Value(L"bad"), Value(L"1"), Value(L"A")});
  // Time, daily flag and status are all NULL here; the NULL status reads back as empty text, which
  // is the third entry in the expected statuses.
  db_.insert({Value(L"2025-06-10"), Value(), Value(L"null time"), Value(), Value()});
  db_.insert({Value(L"not a date"), Value(L"1300"), Value(L"bad date"), Value(L"0"), Value(L"A")});
  db_.insert(daily(L"", L"1300", L"after"));
  const auto r = checkMinutes(db_.connString(), {at(13, 0)});
  EXPECT_EQ(r.text, std::wstring(L"before") + kMessageSeparator + L"after");
  // Only "before" is retired. The damaged rows keep the status they had, so they remain in the
  // table as stored, and "after" stays active because it is daily.
  EXPECT_EQ(db_.statuses(), (std::vector<std::wstring>{L"D", L"A", L"", L"A", L"A"}));
}

TEST_F(MinuteCheck, EmptyTableFindsNothing) {
  const auto r = checkMinutes(db_.connString(), {at(13, 0)});
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.retired, 0);
}

// Both writers retire in one transaction: a retirement the database refuses part-way leaves
// every row as it was.
TEST_F(MinuteCheck, FailureMidwayChangesNothing) {
  // Each writer needs rows it would retire: the tick takes those due at 14:00 today, the sweep
  // those of an earlier day, hence the date per writer. The run member is a plain function
  // pointer, so its lambdas can capture nothing and get the connection string as an argument.
  const struct {
    const char* what;
    const wchar_t* date;
    void (*run)(const std::wstring& cs);
  } writers[] = {
      {"tick", L"2025-06-10", [](const std::wstring& cs) { checkMinutes(cs, {at(14, 0)}); }},
      {"start-up sweep", L"2025-06-01", [](const std::wstring& cs) { sweepExpiredOneTime(cs); }},
  };
  for (const auto& w : writers) {
    TempDatabase db;
    // The order matters: the first row is retired before the trigger refuses the second, so there
    // is a change to take back when the error comes.
    db.insert(oneTime(w.date, L"1400", L"retired first"));
    db.insert(oneTime(w.date, L"1400", L"boom"));
    db.insert(oneTime(w.date, L"1400", L"never reached"));
    // The second retirement fails inside the database.
    db.execute(L"Create trigger refuse before update on reminder_master when old.rm_text = 'boom' "
               L"begin select raise(abort, 'refused by the test'); end");
    try {
      w.run(db.connString());
      // ADD_FAILURE and not FAIL, which would return from the test and leave the second writer
      // untried.
      ADD_FAILURE() << w.what << ": no error";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number, errProvider) << w.what;
      // The trigger raises "refused by the test"; the error carries it with a capital letter and a
      // full stop.
      EXPECT_EQ(e.description, L"Refused by the test.") << w.what;
    }
    // Row one would read D here if its update had been committed on its own.
    EXPECT_EQ(db.statuses(), (std::vector<std::wstring>{L"A", L"A", L"A"})) << w.what;
  }
}

// The folder exists but the file does not. The check has to report that, naming the file, and not
// carry on as if the table were empty.
TEST_F(MinuteCheck, MissingDatabaseIsAnError) {
  nwtest::TempFolder folder;
  try {
    checkMinutes(nwtest::connStringFor(folder.file("Nudgewell.mdb")), {at(14, 0)});
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.number, -2147467259);
    EXPECT_NE(e.description.find(L"Nudgewell.mdb"), std::wstring::npos);
  }
}

// Follows the calls of one tick in order: start, minutesToCheck, checkMinutes, checked. Started at
// 08:00:30 and next asked at 08:02:02, the tracker hands over 08:01 and 08:02 together, so both
// rows fire in one text.
TEST_F(MinuteCheck, TickThroughTheClockAndTracker) {
  db_.insert(oneTime(L"2025-06-10", L"0801", L"skipped minute"));
  db_.insert(oneTime(L"2025-06-10", L"0802", L"this minute"));
  nw::resident::MinuteTracker tracker;
  now_ = {kToday, 8, 0, 30};
  tracker.start(clockRead());
  now_ = {kToday, 8, 2, 2};  // the tick came late and missed 08:01
  const auto r = checkMinutes(db_.connString(), tracker.minutesToCheck(clockRead()));
  // Comes after the check because it uses the minutes up: asked again at the same time, the
  // tracker has none left. Called earlier, it would leave the check nothing to do.
  tracker.checked(clockRead());
  EXPECT_TRUE(tracker.minutesToCheck(clockRead()).empty());
  EXPECT_EQ(r.text, std::wstring(L"skipped minute") + kMessageSeparator + L"this minute");
  EXPECT_EQ(r.retired, 2);
}

TEST_F(MinuteCheck, TheMarkGoesInWithTheCheckAndADamagedOneKeepsItFromNothing) {
  const nw::resident::TrackerMark mark{nw::resident::minuteNumber(at(9, 30)), utcMsOf(at(9, 30)) + 20};
  struct Case {
    const char* what;
    std::vector<const wchar_t*> before;  // statements on the file before the check
    // False only where the existing table cannot hold a mark; the reminder must still fire and be
    // retired in that case.
    bool readBack;                       // the mark reads back after the check
    std::optional<nw::resident::TrackerMark> markBefore = std::nullopt;
  };
  // The second number is 0 to match the lc_utc value that the case's insert statement writes.
  const nw::resident::TrackerMark dayBefore{nw::resident::minuteNumber(at(18, 0, {2025, 6, 9})), 0};
  // A minute that cannot be read counts as no mark, and the check then writes over it. A table
  // with other columns gives no mark before or after, yet nothing else about the check changes.
  const Case cases[] = {
      {"a file without the table", {}, true},
      {"the table with a mark of the day before",
       {L"create table last_check (lc_pk integer primary key, lc_minute text, lc_utc integer)",
        L"insert into last_check values (1, '2025-06-09 18:00', 0)"},
       true, dayBefore},
      {"a table of that name with other columns", {L"create table last_check (x text)"}, false},
      {"a table whose minute is no minute",
       {L"create table last_check (lc_pk integer primary key, lc_minute text, lc_utc integer)",
        L"insert into last_check values (1, 'yesterday', 0)"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDatabase db;
    db.insert(oneTime(L"2025-06-10", L"0930", L"due"));
    {
      // The connection has a block of its own, so it is gone before checkMinutes opens the same
      // file.
      store::Connection cn;
      cn.Open(db.connString());
      for (const wchar_t* sql : c.before) cn.Execute(sql);
      EXPECT_EQ(nw::resident::readLastChecked(cn), c.markBefore);
    }
    const nw::resident::MinuteSpan span{mark.lastMinute, mark.lastMinute, mark.lastMinute};
    const auto r = checkMinutes(db.connString(), span, mark);
    EXPECT_EQ(r.retired, 1);
    // The case's reminder is the only row inserted, so its key is 1.
    EXPECT_EQ(db.status(1), L"D");
    EXPECT_EQ(nw::resident::readLastChecked(db.connString()), c.readBack ? std::optional(mark) : std::nullopt);
    // A minute with nothing due writes its mark alone.
    const nw::resident::TrackerMark next{mark.lastMinute + 1, mark.utcMs + 60000};
    // The following minute, 09:31, with a real time 60000 ms later. No row is due in it, so a mark
    // that moves on can only have been written without a reminder.
    const nw::resident::MinuteSpan nextSpan{next.lastMinute, next.lastMinute, next.lastMinute};
    EXPECT_FALSE(checkMinutes(db.connString(), nextSpan, next).found);
    EXPECT_EQ(nw::resident::readLastChecked(db.connString()), c.readBack ? std::optional(next) : std::nullopt);
  }
}

// Adds nothing to the fixture; the name only groups the sweep's tests.
class Sweep : public MinuteCheck {};

// What the sweep retires and hands back, for every kind of row: the rows are stored newest
// first, so the order of the result comes from the sweep and not from the table.
TEST_F(Sweep, RetiresPastOneTimeRemindersAndHandsThemBackOldestFirst) {
  // At 15:00 the row for 09:00 today is already past and the one for 22:00 is not. Both stay
  // active, because the sweep goes by the day and leaves today's rows alone.
  now_ = {kToday, 15, 0, 0};
  struct Case {
    const char* what;
    Row row;
    const wchar_t* statusAfter;
    int place;  // where it comes in the result, from 0; -1: not retired
  };
  // The places follow date, then time: 2023 is 0, the two rows of 2024-12-31 are 1 and 2 in stored
  // order, 8 June is 3, and 07:45 and 21:30 on 9 June are 4 and 5. Rows of that day without a
  // readable time come after the readable ones, again in stored order, as 6, 7 and 8.
  const Case cases[] = {
      {"one-time tomorrow", oneTime(L"2025-06-11", L"0900", L"tomorrow"), L"A", -1},
      {"one-time today, later", oneTime(L"2025-06-10", L"2200", L"tonight"), L"A", -1},
      {"one-time today, time already past", oneTime(L"2025-06-10", L"0900", L"this morning"), L"A", -1},
      {"one-time yesterday evening", oneTime(L"2025-06-09", L"2130", L"yesterday evening"), L"D", 5},
      {"one-time yesterday, unreadable time", oneTime(L"2025-06-09", L"9.30", L"odd time"), L"D", 6},
      {"one-time yesterday morning", oneTime(L"2025-06-09", L"0745", L"yesterday morning"), L"D", 4},
      {"one-time yesterday, no time", {Value(L"2025-06-09"), Value(), Value(L"no time"), Value(L"0"), Value(L"A")}, L"D", 7},
      {"one-time yesterday, 24:00 is no time", oneTime(L"2025-06-09", L"2400", L"midnight?"), L"D", 8},
      {"one-time last year", oneTime(L"2024-12-31", L"2359", L"new year's eve"), L"D", 1},
      {"one-time last year, same minute, stored later", oneTime(L"2024-12-31", L"2359", L"second on the eve"), L"D", 2},
      {"one-time two years ago", oneTime(L"2023-06-10", L"1200", L"long ago"), L"D", 0},
      {"daily with a past date", daily(L"2025-05-10", L"0900", L"every day"), L"A", -1},
      {"NULL daily counts as one-time", {Value(L"2025-06-08"), Value(L"0100"), Value(L"null daily"), Value(), Value(L"A")}, L"D", 3},
      {"no date", oneTime(L"", L"0900", L"no date"), L"A", -1},
      {"not a date", oneTime(L"09/06/2025", L"0900", L"bad date"), L"A", -1},
      {"disabled already", {Value(L"2025-06-09"), Value(L"0900"), Value(L"x"), Value(L"0"), Value(L"D")}, L"D", -1},
  };
  std::vector<long long> keys;
  for (const auto& c : cases) keys.push_back(db_.insert(c.row));

  const std::vector<RetiredReminder> retired = sweepExpiredOneTime(db_.connString());

  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(db_.status(keys[i]), cases[i].statusAfter) << cases[i].what;
  // One slot for each place from 0 to 8. A place past the end throws from at(), and a place given
  // twice leaves another slot null, which the ASSERT_NE below reports.
  std::vector<const Case*> expected(9, nullptr);
  for (const auto& c : cases)
    if (c.place >= 0) expected.at(static_cast<std::size_t>(c.place)) = &c;
  // Has to stop the test on a mismatch, as the loop indexes retired by the expected size.
  ASSERT_EQ(retired.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(expected[i], nullptr) << i;
    const Row& row = expected[i]->row;
    // The date can be dereferenced because a row gets a place only when its date is readable. The
    // time is compared as the stored value, so NULL and "2400" must be handed back unchanged.
    EXPECT_EQ(retired[i], (RetiredReminder{*row.date.asDate(), row.time, row.text.asText()}))
        << "place " << i << ": expected " << expected[i]->what << ", got " << toUtf8(retired[i].rm_text);
  }
  EXPECT_TRUE(sweepExpiredOneTime(db_.connString()).empty()) << "a second start finds nothing";
}

// The alert's text for what the sweep retired, with a stand-in for the long-date spelling.
TEST(MissedRemindersText, OneEntryPerRowWithWhenItWasDue) {
  std::vector<Date> asked;
  // Notes every date it is asked to spell, so the test can count the calls as well as compare the
  // text.
  const auto longDate = [&](Date d) {
    asked.push_back(d);
    return L"<" + formatIsoDate(d) + L">";
  };
  const std::wstring sep = kMessageSeparator;
  struct Case {
    const char* what;
    std::vector<RetiredReminder> rows;
    std::wstring text;
    // A date is spelled once for neighbouring rows that share it: two rows of the 19th and one of
    // the 20th make 2, and four rows of one day make 1.
    std::size_t datesAsked;
  };
  const Date sat{2026, 12, 19}, sun{2026, 12, 20};
  // An unreadable time drops the comma along with the time, leaving the date alone. An empty
  // message still gets its heading and the line break after it.
  const Case cases[] = {
      {"nothing retired", {}, L"", 0},
      {"one row", {{sat, Value(L"0930"), L"Pay the rent"}}, L"Missed: <2026-12-19>, 09:30 AM\r\nPay the rent", 1},
      {"noon and midnight as formatReminderTime spells them",
       {{sat, Value(L"0000"), L"a"}, {sat, Value(L"1200"), L"b"}, {sun, Value(L"2359"), L"c"}},
       L"Missed: <2026-12-19>, 12:00 AM\r\na" + sep + L"Missed: <2026-12-19>, 12:00 PM\r\nb" + sep +
           L"Missed: <2026-12-20>, 11:59 PM\r\nc",
       2},
      {"unreadable times: the date alone",
       {{sat, Value(), L"null"}, {sat, Value(L"ab12"), L"letters"}, {sat, Value(L"2460"), L"no such minute"},
        {sat, Value(L"930"), L"three digits"}},
       L"Missed: <2026-12-19>\r\nnull" + sep + L"Missed: <2026-12-19>\r\nletters" + sep +
           L"Missed: <2026-12-19>\r\nno such minute" + sep + L"Missed: <2026-12-19>\r\nthree digits",
       1},
      {"a message with line breaks and an empty one",
       {{sat, Value(L"0800"), L"line one\r\nline two"}, {sun, Value(L"0800"), L""}},
       L"Missed: <2026-12-19>, 08:00 AM\r\nline one\r\nline two" + sep + L"Missed: <2026-12-20>, 08:00 AM\r\n",
       2},
  };
  for (const Case& c : cases) {
    // The list is shared by all cases, so it is emptied before each; otherwise the counts would
    // add up.
    asked.clear();
    EXPECT_EQ(missedRemindersText(c.rows, longDate), c.text) << c.what;
    EXPECT_EQ(asked.size(), c.datesAsked) << c.what;
  }
}

// The system spells no long date before 1601: such a row (from an old or imported file) is
// announced with its stored date, and the rows after it still are announced.
TEST(MissedRemindersText, ADateTheSystemCannotSpellIsWrittenAsStored) {
  // Throws for any year before 1601, the way the system's spelling fails, so the text has to be
  // finished in spite of an error from the callback.
  const auto longDate = [](Date d) -> std::wstring {
    if (d.year < 1601) throw RunError(errInvalidCall, L"Invalid procedure call or argument");
    return L"<" + formatIsoDate(d) + L">";
  };
  // 1600-12-31 is the last day the callback refuses. The recent row comes last, to show that two
  // failures before it do not end the list.
  const std::vector<RetiredReminder> rows = {{Date{1, 1, 1}, Value(L"0930"), L"ancient"},
                                             {Date{1600, 12, 31}, Value(), L"undated time"},
                                             {Date{2026, 12, 19}, Value(L"1405"), L"recent"}};
  // Angle brackets mark a date the callback spelled. The two old ones appear without them in ISO
  // form, and the first still has its time written out.
  EXPECT_EQ(missedRemindersText(rows, longDate),
            L"Missed: 0001-01-01, 09:30 AM\r\nancient" + std::wstring(kMessageSeparator) +
                L"Missed: 1600-12-31\r\nundated time" + kMessageSeparator +
                L"Missed: <2026-12-19>, 02:05 PM\r\nrecent");
}

TEST_F(Sweep, EmptyTableIsFine) { EXPECT_TRUE(sweepExpiredOneTime(db_.connString()).empty()); }

// The new table has no column for the daily flag. It is also empty, so the error must come from
// the statement itself; an empty result would look just like a start with nothing to retire.
TEST_F(Sweep, MissingColumnIsAnError) {
  db_.execute(L"Drop table reminder_master");
  db_.execute(L"Create table reminder_master (rm_pk integer primary key, rm_date text, rm_time text, "
              L"rm_text text, rm_status text)");
  EXPECT_THROW(sweepExpiredOneTime(db_.connString()), RunError);
}

}  // namespace
