// Timers: ticks through the loop (also inside a modal show), a full new interval after
// switching off and on, and their state while the form is not loaded.
#include <gtest/gtest.h>

#include <vector>

#include "tests/win32/support/Win32Test.h"
#include "tests/win32/toolkit/TestForm.h"
#include "toolkit/Controls.h"

using nw::test::pumpFor;
using nw::test::pumpUntil;
using nw::test::TestForm;

namespace {

struct TimerForm : TestForm {
  tk::Timer tmrTest;
  std::vector<DWORD> ticks;
  UINT designInterval = 100;
  bool designEnabled = true;
  TimerForm() {
    build = [this] {
      tmrTest.onTimer = [this] { ticks.push_back(GetTickCount()); };
      tmrTest.create(*this, designInterval, designEnabled);
    };
  }
};

TEST(Timer, OffAndOnAgainStartsAFullNewInterval) {
  // Armed at t0 with 800 ms, re-armed 400 ms later: without the restart the first tick would
  // come 400 ms after the re-arm; with it, a whole interval after.
  TimerForm f;
  f.designInterval = 800;
  f.Load();
  pumpFor(400);
  ASSERT_TRUE(f.ticks.empty());
  f.tmrTest.setEnabled(false);
  f.tmrTest.setEnabled(true);
  const DWORD rearmed = GetTickCount();
  ASSERT_TRUE(pumpUntil([&] { return !f.ticks.empty(); }, 5000));
  EXPECT_GE(f.ticks.front() - rearmed, 650u) << "a tick came before a full interval had passed";
  f.Unload();
}

TEST(Timer, SwitchedOffItStaysQuiet) {
  TimerForm f;
  f.designInterval = 50;
  f.Load();
  ASSERT_TRUE(pumpUntil([&] { return f.ticks.size() >= 2; }, 5000));
  f.tmrTest.setEnabled(false);
  const std::size_t seen = f.ticks.size();
  pumpFor(300);
  EXPECT_EQ(f.ticks.size(), seen);
  f.Unload();
}

TEST(Timer, TicksKeepComingInsideAModalShow) {
  TimerForm background;
  background.designInterval = 30;
  background.Load();
  struct Modal : TestForm {
    tk::Timer tmrWatch;
    TimerForm* other = nullptr;
    Modal() {
      build = [this] {
        tmrWatch.onTimer = [this] {
          if (other->ticks.size() >= 3) Unload();
        };
        tmrWatch.create(*this, 20, true);
      };
    }
  } modal;
  modal.other = &background;
  modal.Show(1);  // returns only once the background timer has ticked inside the modal loop
  EXPECT_GE(background.ticks.size(), 3u);
  background.Unload();
}

TEST(Timer, StateIsKeptWhileTheFormIsNotLoadedAndTheDesignWinsAtLoad) {
  TimerForm f;
  f.tmrTest.setInterval(60000);
  f.tmrTest.setEnabled(true);
  EXPECT_EQ(f.tmrTest.interval(), 60000u);
  EXPECT_TRUE(f.tmrTest.enabled());

  f.designInterval = 40;
  f.designEnabled = false;
  f.Load();
  EXPECT_EQ(f.tmrTest.interval(), 40u);
  EXPECT_FALSE(f.tmrTest.enabled());
  pumpFor(200);
  EXPECT_TRUE(f.ticks.empty());

  f.tmrTest.setEnabled(true);
  ASSERT_TRUE(pumpUntil([&] { return !f.ticks.empty(); }, 5000));
  f.Unload();
  // Unloaded: the setting is still there to read and to change.
  EXPECT_TRUE(f.tmrTest.enabled());
  f.tmrTest.setEnabled(false);
  EXPECT_FALSE(f.tmrTest.enabled());
}

}  // namespace
