// The time-of-day text helpers and the connection string of module General.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/RunError.h"
#include "base/Text.h"
#include "store/Connection.h"
#include "store/General.h"

namespace {

// Checks how a time of day travels as text: hour and minute are joined into the stored digits,
// shown on a twelve-hour clock, and parsed back strictly. Bad input is reported in two ways, which
// callers must keep apart: making and formatting throw a RunError with number 13, while parsing
// returns an empty optional. Further tables compare three readings of the daily flag and run
// connection strings through the function that extracts their data source. Most tests are a table
// and one loop, so a new rule usually needs just a new row.
struct MakeCase {
  const wchar_t* hour;
  const wchar_t* minute;
  const wchar_t* stored;
};

TEST(MakeReminderTime, PadsEachPartWhoseValueIsBelowTen) {
  // A part below ten gets a zero put before its text as given. "07" has the value 7 and becomes
  // "007", so with "05" for the minute the result is "00705", five characters long. Callers that
  // want four digits must pass parts without a leading zero.
  const MakeCase cases[] = {
      {L"0", L"0", L"0000"},   {L"9", L"5", L"0905"},   {L"10", L"30", L"1030"},
      {L"23", L"59", L"2359"}, {L"12", L"0", L"1200"},  {L"0", L"15", L"0015"},
      {L"07", L"5", L"00705"},  // the zero follows the value, not the length
      {L"10", L"09", L"10009"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(makeReminderTime(c.hour, c.minute), c.stored) << c.hour << L"/" << c.minute;
  }
}

// The caller's own texts, which it may change and so may a callee that takes them by
// reference: both functions work on copies and leave them as they were.
TEST(TimeHelpers, LeaveTheCallersTextsAlone) {
  std::wstring hour = L"7", minute = L"3";
  EXPECT_EQ(makeReminderTime(hour, minute), L"0703");
  EXPECT_EQ(hour, L"7");
  EXPECT_EQ(minute, L"3");
  std::wstring stored = L"1305";
  EXPECT_EQ(formatReminderTime(stored), L"01:05 PM");
  EXPECT_EQ(stored, L"1305");
}

TEST(MakeReminderTime, NonNumericPartIsTypeMismatch) {
  // The expected text is null because no result is ever compared here. Either part alone is enough
  // to fail, and an empty part is an error, not zero.
  const MakeCase cases[] = {{L"", L"5", nullptr}, {L"ab", L"5", nullptr}, {L"9", L"x1", nullptr},
                            {L"9", L"", nullptr}, {L"1 2", L"0", nullptr}};
  for (const auto& c : cases) {
    try {
      makeReminderTime(c.hour, c.minute);
      // Reached only when the call returns normally; without it a missing error would let the test
      // pass.
      ADD_FAILURE() << "no error for " << c.hour << L"/" << c.minute;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number, 13);
      EXPECT_EQ(e.description, L"Type mismatch");
    }
  }
}

struct FormatCase {
  const wchar_t* stored;
  const wchar_t* shown;
};

TEST(FormatReminderTime, BoundaryTable) {
  // The rows sit on both sides of each change. Hour 0 is shown as 12 AM, 12 stays 12 but turns to
  // PM, and from 13 on twelve is subtracted, so "1305" gives "01:05 PM".
  const FormatCase cases[] = {
      {L"0000", L"12:00 AM"}, {L"0005", L"12:05 AM"}, {L"0059", L"12:59 AM"},
      {L"0100", L"01:00 AM"}, {L"0905", L"09:05 AM"}, {L"1159", L"11:59 AM"},
      {L"1200", L"12:00 PM"}, {L"1205", L"12:05 PM"}, {L"1230", L"12:30 PM"},
      {L"1305", L"01:05 PM"}, {L"2359", L"11:59 PM"}, {L"1000", L"10:00 AM"},
      {L"2200", L"10:00 PM"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatReminderTime(c.stored), c.shown) << c.stored;
}

// The same stored time on each clock: the 24-hour clock keeps the hour as it reads, in two
// digits, where the 12-hour one turns 00 and 12 into 12 and says which half of the day.
TEST(FormatReminderTime, OnEitherClock) {
  struct Case {
    const wchar_t* stored;
    const wchar_t* twelve;
    const wchar_t* twentyFour;
  } cases[] = {
      {L"0000", L"12:00 AM", L"00:00"}, {L"0005", L"12:05 AM", L"00:05"}, {L"0905", L"09:05 AM", L"09:05"},
      {L"1159", L"11:59 AM", L"11:59"}, {L"1200", L"12:00 PM", L"12:00"}, {L"1205", L"12:05 PM", L"12:05"},
      {L"1405", L"02:05 PM", L"14:05"}, {L"2200", L"10:00 PM", L"22:00"}, {L"2359", L"11:59 PM", L"23:59"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatReminderTime(c.stored, HourClock::twelveHour), c.twelve) << c.stored;
    EXPECT_EQ(formatReminderTime(c.stored, HourClock::twentyFourHour), c.twentyFour) << c.stored;
  }
}

// The texts the windows show follow the clock the program was set to, and the stored value
// stays as it was.
TEST(FormatReminderTime, TheProgramsClockDecidesWhatTheListsShow) {
  struct Restore {
    ~Restore() { setHourClock(HourClock::twelveHour); }
  } restore;
  const store::Value stored(L"1405");
  EXPECT_EQ(reminderTimeText(stored), L"02:05 PM");
  setHourClock(HourClock::twentyFourHour);
  EXPECT_EQ(reminderTimeText(stored), L"14:05");
  EXPECT_EQ(formatReminderTime(L"0005"), L"00:05");
  EXPECT_EQ(reminderTimeText(store::Value(L"2575")), L"");  // still no time of day that does not exist
  EXPECT_EQ(stored.asText(), L"1405");
  setHourClock(HourClock::twelveHour);
  EXPECT_EQ(reminderTimeText(stored), L"02:05 PM");
}

TEST(FormatReminderTime, HourThatIsNotANumberIsTypeMismatch) {
  for (const wchar_t* stored : {L"", L"ab05", L"x", L"-"}) {
    for (HourClock clock : {HourClock::twelveHour, HourClock::twentyFourHour}) {
      try {
        formatReminderTime(stored, clock);
        ADD_FAILURE() << "no error for '" << stored << "'";
      } catch (const RunError& e) {
        EXPECT_EQ(e.number, 13) << stored;
      }
    }
  }
}

// The stored time read back, the same way from the database's UTF-8 and from UTF-16 text.
TEST(ParseReminderTime, FourDigitsOfARealTimeOfDayAndNothingElse) {
  struct Case {
    const char* stored;
    // Empty means rejected, which keeps midnight, {0, 0}, distinct from no time at all. The limits
    // are checked per part: "2400" fails on the hour and "2360" on the minute.
    std::optional<ReminderTime> expected;
  } cases[] = {
      {"0000", ReminderTime{0, 0}},   {"0905", ReminderTime{9, 5}},   {"1200", ReminderTime{12, 0}},
      {"2359", ReminderTime{23, 59}}, {"2400", std::nullopt},         {"2360", std::nullopt},
      {"2575", std::nullopt},         {"930", std::nullopt},          {"09050", std::nullopt},
      {" 905", std::nullopt},         {"09:5", std::nullopt},         {"", std::nullopt},
      {"0a05", std::nullopt},         {"-905", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string utf8 = c.stored;
    // Copying byte by byte into wide characters is correct only while every row is plain ASCII. A
    // row with other characters would need a real UTF-8 conversion.
    const std::wstring wide(utf8.begin(), utf8.end());
    EXPECT_EQ(parseReminderTime(std::string_view(utf8)), c.expected) << utf8;
    EXPECT_EQ(parseReminderTime(std::wstring_view(wide)), c.expected) << utf8;
  }
  // Digits beyond ASCII are no digits here.
  EXPECT_EQ(parseReminderTime(std::wstring_view(L"\u0661\u0662\u0663\u0664")), std::nullopt);
}

// rm_daily as each of its readers takes it: the values the program writes agree everywhere,
// the others differ on purpose.
TEST(DailyFlag, EachReaderKeepsItsOwnReadingOfForeignValues) {
  using store::Value;
  struct Case {
    Value v;
    // One column per reader. The number 1.0 is daily for the manager and today but not for the
    // scheduler, while the texts " 1", "1.0" and "01" are daily for the manager alone. An empty
    // value and the number 2 are daily for none.
    bool scheduler, manager, today;
  } cases[] = {
      {Value(L"1"), true, true, true},      {Value(L"0"), false, false, false},
      {Value(1), true, true, true},         {Value(0), false, false, false},
      {Value(1.0), false, true, true},      {Value(L" 1"), false, true, false},
      {Value(L"1.0"), false, true, false},  {Value(L"01"), false, true, false},
      {Value(), false, false, false},       {Value(L""), false, false, false},
      {Value(L"x"), false, false, false},   {Value(2), false, false, false},
  };
  for (const Case& c : cases) {
    const std::string shown = toUtf8(c.v.asText());
    EXPECT_EQ(isDailyForScheduler(c.v), c.scheduler) << shown;
    EXPECT_EQ(isDailyForManager(c.v), c.manager) << shown;
    EXPECT_EQ(isDailyForToday(c.v), c.today) << shown;
  }
}

TEST(RunErrorText, WhatGivesTheDescriptionInUtf8) {
  const RunError e(-2147467259, L"Could not find file 'C:\\Prog\u00e4\\Nudgewell.mdb'.");
  // The umlaut is one wide character but two bytes, c3 a4, in UTF-8. The error number is not part
  // of the text.
  EXPECT_STREQ(e.what(), "Could not find file 'C:\\Prog\xc3\xa4\\Nudgewell.mdb'.");
}

TEST(MakeConnString, NamesTheFileInTheProgramFolder) {
  // The folder is passed without a trailing separator; the function adds the backslash and the
  // file name itself.
  EXPECT_EQ(makeConnString(L"C:\\Users\\me\\Nudgewell"),
            L"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Users\\me\\Nudgewell"
            L"\\Nudgewell.mdb;Persist Security Info=False");
}

TEST(MakeConnString, EveryLegalFolderNameComesBackWholeAsTheDataSource) {
  // A folder name is the user's choice: ';' and '=' are legal in it, and the stored text keeps
  // the path unquoted, so the reading of Data Source must not cut it.
  const wchar_t* folders[] = {
      L"C:\\Program Files\\Nudgewell",
      L"C:\\Tools;Old\\Nudgewell",
      L"C:\\a=b\\Nudgewell",
      L"C:\\Users\\me\\x;y=z",
      L"C:\\k;Persist Security Info=False",
      L"C:\\two;;semis\\and = spaces ;",
      L"C:\\Data Source=here;Provider=there",
      L"D:\\it's \u00e9t\u00e9\\;",
      L"\\\\server\\share;1\\Nudgewell",
  };
  for (const wchar_t* folder : folders) {
    const std::wstring expected = std::wstring(folder) + L"\\Nudgewell.mdb";
    // The path must survive being written and read back. The folder "C:\k;Persist Security
    // Info=False" contains the very text that follows the path, so stopping at its first
    // occurrence would return just "C:\k".
    EXPECT_EQ(store::dataSourceOf(makeConnString(folder)), expected) << folder;
  }
}

// The key matches in lower case and with spaces around the equals sign, and enclosing quotes are
// dropped. Unquoted, C:\x;y\a.mdb keeps its own semicolon and ends before ";User ID=". Without the
// key the result is empty, not an error.
TEST(DataSource, IsReadFromAnyPlaceInTheTextWithOrWithoutQuotes) {
  const struct {
    const wchar_t* text;
    const wchar_t* file;
  } cases[] = {
      {L"Data Source=C:\\x\\a.mdb", L"C:\\x\\a.mdb"},
      {L"data source = C:\\x\\a.mdb ;Mode=Share Deny None", L"C:\\x\\a.mdb"},
      {L"Provider=P;Data Source=C:\\x;y\\a.mdb;User ID=;Password=", L"C:\\x;y\\a.mdb"},
      {L"Data Source=\"C:\\q;r\\a.mdb\";Persist Security Info=False", L"C:\\q;r\\a.mdb"},
      {L"Data Source='C:\\q=r\\a.mdb'", L"C:\\q=r\\a.mdb"},
      {L"Provider=P;Persist Security Info=False", L""},
      {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(store::dataSourceOf(c.text), c.file) << c.text;
}

TEST(ReminderKeys, SlotZeroIsThereAndUnused) {
  // ASSERT ends the test when the array is empty, before the next line would index into it.
  ASSERT_GE(arrReminderPk.size(), 1u);
  EXPECT_EQ(arrReminderPk[0], 0);
}

}  // namespace
