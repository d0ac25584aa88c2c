// Which minutes a check looks at, however late or early the ticks come, and which of them
// were missed rather than late.
#include <gtest/gtest.h>

#include "SchedulerTestKit.h"
#include "resident/core/MinuteTracker.h"

namespace {

using nw::resident::MinuteSpan;
using nw::resident::MinuteTracker;
using nw::resident::minuteNumber;
using schedtest::reading;

// The cases give only a day of January 2025; the one that crosses into February writes its date
// out.
LocalDateTime t(int d, int h, int m, int s = 0) { return {Date{2025, 1, d}, h, m, s}; }
long long n(int d, int h, int m) { return minuteNumber(t(d, h, m)); }

// Minutes first..last, none missed.
MinuteSpan late(long long first, long long last) { return {first, last, first}; }
// Minutes first..last; those before last were missed.
MinuteSpan missed(long long first, long long last) { return {first, last, last}; }
// A minute shown a second time: for one-time reminders only.
MinuteSpan again(long long minute) {
  // All three values are the same minute, as for an ordinary single minute; only the flag tells
  // the two apart.
  MinuteSpan s{minute, minute, minute};
  s.oneTimeOnly = true;
  return s;
}

struct TrackerCase {
  const char* what;
  // Holds the wall clock and the real time together, so the tracker can tell time that passed from
  // a clock that was changed.
  ClockReading last;  // the previous check that worked
  ClockReading now;
  MinuteSpan expected;
};

// A reading whose real time is offset from its wall-clock time: the clock was set, or the
// zone's daylight saving changed.
ClockReading shifted(const LocalDateTime& local, long long realMinutesLater, const LocalDateTime& base) {
  // The real time is counted from base and not from local. With base 10:30, local 10:21 and 1 real
  // minute, the wall clock went back nine minutes while one minute passed.
  return {local, utcMsOf(base) + realMinutesLater * 60000};
}

TEST(MinuteTracker, Table) {
  // The limit between late and missed lies between five and six minutes. From 10:00 to 10:05 the
  // minutes 10:01 to 10:05 are all merely late; at 10:06 those from 10:01 to 10:05 are missed and
  // only 10:06 is current. The daylight saving cases jump just as far on the wall clock, but the
  // real time moved by one minute, so nothing is missed.
  const TrackerCase cases[] = {
      {"same minute again", reading(t(5, 10, 0, 2)), reading(t(5, 10, 0, 59)), {}},
      {"the next minute", reading(t(5, 10, 0, 30)), reading(t(5, 10, 1, 31)), late(n(5, 10, 1), n(5, 10, 1))},
      {"a late tick skipped a minute", reading(t(5, 10, 0, 59)), reading(t(5, 10, 2, 1)),
       late(n(5, 10, 1), n(5, 10, 2))},
      {"five minutes late: still only late", reading(t(5, 10, 0)), reading(t(5, 10, 5)),
       late(n(5, 10, 1), n(5, 10, 5))},
      {"six minutes asleep: the gap is missed", reading(t(5, 10, 0)), reading(t(5, 10, 6, 7)),
       missed(n(5, 10, 1), n(5, 10, 6))},
      {"three days asleep across midnights", reading(t(5, 22, 0)), reading(t(8, 22, 0)),
       missed(n(5, 22, 1), n(8, 22, 0))},
      {"midnight", reading(t(5, 23, 59, 40)), reading(t(6, 0, 0, 41)), late(n(6, 0, 0), n(6, 0, 0))},
      {"across a month end", reading(t(31, 23, 59)), reading({Date{2025, 2, 1}, 0, 0, 3}),
       late(minuteNumber({Date{2025, 2, 1}, 0, 0, 0}), minuteNumber({Date{2025, 2, 1}, 0, 0, 0}))},
      {"clock set back ten minutes: those minutes were looked at, but for one-time ones",
       reading(t(5, 10, 30)), shifted(t(5, 10, 21), 1, t(5, 10, 30)), again(n(5, 10, 21))},
      {"set back: its own minute again is nothing", reading(t(5, 10, 30)),
       shifted(t(5, 10, 30), 11, t(5, 10, 30)), {}},
      {"set back: past the last checked minute, on as usual", reading(t(5, 10, 30)),
       shifted(t(5, 10, 31), 12, t(5, 10, 30)), late(n(5, 10, 31), n(5, 10, 31))},
      {"set back more than a day: a clock set wrong, start afresh", reading(t(5, 10, 30)),
       shifted(t(3, 10, 29), 1, t(5, 10, 30)), {n(3, 10, 29), n(3, 10, 29), n(3, 10, 29)}},
      {"set forward two hours: the two hours are missed", reading(t(5, 10, 0)),
       shifted(t(5, 12, 0), 120, t(5, 10, 0)), missed(n(5, 10, 1), n(5, 12, 0))},
      {"spring forward: the skipped hour is due at the jump, not missed", reading(t(5, 1, 59)),
       shifted(t(5, 3, 0), 1, t(5, 1, 59)), late(n(5, 2, 0), n(5, 3, 0))},
      {"autumn back: the hour shown again was looked at, but for one-time ones", reading(t(5, 1, 59)),
       shifted(t(5, 1, 0), 1, t(5, 1, 59)), again(n(5, 1, 0))},
      {"autumn back, an hour on: only the new minute", reading(t(5, 1, 59)),
       shifted(t(5, 2, 0), 61, t(5, 1, 59)), late(n(5, 2, 0), n(5, 2, 0))},
  };
  for (const auto& c : cases) {
    MinuteTracker tracker;
    // Puts the tracker where a successful check at that reading would leave it.
    tracker.checked(c.last);
    EXPECT_EQ(tracker.minutesToCheck(c.now), c.expected) << c.what;
    if (c.expected.empty()) continue;
    tracker.checked(c.now);
    // After a minute shown again the tracker must stay at the later minute it had reached. If it
    // went back to 10:21, the minutes up to 10:30 would be checked a second time for daily
    // reminders too.
    LocalDateTime lastMinute = c.expected.oneTimeOnly ? c.last.local : c.now.local;
    // lastChecked() gives a whole minute, so the seconds of the reading are dropped before
    // comparing.
    lastMinute.second = 0;
    EXPECT_EQ(tracker.lastChecked(), lastMinute) << c.what;
    // Left out for a repeated minute: the tracker did not move, so the minute does not count as
    // done.
    if (!c.expected.oneTimeOnly)
      EXPECT_TRUE(tracker.minutesToCheck(c.now).empty()) << c.what << " (asked twice)";
  }
}

TEST(MinuteTracker, StartMakesTheStartMinuteTheFirstChecked) {
  MinuteTracker tracker;
  EXPECT_EQ(tracker.lastChecked(), std::nullopt);
  tracker.start(reading(t(5, 8, 0, 45)));
  // The minute before the start is recorded, not the start minute itself, so a reminder due at
  // 08:00 still fires when the program starts at 08:00:45.
  EXPECT_EQ(tracker.lastChecked(), t(5, 7, 59));
  EXPECT_EQ(tracker.minutesToCheck(reading(t(5, 8, 1, 46))), late(n(5, 8, 0), n(5, 8, 1)));
}

TEST(MinuteTracker, FirstCallWithoutStartChecksOnlyNow) {
  MinuteTracker tracker;
  const long long now = n(5, 8, 0);
  // The extra parentheses keep the commas inside the braces from being read as further macro
  // arguments.
  EXPECT_EQ(tracker.minutesToCheck(reading(t(5, 8, 0, 45))), (MinuteSpan{now, now, now}));
}

// A tick whose check failed (the database was locked) does not call checked(): the next tick
// works its minutes out from the last check that worked, under the same rules.
struct FailedCase {
  const char* what;
  // The only reading given to checked(); the expected span is counted from here, whatever happened
  // in between.
  LocalDateTime lastGood;
  std::vector<LocalDateTime> failed;  // ticks whose check failed, in order
  LocalDateTime now;
  MinuteSpan expected;
};

TEST(MinuteTracker, FailedChecksLeaveTheTrackerWhereItWas) {
  // The limits are the same as without failures. With the last good check at 10:00, five failed
  // ticks and a sixth at 10:06 give 10:01 to 10:05 as missed, although the program was running all
  // the time.
  const FailedCase cases[] = {
      {"the next minute takes the failed one along", t(5, 10, 1), {t(5, 10, 2, 30)}, t(5, 10, 3, 30),
       late(n(5, 10, 2), n(5, 10, 3))},
      {"failed in the same minute: still that minute", t(5, 10, 1), {t(5, 10, 2, 5)}, t(5, 10, 2, 55),
       late(n(5, 10, 2), n(5, 10, 2))},
      {"failures for longer than the look-back: caught up, as missed", t(5, 10, 0),
       {t(5, 10, 1), t(5, 10, 2), t(5, 10, 3), t(5, 10, 4), t(5, 10, 5)}, t(5, 10, 6),
       missed(n(5, 10, 1), n(5, 10, 6))},
      {"a night of failures: every minute of it, as missed", t(5, 21, 51), {t(5, 21, 52, 10)},
       t(6, 8, 0, 10), missed(n(5, 21, 52), n(6, 8, 0))},
  };
  for (const auto& c : cases) {
    MinuteTracker tracker;
    tracker.checked(reading(c.lastGood));
    // Each failed tick only asks and never calls checked(). It must have had minutes to check, or
    // the case would not describe a failure at all.
    for (const auto& f : c.failed) EXPECT_FALSE(tracker.minutesToCheck(reading(f)).empty()) << c.what;
    EXPECT_EQ(tracker.minutesToCheck(reading(c.now)), c.expected) << c.what;
    // Still the last good minute, after all the failed ticks and the final question.
    LocalDateTime lastMinute = c.lastGood;
    lastMinute.second = 0;
    EXPECT_EQ(tracker.lastChecked(), lastMinute) << c.what << ": asking moved the tracker";
  }
}

}  // namespace
