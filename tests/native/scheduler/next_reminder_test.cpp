// The tray icon's tooltip: the next reminder due later today, read from real database files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDatabase.h"
#include "base/RunError.h"
#include "base/HourClock.h"
#include "resident/core/AlertText.h"
#include "resident/core/MinuteTracker.h"
#include "resident/core/NextReminder.h"
#include "store/Snoozes.h"

namespace {

using nw::resident::lookAheadAfter;
using nw::resident::minuteNumber;
using nw::resident::readNextReminderTip;
using nw::resident::UpcomingReminder;
using nwtest::Row;
using nwtest::TempDatabase;
using store::Value;

// The rows below spell this day out as L"2025-06-10" and its neighbours as 06-09 and 06-11, so a
// change here has to be made in those strings as well.
const Date kToday{2025, 6, 10};
// The day and the seconds come last so that most calls can give only hour and minute. Seconds
// matter only for the clock reading: 10:00:40 is still inside minute 10:00.
LocalDateTime at(int h, int mi, Date d = kToday, int s = 0) { return {d, h, mi, s}; }

// The values go in by position: date, time, text, daily flag, status. The time is four digits
// without a colon, so half past two in the afternoon is L"1430". Flag "0" ties the row to its
// date, and status "A" makes it active.
Row oneTime(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"0"), Value(L"A")};
}
// Flag "1" makes the row count on every day. It still carries a date, and the cases give it one
// from 2024 to show that the date plays no part in the choice.
Row daily(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"1"), Value(L"A")};
}
// Differs from a one-time row in the status alone, so a case that uses it shows that "D" by itself
// keeps a row out of the tip.
Row disabled(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"0"), Value(L"D")};
}

struct Case {
  const char* what;
  // Inserted in this order, which decides who is named when several share a minute: "first",
  // "second" and "third" at 14:30 give "first (+2 more)", and the row at 15:00 is not counted.
  std::vector<Row> rows;
  // Both are needed because the span starts from the last minute checked, not from the clock. With
  // the clock at 10:00:40, a last check at 10:00 makes 10:01 the first minute that counts, while a
  // last check at 9:59 leaves 10:00 still to come.
  LocalDateTime lastChecked, now;
  std::wstring tip;
};

TEST(NextReminderTip, FromTheRowsOfTheDay) {
  // The usual situation: minute 10:00 has been checked and the clock is 40 seconds into it, so a
  // row at 10:00 has fired and one at 10:01 is next.
  const LocalDateTime ten = at(10, 0), tenLater = at(10, 0, kToday, 40);
  // The cutting cases rest on a whole tip of at most 63 characters. "Nudgewell: next 02:30 PM "
  // takes 25, which leaves 38 for the message: the one ending in "ficus" has exactly 38 and stays
  // whole, and with "!" it has 39 and becomes 35 characters plus three dots. " (+1 more)" takes
  // another 10, so the same message is then cut to 25 plus the dots. Where the 35th character is a
  // space it is dropped, and that tip ends one short of the limit. A change to the tip's fixed
  // words shifts all of these.
  const Case cases[] = {
      {"the next one later today, not an earlier or a later one",
       {oneTime(L"2025-06-10", L"1600", L"later"), oneTime(L"2025-06-10", L"0930", L"gone by"),
        oneTime(L"2025-06-10", L"1430", L"Call the bank")},
       ten, tenLater, L"Nudgewell: next 02:30 PM Call the bank"},
      {"a daily one comes every day, whatever its date",
       {oneTime(L"2025-06-10", L"1430", L"one-time"), daily(L"2024-01-01", L"1100", L"Stand up")},
       ten, tenLater, L"Nudgewell: next 11:00 AM Stand up"},
      {"a one-time one on another day does not count",
       {oneTime(L"2025-06-11", L"1100", L"tomorrow"), oneTime(L"2025-06-09", L"1100", L"yesterday"),
        oneTime(L"2025-06-10", L"1700", L"today")},
       ten, tenLater, L"Nudgewell: next 05:00 PM today"},
      {"nothing left today", {oneTime(L"2025-06-10", L"0900", L"gone by"), daily(L"2024-01-01", L"0800", L"daily gone by"),
        oneTime(L"2025-06-11", L"0000", L"tomorrow at midnight")},
       ten, tenLater, L"Nudgewell: nothing due today"},
      {"an empty table", {}, ten, tenLater, L"Nudgewell: nothing due today"},
      {"the minute checked already has fired: the next minute is next",
       {oneTime(L"2025-06-10", L"1000", L"fired"), daily(L"2024-01-01", L"1000", L"fired daily"),
        oneTime(L"2025-06-10", L"1001", L"next minute")},
       ten, tenLater, L"Nudgewell: next 10:01 AM next minute"},
      {"a minute not checked yet is still to come, though the clock is in it",
       {oneTime(L"2025-06-10", L"1000", L"this minute")}, at(9, 59), tenLater,
       L"Nudgewell: next 10:00 AM this minute"},
      {"a disabled reminder does not count",
       {disabled(L"2025-06-10", L"1100", L"off"), oneTime(L"2025-06-10", L"1200", L"on")}, ten, tenLater,
       L"Nudgewell: next 12:00 PM on"},
      {"after midnight: the day's first minute, not checked yet",
       {oneTime(L"2025-06-10", L"0000", L"at midnight"), oneTime(L"2025-06-09", L"2359", L"yesterday")},
       at(23, 59, {2025, 6, 9}), at(0, 0, kToday, 5), L"Nudgewell: next 12:00 AM at midnight"},
      {"the day's last minute checked: tomorrow's midnight is not today",
       {daily(L"2024-01-01", L"0000", L"daily at midnight")}, at(23, 59), at(23, 59, kToday, 30),
       L"Nudgewell: nothing due today"},
      {"checks that failed for days: what fell due meanwhile is not next",
       {oneTime(L"2025-06-08", L"1200", L"missed"), oneTime(L"2025-06-10", L"1300", L"today")},
       at(9, 0, {2025, 6, 7}), tenLater, L"Nudgewell: next 01:00 PM today"},
      {"two in one minute: the first in row order, and how many more",
       {oneTime(L"2025-06-10", L"1430", L"first"), daily(L"2024-01-01", L"1430", L"second"),
        oneTime(L"2025-06-10", L"1430", L"third"), oneTime(L"2025-06-10", L"1500", L"later")},
       ten, tenLater, L"Nudgewell: next 02:30 PM first (+2 more)"},
      {"line breaks and tabs read as single spaces",
       {oneTime(L"2025-06-10", L"1430", L"  Call\r\nthe\r\n\r\n\tbank \r\n")}, ten, tenLater,
       L"Nudgewell: next 02:30 PM Call the bank"},
      {"a message that just fits is whole",
       {oneTime(L"2025-06-10", L"1430", L"Water the plants on the balcony: ficus")}, ten, tenLater,
       L"Nudgewell: next 02:30 PM Water the plants on the balcony: ficus"},
      {"one character more and it is cut",
       {oneTime(L"2025-06-10", L"1430", L"Water the plants on the balcony: ficus!")}, ten, tenLater,
       L"Nudgewell: next 02:30 PM Water the plants on the balcony: fi..."},
      {"a long message is cut",
       {oneTime(L"2025-06-10", L"1430",
                L"Remember to phone the insurance company about the claim for the broken window")},
       ten, tenLater, L"Nudgewell: next 02:30 PM Remember to phone the insurance com..."},
      {"a long message of many lines is cut after its lines are joined",
       {oneTime(L"2025-06-10", L"1430", L"Buy:\r\n- milk\r\n- eggs\r\n- bread\r\n- coffee beans, the dark roast")},
       ten, tenLater, L"Nudgewell: next 02:30 PM Buy: - milk - eggs - bread - coffee..."},
      {"the cut leaves no space before the dots",
       {oneTime(L"2025-06-10", L"1430", L"Remember to phone the insurance co about it")}, ten, tenLater,
       L"Nudgewell: next 02:30 PM Remember to phone the insurance co..."},
      {"a long message with more in its minute makes room for them",
       {oneTime(L"2025-06-10", L"1430", L"Water the plants on the balcony: ficus"),
        oneTime(L"2025-06-10", L"1430", L"second")},
       ten, tenLater, L"Nudgewell: next 02:30 PM Water the plants on the b... (+1 more)"},
      {"a reminder without a message still shows its time",
       {{Value(L"2025-06-10"), Value(L"1430"), Value(), Value(L"0"), Value(L"A")}}, ten, tenLater,
       L"Nudgewell: next 02:30 PM"},
      {"damaged rows are skipped",
       {oneTime(L"2025-06-10", L"2575", L"no such time"), oneTime(L"2025-06-10", L"930", L"short time"),
        {Value(L"2025-06-10"), Value(), Value(L"no time"), Value(L"0"), Value(L"A")},
        oneTime(L"2025-13-01", L"1100", L"no such date"), oneTime(L"soon", L"1100", L"no date"),
        {Value(), Value(L"1100"), Value(L"undated"), Value(L"0"), Value(L"A")},
        oneTime(L"2025-06-10", L"11:0", L"a colon in the time"),
        oneTime(L"2025-06-10", L"1500", L"good")},
       ten, tenLater, L"Nudgewell: next 03:00 PM good"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new database for each case, so that rows of one case cannot turn up in the tip of the
    // next.
    TempDatabase db;
    for (const Row& r : c.rows) db.insert(r);
    // The last check goes in as a minute number and the clock as a full date and time.
    const std::wstring tip = readNextReminderTip(db.connString(), lookAheadAfter(minuteNumber(c.lastChecked), c.now));
    EXPECT_EQ(tip, c.tip);
    // Checked for every case, not just the long messages, so the time, the count and the dots are
    // held to the limit too.
    EXPECT_LE(tip.size(), 63u);
  }
}

TEST(NextReminderTip, TakesInWhatComesBackBesideTheRows) {
  TempDatabase db;
  db.insert(oneTime(L"2025-06-10", L"1430", L"from the table"));
  // Minute 10:00 is checked already, so this span runs from 10:01 to the end of 10 June. The
  // expectations below all use it.
  const auto span = lookAheadAfter(minuteNumber(at(10, 0)), at(10, 0, kToday, 40));
  // Only the first lies in the span, and at 11:15 it beats the table's 14:30. The other two show
  // that entries passed in are held to the span as rows are: 9:00 would otherwise win as the
  // earliest.
  const UpcomingReminder earlier[] = {{minuteNumber(at(11, 15)), L"Snoozed: tea"},
                                      {minuteNumber(at(9, 0)), L"before the span"},
                                      {minuteNumber(at(8, 0, {2025, 6, 11})), L"tomorrow"}};
  EXPECT_EQ(readNextReminderTip(db.connString(), span, earlier), L"Nudgewell: next 11:15 AM Snoozed: tea");
  // On a tie the table's row is named and the entry passed in is only counted, hence "(+1 more)".
  const UpcomingReminder sameMinute[] = {{minuteNumber(at(14, 30)), L"Snoozed: tea"}};
  EXPECT_EQ(readNextReminderTip(db.connString(), span, sameMinute),
            L"Nudgewell: next 02:30 PM from the table (+1 more)");
  // One minute outside the span at either end: 10:00 is the last minute checked, and midnight of
  // the 11th follows the day's last minute.
  const UpcomingReminder outside[] = {{minuteNumber(at(10, 0)), L"fired already"},
                                      {minuteNumber(at(0, 0, {2025, 6, 11})), L"tomorrow"}};
  EXPECT_EQ(readNextReminderTip(db.connString(), span, outside), L"Nudgewell: next 02:30 PM from the table");

  // The table's rows are listed first: two in a later minute count for nothing once an earlier
  // one comes back beside them.
  TempDatabase two;
  two.insert(oneTime(L"2025-06-10", L"1430", L"first at half past two"));
  two.insert(oneTime(L"2025-06-10", L"1430", L"second at half past two"));
  EXPECT_EQ(readNextReminderTip(two.connString(), span, earlier), L"Nudgewell: next 11:15 AM Snoozed: tea");
}

TEST(NextReminderTip, SnoozesStillToComeBackAreReadFromTheFile) {
  TempDatabase db;
  db.insert(oneTime(L"2025-06-10", L"1430", L"from the table"));
  // A missing snooze table means no snoozes and is not an error, unlike a missing reminder_master
  // in the last test.
  EXPECT_TRUE(nw::resident::snoozesToComeBack(db.connString()).empty());  // no snooze table yet
  db.execute(store::kCreateSnoozeTableSql);
  // One snoozed to 11:15, one that has come back already (it is on an alert now).
  db.execute(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, "
             L"as_until_time, as_ab_pk) values (1, 'D', '2025-06-10', '0930', 'tea', '2025-06-10', '1115', null)");
  // The value 7 in as_ab_pk, null in the row above, is what marks this one as back. Its 10:45 lies
  // in the span and before 11:15, so if it were not left out the tip would name it.
  db.execute(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, "
             L"as_until_time, as_ab_pk) values (1, 'D', '2025-06-10', '0930', 'back already', '2025-06-10', "
             L"'1045', 7)");
  const auto snoozed = nw::resident::snoozesToComeBack(db.connString());
  const auto span = lookAheadAfter(minuteNumber(at(10, 0)), at(10, 0, kToday, 40));
  EXPECT_EQ(readNextReminderTip(db.connString(), span, snoozed), L"Nudgewell: next 11:15 AM tea");
}

// The tooltip and the alert's lines on the 24-hour clock, where the user's settings have it.
TEST(NextReminderTip, TheTooltipAndTheAlertLinesFollowTheClock) {
  // The clock setting outlives the test, and the other tests here expect AM and PM. A destructor
  // puts it back even when the test is left early by an exception.
  struct Restore {
    ~Restore() { setHourClock(HourClock::twelveHour); }
  } restore;
  const UpcomingReminder next[] = {{minuteNumber(at(14, 5)), L"Call the bank"}};
  // Ignores the date it is given, so the expected lines depend neither on the system's date format
  // nor on the entries' dates, which are not set here.
  const auto longDate = [](Date) { return std::wstring(L"Tuesday, June 10, 2025"); };
  std::vector<nw::resident::AlertEntry> entries(3);
  entries[0].kind = nw::resident::AlertEntry::Kind::Due;
  entries[0].rm_time = Value(L"1405");
  entries[0].text = L"a";
  entries[1].kind = nw::resident::AlertEntry::Kind::Missed;
  // Five past midnight and the noon below are the hours where the clocks differ most: 0005 reads
  // 12:05 AM or 00:05, and 1200 reads 12:00 PM or plain 12:00.
  entries[1].rm_time = Value(L"0005");
  entries[1].text = L"b";
  entries[2].kind = nw::resident::AlertEntry::Kind::Snoozed;
  entries[2].rm_time = Value(L"1200");
  entries[2].text = L"c";
  const std::wstring sep = nw::resident::kMessageSeparator;
  struct Case {
    HourClock clock;
    std::wstring tip, lines;
  } cases[] = {
      {HourClock::twelveHour, L"Nudgewell: next 02:05 PM Call the bank",
       L"Due: Tuesday, June 10, 2025, 02:05 PM\r\na" + sep + L"Missed: Tuesday, June 10, 2025, 12:05 AM\r\nb" + sep +
           L"Snoozed, first due: Tuesday, June 10, 2025, 12:00 PM\r\nc"},
      {HourClock::twentyFourHour, L"Nudgewell: next 14:05 Call the bank",
       L"Due: Tuesday, June 10, 2025, 14:05\r\na" + sep + L"Missed: Tuesday, June 10, 2025, 00:05\r\nb" + sep +
           L"Snoozed, first due: Tuesday, June 10, 2025, 12:00\r\nc"},
  };
  for (const Case& c : cases) {
    // Set before both calls, as neither takes the clock as an argument. The same entries then have
    // to give both renderings.
    setHourClock(c.clock);
    EXPECT_EQ(nw::resident::nextReminderTip(next), c.tip);
    EXPECT_EQ(nw::resident::linedAlertText(entries, longDate), c.lines);
  }
}

TEST(NextReminderTip, ADatabaseThatCannotBeReadIsAnError) {
  TempDatabase db;
  // With the table gone the read has to throw. A tip of "nothing due today" would pass a failure
  // off as an empty day.
  db.execute(L"Drop table reminder_master");
  const auto span = lookAheadAfter(minuteNumber(at(10, 0)), at(10, 0, kToday, 40));
  EXPECT_THROW(readNextReminderTip(db.connString(), span), RunError);
}

}  // namespace
