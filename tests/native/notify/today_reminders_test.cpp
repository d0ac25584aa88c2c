// Which rows the today's reminders window lists, in which order, with which cell texts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "windows/notify/TodayReminders.h"

using nw::notify::ReminderRecord;
using nw::notify::TodayRow;
using store::Value;

namespace {

// A fixed day instead of the clock's, so the dates in the cases below stay before, on or after it
// whenever the tests run.
const Date kToday{2024, 3, 15};

// Left to its defaults this is an active one-time reminder, so a case spells out only what
// differs. The values go on by position and must stay in the order ReminderRecord takes them.
ReminderRecord record(Value date, Value time, Value text, Value daily = L"0", Value status = L"A") {
  return {std::move(date), std::move(time), std::move(text), std::move(daily), std::move(status)};
}

// The cut counts the text after its line breaks are joined: "Call Alice about Sunday " is 24
// units, so one more letter fits. Cutting first would spend two units on \r\n and lose that "a".
// With 24 letters before it the emoji would take units 25 and 26 and is dropped; with 23 it ends
// exactly at 25.
TEST(TodayItemText, CutsAt25UnitsAndAlwaysAddsDots) {
  struct Case {
    std::wstring text, expected;
  } cases[] = {
      {L"", L"..."},
      {L"Call Alice", L"Call Alice..."},                                    // 10
      {std::wstring(25, L'x'), std::wstring(25, L'x') + L"..."},            // exactly 25
      {L"Pay the electricity bill before the 20th!", L"Pay the electricity bill ..."},  // 40 -> 25
      // An emoji takes two UTF-16 units; one that would be cut in half is left out whole.
      {std::wstring(24, L'a') + L"\U0001F600tail", std::wstring(24, L'a') + L"..."},
      {std::wstring(23, L'a') + L"\U0001F600tail", std::wstring(23, L'a') + L"\U0001F600..."},
      // Several lines are listed on one, each break one space.
      {L"Call Alice\r\nabout Sunday\nand Monday", L"Call Alice about Sunday a..."},
  };
  for (const Case& c : cases) EXPECT_EQ(nw::notify::todayItemText(c.text), c.expected) << toUtf8(c.text);
}

// Hours turn to the 12-hour form at both ends: 0000 is 12 AM, 1200 stays 12 PM, and 1305 becomes
// 13 - 12 = 1 PM. A missing, empty or non-numeric time gives empty text, not an error.
TEST(TodayTimeText, FormatsStoredTimesAndLeavesDamagedOnesEmpty) {
  struct Case {
    // A Value and not a wstring, so that a case can hold Value() as well as empty text.
    Value stored;
    std::wstring expected;
  } cases[] = {
      {L"0930", L"09:30 AM"}, {L"1305", L"01:05 PM"}, {L"0000", L"12:00 AM"},
      {L"1200", L"12:00 PM"}, {Value(), L""},         {L"", L""},
      {L"ab12", L""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reminderTimeText(c.stored), c.expected) << toUtf8(c.stored.asText());
}

// Status must be exactly "A", and then either daily is exactly "1", whatever the date, or the
// whole date equals today's. The same day and month of another year does not count.
TEST(IsListedToday, ActiveRowsDatedTodayAndActiveDailyRows) {
  struct Case {
    const char* what;
    ReminderRecord r;
    bool listed;
  } cases[] = {
      {"one-time today", record(L"2024-03-15", L"0930", L"t"), true},
      {"one-time tomorrow", record(L"2024-03-16", L"0930", L"t"), false},
      {"one-time yesterday", record(L"2024-03-14", L"0930", L"t"), false},
      {"one-time a year on", record(L"2025-03-15", L"0930", L"t"), false},
      {"daily dated next week", record(L"2024-03-22", L"0930", L"t", L"1"), true},
      {"daily dated last year", record(L"2023-01-01", L"0930", L"t", L"1"), true},
      {"daily without a date", record(Value(), L"0930", L"t", L"1"), true},
      {"disabled today", record(L"2024-03-15", L"0930", L"t", L"0", L"D"), false},
      {"disabled daily", record(L"2024-03-15", L"0930", L"t", L"1", L"D"), false},
      {"status in lower case", record(L"2024-03-15", L"0930", L"t", L"0", L"a"), false},
      {"one-time without a date", record(Value(), L"0930", L"t"), false},
      {"one-time with a damaged date", record(L"15/03/2024", L"0930", L"t"), false},
      {"daily marked D is not daily", record(L"2024-03-16", L"0930", L"t", L"D"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(nw::notify::isListedToday(c.r, kToday), c.listed) << c.what;
}

// Eight records give six rows: the one for tomorrow and the disabled one drop out. Rows with equal
// times keep their input order, as do the unreadable ones, so the sort has to be stable.
TEST(SelectTodayRows, OrdersByTimeWithUnreadableTimesLast) {
  const std::vector<ReminderRecord> records = {
      record(L"2024-03-15", L"1305", L"lunch"),
      record(L"2024-03-15", L"xx00", L"damaged"),
      record(L"2024-03-22", L"0930", L"standup", L"1"),
      record(L"2024-03-16", L"0800", L"tomorrow"),
      record(L"2024-03-15", L"0000", L"midnight"),
      record(L"2024-03-15", L"0930", L"second at nine thirty"),
      record(L"2024-03-15", Value(), L"no time"),
      record(L"2024-03-15", L"0700", L"off", L"0", L"D"),
  };
  const std::vector<TodayRow> expected = {
      {L"midnight...", L"12:00 AM", true},
      {L"standup...", L"09:30 AM", true},
      {L"second at nine thirty...", L"09:30 AM", true},
      {L"lunch...", L"01:05 PM", true},
      {L"damaged...", L"", true},
      {L"no time...", L"", true},
  };
  EXPECT_EQ(nw::notify::selectTodayRows(records, kToday), expected);
}

TEST(SelectTodayRows, NothingForToday) {
  EXPECT_TRUE(nw::notify::selectTodayRows({}, kToday).empty());
  EXPECT_TRUE(nw::notify::selectTodayRows({record(L"2024-03-16", L"0930", L"t")}, kToday).empty());
}

// A fresh database file in its own folder, removed again at the end.
class TodayDatabase : public ::testing::Test {
 protected:
  // The order matters: the database file's path is derived from conn_, which is built from the
  // folder. create_directories accepts a folder that exists already, so only the tick count in the
  // name keeps runs apart.
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder_ = std::filesystem::temp_directory_path() / ("nw-notify-" + std::to_string(stamp));
    std::filesystem::create_directories(folder_);
    conn_ = makeConnString(folder_.wstring());
    store::createDatabase(store::dataSourceOf(conn_));
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports a failed delete in ec instead of throwing, so leftovers do
    // not fail a test.
    std::filesystem::remove_all(folder_, ec);
  }
  // Each row goes in over its own connection, closed before the code under test opens the file.
  // Bound parameters let a text with quotes, such as 'Bob', through unchanged.
  void insert(const Value& date, const Value& time, const std::wstring& text, const wchar_t* daily,
              const wchar_t* status) {
    store::Connection cn;
    cn.Open(conn_);
    cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
               L"values (?, ?, ?, ?, ?)",
               {date, time, Value(text), Value(daily), Value(status)});
    cn.Close();
  }
  std::filesystem::path folder_;
  std::wstring conn_;
};

// Rows go in out of time order. The disabled one at 0600 would come first if status were ignored,
// and the daily one is listed despite its later date.
TEST_F(TodayDatabase, ReadsTodaysActiveRowsInTimeOrder) {
  insert(L"2024-03-15", L"1305", L"Lunch with 'Bob' at the corner place", L"0", L"A");
  insert(L"2024-03-15", L"0930", L"Standup", L"0", L"A");
  insert(L"2024-03-16", L"0800", L"Tomorrow", L"0", L"A");
  insert(L"2024-03-22", L"0700", L"Vitamins", L"1", L"A");
  insert(L"2024-03-15", L"0600", L"Disabled", L"0", L"D");
  const std::vector<TodayRow> expected = {
      {L"Vitamins...", L"07:00 AM", true},
      {L"Standup...", L"09:30 AM", true},
      {L"Lunch with 'Bob' at the c...", L"01:05 PM", true},
  };
  EXPECT_EQ(nw::notify::readTodayRows(conn_, kToday), expected);
}

// SetUp has already created the schema, so this is a table without rows, not a missing one.
TEST_F(TodayDatabase, EmptyTableGivesNoRows) {
  EXPECT_TRUE(nw::notify::readTodayRows(conn_, kToday).empty());
}

TEST_F(TodayDatabase, MissingFileRaisesRunError) {
  // Only the file goes and its folder stays, so a read that quietly created a new database would
  // fail this test.
  std::filesystem::remove(std::filesystem::path(store::dataSourceOf(conn_)));
  try {
    nw::notify::readTodayRows(conn_, kToday);
    // FAIL records the failure and returns from the test; the handler below is reached only by a
    // thrown RunError.
    FAIL() << "no error for a missing database";
  } catch (const RunError& e) {
    EXPECT_FALSE(e.description.empty());
  }
}

}  // namespace
