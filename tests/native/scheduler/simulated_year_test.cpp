// A year of ticks as the timer really delivers them: 60 s after the previous one plus up to
// 3 s of lateness, and re-armed (a fresh 60 s count) whenever a window saves. Every daily
// reminder must fire once on every day and every one-time reminder once, none missed.
#include <gtest/gtest.h>

#include <random>

#include "SchedulerTestKit.h"
#include "TempDatabase.h"
#include "resident/core/DueRule.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"

namespace {

using nw::resident::isDue;
using nw::resident::MinuteTracker;
using nw::resident::ReminderRowView;
using store::Value;

constexpr long long kMinuteMs = 60'000;
constexpr long long kDayMs = 1440 * kMinuteMs;

LocalDateTime localAt(Date start, long long ms) {
  const long long day = ms / kDayMs, inDay = ms % kDayMs;
  return {addDays(start, day), static_cast<int>(inDay / 3'600'000),
          static_cast<int>(inDay / kMinuteMs % 60), static_cast<int>(inDay / 1000 % 60)};
}

std::wstring hhmm(int minuteOfDay) {
  wchar_t buf[8];
  swprintf(buf, 8, L"%02d%02d", minuteOfDay / 60, minuteOfDay % 60);
  return buf;
}

// Tick times: each one 60 s after the one before plus lateness, restarted by each re-arm.
// Re-arms come at random, at least 90 s apart (a save takes the user longer than that).
class TimerModel {
 public:
  TimerModel(std::mt19937& rng, long long armedAt) : rng_(rng), next_(schedule(armedAt)) {
    nextRearm_ = armedAt + rearmGap();
  }
  long long nextTick() {
    while (nextRearm_ < next_) {
      next_ = schedule(nextRearm_);
      nextRearm_ += rearmGap();
      ++rearms_;
    }
    const long long tick = next_;
    next_ = schedule(tick);
    return tick;
  }
  int rearms() const { return rearms_; }

 private:
  long long schedule(long long from) {
    return from + kMinuteMs + std::uniform_int_distribution<long long>(0, 3000)(rng_);
  }
  long long rearmGap() {
    return 90'000 + static_cast<long long>(std::exponential_distribution<double>(1.0 / 1'200'000)(rng_));
  }
  std::mt19937& rng_;
  long long next_;
  long long nextRearm_;
  int rearms_ = 0;
};

struct SimReminder {
  Value date, time, daily, status;
  int minuteOfDay = 0;
  long long dayIndex = 0;             // one-time: its date as a day of the run
  std::vector<int> firesPerDay;       // daily
  int fires = 0;                      // one-time
  long long worstDelayMs = 0;
  ReminderRowView view() const { return {&date, &time, &daily, &status}; }
};

TEST(SimulatedYear, EveryReminderFiresOnceWithNoneMissed) {
  const Date start{2025, 1, 1};
  const int days = 365;
  std::mt19937 rng(20250101);
  std::uniform_int_distribution<int> minuteOfDay(0, 1439);
  std::uniform_int_distribution<int> dayOfYear(0, days - 1);

  std::vector<SimReminder> rows;
  for (int i = 0; i < 200; ++i) {
    SimReminder r;
    r.minuteOfDay = minuteOfDay(rng);
    // Daily reminders carry any date, before, inside or after the year: it plays no part.
    r.date = Value(formatIsoDate(addDays(start, dayOfYear(rng) - 100)));
    r.time = Value(hhmm(r.minuteOfDay));
    r.daily = Value(L"1");
    r.status = Value(L"A");
    r.firesPerDay.assign(days, 0);
    rows.push_back(std::move(r));
  }
  for (int i = 0; i < 200; ++i) {
    SimReminder r;
    r.minuteOfDay = i < 4 ? (i % 2 ? 1439 : 0) : minuteOfDay(rng);  // midnight edges too
    r.dayIndex = i < 4 ? (i < 2 ? 0 : days - 1) : dayOfYear(rng);
    r.date = Value(formatIsoDate(addDays(start, r.dayIndex)));
    r.time = Value(hhmm(r.minuteOfDay));
    r.daily = Value(L"0");
    r.status = Value(L"A");
    rows.push_back(std::move(r));
  }
  const std::size_t outsideFrom = rows.size();
  for (const Date d : {addDays(start, -1), addDays(start, days)}) {
    for (int i = 0; i < 5; ++i) {
      SimReminder r;
      r.minuteOfDay = minuteOfDay(rng);
      r.date = Value(formatIsoDate(d));
      r.time = Value(hhmm(r.minuteOfDay));
      r.daily = Value(L"0");
      r.status = Value(L"A");
      rows.push_back(std::move(r));
    }
  }

  // Rows by the minute of the day they are stored for, so a tick asks the rule only about the
  // rows of its own minutes, plus those of the next minute and of the same clock reading twelve
  // hours away, which must never be due.
  std::vector<std::vector<std::size_t>> byMinute(1440);
  for (std::size_t i = 0; i < rows.size(); ++i) byMinute[static_cast<std::size_t>(rows[i].minuteOfDay)].push_back(i);

  MinuteTracker tracker;
  tracker.start(schedtest::reading(localAt(start, 0)));
  TimerModel timer(rng, 0);
  const long long end = days * kDayMs;
  long long ticks = 0, nearMisses = 0;
  for (long long t = timer.nextTick(); t < end + 10 * kMinuteMs; t = timer.nextTick()) {
    ++ticks;
    const LocalDateTime now = localAt(start, t);
    const auto minutes = schedtest::minutesOf(tracker.minutesToCheck(schedtest::reading(now)));
    tracker.checked(schedtest::reading(now));
    for (const auto& m : minutes) {
      const int mod = m.hour * 60 + m.minute;
      for (int other : {(mod + 1) % 1440, (mod + 720) % 1440}) {
        for (std::size_t i : byMinute[static_cast<std::size_t>(other)]) {
          ASSERT_FALSE(isDue(rows[i].view(), m)) << "reminder " << i;
          ++nearMisses;
        }
      }
      for (std::size_t i : byMinute[static_cast<std::size_t>(mod)]) {
        SimReminder& r = rows[i];
        if (!isDue(r.view(), m)) continue;
        const long long day = dateDiffDays(start, m.date);
        const long long due = day * kDayMs + r.minuteOfDay * kMinuteMs;
        r.worstDelayMs = std::max(r.worstDelayMs, t - due);
        if (r.daily.textEquals("1")) {
          if (day >= 0 && day < days) ++r.firesPerDay[static_cast<std::size_t>(day)];
        } else {
          ++r.fires;
          r.status = Value(L"D");
        }
      }
    }
  }
  ASSERT_GT(nearMisses, 100'000);
  ASSERT_GT(ticks, 500'000);
  ASSERT_GT(timer.rearms(), 1000);

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    if (i >= outsideFrom) {
      EXPECT_EQ(r.fires, 0) << "reminder " << i << " dated outside the run fired";
    } else if (r.daily.textEquals("1")) {
      for (int d = 0; d < days; ++d)
        ASSERT_EQ(r.firesPerDay[static_cast<std::size_t>(d)], 1) << "daily " << i << " on day " << d;
    } else {
      EXPECT_EQ(r.fires, 1) << "one-time " << i << " on day " << r.dayIndex;
    }
    // Fired in the tick that closed its minute or the one after, never minutes late.
    if (i < outsideFrom) {
      EXPECT_LT(r.worstDelayMs, 3 * kMinuteMs) << "reminder " << i;
    }
  }
}

// The same, shorter, through the real minute check on a database file: two days and a bit.
TEST(SimulatedYear, TwoDaysThroughTheDatabase) {
  nwtest::TempDatabase db;
  const Date start{2025, 3, 30};
  std::mt19937 rng(330);
  std::uniform_int_distribution<int> minuteOfDay(0, 1439);
  struct Expect {
    std::wstring text;
    int fires;
  };
  std::vector<Expect> expected;
  for (int i = 0; i < 12; ++i) {
    const std::wstring text = L"daily " + std::to_wstring(i);
    db.insert({Value(L"2025-04-15"), Value(hhmm(minuteOfDay(rng))), Value(text), Value(L"1"), Value(L"A")});
    expected.push_back({text, 2});
  }
  for (int i = 0; i < 16; ++i) {
    const std::wstring text = L"once " + std::to_wstring(i);
    const Date d = addDays(start, i % 3);  // the third date lies after the run
    db.insert({Value(formatIsoDate(d)), Value(hhmm(i == 0 ? 0 : i == 1 ? 1439 : minuteOfDay(rng))),
               Value(text), Value(L"0"), Value(L"A")});
    expected.push_back({text, i % 3 == 2 ? 0 : 1});
  }

  std::map<std::wstring, int> fired;
  MinuteTracker tracker;
  tracker.start(schedtest::reading(localAt(start, 0)));
  TimerModel timer(rng, 0);
  for (long long t = timer.nextTick(); t < 2 * kDayMs + 5 * kMinuteMs; t = timer.nextTick()) {
    const LocalDateTime now = localAt(start, t);
    const auto r = nw::resident::checkMinutes(db.connString(), tracker.minutesToCheck(schedtest::reading(now)));
    tracker.checked(schedtest::reading(now));
    if (!r.found) continue;
    std::size_t from = 0;
    const std::wstring sep = nw::resident::kMessageSeparator;
    while (true) {
      const std::size_t at = r.text.find(sep, from);
      ++fired[r.text.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from)];
      if (at == std::wstring::npos) break;
      from = at + sep.size();
    }
  }
  for (const auto& e : expected) EXPECT_EQ(fired[e.text], e.fires) << toUtf8(e.text);
  const auto statuses = db.statuses();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const bool retired = i >= 12 && expected[i].fires == 1;
    EXPECT_EQ(statuses[i], retired ? L"D" : L"A") << toUtf8(expected[i].text);
  }
}

}  // namespace
