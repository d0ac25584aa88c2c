// The reminder's fields are one set of controls that the "Add New" tab and the edit window both
// hold: the same keys pressed in either window go the same way through them, and while the edit
// window is open over the manager, each window's fields answer for themselves alone. Every key
// is pressed on whatever has the focus and goes through the window's own message loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/win32/manager/ManagerTest.h"
#include "windows/manager/ReminderFields.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

namespace nwtest {
namespace {

using nw::manager::ReminderFields;
using nw::test::kCtrl;
using nw::test::pressKey;
using Names = std::vector<std::wstring>;

// The name of the field that has the focus (or whose part has it, as a picker's inner edit
// does), "chkDisable" for the edit window's disable box, "?" for anything else.
std::wstring focusedField(ReminderFields& f) {
  const std::vector<std::pair<HWND, std::wstring>> named = {
      {f.dtpReminderDate.hwnd(), L"dtpReminderDate"},
      {f.dtpReminderTime.hwnd(), L"dtpReminderTime"},
      {f.txtReminderText.hwnd(), L"txtReminderText"},
      {f.chkDaily.hwnd(), L"chkDaily"},
      {f.cboRepeat.hwnd(), L"cboRepeat"},
      {f.cmdSave.hwnd(), L"cmdSave"},
      {frmReminderEdit.isLoaded() ? frmReminderEdit.chkDisable.hwnd() : nullptr, L"chkDisable"}};
  const HWND focus = GetFocus();
  for (const auto& [h, n] : named)
    if (h && focus && (h == focus || GetParent(focus) == h)) return n;
  return L"?";
}

// What the fields showed at each step of the same keys, starting with the focus on the date.
struct Walk {
  Names round;                  // the focus after each Tab, from the date to Save Reminder
  std::wstring focusAfterEnter; // Enter typed in the message
  std::wstring text;
  int dailyTicked = -1;         // Space on Remind Me Daily
  std::wstring repeatTicked;
  std::wstring repeatDown;      // Down on the Repeat choice
  int dailyDown = -1;
  std::wstring repeatUp;        // and Up again
  int dailyUp = -1;
};

Walk walkThrough(ReminderFields& f) {
  Walk w;
  const auto tab = [&] {
    pressKey(VK_TAB);
    w.round.push_back(focusedField(f));
  };
  w.round.push_back(focusedField(f));
  tab();
  tab();
  pressKey(VK_END);
  nw::test::typeKeys(L"it's{ENTER}due");
  nw::test::pumpFor(50);
  w.focusAfterEnter = focusedField(f);
  w.text = f.txtReminderText.text();
  tab();
  pressKey(VK_SPACE);
  w.dailyTicked = f.chkDaily.value();
  w.repeatTicked = f.cboRepeat.text();
  tab();
  pressKey(VK_DOWN);
  w.repeatDown = f.cboRepeat.text();
  w.dailyDown = f.chkDaily.value();
  pressKey(VK_UP);
  w.repeatUp = f.cboRepeat.text();
  w.dailyUp = f.chkDaily.value();
  for (int i = 0; i < 3 && focusedField(f) != L"cmdSave"; ++i) tab();
  return w;
}

struct Case {
  const char* name;
  bool edit;               // the edit window over the manager, else the manager's "Add New" tab
  const wchar_t* before;   // the message the box holds when the window opens
  Names round;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReminderFieldsKeys : public ManagerTest, public ::testing::WithParamInterface<Case> {
 protected:
  void openManager() {
    frmReminders.Show(0);
    nw::test::pumpFor(50);
  }
  // From wherever the manager's focus is, Tab to the control.
  void managerTabTo(HWND control) {
    for (int i = 0; i < 12 && GetFocus() != control && GetParent(GetFocus()) != control; ++i) pressKey(VK_TAB);
    ASSERT_TRUE(GetFocus() == control || GetParent(GetFocus()) == control) << "Tab never reached it";
  }
};

TEST_P(ReminderFieldsKeys, TheSameKeysGoTheSameWayAndTheSaveStoresWhatTheyLeft) {
  const Case& c = GetParam();
  const long long pk = c.edit ? insert({L"2024-03-20", L"0915", c.before, L"0", L"A"}) : 0;
  openManager();
  Walk w;
  bool saveFocused = false;
  if (c.edit) {
    managerTabTo(frmReminders.lstReminders.hwnd());
    pressKey(VK_HOME);
    ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                           [&] {
                             w = walkThrough(frmReminderEdit.fields);
                             saveFocused = GetFocus() == frmReminderEdit.cmdSave.hwnd();
                             if (saveFocused) pressKey(VK_RETURN);
                           }));
    EXPECT_FALSE(frmReminderEdit.isLoaded()) << "the save left the window open";
  } else {
    pressKey(VK_TAB, kCtrl);
    ASSERT_EQ(frmReminders.tbReminder.tab(), 1);
    managerTabTo(frmReminders.dtpReminderDate.hwnd());
    w = walkThrough(frmReminders.fields);
    saveFocused = GetFocus() == frmReminders.cmdSave.hwnd();
    if (saveFocused) pressKey(VK_RETURN);
  }

  const std::wstring typed = std::wstring(c.before) + L"it`s\r\ndue";
  EXPECT_EQ(w.round, c.round);
  EXPECT_EQ(w.focusAfterEnter, L"txtReminderText") << "Enter took the focus out of the message";
  EXPECT_EQ(w.text, typed);
  EXPECT_EQ(w.dailyTicked, 1);
  EXPECT_EQ(w.repeatTicked, L"Every day");
  EXPECT_EQ(w.repeatDown, L"Every weekday");
  EXPECT_EQ(w.dailyDown, 0);
  EXPECT_EQ(w.repeatUp, L"Every day");
  EXPECT_EQ(w.dailyUp, 1);

  ASSERT_TRUE(saveFocused) << "Tab never reached Save Reminder";
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : std::string(boxes_[0].text.begin(), boxes_[0].text.end()));
  const std::vector<long long> stored = keys();
  ASSERT_EQ(stored.size(), 1u) << "the save wrote no row or one too many";
  if (c.edit) {
    EXPECT_EQ(stored[0], pk);
  }
  EXPECT_EQ(row(stored[0]).text.asText(), c.edit ? typed : L"it`s\r\ndue");  // the add tab trims
  EXPECT_EQ(row(stored[0]).daily.asText(), L"1");
  EXPECT_EQ(row(stored[0]).status.asText(), L"A");
}

const Case kCases[] = {
    {"add_new_tab", false, L"",
     {L"dtpReminderDate", L"dtpReminderTime", L"txtReminderText", L"chkDaily", L"cboRepeat", L"cmdSave"}},
    {"edit_window", true, L"note ",
     {L"dtpReminderDate", L"dtpReminderTime", L"txtReminderText", L"chkDaily", L"cboRepeat", L"chkDisable",
      L"cmdSave"}},
};
INSTANTIATE_TEST_SUITE_P(Windows, ReminderFieldsKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The edit window opens over a manager whose "Add New" fields the user has half filled: what the
// keys do in the edit window's fields stays there, and the manager's keep what the user left.
TEST_F(ReminderFieldsKeys, EachWindowsFieldsAnswerForThemselvesWhileBothAreOpen) {
  insert({L"2024-03-20", L"0915", L"call mum", L"0", L"A"});
  openManager();
  pressKey(VK_TAB, kCtrl);
  ASSERT_EQ(frmReminders.tbReminder.tab(), 1);
  managerTabTo(frmReminders.txtReminderText.hwnd());
  nw::test::typeKeys(L"half");
  managerTabTo(frmReminders.chkDaily.hwnd());
  pressKey(VK_SPACE);
  ASSERT_EQ(frmReminders.cboRepeat.text(), L"Every day");
  pressKey(VK_TAB, kCtrl);
  ASSERT_EQ(frmReminders.tbReminder.tab(), 0);
  managerTabTo(frmReminders.lstReminders.hwnd());
  pressKey(VK_HOME);

  struct Seen {
    int daily = -1;
    std::wstring repeat, text;
  };
  Seen editTicked, editUnticked, managerMeanwhile;
  ASSERT_TRUE(whileModal([] { pressKey(VK_RETURN); },
                         [&] {
                           ReminderFields& e = frmReminderEdit.fields;
                           for (int i = 0; i < 3; ++i) pressKey(VK_TAB);  // Remind Me Daily
                           pressKey(VK_SPACE);
                           editTicked = {e.chkDaily.value(), e.cboRepeat.text(), e.txtReminderText.text()};
                           pressKey(VK_SPACE);
                           pressKey(VK_TAB);  // the Repeat choice
                           pressKey(VK_DOWN);
                           pressKey(VK_DOWN);
                           editUnticked = {e.chkDaily.value(), e.cboRepeat.text(), e.txtReminderText.text()};
                           const ReminderFields& m = frmReminders.fields;
                           managerMeanwhile = {m.chkDaily.value(), m.cboRepeat.text(), m.txtReminderText.text()};
                         }));
  EXPECT_EQ(editTicked.daily, 1);
  EXPECT_EQ(editTicked.repeat, L"Every day");
  EXPECT_EQ(editTicked.text, L"call mum");
  EXPECT_EQ(editUnticked.daily, 0);
  EXPECT_EQ(editUnticked.repeat, L"Every weekday");
  EXPECT_EQ(managerMeanwhile.daily, 1) << "the edit window's keys unticked the manager's Remind Me Daily";
  EXPECT_EQ(managerMeanwhile.repeat, L"Every day");
  EXPECT_EQ(managerMeanwhile.text, L"half");
  EXPECT_EQ(frmReminders.cboRepeat.text(), L"Every day");
  EXPECT_EQ(frmReminders.txtReminderText.text(), L"half");
}

}  // namespace
}  // namespace nwtest
