// When the alert chimes, for each sound choice: an alert left up five minutes, messages joining
// it at three minutes, a choice changed while it is up, a clock set back. The alert asks at
// every second beat of its flashing, every 800 ms.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "windows/notify/AlertSound.h"

namespace {

using nw::notify::AlertRinging;
using nw::notify::AlertSound;

constexpr long long kBeatMs = 800;
constexpr long long kMinute = 60000;

// Chimes per span of the alert's life, each span [from, to) in ms after it came up.
struct Span {
  long long from, to;
};

struct RingCase {
  const char* name;
  AlertSound sound;
  std::optional<long long> joinAt;  // messages join the alert then
  std::vector<Span> spans;
  std::vector<int> chimes;  // in each span
};

class Ringing : public ::testing::TestWithParam<RingCase> {};

TEST_P(Ringing, ChimesInEachSpanOfAnAlertLeftUpFiveMinutes) {
  const RingCase& c = GetParam();
  AlertRinging ringing;
  const long long start = 1'000'000;  // any clock
  ringing.ringFrom(start);
  std::vector<int> counted(c.spans.size(), 0);
  bool joined = false;
  for (long long t = kBeatMs; t <= 5 * kMinute; t += kBeatMs) {
    if (c.joinAt && !joined && t >= *c.joinAt) {
      ringing.ringFrom(start + *c.joinAt);
      joined = true;
    }
    if (!ringing.chimeDue(c.sound, start + t)) continue;
    ringing.chimed();
    for (std::size_t i = 0; i < c.spans.size(); ++i)
      if (t >= c.spans[i].from && t < c.spans[i].to) ++counted[i];
  }
  EXPECT_EQ(counted, c.chimes);
}

const std::vector<Span> kMinutes = {{0, kMinute}, {kMinute, 3 * kMinute}, {3 * kMinute, 4 * kMinute}, {4 * kMinute, 5 * kMinute + 1}};

// Beats at 800, 1600, ... ms: 74 of them in the first minute (the 75th falls on 60 000); a
// join at 180 000 rings from that beat: 75 beats in [180 000, 240 000).
const RingCase kRingCases[] = {
    {"AMinuteLeftUp", AlertSound::ChimeForAMinute, std::nullopt, kMinutes, {74, 0, 0, 0}},
    {"AMinuteJoinedAtThree", AlertSound::ChimeForAMinute, 3 * kMinute, kMinutes, {74, 0, 75, 0}},
    {"UntilOkLeftUp", AlertSound::ChimeUntilOk, std::nullopt, kMinutes, {74, 150, 75, 76}},
    {"UntilOkJoinedAtThree", AlertSound::ChimeUntilOk, 3 * kMinute, kMinutes, {74, 150, 75, 76}},
    {"OnceLeftUp", AlertSound::ChimeOnce, std::nullopt, kMinutes, {1, 0, 0, 0}},
    {"OnceJoinedAtThree", AlertSound::ChimeOnce, 3 * kMinute, kMinutes, {1, 0, 1, 0}},
    {"NoSoundLeftUp", AlertSound::NoSound, std::nullopt, kMinutes, {0, 0, 0, 0}},
    {"NoSoundJoinedAtThree", AlertSound::NoSound, 3 * kMinute, kMinutes, {0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(AlertSound, Ringing, ::testing::ValuesIn(kRingCases),
                         [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

TEST(AlertRinging, NothingBeforeTheAlertCameUp) {
  AlertRinging ringing;
  EXPECT_FALSE(ringing.chimeDue(AlertSound::ChimeUntilOk, 0));
  EXPECT_FALSE(ringing.chimeDue(AlertSound::ChimeForAMinute, 5000));
}

// The choice is asked at every beat: a new one holds from the next beat on.
TEST(AlertRinging, AChoiceChangedWhileItIsUpHoldsAtOnce) {
  AlertRinging ringing;
  ringing.ringFrom(0);
  EXPECT_TRUE(ringing.chimeDue(AlertSound::ChimeForAMinute, 30000));
  ringing.chimed();
  EXPECT_FALSE(ringing.chimeDue(AlertSound::NoSound, 30800));
  EXPECT_FALSE(ringing.chimeDue(AlertSound::ChimeOnce, 31600)) << "it chimed already since it came up";
  EXPECT_FALSE(ringing.chimeDue(AlertSound::ChimeForAMinute, 61600));
  EXPECT_TRUE(ringing.chimeDue(AlertSound::ChimeUntilOk, 62400)) << "until OK rings on after the minute";
  EXPECT_TRUE(ringing.chimeDue(AlertSound::ChimeForAMinute, 59900)) << "within the minute again";
}

// Once means one chime that started: a beat whose chime could not start asks again.
TEST(AlertRinging, OnceWaitsForAChimeThatStarted) {
  AlertRinging ringing;
  ringing.ringFrom(0);
  EXPECT_TRUE(ringing.chimeDue(AlertSound::ChimeOnce, 800));
  EXPECT_TRUE(ringing.chimeDue(AlertSound::ChimeOnce, 1600));
  ringing.chimed();
  EXPECT_FALSE(ringing.chimeDue(AlertSound::ChimeOnce, 2400));
}

// A clock set back an hour while the alert rings: the minute is counted from there, not an
// hour and a minute of chiming.
TEST(AlertRinging, AClockSetBackRingsAMinuteFromWhereItStands) {
  AlertRinging ringing;
  ringing.ringFrom(10 * kMinute);
  EXPECT_TRUE(ringing.chimeDue(AlertSound::ChimeForAMinute, 10 * kMinute + 800));
  const long long back = 10 * kMinute + 1600 - 60 * kMinute;
  EXPECT_TRUE(ringing.chimeDue(AlertSound::ChimeForAMinute, back));
  EXPECT_TRUE(ringing.chimeDue(AlertSound::ChimeForAMinute, back + kMinute - 1));
  EXPECT_FALSE(ringing.chimeDue(AlertSound::ChimeForAMinute, back + kMinute));
}

TEST(AlertSoundChoice, TheRememberedValueOrTheDefault) {
  const struct {
    std::optional<unsigned long> stored;
    AlertSound sound;
  } cases[] = {{std::nullopt, AlertSound::ChimeForAMinute}, {0, AlertSound::ChimeForAMinute},
               {1, AlertSound::ChimeUntilOk},               {2, AlertSound::ChimeOnce},
               {3, AlertSound::NoSound},                    {4, AlertSound::ChimeForAMinute},
               {0xFFFFFFFFul, AlertSound::ChimeForAMinute}};
  for (const auto& c : cases) EXPECT_EQ(nw::notify::alertSoundFrom(c.stored), c.sound) << (c.stored ? *c.stored : 99);
}

TEST(AlertSoundChoice, OnlyNoSoundSilencesTheBeep) {
  EXPECT_TRUE(nw::notify::beepsOnFind(AlertSound::ChimeForAMinute));
  EXPECT_TRUE(nw::notify::beepsOnFind(AlertSound::ChimeUntilOk));
  EXPECT_TRUE(nw::notify::beepsOnFind(AlertSound::ChimeOnce));
  EXPECT_FALSE(nw::notify::beepsOnFind(AlertSound::NoSound));
}

}  // namespace
