// The add tab's and the edit window's rules: checks, key rule, modes, and the statements.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Connection.h"
#include "store/Recordset.h"
#include "tests/native/store/TempDatabase.h"
#include "windows/manager/ReminderEntry.h"

namespace m = nw::manager;
using store::Value;

namespace {

// A fixed day and a fixed 08:00 stand in for the clock, so the results do not depend on when the
// tests run. The checks get both as arguments.
const Date kToday{2024, 3, 15};
const LocalDateTime kNow{kToday, 8, 0, 0};

// The date is checked first, then an empty text, then the length, and just the first failure is
// told. Spaces alone count as empty but a line break does not. The length is taken with the outer
// spaces: 1 + 249 + 1 is 251 and is refused, though trimmed it would fit.
TEST(CheckEntry, FirstFailingCheckInOrder) {
  struct Case {
    const char* what;
    Date chosen;
    std::wstring text;
    const wchar_t* expected;  // nullptr: accepted
  } cases[] = {
      {"today accepted", kToday, L"Tea", nullptr},
      {"later accepted", {2030, 1, 1}, L"Tea", nullptr},
      {"yesterday refused", {2024, 3, 14}, L"Tea", m::kMsgPastDate},
      {"past date with empty text: date only", {2023, 1, 1}, L"", m::kMsgPastDate},
      {"empty", kToday, L"", m::kMsgEmptyText},
      {"spaces only", kToday, L"     ", m::kMsgEmptyText},
      {"a line break is not empty", kToday, L"\r\n", nullptr},
      {"250 accepted", kToday, std::wstring(250, L'x'), nullptr},
      {"251 refused", kToday, std::wstring(251, L'x'), m::kMsgTooLong},
      {"spaces count in the length", kToday, L" " + std::wstring(249, L'x') + L" ", m::kMsgTooLong},
      // 125 characters outside the BMP are 250 UTF-16 units; one more BMP character is 251.
      {"250 units of surrogate pairs", kToday, [] {
         std::wstring s;
         for (int i = 0; i < 125; ++i) s += L"\U0001F600";
         return s;
       }(), nullptr},
      {"251 units with surrogate pairs", kToday, [] {
         // Where wchar_t has 32 bits, as on Linux, this string has 126 elements, and its size()
         // alone would let it pass. The check has to count each character above U+FFFF as two: 1 +
         // 2 * 125 = 251.
         std::wstring s = L"x";
         for (int i = 0; i < 125; ++i) s += L"\U0001F600";
         return s;
       }(), m::kMsgTooLong},
  };
  for (const Case& c : cases) {
    const std::optional<std::wstring> got = m::checkEntry(c.chosen, kToday, c.text);
    // The assertion comes before *got, since reading an empty optional is undefined.
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.what;
      EXPECT_EQ(*got, c.expected) << c.what;
    } else {
      EXPECT_FALSE(got.has_value()) << c.what << ": " << (got ? toUtf8(*got) : "");
    }
  }
}

// A one-time reminder saved active for today must not be for a minute gone by: it would be
// stored active and never fire. At 08:00 on kToday.
TEST(CheckEntry, ATimeGoneByTodayIsRefusedOnlyWhereItWouldNeverFire) {
  // The comparison goes by the minute: at 08:00, 07:59 is gone and 08:00 still counts. It applies
  // only to a reminder that is for today, does not repeat and is saved active; change any one of
  // the three and the same time is accepted. The last rows fix its place in the order, after the
  // date and before the text and its length.
  struct Case {
    const char* what;
    Date date;
    int hour, minute;
    Repeat repeat;
    bool active;
    std::wstring text;
    const wchar_t* expected;  // nullptr: accepted
  } cases[] = {
      {"a minute ago", kToday, 7, 59, Repeat::None, true, L"Tea", m::kMsgPastTime},
      {"midnight today", kToday, 0, 0, Repeat::None, true, L"Tea", m::kMsgPastTime},
      {"the current minute fires at once", kToday, 8, 0, Repeat::None, true, L"Tea", nullptr},
      {"the next minute", kToday, 8, 1, Repeat::None, true, L"Tea", nullptr},
      {"tomorrow at an earlier time", addDays(kToday, 1), 7, 0, Repeat::None, true, L"Tea", nullptr},
      {"saved disabled", kToday, 7, 0, Repeat::None, false, L"Tea", nullptr},
      {"daily: its next day is stored", kToday, 7, 0, Repeat::Daily, true, L"Tea", nullptr},
      {"weekly: its next day is stored", kToday, 7, 0, Repeat::Weekly, true, L"Tea", nullptr},
      {"weekdays too", kToday, 7, 0, Repeat::Weekdays, true, L"Tea", nullptr},
      {"the date is checked first", addDays(kToday, -1), 7, 0, Repeat::None, true, L"", m::kMsgPastDate},
      {"the time before the text", kToday, 7, 0, Repeat::None, true, L"  ", m::kMsgPastTime},
      {"then the text", kToday, 9, 0, Repeat::None, true, L"  ", m::kMsgEmptyText},
      {"then the length", kToday, 9, 0, Repeat::None, true, std::wstring(251, L'x'), m::kMsgTooLong},
  };
  for (const Case& c : cases) {
    const std::optional<std::wstring> got = m::checkEntry({c.date, c.hour, c.minute, c.text, c.repeat}, kNow, c.active);
    if (c.expected) {
      ASSERT_TRUE(got.has_value()) << c.what;
      EXPECT_EQ(*got, c.expected) << c.what;
    } else {
      EXPECT_FALSE(got.has_value()) << c.what << ": " << (got ? toUtf8(*got) : "");
    }
  }
}

// The key is changed in place, and only the plain apostrophe changes. The curly one, U+2019,
// stays, and so do the line break, the tab and the double quote.
TEST(MessageKey, ApostropheBecomesBackquoteAndEverythingElseGoesInAsTyped) {
  struct Case {
    wchar_t in, out;
  } cases[] = {{L'\'', L'`'}, {L'\r', L'\r'}, {L'\n', L'\n'}, {L'\t', L'\t'}, {L'a', L'a'},
               {L'"', L'"'},  {L'`', L'`'},   {L'\x2019', L'\x2019'}};
  for (const Case& c : cases) {
    // A copy is passed because the function writes to its argument and the case is const.
    wchar_t ch = c.in;
    m::applyMessageKey(ch);
    EXPECT_EQ(ch, c.out) << int(c.in);
  }
}

// Both parts are padded to two digits: 9 and 5 give "0905", not "95". With a fixed width, the
// order of the texts is also the order of the times.
TEST(StoredTime, HourAndMinuteAsFourDigits) {
  EXPECT_EQ(m::storedTime(17, 30), L"1730");
  EXPECT_EQ(m::storedTime(9, 5), L"0905");
  EXPECT_EQ(m::storedTime(0, 0), L"0000");
  EXPECT_EQ(m::storedTime(23, 59), L"2359");
}

// This is the way back from storedTime. An hour of 24, a minute of 60, an empty text and one with
// something other than digits give no value instead of a corrected one; "12:0" has the right
// length and still fails.
TEST(PickerTime, WellFormedTimesOnly) {
  struct Case {
    std::wstring stored;
    std::optional<std::pair<int, int>> expected;
  } cases[] = {{L"1200", std::pair{12, 0}}, {L"0000", std::pair{0, 0}},  {L"1305", std::pair{13, 5}},
               {L"2359", std::pair{23, 59}}, {L"0905", std::pair{9, 5}}, {L"2400", std::nullopt},
               {L"0960", std::nullopt},      {L"", std::nullopt},        {L"12:0", std::nullopt},
               {L"ab12", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(m::pickerTimeOf(c.stored), c.expected) << toUtf8(c.stored);
}

// Ticking the box turns the stored state round, so the saved status is A for an active reminder
// left unticked and for a disabled one ticked. The first flag of the state is true in just those
// two cases. The second is false only for a disabled reminder left unticked.
TEST(EditModes, ControlsAndSavedStatusFollowTheModeTable) {
  struct Case {
    m::EditMode mode;
    const wchar_t* caption;
    bool ticked;
    m::EditControlsState state;
    const wchar_t* status;
  } cases[] = {
      {m::EditMode::Active, L"Disable this Reminder", false, {true, true}, L"A"},
      {m::EditMode::Active, L"Disable this Reminder", true, {false, true}, L"D"},
      {m::EditMode::Disabled, L"Enable this Reminder", false, {false, false}, L"D"},
      {m::EditMode::Disabled, L"Enable this Reminder", true, {true, true}, L"A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m::modeCaption(c.mode), std::wstring(c.caption));
    EXPECT_EQ(m::editControlsState(c.mode, c.ticked), c.state) << toUtf8(std::wstring(c.caption)) << c.ticked;
    EXPECT_EQ(m::savedStatus(c.mode, c.ticked), c.status) << toUtf8(std::wstring(c.caption)) << c.ticked;
  }
  // The mode comes from the stored status alone.
  m::EditRecord stored;
  stored.disabledMode = true;
  EXPECT_EQ(m::editModeOf(stored), m::EditMode::Disabled);
  stored.disabledMode = false;
  EXPECT_EQ(m::editModeOf(stored), m::EditMode::Active);
}

// GoogleTest builds a new fixture object for each test, so each starts with a database of its own
// and nothing is left over from the test before.
class EntryDatabase : public ::testing::Test {
 protected:
  nwtest::TempDatabase db;

  // The columns are compared as text, in the form they are stored: the time is four digits and the
  // daily mark "0" or "1". The defaulted comparison covers all five.
  struct Stored {
    std::wstring date, time, text, daily, status;
    friend bool operator==(const Stored&, const Stored&) = default;
  };
  // The row is read through a new connection, not the one that wrote it, so a test sees what
  // reached the database.
  Stored row(long long pk) {
    store::Connection cn;
    cn.Open(db.connString());
    store::Recordset rs;
    rs.Open(L"select * from reminder_master where rm_pk=?", cn, store::adOpenStatic,
            store::adLockReadOnly, store::adCmdUnspecified, {Value(pk)});
    // GoogleTest's ASSERT macros need a function returning void. This one returns a row, so it
    // notes the failure and gives back an empty Stored, which the caller's comparison then reports
    // too.
    EXPECT_FALSE(rs.eof());
    if (rs.eof()) return {};
    return {rs.Fields(L"rm_date").asText(), rs.Fields(L"rm_time").asText(),
            rs.Fields(L"rm_text").asText(), rs.Fields(L"rm_daily").asText(),
            rs.Fields(L"rm_status").asText()};
  }
};

// Quotes, a piece of SQL, several scripts and a line break have to come back unchanged. Building a
// statement by joining texts would break on the first two; the text has to travel as a value.
TEST_F(EntryDatabase, InsertAndUpdateStoreEveryTextExactly) {
  const std::wstring texts[] = {
      L"it's O'Brien's \"big\" day",
      L"'); drop table reminder_master; --",
      L"Привет, 世界, مرحبا, \U0001F600",
      L"line one\r\nline two",
  };
  for (const std::wstring& text : texts) {
    store::Connection cn;
    cn.Open(db.connString());
    m::insertReminder(cn, {{2024, 3, 15}, 17, 30, text, true, L"A"});
    // The new key belongs to the connection that made the insert, so it is asked for before that
    // connection is closed.
    const long long pk = cn.lastInsertId();
    cn.Close();
    EXPECT_EQ(row(pk), (Stored{L"2024-03-15", L"1730", text, L"1", L"A"})) << toUtf8(text);

    store::Connection cn2;
    cn2.Open(db.connString());
    // Every column gets a new value, so one forgotten in the update would show in the comparison
    // below. The spaces put around the text must survive: this function does not trim.
    m::updateReminder(cn2, pk, {{2025, 1, 2}, 9, 5, L"  " + text + L"  ", false, L"D"});
    // From the second text on, the table holds more than one row, so a count of 1 also shows that
    // the update kept to its key.
    EXPECT_EQ(cn2.recordsAffected(), 1);
    cn2.Close();
    EXPECT_EQ(row(pk), (Stored{L"2025-01-02", L"0905", L"  " + text + L"  ", L"0", L"D"}));
  }
}

// Each column is read on its own, and one that cannot be read does not spoil the others: a bad
// date gives no date, a bad time 00:00, a missing text an empty one. Only a capital "D" means
// disabled; "d", "a" and null do not. A text of 10000 characters comes back whole, although the
// check on saving stops at 250.
TEST_F(EntryDatabase, LoadReadsWhatCanBeReadOfEachRow) {
  struct Case {
    const char* what;
    nwtest::Row stored;
    m::EditRecord expected;
  } cases[] = {
      {"active one-time", {L"2024-03-20", L"1305", L"Tea", L"0", L"A"}, {Date{2024, 3, 20}, 13, 5, L"Tea", false, false}},
      {"disabled daily", {L"2024-01-01", L"0000", L"Pills", L"1", L"D"}, {Date{2024, 1, 1}, 0, 0, L"Pills", true, true}},
      {"noon", {L"2024-01-01", L"1200", L"x", L"0", L"A"}, {Date{2024, 1, 1}, 12, 0, L"x", false, false}},
      {"lower-case d is not disabled", {L"2024-01-01", L"1200", L"x", L"0", L"d"}, {Date{2024, 1, 1}, 12, 0, L"x", false, false}},
      {"hostile", {Value(), L"9x", Value(), L"x", Value()}, {std::nullopt, 0, 0, L"", false, false}},
      {"long text", {L"not a date", Value(), std::wstring(10000, L'w'), Value(), L"a"},
       {std::nullopt, 0, 0, std::wstring(10000, L'w'), false, false}},
  };
  for (const Case& c : cases) {
    const long long pk = db.insert(c.stored);
    const m::EditRecord r = m::loadReminder(db.connString(), pk);
    EXPECT_EQ(r.date, c.expected.date) << c.what;
    EXPECT_EQ(r.hour, c.expected.hour) << c.what;
    EXPECT_EQ(r.minute, c.expected.minute) << c.what;
    EXPECT_EQ(r.text, c.expected.text) << c.what;
    EXPECT_EQ(r.daily, c.expected.daily) << c.what;
    EXPECT_EQ(r.disabledMode, c.expected.disabledMode) << c.what;
  }
}

TEST_F(EntryDatabase, LoadOfAGoneRowSaysSo) {
  // The row is added first and then deleted, so the key is one that did exist, as when a reminder
  // disappears between being listed and being opened.
  const long long pk = db.insert({L"2024-01-01", L"0900", L"x", L"0", L"A"});
  db.execute(L"delete from reminder_master");
  try {
    m::loadReminder(db.connString(), pk);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.description, m::kMsgNotFound);
  }
}

// A database that cannot be opened gives the same exception type as a row that is gone, so a
// caller can handle both in one place.
TEST(EntryErrors, MissingDatabaseRaisesRunError) {
  nwtest::TempFolder folder;
  EXPECT_THROW(m::loadReminder(nwtest::connStringFor(folder.file("absent.mdb")), 1), RunError);
}

// The one save of the add tab and the edit window: the input check first, then the write with
// the scheduler held still, which runs again once the write is in. A failing write keeps it
// still until the window has shown the error and lets go.
class SavePath : public EntryDatabase {
 protected:
  std::vector<bool> switched;  // every switch of the scheduler, in order (false: stopped)
  void SetUp() override {
    // The function given here stays in place beyond this call and holds a pointer to the fixture,
    // so it has to be taken out again before the fixture is destroyed.
    m::provideSchedulerSwitch([this](bool running) { switched.push_back(running); });
  }
  // An empty function replaces the one from SetUp. Without this, a later switch would write into
  // the vector of a fixture that no longer exists.
  void TearDown() override { m::provideSchedulerSwitch({}); }
  long long rows() {
    store::Connection cn;
    cn.Open(db.connString());
    store::Recordset rs;
    rs.Open(L"select rm_pk from reminder_master", cn, store::adOpenStatic, store::adLockReadOnly);
    return rs.RecordCount();
  }
};

// The recorded switches must be exactly one stop and one start, and the pause must be free again
// on return. The outer spaces are gone from the stored text but the apostrophe stays: the
// backquote rule belongs to typed keys, not to saving.
TEST_F(SavePath, AddWritesTheTrimmedMessageWithTheSchedulerStoppedAroundTheWrite) {
  m::SchedulerPause pause;
  const m::ReminderInput input{kToday, 9, 5, L"  tea with O'Brien  ", Repeat::Daily};
  EXPECT_EQ(m::addReminder(db.connString(), kNow, input, pause), std::nullopt);
  EXPECT_EQ(switched, (std::vector<bool>{false, true}));
  EXPECT_FALSE(pause.held());
  ASSERT_EQ(rows(), 1);
  // The database is new, so the first row added has key 1.
  const Stored r = row(1);
  EXPECT_EQ(r, (Stored{L"2024-03-15", L"0905", L"tea with O'Brien", L"1", L"A"}));
}

// Unlike adding, changing does not trim: "  new  " keeps its spaces. The status is the caller's
// too; the row was active and is stored as "D" because that was passed in.
TEST_F(SavePath, ChangeWritesTheMessageAsItStandsAndTheGivenStatus) {
  const long long pk = db.insert({Value(L"2024-03-20"), Value(L"0900"), Value(L"old"), Value(L"0"), Value(L"A")});
  m::SchedulerPause pause;
  const m::ReminderInput input{Date{2024, 4, 1}, 23, 59, L"  new  ", Repeat::None};
  EXPECT_EQ(m::changeReminder(db.connString(), kNow, pk, input, L"D", {}, pause), std::nullopt);
  EXPECT_EQ(switched, (std::vector<bool>{false, true}));
  EXPECT_EQ(row(pk), (Stored{L"2024-04-01", L"2359", L"  new  ", L"0", L"D"}));
}

// A stored reminder keeps the date it was made with. Where that date is not the day it comes
// (a daily one, or one saved disabled), a day gone by does not stop a change; a one-time
// reminder saved active on it would never fire, and a new reminder's date is checked as ever.
TEST_F(SavePath, ADateGoneByStopsOnlyASaveThatWouldComeOnIt) {
  // Five days before kToday is 2024-03-10, the date written out in the expected rows. Both have to
  // move together.
  const Date madeOn = addDays(kToday, -5);
  struct Case {
    const char* what;
    Repeat repeat;
    const wchar_t* status;
    const wchar_t* changeRefusal;  // nullptr: saved
    Stored stored;                 // what the change leaves
  } cases[] = {
      {"daily, message changed", Repeat::Daily, L"A", nullptr, {L"2024-03-10", L"0700", L"walk", L"1", L"A"}},
      {"daily, disabled", Repeat::Daily, L"D", nullptr, {L"2024-03-10", L"0700", L"walk", L"1", L"D"}},
      {"one-time, disabled", Repeat::None, L"D", nullptr, {L"2024-03-10", L"0700", L"walk", L"0", L"D"}},
      {"one-time, active: it would never fire", Repeat::None, L"A", m::kMsgPastDate,
       {L"2024-03-10", L"0700", L"old", L"0", L"D"}},
  };
  for (const Case& c : cases) {
    // The row starts with the text "old" and status "D", so a refused change can be told from a
    // saved one: after the refusal both must still be there.
    const long long pk =
        db.insert({Value(L"2024-03-10"), Value(L"0700"), Value(L"old"), Value(c.repeat == Repeat::Daily ? L"1" : L"0"), Value(L"D")});
    m::SchedulerPause pause;
    const m::ReminderInput input{madeOn, 7, 0, L"walk", c.repeat};
    // An accepted change stores the old date as it was given. It is not moved on to the reminder's
    // next day, not even for a daily one.
    const std::optional<std::wstring> got = m::changeReminder(db.connString(), kNow, pk, input, c.status, {}, pause);
    if (c.changeRefusal)
      EXPECT_EQ(got, std::wstring(c.changeRefusal)) << c.what;
    else
      EXPECT_EQ(got, std::nullopt) << c.what;
    EXPECT_EQ(row(pk), c.stored) << c.what;
    // The same entry as a new reminder is refused for its date.
    EXPECT_EQ(m::addReminder(db.connString(), kNow, input, pause), std::wstring(m::kMsgPastDate)) << c.what;
  }
}

TEST_F(SavePath, ARefusedEntryTouchesNeitherTheDatabaseNorTheScheduler) {
  struct Case {
    Date date;
    std::wstring text;
    const wchar_t* refusal;
  } cases[] = {{addDays(kToday, -1), L"late", m::kMsgPastDate},
               {kToday, L"   ", m::kMsgEmptyText},
               {kToday, std::wstring(251, L'x'), m::kMsgTooLong}};
  // This row gives changeReminder a real key, so a refusal can come from the entry alone, and the
  // count and text at the end show that nothing was added or overwritten.
  const long long pk = db.insert({Value(L"2024-03-20"), Value(L"0900"), Value(L"kept"), Value(L"0"), Value(L"A")});
  for (const Case& c : cases) {
    m::SchedulerPause pause;
    const m::ReminderInput input{c.date, 10, 0, c.text, Repeat::None};
    EXPECT_EQ(m::addReminder(db.connString(), kNow, input, pause), std::wstring(c.refusal));
    EXPECT_EQ(m::changeReminder(db.connString(), kNow, pk, input, L"A", {}, pause), std::wstring(c.refusal));
    // The entry is checked before the scheduler is stopped, so a refusal has nothing to let go.
    EXPECT_FALSE(pause.held());
  }
  // Six refused saves, an add and a change for each of the three cases, must leave no switch at
  // all, not even a stop and start that cancel out.
  EXPECT_TRUE(switched.empty());
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(row(pk).text, L"kept");
}

TEST_F(SavePath, BothSavesRefuseATimeGoneByTodayAndChangeNothing) {
  const long long pk = db.insert({Value(L"2024-03-20"), Value(L"0900"), Value(L"kept"), Value(L"0"), Value(L"A")});
  m::SchedulerPause pause;
  // 07:59 is one minute before kNow on the same day, the closest time that is refused.
  const m::ReminderInput input{kToday, 7, 59, L"too late", Repeat::None};
  EXPECT_EQ(m::addReminder(db.connString(), kNow, input, pause), std::wstring(m::kMsgPastTime));
  EXPECT_EQ(m::changeReminder(db.connString(), kNow, pk, input, L"A", {}, pause), std::wstring(m::kMsgPastTime));
  EXPECT_TRUE(switched.empty());
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(row(pk), (Stored{L"2024-03-20", L"0900", L"kept", L"0", L"A"}));
  // Saved disabled it can never fire, so it goes in as it stands.
  EXPECT_EQ(m::changeReminder(db.connString(), kNow, pk, input, L"D", {}, pause), std::nullopt);
  EXPECT_EQ(row(pk), (Stored{L"2024-03-15", L"0759", L"too late", L"0", L"D"}));
}

TEST_F(SavePath, AFailedWriteKeepsTheSchedulerStoppedUntilThePauseLetsGo) {
  // The trigger makes SQLite abort each insert, so the write fails after the connection is open
  // and the entry has passed its checks, which is the point where the scheduler already stands
  // still.
  db.execute(L"create trigger refuse before insert on reminder_master "
             L"begin select raise(abort, 'the disk said no'); end");
  {
    // The pause belongs to the caller, not to addReminder, so it outlives the exception. The block
    // around it sets the moment it is destroyed, and that is what starts the scheduler again.
    m::SchedulerPause pause;
    EXPECT_THROW(m::addReminder(db.connString(), kNow, {kToday, 10, 0, L"refused", Repeat::None}, pause), RunError);
    EXPECT_TRUE(pause.held());
    EXPECT_EQ(switched, std::vector<bool>{false}) << "the error is shown before a tick may run";
  }
  // The start comes from the end of the block above; nothing else was called in between.
  EXPECT_EQ(switched, (std::vector<bool>{false, true}));
  EXPECT_EQ(rows(), 0);
}

TEST_F(SavePath, ARowThatWentAwayIsNotFoundAndTheSchedulerRunsAgain) {
  m::SchedulerPause pause;
  try {
    // The table is empty, so key 4711 finds no row. The entry itself is valid, so the save gets
    // past the checks and stops the scheduler before it learns this.
    m::changeReminder(db.connString(), kNow, 4711, {kToday, 10, 0, L"gone", Repeat::None}, L"A", {}, pause);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.description, m::kMsgNotFound);
  }
  // Here the pause is already free when the error arrives, unlike after a failed write: the
  // scheduler runs again without waiting for the caller.
  EXPECT_FALSE(pause.held());
  EXPECT_EQ(switched, (std::vector<bool>{false, true}));
}

// The connection is opened before the scheduler is stopped, so a failure to open leaves no switch
// to undo. Stopping first would show up here as a recorded false.
TEST_F(SavePath, ADatabaseThatCannotBeOpenedLeavesTheSchedulerAlone) {
  nwtest::TempFolder elsewhere;
  m::SchedulerPause pause;
  EXPECT_THROW(m::addReminder(nwtest::connStringFor(elsewhere.file("absent.mdb")), kNow,
                              {kToday, 10, 0, L"nowhere", Repeat::None}, pause),
               RunError);
  EXPECT_TRUE(switched.empty());
}

}  // namespace
