#pragma once
// The startup window's minute check as the resident tests drive it: a folder whose name has
// spaces and a non-ASCII letter with a fresh database in it, the test clock standing at `now`,
// the beep counted and the chime silent, every message box recorded (and answered OK, Yes to a
// question), a watchdog that ends an alert nothing else would end, and the minute timer started
// at 10:00:30. At the end the windows are unloaded and every seam is put back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ResidentTestKit.h"
#include "base/Dates.h"
#include "tests/win32/support/Win32Test.h"

namespace restest {

class MinuteFixture : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::wstring mdb = folder / L"Nudgewell.mdb";
  LocalDateTime now{{2024, 5, 10}, 10, 0, 30};
  int beeps = 0;
  nw::test::MsgBoxRecorder recorder;
  const std::vector<nw::test::MsgBoxRecorder::Call>& boxes = recorder.calls();

  void SetUp() override;
  void TearDown() override;

  // A reminder stored as a window stores it; its rm_pk.
  long long add(const wchar_t* date, const wchar_t* time, const wchar_t* text, const wchar_t* daily = L"0",
                const wchar_t* status = L"A");
  // The tick of that moment, as the timer calls it.
  void tickAt(int hour, int minute, int second = 30);

 private:
  std::unique_ptr<nw::test::Watchdog> watchdog_;
  bool alertEndedByWatchdog_ = false;
};

}  // namespace restest
