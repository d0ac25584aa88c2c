// The manager and the edit window from the keyboard alone: every key is pressed on whatever
// has the focus and goes through the window's own message loop; the tests never put the focus
// anywhere themselves.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "resident/core/AlertBacklog.h"
#include "resident/core/MinuteCheck.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Repeats.h"
#include "store/Snoozes.h"
#include "tests/win32/manager/ManagerTest.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

namespace nwtest {
namespace {

using nw::test::kAlt;
using nw::test::kCtrl;
using nw::test::kShift;
using nw::test::pressKey;

class ManagerKeys : public ManagerTest {
 protected:
  // Opens the manager as the tray's double-click does and lets it take the focus.
  void openManager() {
    frmReminders.Show(0);
    nw::test::pumpFor(50);
  }

  std::vector<std::pair<HWND, std::wstring>> names() const {
    auto& f = frmReminders;
    return {{f.cmdRefresh.hwnd(), L"cmdRefresh"},       {f.cmdDelete.hwnd(), L"cmdDelete"},
            {f.dtpReminderDate.hwnd(), L"dtpReminderDate"}, {f.dtpReminderTime.hwnd(), L"dtpReminderTime"},
            {f.txtReminderText.hwnd(), L"txtReminderText"}, {f.chkDaily.hwnd(), L"chkDaily"},
            {f.cboRepeat.hwnd(), L"cboRepeat"},             {f.cmdSave.hwnd(), L"cmdSave"},             {f.cmdHide.hwnd(), L"cmdHide"},
            {f.tbReminder.hwnd(), L"tbReminder"},       {f.lstReminders.hwnd(), L"lstReminders"},
            {f.hwnd(), L"the window"}};
  }

  // The control that has the focus (or whose part has it, as a picker's inner edit does).
  std::wstring focused() const {
    const HWND focus = GetFocus();
    for (const auto& [h, n] : names())
      if (h == focus) return n;
    for (const auto& [h, n] : names())
      if (h && focus && GetParent(focus) == h) return n;
    return L"?";
  }

  // Where the focus goes, key after key.
  std::vector<std::wstring> walk(UINT vk, unsigned modifiers, int steps) {
    std::vector<std::wstring> seen;
    for (int i = 0; i < steps; ++i) {
      pressKey(vk, modifiers);
      seen.push_back(focused());
    }
    return seen;
  }

  void tabTo(const std::wstring& name) {
    for (int i = 0; i < 12 && focused() != name; ++i) pressKey(VK_TAB);
    ASSERT_EQ(focused(), name) << "Tab never reached it";
  }
};

using Names = std::vector<std::wstring>;

TEST_F(ManagerKeys, OpensOnRefreshSoEnterOrSpaceRightAwayRefreshesAndKeepsItOpen) {
  insert({L"2024-03-20", L"0900", L"first", L"0", L"A"});
  openManager();
  EXPECT_EQ(focused(), L"cmdRefresh");
  insert({L"2024-03-21", L"0900", L"second", L"0", L"A"});
  pressKey(VK_RETURN);
  EXPECT_TRUE(frmReminders.isLoaded()) << "Enter right after opening closed the manager";
  EXPECT_EQ(frmReminders.lstReminders.count(), 2) << "Enter did not refresh";
  insert({L"2024-03-22", L"0900", L"third", L"0", L"A"});
  pressKey(VK_SPACE);
  EXPECT_TRUE(frmReminders.isLoaded()) << "Space right after opening closed the manager";
  EXPECT_EQ(frmReminders.lstReminders.count(), 3) << "Space did not refresh";

  // Opened again after Hide Me, it starts on Refresh again.
  tabTo(L"cmdHide");
  pressKey(VK_RETURN);
  ASSERT_FALSE(frmReminders.isLoaded());
  openManager();
  EXPECT_EQ(focused(), L"cmdRefresh");
}

TEST_F(ManagerKeys, TabGoesRoundInTheDesignedOrderWithTheTabStripAndSkipsTheHiddenTab) {
  insert({L"2024-03-20", L"0900", L"r", L"0", L"A"});
  openManager();
  ASSERT_EQ(focused(), L"cmdRefresh");
  EXPECT_EQ(walk(VK_TAB, 0, 5), (Names{L"cmdDelete", L"cmdHide", L"tbReminder", L"lstReminders", L"cmdRefresh"}));
  EXPECT_EQ(walk(VK_TAB, kShift, 5), (Names{L"lstReminders", L"tbReminder", L"cmdHide", L"cmdDelete", L"cmdRefresh"}));

  // On the strip, the arrows switch the tabs.
  tabTo(L"tbReminder");
  pressKey(VK_RIGHT);
  EXPECT_EQ(frmReminders.tbReminder.tab(), 1);
  EXPECT_EQ(focused(), L"tbReminder");
  EXPECT_EQ(walk(VK_TAB, 0, 9), (Names{L"dtpReminderDate", L"dtpReminderTime", L"txtReminderText", L"chkDaily",
                                       L"cboRepeat", L"cmdSave", L"cmdHide", L"tbReminder", L"dtpReminderDate"}));
  EXPECT_EQ(walk(VK_TAB, kShift, 2), (Names{L"tbReminder", L"cmdHide"}));
  tabTo(L"tbReminder");
  pressKey(VK_LEFT);
  EXPECT_EQ(frmReminders.tbReminder.tab(), 0);
  EXPECT_EQ(walk(VK_TAB, 0, 1), Names{L"lstReminders"});
}

TEST_F(ManagerKeys, CtrlTabSwitchesTheTabsFromAnywhereInTheWindow) {
  openManager();
  auto& tabs = frmReminders.tbReminder;
  pressKey(VK_TAB, kCtrl);  // from Refresh, on the page that goes
  EXPECT_EQ(tabs.tab(), 1);
  EXPECT_TRUE(IsWindowVisible(frmReminders.txtReminderText.hwnd()));
  EXPECT_FALSE(IsWindowVisible(frmReminders.lstReminders.hwnd()));
  EXPECT_NE(focused(), L"cmdRefresh") << "the focus stayed on a control that cannot be seen";
  tabTo(L"txtReminderText");
  nw::test::typeKeys(L"kept");
  pressKey(VK_TAB, kCtrl | kShift);  // from inside the message box
  EXPECT_EQ(tabs.tab(), 0);
  EXPECT_EQ(frmReminders.txtReminderText.text(), L"kept") << "Ctrl+Shift+Tab typed into the box";
  pressKey(VK_TAB, kCtrl | kShift);  // round the other way
  EXPECT_EQ(tabs.tab(), 1);
  tabTo(L"cmdHide");
  pressKey(VK_TAB, kCtrl);  // round again, from a control of the window itself
  EXPECT_EQ(tabs.tab(), 0);
  EXPECT_EQ(focused(), L"cmdHide");
}

TEST_F(ManagerKeys, EscapeInTheNewMessageKeepsThePageAndWhatWasTypedAndTheSaveStillWorks) {
  openManager();
  pressKey(VK_TAB, kCtrl);
  ASSERT_EQ(frmReminders.tbReminder.tab(), 1);
  tabTo(L"txtReminderText");
  nw::test::typeKeys(L"call the bank");
  const HWND page = GetParent(frmReminders.txtReminderText.hwnd());
  pressKey(VK_ESCAPE);
  // The next key reaches the box only after Escape and whatever it set going have been handled:
  // once it shows, nothing else is still to come from Escape.
  nw::test::typeKeys(L"s");
  ASSERT_TRUE(nw::test::pumpUntil(
      [] { return frmReminders.isLoaded() && frmReminders.txtReminderText.text() == L"call the banks"; }, 5000))
      << "the key after Escape did not reach the message box";
  ASSERT_TRUE(frmReminders.isLoaded()) << "Escape closed the manager";
  EXPECT_TRUE(IsWindow(page)) << "Escape destroyed the tab page";
  ASSERT_TRUE(IsWindow(frmReminders.txtReminderText.hwnd()));
  EXPECT_TRUE(IsWindowVisible(frmReminders.txtReminderText.hwnd()));
  EXPECT_EQ(frmReminders.txtReminderText.text(), L"call the banks");
  EXPECT_EQ(frmReminders.tbReminder.tab(), 1);
  EXPECT_EQ(focused(), L"txtReminderText");

  // Escape anywhere else in the window changes nothing either.
  for (int i = 0; i < 8; ++i) {
    pressKey(VK_TAB);
    const std::wstring at = focused();
    pressKey(VK_ESCAPE);
    ASSERT_TRUE(frmReminders.isLoaded()) << "Escape on " << std::string(at.begin(), at.end());
    EXPECT_EQ(focused(), at);
  }

  // The entry is still there to be saved, from the keyboard.
  tabTo(L"cmdSave");
  pressKey(VK_RETURN);
  const std::vector<long long> stored = keys();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(row(stored[0]).text.asText(), L"call the banks");
  EXPECT_EQ(frmReminders.tbReminder.tab(), 0);
}

// Enter in the message box breaks the line and the focus stays in the box, so the next line
// goes in after it: the space of the second line must not reach "Remind Me Daily". Tab moves
// on, and back in the caret is after the text, not selecting it for the next key to overwrite.
TEST_F(ManagerKeys, EnterInTheNewMessageBreaksTheLineAndTheNextLineGoesInToo) {
  openManager();
  pressKey(VK_TAB, kCtrl);
  ASSERT_EQ(frmReminders.tbReminder.tab(), 1);
  tabTo(L"txtReminderText");
  nw::test::typeKeys(L"Line one{ENTER}Line");
  pressKey(VK_SPACE);
  nw::test::typeKeys(L"two");
  nw::test::pumpFor(50);
  EXPECT_EQ(focused(), L"txtReminderText");
  EXPECT_EQ(frmReminders.txtReminderText.text(), L"Line one\r\nLine two");
  EXPECT_EQ(frmReminders.chkDaily.value(), 0) << "the space ticked Remind Me Daily";

  // Tab moves on as before; round the whole window and back in, nothing is lost.
  pressKey(VK_TAB);
  EXPECT_EQ(focused(), L"chkDaily");
  tabTo(L"cmdHide");
  tabTo(L"txtReminderText");
  nw::test::typeKeys(L".");
  EXPECT_EQ(frmReminders.txtReminderText.text(), L"Line one\r\nLine two.");

  tabTo(L"cmdSave");
  pressKey(VK_RETURN);
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : std::string(boxes_[0].text.begin(), boxes_[0].text.end()));
  const std::vector<long long> stored = keys();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(row(stored[0]).text.asText(), L"Line one\r\nLine two.");
  EXPECT_EQ(row(stored[0]).daily.asText(), L"0");
}

TEST_F(ManagerKeys, EnterInTheEditedMessageBreaksTheLineAndTheSaveKeepsBothLines) {
  const long long pk = insert({L"2024-03-20", L"0915", L"call mum", L"0", L"A"});
  openManager();
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  std::wstring afterTyping, focusAfterTyping;
  int dailyAfterTyping = -1;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           pressKey(VK_TAB);
                           pressKey(VK_TAB);  // the message box
                           pressKey(VK_END);
                           nw::test::typeKeys(L" at six{ENTER}bring");
                           pressKey(VK_SPACE);
                           nw::test::typeKeys(L"cake");
                           nw::test::pumpFor(50);
                           afterTyping = frmReminderEdit.txtReminderText.text();
                           focusAfterTyping = GetFocus() == frmReminderEdit.txtReminderText.hwnd() ? L"txt" : L"?";
                           dailyAfterTyping = frmReminderEdit.chkDaily.value();
                           // Tab past Remind Me Daily, the repeat list and the disable box to Save.
                           for (int i = 0; i < 4; ++i) pressKey(VK_TAB);
                           pressKey(VK_RETURN);
                         }));
  EXPECT_EQ(afterTyping, L"call mum at six\r\nbring cake");
  EXPECT_EQ(focusAfterTyping, L"txt") << "Enter moved the focus out of the message box";
  EXPECT_EQ(dailyAfterTyping, 0) << "the space ticked Remind Me Daily";
  EXPECT_FALSE(frmReminderEdit.isLoaded());
  EXPECT_EQ(row(pk).text.asText(), L"call mum at six\r\nbring cake");
  EXPECT_EQ(row(pk).daily.asText(), L"0");
}

TEST_F(ManagerKeys, AltF4ClosesTheManagerAsItsCloseBoxDoes) {
  openManager();
  pressKey(VK_F4, kAlt);
  EXPECT_FALSE(frmReminders.isLoaded());
}

// ---- a real message box over the manager ---------------------------------------------------

HWND g_box = nullptr;
std::vector<std::wstring> g_boxTexts;
UINT g_boxKey = 0;

BOOL CALLBACK collectText(HWND child, LPARAM) {
  wchar_t text[256] = {};
  GetWindowTextW(child, text, 256);
  g_boxTexts.push_back(text);
  return TRUE;
}

// A message box that no key closed is closed with its button, so a failing test cannot hang.
void CALLBACK closeLeftOverBox(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_box && IsWindow(g_box)) PostMessageW(g_box, WM_COMMAND, IDOK, 0);
}

// From inside the box's own loop: reads it and presses the key on its focused button.
void CALLBACK pressOnBox(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  g_box = GetActiveWindow();
  g_boxTexts.clear();
  EnumChildWindows(g_box, collectText, 0);
  const HWND target = GetFocus();
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(g_boxKey, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, g_boxKey, scan | 1);
  PostMessageW(target, WM_KEYUP, g_boxKey, scan | 1 | static_cast<LPARAM>(0xC0000000u));
  SetTimer(nullptr, 0, 3000, closeLeftOverBox);
}

TEST_F(ManagerKeys, ARealMessageBoxOverTheManagerClosesWithItsKeysAndLeavesTheEntryAsItWas) {
  openManager();
  pressKey(VK_TAB, kCtrl);
  tabTo(L"cmdSave");  // the message is empty: the save refuses it with a box
  tk::setMsgBoxHandler({});
  for (const UINT key : {VK_ESCAPE, VK_RETURN, VK_SPACE}) {
    g_boxKey = key;
    g_box = nullptr;
    const DWORD started = GetTickCount();
    SetTimer(nullptr, 0, 200, pressOnBox);
    pressKey(VK_RETURN);  // Save; returns when the box has gone
    ASSERT_NE(g_box, nullptr) << "no box came up";
    EXPECT_FALSE(IsWindow(g_box));
    EXPECT_LT(GetTickCount() - started, 2500u) << "key " << key << " did not close the box";
    EXPECT_NE(std::find(g_boxTexts.begin(), g_boxTexts.end(), L"Please enter Reminder Text."), g_boxTexts.end());
    ASSERT_TRUE(frmReminders.isLoaded()) << "key " << key;
    EXPECT_EQ(frmReminders.tbReminder.tab(), 1);
    EXPECT_EQ(focused(), L"cmdSave") << "the focus did not come back where it was";
    EXPECT_EQ(count(), 0);
  }
}

// The row the list's focus rectangle is on (from 1), where the arrows and Space act.
int focusedRow() {
  return static_cast<int>(SendMessageW(frmReminders.lstReminders.hwnd(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                       LVNI_FOCUSED)) + 1;
}
std::vector<int> tickedRows() {
  std::vector<int> rows;
  for (int i = 1; i <= frmReminders.lstReminders.count(); ++i)
    if (frmReminders.lstReminders.checked(i)) rows.push_back(i);
  return rows;
}

TEST_F(ManagerKeys, TabIntoTheListFindsTheFocusOnARowAndDeleteCheckedAsksWithNoTheDefault) {
  std::vector<long long> pks;
  for (int i = 0; i < 4; ++i)
    pks.push_back(insert({formatIsoDate(addDays(kToday, 10 - i)), L"0900", L"Row " + std::to_wstring(i + 1), L"0", L"A"}));
  openManager();
  auto& lst = frmReminders.lstReminders;
  tabTo(L"lstReminders");
  EXPECT_EQ(focusedRow(), 1) << "no row has the focus after the fill";
  EXPECT_EQ(lst.selectedIndex(), 1);
  // The slip the tester made: Down to row 2 and Space ticks row 2, not row 1.
  pressKey(VK_DOWN);
  pressKey(VK_SPACE);
  EXPECT_EQ(lst.selectedIndex(), 2);
  EXPECT_EQ(tickedRows(), std::vector<int>{2});
  const long long ticked = arrReminderPk[2];

  // No: nothing is deleted and the tick stays.
  tabTo(L"cmdDelete");
  recorder_->answer(IDNO);
  pressKey(VK_RETURN);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Delete 1 checked reminder?");
  EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)) << "No is not the default";
  EXPECT_EQ(boxes_[0].title, L"Nudgewell");
  EXPECT_EQ(keys(), pks);
  EXPECT_EQ(tickedRows(), std::vector<int>{2});

  // Yes: that reminder alone goes, and the focus is on the row that took its place.
  recorder_->answer(IDYES);
  pressKey(VK_RETURN);
  ASSERT_EQ(boxes_.size(), 2u);
  const std::vector<long long> left = keys();  // one list: begin and end of two copies are no range
  EXPECT_EQ(std::count(left.begin(), left.end(), ticked), 0);
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(lst.count(), 3);
  EXPECT_EQ(lst.selectedIndex(), 2);
  EXPECT_EQ(arrReminderPk[2], pks[2]);
  tabTo(L"lstReminders");
  EXPECT_EQ(focusedRow(), 2);
  // Enter opens the row with the focus: nothing need be clicked first.
  std::wstring opened;
  EXPECT_TRUE(whileModal([] { pressKey(VK_RETURN); }, [&] { opened = frmReminderEdit.txtReminderText.text(); }))
      << "Enter in the list opened nothing";
  EXPECT_EQ(opened, L"Row 3");
}

TEST_F(ManagerKeys, ARefillKeepsTheSelectedReminderAndTheFirstRowInViewAndADeleteDoesNotJumpToTheTop) {
  for (int i = 0; i < 60; ++i)
    insert({formatIsoDate(addDays(kToday, 100 - i)), L"0900", L"Row " + std::to_wstring(i + 1), L"0", L"A"});
  openManager();
  auto& lst = frmReminders.lstReminders;
  tabTo(L"lstReminders");
  pressKey(VK_END);
  for (int i = 0; i < 5; ++i) pressKey(VK_UP);
  const int top = lst.topIndex();
  ASSERT_GT(top, 1) << "the list did not scroll";
  const int selected = lst.selectedIndex();
  const long long selectedPk = arrReminderPk[selected];
  ASSERT_GE(selected, top);

  // Stored behind the window's back with the latest date: a refill puts it first.
  insert({formatIsoDate(addDays(kToday, 200)), L"0900", L"Newest", L"0", L"A"});
  tabTo(L"cmdRefresh");
  pressKey(VK_RETURN);
  ASSERT_EQ(lst.count(), 61);
  EXPECT_EQ(arrReminderPk[lst.selectedIndex()], selectedPk) << "the selection left its reminder";
  EXPECT_EQ(lst.topIndex(), top) << "the refill scrolled the list";
  tabTo(L"lstReminders");
  EXPECT_EQ(focusedRow(), lst.selectedIndex());

  // Tick the selected row and delete it: the list stays where it was.
  pressKey(VK_SPACE);
  tabTo(L"cmdDelete");
  pressKey(VK_RETURN);  // the recorder answers Yes
  ASSERT_EQ(lst.count(), 60);
  EXPECT_EQ(lst.topIndex(), top) << "after the delete the list jumped";
  EXPECT_EQ(lst.selectedIndex(), selected + 1) << "the row after the deleted one is not selected";
}

TEST_F(ManagerKeys, AltF4ClosesTheEditWindowAsCancelDoes) {
  const long long pk = insert({L"2024-03-20", L"0915", L"original", L"0", L"A"});
  openManager();
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  bool closed = false;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           pressKey(VK_TAB);
                           pressKey(VK_TAB);
                           nw::test::typeKeys(L"changed");
                           pressKey(VK_F4, kAlt);
                           nw::test::pumpFor(50);
                           closed = !frmReminderEdit.isLoaded();
                         }));
  EXPECT_TRUE(closed);
  EXPECT_EQ(row(pk).text.asText(), L"original");
  EXPECT_TRUE(frmReminders.isLoaded());
}

// ---- a time gone by today ----------------------------------------------------------------

// The time picker keeps the time at which the manager was opened: saved later, a one-time
// reminder for today at that time is refused rather than stored active to never fire. A daily
// one is saved (its next day comes), and so is one for the current minute, which fires at once.
TEST_F(ManagerKeys, TheAddTabRefusesAOneTimeReminderForAMinuteGoneByToday) {
  openManager();  // at 09:41: the picker shows 09:41
  clock_->set({kToday, 9, 50, 0});
  pressKey(VK_TAB, kCtrl);
  ASSERT_EQ(frmReminders.tbReminder.tab(), 1);
  tabTo(L"txtReminderText");
  nw::test::typeKeys(L"Tea");
  tabTo(L"cmdSave");
  pressKey(VK_RETURN);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Please choose a Reminder Time later than the current time.");
  EXPECT_EQ(boxes_[0].flags, 0u);
  EXPECT_EQ(boxes_[0].title, L"Nudgewell");
  EXPECT_FALSE(boxes_[0].timerOn);  // a refusal never touches the scheduler
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(frmReminders.tbReminder.tab(), 1);
  EXPECT_EQ(frmReminders.txtReminderText.text(), L"Tea");

  // Daily: it comes tomorrow at 09:41.
  tabTo(L"chkDaily");
  pressKey(VK_SPACE);
  tabTo(L"cmdSave");
  pressKey(VK_RETURN);
  ASSERT_EQ(boxes_.size(), 1u) << std::string(boxes_.back().text.begin(), boxes_.back().text.end());
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(row(keys()[0]).daily.asText(), L"1");
  EXPECT_EQ(row(keys()[0]).time.asText(), L"0941");

  // One-time in the current minute, late in it: saved, to fire at once.
  clock_->set({kToday, 9, 41, 59});
  pressKey(VK_TAB, kCtrl);
  ASSERT_EQ(frmReminders.tbReminder.tab(), 1);
  tabTo(L"chkDaily");
  pressKey(VK_SPACE);
  ASSERT_EQ(frmReminders.chkDaily.value(), 0);
  tabTo(L"cmdSave");
  pressKey(VK_RETURN);
  ASSERT_EQ(boxes_.size(), 1u) << std::string(boxes_.back().text.begin(), boxes_.back().text.end());
  ASSERT_EQ(count(), 2);
  const StoredRow once = row(keys()[1]);
  EXPECT_EQ(once.date.asText(), formatIsoDate(kToday));
  EXPECT_EQ(once.time.asText(), L"0941");
  EXPECT_EQ(once.daily.asText(), L"0");
  EXPECT_EQ(once.status.asText(), L"A");
}

// The edit window refuses the same save; disabling such a reminder still goes in.
TEST_F(ManagerKeys, TheEditWindowRefusesAOneTimeReminderForAMinuteGoneByTodayButDisablesIt) {
  const long long pk = insert({formatIsoDate(kToday), L"0930", L"too late", L"0", L"A"});
  openManager();
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  bool stayedOpen = false;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           // Round the fields to Save: date, time, message, daily, repeat, disable.
                           for (int i = 0; i < 6; ++i) pressKey(VK_TAB);
                           pressKey(VK_RETURN);
                           stayedOpen = frmReminderEdit.isLoaded();
                           pressKey(VK_TAB, kShift);  // back on "Disable this Reminder"
                           pressKey(VK_SPACE);
                           pressKey(VK_TAB);
                           pressKey(VK_RETURN);
                         }));
  ASSERT_GE(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Please choose a Reminder Time later than the current time.");
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_TRUE(stayedOpen);
  EXPECT_FALSE(frmReminderEdit.isLoaded()) << "the disabling save did not go in";
  EXPECT_EQ(row(pk).status.asText(), L"D");
  EXPECT_EQ(row(pk).time.asText(), L"0930");
}

// ---- a check while the edit window is open ----------------------------------------------

// The minute check of 09:42 as the scheduler runs it, then OK on its alert. Answers how many
// reminders it found.
int checkAndAcknowledge(int hour, int minute) {
  const nw::resident::MinuteCheckResult due = nw::resident::checkMinutes(sConnString, LocalDateTime{kToday, hour, minute, 0});
  long long upTo = 0;
  for (const auto& e : due.entries) upTo = std::max(upTo, e.id);
  if (upTo) nw::resident::acknowledgeBacklog(sConnString, upTo);
  return static_cast<int>(due.entries.size());
}

// What the scheduler looks at after every save: the minute it checked last, once more.
bool recheckFinds(int hour, int minute) {
  const long long n = nw::resident::minuteNumber(LocalDateTime{kToday, hour, minute, 0});
  nw::resident::MinuteSpan again{n, n, n};
  again.oneTimeOnly = true;
  return nw::resident::checkMinutes(sConnString, again).found;
}

// The edit window is opened at 09:41 on a reminder due at 09:42 and left open; the alert comes
// and goes with OK; the user adds a word (and unticks "Remind Me Daily" of the daily one) and
// saves. The check's doing stands, the message alone is saved, the window says so, and the
// minute looked at once more after the save finds nothing to fire a second time.
TEST_F(ManagerKeys, AnEditWindowOpenAcrossItsRemindersAlertSavesTheMessageAloneAndNothingFiresAgain) {
  struct Case {
    const char* what;
    StoredRow stored;
    bool weekly;
    bool untickDaily;
    std::wstring date, daily, status;  // as the check left them
  } cases[] = {
      {"one-time", {formatIsoDate(kToday), L"0942", L"call the bank", L"0", L"A"}, false, false, formatIsoDate(kToday),
       L"0", L"D"},
      {"weekly", {formatIsoDate(kToday), L"0942", L"call the bank", L"0", L"A"}, true, false,
       formatIsoDate(addDays(kToday, 7)), L"0", L"A"},
      {"daily, made one-time", {formatIsoDate(kToday), L"0942", L"call the bank", L"1", L"A"}, false, true,
       formatIsoDate(kToday), L"1", L"A"},
  };
  openManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clock_->set({kToday, 9, 41, 0});
    boxes_.clear();
    execute(L"delete from reminder_master");
    const long long pk = insert(c.stored);
    if (c.weekly) {
      store::Connection cn;
      cn.Open(sConnString);
      store::writeRepeatRule(cn, pk, {Repeat::Weekly, kToday});
    }
    tabTo(L"cmdRefresh");
    pressKey(VK_RETURN);
    tabTo(L"lstReminders");
    pressKey(VK_HOME);
    int found = 0;
    ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                           [&] {
                             clock_->set({kToday, 9, 42, 20});
                             found = checkAndAcknowledge(9, 42);
                             pressKey(VK_TAB);
                             pressKey(VK_TAB);  // the message box
                             pressKey(VK_END);
                             nw::test::typeKeys(L" now");
                             pressKey(VK_TAB);  // Remind Me Daily
                             if (c.untickDaily) pressKey(VK_SPACE);
                             for (int i = 0; i < 3; ++i) pressKey(VK_TAB);  // the repeat, Disable, Save
                             pressKey(VK_RETURN);
                           }));
    EXPECT_EQ(found, 1) << "the check did not fire it";
    EXPECT_FALSE(frmReminderEdit.isLoaded());
    EXPECT_EQ(boxes_.size(), 1u);
    if (!boxes_.empty()) {
      EXPECT_EQ(boxes_[0].text, L"This reminder has fired since this window was opened, so only its message was saved.");
      EXPECT_EQ(boxes_[0].title, L"Nudgewell");
    }
    const StoredRow r = row(pk);
    EXPECT_EQ(r.text.asText(), L"call the bank now");
    EXPECT_EQ(r.date.asText(), c.date);
    EXPECT_EQ(r.time.asText(), L"0942");
    EXPECT_EQ(r.daily.asText(), c.daily);
    EXPECT_EQ(r.status.asText(), c.status);
    EXPECT_FALSE(recheckFinds(9, 42)) << "the save made it fire a second time in its minute";
  }
}

// A one-time reminder snoozed on the alert is listed as active at the minute it comes back;
// the edit window shows it the same way, and a save keeps it coming, once, at that minute.
TEST_F(ManagerKeys, ASnoozedReminderShowsInTheEditWindowAsListedAndASaveKeepsItComingOnce) {
  const long long pk = insert({formatIsoDate(kToday), L"0930", L"call the bank", L"0", L"D"});
  execute(store::kCreateSnoozeTableSql);
  execute(L"insert into alert_snooze (as_rm_pk, as_kind, as_date, as_time, as_text, as_until_date, as_until_time) "
          L"values (" + std::to_wstring(pk) + L", 'D', '" + formatIsoDate(kToday) + L"', '0930', 'call the bank', '" +
          formatIsoDate(kToday) + L"', '0951')");
  openManager();
  ASSERT_EQ(listRowOf(pk), 1);
  EXPECT_TRUE(frmReminders.lstReminders.itemBold(1));
  EXPECT_EQ(frmReminders.lstReminders.itemText(1, 2), L"09:51 AM");
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  Date shownDate;
  int shownMinutes = -1;
  std::wstring caption;
  bool saveVisible = false, messageEnabled = false;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           shownDate = frmReminderEdit.dtpReminderDate.value().date;
                           shownMinutes = frmReminderEdit.dtpReminderTime.hour() * 60 +
                                          frmReminderEdit.dtpReminderTime.minute();
                           caption = frmReminderEdit.chkDisable.caption();
                           saveVisible = frmReminderEdit.cmdSave.visible();
                           messageEnabled = frmReminderEdit.txtReminderText.enabled();
                           pressKey(VK_TAB);
                           pressKey(VK_TAB);  // the message box
                           pressKey(VK_END);
                           nw::test::typeKeys(L" back");
                           for (int i = 0; i < 4; ++i) pressKey(VK_TAB);  // to Save
                           pressKey(VK_RETURN);
                         }));
  EXPECT_EQ(shownDate, kToday);
  EXPECT_EQ(shownMinutes, 9 * 60 + 51);
  EXPECT_EQ(caption, L"Disable this Reminder");
  EXPECT_TRUE(saveVisible);
  EXPECT_TRUE(messageEnabled);
  EXPECT_FALSE(frmReminderEdit.isLoaded()) << "the save did not go in";
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : std::string(boxes_[0].text.begin(), boxes_[0].text.end()));
  const StoredRow r = row(pk);
  EXPECT_EQ(r.text.asText(), L"call the bank back");
  EXPECT_EQ(r.time.asText(), L"0951");
  EXPECT_EQ(r.status.asText(), L"A");
  ASSERT_NE(listRowOf(pk), 0);
  EXPECT_TRUE(frmReminders.lstReminders.itemBold(listRowOf(pk)));
  EXPECT_EQ(frmReminders.lstReminders.itemText(listRowOf(pk), 2), L"09:51 AM");

  // It comes at 09:51, once: not a second time from its snooze, nor again in that minute.
  EXPECT_EQ(checkAndAcknowledge(9, 50), 0);
  EXPECT_EQ(checkAndAcknowledge(9, 51), 1);
  EXPECT_FALSE(recheckFinds(9, 51));
  EXPECT_EQ(checkAndAcknowledge(9, 52), 0);
}

// ---- the edit window ---------------------------------------------------------------------

struct EscapeCase {
  const wchar_t* status;  // of the stored row: the window's mode
  int tabs;              // Tab presses from the first control before Escape
  const wchar_t* typed;  // typed before Escape (into the message box), or nullptr
};

// "active_after_2_tabs_typing": the case as its test's name and in a failure's report.
std::string caseName(const EscapeCase& c) {
  std::string name = std::wstring(c.status) == L"A" ? "active" : "disabled";
  name += "_after_" + std::to_string(c.tabs) + (c.tabs == 1 ? "_tab" : "_tabs");
  if (c.typed) name += "_typing";
  return name;
}
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << caseName(c); }

class EditKeys : public ManagerKeys, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EditKeys, EscapeIsCancelFromEveryControlAndWritesNothing) {
  const EscapeCase& c = GetParam();
  const long long pk = insert({L"2024-03-20", L"0915", L"original", L"0", c.status});
  const StoredRow before = row(pk);
  openManager();
  tabTo(L"lstReminders");
  pressKey(VK_HOME);   // selects the first row
  pressKey(VK_SPACE);  // and ticks it: a refill of the list would clear the tick
  ASSERT_EQ(frmReminders.lstReminders.selectedIndex(), 1);
  ASSERT_TRUE(frmReminders.lstReminders.checked(1));

  bool closedByEscape = false;
  const bool opened = whileModal([] { pressKey(VK_RETURN); },  // Enter opens the selected row
                                 [&] {
                                   for (int i = 0; i < c.tabs; ++i) pressKey(VK_TAB);
                                   if (c.typed) nw::test::typeKeys(c.typed);
                                   pressKey(VK_ESCAPE);
                                   nw::test::pumpFor(50);
                                   closedByEscape = !frmReminderEdit.isLoaded();
                                 });
  ASSERT_TRUE(opened) << "Enter on the list did not open the edit window";
  EXPECT_TRUE(closedByEscape) << "Escape after " << c.tabs << " Tab presses left the window open";
  const StoredRow after = row(pk);
  EXPECT_EQ(after.text, before.text);
  EXPECT_EQ(after.time, before.time);
  EXPECT_EQ(after.status, before.status);
  EXPECT_TRUE(boxes_.empty());
  ASSERT_TRUE(frmReminders.isLoaded());
  EXPECT_TRUE(frmReminders.lstReminders.checked(1)) << "the list was refilled";
}

// Active mode: date, time, message, daily, repeat, disable, Save, Cancel. Disabled mode: only the
// disable box and Cancel take the focus.
const EscapeCase kEscapeCases[] = {
    {L"A", 0, nullptr}, {L"A", 1, nullptr}, {L"A", 2, L"changed"}, {L"A", 3, nullptr},
    {L"A", 4, nullptr}, {L"A", 5, nullptr}, {L"A", 6, nullptr},    {L"A", 7, nullptr}, {L"D", 0, nullptr},
    {L"D", 1, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Modes, EditKeys, ::testing::ValuesIn(kEscapeCases),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) { return caseName(info.param); });

TEST_F(ManagerKeys, EditWindowTakesItsFirstFieldAndGoesRoundItsControlsInBothModes) {
  const long long activePk = insert({L"2024-03-21", L"0915", L"active one", L"0", L"A"});
  insert({L"2024-03-20", L"0915", L"disabled one", L"0", L"D"});
  openManager();
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  ASSERT_EQ(arrReminderPk[1], activePk);
  // The names of the controls the focus visits, Tab after Tab, read while the window is open.
  auto roundOfEditWindow = [] {
    auto& e = frmReminderEdit;
    const std::vector<std::pair<HWND, std::wstring>> named = {
        {e.dtpReminderDate.hwnd(), L"dtpReminderDate"}, {e.dtpReminderTime.hwnd(), L"dtpReminderTime"},
        {e.txtReminderText.hwnd(), L"txtReminderText"}, {e.chkDaily.hwnd(), L"chkDaily"},
        {e.cboRepeat.hwnd(), L"cboRepeat"},             {e.chkDisable.hwnd(), L"chkDisable"},           {e.cmdSave.hwnd(), L"cmdSave"},
        {e.cmdCancel.hwnd(), L"cmdCancel"}};
    Names seen;
    for (int i = 0; i < 8; ++i) {
      const HWND focus = GetFocus();
      std::wstring name = L"?";
      for (const auto& [h, n] : named)
        if (h == focus || GetParent(focus) == h) name = n;
      seen.push_back(name);
      pressKey(VK_TAB);
    }
    return seen;
  };
  Names active, greyed, enabled;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); }, [&] { active = roundOfEditWindow(); }));
  EXPECT_EQ(active, (Names{L"dtpReminderDate", L"dtpReminderTime", L"txtReminderText", L"chkDaily", L"cboRepeat",
                           L"chkDisable", L"cmdSave", L"cmdCancel"}));

  // The disabled one: its fields are greyed and Save is hidden; Space on the box enables them.
  pressKey(VK_DOWN);
  ASSERT_EQ(frmReminders.lstReminders.selectedIndex(), 2);
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); }, [&] {
    greyed = roundOfEditWindow();  // eight presses in a round of two: back on the box
    pressKey(VK_SPACE);            // "Enable this Reminder"
    enabled = roundOfEditWindow();
  }));
  EXPECT_EQ(greyed, (Names{L"chkDisable", L"cmdCancel", L"chkDisable", L"cmdCancel", L"chkDisable", L"cmdCancel",
                           L"chkDisable", L"cmdCancel"}));
  EXPECT_EQ(Names(enabled.begin(), enabled.begin() + 4),
            (Names{L"chkDisable", L"cmdSave", L"cmdCancel", L"dtpReminderDate"}));
}

// ---- a full message box --------------------------------------------------------------------

// The new message takes 250 UTF-16 units. What is typed or pasted when it does not all fit goes
// in as far as it fits whole: a character outside the basic plane (a surrogate pair) or a line
// break (CR LF) is never cut in half, on the screen or in the stored reminder.
struct FullBoxCase {
  const char* name;
  std::size_t before;        // letters typed first
  const wchar_t* pasted;     // then this pasted with Ctrl+V, or nullptr
  const wchar_t* typed;      // then this typed
  const wchar_t* expected;   // what the box then holds after the letters
};

void putOnClipboard(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  ASSERT_NE(block, nullptr);
  std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  const bool put = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  CloseClipboard();
  ASSERT_TRUE(put);
}

class FullBox : public ManagerKeys, public ::testing::WithParamInterface<FullBoxCase> {};

TEST_P(FullBox, WhatIsTypedOrPastedAtTheLimitGoesInWholeOrNotAtAll) {
  const FullBoxCase& c = GetParam();
  openManager();
  pressKey(VK_TAB, kCtrl);
  tabTo(L"txtReminderText");
  const std::wstring letters(c.before, L'a');
  nw::test::typeKeys(letters);
  if (c.pasted) {
    putOnClipboard(c.pasted);
    pressKey('V', kCtrl);
  }
  nw::test::typeKeys(c.typed);
  nw::test::pumpFor(50);
  const std::wstring expected = letters + c.expected;
  EXPECT_EQ(frmReminders.txtReminderText.text(), expected);

  tabTo(L"cmdSave");
  pressKey(VK_RETURN);
  EXPECT_TRUE(boxes_.empty()) << "the save refused the entry";
  const std::vector<long long> stored = keys();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(row(stored[0]).text.asText(), expected);
}

const FullBoxCase kFullBoxCases[] = {
    {"pair_with_room_for_both", 248, nullptr, L"\U0001F600", L"\U0001F600"},
    {"pair_with_room_for_one", 249, nullptr, L"\U0001F600", L""},
    {"pair_then_letter_with_room_for_one", 249, nullptr, L"\U0001F600b", L"b"},
    {"enter_with_room_for_both", 248, nullptr, L"{ENTER}", L"\r\n"},
    {"enter_with_room_for_one", 249, nullptr, L"{ENTER}", L""},
    {"pasted_pair_with_room_for_both", 248, L"\U0001F600", L"", L"\U0001F600"},
    {"pasted_pair_with_room_for_one", 249, L"\U0001F600", L"", L""},
    {"pasted_pair_cut_before_it", 247, L"xy\U0001F600z", L"", L"xy"},
    {"pasted_line_break_with_room_for_it", 246, L"ab\r\ncd", L"", L"ab\r\n"},
    {"pasted_line_break_cut_before_it", 247, L"ab\r\ncd", L"", L"ab"},
};
INSTANTIATE_TEST_SUITE_P(Limit, FullBox, ::testing::ValuesIn(kFullBoxCases),
                         [](const ::testing::TestParamInfo<FullBoxCase>& info) { return info.param.name; });

}  // namespace
}  // namespace nwtest
