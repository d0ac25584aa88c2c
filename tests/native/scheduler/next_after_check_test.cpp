// The minute check finds what comes first after it in the same read of the rows: the rows due
// first in the look-ahead and the snoozes still to come back, exactly as the tooltip's own read
// finds them in the file once the check is written. Each case runs on two copies of one file:
// the check and then the tooltip's read on one, the check with its look-ahead on the other;
// once as a check on its own, once as the scheduler's, with the last minute checked written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TempDatabase.h"
#include "base/Clock.h"
#include "base/Repeats.h"
#include "resident/core/LastChecked.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"
#include "resident/core/NextReminder.h"
#include "store/Repeats.h"
#include "store/Snoozes.h"

namespace {

using nw::resident::checkMinutes;
using nw::resident::LookAhead;
using nw::resident::lookAheadAfter;
using nw::resident::minuteNumber;
using nw::resident::MinuteSpan;
using nw::resident::UpcomingReminder;
using nwtest::Row;
using nwtest::TempDatabase;
using store::Value;

// Fills two databases alike from each Case, runs the same check on both and compares them
// afterwards. On the one called apart the check runs first and the next reminder is read from the
// file after it; on the one called together checkMinutes is handed the LookAhead and returns its
// findings in upcoming. The helpers described, rowsOf and snoozesOf turn lists and tables into
// strings, so a mismatch prints readably. Comparing the two ways would miss a mistake they share,
// so each case also spells out the tooltip text it expects.
const Date kToday{2025, 6, 10};  // a Tuesday
// A Wednesday, so a Weekdays repeat that moves on from Tuesday lands on it.
const Date kTomorrow{2025, 6, 11};
// Spans and look-aheads count in whole minutes, with the seconds at zero; the day is kToday unless
// another is given.
long long minute(int h, int mi, Date d = kToday) { return minuteNumber({d, h, mi, 0}); }

Row oneTime(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"0"), Value(L"A")};
}
// The date is long past and the same for every daily row, so the time of day alone decides when it
// is next.
Row daily(const wchar_t* time, const wchar_t* text) {
  return {Value(L"2024-01-01"), Value(time), Value(text), Value(L"1"), Value(L"A")};
}
// Differs from oneTime only in its status, "D", so when it is left out of the tooltip the status
// is the reason.
Row disabled(const wchar_t* date, const wchar_t* time, const wchar_t* text) {
  return {Value(date), Value(time), Value(text), Value(L"0"), Value(L"D")};
}

// Turns one of the case's plain rows into a repeating one; fill writes the rule once the row has
// its key.
struct Repeating {
  // Counts from 0 into Case::rows, unlike Snooze::reminder, which is the key in the database.
  std::size_t row;  // which of the case's rows repeats
  Repeat rule;
  // Must be a readable ISO date, as fill dereferences the parsed result without a test.
  const wchar_t* anchor;
};

// The reminder's row as the snooze keeps it: none (a table from before such rows were kept),
// the row as it stands, a row that has changed since, or '' (the reminder was gone already).
enum class Image { None, AsItStands, Changed, Gone };

// One row of alert_snooze. The defaults describe a snooze still to come for the first reminder,
// with no stored row image and no real time.
struct Snooze {
  const wchar_t* untilDate;
  const wchar_t* untilTime;
  const wchar_t* text;
  bool back = false;  // on an alert already
  // The reminder's key, counting from 1 in a new file. The case with a deleted reminder uses 9,
  // which none of its rows has.
  long long reminder = 1;
  Image image = Image::None;
  // A snooze of real time: when it comes back, in ms after the real time of the check.
  std::optional<long long> untilAfterCheckMs = std::nullopt;
};

// One table of rows with the check to run on it. The members with defaults come last, so a plain
// case stops after its tip.
struct Case {
  const char* what;
  std::vector<Row> rows;
  // First and last minute checked, then the minute from which none counts as missed. The case with
  // days missed has {8 June 12:00, ten, ten}, so what lies before 10:00 today is caught up.
  MinuteSpan span;
  LookAhead ahead;
  std::wstring tip;  // what the tooltip says after the check
  std::vector<Repeating> repeats = {};
  std::vector<Snooze> snoozes = {};
  // Moves only the real time handed over in the mark. The check on its own takes no mark, so the
  // two runs of a case can disagree about a snooze of real time.
  long long markedAheadMs = 0;  // the scheduler's real time, after the span's last minute read as UTC
  // Set where that difference shows. With the mark 90 seconds behind, a snooze due 60 seconds
  // before the check's own time is back already for the check on its own, but 30 seconds away for
  // the scheduler, which therefore names it as next at 10:30.
  const wchar_t* schedulerTip = nullptr;  // what the tooltip says then, when that differs
};

// One minute checked in its own time, and the look-ahead the program takes after it.
MinuteSpan minuteChecked(long long n) { return {n, n, n}; }
// Begins with the minute after n and stays within that day: after 10:00 a row for midnight
// tomorrow is not found, and after 23:59 nothing is left.
LookAhead afterMinute(long long n) { return lookAheadAfter(n, nw::resident::fromMinuteNumber(n)); }

// The real time the check takes for a span of its own: the start of its last minute read as UTC.
long long checkUtcMs(const MinuteSpan& span) { return utcMsOf(nw::resident::fromMinuteNumber(span.last)); }

// The order of writing matters: rules need the keys of their rows, and a snooze may copy its
// reminder's row as it stands at that moment.
void fill(TempDatabase& db, const Case& c) {
  std::vector<long long> keys;
  for (const Row& r : c.rows) keys.push_back(db.insert(r));
  store::Connection cn;
  cn.Open(db.connString());
  // at() throws if a case names a row it does not have, so no rule is written for the wrong
  // reminder.
  for (const Repeating& r : c.repeats) store::writeRepeatRule(cn, keys.at(r.row), {r.rule, *parseIsoDate(r.anchor)});
  // Leaves before the snooze table is created, so cases without snoozes do not get one from here.
  if (c.snoozes.empty()) return;
  cn.Execute(store::kCreateSnoozeTableSql);
  // The number of the Image picks the stored row: 1 copies the reminder's row as it is now, 2
  // stores words that match no row, 3 stores an empty string, and 0 matches no branch and gives
  // NULL. The enum's order must therefore stay in step with this statement. Any value in as_ab_pk
  // marks a snooze as back, and 7 serves for that. A real time is stored as the check's own time
  // plus the offset, so -60'000 is a minute before the check.
  for (const Snooze& s : c.snoozes)
    cn.Execute(std::wstring(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, "
                            L"as_until_time, as_ab_pk, as_until_utc, as_rm_row) values (?, 'D', '2025-06-10', '0930', "
                            L"?, ?, ?, ?, ?, case ? when 1 then (select ") +
                   store::kReminderRowImageSql +
                   L" from reminder_master rm where rm.rm_pk = ?) when 2 then 'changed since' when 3 then '' end)",
               {Value(s.reminder), Value(s.text), Value(s.untilDate), Value(s.untilTime), s.back ? Value(7) : Value(),
                s.untilAfterCheckMs ? Value(checkUtcMs(c.span) + *s.untilAfterCheckMs) : Value(),
                Value(static_cast<long long>(s.image)), Value(s.reminder)});
}

// Every reminder row as stored, for comparing two files.
std::vector<std::wstring> rowsOf(const TempDatabase& db) {
  // Date and status are what the check may change in these rows: a repeat moves to a new date, a
  // one-time row goes to D. The key comes first to tie each line to its reminder.
  std::vector<std::wstring> out;
  store::Connection cn;
  cn.Open(db.connString());
  store::Recordset rs;
  rs.Open(L"select rm_pk, rm_date, rm_status from reminder_master order by rm_pk", cn, store::adOpenStatic,
          store::adLockReadOnly);
  for (; !rs.eof(); rs.MoveNext())
    out.push_back(rs.Fields(L"rm_pk").asText() + L" " + rs.Fields(L"rm_date").asText() + L" " +
                  rs.Fields(L"rm_status").asText());
  return out;
}

// Keeps the order of the list, so two results with the same reminders in another order do not
// compare equal.
std::vector<std::wstring> described(const std::vector<UpcomingReminder>& upcoming) {
  std::vector<std::wstring> out;
  for (const UpcomingReminder& u : upcoming) out.push_back(std::to_wstring(u.minute) + L" " + u.text);
  return out;
}

// The same for the alert's entries, with the kind as its number, so a reminder and a snooze with
// the same text stay apart.
std::vector<std::wstring> described(const std::vector<nw::resident::AlertEntry>& entries) {
  std::vector<std::wstring> out;
  for (const auto& e : entries)
    out.push_back(std::to_wstring(static_cast<int>(e.kind)) + L" " + std::to_wstring(e.reminder) + L" " +
                  formatIsoDate(e.date) + L" " + e.rm_time.asText() + L" " + e.text);
  return out;
}

// The snoozes as stored: which are still to come, which came back, which hold their reminder's row.
std::vector<std::wstring> snoozesOf(const TempDatabase& db) {
  std::vector<std::wstring> out;
  store::Connection cn;
  cn.Open(db.connString());
  // The table need not exist; a file without it counts as one with no snoozes.
  if (!store::hasTable(cn, store::kSnoozeTable)) return out;
  store::Recordset rs;
  // NULLs are given visible values: 0 for a snooze not back yet and '-' for one with no stored
  // row, which keeps the latter apart from the empty string of a reminder already gone.
  rs.Open(L"select as_pk, coalesce(as_ab_pk, 0) as back, coalesce(as_rm_row, '-') as row from alert_snooze "
          L"order by as_pk",
          cn, store::adOpenStatic, store::adLockReadOnly);
  for (; !rs.eof(); rs.MoveNext())
    out.push_back(rs.Fields(L"as_pk").asText() + L" " + rs.Fields(L"back").asText() + L" " + rs.Fields(L"row").asText());
  return out;
}

TEST(NextAfterCheck, TheCheckFindsWhatTheTooltipsOwnReadFinds) {
  const long long ten = minute(10, 0);
  // Enough rows in the minute checked to take more than one statement to read whole.
  std::vector<Row> many;
  // Even numbers make daily rows and odd ones one-time rows, 600 of each, taking turns from "daily
  // 0" and "one-time 0" on. The check retires the one-time half, so a look-ahead from 10:00 finds
  // 600 rows still standing: the first by name and "+599 more".
  for (int i = 0; i < 1200; ++i) {
    const std::wstring text = (i % 2 ? L"one-time " : L"daily ") + std::to_wstring(i / 2);
    many.push_back(i % 2 ? oneTime(L"2025-06-10", L"1000", text.c_str()) : daily(L"1000", text.c_str()));
  }
  // One minute later than the rest, so it must not be counted with them; it would make the number
  // 600.
  many.push_back(oneTime(L"2025-06-10", L"1001", L"after them"));

  // In the first case with repeats the check is at 14:30 on Tuesday and the look-ahead runs to the
  // end of Wednesday. The stand-up row, dated Monday, moves on to Wednesday 09:00, where the daily
  // coffee and the one-time row also fall. Row order puts stand-up first, so the tip names it and
  // adds "+2 more". The weekly row of the 17th lies outside the look-ahead.
  const Case cases[] = {
      {"one-time, daily, disabled, another day's: the next later today",
       {oneTime(L"2025-06-10", L"1600", L"later"), oneTime(L"2025-06-10", L"0930", L"gone by"),
        disabled(L"2025-06-10", L"1100", L"off"), oneTime(L"2025-06-11", L"1100", L"tomorrow"),
        daily(L"1430", L"Stand up"), oneTime(L"2025-06-10", L"1500", L"one-time")},
       minuteChecked(ten), afterMinute(ten), L"Nudgewell: next 02:30 PM Stand up"},
      {"the minute checked fires; several in the next minute, in row order",
       {oneTime(L"2025-06-10", L"1000", L"fires"), oneTime(L"2025-06-10", L"1430", L"first"),
        daily(L"1000", L"daily fires"), daily(L"1430", L"second"), oneTime(L"2025-06-10", L"1430", L"third"),
        oneTime(L"2025-06-10", L"1500", L"later")},
       minuteChecked(ten), afterMinute(ten), L"Nudgewell: next 02:30 PM first (+2 more)"},
      {"a look-ahead over the minute checked: what it retires is gone, a daily one stays",
       {oneTime(L"2025-06-10", L"1000", L"retired now"), daily(L"1000", L"daily"),
        oneTime(L"2025-06-10", L"1000", L"retired too"), oneTime(L"2025-06-10", L"1200", L"noon")},
       minuteChecked(ten), afterMinute(minute(8, 59)), L"Nudgewell: next 10:00 AM daily"},
      {"repeats: one the check moves on counts on its next day, in row order among that minute's",
       {oneTime(L"2025-06-09", L"0900", L"stand-up"), daily(L"0900", L"coffee"),
        oneTime(L"2025-06-11", L"0900", L"tomorrow"), oneTime(L"2025-06-17", L"0800", L"weekly, not yet"),
        oneTime(L"2025-06-11", L"1000", L"later tomorrow")},
       {minute(14, 30), minute(14, 30), minute(14, 30)}, {minute(14, 31), minute(23, 59, kTomorrow)},
       L"Nudgewell: next 09:00 AM stand-up (+2 more)",
       {{0, Repeat::Weekdays, L"2025-06-09"}, {3, Repeat::Weekly, L"2025-06-17"}}},
      {"a repeat not due yet is next on its own day",
       {oneTime(L"2025-06-11", L"0800", L"monthly"), daily(L"0900", L"coffee")},
       minuteChecked(ten), {minute(10, 1), minute(23, 59, kTomorrow)}, L"Nudgewell: next 08:00 AM monthly",
       {{0, Repeat::Monthly, L"2025-05-11"}}},
      {"a snooze coming back before the rows is next; one back already or due now is not",
       {oneTime(L"2025-06-10", L"1430", L"from the table")}, minuteChecked(ten), afterMinute(ten),
       L"Nudgewell: next 11:15 AM tea", {},
       {{L"2025-06-10", L"1000", L"due now"}, {L"2025-06-10", L"1030", L"back already", true},
        {L"2025-06-10", L"1115", L"tea"}, {L"2025-06-11", L"0800", L"tomorrow"}}},
      {"a snooze in the rows' minute counts with them, after them",
       {oneTime(L"2025-06-10", L"1430", L"from the table")}, minuteChecked(ten), afterMinute(ten),
       L"Nudgewell: next 02:30 PM from the table (+1 more)", {}, {{L"2025-06-10", L"1430", L"tea"}}},
      {"a clock set back: the minute shown again for one-time rows, the look-ahead after the later one",
       {daily(L"1000", L"daily, looked at already"), oneTime(L"2025-06-10", L"1000", L"added since"),
        oneTime(L"2025-06-10", L"1003", L"between"), daily(L"1006", L"next")},
       {ten, ten, ten, true}, afterMinute(minute(10, 5)), L"Nudgewell: next 10:06 AM next"},
      {"days missed: every row is looked at whole, and the rest of today is next",
       {oneTime(L"2025-06-08", L"1300", L"missed"), daily(L"1200", L"daily"),
        oneTime(L"2025-06-10", L"1100", L"today"), oneTime(L"2025-06-10", L"0930", L"missed today")},
       {minute(12, 0, {2025, 6, 8}), ten, ten}, afterMinute(ten), L"Nudgewell: next 11:00 AM today"},
      {"damaged rows are skipped; a time written as a number is stored as its digits",
       {oneTime(L"2025-06-10", L"2575", L"no such time"), oneTime(L"2025-06-10", L"930", L"short time"),
        {Value(L"2025-06-10"), Value(), Value(L"no time"), Value(L"0"), Value(L"A")},
        oneTime(L"2025-13-01", L"1100", L"no such date"), {Value(), Value(L"1100"), Value(L"undated"), Value(L"0"), Value(L"A")},
        {Value(L"2025-06-10"), Value(1100), Value(L"a number for a time"), Value(L"0"), Value(L"A")},
        oneTime(L"2025-06-10", L"0900", L"gone by")},
       minuteChecked(ten), afterMinute(ten), L"Nudgewell: next 11:00 AM a number for a time"},
      {"nothing else is left today",
       {oneTime(L"2025-06-10", L"0900", L"gone by"), daily(L"0800", L"daily gone by"),
        oneTime(L"2025-06-11", L"0000", L"tomorrow at midnight")},
       minuteChecked(ten), afterMinute(ten), L"Nudgewell: nothing due today"},
      {"the day's last minute checked: nothing is left of the day", {daily(L"0000", L"midnight")},
       minuteChecked(minute(23, 59)), afterMinute(minute(23, 59)), L"Nudgewell: nothing due today"},
      {"an empty table", {}, minuteChecked(ten), afterMinute(ten), L"Nudgewell: nothing due today"},
      {"a repeat the check moves on keeps its snooze to come, with its row as the check wrote it; a "
       "one-time row it retires takes its own along",
       {oneTime(L"2025-06-10", L"1000", L"weekly"), oneTime(L"2025-06-10", L"1000", L"fires now"),
        oneTime(L"2025-06-10", L"1430", L"from the table")},
       minuteChecked(ten), afterMinute(ten), L"Nudgewell: next 10:45 AM weekly, snoozed",
       {{0, Repeat::Weekly, L"2025-06-10"}},
       {{L"2025-06-10", L"1045", L"weekly, snoozed", false, 1, Image::AsItStands},
        {L"2025-06-10", L"1030", L"snoozed before it fired", false, 2, Image::AsItStands}}},
      {"a snooze whose reminder changed since, or was gone already, is not next; one that stands is",
       {oneTime(L"2025-06-10", L"1430", L"from the table")}, minuteChecked(ten), afterMinute(ten),
       L"Nudgewell: next 12:00 PM lunch", {},
       {{L"2025-06-10", L"1100", L"edited since", false, 1, Image::Changed},
        {L"2025-06-10", L"1115", L"deleted before", false, 9, Image::Gone},
        {L"2025-06-10", L"1200", L"lunch", false, 1, Image::AsItStands}}},
      {"snoozes of real time: one whose time has come is back though its minute is later, one whose "
       "time has not is left though its minute has passed",
       {oneTime(L"2025-06-10", L"1430", L"from the table")}, minuteChecked(ten), afterMinute(ten),
       L"Nudgewell: next 11:15 AM tea", {},
       {{L"2025-06-10", L"1030", L"back by the real time", false, 1, Image::AsItStands, -60'000},
        {L"2025-06-10", L"1000", L"not back yet", false, 1, Image::AsItStands, 30 * 60'000},
        {L"2025-06-10", L"1115", L"tea", false, 1, Image::AsItStands, 75 * 60'000}},
       -90'000, L"Nudgewell: next 10:30 AM back by the real time"},
      {"more rows due than one statement reads: the order holds across them", many, minuteChecked(ten),
       afterMinute(minute(9, 59)), L"Nudgewell: next 10:00 AM daily 0 (+599 more)"},
  };
  for (const Case& c : cases)
    for (const bool scheduler : {false, true}) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(scheduler ? "the scheduler's check" : "a check on its own");
    // Both files are new for every case and for each of the two kinds of check, so no mark,
    // retirement or moved date carries over.
    TempDatabase apart, together;
    fill(apart, c);
    fill(together, c);
    // The minute is the last one checked, and the real time is the one the check would take by
    // itself, shifted by what the case asks.
    const nw::resident::TrackerMark mark{c.span.last, checkUtcMs(c.span) + c.markedAheadMs};

    const auto checked = scheduler ? checkMinutes(apart.connString(), c.span, mark) : checkMinutes(apart.connString(), c.span);
    // Read only after the check is written: before that, rows about to be retired or moved on
    // would still count.
    std::vector<UpcomingReminder> read = nw::resident::remindersDueFirstIn(apart.connString(), c.ahead);
    const std::vector<UpcomingReminder> snoozed = nw::resident::snoozesToComeBack(apart.connString());
    // Puts the snoozes after the rows, without sorting by time. In the case with tea the list
    // holds the 14:30 row and then the 11:15 snooze, and picking the earliest is left to
    // nextReminderTip. A snooze for tomorrow falls outside the look-ahead and is dropped here.
    for (const UpcomingReminder& u : snoozed)
      if (u.minute >= c.ahead.first && u.minute <= c.ahead.last) read.push_back(u);
    // Gets the whole list of snoozes, not the one narrowed above, so this call has to keep to the
    // look-ahead by itself.
    const std::wstring readTip = nw::resident::readNextReminderTip(apart.connString(), c.ahead, snoozed);

    const auto found = scheduler ? checkMinutes(together.connString(), c.span, mark, c.ahead)
                                 : checkMinutes(together.connString(), c.span, c.ahead);
    // Compares the full lists, which catches a wrong order or an extra entry that the tip, naming
    // one reminder and a number, would hide.
    EXPECT_EQ(described(found.upcoming), described(read));
    EXPECT_EQ(nw::resident::nextReminderTip(found.upcoming), readTip);
    // The one expectation written by hand; the scheduler's run uses its own text where the case
    // gives one.
    EXPECT_EQ(readTip, scheduler && c.schedulerTip ? c.schedulerTip : c.tip);
    // The check itself is the same with or without its look-ahead.
    EXPECT_EQ(described(found.entries), described(checked.entries));
    EXPECT_EQ(found.text, checked.text);
    EXPECT_EQ(found.retired, checked.retired);
    EXPECT_EQ(found.movedOn, checked.movedOn);
    // The tables are compared as well as the results, since a look-ahead that changed what gets
    // retired or moved on could still return the same counts.
    EXPECT_EQ(rowsOf(together), rowsOf(apart));
    EXPECT_EQ(snoozesOf(together), snoozesOf(apart));
    const std::optional<nw::resident::TrackerMark> markedApart = nw::resident::readLastChecked(apart.connString());
    EXPECT_EQ(nw::resident::readLastChecked(together.connString()), markedApart);
    // A check without a mark must leave none behind, so only the scheduler's run has one to read
    // back, and it must equal the mark passed in.
    EXPECT_EQ(markedApart, scheduler ? std::optional(mark) : std::nullopt);
  }
}

// The row at 14:30 would be next in a look-ahead from 10:00, so an empty list shows that none was
// made. Nothing is due at 10:00 itself, hence found is false.
TEST(NextAfterCheck, WithoutALookAheadNothingIsLookedFor) {
  TempDatabase db;
  db.insert(oneTime(L"2025-06-10", L"1430", L"later"));
  const auto r = checkMinutes(db.connString(), minuteChecked(minute(10, 0)));
  EXPECT_TRUE(r.upcoming.empty());
  EXPECT_FALSE(r.found);
}

}  // namespace
