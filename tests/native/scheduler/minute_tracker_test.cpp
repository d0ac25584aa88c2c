// Which minutes a tick looks at, however late or early the ticks come.
#include <gtest/gtest.h>

#include "resident/core/MinuteTracker.h"

namespace {

using nw::resident::MinuteTracker;

LocalDateTime t(int d, int h, int m, int s = 0) { return {Date{2025, 1, d}, h, m, s}; }
LocalDateTime m(int d, int h, int mi) { return t(d, h, mi, 0); }

struct TrackerCase {
  const char* what;
  LocalDateTime last;  // the minute checked by the previous tick
  LocalDateTime now;
  std::vector<LocalDateTime> expected;
};

TEST(MinuteTracker, Table) {
  const TrackerCase cases[] = {
      {"same minute again", t(5, 10, 0, 2), t(5, 10, 0, 59), {}},
      {"gap 1", t(5, 10, 0, 30), t(5, 10, 1, 31), {m(5, 10, 1)}},
      {"gap 2 (a late tick skipped a minute)", t(5, 10, 0, 59), t(5, 10, 2, 1), {m(5, 10, 1), m(5, 10, 2)}},
      {"gap 3", t(5, 10, 0), t(5, 10, 3), {m(5, 10, 1), m(5, 10, 2), m(5, 10, 3)}},
      {"gap 4", t(5, 10, 0), t(5, 10, 4), {m(5, 10, 1), m(5, 10, 2), m(5, 10, 3), m(5, 10, 4)}},
      {"gap 5", t(5, 10, 0), t(5, 10, 5), {m(5, 10, 1), m(5, 10, 2), m(5, 10, 3), m(5, 10, 4), m(5, 10, 5)}},
      {"gap 6: only now", t(5, 10, 0), t(5, 10, 6, 7), {m(5, 10, 6)}},
      {"a day later: only now", t(5, 10, 0), t(6, 10, 0), {m(6, 10, 0)}},
      {"backwards: only now", t(5, 10, 30), t(5, 10, 28), {m(5, 10, 28)}},
      {"backwards an hour: only now", t(5, 10, 30), t(5, 9, 30), {m(5, 9, 30)}},
      {"midnight", t(5, 23, 59, 40), t(6, 0, 0, 41), {m(6, 0, 0)}},
      {"across midnight", t(5, 23, 58), t(6, 0, 1), {m(5, 23, 59), m(6, 0, 0), m(6, 0, 1)}},
      {"across a month end", t(31, 23, 59), {Date{2025, 2, 1}, 0, 0, 3}, {{Date{2025, 2, 1}, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    MinuteTracker tracker;
    tracker.checked(c.last);
    EXPECT_EQ(tracker.minutesToCheck(c.now), c.expected) << c.what;
    tracker.checked(c.now);
    LocalDateTime nowMinute = c.now;
    nowMinute.second = 0;
    EXPECT_EQ(tracker.lastChecked(), nowMinute) << c.what;
    EXPECT_TRUE(tracker.minutesToCheck(c.now).empty()) << c.what << " (asked twice)";
  }
}

TEST(MinuteTracker, StartMakesTheStartMinuteTheFirstChecked) {
  MinuteTracker tracker;
  EXPECT_EQ(tracker.lastChecked(), std::nullopt);
  tracker.start(t(5, 8, 0, 45));
  EXPECT_EQ(tracker.lastChecked(), m(5, 7, 59));
  EXPECT_EQ(tracker.minutesToCheck(t(5, 8, 1, 46)), (std::vector<LocalDateTime>{m(5, 8, 0), m(5, 8, 1)}));
}

// A tick whose check failed (the database was locked) does not call checked(): the next tick
// works its minutes out from the last check that worked, under the same rules.
struct FailedCase {
  const char* what;
  LocalDateTime lastGood;
  std::vector<LocalDateTime> failed;  // ticks whose check failed, in order
  LocalDateTime now;
  std::vector<LocalDateTime> expected;
};

TEST(MinuteTracker, FailedChecksLeaveTheTrackerWhereItWas) {
  const FailedCase cases[] = {
      {"the next minute takes the failed one along", t(5, 10, 1), {t(5, 10, 2, 30)}, t(5, 10, 3, 30),
       {m(5, 10, 2), m(5, 10, 3)}},
      {"failed in the same minute: still that minute", t(5, 10, 1), {t(5, 10, 2, 5)}, t(5, 10, 2, 55),
       {m(5, 10, 2)}},
      {"a night later: only the morning's minute", t(5, 21, 51), {t(5, 21, 52, 10)}, t(6, 8, 0, 10),
       {m(6, 8, 0)}},
      {"clock set back: only now, never the failed later minute", t(5, 10, 1), {t(5, 10, 2, 10)},
       t(5, 9, 30, 10), {m(5, 9, 30)}},
      {"failures for longer than the catch-up: only now", t(5, 10, 0),
       {t(5, 10, 1), t(5, 10, 2), t(5, 10, 3), t(5, 10, 4), t(5, 10, 5)}, t(5, 10, 6), {m(5, 10, 6)}},
      {"failures within the catch-up: each minute once", t(5, 10, 0), {t(5, 10, 1), t(5, 10, 2)}, t(5, 10, 3),
       {m(5, 10, 1), m(5, 10, 2), m(5, 10, 3)}},
  };
  for (const auto& c : cases) {
    MinuteTracker tracker;
    tracker.checked(c.lastGood);
    for (const auto& f : c.failed) EXPECT_FALSE(tracker.minutesToCheck(f).empty()) << c.what;
    EXPECT_EQ(tracker.minutesToCheck(c.now), c.expected) << c.what;
    LocalDateTime lastMinute = c.lastGood;
    lastMinute.second = 0;
    EXPECT_EQ(tracker.lastChecked(), lastMinute) << c.what << ": asking moved the tracker";
  }
}

TEST(MinuteTracker, AfterTheClockWasSetBackAFailedMinuteFiresOnlyAtItsOwnTime) {
  MinuteTracker tracker;
  tracker.checked(t(5, 10, 1));
  EXPECT_EQ(tracker.minutesToCheck(t(5, 10, 2, 10)), std::vector<LocalDateTime>{m(5, 10, 2)});  // fails
  const LocalDateTime back = t(5, 9, 30, 10);  // then the clock goes back half an hour
  EXPECT_EQ(tracker.minutesToCheck(back), std::vector<LocalDateTime>{m(5, 9, 30)});
  tracker.checked(back);
  // Ticking on from there, every minute comes once, 10:02 at 10:02 and not before.
  for (int of = 9 * 60 + 31; of <= 10 * 60 + 2; ++of) {
    const LocalDateTime tick = t(5, of / 60, of % 60, 10);
    EXPECT_EQ(tracker.minutesToCheck(tick), std::vector<LocalDateTime>{m(5, of / 60, of % 60)}) << of;
    tracker.checked(tick);
  }
}

TEST(MinuteTracker, FirstCallWithoutStartChecksOnlyNow) {
  MinuteTracker tracker;
  EXPECT_EQ(tracker.minutesToCheck(t(5, 8, 0, 45)), std::vector<LocalDateTime>{m(5, 8, 0)});
}

}  // namespace
