// The tray icon's tooltip as the startup window keeps it: its tray object is the real class with
// a recording shell in place of the notification area, so each tooltip is read from the record
// the shell would get. The clock is the test clock; the ticks are called as the timer calls them.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "toolkit/UserSettings.h"
#include "tray/PerchlightObject.h"
#include "windows/manager/ReminderChanges.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmShowAlert.h"

namespace {

struct ShellCall {
  DWORD message;
  std::string tip;
};

class TrayTip : public ::testing::Test {
 protected:
  restest::ScratchFolder folder;
  LocalDateTime now{{2024, 5, 10}, 10, 0, 30};
  std::vector<ShellCall> calls;
  std::vector<std::wstring> boxes;
  std::vector<std::wstring> questions;

  void SetUp() override {
    restest::dropQuitRequests();
    store::createDatabase(folder / L"Nudgewell.mdb");
    sConnString = makeConnString(folder.path());
    setTestClock([this] { return now; });
    tk::setBeepHandler([] {});
    tk::setChimeHandler([](const std::wstring&) {});
    tk::setMsgBoxHandler([this](const std::wstring& text, UINT flags, const std::wstring&) {
      // A question (Delete Checked's) is answered Yes; anything else is a box the test reports.
      if ((flags & MB_TYPEMASK) == MB_YESNO) {
        questions.push_back(text);
        return IDYES;
      }
      boxes.push_back(text);
      return IDOK;
    });
    _Perchlight* raw = nullptr;
    ASSERT_EQ(nw::tray::Perchlight::create(
                  [this](DWORD message, NOTIFYICONDATAA* data) {
                    calls.push_back({message, std::string(data->szTip)});
                    return TRUE;
                  },
                  nw::tray::IID__Perchlight, reinterpret_cast<void**>(&raw)),
              S_OK);
    frmStartup.trayIcon.attach(raw);
    short shown = 0;
    frmStartup.trayIcon->Show(&shown);  // as step 4 of the start leaves it
    frmStartup.startMinuteTimer();      // the minutes are counted from 10:00
  }

  void TearDown() override {
    frmShowAlert.Unload();
    frmReminders.Unload();
    frmStartup.tmrMain.setEnabled(false);
    nw::manager::provideChangeListener({});
    frmStartup.trayIcon.reset();
    tk::setMsgBoxHandler({});
    tk::setBeepHandler({});
    tk::setChimeHandler({});
    clearTestClock();
    sConnString.clear();
  }

  void execute(const std::wstring& sql, const std::vector<store::Value>& params = {}) {
    store::Connection cn;
    cn.Open(makeConnString(folder.path()));
    cn.Execute(sql, params);
    cn.Close();
  }
  void add(const wchar_t* time, const wchar_t* text, const wchar_t* daily = L"0") {
    execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values (?, ?, ?, ?, 'A')",
            {store::Value(L"2024-05-10"), store::Value(time), store::Value(text), store::Value(daily)});
  }
  void tickAt(int hour, int minute) {
    now.hour = hour;
    now.minute = minute;
    now.second = 0;
    frmStartup.tmrMain_Timer();
  }
  std::string lastTip() const { return calls.empty() ? std::string("<none>") : calls.back().tip; }
};

TEST_F(TrayTip, FollowsTheChangesAndTheTicks) {
  add(L"1030", L"Tea");
  add(L"1100", L"Walk", L"1");
  frmStartup.startTrayTip();
  EXPECT_EQ(lastTip(), "Nudgewell: next 10:30 AM Tea");
  EXPECT_EQ(calls.back().message, static_cast<DWORD>(NIM_MODIFY)) << "the shown icon's tooltip changes";

  // The next one deleted in the manager window: ticked, Delete Checked, Yes.
  frmReminders.Show(0);
  auto& lst = frmReminders.lstReminders;
  int row = 0;
  for (int i = 1; i <= lst.count(); ++i)
    if (lst.itemText(i, 0) == L"Tea...") row = i;  // the list cuts what a row shows
  ASSERT_NE(row, 0) << "the manager does not list Tea";
  lst.setChecked(row, true);
  frmReminders.cmdDelete.click();
  EXPECT_EQ(questions.size(), 1u) << "Delete Checked asked nothing";
  EXPECT_EQ(lastTip(), "Nudgewell: next 11:00 AM Walk");
  frmReminders.Unload();

  // Something written behind the program's back shows at the next tick.
  add(L"1015", L"Call");
  tickAt(10, 1);
  EXPECT_EQ(lastTip(), "Nudgewell: next 10:15 AM Call");

  // A tick that changes nothing calls the shell for nothing.
  const std::size_t before = calls.size();
  tickAt(10, 2);
  EXPECT_EQ(calls.size(), before);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TrayTip, TheTickThatFiresOneMovesItOnBeforeTheAlertWaits) {
  add(L"1001", L"Stretch");
  add(L"1100", L"Walk");
  frmStartup.startTrayTip();
  EXPECT_EQ(lastTip(), "Nudgewell: next 10:01 AM Stretch");
  std::string tipWhileUp;
  bool alertUp = false;
  restest::later([&] {
    alertUp = frmShowAlert.isShownModal();
    tipWhileUp = lastTip();
    frmShowAlert.lblOK_Click();
  });
  tickAt(10, 1);
  EXPECT_TRUE(alertUp);
  EXPECT_EQ(tipWhileUp, "Nudgewell: next 11:00 AM Walk");
  // The last one of the day has gone too.
  execute(L"delete from reminder_master");
  nw::manager::remindersChanged();
  EXPECT_EQ(lastTip(), "Nudgewell: nothing due today");
}

// A click on the alert's snooze button names the snoozed message at once, before any tick:
// it comes back ahead of the next reminder of the day.
TEST_F(TrayTip, ASnoozeOnTheAlertIsNamedWithoutATick) {
  const std::optional<DWORD> saved = tk::readUserDword(L"SnoozeMinutes");
  tk::deleteUserValue(L"SnoozeMinutes");  // the one-click default: 10 minutes
  add(L"1001", L"Stretch");
  add(L"1100", L"Walk");
  frmStartup.startTrayTip();
  restest::later([] {
    // A click as the mouse makes it, through the message loop.
    const HWND snooze = frmShowAlert.lblSnooze.hwnd();
    RECT r{};
    GetClientRect(snooze, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(snooze, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(snooze, WM_LBUTTONUP, 0, at);
  });
  tickAt(10, 1);
  restest::waitFor([] { return !frmShowAlert.isLoaded(); }, 5000);
  restest::cancelLater();
  if (saved) tk::writeUserDword(L"SnoozeMinutes", *saved);
  else tk::deleteUserValue(L"SnoozeMinutes");
  ASSERT_FALSE(frmShowAlert.isLoaded()) << "the snooze did not close the alert";
  EXPECT_EQ(lastTip(), "Nudgewell: next 10:11 AM Stretch");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TrayTip, AFileThatCannotBeReadKeepsTheTipWithoutABox) {
  add(L"1030", L"Tea");
  frmStartup.startTrayTip();
  ASSERT_EQ(lastTip(), "Nudgewell: next 10:30 AM Tea");
  const std::size_t before = calls.size();
  const std::wstring moved = folder / L"elsewhere.mdb";
  ASSERT_TRUE(MoveFileW((folder / L"Nudgewell.mdb").c_str(), moved.c_str()));
  nw::manager::remindersChanged();
  EXPECT_EQ(calls.size(), before) << "the tooltip changed: " << lastTip();
  EXPECT_TRUE(boxes.empty());
  // The file back, with a change: the next refresh shows it.
  ASSERT_TRUE(MoveFileW(moved.c_str(), (folder / L"Nudgewell.mdb").c_str()));
  add(L"1020", L"Post");
  nw::manager::remindersChanged();
  EXPECT_EQ(lastTip(), "Nudgewell: next 10:20 AM Post");
}

}  // namespace
