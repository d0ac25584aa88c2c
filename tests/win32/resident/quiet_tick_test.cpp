// A reminder that falls due while the user must not be disturbed waits, silent, recorded in the
// backlog, with the tooltip counting it, and comes up with everything that waited once that
// ends. What Windows answers is a stand-in (under Wine it always welcomes notifications); the
// full-screen window is a real one. The clock is the test clock; the ticks are called as the
// timer calls them; the watch for the end is the program's own timer.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MinuteFixture.h"
#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "resident/QuietWatch.h"
#include "resident/core/AlertBacklog.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "tray/PerchlightObject.h"
#include "windows/notify/frmShowAlert.h"

namespace {

using nw::resident::NotificationState;
using restest::later;

void clickOk() { nw::test::clickCentre(frmShowAlert.lblOK.hwnd()); }

class QuietTick : public restest::MinuteFixture {
 protected:
  NotificationState state = NotificationState::AcceptsNotifications;
  int chimes = 0;
  std::vector<std::string> tips;

  void SetUp() override {
    nw::resident::setNotificationStateQuery([this] { return state; });
    restest::MinuteFixture::SetUp();
    tk::setChimeHandler([this](const std::wstring&) { ++chimes; });
    _Perchlight* raw = nullptr;
    ASSERT_EQ(nw::tray::Perchlight::create(
                  [this](DWORD, NOTIFYICONDATAW* data) {
                    tips.emplace_back(toUtf8(std::wstring(data->szTip)));
                    return TRUE;
                  },
                  nw::tray::IID__Perchlight, reinterpret_cast<void**>(&raw)),
              S_OK);
    frmStartup.trayIcon.attach(raw);
    short shown = 0;
    frmStartup.trayIcon->Show(&shown);
  }
  void TearDown() override {
    frmShowAlert.Unload();
    frmStartup.trayIcon.reset();
    nw::resident::setNotificationStateQuery({});
    restest::MinuteFixture::TearDown();
  }
  // A one-time reminder for today.
  void add(const wchar_t* time, const wchar_t* text) { restest::MinuteFixture::add(L"2024-05-10", time, text); }
  // The tick of that minute past ten, at the fixture's second.
  void tickAt(int minute) { restest::MinuteFixture::tickAt(10, minute, now.second); }
  std::string tip() const { return tips.empty() ? std::string() : tips.back(); }

  // What the alert shows when it comes up, read from inside its modal show; OK then.
  struct Shown {
    bool up = false;
    std::wstring text;
    int beeps = 0;
    ULONGLONG at = 0;
  };
  void readAlertWhenUp(Shown& shown) {
    later([this, &shown] {
      if (!frmShowAlert.isShownModal()) return readAlertWhenUp(shown);
      shown = {true, frmShowAlert.txtReminder.text(), beeps, GetTickCount64()};
      clickOk();
    });
  }
  std::wstring due(const wchar_t* time, const wchar_t* text) const {
    return L"Due: " + tk::formatLongDate({2024, 5, 10}) + L", " + time + L"\r\n" + text;
  }
};

// Each answer of the notification state: the alert comes up at once, or waits, silent, until
// the state ends, and then comes up within 5 s with the reminder under its Due line.
TEST_F(QuietTick, EachAnswerOfTheSystem) {
  const struct {
    const char* name;
    NotificationState state;
    bool waits;
  } cases[] = {
      {"accepts notifications", NotificationState::AcceptsNotifications, false},
      {"presentation", NotificationState::PresentationMode, true},
      {"full-screen Direct3D", NotificationState::D3DFullScreen, true},
      {"busy", NotificationState::Busy, true},
      {"quiet time", NotificationState::QuietTime, false},
      {"not present", NotificationState::NotPresent, false},
      {"no answer", NotificationState::Unknown, false},
  };
  int minute = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state = c.state;
    beeps = chimes = 0;
    const std::wstring text = L"stretch " + std::to_wstring(minute);
    wchar_t time[8];
    swprintf(time, 8, L"10%02d", minute);
    add(time, text.c_str());
    Shown shown;
    readAlertWhenUp(shown);
    tickAt(minute++);
    if (!c.waits) {
      EXPECT_TRUE(shown.up) << "the alert did not come up";
      EXPECT_EQ(shown.text, text);
      EXPECT_EQ(shown.beeps, 1);
      continue;
    }
    EXPECT_FALSE(shown.up) << "the alert came up over it";
    EXPECT_FALSE(frmShowAlert.isLoaded());
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(chimes, 0);
    EXPECT_EQ(tip(), "Nudgewell: 1 reminder waiting");
    EXPECT_EQ(nw::resident::readBacklog(sConnString).size(), 1u) << "not recorded: lost if the program ends";
    restest::waitFor([] { return false; }, 1500);
    EXPECT_FALSE(shown.up) << "it came up while the state held";
    state = NotificationState::AcceptsNotifications;
    const ULONGLONG ended = GetTickCount64();
    EXPECT_TRUE(restest::waitFor([&] { return shown.up; }, 5000)) << "not up within 5 s of the end";
    EXPECT_LT(shown.at - ended, 5000u);
    wchar_t clock[16];
    swprintf(clock, 16, L"10:%02d AM", minute - 1);
    EXPECT_EQ(shown.text, due(clock, text.c_str()));
    EXPECT_EQ(shown.beeps, 1);
    EXPECT_NE(tip(), "Nudgewell: 1 reminder waiting") << "the tooltip still counts it";
    EXPECT_TRUE(nw::resident::readBacklog(sConnString).empty()) << "OK did not let it go";
  }
}

// A real window filling the monitor, in front: the minutes that fall due wait behind it, and
// come up together, each under its line, once it is closed. The system answers that it accepts
// notifications, as Wine always does.
TEST_F(QuietTick, ARealFullScreenWindowHoldsTheAlertUntilItCloses) {
  const HMONITOR monitor = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  const RECT m = info.rcMonitor;
  HWND film = CreateWindowExW(0, L"Static", L"a film", WS_POPUP | WS_VISIBLE, m.left, m.top, m.right - m.left,
                              m.bottom - m.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(film, nullptr);
  SetForegroundWindow(film);
  ASSERT_TRUE(restest::waitFor([&] { return GetForegroundWindow() == film; }, 5000)) << "the film is not in front";

  add(L"1001", L"stretch");
  add(L"1002", L"water the plants");
  Shown shown;
  readAlertWhenUp(shown);
  tickAt(1);
  tickAt(2);
  EXPECT_FALSE(shown.up) << "the alert came up over the film";
  EXPECT_EQ(beeps, 0);
  EXPECT_EQ(tip(), "Nudgewell: 2 reminders waiting");
  EXPECT_EQ(nw::resident::readBacklog(sConnString).size(), 2u);
  restest::waitFor([] { return false; }, 1500);
  EXPECT_FALSE(shown.up);

  DestroyWindow(film);
  const ULONGLONG ended = GetTickCount64();
  EXPECT_TRUE(restest::waitFor([&] { return shown.up; }, 5000)) << "not up within 5 s of the film's end";
  EXPECT_LT(shown.at - ended, 5000u);
  EXPECT_EQ(shown.text, due(L"10:01 AM", L"stretch") + nw::resident::kMessageSeparator + due(L"10:02 AM", L"water the plants"));
  EXPECT_EQ(shown.beeps, 1);
}

// An alert that is up when the presentation begins keeps what joins it, as always.
TEST_F(QuietTick, WhatJoinsAnAlertAlreadyUpStaysOnIt) {
  add(L"1001", L"stretch");
  add(L"1002", L"water the plants");
  std::wstring text;
  int beepsThen = 0;
  later([&] {
    state = NotificationState::PresentationMode;
    tickAt(2);
    text = frmShowAlert.txtReminder.text();
    beepsThen = beeps;
    clickOk();
  });
  tickAt(1);
  EXPECT_EQ(text, due(L"10:02 AM", L"water the plants") + nw::resident::kMessageSeparator + due(L"10:01 AM", L"stretch"));
  EXPECT_EQ(beepsThen, 2);
  EXPECT_NE(tip(), "Nudgewell: 1 reminder waiting");
}

}  // namespace
