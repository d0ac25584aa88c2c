// The tray icon's tooltip as the startup window keeps it: its tray object is the real class with
// a recording shell in place of the notification area, so each tooltip is read from the record
// the shell would get. The clock is the test clock; the ticks are called as the timer calls them.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MinuteFixture.h"
#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "base/Text.h"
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

class TrayTip : public restest::MinuteFixture {
 protected:
  std::vector<ShellCall> calls;

  void SetUp() override {
    restest::MinuteFixture::SetUp();
    _Perchlight* raw = nullptr;
    ASSERT_EQ(nw::tray::Perchlight::create(
                  [this](DWORD message, NOTIFYICONDATAW* data) {
                    calls.push_back({message, toUtf8(std::wstring(data->szTip))});
                    return TRUE;
                  },
                  nw::tray::IID__Perchlight, reinterpret_cast<void**>(&raw)),
              S_OK);
    frmStartup.trayIcon.attach(raw);
    short shown = 0;
    frmStartup.trayIcon->Show(&shown);  // as step 4 of the start leaves it
  }

  void TearDown() override {
    restest::MinuteFixture::TearDown();
    frmStartup.trayIcon.reset();
  }

  void execute(const std::wstring& sql, const std::vector<store::Value>& params = {}) {
    store::Connection cn;
    cn.Open(makeConnString(folder.path()));
    cn.Execute(sql, params);
    cn.Close();
  }
  // One of the day (2024-05-10).
  void add(const wchar_t* time, const wchar_t* text, const wchar_t* daily = L"0") {
    restest::MinuteFixture::add(L"2024-05-10", time, text, daily);
  }
  // The tick at the start of that minute, as the timer comes.
  void tickAt(int hour, int minute) { restest::MinuteFixture::tickAt(hour, minute, 0); }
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
  frmReminders.cmdDelete.click();  // the recorder answers the question with Yes
  ASSERT_EQ(boxes.size(), 1u) << "Delete Checked asked nothing";
  EXPECT_EQ(boxes[0].flags & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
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
  EXPECT_EQ(boxes.size(), 1u) << "a box beside Delete Checked's question";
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

TEST_F(TrayTip, AnyScriptReachesTheRecordAsTyped) {
  // Stored as UTF-8, held as UTF-16, handed to the shell in the wide record: no character on
  // the way stands for a question mark.
  const std::wstring text = L"\u041f\u043e\u0437\u0432\u043e\u043d\u0438\u0442\u044c \u043c\u0430\u043c\u0435 \u2014 "
                            L"\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1";
  add(L"1030", text.c_str());
  frmStartup.startTrayTip();
  EXPECT_EQ(lastTip(), toUtf8(L"Nudgewell: next 10:30 AM " + text));
}

// A click on the alert's snooze button names the snoozed message at once, before any tick:
// it comes back ahead of the next reminder of the day.
TEST_F(TrayTip, ASnoozeOnTheAlertIsNamedWithoutATick) {
  const std::optional<DWORD> saved = tk::readUserDword(L"SnoozeMinutes");
  tk::deleteUserValue(L"SnoozeMinutes");  // the one-click default: 10 minutes
  add(L"1001", L"Stretch");
  add(L"1100", L"Walk");
  frmStartup.startTrayTip();
  restest::later([] { nw::test::clickCentre(frmShowAlert.lblSnooze.hwnd()); });
  tickAt(10, 1);
  nw::test::pumpUntil([] { return !frmShowAlert.isLoaded(); }, 5000);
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
