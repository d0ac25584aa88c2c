// What the manager list shows for each stored row, and how it reads and deletes rows.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Repeats.h"
#include "store/Snoozes.h"
#include "tests/native/store/TempDatabase.h"
#include "windows/manager/ReminderList.h"

namespace nw::manager {
// A row in a failure reads as its cells, not as its bytes.
void PrintTo(const ListRow& r, std::ostream* os) {
  *os << "{" << r.pk << ", \"" << toUtf8(r.text) << "\", \"" << toUtf8(r.date) << "\", \"" << toUtf8(r.time)
      << "\", \"" << toUtf8(r.daily) << "\", " << (r.active ? "active" : "disabled") << "}";
}
}  // namespace nw::manager

using nw::manager::ListRow;
using nw::manager::ReminderRecord;
using store::Value;

namespace {

// A long date that shows exactly which date it was given.
std::wstring fakeLongDate(Date d) { return L"long " + formatIsoDate(d); }

// The limit counts UTF-16 units, and the dots come on top of it, so a full cell is 23 units long.
// They are added even when nothing was cut, and a null text gives the dots alone. The space after
// "electricity" is the 20th unit and stays. With 19 letters before the emoji its two units would
// end at 21, so it is dropped whole; with 18 they end at exactly 20 and it stays.
TEST(ListItemText, CutsAt20UnitsAndAlwaysAddsDots) {
  struct Case {
    Value text;
    std::wstring expected;
  } cases[] = {
      {L"Tea", L"Tea..."},
      {Value(), L"..."},
      {std::wstring(20, L'x'), std::wstring(20, L'x') + L"..."},
      {L"Pay the electricity bill before the 20th", L"Pay the electricity ..."},
      // A character outside the BMP takes two units and is never cut in half.
      {std::wstring(19, L'a') + L"\U0001F600z", std::wstring(19, L'a') + L"..."},
      {std::wstring(18, L'a') + L"\U0001F600z", std::wstring(18, L'a') + L"\U0001F600..."},
      {std::wstring(10000, L'q'), std::wstring(20, L'q') + L"..."},
      // A message of several lines is listed on one line, each break one space, counted so.
      {L"Milk\r\nBread\nEggs\rTea", L"Milk Bread Eggs Tea..."},
      {L"Line one\r\n\r\nLine three is long", L"Line one  Line three..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nw::manager::listItemText(c.text), c.expected) << toUtf8(c.text.asText());
}

// The two flags follow different rules. Daily goes by the number the value reads as, so text with
// a leading space or a decimal point still counts, while null, empty and non-numeric text do not.
// Active is an exact text match, so a lower-case letter or a trailing space already makes the row
// disabled.
TEST(ListFlags, DailyIsNumericOneAndActiveIsExactlyUpperA) {
  struct DailyCase {
    Value v;
    bool daily;
  } daily[] = {{L"1", true},  {L"0", false}, {Value(1), true}, {L" 1", true},  {L"1.0", true},
               {L"x", false}, {Value(), false}, {L"", false},  {L"2", false}, {L"-1", false}};
  for (const DailyCase& c : daily)
    EXPECT_EQ(isDailyForManager(c.v), c.daily) << toUtf8(c.v.asText());

  struct StatusCase {
    Value v;
    bool active;
  } status[] = {{L"A", true}, {L"D", false}, {L"a", false}, {Value(), false}, {L"", false},
                {L"A ", false}};
  for (const StatusCase& c : status)
    EXPECT_EQ(nw::manager::isActiveStatus(c.v), c.active) << toUtf8(c.v.asText());
}

// A stored time is exactly four digits, hour then minute. "2400" fails on the hour, "0960" on the
// minute, "99" and "09050" on the length; each gives an empty cell, not an error or a guessed
// time. Midnight and noon both show as 12, told apart by AM and PM.
TEST(ListTimeText, FormatsStoredTimesAndLeavesDamagedOnesEmpty) {
  struct Case {
    Value stored;
    std::wstring expected;
  } cases[] = {{L"0905", L"09:05 AM"}, {L"1730", L"05:30 PM"}, {L"1200", L"12:00 PM"},
               {L"0000", L"12:00 AM"}, {Value(), L""},        {L"", L""},
               {L"zz30", L""},        {L"99", L""},          {L"2400", L""},
               {L"0960", L""},        {L"09050", L""}};
  for (const Case& c : cases)
    EXPECT_EQ(reminderTimeText(c.stored), c.expected) << toUtf8(c.stored.asText());
}

TEST(MakeListRow, CellsAndStyleForEachKindOfRow) {
  // Each cell is worked out on its own: an unreadable date or time blanks that cell only, and the
  // row still appears with its key and its status. A daily value that is not a number counts as
  // one-time, so such a row keeps its date.
  struct Case {
    const char* what;
    // The two types are filled by position and their orders differ: the record goes key, date,
    // time, text, daily, status, but the row goes key, text, date, time, daily, active.
    ReminderRecord r;
    ListRow expected;
  } cases[] = {
      {"active one-time",
       {7, L"2024-03-15", L"0905", L"Dentist", L"0", L"A"},
       {7, L"Dentist...", L"long 2024-03-15", L"09:05 AM", L"", true}},
      {"active daily: no date, Daily",
       {8, L"2020-01-01", L"2359", L"Pills", L"1", L"A"},
       {8, L"Pills...", L"", L"11:59 PM", L"Daily", true}},
      {"disabled one-time",
       {9, L"2023-12-31", L"1200", L"Old", L"0", L"D"},
       {9, L"Old...", L"long 2023-12-31", L"12:00 PM", L"", false}},
      {"lower-case status, non-numeric daily",
       {10, L"2024-01-02", L"0100", L"x", L"x", L"a"},
       {10, L"x...", L"long 2024-01-02", L"01:00 AM", L"", false}},
      {"nothing readable",
       {11, Value(), Value(), Value(), Value(), Value()},
       {11, L"...", L"", L"", L"", false}},
      {"date that is not a date",
       {12, L"15/03/2024", L"99", L"t", L"0", L"A"},
       {12, L"t...", L"", L"", L"", true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nw::manager::makeListRow(c.r, fakeLongDate), c.expected) << c.what;
}

// The plural stays at zero, the number has no thousands separator, and the trailing space is part
// of the expected caption.
TEST(StatusCaption, NumberBetweenTheTwoPieces) {
  EXPECT_EQ(nw::manager::statusCaption(0), L"You have 0 Active Reminders ");
  EXPECT_EQ(nw::manager::statusCaption(3), L"You have 3 Active Reminders ");
  EXPECT_EQ(nw::manager::statusCaption(10000), L"You have 10000 Active Reminders ");
}

// Formatting a date goes through the callback, so counting its calls shows how often the work is
// really done.
TEST(BuildReminderList, CountsActiveRowsAndFormatsEachDateOnce) {
  std::vector<ReminderRecord> records = {
      {1, L"2024-05-01", L"0900", L"a", L"0", L"A"},
      {2, L"2024-05-01", L"1000", L"b", L"0", L"D"},
      {3, L"2024-05-01", L"1100", L"c", L"1", L"A"},  // daily: its date is not shown
      {4, L"2024-04-01", L"1100", L"d", L"0", L"A"},
  };
  int calls = 0;
  const auto counting = [&](Date d) {
    ++calls;
    return fakeLongDate(d);
  };
  const nw::manager::ReminderList list = nw::manager::buildReminderList(records, counting);
  ASSERT_EQ(list.rows.size(), 4u);
  EXPECT_EQ(list.activeCount, 3);
  // Keys 1 and 2 share one call, the daily row needs none, and key 4 brings the second. The equal
  // dates stand side by side here, as they do in the order the records are read from the database.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(list.rows[1].date, L"long 2024-05-01");
  EXPECT_EQ(list.rows[3].date, L"long 2024-04-01");
  // Rows come out in the order of the records; building the list does not sort.
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(list.rows[i].pk, records[i].rm_pk.asInteger());
}

// GoogleTest constructs the fixture anew for each test, so every test starts with its own database
// and sees only the rows it inserted.
class ListDatabase : public ::testing::Test {
 protected:
  nwtest::TempDatabase db;
};

// The rows are inserted in an order that differs from the expected one, so insertion order cannot
// pass by chance. ISO dates sort as text in the order of time, and a daily row is placed by its
// stored date even though the list does not show it.
TEST_F(ListDatabase, ReadsLatestDateFirstWithEqualDatesTogether) {
  const long long a = db.insert({L"2024-01-10", L"0900", L"a", L"0", L"A"});
  const long long b = db.insert({L"2025-06-01", L"0900", L"b", L"0", L"A"});
  const long long c = db.insert({L"2024-01-10", L"1000", L"c", L"0", L"D"});
  const long long d = db.insert({L"2024-12-31", L"0900", L"d", L"1", L"A"});
  std::vector<long long> keys;
  for (const ReminderRecord& r : nw::manager::readReminderRecords(db.connString()))
    keys.push_back(r.rm_pk.asInteger());
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0], b);
  EXPECT_EQ(keys[1], d);
  // a and c share a date: next to each other, in either order.
  EXPECT_TRUE((keys[2] == a && keys[3] == c) || (keys[2] == c && keys[3] == a));
}

// There are two ways to the same list: straight from the database into rows, or through records
// and then buildReminderList. They must agree on damaged input too, hence the impossible time, the
// null text, the null date and the lower-case status.
TEST_F(ListDatabase, ReadingStraightIntoRowsGivesWhatTheRecordsGive) {
  db.insert({L"2024-01-10", L"0900", L"one", L"0", L"A"});
  db.insert({L"2024-01-10", L"2575", Value(), L"1", L"D"});
  db.insert({Value(), L"1200", L"three", L"x", L"a"});
  db.insert({L"2025-06-01", L"0000", std::wstring(30, L'y'), L"0", L"A"});
  const nw::manager::ReminderList direct = nw::manager::readReminderList(db.connString(), fakeLongDate);
  const nw::manager::ReminderList built = nw::manager::buildReminderList(
      nw::manager::readReminderRecords(db.connString()), fakeLongDate);
  ASSERT_EQ(direct.rows.size(), 4u);
  EXPECT_EQ(direct.rows, built.rows);
  // Only "one" and the long text have the exact active status; "D" and "a" do not count.
  EXPECT_EQ(direct.activeCount, 2);
  EXPECT_EQ(direct.rows[0].date, L"long 2025-06-01");
  // The row with no date comes last, because SQLite treats null as smaller than any value and the
  // order is descending.
  EXPECT_EQ(direct.rows[3].text, L"three...");
}

// A one-time reminder snoozed on the alert is active again at the minute it comes back, for as
// long as its snooze row is kept (come back or not, until that alert's OK); a daily or a
// repeating one keeps its own date and time. The stored row is not changed.
TEST_F(ListDatabase, ASnoozedOneTimeReminderIsActiveAtTheMinuteItComesBack) {
  const long long once = db.insert({L"2025-06-10", L"0930", L"once", L"0", L"D"});
  const long long back = db.insert({L"2025-06-09", L"1700", L"come back", L"0", L"D"});
  const long long daily = db.insert({L"2025-01-01", L"0930", L"daily", L"1", L"A"});
  const long long weekly = db.insert({L"2025-06-17", L"0930", L"weekly", L"0", L"A"});
  const long long plain = db.insert({L"2025-06-10", L"0800", L"not snoozed", L"0", L"D"});
  {
    // The block closes this connection before the list is read through a connection of its own.
    store::Connection cn;
    cn.Open(db.connString());
    cn.Execute(store::kCreateSnoozeTableSql);
    // The last argument goes into as_ab_pk: null while the snooze is still to come back, a number
    // once it has come back on an alert. The list must treat both alike.
    const auto snooze = [&](long long pk, const wchar_t* untilDate, const wchar_t* untilTime, Value ab) {
      cn.Execute(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, "
                 L"as_until_time, as_ab_pk) values (?, 'D', '2025-06-10', '0930', 'x', ?, ?, ?)",
                 {Value(pk), Value(untilDate), Value(untilTime), ab});
    };
    snooze(once, L"2025-06-11", L"0930", Value());
    snooze(back, L"2025-06-10", L"1015", Value(7LL));  // came back, not yet acknowledged
    snooze(daily, L"2025-06-10", L"0940", Value());
    snooze(weekly, L"2025-06-10", L"0940", Value());
    // The weekly row stores "0" as its daily value, just like a one-time row. Only this rule tells
    // them apart, and without it the snooze would move its date and time.
    store::writeRepeatRule(cn, weekly, {Repeat::Weekly, Date{2025, 6, 10}});
    cn.Close();
  }
  const nw::manager::ReminderList list = nw::manager::readReminderList(db.connString(), fakeLongDate);
  // Rows are looked up by key because the list is ordered by date. The lambda returns a value, so
  // a fatal assertion cannot be used in it; a missing key records a failure and gives a blank row,
  // which then fails the comparison as well.
  const auto row = [&](long long pk) {
    for (const ListRow& r : list.rows)
      if (r.pk == pk) return r;
    ADD_FAILURE() << "no row " << pk;
    return ListRow{};
  };
  EXPECT_EQ(row(once), (ListRow{once, L"once...", L"long 2025-06-11", L"09:30 AM", L"", true}));
  EXPECT_EQ(row(back), (ListRow{back, L"come back...", L"long 2025-06-10", L"10:15 AM", L"", true}));
  EXPECT_EQ(row(daily), (ListRow{daily, L"daily...", L"", L"09:30 AM", L"Daily", true}));
  EXPECT_EQ(row(weekly), (ListRow{weekly, L"weekly...", L"long 2025-06-17", L"09:30 AM", L"Weekly", true}));
  EXPECT_EQ(row(plain), (ListRow{plain, L"not snoozed...", L"long 2025-06-10", L"08:00 AM", L"", false}));
  // Four of the five count as active although only two are stored so: the two snoozed one-time
  // rows join the daily and the weekly one.
  EXPECT_EQ(list.activeCount, 4);
  // Reading must not write back: the statuses are still those of the five inserts, in that order.
  EXPECT_EQ(db.statuses(), (std::vector<std::wstring>{L"D", L"D", L"A", L"A", L"D"}));
}

TEST_F(ListDatabase, EmptyTableGivesNoRows) {
  EXPECT_TRUE(nw::manager::readReminderList(db.connString(), fakeLongDate).rows.empty());
  EXPECT_TRUE(nw::manager::readReminderRecords(db.connString()).empty());
}

TEST_F(ListDatabase, DeletesExactlyTheGivenKeys) {
  std::vector<long long> keys;
  for (int i = 0; i < 6; ++i) keys.push_back(db.insert({L"2024-01-01", L"0900", L"r", L"0", L"A"}));
  // The chosen keys are not neighbours and include neither end, so deleting a range or the wrong
  // position would show in what is left.
  nw::manager::deleteReminders(db.connString(), {keys[1], keys[4]});
  std::vector<long long> left;
  for (const ReminderRecord& r : nw::manager::readReminderRecords(db.connString()))
    left.push_back(r.rm_pk.asInteger());
  // All six rows share one date, so the order they are read in is not settled; sorting makes the
  // comparison independent of it.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<long long>{keys[0], keys[2], keys[3], keys[5]}));
}

// A database that is not there must be reported, not pass for an empty list or a delete that had
// nothing to do.
TEST(ListErrors, MissingDatabaseRaisesRunError) {
  nwtest::TempFolder folder;
  const std::wstring conn = nwtest::connStringFor(folder.file("absent.mdb"));
  EXPECT_THROW(nw::manager::readReminderRecords(conn), RunError);
  EXPECT_THROW(nw::manager::deleteReminders(conn, {1}), RunError);
  EXPECT_THROW(nw::manager::readReminderList(conn, fakeLongDate), RunError);
}

}  // namespace

// Where the keyboard's focus goes after a refill: the reminder that was selected wherever it
// now stands, else the row in its place (the next one, after a delete), else the first.
TEST(FocusRowAfterRefill, FollowsTheReminderThenItsPlaceThenTheFirstRow) {
  // Only the keys differ between these rows; the other cells stay blank because the expected focus
  // depends on key and position alone.
  const auto rows = [](std::initializer_list<long long> pks) {
    std::vector<ListRow> out;
    for (long long pk : pks) out.push_back(ListRow{pk, L"", L"", L"", L"", true});
    return out;
  };
  struct Case {
    const char* what;
    std::vector<ListRow> rows;
    std::optional<long long> selectedPk;
    // Rows count from 1, and this is the position before the refill. With key 6 gone from row 2,
    // {5, 7, 8} gives row 2, now key 7. With key 7 gone from row 3, {5, 6} has no third row, so
    // the result is held to 2. An expected 0 means there is no row to focus, even if a key was
    // selected.
    int selectedRow;
    int expected;
  } cases[] = {
      {"empty list", rows({}), 7, 2, 0},
      {"first fill, nothing selected", rows({5, 6, 7}), std::nullopt, 0, 1},
      {"the same reminder, moved down by a new one", rows({9, 5, 6, 7}), 6, 2, 3},
      {"the same reminder, moved up", rows({6, 7}), 6, 2, 1},
      {"deleted: the row that followed it", rows({5, 7, 8}), 6, 2, 2},
      {"deleted as the last row: the new last row", rows({5, 6}), 7, 3, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nw::manager::focusRowAfterRefill(c.rows, c.selectedPk, c.selectedRow), c.expected) << c.what;
}

// Only a count of 1 takes the singular, and large numbers are written without a separator.
TEST(DeleteCheckedQuestion, NamesHowMany) {
  EXPECT_EQ(nw::manager::deleteCheckedQuestion(1), L"Delete 1 checked reminder?");
  EXPECT_EQ(nw::manager::deleteCheckedQuestion(2), L"Delete 2 checked reminders?");
  EXPECT_EQ(nw::manager::deleteCheckedQuestion(120), L"Delete 120 checked reminders?");
}
