// How the alert sounds as the program runs it: the choice made from the tray icon's menu with
// the keyboard takes effect on the alert that is up and on the next beep, and a chime that
// lasts never holds back the minute timer. The clock is the test clock; the sound library is
// a stand-in that records, or one whose chime lasts 1.25 s.
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "MinuteFixture.h"
#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "resident/TrayHookup.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "toolkit/UserSettings.h"
#include "tray/PerchlightObject.h"
#include "windows/notify/frmShowAlert.h"

namespace {

using restest::later;

void clickOk() { nw::test::clickCentre(frmShowAlert.lblOK.hwnd()); }

// A key as the keyboard gives it to the window that owns an open menu.
void postKey(HWND to, UINT vk) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(to, WM_KEYDOWN, vk, scan | 1);
  PostMessageW(to, WM_KEYUP, vk, scan | 1 | static_cast<LPARAM>(0xC0000000u));
}

UINT_PTR g_minuteTimer = 0;
void CALLBACK minuteTick(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  frmStartup.tmrMain_Timer();
}

class AlertSoundTick : public restest::MinuteFixture {
 protected:
  std::vector<std::wstring> played;  // sounds the library was asked for
  int stops = 0;

  void SetUp() override {
    tk::deleteUserValue(L"AlertSound");
    restest::MinuteFixture::SetUp();
    // The library's own call stands in here, not the fixture's silent chime.
    tk::setChimeHandler({});
    tk::setSoundPlayer([this](const wchar_t* sound, DWORD) -> BOOL {
      if (sound) played.push_back(sound);
      else ++stops;
      return TRUE;
    });
    _Perchlight* raw = nullptr;
    ASSERT_EQ(nw::tray::Perchlight::create([](DWORD, NOTIFYICONDATAW*) { return TRUE; }, nw::tray::IID__Perchlight,
                                           reinterpret_cast<void**>(&raw)),
              S_OK);
    frmStartup.trayIcon.attach(raw);
  }
  void TearDown() override {
    frmShowAlert.Unload();
    frmStartup.trayIcon.reset();
    tk::setSoundPlayer({});
    restest::MinuteFixture::TearDown();
    tk::deleteUserValue(L"AlertSound");
  }
  // A one-time reminder for today.
  void add(const wchar_t* time, const wchar_t* text) { restest::MinuteFixture::add(L"2024-05-10", time, text); }
  std::size_t chimesForAWhile() {
    const std::size_t before = played.size();
    restest::waitFor([] { return false; }, 1700);
    return played.size() - before;
  }
};

// Sound, then No sound, from the icon's menu with the keyboard while an alert chimes until OK:
// the chime stops at once and the alert stays; the choice is kept; the next minute that joins
// the alert does not beep.
TEST_F(AlertSoundTick, NoSoundChosenFromTheMenuSilencesTheAlertThatIsUpAndTheBeep) {
  tk::writeUserDword(L"AlertSound", 1);  // until OK
  add(L"1001", L"stretch");
  add(L"1002", L"water the plants");
  std::size_t before = 0, after = 0;
  int stopsBefore = 0, stopsAfter = 0, beepsBefore = 0;
  bool stillUp = false;
  later([&] {
    before = chimesForAWhile();
    stopsBefore = stops;
    // The icon's menu, opened over the alert (the startup window that owns it in the program is
    // not loaded here); S opens the submenu, N chooses "No sound".
    const UniqueMenu menu = nw::resident::makeTrayMenu();
    postKey(frmShowAlert.hwnd(), 'S');
    postKey(frmShowAlert.hwnd(), 'N');
    const UINT chosen = static_cast<UINT>(TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY, 10, 10,
                                                           frmShowAlert.hwnd(), nullptr));
    frmStartup.runTrayCommand(static_cast<nw::resident::TrayCommand>(chosen));
    stopsAfter = stops;
    after = chimesForAWhile();
    beepsBefore = beeps;
    tickAt(10, 2);
    stillUp = frmShowAlert.isShownModal();
    clickOk();
  });
  tickAt(10, 1);
  EXPECT_GE(before, 1u) << "no chime while it was to chime until OK";
  EXPECT_GT(stopsAfter, stopsBefore) << "the chime playing was not stopped";
  EXPECT_EQ(after, 0u) << "it chimed on after No sound was chosen";
  EXPECT_EQ(tk::readUserDword(L"AlertSound"), std::optional<DWORD>(3));
  EXPECT_EQ(beeps, beepsBefore) << "the minute that joined beeped";
  EXPECT_EQ(beepsBefore, 1);
  EXPECT_TRUE(stillUp);
}

// A chime that lasts 1.25 s plays while a minute falls due: the minute timer, on the same
// thread, still fires on time and its reminder joins the alert at once. The clock runs in real
// time from 10:01:58.8, so the timer is aimed at 1.2 s from now.
TEST_F(AlertSoundTick, AMinuteFallingDueDuringALongChimeJoinsOnTime) {
  struct Chime {
    ULONGLONG endsAt = 0;
    ULONGLONG lastStart = 0;
  } chime;
  tk::setSoundPlayer([&](const wchar_t* sound, DWORD flags) -> BOOL {
    const ULONGLONG t = GetTickCount64();
    if (!sound) {
      chime.endsAt = 0;
      return TRUE;
    }
    if (t < chime.endsAt && (flags & SND_NOSTOP)) return FALSE;
    chime.endsAt = t + 1250;
    chime.lastStart = t;
    if (!(flags & SND_ASYNC)) Sleep(1250);  // as the library holds a call that waits
    return TRUE;
  });
  add(L"1001", L"stretch");
  add(L"1002", L"water the plants");
  const ULONGLONG t0 = GetTickCount64();
  const long long minuteStartMs = utcMsOf({{2024, 5, 10}, 10, 1, 0});
  const long long startMs = utcMsOf({{2024, 5, 10}, 10, 1, 58}) + 800;
  setTestClockReading([&] {
    const long long ms = startMs + static_cast<long long>(GetTickCount64() - t0);
    const long long s = (ms - minuteStartMs) / 1000;
    return ClockReading{{{2024, 5, 10}, 10, 1 + static_cast<int>(s / 60), static_cast<int>(s % 60)}, ms};
  });
  // 10:02:00 on the test clock; the alert's first chime plays from 800 ms after it came up to
  // 2050 ms.
  const ULONGLONG minuteAt = t0 + 1200;
  ULONGLONG joinedAt = 0;
  bool playingAtTheMinute = false;
  // The minute timer as the startup window runs it, on this thread (the window is not loaded
  // here, so its timer does not run): at 10:02:00.02.
  g_minuteTimer = SetTimer(nullptr, 0, 1220, &minuteTick);
  later([&] {
    // The user leaves it up.
    restest::waitFor([&] {
      if (!playingAtTheMinute && GetTickCount64() >= minuteAt) playingAtTheMinute = GetTickCount64() < chime.endsAt;
      if (frmShowAlert.txtReminder.text().find(L"water the plants") != std::wstring::npos) {
        joinedAt = GetTickCount64();
        return true;
      }
      return false;
    }, 5000);
    clickOk();
  });
  frmStartup.tmrMain_Timer();  // 10:01 falls due: the alert comes up and waits for OK
  KillTimer(nullptr, g_minuteTimer);
  ASSERT_NE(joinedAt, 0u) << "10:02 never joined";
  EXPECT_TRUE(playingAtTheMinute) << "no chime played as the minute fell due";
  EXPECT_LT(joinedAt - minuteAt, 250u) << "the minute waited for the chime";
}

}  // namespace
