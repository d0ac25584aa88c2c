// The Repeat choice on the Add New tab and in the edit window, from the keyboard alone: every
// key goes through the window's own message loop to whatever has the focus; the tests never put
// the focus anywhere themselves. The clock stands at Friday 15 March 2024, 09:41.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "tests/win32/manager/ManagerTest.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

namespace nwtest {
namespace {

using nw::test::kAlt;
using nw::test::kCtrl;
using nw::test::kShift;
using nw::test::pressKey;

auto& f = frmReminders;
auto& e = frmReminderEdit;

// The choices as the user reads them, in the list's order.
const std::vector<std::wstring> kChoices = {L"Does not repeat", L"Every day",   L"Every weekday",
                                            L"Every week",      L"Every month", L"Every year"};

// The date as the system writes it in the user's long format; weekday 0 is Sunday.
std::wstring systemLongDate(Date d, int weekday) {
  SYSTEMTIME st = {};
  st.wDayOfWeek = static_cast<WORD>(weekday);
  st.wYear = static_cast<WORD>(d.year);
  st.wMonth = static_cast<WORD>(d.month);
  st.wDay = static_cast<WORD>(d.day);
  wchar_t text[128] = {};
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text, 128, nullptr);
  return text;
}

class RepeatChoice : public ManagerTest {
 protected:
  void openAddNew() {
    f.Show(0);
    nw::test::pumpFor(50);
    pressKey(VK_TAB, kCtrl);
    ASSERT_EQ(f.tbReminder.tab(), 1);
  }

  std::vector<std::pair<HWND, std::wstring>> names() const {
    return {{f.dtpReminderDate.hwnd(), L"dtpReminderDate"}, {f.dtpReminderTime.hwnd(), L"dtpReminderTime"},
            {f.txtReminderText.hwnd(), L"txtReminderText"}, {f.chkDaily.hwnd(), L"chkDaily"},
            {f.cboRepeat.hwnd(), L"cboRepeat"},             {f.cmdSave.hwnd(), L"cmdSave"},
            {f.cmdHide.hwnd(), L"cmdHide"},                 {f.tbReminder.hwnd(), L"tbReminder"},
            {f.cmdRefresh.hwnd(), L"cmdRefresh"},           {f.cmdDelete.hwnd(), L"cmdDelete"},
            {f.lstReminders.hwnd(), L"lstReminders"},       {e.dtpReminderDate.hwnd(), L"e.dtpReminderDate"},
            {e.chkDaily.hwnd(), L"e.chkDaily"},             {e.cboRepeat.hwnd(), L"e.cboRepeat"},
            {e.chkDisable.hwnd(), L"e.chkDisable"},         {e.cmdSave.hwnd(), L"e.cmdSave"},
            {e.cmdCancel.hwnd(), L"e.cmdCancel"}};
  }
  std::wstring focused() const {
    const HWND focus = GetFocus();
    if (!focus) return L"none";
    for (const auto& [h, n] : names())
      if (h && (h == focus || GetParent(focus) == h)) return n;
    return L"?";
  }
  void tabTo(const std::wstring& name) {
    for (int i = 0; i < 14 && focused() != name; ++i) pressKey(VK_TAB);
    ASSERT_EQ(focused(), name) << "Tab never reached it";
  }

  // What the window shows in the combo box: the text of its closed field.
  static std::wstring shown(const tk::ComboBox& box) {
    wchar_t text[64] = {};
    GetWindowTextW(box.hwnd(), text, 64);
    return text;
  }
  static bool dropped(const tk::ComboBox& box) {
    return SendMessageW(box.hwnd(), CB_GETDROPPEDSTATE, 0, 0) != 0;
  }

  // The rule row kept beside a reminder, or "-" when there is none.
  std::wstring ruleOf(long long pk) {
    store::Connection cn;
    cn.Open(sConnString);
    store::Recordset t;
    t.Open(L"select name from sqlite_master where name='reminder_repeat'", cn, store::adOpenStatic,
           store::adLockReadOnly);
    if (t.eof()) return L"-";
    store::Recordset r;
    r.Open(L"select rr_rule, rr_anchor from reminder_repeat where rr_rm_pk=?", cn, store::adOpenStatic,
           store::adLockReadOnly, store::adCmdUnspecified, {store::Value(pk)});
    return r.eof() ? L"-" : r.Fields(L"rr_rule").asText() + L" " + r.Fields(L"rr_anchor").asText();
  }
};

TEST_F(RepeatChoice, StartsAtDoesNotRepeatWithEveryChoiceInOrder) {
  openAddNew();
  ASSERT_EQ(f.cboRepeat.listCount(), static_cast<int>(kChoices.size()));
  for (int i = 0; i < f.cboRepeat.listCount(); ++i) EXPECT_EQ(f.cboRepeat.list(i), kChoices[i]) << i;
  EXPECT_EQ(shown(f.cboRepeat), L"Does not repeat");
  EXPECT_EQ(f.lblRepeat.caption(), L"Repeat");
}

TEST_F(RepeatChoice, RemindMeDailyAndEveryDayFollowEachOtherBothWays) {
  openAddNew();
  tabTo(L"chkDaily");
  pressKey(VK_SPACE);  // tick
  EXPECT_EQ(f.chkDaily.value(), 1);
  EXPECT_EQ(shown(f.cboRepeat), L"Every day");
  pressKey(VK_SPACE);  // untick from "Every day": back to once
  EXPECT_EQ(f.chkDaily.value(), 0);
  EXPECT_EQ(shown(f.cboRepeat), L"Does not repeat");

  pressKey(VK_TAB);
  ASSERT_EQ(focused(), L"cboRepeat");
  pressKey(VK_DOWN);  // "Every day" ticks the box
  EXPECT_EQ(shown(f.cboRepeat), L"Every day");
  EXPECT_EQ(f.chkDaily.value(), 1);
  pressKey(VK_DOWN);  // any other rule unticks it
  EXPECT_EQ(shown(f.cboRepeat), L"Every weekday");
  EXPECT_EQ(f.chkDaily.value(), 0);
  pressKey(VK_UP);
  EXPECT_EQ(f.chkDaily.value(), 1);

  // Unticking while another rule is chosen leaves that rule; ticking makes it daily.
  pressKey(VK_DOWN);
  pressKey(VK_DOWN);
  ASSERT_EQ(shown(f.cboRepeat), L"Every week");
  pressKey(VK_TAB, kShift);
  ASSERT_EQ(focused(), L"chkDaily");
  pressKey(VK_SPACE);
  EXPECT_EQ(shown(f.cboRepeat), L"Every day");
  pressKey(VK_SPACE);
  EXPECT_EQ(shown(f.cboRepeat), L"Does not repeat");

  // In the list that drops down: the choice made there ticks the box when the list closes.
  pressKey(VK_TAB);
  pressKey(VK_DOWN, kAlt);
  ASSERT_TRUE(dropped(f.cboRepeat)) << "Alt+Down did not drop the list";
  pressKey(VK_DOWN);
  pressKey(VK_RETURN);
  EXPECT_FALSE(dropped(f.cboRepeat));
  EXPECT_EQ(shown(f.cboRepeat), L"Every day");
  EXPECT_EQ(f.chkDaily.value(), 1);
}

// Each rule chosen from the keyboard (with the arrows on the closed box, or in the dropped
// list), saved with Enter on Save, and listed with its name in the daily column.
TEST_F(RepeatChoice, EachRuleChosenFromTheKeyboardIsSavedAndListed) {
  struct Case {
    int downs;
    bool inDroppedList;      // Alt+Down first and Enter after, else the arrows on the closed box
    const wchar_t* daily;    // rm_daily stored
    const wchar_t* rule;     // the rule row kept beside it
    const wchar_t* column;   // the list's daily column
    bool dated;              // the list shows its date (the next day it is due), not for daily
  } cases[] = {
      {0, false, L"0", L"-", L"", true},
      {1, true, L"1", L"-", L"Daily", false},
      {2, false, L"0", L"W 2024-03-18", L"Weekdays", true},
      {3, true, L"0", L"K 2024-03-18", L"Weekly", true},
      {4, false, L"0", L"M 2024-03-18", L"Monthly", true},
      {5, true, L"0", L"Y 2024-03-18", L"Yearly", true},
  };
  openAddNew();
  f.dtpReminderDate.setValue(LocalDateTime{{2024, 3, 18}, 0, 0, 0});  // a Monday
  for (const Case& c : cases) {
    tabTo(L"txtReminderText");
    nw::test::typeKeys(L"rule " + std::to_wstring(c.downs));
    tabTo(L"cboRepeat");
    pressKey(VK_HOME);
    if (c.inDroppedList) pressKey(VK_F4);
    if (c.inDroppedList) ASSERT_TRUE(dropped(f.cboRepeat)) << "F4 did not drop the list";
    for (int i = 0; i < c.downs; ++i) pressKey(VK_DOWN);
    if (c.inDroppedList) pressKey(VK_RETURN);
    ASSERT_FALSE(dropped(f.cboRepeat));
    ASSERT_EQ(shown(f.cboRepeat), kChoices[c.downs]);
    tabTo(L"cmdSave");
    pressKey(VK_RETURN);
    ASSERT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : std::string(boxes_[0].text.begin(), boxes_[0].text.end()));
    ASSERT_EQ(f.tbReminder.tab(), 0) << "not saved: " << c.downs;
    const long long pk = keys().back();
    EXPECT_EQ(row(pk).daily.asText(), c.daily) << c.downs;
    EXPECT_EQ(ruleOf(pk), c.rule) << c.downs;
    const int r = listRowOf(pk);
    ASSERT_NE(r, 0);
    EXPECT_EQ(f.lstReminders.itemText(r, 3), c.column) << c.downs;
    EXPECT_EQ(f.lstReminders.itemText(r, 1), c.dated ? systemLongDate({2024, 3, 18}, 1 /* a Monday */) : L"") << c.downs;
    pressKey(VK_TAB, kCtrl);  // back to Add New
    f.txtReminderText.setText(L"");
  }
}

TEST_F(RepeatChoice, AWeekdayReminderForASaturdayIsStoredForTheMonday) {
  openAddNew();
  f.dtpReminderDate.setValue(LocalDateTime{{2024, 3, 16}, 0, 0, 0});
  tabTo(L"txtReminderText");
  nw::test::typeKeys(L"standup");
  tabTo(L"cboRepeat");
  pressKey(VK_DOWN);
  pressKey(VK_DOWN);
  tabTo(L"cmdSave");
  pressKey(VK_RETURN);
  ASSERT_EQ(count(), 1);
  const long long pk = keys().back();
  EXPECT_EQ(row(pk).date.asText(), L"2024-03-18");
  EXPECT_EQ(ruleOf(pk), L"W 2024-03-16");
}

// The edit window shows the stored rule; the combo box is an edit field, greyed with the others
// in a disabled reminder until "Enable this Reminder" is ticked.
TEST_F(RepeatChoice, TheEditWindowShowsTheRuleAndItsModeTableGreysTheChoice) {
  openAddNew();
  f.dtpReminderDate.setValue(LocalDateTime{{2024, 3, 31}, 0, 0, 0});
  tabTo(L"txtReminderText");
  nw::test::typeKeys(L"rent");
  tabTo(L"cboRepeat");
  for (int i = 0; i < 4; ++i) pressKey(VK_DOWN);
  tabTo(L"cmdSave");
  pressKey(VK_RETURN);
  const long long pk = keys().back();
  ASSERT_EQ(ruleOf(pk), L"M 2024-03-31");
  // Moved on by the minute check to the end of April, as it is after a firing.
  execute(L"update reminder_master set rm_date='2024-04-30' where rm_pk=" + std::to_wstring(pk));
  f.getReminders();
  tabTo(L"lstReminders");
  pressKey(VK_HOME);

  std::wstring loaded;
  bool enabledActive = false, enabledTicked = true;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           loaded = shown(e.cboRepeat);
                           enabledActive = e.cboRepeat.enabled();
                           for (int i = 0; i < 8 && focused() != L"e.chkDisable"; ++i) pressKey(VK_TAB);
                           pressKey(VK_SPACE);  // "Disable this Reminder": the fields grey
                           enabledTicked = e.cboRepeat.enabled();
                           for (int i = 0; i < 8 && focused() != L"e.cmdSave"; ++i) pressKey(VK_TAB);
                           pressKey(VK_RETURN);
                         }));
  EXPECT_EQ(loaded, L"Every month");
  EXPECT_TRUE(enabledActive);
  EXPECT_FALSE(enabledTicked);
  // Saved as disabled with its rule and the date it was set from.
  EXPECT_EQ(row(pk).status.asText(), L"D");
  EXPECT_EQ(row(pk).date.asText(), L"2024-04-30");
  EXPECT_EQ(ruleOf(pk), L"M 2024-03-31");

  // Disabled: greyed until "Enable this Reminder" is ticked.
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  bool greyed = true, enabled = false;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           greyed = !e.cboRepeat.enabled();
                           pressKey(VK_SPACE);  // the focus is on the box, the only field
                           enabled = e.cboRepeat.enabled();
                           pressKey(VK_ESCAPE);
                         }));
  EXPECT_TRUE(greyed);
  EXPECT_TRUE(enabled);
}

TEST_F(RepeatChoice, InTheEditWindowTheChoiceComesAfterRemindMeDailyAndChangesTheRule) {
  const long long pk = insert({L"2024-03-20", L"0900", L"weekly soon", L"0", L"A"});
  openAddNew();
  pressKey(VK_TAB, kCtrl);
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  std::vector<std::wstring> round;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           for (int i = 0; i < 8 && focused() != L"e.chkDaily"; ++i) pressKey(VK_TAB);
                           round.push_back(focused());
                           pressKey(VK_TAB);
                           round.push_back(focused());
                           pressKey(VK_TAB);
                           round.push_back(focused());
                           pressKey(VK_TAB, kShift);
                           pressKey(VK_DOWN, kAlt);
                           for (int i = 0; i < 3; ++i) pressKey(VK_DOWN);  // "Every week"
                           pressKey(VK_RETURN);                            // closes the list only
                           round.push_back(e.isLoaded() ? L"open" : L"closed");
                           for (int i = 0; i < 8 && focused() != L"e.cmdSave"; ++i) pressKey(VK_TAB);
                           pressKey(VK_RETURN);
                         }));
  EXPECT_EQ(round, (std::vector<std::wstring>{L"e.chkDaily", L"e.cboRepeat", L"e.chkDisable", L"open"}));
  EXPECT_EQ(row(pk).date.asText(), L"2024-03-20");
  EXPECT_EQ(ruleOf(pk), L"K 2024-03-20");
  EXPECT_EQ(f.lstReminders.itemText(listRowOf(pk), 3), L"Weekly");
}

// Every key of a dialog with the focus on the choice, the list closed and dropped: nothing
// closes the window but Alt+F4 (and Escape in the edit window, its Cancel, when the list is
// closed); Enter and Escape on a dropped list close the list alone.
struct KeyCase {
  const char* name;
  bool dropFirst;
  UINT vk;
  unsigned modifiers;
  bool closesWindow;
  const wchar_t* focusAfter;  // in the Add New tab, or nullptr when the window closes
  int tabAfter;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class RepeatKeys : public RepeatChoice, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(RepeatKeys, OnTheAddNewTab) {
  const KeyCase& c = GetParam();
  openAddNew();
  tabTo(L"cboRepeat");
  pressKey(VK_DOWN);
  pressKey(VK_DOWN);  // "Every weekday"
  if (c.dropFirst) {
    pressKey(VK_DOWN, kAlt);
    ASSERT_TRUE(dropped(f.cboRepeat));
  }
  pressKey(c.vk, c.modifiers);
  nw::test::pumpFor(50);
  EXPECT_EQ(!f.isLoaded(), c.closesWindow);
  if (!f.isLoaded()) return;
  EXPECT_FALSE(dropped(f.cboRepeat)) << "the list stayed down";
  EXPECT_EQ(focused(), c.focusAfter);
  EXPECT_EQ(f.tbReminder.tab(), c.tabAfter);
  EXPECT_EQ(count(), 0) << "a key saved";
  // The choice is one of the list's, and the box follows it.
  const int at = f.cboRepeat.listIndex();
  ASSERT_GE(at, 0);
  EXPECT_EQ(f.chkDaily.value(), at == 1 ? 1 : 0);
}

const KeyCase kAddNewKeys[] = {
    {"closed_tab", false, VK_TAB, 0, false, L"cmdSave", 1},
    {"closed_shift_tab", false, VK_TAB, kShift, false, L"chkDaily", 1},
    {"closed_enter", false, VK_RETURN, 0, false, L"cboRepeat", 1},
    {"closed_escape", false, VK_ESCAPE, 0, false, L"cboRepeat", 1},
    {"closed_space", false, VK_SPACE, 0, false, L"cboRepeat", 1},
    {"closed_up", false, VK_UP, 0, false, L"cboRepeat", 1},
    {"closed_down", false, VK_DOWN, 0, false, L"cboRepeat", 1},
    {"closed_left", false, VK_LEFT, 0, false, L"cboRepeat", 1},
    {"closed_right", false, VK_RIGHT, 0, false, L"cboRepeat", 1},
    {"closed_ctrl_tab", false, VK_TAB, kCtrl, false, L"tbReminder", 0},
    {"closed_alt_f4", false, VK_F4, kAlt, true, nullptr, 0},
    {"open_tab", true, VK_TAB, 0, false, L"cmdSave", 1},
    {"open_shift_tab", true, VK_TAB, kShift, false, L"chkDaily", 1},
    {"open_enter", true, VK_RETURN, 0, false, L"cboRepeat", 1},
    {"open_escape", true, VK_ESCAPE, 0, false, L"cboRepeat", 1},
    {"open_alt_up", true, VK_UP, kAlt, false, L"cboRepeat", 1},
    {"open_f4", true, VK_F4, 0, false, L"cboRepeat", 1},
    {"open_ctrl_tab", true, VK_TAB, kCtrl, false, L"tbReminder", 0},
    {"open_alt_f4", true, VK_F4, kAlt, true, nullptr, 0},
};
INSTANTIATE_TEST_SUITE_P(Keys, RepeatKeys, ::testing::ValuesIn(kAddNewKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// The arrows and Space on a dropped list change only the choice in the list; Enter takes it.
TEST_F(RepeatChoice, ArrowsAndSpaceOnTheDroppedListMoveTheChoiceAndEnterTakesIt) {
  openAddNew();
  tabTo(L"cboRepeat");
  pressKey(VK_DOWN, kAlt);
  ASSERT_TRUE(dropped(f.cboRepeat));
  pressKey(VK_DOWN);
  pressKey(VK_DOWN);
  pressKey(VK_DOWN);
  pressKey(VK_UP);
  pressKey(VK_SPACE);
  EXPECT_TRUE(dropped(f.cboRepeat)) << "Space closed the list";
  pressKey(VK_RETURN);
  EXPECT_FALSE(dropped(f.cboRepeat));
  EXPECT_EQ(shown(f.cboRepeat), L"Every weekday");
  EXPECT_EQ(f.chkDaily.value(), 0);
  EXPECT_TRUE(f.isLoaded());
}

TEST_F(RepeatChoice, InTheEditWindowEscapeOnTheDroppedListClosesTheListAndOnTheClosedBoxCancels) {
  const long long pk = insert({L"2024-03-20", L"0900", L"as stored", L"0", L"A"});
  openAddNew();
  pressKey(VK_TAB, kCtrl);
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  bool openAfterListEscape = false, listUp = true, closedAfterEscape = false;
  bool openAfterEnter = false, openAfterSpace = false;
  std::wstring afterCtrlTab;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           for (int i = 0; i < 8 && focused() != L"e.cboRepeat"; ++i) pressKey(VK_TAB);
                           pressKey(VK_RETURN);  // closed: Enter does nothing here
                           openAfterEnter = e.isLoaded();
                           pressKey(VK_SPACE);
                           openAfterSpace = e.isLoaded();
                           pressKey(VK_TAB, kCtrl);  // no tabs here: on as Tab
                           afterCtrlTab = focused();
                           pressKey(VK_TAB, kShift);
                           pressKey(VK_DOWN, kAlt);
                           pressKey(VK_DOWN);
                           pressKey(VK_ESCAPE);
                           nw::test::pumpFor(50);
                           openAfterListEscape = e.isLoaded();
                           listUp = e.isLoaded() && dropped(e.cboRepeat);
                           pressKey(VK_ESCAPE);  // closed: the window's Cancel
                           nw::test::pumpFor(50);
                           closedAfterEscape = !e.isLoaded();
                         }));
  EXPECT_TRUE(openAfterEnter);
  EXPECT_TRUE(openAfterSpace);
  EXPECT_EQ(afterCtrlTab, L"e.chkDisable");
  EXPECT_TRUE(openAfterListEscape) << "Escape on the dropped list closed the window";
  EXPECT_FALSE(listUp);
  EXPECT_TRUE(closedAfterEscape);
  EXPECT_EQ(ruleOf(pk), L"-");
  EXPECT_EQ(row(pk).daily.asText(), L"0");
}

TEST_F(RepeatChoice, AltF4WithTheListDroppedClosesTheEditWindowAndWritesNothing) {
  const long long pk = insert({L"2024-03-20", L"0900", L"as stored", L"0", L"A"});
  openAddNew();
  pressKey(VK_TAB, kCtrl);
  tabTo(L"lstReminders");
  pressKey(VK_HOME);
  bool closed = false;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           for (int i = 0; i < 8 && focused() != L"e.cboRepeat"; ++i) pressKey(VK_TAB);
                           pressKey(VK_DOWN, kAlt);
                           pressKey(VK_DOWN);
                           pressKey(VK_F4, kAlt);
                           nw::test::pumpFor(50);
                           closed = !e.isLoaded();
                         }));
  EXPECT_TRUE(closed);
  EXPECT_EQ(ruleOf(pk), L"-");
  EXPECT_TRUE(f.isLoaded());
}

}  // namespace
}  // namespace nwtest
