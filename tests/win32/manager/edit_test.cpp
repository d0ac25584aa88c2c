// The edit window: its two modes, what a save writes, the checks, Cancel, the time picker's
// reading of stored times, the rows it refuses to open, and the timer around the update.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "base/Text.h"
#include "base/Twips.h"
#include "resident/frmStartup.h"
#include "store/General.h"
#include "tests/win32/manager/ManagerTest.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

using namespace nwtest;
using store::Value;

namespace {

// Opens the edit window from the manager's list and checks it from inside its own modal loop.
// prepare() stores a row and selects it; edit() or opens() then calls the list's double-click
// handler and has whileModal() run the test's lambda while the window is up. The lambda normally
// ends with Save or Cancel, which closes the window and lets the call return. After that the test
// reads the stored row, the list, the boxes and the timer.
auto& e = frmReminderEdit;

class EditWindow : public ManagerTest {
 protected:
  // Stores one reminder, shows the manager window and selects its row.
  long long prepare(const StoredRow& stored) {
    const long long pk = insert(stored);
    // A test may call prepare() several times. Once the manager window is loaded its list has to
    // be refilled, or the new row would be missing and listRowOf() would answer 0.
    if (frmReminders.isLoaded()) frmReminders.getReminders();
    else frmReminders.Show(0);
    const int r = listRowOf(pk);
    // An ASSERT cannot stand here, as it needs a function that returns void.
    EXPECT_NE(r, 0);
    frmReminders.lstReminders.select(r);
    return pk;
  }
  // Opens the edit window the way a double-click on the list does, runs `inside` in it. A test
  // whose checks sit in `inside` would pass if the window never opened, so that is a failure.
  void edit(const std::function<void()>& inside) {
    EXPECT_TRUE(opens(inside)) << "the edit window did not open";
  }
  // The same, answering whether the window opened.
  [[nodiscard]] bool opens(const std::function<void()>& inside) {
    // The handler is called directly, so neither the mouse position nor the double-click time
    // matters. The call comes back only when the edit window has closed or did not open.
    return whileModal([] { frmReminders.lstReminders.onDblClick(); }, inside);
  }
  static bool fieldsEnabled() {
    return e.dtpReminderDate.enabled() && e.dtpReminderTime.enabled() && e.txtReminderText.enabled() &&
           e.chkDaily.enabled();
  }
  // Not simply the opposite of fieldsEnabled(): when only some of the fields are switched, both
  // answer false. Checking the two together therefore catches a window left half enabled.
  static bool fieldsDisabled() {
    return !e.dtpReminderDate.enabled() && !e.dtpReminderTime.enabled() &&
           !e.txtReminderText.enabled() && !e.chkDaily.enabled();
  }
};

TEST_F(EditWindow, LoadsTheSelectedReminder) {
  const long long pk = prepare({L"2024-03-20", L"1730", L"Dentist at five thirty", L"1", L"A"});
  bool ran = false;
  edit([&] {
    ran = true;
    EXPECT_TRUE(e.isShownModal());
    EXPECT_EQ(e.caption(), L"Nudgewell");
    // The extra parentheses keep the macro from splitting the date at its commas.
    EXPECT_EQ(e.dtpReminderDate.value().date, (Date{2024, 3, 20}));
    EXPECT_EQ(e.dtpReminderTime.hour(), 17);
    EXPECT_EQ(e.dtpReminderTime.minute(), 30);
    EXPECT_EQ(e.txtReminderText.text(), L"Dentist at five thirty");
    EXPECT_EQ(e.chkDaily.value(), 1);
    EXPECT_EQ(e.chkDisable.value(), 0);
    // Not in the taskbar: an owned window without WS_EX_APPWINDOW.
    EXPECT_NE(GetWindow(e.hwnd(), GW_OWNER), nullptr);
    EXPECT_EQ(GetWindowLongW(e.hwnd(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
    // None of these style bits may be set: the window has a fixed size and no minimise or maximise
    // box.
    EXPECT_EQ(GetWindowLongW(e.hwnd(), GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    // Centred on the manager window, within a pixel of rounding.
    RECT mine{}, owner{};
    GetWindowRect(e.hwnd(), &mine);
    GetWindowRect(frmReminders.hwnd(), &owner);
    EXPECT_NEAR((mine.left + mine.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((mine.top + mine.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
    // The design gives the inside of the window: 6780 x 4005 twips.
    RECT client{};
    GetClientRect(e.hwnd(), &client);
    // A client rectangle starts at 0,0, so right and bottom are the width and height. At 96 dots
    // per inch a pixel is 15 twips, which makes 452 x 267 pixels.
    EXPECT_EQ(client.right, twipsToPixelsX(6780));
    EXPECT_EQ(client.bottom, twipsToPixelsY(4005));
    e.cmdCancel.click();
  });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(e.isLoaded());
  EXPECT_EQ(row(pk).text.asText(), L"Dentist at five thirty");
}

// The stored status picks the mode when the window loads, and the tick then asks for the opposite
// status. An active row is saved as A, or as D when ticked; a disabled row can be saved only when
// ticked, and then becomes A. A lower-case a opens in the active mode too.
TEST_F(EditWindow, ModeTableAndTheStatusEachSaveWrites) {
  struct Case {
    const char* what;
    const wchar_t* stored;
    const wchar_t* caption;
    bool tick;
    // The state after the tick and before the window closes.
    bool enabledAfter, saveVisibleAfter;
    const wchar_t* written;  // nullptr: cannot be saved
  } cases[] = {
      {"active, left", L"A", L"Disable this Reminder", false, true, true, L"A"},
      {"active, ticked", L"A", L"Disable this Reminder", true, false, true, L"D"},
      {"lower-case a counts as active", L"a", L"Disable this Reminder", true, false, true, L"D"},
      {"disabled, left", L"D", L"Enable this Reminder", false, false, false, nullptr},
      {"disabled, ticked", L"D", L"Enable this Reminder", true, true, true, L"A"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    const long long pk = prepare({L"2024-03-20", L"0900", L"status case", L"0", c.stored});
    edit([&] {
      EXPECT_EQ(e.chkDisable.caption(), c.caption) << c.what;
      // A COLORREF keeps red in its lowest byte, so this is pure red.
      EXPECT_EQ(e.chkDisable.foreColor(), 0x000000FFu) << c.what;
      const bool disabledMode = std::wstring(c.stored) == L"D";
      EXPECT_EQ(fieldsEnabled(), !disabledMode) << c.what;
      EXPECT_EQ(fieldsDisabled(), disabledMode) << c.what;
      EXPECT_EQ(e.cmdSave.visible(), !disabledMode) << c.what;
      // Ticking an active reminder greys the fields but leaves Save visible, because the save is
      // what writes the D. Ticking a disabled one frees the fields and brings Save out.
      if (c.tick) e.chkDisable.click();
      EXPECT_EQ(c.enabledAfter ? fieldsEnabled() : fieldsDisabled(), true) << c.what;
      EXPECT_EQ(e.cmdSave.visible(), c.saveVisibleAfter) << c.what;
      EXPECT_EQ(e.chkDisable.caption(), c.caption) << c.what;  // the caption never changes
      // A disabled reminder left unticked has no visible Save, so that case leaves by Cancel and
      // must keep its D.
      if (c.written) e.cmdSave.click();
      else e.cmdCancel.click();
    });
    EXPECT_TRUE(boxes_.empty()) << c.what;
    EXPECT_EQ(row(pk).status.asText(), c.written ? c.written : c.stored) << c.what;
  }
}

// The mode table ticks the box at most once per case; this covers the way back, where unticking
// must hide Save and disable the fields again.
TEST_F(EditWindow, DisabledModeTickAndUntickShowAndHideSave) {
  prepare({L"2024-03-20", L"0900", L"x", L"0", L"D"});
  edit([&] {
    EXPECT_FALSE(e.cmdSave.visible());
    e.chkDisable.click();
    EXPECT_TRUE(e.cmdSave.visible());
    EXPECT_TRUE(fieldsEnabled());
    e.chkDisable.click();
    EXPECT_FALSE(e.cmdSave.visible());
    EXPECT_TRUE(fieldsDisabled());
    e.cmdCancel.click();
  });
}

TEST_F(EditWindow, SaveWritesEveryFieldUntrimmedAndRefillsTheList) {
  const long long pk = prepare({L"2024-03-20", L"0900", L"before", L"0", L"A"});
  // Moves the manager off its list, so that finding tab 0 at the end proves that the save switched
  // back.
  frmReminders.tbReminder.setTab(1);
  // Unlike the Add New tab, this window stores the spaces at both ends. The quotes and the SQL in
  // the middle must come back as plain text, and the last character takes two UTF-16 units.
  const std::wstring text = L"  O'Brien's \"x\"'); drop table reminder_master; -- \u4E2D\U0001F600  ";
  edit([&] {
    e.dtpReminderDate.setValue(LocalDateTime{Date{2024, 4, 1}, 0, 0, 0});
    e.dtpReminderTime.setValue(LocalDateTime{Date{2000, 1, 1}, 13, 5, 0});
    e.txtReminderText.setText(text);
    e.chkDaily.setValue(1);
    e.cmdSave.click();
  });
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : toUtf8(boxes_[0].text));
  EXPECT_FALSE(e.isLoaded());
  const StoredRow r = row(pk);
  EXPECT_EQ(r.date.asText(), L"2024-04-01");
  EXPECT_EQ(r.time.asText(), L"1305");
  EXPECT_EQ(r.text.asText(), text);
  EXPECT_EQ(r.daily.asText(), L"1");
  EXPECT_EQ(r.status.asText(), L"A");
  EXPECT_EQ(frmReminders.tbReminder.tab(), 0);
  const int listed = listRowOf(pk);
  ASSERT_NE(listed, 0);
  // The list cuts the text after 20 units and adds three dots. The two leading spaces count, so
  // here the cut falls just after the d of "drop".
  EXPECT_EQ(frmReminders.lstReminders.itemText(listed, 0), leftUnits(text, 20) + L"...");
  EXPECT_EQ(frmReminders.lstReminders.itemText(listed, 3), L"Daily");
  // The test never starts the timer itself; the save leaves it running.
  EXPECT_TRUE(frmStartup.tmrMain.enabled());
}

// The same limits as on the Add New tab: the first case breaks both the date and the text rule but
// gets only the date message, and 250 characters pass where 251 are refused.
TEST_F(EditWindow, ChecksRefuseAndTheWindowStaysOpen) {
  struct Case {
    const char* what;
    Date date;
    std::wstring text;
    const wchar_t* message;  // nullptr: saved
  } cases[] = {
      {"past date first", addDays(kToday, -1), L"", L"Please choose Reminder Date equals to or more than the Current Date "},
      {"spaces only", kToday, L"   ", L"Please enter Reminder Text."},
      {"251 characters", kToday, std::wstring(251, L'q'), L"Reminder can have maximum of 250 characters."},
      {"250 characters", kToday, std::wstring(250, L'q'), nullptr},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    // The stored row is itself valid, with a date after the fixed today, so only the values set
    // below can cause a refusal.
    const long long pk = prepare({L"2024-03-20", L"1000", L"unchanged", L"0", L"A"});
    bool stayedOpen = false;
    edit([&] {
      e.dtpReminderDate.setValue(LocalDateTime{c.date, 0, 0, 0});
      e.txtReminderText.setText(c.text);
      e.cmdSave.click();
      // Save closes the window when it succeeds, so the fields are read and Cancel is clicked only
      // if it is still loaded.
      stayedOpen = e.isLoaded();
      if (stayedOpen) {
        EXPECT_EQ(e.txtReminderText.text(), c.text) << c.what;
        e.cmdCancel.click();
      }
    });
    if (c.message) {
      ASSERT_EQ(boxes_.size(), 1u) << c.what;
      EXPECT_EQ(boxes_[0].text, c.message) << c.what;
      EXPECT_EQ(boxes_[0].flags, 0u) << c.what;
      EXPECT_EQ(boxes_[0].title, L"Nudgewell") << c.what;
      EXPECT_TRUE(stayedOpen) << c.what;
      EXPECT_EQ(row(pk).text.asText(), L"unchanged") << c.what;
    } else {
      EXPECT_TRUE(boxes_.empty()) << c.what;
      EXPECT_FALSE(stayedOpen) << c.what;
      EXPECT_EQ(row(pk).text.asText(), c.text) << c.what;
    }
  }
}

TEST_F(EditWindow, CancelChangesNothing) {
  const long long pk = prepare({L"2024-03-20", L"0900", L"keep me", L"0", L"A"});
  // Stored behind the window's back: a refill would show it.
  insert({L"2024-03-25", L"0900", L"unseen", L"0", L"A"});
  // Counts 1, as the list was filled before the second row went in. Had Cancel refilled it, the
  // count would be 2.
  const int rowsBefore = frmReminders.lstReminders.count();
  edit([&] {
    e.txtReminderText.setText(L"changed");
    e.chkDisable.click();
    e.chkDaily.setValue(1);
    e.cmdCancel.click();
  });
  const StoredRow r = row(pk);
  EXPECT_EQ(r.text.asText(), L"keep me");
  EXPECT_EQ(r.status.asText(), L"A");
  EXPECT_EQ(r.daily.asText(), L"0");
  EXPECT_EQ(frmReminders.lstReminders.count(), rowsBefore);
  // The timer was not running before, and a Cancel must not start it as a save does.
  EXPECT_FALSE(frmStartup.tmrMain.enabled());
}

// Checks both the value behind the picker and the text it displays: 1305 gives hour 13 and minute
// 5 but reads 01:05 PM. 2575 is four digits yet no time of day, so it falls back to midnight just
// as 9x does.
TEST_F(EditWindow, TimePickerShowsStoredTimesOnTheTwelveHourClock) {
  struct Case {
    const wchar_t* stored;
    int hour, minute;
    const wchar_t* shown;
  } cases[] = {
      {L"1200", 12, 0, L"12:00 PM"},
      {L"0000", 0, 0, L"12:00 AM"},
      {L"1305", 13, 5, L"01:05 PM"},
      {L"2359", 23, 59, L"11:59 PM"},
      // Unreadable times open at midnight rather than not at all.
      {L"9x", 0, 0, L"12:00 AM"},
      {L"2575", 0, 0, L"12:00 AM"},
  };
  for (const Case& c : cases) {
    prepare({L"2024-03-20", c.stored, L"time case", L"0", L"A"});
    edit([&] {
      EXPECT_EQ(e.dtpReminderTime.hour(), c.hour) << toUtf8(std::wstring(c.stored));
      EXPECT_EQ(e.dtpReminderTime.minute(), c.minute) << toUtf8(std::wstring(c.stored));
      wchar_t text[64] = {};
      GetWindowTextW(e.dtpReminderTime.hwnd(), text, 64);
      EXPECT_EQ(std::wstring(text), c.shown) << toUtf8(std::wstring(c.stored));
      e.cmdCancel.click();
    });
  }
}

// Every time of day reads the same in the list and in the edit window's picker (12 after noon
// and after midnight, never 00), and a save that changes nothing keeps the stored digits.
TEST_F(EditWindow, ListAndPickerShowTheSameTimeAndASaveKeepsTheStoredDigits) {
  // 0005 and 1205 show the same digits and differ only in AM and PM, so a save that lost the half
  // of the day would turn one into the other.
  struct Case {
    const wchar_t* stored;
    const wchar_t* shown;
  } cases[] = {{L"0000", L"12:00 AM"}, {L"0005", L"12:05 AM"}, {L"1159", L"11:59 AM"}, {L"1200", L"12:00 PM"},
               {L"1205", L"12:05 PM"}, {L"1230", L"12:30 PM"}, {L"2359", L"11:59 PM"}};
  for (const Case& c : cases) {
    const std::string what = toUtf8(std::wstring(c.stored));
    // The date lies after the fixed today; an earlier one would be refused by the date check and
    // the save below would never write.
    const long long pk = prepare({L"2024-03-20", c.stored, L"time case", L"0", L"A"});
    const int r = listRowOf(pk);
    ASSERT_NE(r, 0) << what;
    EXPECT_EQ(frmReminders.lstReminders.itemText(r, 2), c.shown) << what;
    edit([&] {
      wchar_t text[64] = {};
      GetWindowTextW(e.dtpReminderTime.hwnd(), text, 64);
      EXPECT_EQ(std::wstring(text), c.shown) << what;
      e.cmdSave.click();
    });
    EXPECT_EQ(row(pk).time.asText(), c.stored) << what;
    // Empties the table so that the next case starts with a single row in the list.
    execute(L"delete from reminder_master");
  }
}

TEST_F(EditWindow, HostileRowOpensWithWhatCanBeRead) {
  // Each field falls back on its own: the date to today, the text to empty, the daily value x to
  // unticked and the status to the active mode. prepare() also requires the list to show such a
  // row, since it looks it up by key.
  prepare({Value(), Value(), Value(), L"x", Value()});
  edit([&] {
    EXPECT_EQ(e.dtpReminderDate.value().date, kToday);
    EXPECT_EQ(e.txtReminderText.text(), L"");
    EXPECT_EQ(e.chkDaily.value(), 0);
    EXPECT_EQ(e.chkDisable.caption(), L"Disable this Reminder");
    e.cmdCancel.click();
  });
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(EditWindow, RefusesToOpenWhenTheRowCannotBeRead) {
  struct Case {
    const char* what;
    // Runs after prepare(), so the list still shows a selected row that can no longer be read when
    // the window tries to load it.
    std::function<void(long long)> breakIt;
    std::wstring message;  // empty: any description
  } cases[] = {
      {"the row has gone",
       [this](long long pk) {
         execute(L"delete from reminder_master where rm_pk=" + std::to_wstring(pk));
       },
       L"The reminder could not be found; it may have been deleted."},
      {"the database fails",
       [this](long long) { sConnString = makeConnString(folder_ + L"\\gone"); }, L""},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    // A case may have pointed the program at a folder that does not exist. This has to be undone
    // before prepare(), which makes the manager read its list again.
    sConnString = makeConnString(folder_);
    const long long pk = prepare({L"2024-03-20", L"0900", L"x", L"0", L"A"});
    c.breakIt(pk);
    // The lambda does nothing, because the window is expected not to open. If it did, whileModal()
    // would unload it and answer true, and the check would fail.
    EXPECT_FALSE(opens([] {})) << c.what;
    EXPECT_FALSE(e.isLoaded()) << c.what;
    ASSERT_EQ(boxes_.size(), 1u) << c.what;
    EXPECT_FALSE(boxes_[0].text.empty()) << c.what;
    // For the failing database the wording is left open; it is enough that the box is not empty.
    if (!c.message.empty()) {
      EXPECT_EQ(boxes_[0].text, c.message) << c.what;
    }
    EXPECT_EQ(boxes_[0].flags, 0u) << c.what;
    EXPECT_EQ(boxes_[0].title, L"Nudgewell") << c.what;
  }
  // With no row selected (as after a click below the rows) a double-click opens nothing and
  // says nothing, as in any list.
  boxes_.clear();
  sConnString = makeConnString(folder_);
  prepare({L"2024-03-20", L"0900", L"x", L"0", L"A"});
  // Index -1 addresses all the rows. prepare() has just selected one, so the selection and the
  // focus must be cleared to get a list with nothing chosen.
  ListView_SetItemState(frmReminders.lstReminders.hwnd(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_FALSE(opens([] {}));
  EXPECT_FALSE(e.isLoaded());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(EditWindow, FailedUpdateShowsItsErrorWithTheTimerOffThenSwitchesItOn) {
  const long long pk = prepare({L"2024-03-20", L"0900", L"as stored", L"0", L"A"});
  // The trigger fires on updates only, so the row stored above stays readable and the window opens
  // as usual; the failure comes with the save.
  execute(L"create trigger refuse before update on reminder_master "
          L"begin select raise(abort, 'the disk said no'); end");
  bool stayedOpen = false;
  edit([&] {
    e.txtReminderText.setText(L"new text");
    e.cmdSave.click();
    // Read straight after the save, since the Cancel that follows closes the window in any case. A
    // failed save must keep it open with the user's text.
    stayedOpen = e.isLoaded();
    e.cmdCancel.click();
  });
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text.find(L"disk said no"), std::wstring::npos) << toUtf8(boxes_[0].text);
  EXPECT_FALSE(boxes_[0].timerOn);
  EXPECT_TRUE(frmStartup.tmrMain.enabled());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(row(pk).text.asText(), L"as stored");
}

TEST_F(EditWindow, TypedApostropheBecomesBackquoteAndEnterStaysInTheBox) {
  prepare({L"2024-03-20", L"0900", L"", L"0", L"A"});
  edit([&] {
    SetForegroundWindow(e.hwnd());
    e.txtReminderText.setText(L"");
    typeInto(e.txtReminderText.hwnd(), L"don't{ENTER}");
    EXPECT_EQ(e.txtReminderText.text(), L"don`t\r\n");
    // If Enter had pressed a button or moved the focus, that would show once the waiting messages
    // are handled.
    nw::test::pumpFor(100);
    EXPECT_EQ(GetFocus(), e.txtReminderText.hwnd());
    e.cmdCancel.click();
  });
}

}  // namespace

namespace {

TEST_F(EditWindow, TabGoesThroughTheFieldsThenTheButtons) {
  prepare({L"2024-03-20", L"0900", L"x", L"0", L"A"});
  std::vector<std::wstring> seen;
  edit([&] {
    // Pairs each window handle with a name, so that a wrong order can be read in the failure
    // message.
    const std::vector<std::pair<HWND, std::wstring>> named = {
        {e.dtpReminderDate.hwnd(), L"dtpReminderDate"}, {e.dtpReminderTime.hwnd(), L"dtpReminderTime"},
        {e.txtReminderText.hwnd(), L"txtReminderText"}, {e.chkDaily.hwnd(), L"chkDaily"},
        {e.cboRepeat.hwnd(), L"cboRepeat"}, {e.chkDisable.hwnd(), L"chkDisable"}, {e.cmdSave.hwnd(), L"cmdSave"},
        {e.cmdCancel.hwnd(), L"cmdCancel"}};
    SetForegroundWindow(e.hwnd());
    SetFocus(e.dtpReminderDate.hwnd());
    nw::test::pumpFor(50);
    // Eight steps go once round the eight controls. The focus starts on the date picker, so the
    // last step must bring it back there.
    for (int i = 0; i < 8; ++i) {
      nw::test::typeKeys(L"{TAB}");
      nw::test::pumpFor(20);
      std::wstring name = L"?";
      // The focus can sit in a child window, as with the edit field inside a combo box, so the
      // parent is compared too. A focus that matches nothing stays "?" and fails the comparison at
      // the end.
      for (const auto& [h, n] : named)
        if (h == GetFocus() || GetParent(GetFocus()) == h) name = n;
      seen.push_back(name);
    }
    e.cmdCancel.click();
  });
  EXPECT_EQ(seen, (std::vector<std::wstring>{L"dtpReminderTime", L"txtReminderText", L"chkDaily", L"cboRepeat",
                                             L"chkDisable", L"cmdSave", L"cmdCancel", L"dtpReminderDate"}));
}

}  // namespace
