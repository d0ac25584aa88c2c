// The alert window under the real message loop: how it stands on the screen, how its heading
// flashes and chimes, and that OK takes it away completely.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <mmsystem.h>

#include "base/Clock.h"
#include "base/Owners.h"
#include "base/RunError.h"
#include "base/Text.h"
#include "base/Twips.h"
#include "tests/win32/support/Win32Test.h"
#include "toolkit/App.h"
#include "toolkit/UserSettings.h"
#include "windows/notify/frmShowAlert.h"

namespace {

constexpr COLORREF kRed = 0x000000C0;
constexpr COLORREF kWhite = 0x00FFFFFF;

class AlertWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::setChimeHandler([this](const std::wstring& path) {
      chimes.push_back(path);
      if (chimeThrows) throw RunError(53, L"File not found");
    });
  }
  void TearDown() override {
    if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
    tk::setChimeHandler({});
  }

  // Records the heading's colour and the chimes so far after every tick of Timer1.
  void watchTicks() {
    auto tick = frmShowAlert.Timer1.onTimer;
    frmShowAlert.Timer1.onTimer = [this, tick] {
      tick();
      ticks.push_back({frmShowAlert.lblTop.foreColor(), chimes.size()});
    };
  }

  struct Tick {
    COLORREF heading;
    std::size_t chimes;
    friend bool operator==(const Tick&, const Tick&) = default;
  };
  std::vector<std::wstring> chimes;
  std::vector<Tick> ticks;
  bool chimeThrows = false;
  nw::test::MsgBoxRecorder boxes;
};

TEST_F(AlertWindow, StandsOnTopWithoutTitleBarOrTaskbarButton) {
  frmShowAlert.Load();
  const HWND w = frmShowAlert.hwnd();
  ASSERT_TRUE(IsWindow(w));
  const LONG style = GetWindowLongW(w, GWL_STYLE), ex = GetWindowLongW(w, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_NE(style & WS_CAPTION, WS_CAPTION) << "no title bar";
  EXPECT_FALSE(style & WS_SYSMENU) << "no control box";
  EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
  EXPECT_FALSE(ex & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindow(w, GW_OWNER) != nullptr || (ex & WS_EX_TOOLWINDOW)) << "kept off the taskbar";
  EXPECT_FALSE(IsWindowVisible(w)) << "unseen until the caller shows it";
  EXPECT_EQ(frmShowAlert.lblTop.caption(), L"Your Reminder !");
  EXPECT_EQ(frmShowAlert.lblOK.caption(), L"OK");
  EXPECT_EQ(frmShowAlert.lblTop.foreColor(), kRed);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_SMALL, 0)), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_BIG, 0)), nullptr);
}

TEST_F(AlertWindow, IsCentredOnTheScreenAtItsDesignedSize) {
  frmShowAlert.Load();
  frmShowAlert.Show(0);
  RECT r{};
  GetWindowRect(frmShowAlert.hwnd(), &r);
  EXPECT_NEAR(r.right - r.left, twipsToPixelsX(8445), 1);
  EXPECT_NEAR(r.bottom - r.top, twipsToPixelsY(5820), 1);
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_TRUE(GetWindowLongW(frmShowAlert.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(AlertWindow, TextIsLockedAndScrollsVertically) {
  frmShowAlert.Load();
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"Line " + std::to_wstring(i) + L" of a long reminder\r\n";
  frmShowAlert.txtReminder.setText(text);
  frmShowAlert.Show(0);
  const HWND box = frmShowAlert.txtReminder.hwnd();
  const LONG style = GetWindowLongW(box, GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & WS_VSCROLL);
  // Typed straight at the box, so another window holding the focus cannot change the outcome.
  for (const wchar_t ch : std::wstring(L"typed over")) PostMessageW(box, WM_CHAR, ch, 1);
  nw::test::pumpPending();
  EXPECT_EQ(frmShowAlert.txtReminder.text(), text);
}

TEST_F(AlertWindow, HeadingAlternatesEveryTickAndChimesOnEverySecond) {
  frmShowAlert.Load();
  watchTicks();
  frmShowAlert.txtReminder.setText(L"Stand up and stretch");
  frmShowAlert.Show(0);
  ASSERT_TRUE(nw::test::pumpUntil([&] { return ticks.size() >= 5; }, 15000));
  const std::vector<Tick> expected = {
      {kWhite, 0}, {kRed, 1}, {kWhite, 1}, {kRed, 2}, {kWhite, 2}};
  EXPECT_EQ(std::vector<Tick>(ticks.begin(), ticks.begin() + 5), expected);
  for (const std::wstring& path : chimes) EXPECT_EQ(path, tk::AppPath() + L"\\chimes.wav");
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(AlertWindow, AFailingChimeIsIgnoredAndTheFlashingGoesOn) {
  chimeThrows = true;
  frmShowAlert.Load();
  watchTicks();
  frmShowAlert.Show(0);
  ASSERT_TRUE(nw::test::pumpUntil([&] { return ticks.size() >= 4; }, 15000));
  EXPECT_EQ(chimes.size(), 2u);
  EXPECT_EQ(ticks[3].heading, kRed);
  EXPECT_TRUE(boxes.calls().empty()) << "no error report for a chime";
  EXPECT_TRUE(frmShowAlert.isLoaded());
}

TEST_F(AlertWindow, OkClosesTheModalShowAndLeavesNothingBehind) {
  const int formsBefore = tk::Form::loadedCount();
  const nw::test::GuiCounts before = nw::test::guiCounts();
  for (int round = 0; round < 3; ++round) {
    frmShowAlert.Load();
    frmShowAlert.txtReminder.setText(L"Round " + std::to_wstring(round));
    // The user clicks OK once the first chime of this showing has sounded.
    const std::size_t chimesBefore = chimes.size();
    bool clicked = false;
    int tickCount = 0;
    frmShowAlert.Timer1.onTimer = [&, tick = frmShowAlert.Timer1.onTimer] {
      tick();
      ++tickCount;
      if (!clicked && chimes.size() > chimesBefore) {
        clicked = true;
        nw::test::clickCentre(frmShowAlert.lblOK.hwnd());
      }
    };
    const HWND w = frmShowAlert.hwnd();
    nw::test::Watchdog watchdog(30000, [] { frmShowAlert.Unload(); });  // never hang the run
    frmShowAlert.Show(1);
    EXPECT_FALSE(watchdog.fired()) << "OK did not close the window";
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(frmShowAlert.isLoaded());
    EXPECT_FALSE(IsWindow(w));
  }
  EXPECT_EQ(tk::Form::loadedCount(), formsBefore);
  const std::size_t chimesAtUnload = chimes.size();
  nw::test::pumpFor(1000);
  EXPECT_EQ(chimes.size(), chimesAtUnload) << "the timer went with the window";
  nw::test::expectNoGrowth(before, nw::test::guiCounts(), 3);
}

TEST_F(AlertWindow, KeysNeverCloseItOnlyOkDoes) {
  // Escape meant for another program, Enter, Alt+F4 and the rest of a dialog's keys, pressed on
  // the box that has the focus, leave the alert up; a click on OK then closes it.
  struct Key {
    const char* name;
    UINT vk;
    unsigned modifiers;
  };
  const Key keys[] = {{"Escape", VK_ESCAPE, 0},       {"Enter", VK_RETURN, 0},
                      {"Alt+F4", VK_F4, nw::test::kAlt}, {"Space", VK_SPACE, 0},
                      {"Tab", VK_TAB, 0},             {"Shift+Tab", VK_TAB, nw::test::kShift},
                      {"Ctrl+Tab", VK_TAB, nw::test::kCtrl}, {"Down", VK_DOWN, 0}};
  std::vector<std::string> closedBy;
  bool focusOnText = false, okClosed = false;
  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(L"Take the pills");
  const bool ran = nw::test::whileModal([] { frmShowAlert.Show(1); },
                                        [&] {
                                          nw::test::pumpFor(50);
                                          // It came up without the keyboard; the user brings it forward (Alt+Tab).
                                          nw::test::bringForwardAsAltTabDoes(frmShowAlert.hwnd());
                                          focusOnText = GetFocus() == frmShowAlert.txtReminder.hwnd();
                                          for (const Key& k : keys) {
                                            nw::test::pressKey(k.vk, k.modifiers);
                                            nw::test::pumpFor(20);
                                            if (!frmShowAlert.isLoaded()) {
                                              closedBy.push_back(k.name);
                                              return;
                                            }
                                          }
                                          nw::test::clickCentre(frmShowAlert.lblOK.hwnd());
                                          nw::test::pumpFor(50);
                                          okClosed = !frmShowAlert.isLoaded();
                                        },
                                        [] {
                                          if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
                                        });
  ASSERT_TRUE(ran);
  EXPECT_TRUE(focusOnText);
  EXPECT_EQ(closedBy, std::vector<std::string>{});
  EXPECT_TRUE(okClosed);
  EXPECT_EQ(frmShowAlert.txtReminder.isCreated(), false);
}

// ---- how much it sounds -------------------------------------------------------------------

// The alert rings for a minute from when it comes up and from when messages join it, or as the
// user chose: each choice over an alert's life on the test clock, the beats coming from the
// window's own timer.
class AlertSoundChoice : public AlertWindow {
 protected:
  void SetUp() override {
    AlertWindow::SetUp();
    setTestClockReading([this] { return reading; });
  }
  void TearDown() override {
    AlertWindow::TearDown();
    clearTestClock();
    tk::deleteUserValue(L"AlertSound");
  }
  void advance(long long ms) {
    reading.utcMs += ms;
    reading.local = localFromMs(reading.utcMs);
  }
  static LocalDateTime localFromMs(long long ms) {
    LocalDateTime t{{2024, 5, 10}, 10, 0, 0};
    const long long s = (ms - utcMsOf(t)) / 1000;
    t.minute = static_cast<int>(s / 60 % 60);
    t.hour = 10 + static_cast<int>(s / 3600);
    t.second = static_cast<int>(s % 60);
    return t;
  }
  // Chimes while the window's timer beats for a while (two beats with a chime at least).
  std::size_t chimesForAWhile() {
    const std::size_t before = chimes.size();
    nw::test::pumpFor(1700);
    return chimes.size() - before;
  }
  ClockReading reading{{{2024, 5, 10}, 10, 0, 0}, utcMsOf({{2024, 5, 10}, 10, 0, 0})};
};

TEST_F(AlertSoundChoice, EachChoiceOverAnAlertsLife) {
  constexpr int kSome = -1;  // one chime or more
  const struct {
    const char* name;
    std::optional<DWORD> stored;
    int atFirst, afterAMinute, whenJoined, aMinuteAfterThat;
  } cases[] = {
      {"default", std::nullopt, kSome, 0, kSome, 0},
      {"for a minute", 0, kSome, 0, kSome, 0},
      {"until OK", 1, kSome, kSome, kSome, kSome},
      {"once", 2, 1, 0, 1, 0},
      {"no sound", 3, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stored) tk::writeUserDword(L"AlertSound", *c.stored);
    else tk::deleteUserValue(L"AlertSound");
    frmShowAlert.Load();
    frmShowAlert.txtReminder.setText(L"Stand up and stretch");
    frmShowAlert.Show(0);
    const auto expect = [](int expected, std::size_t got, const char* when) {
      if (expected == kSome) EXPECT_GE(got, 1u) << when;
      else EXPECT_EQ(got, static_cast<std::size_t>(expected)) << when;
    };
    expect(c.atFirst, chimesForAWhile(), "as it came up");
    advance(61000);
    expect(c.afterAMinute, chimesForAWhile(), "a minute later");
    advance(120000);  // three minutes up: a later minute joins it
    frmShowAlert.ringAgain();
    expect(c.whenJoined, chimesForAWhile(), "when messages joined");
    advance(61000);
    expect(c.aMinuteAfterThat, chimesForAWhile(), "a minute after that");
    EXPECT_TRUE(frmShowAlert.isLoaded());
    frmShowAlert.Unload();
  }
}

// The heading flashes on after the minute's ringing, while the alert is up.
TEST_F(AlertSoundChoice, TheHeadingFlashesOnWhenTheChimeRests) {
  frmShowAlert.Load();
  watchTicks();
  frmShowAlert.Show(0);
  advance(61000);
  ASSERT_TRUE(nw::test::pumpUntil([&] { return ticks.size() >= 4; }, 15000));
  EXPECT_TRUE(chimes.empty());
  EXPECT_EQ(ticks[0].heading, kWhite);
  EXPECT_EQ(ticks[1].heading, kRed);
  EXPECT_EQ(ticks[2].heading, kWhite);
}

// A chime lasts 1.25 s, as the shipped chimes.wav does. The stand-in for the sound library
// keeps it playing that long: a call that asks to wait is held that long, as the library holds
// it; a call that does not returns at once, and the sound plays on until its end or a stop.
class LongChime {
 public:
  static constexpr DWORD kLengthMs = 1250;
  // Called on the window's thread, as the program calls the library.
  BOOL play(const wchar_t* sound, DWORD flags) {
    const ULONGLONG now = GetTickCount64();
    if (!sound) {
      if (now < endsAt_) stoppedWhilePlaying_ = true;
      endsAt_ = 0;
      return TRUE;
    }
    if (now < endsAt_) {
      if (flags & SND_NOSTOP) return FALSE;
      ++overlapped_;
    }
    endsAt_ = now + kLengthMs;
    ++started_;
    if (!(flags & SND_ASYNC)) Sleep(kLengthMs);
    return TRUE;
  }
  void reset() {
    endsAt_ = 0;
    started_ = 0;
    overlapped_ = 0;
    stoppedWhilePlaying_ = false;
  }
  bool playing() const { return GetTickCount64() < endsAt_; }
  int started() const { return started_; }  // from any thread
  int overlapped() const { return overlapped_; }
  bool stoppedWhilePlaying() const { return stoppedWhilePlaying_; }

 private:
  ULONGLONG endsAt_ = 0;
  std::atomic<int> started_{0};
  int overlapped_ = 0;
  bool stoppedWhilePlaying_ = false;
};

// Runs f on a thread of its own, which is joined when the object goes.
class OtherThread {
 public:
  explicit OtherThread(std::function<void()> f) : f_(std::move(f)) {
    thread_.attach(CreateThread(nullptr, 0, &OtherThread::run, this, 0, nullptr));
  }
  ~OtherThread() { join(); }
  void join() {
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
  }

 private:
  static DWORD WINAPI run(void* self) {
    static_cast<OtherThread*>(self)->f_();
    return 0;
  }
  std::function<void()> f_;
  UniqueHandle thread_;
};

class AlertLongChime : public AlertWindow {
 protected:
  void SetUp() override {
    AlertWindow::SetUp();
    tk::setChimeHandler({});
    tk::setSoundPlayer([this](const wchar_t* sound, DWORD flags) { return chime.play(sound, flags); });
  }
  void TearDown() override {
    AlertWindow::TearDown();
    tk::setSoundPlayer({});
  }
  LongChime chime;
};

// The user clicks OK, or Snooze, while the second chime plays: the alert is gone at once and
// the chime with it. Until then each beat that found a chime still playing let it play on.
TEST_F(AlertLongChime, OkOrSnoozeDuringAChimeClosesTheAlertAtOnceAndStopsTheChime) {
  for (tk::Label* button : {&frmShowAlert.lblOK, &frmShowAlert.lblSnooze}) {
    chime.reset();
    frmShowAlert.Load();
    frmShowAlert.txtReminder.setText(L"Take the pills");
    SCOPED_TRACE(toUtf8(button->caption()));
    const HWND target = button->hwnd();
    std::atomic<ULONGLONG> clickedAt{0};
    std::atomic<bool> quit{false};
    // The user's hand, which does not wait for the program: 300 ms into the second chime.
    OtherThread user([&] {
      while (!quit && chime.started() < 2) Sleep(5);
      if (quit) return;
      Sleep(300);
      clickedAt = GetTickCount64();
      nw::test::clickCentre(target);
    });
    nw::test::Watchdog watchdog(20000, [] { frmShowAlert.Unload(); });
    frmShowAlert.Show(1);
    const ULONGLONG closedAt = GetTickCount64();
    quit = true;
    user.join();
    EXPECT_FALSE(watchdog.fired());
    ASSERT_NE(clickedAt.load(), 0u);
    EXPECT_LT(closedAt - clickedAt, 100u) << "the click waited for the chime";
    EXPECT_TRUE(chime.stoppedWhilePlaying()) << "the chime played on after the click";
    EXPECT_FALSE(chime.playing());
    EXPECT_EQ(chime.overlapped(), 0) << "a chime started over one still playing";
    EXPECT_EQ(chime.started(), 2);
  }
}

// A keyboard user closes it too, but only on purpose: Tab to OK, then Enter or Space. On OK,
// Escape and Alt+F4 still leave it up.
TEST_F(AlertWindow, TabToOkThenEnterOrSpaceClosesIt) {
  struct Key {
    const char* name;
    UINT vk;
  };
  for (const Key& press : {Key{"Enter", VK_RETURN}, Key{"Space", VK_SPACE}}) {
    SCOPED_TRACE(press.name);
    bool focusOnOk = false, closedBeforePress = false, closed = false;
    frmShowAlert.Load();
    frmShowAlert.txtReminder.setText(L"Take the pills");
    const bool ran = nw::test::whileModal([] { frmShowAlert.Show(1); },
                                          [&] {
                                            nw::test::pumpFor(50);
                                            // It came up without the keyboard; the user brings it forward (Alt+Tab).
                                            nw::test::bringForwardAsAltTabDoes(frmShowAlert.hwnd());
                                            nw::test::pressKey(VK_TAB);
                                            focusOnOk = GetFocus() == frmShowAlert.lblOK.hwnd();
                                            nw::test::pressKey(VK_ESCAPE);
                                            nw::test::pressKey(VK_F4, nw::test::kAlt);
                                            nw::test::pumpFor(20);
                                            closedBeforePress = !frmShowAlert.isLoaded();
                                            if (closedBeforePress) return;
                                            nw::test::pressKey(press.vk);
                                            nw::test::pumpFor(50);
                                            closed = !frmShowAlert.isLoaded();
                                          },
                                          [] {
                                            if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
                                          });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(focusOnOk) << "Tab from the text did not reach OK";
    EXPECT_FALSE(closedBeforePress) << "Escape or Alt+F4 on OK closed the alert";
    EXPECT_TRUE(closed) << press.name << " on OK left the alert up";
  }
}

// As on a push button, Space clicks OK when it goes down and comes up there: a Space that went
// down on the text and comes up after Tab has moved on to OK leaves the alert up.
TEST_F(AlertWindow, SpaceClicksOkOnlyWhenItWentDownOnOk) {
  // One half of a key stroke, on the focused window, as the keyboard delivers it.
  const auto post = [](UINT msg) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(VK_SPACE, MAPVK_VK_TO_VSC)) << 16;
    const LPARAM up = msg == WM_KEYUP ? static_cast<LPARAM>(0xC0000000u) : 0;
    PostMessageW(GetFocus(), msg, VK_SPACE, scan | up | 1);
    nw::test::pumpFor(20);
  };
  bool downOnText = false, upOnOk = false, closedByStraySpace = false, closedByPress = false;
  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(L"Take the pills");
  const bool ran = nw::test::whileModal([] { frmShowAlert.Show(1); },
                                        [&] {
                                          nw::test::pumpFor(50);
                                          // It came up without the keyboard; the user brings it forward (Alt+Tab).
                                          nw::test::bringForwardAsAltTabDoes(frmShowAlert.hwnd());
                                          downOnText = GetFocus() == frmShowAlert.txtReminder.hwnd();
                                          post(WM_KEYDOWN);
                                          nw::test::pressKey(VK_TAB);
                                          upOnOk = GetFocus() == frmShowAlert.lblOK.hwnd();
                                          post(WM_KEYUP);
                                          closedByStraySpace = !frmShowAlert.isLoaded();
                                          if (closedByStraySpace) return;
                                          nw::test::pressKey(VK_SPACE);
                                          nw::test::pumpFor(50);
                                          closedByPress = !frmShowAlert.isLoaded();
                                        },
                                        [] {
                                          if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
                                        });
  ASSERT_TRUE(ran);
  ASSERT_TRUE(downOnText);
  ASSERT_TRUE(upOnOk);
  EXPECT_FALSE(closedByStraySpace) << "a Space that went down on the text closed the alert";
  EXPECT_TRUE(closedByPress) << "Space pressed on OK left the alert up";
}

// Another program (the system's Notepad) is in front when the alert comes up: it rises on top
// of everything, but the other program keeps the activation, and so the keyboard. What reaches
// the user's typing there is read end to end; here, who is in front.
BOOL CALLBACK findNotepad(HWND w, LPARAM param) {
  auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (pid == found->first && lstrcmpW(cls, L"Notepad") == 0 && IsWindowVisible(w)) {
    found->second = w;
    return FALSE;
  }
  return TRUE;
}

TEST_F(AlertWindow, ComesUpWithoutTakingTheActivationFromAnotherProgram) {
  wchar_t command[] = L"notepad.exe";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  UniqueHandle process(pi.hProcess), thread(pi.hThread);
  std::pair<DWORD, HWND> notepad{pi.dwProcessId, nullptr};
  nw::test::pumpUntil([&] {
    EnumWindows(&findNotepad, reinterpret_cast<LPARAM>(&notepad));
    return notepad.second != nullptr;
  }, 20000);
  ASSERT_NE(notepad.second, nullptr) << "Notepad did not come up";
  SetForegroundWindow(notepad.second);  // the user works there
  ASSERT_TRUE(nw::test::pumpUntil([&] { return GetForegroundWindow() == notepad.second; }, 5000));

  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(L"Take the pills");
  HWND foreground = nullptr, onTop = nullptr, alert = nullptr;
  bool visible = false, topmost = false, closedByOk = false;
  const bool ran = nw::test::whileModal([] { frmShowAlert.Show(1); },
                                        [&] {
                                          nw::test::pumpFor(200);
                                          alert = frmShowAlert.hwnd();
                                          visible = IsWindowVisible(frmShowAlert.hwnd()) != 0;
                                          topmost = (GetWindowLongW(frmShowAlert.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                                          foreground = GetForegroundWindow();
                                          RECT r{};
                                          GetWindowRect(frmShowAlert.lblOK.hwnd(), &r);
                                          onTop = GetAncestor(WindowFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), GA_ROOT);
                                          nw::test::clickCentre(frmShowAlert.lblOK.hwnd());
                                          closedByOk = nw::test::pumpUntil([] { return !frmShowAlert.isLoaded(); }, 5000);
                                        },
                                        [] {
                                          if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
                                        });
  TerminateProcess(process.get(), 0);
  WaitForSingleObject(process.get(), 5000);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(topmost);
  EXPECT_EQ(onTop, alert) << "the alert is not what a click on its OK hits";
  EXPECT_EQ(foreground, notepad.second) << "the alert took the activation from the other program";
  EXPECT_TRUE(closedByOk) << "a click on OK did not close it";
}

TEST_F(AlertWindow, KeepsItsPlaceAboveAnotherProgramOnceActivatedAndLeft) {
  // The user brings the alert forward (as the icon's "Open Nudgewell" does), then goes back to
  // another program: the alert stays above it, and stays what a click on it hits.
  wchar_t command[] = L"notepad.exe";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  UniqueHandle process(pi.hProcess), thread(pi.hThread);
  std::pair<DWORD, HWND> notepad{pi.dwProcessId, nullptr};
  nw::test::pumpUntil([&] {
    EnumWindows(&findNotepad, reinterpret_cast<LPARAM>(&notepad));
    return notepad.second != nullptr;
  }, 20000);
  ASSERT_NE(notepad.second, nullptr) << "Notepad did not come up";
  // The other program takes the activation as a click on it gives it; this program hears of it
  // once its own window is no longer the active one.
  const auto backToNotepad = [&] {
    SetForegroundWindow(notepad.second);
    nw::test::pumpUntil([&] { return GetForegroundWindow() == notepad.second && GetActiveWindow() == nullptr; },
                        5000);
  };
  backToNotepad();

  frmShowAlert.Load();
  frmShowAlert.txtReminder.setText(L"Take the pills");
  HWND alert = nullptr, onTop = nullptr, activeBetween = nullptr, foregroundAfter = nullptr;
  bool topmost = false, aboveNotepad = false;
  const bool ran = nw::test::whileModal([] { frmShowAlert.Show(1); },
                                        [&] {
                                          alert = frmShowAlert.hwnd();
                                          nw::test::bringForwardAsAltTabDoes(alert);
                                          activeBetween = GetForegroundWindow();
                                          backToNotepad();
                                          nw::test::pumpFor(200);
                                          foregroundAfter = GetForegroundWindow();
                                          topmost = (GetWindowLongW(alert, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                                          for (HWND w = GetWindow(alert, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
                                            if (w == notepad.second) aboveNotepad = true;
                                          RECT r{};
                                          GetWindowRect(frmShowAlert.txtReminder.hwnd(), &r);
                                          onTop = GetAncestor(WindowFromPoint({(r.left + r.right) / 2, (r.top + r.bottom) / 2}), GA_ROOT);
                                        },
                                        [] {
                                          if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
                                        });
  TerminateProcess(process.get(), 0);
  WaitForSingleObject(process.get(), 5000);
  ASSERT_TRUE(ran);
  EXPECT_EQ(activeBetween, alert) << "the alert did not come forward";
  EXPECT_EQ(foregroundAfter, notepad.second) << "the other program did not get the activation back";
  EXPECT_TRUE(topmost) << "the alert lost its place above other windows";
  EXPECT_TRUE(aboveNotepad) << "the other program's window is above the alert";
  EXPECT_EQ(onTop, alert) << "a click on the alert's text would hit another window";
}

// When this program is in front (its today's window was just shown), there is nothing to take:
// the alert is activated, and so stands above the window that was in front.
TEST_F(AlertWindow, ComesUpActivatedWhenThisProgramIsInFront) {
  struct Other : tk::Form {
    tk::FormDesign design() override {
      tk::FormDesign d;
      d.caption = L"One of the program's windows";
      return d;
    }
    void createControls() override {}
  } other;
  other.Show(0);
  nw::test::bringForwardAsAltTabDoes(other.hwnd());
  frmShowAlert.Load();
  HWND foreground = nullptr, alert = nullptr;
  const bool ran = nw::test::whileModal([] { frmShowAlert.Show(1); },
                                        [&] {
                                          nw::test::pumpFor(50);
                                          alert = frmShowAlert.hwnd();
                                          foreground = GetForegroundWindow();
                                          frmShowAlert.Unload();
                                        },
                                        [] {
                                          if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
                                        });
  other.Unload();
  ASSERT_TRUE(ran);
  EXPECT_EQ(foreground, alert) << "the alert stayed behind this program's own window";
}

TEST_F(AlertWindow, TheEndOfTheSessionStillTakesItAway) {
  frmShowAlert.Load();
  bool gone = false;
  const bool ran = nw::test::whileModal([] { frmShowAlert.Show(1); },
                                        [&] {
                                          const HWND w = frmShowAlert.hwnd();
                                          EXPECT_TRUE(SendMessageW(w, WM_QUERYENDSESSION, 0, 0));
                                          SendMessageW(w, WM_ENDSESSION, TRUE, 0);
                                          gone = !frmShowAlert.isLoaded();
                                        },
                                        [] {
                                          if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
                                        });
  ASSERT_TRUE(ran);
  EXPECT_TRUE(gone);
}

// Loading the window again and again, its flashing timer running, gives back everything.
TEST_F(AlertWindow, LoadAndUnloadManyTimesLeavesNothingBehind) {
  frmShowAlert.Load();  // the first load makes what later ones reuse
  frmShowAlert.Unload();
  nw::test::pumpFor(20);
  const int formsBefore = tk::Form::loadedCount();
  const nw::test::GuiCounts before = nw::test::guiCounts();
  constexpr int kRounds = 300;
  for (int round = 0; round < kRounds; ++round) {
    frmShowAlert.Load();
    frmShowAlert.txtReminder.setText(L"Round " + std::to_wstring(round));
    frmShowAlert.Show(0);
    nw::test::pumpPending();
    frmShowAlert.Unload();
  }
  nw::test::pumpFor(20);
  EXPECT_EQ(tk::Form::loadedCount(), formsBefore);
  nw::test::expectNoGrowth(before, nw::test::guiCounts(), kRounds);
}

TEST_F(AlertWindow, TheHeadingFlashesEveryFourHundredMilliseconds) {
  frmShowAlert.Load();
  EXPECT_TRUE(frmShowAlert.Timer1.enabled());
  EXPECT_EQ(frmShowAlert.Timer1.interval(), 400u);
  frmShowAlert.Unload();
  frmShowAlert.Load();
  EXPECT_EQ(frmShowAlert.Timer1.interval(), 400u) << "a second load has another period";
}

TEST_F(AlertWindow, EveryLoadStartsFromTheDesignedState) {
  frmShowAlert.Load();
  watchTicks();
  frmShowAlert.txtReminder.setText(L"First");
  frmShowAlert.Show(0);
  ASSERT_TRUE(nw::test::pumpUntil([&] { return ticks.size() >= 1; }, 15000));
  ASSERT_EQ(frmShowAlert.lblTop.foreColor(), kWhite);
  frmShowAlert.Unload();
  frmShowAlert.Load();
  EXPECT_EQ(frmShowAlert.lblTop.foreColor(), kRed);
  EXPECT_EQ(frmShowAlert.txtReminder.text(), L"");
  EXPECT_TRUE(frmShowAlert.Timer1.enabled());
}

}  // namespace

// ---- snooze -----------------------------------------------------------------------------------

namespace {

constexpr const wchar_t* kSnoozeValue = L"SnoozeMinutes";

// The user's remembered choice, put back after the test whatever it was.
class SnoozeSetting {
 public:
  SnoozeSetting() : saved_(tk::readUserDword(kSnoozeValue)) { tk::deleteUserValue(kSnoozeValue); }
  ~SnoozeSetting() {
    if (saved_) tk::writeUserDword(kSnoozeValue, *saved_);
    else tk::deleteUserValue(kSnoozeValue);
  }

 private:
  std::optional<DWORD> saved_;
};

// Once the snooze menu of this thread is up (it runs its own loop), what it offers is noted and
// a key goes to it as the keyboard sends it: Down `downs` times, then Enter; or Escape alone
// when downs is negative.
struct OpenMenu {
  int downs = 0;
  bool seen = false;
  std::vector<std::wstring> items;
  std::vector<bool> checked;
};
OpenMenu* g_menu = nullptr;

BOOL CALLBACK findThreadMenu(HWND w, LPARAM out) {
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (lstrcmpW(cls, L"#32768") == 0 && IsWindowVisible(w)) {
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK driveMenu(HWND, UINT, UINT_PTR id, DWORD) {
  HWND menuWindow = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &findThreadMenu, reinterpret_cast<LPARAM>(&menuWindow));
  if (!menuWindow || !g_menu || g_menu->seen) return;
  KillTimer(nullptr, id);
  OpenMenu& m = *g_menu;
  m.seen = true;
  const HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
    m.items.push_back(text);
    m.checked.push_back((GetMenuState(menu, i, MF_BYPOSITION) & MF_CHECKED) != 0);
  }
  const auto key = [&](UINT vk) {
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(menuWindow, WM_KEYDOWN, vk, scan | 1);
    PostMessageW(menuWindow, WM_KEYUP, vk, scan | 1 | static_cast<LPARAM>(0xC0000000u));
  };
  if (m.downs < 0) {
    key(VK_ESCAPE);
    return;
  }
  for (int i = 0; i < m.downs; ++i) key(VK_DOWN);
  key(VK_RETURN);
}

// Watches for the menu from the loops that run (the alert's, then the menu's own).
void expectMenu(OpenMenu& m) {
  g_menu = &m;
  SetTimer(nullptr, 0, 50, &driveMenu);
}

class AlertSnooze : public AlertWindow {
 protected:
  void SetUp() override {
    AlertWindow::SetUp();
    frmShowAlert.onSnoozed = [this](int minutes) { snoozes.push_back(minutes); };
    frmShowAlert.onAcknowledged = [this] { ++oks; };
  }
  void TearDown() override {
    frmShowAlert.onSnoozed = nullptr;
    frmShowAlert.onAcknowledged = nullptr;
    g_menu = nullptr;
    AlertWindow::TearDown();
  }
  // Shows the alert modally and runs inside once it is up and has the keyboard; answers
  // whether it ran. The alert may close inside.
  bool whileUp(const std::function<void()>& inside) {
    frmShowAlert.Load();
    frmShowAlert.txtReminder.setText(L"Take the pills");
    caption = frmShowAlert.lblSnooze.caption();
    return nw::test::whileModal([] { frmShowAlert.Show(1); },
                                [&] {
                                  nw::test::pumpFor(50);
                                  nw::test::bringForwardAsAltTabDoes(frmShowAlert.hwnd());
                                  inside();
                                },
                                [] {
                                  if (frmShowAlert.isLoaded()) frmShowAlert.Unload();
                                });
  }
  SnoozeSetting setting;
  std::vector<int> snoozes;
  int oks = 0;
  std::wstring caption;  // of the one-click button, as the alert came up
};

}  // namespace

// Each choice of the menu, from the keyboard: Tab past OK and the one-click button to the menu
// button, Enter, then the choice. It snoozes at once for it, is remembered, and is the next
// alert's one-click default, checked in its menu.
TEST_F(AlertSnooze, EachChoiceOfTheMenuSnoozesForItAndBecomesTheDefault) {
  struct Choice {
    const wchar_t* item;
    int minutes;
    const wchar_t* caption;
  };
  const Choice choices[] = {
      {L"5 minutes", 5, L"Snooze 5 min"},     {L"10 minutes", 10, L"Snooze 10 min"},
      {L"15 minutes", 15, L"Snooze 15 min"},  {L"30 minutes", 30, L"Snooze 30 min"},
      {L"1 hour", 60, L"Snooze 1 hour"},      {L"2 hours", 120, L"Snooze 2 hours"},
      {L"Tomorrow at this time", 1440, L"Snooze till tomorrow"},
  };
  const std::vector<std::wstring> items = {L"5 minutes", L"10 minutes", L"15 minutes", L"30 minutes",
                                           L"1 hour",    L"2 hours",    L"Tomorrow at this time"};
  int defaultBefore = 10;
  for (int i = 0; i < static_cast<int>(std::size(choices)); ++i) {
    const Choice& c = choices[i];
    SCOPED_TRACE(toUtf8(std::wstring(c.item)));
    snoozes.clear();
    OpenMenu menu;
    menu.downs = i + 1;  // the menu opens with nothing highlighted
    bool onMenuButton = false, closed = false;
    ASSERT_TRUE(whileUp([&] {
      for (int t = 0; t < 3; ++t) nw::test::pressKey(VK_TAB);
      onMenuButton = GetFocus() == frmShowAlert.lblSnoozeMenu.hwnd();
      expectMenu(menu);
      nw::test::pressKey(VK_RETURN);
      closed = nw::test::pumpUntil([] { return !frmShowAlert.isLoaded(); }, 5000);
    }));
    EXPECT_TRUE(onMenuButton);
    EXPECT_TRUE(menu.seen) << "no menu came up";
    EXPECT_EQ(menu.items, items);
    std::vector<bool> checked(items.size(), false);
    for (std::size_t k = 0; k < items.size(); ++k) checked[k] = choices[k].minutes == defaultBefore;
    EXPECT_EQ(menu.checked, checked) << "the default is not the one checked";
    EXPECT_TRUE(closed);
    EXPECT_EQ(snoozes, std::vector<int>{c.minutes});
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(tk::readUserDword(kSnoozeValue), std::optional<DWORD>(c.minutes));
    // The next alert offers it at one click.
    frmShowAlert.Load();
    EXPECT_EQ(frmShowAlert.lblSnooze.caption(), c.caption);
    frmShowAlert.Unload();
    defaultBefore = c.minutes;
  }
}

// The one-click button snoozes for the remembered choice and leaves it as it is; a value that
// is missing, not a choice or not a DWORD is 10 minutes.
TEST_F(AlertSnooze, TheOneClickButtonSnoozesForTheRememberedChoiceElseTenMinutes) {
  struct Case {
    const char* name;
    std::function<void()> store;
    const wchar_t* caption;
    int minutes;
  };
  const auto asText = [] {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, tk::kUserSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExW(key, kSnoozeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"30"), 3 * sizeof(wchar_t));
    RegCloseKey(key);
  };
  const Case cases[] = {
      {"missing", [] {}, L"Snooze 10 min", 10},
      {"30", [] { tk::writeUserDword(kSnoozeValue, 30); }, L"Snooze 30 min", 30},
      {"2 hours", [] { tk::writeUserDword(kSnoozeValue, 120); }, L"Snooze 2 hours", 120},
      {"a day", [] { tk::writeUserDword(kSnoozeValue, 1440); }, L"Snooze till tomorrow", 1440},
      {"7, not a choice", [] { tk::writeUserDword(kSnoozeValue, 7); }, L"Snooze 10 min", 10},
      {"0", [] { tk::writeUserDword(kSnoozeValue, 0); }, L"Snooze 10 min", 10},
      {"text", asText, L"Snooze 10 min", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tk::deleteUserValue(kSnoozeValue);
    c.store();
    const std::optional<DWORD> before = tk::readUserDword(kSnoozeValue);
    snoozes.clear();
    bool closed = false;
    ASSERT_TRUE(whileUp([&] {
      nw::test::clickCentre(frmShowAlert.lblSnooze.hwnd());
      closed = nw::test::pumpUntil([] { return !frmShowAlert.isLoaded(); }, 5000);
    }));
    EXPECT_EQ(caption, c.caption);
    EXPECT_TRUE(closed);
    EXPECT_EQ(snoozes, std::vector<int>{c.minutes});
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(tk::readUserDword(kSnoozeValue), before) << "the one-click button changed the default";
  }
}

// From the keyboard: the Tab round goes text, OK, snooze, menu and round again, Shift+Tab back;
// on each new button Escape, Alt+F4, the arrows and Ctrl+Tab leave the alert up; a menu closed
// with Escape snoozes nothing; Enter and Space on the one-click button snooze.
TEST_F(AlertSnooze, TheKeyboardReachesBothButtonsAndOnlyMeantKeysSnooze) {
  struct Key {
    const char* name;
    UINT vk;
    unsigned modifiers;
  };
  const Key harmless[] = {{"Escape", VK_ESCAPE, 0},           {"Alt+F4", VK_F4, nw::test::kAlt},
                          {"Ctrl+Tab", VK_TAB, nw::test::kCtrl}, {"Up", VK_UP, 0},
                          {"Down", VK_DOWN, 0},               {"Left", VK_LEFT, 0},
                          {"Right", VK_RIGHT, 0}};
  for (const UINT press : {VK_RETURN, VK_SPACE}) {
    SCOPED_TRACE(press == VK_RETURN ? "Enter" : "Space");
    snoozes.clear();
    std::vector<HWND> forward, backward, wantForward, wantBackward;
    std::vector<std::string> closedBy;
    OpenMenu cancelled;
    cancelled.downs = -1;
    bool upAfterMenu = false, closed = false;
    ASSERT_TRUE(whileUp([&] {
      const HWND text = frmShowAlert.txtReminder.hwnd(), ok = frmShowAlert.lblOK.hwnd(),
                 snooze = frmShowAlert.lblSnooze.hwnd(), menu = frmShowAlert.lblSnoozeMenu.hwnd();
      wantForward = {text, ok, snooze, menu, text};
      wantBackward = {menu, snooze, ok, text};
      forward.push_back(GetFocus());
      for (int t = 0; t < 4; ++t) {
        nw::test::pressKey(VK_TAB);
        forward.push_back(GetFocus());
      }
      for (int t = 0; t < 4; ++t) {
        nw::test::pressKey(VK_TAB, nw::test::kShift);
        backward.push_back(GetFocus());
      }
      // Each new button reached from the text (a click there, then Tab), each harmless key
      // tried on it.
      const auto tabTo = [&](HWND button, int tabs) {
        nw::test::clickCentre(text);
        nw::test::pumpFor(20);
        for (int t = 0; t < tabs; ++t) nw::test::pressKey(VK_TAB);
        return GetFocus() == button;
      };
      for (const auto& [button, tabs] : {std::pair{snooze, 2}, std::pair{menu, 3}}) {
        for (const Key& k : harmless) {
          if (!tabTo(button, tabs)) {
            closedBy.push_back(std::string("Tab did not reach the button before ") + k.name);
            return;
          }
          nw::test::pressKey(k.vk, k.modifiers);
          nw::test::pumpFor(20);
          if (!frmShowAlert.isLoaded()) {
            closedBy.push_back(k.name);
            return;
          }
        }
      }
      tabTo(menu, 3);
      expectMenu(cancelled);
      nw::test::pressKey(VK_SPACE);
      nw::test::pumpFor(50);
      upAfterMenu = frmShowAlert.isLoaded();
      tabTo(snooze, 2);
      nw::test::pressKey(press);
      closed = nw::test::pumpUntil([] { return !frmShowAlert.isLoaded(); }, 5000);
    }));
    EXPECT_EQ(forward, wantForward) << "Tab round";
    EXPECT_EQ(backward, wantBackward) << "Shift+Tab round";
    EXPECT_EQ(closedBy, std::vector<std::string>{});
    EXPECT_TRUE(cancelled.seen) << "Space on the menu button opened no menu";
    EXPECT_TRUE(upAfterMenu) << "a menu closed with Escape closed the alert";
    EXPECT_TRUE(closed);
    EXPECT_EQ(snoozes, std::vector<int>{10});
    EXPECT_EQ(oks, 0);
  }
}
