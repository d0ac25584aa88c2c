// The scheduler walked through time on the test clock, minute by minute, as the program runs
// it: a tick at the start of every minute of the clock, a check at once when the machine wakes
// or the clock is set, the tracker and the real minute check on a database file, the start's
// sweep and its look at the minutes since the last run's last check. Sleeps, clocks set back
// and forward, the nights the clocks change in the US and in the EU, and the program ended and
// started again, each with reminders in and around the gap: what is shown, when, how often,
// and the statuses after. Each alert is acknowledged at once, or snoozed where a reminder asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TempDatabase.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/AlertSnooze.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/LastChecked.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"
#include "store/Repeats.h"

namespace {

using nw::resident::AlertEntry;
using nw::resident::MinuteTracker;
using nwtest::Row;
using store::Value;

constexpr long long kMinute = 60000;

// ---- zones: local time from real time, by each zone's rules ------------------------------

enum class Zone { Utc, UsEastern, EuCentral };

int weekday(Date d) { return static_cast<int>(((daysFromCivil(d) % 7) + 11) % 7); }  // 0 Sunday

// The n-th Sunday of a month (n = -1: the last).
Date sunday(int year, int month, int n) {
  if (n > 0) {
    Date d{year, month, 1};
    d.day += (7 - weekday(d)) % 7 + (n - 1) * 7;
    return d;
  }
  Date d{year, month, daysInMonth(year, month)};
  d.day -= weekday(d);
  return d;
}

long long utcMsAt(Date d, int hour) { return (daysFromCivil(d) * 24 + hour) * 3600000LL; }

// Minutes east of UTC at the real time utcMs.
int offsetMinutes(Zone z, long long utcMs) {
  const int year = civilFromDays(utcMs / 86400000).year;
  switch (z) {
    case Zone::Utc:
      return 0;
    case Zone::UsEastern: {
      // From 02:00 standard time on the second Sunday of March (07:00 UTC) to 02:00 daylight
      // time on the first Sunday of November (06:00 UTC).
      const bool summer = utcMs >= utcMsAt(sunday(year, 3, 2), 7) && utcMs < utcMsAt(sunday(year, 11, 1), 6);
      return summer ? -240 : -300;
    }
    case Zone::EuCentral: {
      // From 01:00 UTC on the last Sunday of March to 01:00 UTC on the last Sunday of October.
      const bool summer = utcMs >= utcMsAt(sunday(year, 3, -1), 1) && utcMs < utcMsAt(sunday(year, 10, -1), 1);
      return summer ? 120 : 60;
    }
  }
  return 0;
}

ClockReading readingAt(Zone z, long long utcMs) {
  const long long localMs = utcMs + offsetMinutes(z, utcMs) * kMinute;
  LocalDateTime local = nw::resident::fromMinuteNumber(localMs / kMinute);
  local.second = static_cast<int>((localMs % kMinute) / 1000);
  return {local, utcMs};
}

// The real time at which the zone's clock shows local (the first time, where it shows it twice).
long long utcOfLocal(Zone z, const LocalDateTime& local) {
  const long long asUtc = utcMsOf(local);
  for (int off : {120, 60, 0, -240, -300})  // the larger offset first: the earlier real time
    if (readingAt(z, asUtc - off * kMinute).local == local &&
        offsetMinutes(z, asUtc - off * kMinute) == off)
      return asUtc - off * kMinute;
  ADD_FAILURE() << "no such local time";
  return asUtc;
}

TEST(ClockWalkZones, TheTransitionsFallOnTheirNights) {
  // Checked against the published dates of 2026, not against the rule above.
  EXPECT_EQ(sunday(2026, 3, 2), (Date{2026, 3, 8}));
  EXPECT_EQ(sunday(2026, 11, 1), (Date{2026, 11, 1}));
  EXPECT_EQ(sunday(2026, 3, -1), (Date{2026, 3, 29}));
  EXPECT_EQ(sunday(2026, 10, -1), (Date{2026, 10, 25}));
  EXPECT_EQ(readingAt(Zone::UsEastern, utcMsAt({2026, 3, 8}, 7) - 1000).local, (LocalDateTime{{2026, 3, 8}, 1, 59, 59}));
  EXPECT_EQ(readingAt(Zone::UsEastern, utcMsAt({2026, 3, 8}, 7)).local, (LocalDateTime{{2026, 3, 8}, 3, 0, 0}));
  EXPECT_EQ(readingAt(Zone::EuCentral, utcMsAt({2026, 10, 25}, 1)).local, (LocalDateTime{{2026, 10, 25}, 2, 0, 0}));
}

// ---- the walk ---------------------------------------------------------------------------------

struct Event {
  // Restart: the program ends (after OK on what it showed) and starts again `minutes` of real
  // time later; forgetMark: from a file its last run knew nothing of the last minute checked in
  // (the program before it kept one).
  enum Kind { None, Sleep, SetClock, Restart } kind = None;
  LocalDateTime at;           // by the clock, when it happens
  long long minutes = 0;      // Sleep, Restart: how long; SetClock: by how much (negative: back)
  bool forgetMark = false;
};

struct Reminder {
  const wchar_t* date;
  const wchar_t* time;
  bool daily;
  const wchar_t* text;
  Repeat repeat = Repeat::None;     // a rule beyond daily
  const wchar_t* anchor = nullptr;  // the date it was set from, when not `date`
  int snooze = 0;                   // minutes: the first alert that shows it is snoozed so long
};

struct Expect {
  const wchar_t* text;
  int shown;                        // how often
  std::optional<LocalDateTime> at;  // the clock's minute of the (first) showing
  AlertEntry::Kind kind = AlertEntry::Kind::Due;
  const wchar_t* statusAfter = L"A";
  const wchar_t* dateAfter = nullptr;  // rm_date after the walk, for a repeating reminder
  std::optional<LocalDateTime> backAt;  // the clock's minute it came back from its snooze
};

struct WalkCase {
  const char* what;
  Zone zone;
  LocalDateTime from, to;  // by the clock; `to` after the event, by the clock as it then runs
  Event event;
  std::vector<Reminder> reminders;
  std::vector<Expect> expect;
};

struct Shown {
  std::wstring text;
  LocalDateTime at;
  AlertEntry::Kind kind;
};

// Runs the program's minute scheduler over the case, and gives what it showed, in order.
std::vector<Shown> walk(const WalkCase& c, const nwtest::TempDatabase& db) {
  using nw::resident::minuteNumber;
  std::vector<Shown> shown;
  long long clockOffset = 0;  // what the user's setting of the clock added to the real time
  auto clockAt = [&](long long t) { return readingAt(c.zone, t + clockOffset); };
  long long t = 0;  // physical time
  setTestClockReading([&] { return clockAt(t); });  // for the start's sweep
  std::vector<std::wstring> snoozed;                // the reminders snoozed once already
  // What an alert showed: OK at once, but for an entry of a reminder that asks to be snoozed
  // the first time it is shown.
  auto answer = [&](const std::vector<AlertEntry>& entries, const ClockReading& now) {
    LocalDateTime minute = now.local;
    minute.second = 0;
    long long upTo = 0;
    for (const AlertEntry& e : entries) {
      shown.push_back({e.text, minute, e.kind});
      for (const Reminder& r : c.reminders) {
        if (e.text != r.text || !r.snooze || std::find(snoozed.begin(), snoozed.end(), e.text) != snoozed.end())
          continue;
        snoozed.push_back(e.text);
        nw::resident::acknowledgeBacklog(db.connString(), e.id - 1);
        nw::resident::snoozeBacklog(db.connString(), e.id - 1, e.id, nw::resident::snoozeEnd(now, r.snooze));
      }
      upTo = std::max(upTo, e.id);
    }
    if (upTo) nw::resident::acknowledgeBacklog(db.connString(), upTo);
  };
  // The next tick: 20 ms into the next minute of the clock, as the timer is aimed.
  auto nextTick = [&](long long t) {
    const long long reading = t + clockOffset;
    return (reading / kMinute + 1) * kMinute + 20 - clockOffset;
  };
  MinuteTracker tracker;
  auto check = [&](long long t) {
    const ClockReading now = clockAt(t);
    const auto span = tracker.minutesToCheck(now);
    if (span.empty()) return;
    const auto r = nw::resident::checkMinutes(db.connString(), span, tracker.markAfter(now));
    tracker.checked(now);
    answer(r.entries, now);
  };
  // The start, as the startup window runs it: the tracker goes on from the file's mark, the
  // sweep, the snoozes that came back meanwhile, the alert for the backlog, then a check (at
  // the walk's first start, at its first tick).
  auto startProgram = [&](long long at, bool checkAtOnce) {
    t = at;
    const ClockReading now = clockAt(t);
    tracker = MinuteTracker();
    tracker.resume(nw::resident::readLastChecked(db.connString()), now);
    nw::resident::sweepExpiredOneTime(db.connString());
    nw::resident::releaseDueSnoozes(db.connString(), now);
    answer(nw::resident::readBacklog(db.connString()), now);
    if (checkAtOnce) check(t);
  };

  startProgram(utcOfLocal(c.zone, c.from), false);
  // Half a minute into its minute: the machine goes to sleep, or the clock is set.
  const long long eventAt = c.event.kind == Event::None ? -1 : utcOfLocal(c.zone, c.event.at) + 30000;
  bool eventDone = eventAt < 0;
  for (t = nextTick(t);; t = nextTick(t)) {
    if (!eventDone && t > eventAt) {
      eventDone = true;
      // Either way the program looks at once afterwards: the wake-up or the time-change message.
      if (c.event.kind == Event::Restart) {
        if (c.event.forgetMark) {
          store::Connection cn;
          cn.Open(db.connString());
          cn.Execute(L"drop table last_check");
        }
        startProgram(eventAt + c.event.minutes * kMinute, true);
        continue;
      }
      if (c.event.kind == Event::Sleep) {
        t = eventAt + c.event.minutes * kMinute;
      } else {
        t = eventAt;
        clockOffset += c.event.minutes * kMinute;
      }
      check(t);
      continue;
    }
    if (minuteNumber(clockAt(t).local) > minuteNumber(c.to)) break;
    check(t);
  }
  clearTestClock();
  return shown;
}

LocalDateTime on(Date d, int h, int m) { return {d, h, m, 0}; }

const Date kJune{2026, 6, 10};
constexpr auto Missed = AlertEntry::Kind::Missed;
constexpr auto Due = AlertEntry::Kind::Due;

const WalkCase kCases[] = {
    {"asleep 6 minutes", Zone::Utc, on(kJune, 9, 58), on(kJune, 10, 10),
     {Event::Sleep, on(kJune, 10, 0), 6},
     {{L"2026-06-01", L"1003", true, L"daily in the gap"},
      {L"2026-06-10", L"1004", false, L"once in the gap"},
      {L"2026-06-10", L"1008", false, L"once after it"}},
     {{L"daily in the gap", 1, on(kJune, 10, 6), Missed, L"A"},
      {L"once in the gap", 1, on(kJune, 10, 6), Missed, L"D"},
      {L"once after it", 1, on(kJune, 10, 8), Due, L"D"}}},
    {"asleep 3 hours", Zone::Utc, on(kJune, 9, 58), on(kJune, 13, 5),
     {Event::Sleep, on(kJune, 10, 0), 180},
     {{L"2026-06-01", L"1130", true, L"daily in the gap"},
      {L"2026-06-10", L"1200", false, L"once in the gap"},
      {L"2026-06-10", L"0959", false, L"once before it"}},
     {{L"daily in the gap", 1, on(kJune, 13, 0), Missed, L"A"},
      {L"once in the gap", 1, on(kJune, 13, 0), Missed, L"D"},
      {L"once before it", 1, on(kJune, 9, 59), Due, L"D"}}},
    {"asleep 3 days across midnights", Zone::Utc, on(kJune, 21, 58), on({2026, 6, 13}, 22, 10),
     {Event::Sleep, on(kJune, 22, 0), 3 * 24 * 60},
     {{L"2026-06-01", L"0800", true, L"daily, three times in the gap"},
      {L"2026-06-11", L"0900", false, L"once, the next day"},
      {L"2026-06-12", L"2300", false, L"once, the day after"},
      {L"2026-06-14", L"0800", false, L"once, after the gap"},
      {L"2026-06-01", L"2205", true, L"daily, in the gap and after the wake-up"}},
     {{L"daily, three times in the gap", 1, on({2026, 6, 13}, 22, 0), Missed, L"A"},
      {L"once, the next day", 1, on({2026, 6, 13}, 22, 0), Missed, L"D"},
      {L"once, the day after", 1, on({2026, 6, 13}, 22, 0), Missed, L"D"},
      {L"once, after the gap", 0, std::nullopt, Due, L"A"},
      {L"daily, in the gap and after the wake-up", 2, on({2026, 6, 13}, 22, 0), Missed, L"A"}}},
    {"clock set back 10 minutes", Zone::Utc, on(kJune, 10, 10), on(kJune, 10, 30),
     {Event::SetClock, on(kJune, 10, 20), -10},
     {{L"2026-06-01", L"1015", true, L"daily in the minutes shown twice"},
      {L"2026-06-10", L"1012", false, L"once in them"},
      {L"2026-06-10", L"1022", false, L"once after them"}},
     {{L"daily in the minutes shown twice", 1, on(kJune, 10, 15), Due, L"A"},
      {L"once in them", 1, on(kJune, 10, 12), Due, L"D"},
      {L"once after them", 1, on(kJune, 10, 22), Due, L"D"}}},
    {"clock set back 2 hours", Zone::Utc, on(kJune, 10, 50), on(kJune, 12, 10),
     {Event::SetClock, on(kJune, 12, 0), -120},
     {{L"2026-06-01", L"1100", true, L"daily in the hours shown twice"},
      {L"2026-06-01", L"1205", true, L"daily after them"}},
     {{L"daily in the hours shown twice", 1, on(kJune, 11, 0), Due, L"A"},
      {L"daily after them", 1, on(kJune, 12, 5), Due, L"A"}}},
    {"clock set forward 2 hours", Zone::Utc, on(kJune, 9, 58), on(kJune, 12, 10),
     {Event::SetClock, on(kJune, 10, 0), 120},
     {{L"2026-06-01", L"1100", true, L"daily in the skipped hours"},
      {L"2026-06-10", L"1130", false, L"once in them"},
      {L"2026-06-10", L"1205", false, L"once after them"}},
     {{L"daily in the skipped hours", 1, on(kJune, 12, 0), Missed, L"A"},
      {L"once in them", 1, on(kJune, 12, 0), Missed, L"D"},
      {L"once after them", 1, on(kJune, 12, 5), Due, L"D"}}},
    {"US clocks go forward", Zone::UsEastern, on({2026, 3, 8}, 1, 50), on({2026, 3, 8}, 3, 10), {},
     {{L"2026-03-01", L"0230", true, L"daily in the skipped hour"},
      {L"2026-03-08", L"0215", false, L"once in it"},
      {L"2026-03-01", L"0155", true, L"daily before it"},
      {L"2026-03-01", L"0305", true, L"daily after it"}},
     {{L"daily in the skipped hour", 1, on({2026, 3, 8}, 3, 0), Due, L"A"},
      {L"once in it", 1, on({2026, 3, 8}, 3, 0), Due, L"D"},
      {L"daily before it", 1, on({2026, 3, 8}, 1, 55), Due, L"A"},
      {L"daily after it", 1, on({2026, 3, 8}, 3, 5), Due, L"A"}}},
    {"US clocks go back", Zone::UsEastern, on({2026, 11, 1}, 0, 50), on({2026, 11, 1}, 2, 10), {},
     {{L"2026-10-01", L"0130", true, L"daily in the hour shown twice"},
      {L"2026-11-01", L"0145", false, L"once in it"},
      {L"2026-10-01", L"0205", true, L"daily after it"}},
     {{L"daily in the hour shown twice", 1, on({2026, 11, 1}, 1, 30), Due, L"A"},
      {L"once in it", 1, on({2026, 11, 1}, 1, 45), Due, L"D"},
      {L"daily after it", 1, on({2026, 11, 1}, 2, 5), Due, L"A"}}},
    {"EU clocks go forward", Zone::EuCentral, on({2026, 3, 29}, 1, 50), on({2026, 3, 29}, 3, 10), {},
     {{L"2026-03-01", L"0230", true, L"daily in the skipped hour"},
      {L"2026-03-29", L"0259", false, L"once in it"}},
     {{L"daily in the skipped hour", 1, on({2026, 3, 29}, 3, 0), Due, L"A"},
      {L"once in it", 1, on({2026, 3, 29}, 3, 0), Due, L"D"}}},
    {"EU clocks go back", Zone::EuCentral, on({2026, 10, 25}, 1, 50), on({2026, 10, 25}, 3, 10), {},
     {{L"2026-10-01", L"0230", true, L"daily in the hour shown twice"},
      {L"2026-10-25", L"0200", false, L"once in it"}},
     {{L"daily in the hour shown twice", 1, on({2026, 10, 25}, 2, 30), Due, L"A"},
      {L"once in it", 1, on({2026, 10, 25}, 2, 0), Due, L"D"}}},
    // Repeating reminders: each fires once where a one-time reminder would, stays active, and
    // is stored for its next day.
    {"repeats when the US clocks go forward", Zone::UsEastern, on({2026, 3, 8}, 1, 50), on({2026, 3, 8}, 3, 10), {},
     {{L"2026-03-08", L"0230", false, L"weekly in the skipped hour", Repeat::Weekly},
      {L"2026-03-08", L"0215", false, L"monthly in it", Repeat::Monthly, L"2026-02-08"},
      {L"2026-03-08", L"0305", false, L"yearly after it", Repeat::Yearly, L"2025-03-08"}},
     {{L"weekly in the skipped hour", 1, on({2026, 3, 8}, 3, 0), Due, L"A", L"2026-03-15"},
      {L"monthly in it", 1, on({2026, 3, 8}, 3, 0), Due, L"A", L"2026-04-08"},
      {L"yearly after it", 1, on({2026, 3, 8}, 3, 5), Due, L"A", L"2027-03-08"}}},
    {"repeats when the EU clocks go back", Zone::EuCentral, on({2026, 10, 25}, 1, 50), on({2026, 10, 25}, 3, 10), {},
     {{L"2026-10-25", L"0230", false, L"weekly in the hour shown twice", Repeat::Weekly},
      {L"2026-10-23", L"0200", false, L"weekdays in it, set on a Friday", Repeat::Weekdays}},
     {{L"weekly in the hour shown twice", 1, on({2026, 10, 25}, 2, 30), Due, L"A", L"2026-11-01"},
      // Its Friday went by while the program was not running: announced at once, then Monday.
      {L"weekdays in it, set on a Friday", 1, on({2026, 10, 25}, 1, 51), Missed, L"A", L"2026-10-26"}}},
    {"repeats through a sleep of three days", Zone::Utc, on({2026, 12, 30}, 21, 58), on({2027, 1, 2}, 22, 10),
     {Event::Sleep, on({2026, 12, 30}, 22, 0), 3 * 24 * 60},
     {{L"2026-12-31", L"0900", false, L"weekdays, three days in the gap", Repeat::Weekdays},
      {L"2026-12-31", L"0900", false, L"monthly on the 31st, in the gap", Repeat::Monthly},
      {L"2026-12-31", L"2230", false, L"yearly, in the gap", Repeat::Yearly},
      {L"2027-01-02", L"2205", false, L"weekly, after the wake-up", Repeat::Weekly}},
     {{L"weekdays, three days in the gap", 1, on({2027, 1, 2}, 22, 0), Missed, L"A", L"2027-01-04"},
      {L"monthly on the 31st, in the gap", 1, on({2027, 1, 2}, 22, 0), Missed, L"A", L"2027-01-31"},
      {L"yearly, in the gap", 1, on({2027, 1, 2}, 22, 0), Missed, L"A", L"2027-12-31"},
      {L"weekly, after the wake-up", 1, on({2027, 1, 2}, 22, 5), Due, L"A", L"2027-01-09"}}},
    {"repeats when the clock is set back 2 hours", Zone::Utc, on(kJune, 10, 50), on(kJune, 12, 10),
     {Event::SetClock, on(kJune, 12, 0), -120},
     {{L"2026-06-10", L"1100", false, L"weekly in the hours shown twice", Repeat::Weekly}},
     {{L"weekly in the hours shown twice", 1, on(kJune, 11, 0), Due, L"A", L"2026-06-17"}}},
    // The program ended and started again: the minutes between its last check and the start
    // are looked at once, what fell due in them announced as missed, and none twice.
    {"restarted within the minute after OK", Zone::Utc, on(kJune, 9, 28), on(kJune, 9, 35),
     {Event::Restart, on(kJune, 9, 30), 0},
     {{L"2026-06-01", L"0930", true, L"daily, OK'd just before the end"},
      {L"2026-06-10", L"0930", false, L"once, OK'd just before the end"}},
     {{L"daily, OK'd just before the end", 1, on(kJune, 9, 30), Due, L"A"},
      {L"once, OK'd just before the end", 1, on(kJune, 9, 30), Due, L"D"}}},
    {"off for an hour", Zone::Utc, on(kJune, 8, 50), on(kJune, 10, 10),
     {Event::Restart, on(kJune, 9, 0), 60},
     {{L"2026-06-01", L"0855", true, L"daily before the end"},
      {L"2026-06-01", L"0930", true, L"daily while off"},
      {L"2026-06-10", L"0940", false, L"weekdays while off", Repeat::Weekdays},
      {L"2026-06-10", L"0945", false, L"once while off"},
      {L"2026-06-01", L"1000", true, L"daily in the start's minute"},
      {L"2026-06-01", L"1005", true, L"daily after the start"}},
     {{L"daily before the end", 1, on(kJune, 8, 55), Due, L"A"},
      {L"daily while off", 1, on(kJune, 10, 0), Missed, L"A"},
      {L"weekdays while off", 1, on(kJune, 10, 0), Missed, L"A", L"2026-06-11"},
      {L"once while off", 1, on(kJune, 10, 0), Missed, L"D"},
      {L"daily in the start's minute", 1, on(kJune, 10, 0), Due, L"A"},
      {L"daily after the start", 1, on(kJune, 10, 5), Due, L"A"}}},
    {"off for three days", Zone::Utc, on(kJune, 8, 50), on({2026, 6, 13}, 9, 10),
     {Event::Restart, on(kJune, 9, 0), 3 * 24 * 60 - 10},
     {{L"2026-06-01", L"0930", true, L"daily, three times while off"},
      {L"2026-06-11", L"1200", false, L"once, the next day"},
      {L"2026-06-13", L"0845", false, L"once, on the day of the start"}},
     {{L"daily, three times while off", 1, on({2026, 6, 13}, 8, 50), Missed, L"A"},
      {L"once, the next day", 1, on({2026, 6, 13}, 8, 50), Missed, L"D"},
      {L"once, on the day of the start", 1, on({2026, 6, 13}, 8, 50), Missed, L"D"}}},
    // More than a week, or a file whose last run kept no mark: the start looks at its own
    // minute only, and the sweep announces the one-time reminders of the days gone by.
    {"off for more than a week", Zone::Utc, on(kJune, 8, 50), on({2026, 6, 18}, 9, 10),
     {Event::Restart, on(kJune, 9, 0), 8 * 24 * 60},
     {{L"2026-06-01", L"0930", true, L"daily, a week and more away"},
      {L"2026-06-12", L"0800", false, L"once while away"},
      {L"2026-06-01", L"0905", true, L"daily after the start"}},
     {{L"daily, a week and more away", 0, std::nullopt, Due, L"A"},
      {L"once while away", 1, on({2026, 6, 18}, 9, 0), Missed, L"D"},
      {L"daily after the start", 1, on({2026, 6, 18}, 9, 5), Due, L"A"}}},
    {"off for an hour, from a file without a mark", Zone::Utc, on(kJune, 8, 50), on(kJune, 10, 10),
     {Event::Restart, on(kJune, 9, 0), 60, true},
     {{L"2026-06-01", L"0930", true, L"daily while off"},
      {L"2026-06-10", L"0945", false, L"once while off"},
      {L"2026-06-01", L"1005", true, L"daily after the start"}},
     {{L"daily while off", 0, std::nullopt, Due, L"A"},
      {L"once while off", 0, std::nullopt, Due, L"A"},
      {L"daily after the start", 1, on(kJune, 10, 5), Due, L"A"}}},
    {"restarted in the hour the US clocks go back", Zone::UsEastern, on({2026, 11, 1}, 1, 25),
     on({2026, 11, 1}, 1, 40), {Event::Restart, on({2026, 11, 1}, 1, 35), 45},
     {{L"2026-10-01", L"0130", true, L"daily in the hour shown twice"},
      {L"2026-11-01", L"0138", false, L"once in it, after the end"}},
     {{L"daily in the hour shown twice", 1, on({2026, 11, 1}, 1, 30), Due, L"A"},
      {L"once in it, after the end", 1, on({2026, 11, 1}, 1, 38), Due, L"D"}}},
    // Snoozes of minutes come back after that much real time; till tomorrow, at the same minute
    // of the wall clock (at the jump when it does not exist, once when it exists twice).
    {"snoozed 10 minutes as the US clocks go forward", Zone::UsEastern, on({2027, 3, 14}, 1, 50),
     on({2027, 3, 14}, 3, 20), {},
     {{L"2027-03-14", L"0155", false, L"snoozed at 01:55", Repeat::None, nullptr, 10}},
     {{L"snoozed at 01:55", 2, on({2027, 3, 14}, 1, 55), Due, L"D", nullptr, on({2027, 3, 14}, 3, 5)}}},
    {"snoozed 30 minutes as the US clocks go back", Zone::UsEastern, on({2026, 11, 1}, 1, 40),
     on({2026, 11, 1}, 2, 10), {},
     {{L"2026-11-01", L"0145", false, L"snoozed at 01:45 daylight time", Repeat::None, nullptr, 30}},
     {{L"snoozed at 01:45 daylight time", 2, on({2026, 11, 1}, 1, 45), Due, L"D", nullptr,
       on({2026, 11, 1}, 1, 15)}}},
    {"snoozed 15 minutes as the EU clocks go forward", Zone::EuCentral, on({2026, 3, 29}, 1, 50),
     on({2026, 3, 29}, 3, 20), {},
     {{L"2026-03-01", L"0155", true, L"daily snoozed at 01:55", Repeat::None, nullptr, 15}},
     {{L"daily snoozed at 01:55", 2, on({2026, 3, 29}, 1, 55), Due, L"A", nullptr, on({2026, 3, 29}, 3, 10)}}},
    {"snoozed 20 minutes as the EU clocks go back", Zone::EuCentral, on({2026, 10, 25}, 2, 40),
     on({2026, 10, 25}, 3, 10), {},
     {{L"2026-10-01", L"0250", true, L"daily snoozed at 02:50 summer time", Repeat::None, nullptr, 20}},
     {{L"daily snoozed at 02:50 summer time", 2, on({2026, 10, 25}, 2, 50), Due, L"A", nullptr,
       on({2026, 10, 25}, 2, 10)}}},
    {"snoozed 10 minutes, then the clock set back 30", Zone::Utc, on(kJune, 10, 10), on(kJune, 10, 40),
     {Event::SetClock, on(kJune, 10, 20), -30},
     {{L"2026-06-10", L"1015", false, L"snoozed at 10:15", Repeat::None, nullptr, 10}},
     {{L"snoozed at 10:15", 2, on(kJune, 10, 15), Due, L"D", nullptr, on(kJune, 10, 25)}}},
    {"snoozed 30 minutes across the end of the program", Zone::UsEastern, on({2026, 11, 1}, 1, 40),
     on({2026, 11, 1}, 2, 10), {Event::Restart, on({2026, 11, 1}, 1, 50), 20},
     {{L"2026-11-01", L"0145", false, L"snoozed, then the program ended", Repeat::None, nullptr, 30}},
     {{L"snoozed, then the program ended", 2, on({2026, 11, 1}, 1, 45), Due, L"D", nullptr,
       on({2026, 11, 1}, 1, 15)}}},
    {"snoozed till tomorrow, a time the clocks skip", Zone::UsEastern, on({2027, 3, 13}, 2, 25),
     on({2027, 3, 14}, 3, 10), {Event::Sleep, on({2027, 3, 13}, 2, 40), 23 * 60},
     {{L"2027-03-13", L"0230", false, L"till tomorrow at 02:30", Repeat::None, nullptr, 1440}},
     {{L"till tomorrow at 02:30", 2, on({2027, 3, 13}, 2, 30), Due, L"D", nullptr, on({2027, 3, 14}, 3, 0)}}},
    {"snoozed till tomorrow, a time the clocks show twice", Zone::UsEastern, on({2026, 10, 31}, 1, 25),
     on({2026, 11, 1}, 2, 10), {Event::Sleep, on({2026, 10, 31}, 1, 40), 23 * 60},
     {{L"2026-10-31", L"0130", false, L"till tomorrow at 01:30", Repeat::None, nullptr, 1440}},
     {{L"till tomorrow at 01:30", 2, on({2026, 10, 31}, 1, 30), Due, L"D", nullptr, on({2026, 11, 1}, 1, 30)}}},
};

std::string text(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.date.year, t.date.month, t.date.day, t.hour, t.minute);
  return buf;
}

// Named in a failure by what it is, not by its bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class ClockWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(ClockWalk, EachReminderIsShownOnceAtItsMinuteOrAtOnceAfterTheGap) {
  const WalkCase& c = GetParam();
  nwtest::TempDatabase db;
  std::vector<long long> keys;
  for (const Reminder& r : c.reminders) {
    keys.push_back(db.insert(
        {Value(r.date), Value(r.time), Value(r.text), Value(r.daily ? L"1" : L"0"), Value(L"A")}));
    if (r.repeat != Repeat::None) {
      store::Connection cn;
      cn.Open(db.connString());
      store::writeRepeatRule(cn, keys.back(), {r.repeat, *parseIsoDate(r.anchor ? r.anchor : r.date)});
    }
  }
  const std::vector<Shown> shown = walk(c, db);
  for (std::size_t i = 0; i < c.expect.size(); ++i) {
    const Expect& e = c.expect[i];
    SCOPED_TRACE(toUtf8(std::wstring(e.text)));
    int count = 0;
    const Shown* first = nullptr;
    for (const Shown& s : shown) {
      if (s.text != e.text) continue;
      if (!first) first = &s;
      ++count;
    }
    EXPECT_EQ(count, e.shown);
    if (e.at && first) {
      EXPECT_EQ(text(first->at), text(*e.at));
      EXPECT_EQ(first->kind == Missed ? "missed" : "due", e.kind == Missed ? "missed" : "due");
    }
    if (e.backAt) {
      const Shown* back = nullptr;
      for (const Shown& s : shown)
        if (s.text == e.text && s.kind == AlertEntry::Kind::Snoozed) back = back ? back : &s;
      EXPECT_TRUE(back) << "never came back from its snooze";
      if (back) EXPECT_EQ(text(back->at), text(*e.backAt));
    }
    EXPECT_EQ(db.status(keys[i]), e.statusAfter);
    if (e.dateAfter) EXPECT_EQ(db.field(keys[i], L"rm_date"), e.dateAfter);
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, ClockWalk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
