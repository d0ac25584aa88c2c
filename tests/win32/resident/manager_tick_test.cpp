// A reminder that fires while the manager window is open: the minute tick refills its list, so
// the fired reminder no longer shows as active, while the row the user had selected, the rows
// they had ticked and the status line follow what is stored. The tick is called with the test
// clock, as the timer would call it; the alert is the real window.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MinuteFixture.h"
#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmShowAlert.h"

namespace {

class TickWithTheManagerOpen : public restest::MinuteFixture {
 protected:
  static int rowOf(long long pk) {
    for (int i = 1; i <= frmReminders.lstReminders.count() && i < static_cast<int>(arrReminderPk.size()); ++i)
      if (arrReminderPk[i] == pk) return i;
    return 0;
  }
};

TEST_F(TickWithTheManagerOpen, TheListShowsTheFiredReminderRetiredAndKeepsTheSelectionAndTheTicks) {
  const long long later1 = add(L"2024-06-01", L"0900", L"later one");
  const long long due = add(L"2024-05-10", L"1001", L"due at one past ten");
  const long long later2 = add(L"2024-05-20", L"0900", L"later two");
  const long long later3 = add(L"2024-05-15", L"0900", L"later three");
  frmReminders.Show(0);
  auto& lst = frmReminders.lstReminders;
  ASSERT_EQ(lst.count(), 4);
  ASSERT_TRUE(lst.itemBold(rowOf(due)));
  lst.select(rowOf(later3));
  lst.setChecked(rowOf(later2), true);
  ASSERT_EQ(frmReminders.lblStatus.caption(), L"You have 4 Active Reminders ");

  bool looked = false, fired = false, retired = false, sameSelection = false, tickKept = false;
  std::wstring status;
  restest::later([&] {
    looked = true;
    fired = frmShowAlert.isLoaded();
    const int r = rowOf(due);
    retired = r != 0 && !lst.itemBold(r) && lst.itemForeColor(r) == 0x000000FFu;
    sameSelection = lst.selectedIndex() != 0 && arrReminderPk[lst.selectedIndex()] == later3;
    tickKept = lst.checked(rowOf(later2)) && !lst.checked(rowOf(later1)) && !lst.checked(rowOf(later3));
    status = frmReminders.lblStatus.caption();
    frmShowAlert.lblOK_Click();
  });
  now.minute = 1;
  frmStartup.tmrMain_Timer();
  ASSERT_TRUE(nw::test::pumpUntil([&] { return looked; }, 10000)) << "nothing ran after the tick";
  EXPECT_TRUE(fired) << "the reminder did not fire";
  EXPECT_TRUE(retired) << "the open list still shows the fired reminder as active";
  EXPECT_TRUE(sameSelection) << "the refill moved the selection";
  EXPECT_TRUE(tickKept) << "the refill lost or moved the user's tick";
  EXPECT_EQ(status, L"You have 3 Active Reminders ");
}

TEST_F(TickWithTheManagerOpen, AManagerThatIsNotLoadedStaysSo) {
  add(L"2024-05-10", L"1001", L"due at one past ten");
  bool looked = false, managerLoaded = true;
  restest::later([&] {
    looked = true;
    managerLoaded = frmReminders.isLoaded();
    frmShowAlert.lblOK_Click();
  });
  now.minute = 1;
  frmStartup.tmrMain_Timer();
  ASSERT_TRUE(nw::test::pumpUntil([&] { return looked; }, 10000));
  EXPECT_FALSE(managerLoaded) << "the tick loaded the manager window";
}

// Keys as the keyboard gives them (SendInput): small letters, Tab, Space.
void typeReally(const std::wstring& keys) {
  std::vector<INPUT> in;
  for (wchar_t ch : keys) {
    const SHORT scan = VkKeyScanW(ch);
    const WORD vk = ch == L'\t' ? VK_TAB : ch == L' ' ? VK_SPACE : static_cast<WORD>(LOBYTE(scan));
    for (DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
      INPUT k{};
      k.type = INPUT_KEYBOARD;
      k.ki.wVk = vk;
      k.ki.dwFlags = up;
      in.push_back(k);
    }
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// Runs f once from whichever loop pumps this thread's messages, ms from now; one at a time.
std::function<void()> g_after;
void CALLBACK runAfter(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto f = std::move(g_after);
  g_after = nullptr;
  if (f) f();
}
void after(UINT ms, std::function<void()> f) {
  g_after = std::move(f);
  SetTimer(nullptr, 0, ms, runAfter);
}

// The user types the message of a new reminder when the alert comes up over the manager: what
// they type on, and the Tab and Space meant for "Remind Me Daily", never reach the alert, which
// stays up with its text; a second after it came up, Tab and Space close it as ever.
TEST_F(TickWithTheManagerOpen, KeysTypedAsTheAlertComesNeverActOnIt) {
  add(L"2024-05-10", L"1001", L"due at one past ten");
  frmReminders.Show(0);
  frmReminders.tbReminder.setTab(1);
  SetForegroundWindow(frmReminders.hwnd());
  ASSERT_TRUE(restest::waitFor([] { return GetForegroundWindow() == frmReminders.hwnd(); }, 5000));
  frmReminders.txtReminderText.setFocus();
  ASSERT_EQ(GetFocus(), frmReminders.txtReminderText.hwnd());
  typeReally(L"buy");
  ASSERT_TRUE(restest::waitFor([] { return frmReminders.txtReminderText.text() == L"buy"; }, 2000))
      << "the keys did not reach the manager";
  const bool dailyBefore = frmReminders.chkDaily.value() != 0;

  bool upAfterKeys = false, secondKeysSent = false, closedByTheTest = false;
  std::wstring alertText;
  HWND focusAfterKeys = nullptr;
  ULONGLONG up = 0;
  // Each step runs from the alert's own message loop, which takes the keys.
  restest::later([&] {
    up = GetTickCount64();
    // On the user types, then Tab and Space at once.
    typeReally(L"milk\t ");
    after(300, [&] {
      upAfterKeys = frmShowAlert.isShownModal();
      alertText = frmShowAlert.txtReminder.text();
      focusAfterKeys = GetFocus();
      const ULONGLONG since = GetTickCount64() - up;
      after(since < 1100 ? static_cast<UINT>(1100 - since) : 1, [&] {
        typeReally(L"\t ");
        secondKeysSent = true;
        after(2000, [&] {  // they did not close it
          closedByTheTest = true;
          frmShowAlert.Unload();
        });
      });
    });
  });
  now.minute = 1;
  frmStartup.tmrMain_Timer();  // returns when the alert has gone
  const bool closedAfterASecond = secondKeysSent && !closedByTheTest;
  g_after = nullptr;
  EXPECT_TRUE(upAfterKeys) << "keys typed before it was seen closed the alert";
  EXPECT_EQ(alertText, L"due at one past ten");
  EXPECT_NE(focusAfterKeys, frmShowAlert.lblOK.hwnd()) << "the Tab reached the alert";
  EXPECT_TRUE(closedAfterASecond) << "Tab and Space a second later did not close it";
  const std::wstring typed = frmReminders.txtReminderText.text();
  EXPECT_EQ(typed.rfind(L"buy", 0), 0u) << "what was typed before the alert was lost";
  EXPECT_EQ(std::wstring(L"buymilk").rfind(typed, 0), 0u) << "keys landed elsewhere: " << typed.size();
  EXPECT_EQ(frmReminders.chkDaily.value() != 0, dailyBefore) << "the Space reached Remind Me Daily";
}

// A click on OK works at once, also in that first second.
TEST_F(TickWithTheManagerOpen, AClickOnOkWorksAtOnceOverTheManager) {
  add(L"2024-05-10", L"1001", L"due at one past ten");
  frmReminders.Show(0);
  SetForegroundWindow(frmReminders.hwnd());
  ASSERT_TRUE(restest::waitFor([] { return GetForegroundWindow() == frmReminders.hwnd(); }, 5000));
  bool closedAtOnce = false;
  restest::later([&] {
    const HWND ok = frmShowAlert.lblOK.hwnd();
    RECT r{};
    GetClientRect(ok, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(ok, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(ok, WM_LBUTTONUP, 0, at);
    closedAtOnce = restest::waitFor([] { return !frmShowAlert.isLoaded(); }, 300);
  });
  now.minute = 1;
  frmStartup.tmrMain_Timer();
  EXPECT_TRUE(closedAtOnce);
}

}  // namespace
