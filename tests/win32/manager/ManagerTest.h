#pragma once
// The manager tests' fixture: a fresh database in a temporary folder as the program's own,
// a fixed clock, every message box recorded (with the state of the minute timer at the moment
// it was shown), and both windows unloaded again after each test.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Dates.h"
#include "store/Value.h"
#include "tests/win32/support/ReminderDatabase.h"
#include "tests/win32/support/Win32Test.h"

namespace nwtest {

inline const Date kToday{2024, 3, 15};

struct Box {
  std::wstring text;
  UINT flags = 0;
  std::wstring title;
  bool timerOn = false;   // frmStartup.tmrMain.enabled() while the box was up
};

using nw::test::StoredRow;

// Runs `inside` from the message loop of whatever modal show `open` starts (the edit window's),
// then returns when `open` returns. If `inside` leaves the window open, it is unloaded. Answers
// whether a modal loop came up, that is, whether `inside` ran at all.
[[nodiscard]] bool whileModal(const std::function<void()>& open, const std::function<void()>& inside);

// Puts the focus on the control and types into it as the keyboard would ("{ENTER}" for Enter).
void typeInto(HWND control, const std::wstring& keys);

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  long long insert(const StoredRow& r) { return db_->insert(r); }
  void execute(const std::wstring& sql);
  long long count();
  // The row with this key; text "<gone>" in rm_text when there is none.
  StoredRow row(long long pk) { return db_->row(pk); }
  std::vector<long long> keys();         // every stored key, ascending

  // The list row (from 1) whose key is pk, or 0.
  int listRowOf(long long pk);

  std::unique_ptr<nw::test::ReminderDatabase> db_;
  std::unique_ptr<nw::test::TestClock> clock_;
  std::unique_ptr<nw::test::MsgBoxRecorder> recorder_;
  std::wstring folder_;
  std::vector<Box> boxes_;               // every box shown, in order
};

}  // namespace nwtest
