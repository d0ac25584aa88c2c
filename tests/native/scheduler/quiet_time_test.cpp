// Whether a reminder may come up now: each answer of the notification state, with the window in
// front in the shapes it takes (none, the desktop, a window at work, one filling its monitor).
#include <gtest/gtest.h>

#include <string>

#include "resident/core/QuietTime.h"

namespace {

using nw::resident::FrontWindow;
using nw::resident::NotificationState;
using nw::resident::ScreenRect;

constexpr ScreenRect kMonitor{0, 0, 1920, 1080};
constexpr ScreenRect kSecondMonitor{1920, 0, 3200, 1024};

FrontWindow front(ScreenRect client, ScreenRect monitor = kMonitor, bool desktop = false) {
  return {true, desktop, client, monitor};
}

const FrontWindow kNoWindow{};
const FrontWindow kAtWork = front({100, 100, 900, 700});
// Maximised with its title bar (and a taskbar that hides itself): the client area starts under
// the title bar.
const FrontWindow kMaximised = front({0, 23, 1920, 1080});
const FrontWindow kFullScreen = front(kMonitor);
// Full screen with its frame drawn outside the monitor, as some programs do it.
const FrontWindow kFullScreenOversized = front({-8, -8, 1928, 1088});
const FrontWindow kDesktop = front(kMonitor, kMonitor, true);
const FrontWindow kFullScreenOnSecond = front(kSecondMonitor, kSecondMonitor);
const FrontWindow kFirstMonitorSizeOnSecond = front({1920, 0, 3840, 1080}, kSecondMonitor);
const FrontWindow kHalfOnSecond = front({1920, 0, 2560, 1024}, kSecondMonitor);
const FrontWindow kEmpty = front({0, 0, 0, 0}, {0, 0, 0, 0});

struct QuietCase {
  const char* name;
  NotificationState state;
  FrontWindow window;
  bool quiet;
};

class Quiet : public ::testing::TestWithParam<QuietCase> {};

TEST_P(Quiet, WhetherTheAlertWaits) {
  const QuietCase& c = GetParam();
  EXPECT_EQ(nw::resident::mustNotDisturb(c.state, c.window), c.quiet);
}

const QuietCase kQuietCases[] = {
    // What the system says, with an ordinary window in front.
    {"Accepts", NotificationState::AcceptsNotifications, kAtWork, false},
    {"Presentation", NotificationState::PresentationMode, kAtWork, true},
    {"Direct3DFullScreen", NotificationState::D3DFullScreen, kAtWork, true},
    {"Busy", NotificationState::Busy, kAtWork, true},
    {"QuietTimeAfterSetUp", NotificationState::QuietTime, kAtWork, false},
    {"NotPresent", NotificationState::NotPresent, kAtWork, false},
    {"App", NotificationState::App, kAtWork, false},
    {"NoAnswer", NotificationState::Unknown, kAtWork, false},
    {"PresentationWithoutWindow", NotificationState::PresentationMode, kNoWindow, true},
    // The window in front, with a system that accepts notifications (as under Wine).
    {"NoWindow", NotificationState::AcceptsNotifications, kNoWindow, false},
    {"FullScreen", NotificationState::AcceptsNotifications, kFullScreen, true},
    {"FullScreenOversized", NotificationState::AcceptsNotifications, kFullScreenOversized, true},
    {"FullScreenNoAnswer", NotificationState::Unknown, kFullScreen, true},
    {"Maximised", NotificationState::AcceptsNotifications, kMaximised, false},
    {"Desktop", NotificationState::AcceptsNotifications, kDesktop, false},
    {"FullScreenOnTheSecondMonitor", NotificationState::AcceptsNotifications, kFullScreenOnSecond, true},
    {"BiggerThanTheSecondMonitor", NotificationState::AcceptsNotifications, kFirstMonitorSizeOnSecond, true},
    {"HalfOfTheSecondMonitor", NotificationState::AcceptsNotifications, kHalfOnSecond, false},
    {"NothingOnNothing", NotificationState::AcceptsNotifications, kEmpty, false},
};

INSTANTIATE_TEST_SUITE_P(QuietTime, Quiet, ::testing::ValuesIn(kQuietCases),
                         [](const ::testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

TEST(QuietTime, TheTooltipCountsWhatWaits) {
  EXPECT_EQ(nw::resident::waitingTip(1), L"Nudgewell: 1 reminder waiting");
  EXPECT_EQ(nw::resident::waitingTip(3), L"Nudgewell: 3 reminders waiting");
  EXPECT_EQ(nw::resident::waitingTip(10000), L"Nudgewell: 10000 reminders waiting");
}

}  // namespace
