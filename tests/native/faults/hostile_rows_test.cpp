// Rows that the program itself never writes, put straight into the table by some other hand:
// times that are no time of day, dates that are no date, NULLs, odd flags, messages empty or
// huge or full of control characters. None may crash the tick, the startup sweep, the two
// lists or the edit window's load, and none may spoil the ordinary row beside it. Each hostile
// row is either shown, with the cells that can be read and empty ones where nothing sensible
// can be said, or skipped, by the same rules that decide an ordinary row.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "TempDatabase.h"
#include "base/Clock.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteCheck.h"
#include "store/General.h"
#include "windows/manager/ReminderEntry.h"
#include "windows/manager/ReminderList.h"
#include "windows/notify/TodayReminders.h"

namespace {

using nwtest::Row;
using nwtest::TempDatabase;
using store::Value;

const Date kToday{2025, 6, 10};
const LocalDateTime kTick{kToday, 9, 30, 0};
const wchar_t* const kPast = L"2025-06-01";
const std::wstring kSep = nw::resident::kMessageSeparator;

std::wstring longDate(Date d) { return L"long " + formatIsoDate(d); }

enum Column { Date_, Time, Text, Daily, Status };

struct Case {
  const char* what;
  Column column;
  Value value;
  // The tick at 09:30 on the row's own day: does it fire, and what is its status after?
  bool fires;
  const wchar_t* statusAfterTick;
  // The startup sweep of the same row dated in the past: is it retired?
  bool sweepRetires;
  // The today's list: is the row listed?
  bool listedToday;
  // The item texts: the first 20 units of the message and "..." in the manager list, the first
  // 25 and "..." in the today's list.
  std::wstring itemText = L"the odd one...";
  std::wstring todayText = L"the odd one...";
};

// An active one-time reminder for today at 09:30, with one column replaced.
Row hostile(const Case& c, const wchar_t* date) {
  Row r{Value(date), Value(L"0930"), Value(L"the odd one"), Value(L"0"), Value(L"A")};
  Value* cols[] = {&r.date, &r.time, &r.text, &r.daily, &r.status};
  *cols[c.column] = c.value;
  return r;
}

const Row kOrdinary{Value(L"2025-06-10"), Value(L"0930"), Value(L"the ordinary one"), Value(L"0"),
                    Value(L"A")};

const std::wstring kLong(10000, L'x');
const std::wstring kControls = std::wstring(L"bell\a esc\x1b[31m tab\t nul-free \x01\x02\x7f cr\r lf\n end");

const Case kCases[] = {
    // what, column, value, fires, status after the tick, sweep retires, listed today
    {"time ab", Time, Value(L"ab"), false, L"A", true, true},
    {"time 9", Time, Value(L"9"), false, L"A", true, true},
    {"time 2400", Time, Value(L"2400"), false, L"A", true, true},
    {"time 0960", Time, Value(L"0960"), false, L"A", true, true},
    {"time empty", Time, Value(L""), false, L"A", true, true},
    {"time NULL", Time, Value(), false, L"A", true, true},
    {"time as a number", Time, Value(930), false, L"A", true, true},
    {"date NULL", Date_, Value(), false, L"A", false, false},
    {"date not a date", Date_, Value(L"not a date"), false, L"A", false, false},
    {"date out of the calendar", Date_, Value(L"2025-02-30"), false, L"A", false, false},
    {"text NULL", Text, Value(), true, L"D", true, true, L"...", L"..."},
    {"text empty", Text, Value(L""), true, L"D", true, true, L"...", L"..."},
    {"text of 10000 characters", Text, Value(kLong), true, L"D", true, true,
     L"xxxxxxxxxxxxxxxxxxxx...", L"xxxxxxxxxxxxxxxxxxxxxxxxx..."},
    {"text with control characters", Text, Value(kControls), true, L"D", true, true,
     L"bell\a esc\x1b[31m tab\t ...", L"bell\a esc\x1b[31m tab\t nul-f..."},
    {"status a", Status, Value(L"a"), false, L"a", false, false},
    {"status NULL", Status, Value(), false, L"<NULL>", false, false},
    {"daily x", Daily, Value(L"x"), true, L"D", true, true},
    {"daily NULL", Daily, Value(), true, L"D", true, true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// rm_status of a row, with NULL shown as such.
std::wstring statusOf(const TempDatabase& db, long long pk) {
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"select rm_status from reminder_master where rm_pk = ?", cn, store::adOpenStatic,
          store::adLockReadOnly, store::adCmdUnspecified, {Value(pk)});
  if (rs.eof()) return L"<gone>";
  return rs.Fields(L"rm_status").isNull() ? L"<NULL>" : rs.Fields(L"rm_status").asText();
}

class HostileRow : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { setTestClock([] { return kTick; }); }
  void TearDown() override { clearTestClock(); }
};

TEST_P(HostileRow, TheTickFiresOrSkipsItAndTheOrdinaryRowStillFires) {
  const Case& c = GetParam();
  TempDatabase db;
  const long long odd = db.insert(hostile(c, L"2025-06-10"));
  const long long ordinary = db.insert(kOrdinary);

  nw::resident::MinuteCheckResult r;
  ASSERT_NO_THROW(r = nw::resident::checkMinutes(db.connString(), {kTick}));
  EXPECT_TRUE(r.found);
  const std::wstring oddText = hostile(c, L"2025-06-10").text.asText();
  // An empty message adds nothing to the alert, not even a separator line.
  const bool shown = c.fires && !oddText.empty();
  EXPECT_EQ(r.text, shown ? oddText + kSep + L"the ordinary one" : L"the ordinary one");
  EXPECT_EQ(statusOf(db, odd), c.statusAfterTick);
  EXPECT_EQ(statusOf(db, ordinary), L"D");
}

TEST_P(HostileRow, TheSweepRetiresItByTheOrdinaryRuleOnly) {
  const Case& c = GetParam();
  TempDatabase db;
  const Row row = hostile(c, kPast);
  const long long odd = db.insert(row);
  const long long ordinary = db.insert({Value(kPast), Value(L"0800"), Value(L"past"), Value(L"0"),
                                        Value(L"A")});
  std::vector<nw::resident::RetiredReminder> retired;
  ASSERT_NO_THROW(retired = nw::resident::sweepExpiredOneTime(db.connString()));
  EXPECT_EQ(retired.size(), c.sweepRetires ? 2u : 1u);
  const std::wstring untouched = row.status.isNull() ? L"<NULL>" : row.status.asText();
  EXPECT_EQ(statusOf(db, odd), c.sweepRetires ? L"D" : untouched);
  EXPECT_EQ(statusOf(db, ordinary), L"D");
}

TEST_P(HostileRow, TheManagerListShowsItWithTheCellsThatCanBeRead) {
  const Case& c = GetParam();
  TempDatabase db;
  const Row row = hostile(c, L"2025-06-10");
  const long long odd = db.insert(row);
  db.insert(kOrdinary);

  nw::manager::ReminderList list;
  ASSERT_NO_THROW(list = nw::manager::buildReminderList(
                      nw::manager::readReminderRecords(db.connString()), longDate));
  ASSERT_EQ(list.rows.size(), 2u);
  const auto it = std::find_if(list.rows.begin(), list.rows.end(),
                               [&](const nw::manager::ListRow& l) { return l.pk == odd; });
  ASSERT_NE(it, list.rows.end());

  // A time is shown only when it is a time of day; a date only when it is a date.
  const bool goodTime = c.column != Time;
  EXPECT_EQ(it->time, goodTime ? L"09:30 AM" : L"");
  EXPECT_EQ(it->daily, L"");  // neither "x" nor NULL reads as daily
  EXPECT_EQ(it->date, c.column == Date_ ? L"" : L"long 2025-06-10");
  EXPECT_EQ(it->active, c.column != Status);
  EXPECT_EQ(it->text, c.itemText);
  EXPECT_EQ(list.activeCount, c.column == Status ? 1 : 2);
}

TEST_P(HostileRow, TheTodaysListListsItOrSkipsItAndNeverShowsATimeThatIsNone) {
  const Case& c = GetParam();
  TempDatabase db;
  const Row row = hostile(c, L"2025-06-10");
  db.insert(row);
  db.insert(kOrdinary);

  std::vector<nw::notify::TodayRow> rows;
  ASSERT_NO_THROW(rows = nw::notify::readTodayRows(db.connString(), kToday));
  const nw::notify::TodayRow ordinaryRow{L"the ordinary one...", L"09:30 AM", true};
  ASSERT_EQ(rows.size(), c.listedToday ? 2u : 1u);
  EXPECT_NE(std::find(rows.begin(), rows.end(), ordinaryRow), rows.end());
  if (!c.listedToday) return;
  const auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const nw::notify::TodayRow& t) { return !(t == ordinaryRow); });
  ASSERT_NE(it, rows.end());
  EXPECT_EQ(it->text, c.todayText);
  // The same cell as the manager list shows for the row: a time of day or nothing. A stored
  // "2400" shown as noon would promise an alert that never comes.
  EXPECT_EQ(it->time, c.column == Time ? L"" : L"09:30 AM") << "stored time " << toUtf8(row.time.asText());
}

TEST_P(HostileRow, TheEditWindowLoadsWhatCanBeRead) {
  const Case& c = GetParam();
  TempDatabase db;
  const Row row = hostile(c, L"2025-06-10");
  const long long odd = db.insert(row);

  nw::manager::EditRecord e;
  ASSERT_NO_THROW(e = nw::manager::loadReminder(db.connString(), odd));
  if (c.column == Date_) {
    EXPECT_FALSE(e.date.has_value());
  } else {
    EXPECT_EQ(e.date, std::optional<Date>(kToday));
  }
  // Unreadable times come up as midnight, which the user sees and can correct.
  EXPECT_EQ(std::pair(e.hour, e.minute), c.column == Time ? std::pair(0, 0) : std::pair(9, 30));
  EXPECT_EQ(e.text, row.text.asText());  // the whole message, to be put right in the editor
  EXPECT_FALSE(e.daily);
  EXPECT_FALSE(e.disabledMode);  // only "D" is the disabled mode
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileRow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A daily reminder does not care for its date: even a damaged one fires every day and stays.
TEST(HostileDailyRow, FiresWhateverItsDateSays) {
  setTestClock([] { return kTick; });
  for (const Value& date : {Value(), Value(L"not a date"), Value(L"")}) {
    TempDatabase db;
    const long long pk =
        db.insert({date, Value(L"0930"), Value(L"every day"), Value(L"1"), Value(L"A")});
    const auto r = nw::resident::checkMinutes(db.connString(), {kTick});
    EXPECT_EQ(r.text, L"every day");
    EXPECT_EQ(statusOf(db, pk), L"A");
    EXPECT_TRUE(nw::resident::sweepExpiredOneTime(db.connString()).empty());
  }
  clearTestClock();
}

}  // namespace
