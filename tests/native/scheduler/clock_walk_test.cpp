// The scheduler walked through time on the test clock, minute by minute, as the program runs
// it: a tick at the start of every minute of the clock, a check at once when the machine wakes
// or the clock is set, the tracker and the real minute check on a database file. Sleeps, clocks
// set back and forward, and the nights the clocks change in the US and in the EU, each with
// reminders in and around the gap: what is shown, when, how often, and the statuses after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "TempDatabase.h"
#include "resident/core/AlertBacklog.h"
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
  for (int off : {-300, -240, 0, 60, 120})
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
  enum Kind { None, Sleep, SetClock } kind = None;
  LocalDateTime at;           // by the clock, when it happens
  long long minutes = 0;      // Sleep: how long; SetClock: by how much (negative: back)
};

struct Reminder {
  const wchar_t* date;
  const wchar_t* time;
  bool daily;
  const wchar_t* text;
  Repeat repeat = Repeat::None;     // a rule beyond daily
  const wchar_t* anchor = nullptr;  // the date it was set from, when not `date`
};

struct Expect {
  const wchar_t* text;
  int shown;                        // how often
  std::optional<LocalDateTime> at;  // the clock's minute of the (first) showing
  AlertEntry::Kind kind = AlertEntry::Kind::Due;
  const wchar_t* statusAfter = L"A";
  const wchar_t* dateAfter = nullptr;  // rm_date after the walk, for a repeating reminder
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
    const auto r = nw::resident::checkMinutes(db.connString(), span);
    tracker.checked(now);
    LocalDateTime minute = now.local;
    minute.second = 0;
    long long upTo = 0;
    for (const AlertEntry& e : r.entries) {
      shown.push_back({e.text, minute, e.kind});
      upTo = std::max(upTo, e.id);
    }
    // The user presses OK before the next tick: what was shown leaves the backlog, so nothing
    // there hides a second showing of a minute the clock shows again.
    if (upTo > 0) nw::resident::acknowledgeBacklog(db.connString(), upTo);
  };

  long long t = utcOfLocal(c.zone, c.from);  // physical time
  tracker.start(clockAt(t));
  // Half a minute into its minute: the machine goes to sleep, or the clock is set.
  const long long eventAt = c.event.kind == Event::None ? -1 : utcOfLocal(c.zone, c.event.at) + 30000;
  bool eventDone = eventAt < 0;
  for (t = nextTick(t);; t = nextTick(t)) {
    if (!eventDone && t > eventAt) {
      eventDone = true;
      // Either way the program looks at once afterwards: the wake-up or the time-change message.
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
