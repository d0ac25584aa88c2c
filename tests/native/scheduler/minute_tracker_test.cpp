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
    tracker.minutesToCheck(c.last);  // a first call checks just its own minute
    EXPECT_EQ(tracker.minutesToCheck(c.now), c.expected) << c.what;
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

TEST(MinuteTracker, FirstCallWithoutStartChecksOnlyNow) {
  MinuteTracker tracker;
  EXPECT_EQ(tracker.minutesToCheck(t(5, 8, 0, 45)), std::vector<LocalDateTime>{m(5, 8, 0)});
}

}  // namespace
