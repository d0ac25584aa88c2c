// The manager window's list tab: what each stored row looks like, the order, the status line,
// Delete Checked, Refresh, Hide Me, Exit, and a database that fails.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "base/Text.h"
#include "base/Twips.h"
#include "store/General.h"
#include "tests/win32/manager/ManagerTest.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

using namespace nwtest;
using store::Value;

namespace {

constexpr COLORREF kRed = 0x000000FF;
auto& lst = frmReminders.lstReminders;

class ListTab : public ManagerTest {};

TEST_F(ListTab, EachKindOfRowShowsItsCellsAndStyle) {
  struct Case {
    const char* what;
    StoredRow stored;
    std::wstring text, date, time, daily;
    bool active;
  } cases[] = {
      {"active one-time", {L"2024-03-20", L"1730", L"Dentist appointment at the clinic", L"0", L"A"},
       L"Dentist appointment ...", L"Wednesday, March 20, 2024", L"05:30 PM", L"", true},
      {"active daily", {L"2024-03-19", L"0800", L"Pills", L"1", L"A"},
       L"Pills...", L"", L"08:00 AM", L"Daily", true},
      {"disabled one-time", {L"2024-03-18", L"1200", L"Old call", L"0", L"D"},
       L"Old call...", L"Monday, March 18, 2024", L"12:00 PM", L"", false},
      {"disabled daily", {L"2024-03-17", L"0000", L"Night", L"1", L"D"},
       L"Night...", L"", L"12:00 AM", L"Daily", false},
      {"lower-case status, odd daily", {L"2024-03-16", L"0905", L"odd", L"x", L"a"},
       L"odd...", L"Saturday, March 16, 2024", L"09:05 AM", L"", false},
  };
  for (const Case& c : cases) insert(c.stored);
  frmReminders.Show(0);
  ASSERT_EQ(lst.count(), static_cast<int>(std::size(cases)));
  // The dates above descend, so the list keeps the table's order.
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    const int r = i + 1;
    EXPECT_EQ(lst.itemText(r, 0), c.text) << c.what;
    EXPECT_EQ(lst.itemText(r, 1), c.date) << c.what;
    EXPECT_EQ(lst.itemText(r, 2), c.time) << c.what;
    EXPECT_EQ(lst.itemText(r, 3), c.daily) << c.what;
    EXPECT_EQ(lst.itemBold(r), c.active) << c.what;
    EXPECT_EQ(lst.itemForeColor(r) == kRed, !c.active) << c.what;
    EXPECT_FALSE(lst.checked(r)) << c.what;
  }
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 2 Active Reminders ");
  EXPECT_TRUE(boxes_.empty());
}

struct FindTip {
  HWND owner, tip = nullptr;
};
BOOL CALLBACK findTip(HWND h, LPARAM p) {
  auto* f = reinterpret_cast<FindTip*>(p);
  wchar_t cls[64] = {};
  GetClassNameW(h, cls, 64);
  if (std::wstring(cls) == TOOLTIPS_CLASSW && GetWindow(h, GW_OWNER) == f->owner) f->tip = h;
  return f->tip == nullptr;
}

// The hint of the list as the form's tooltip holds it for the list's window.
std::wstring listHint() {
  FindTip find{frmReminders.hwnd()};
  EnumThreadWindows(GetCurrentThreadId(), findTip, reinterpret_cast<LPARAM>(&find));
  if (!find.tip) return L"<no tooltip>";
  wchar_t text[256] = {};
  TTTOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = frmReminders.hwnd();
  ti.uId = reinterpret_cast<UINT_PTR>(lst.hwnd());
  ti.lpszText = text;
  SendMessageW(find.tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
  return text;
}

TEST_F(ListTab, ListKeepsItsHintAcrossFills) {
  for (int i = 0; i < 30; ++i) insert({L"2024-03-20", L"0900", L"r", L"0", L"A"});
  frmReminders.Show(0);
  const LONG_PTR proc = GetWindowLongPtrW(lst.hwnd(), GWLP_WNDPROC);
  EXPECT_EQ(listHint(), L"Double Click Item to see Description or Edit it.");
  frmReminders.cmdRefresh.click();
  EXPECT_EQ(listHint(), L"Double Click Item to see Description or Edit it.");
  // The list's window procedure is the same as before the refill: whatever watches it still does.
  EXPECT_EQ(GetWindowLongPtrW(lst.hwnd(), GWLP_WNDPROC), proc);
  EXPECT_EQ(lst.count(), 30);
}

TEST_F(ListTab, EmptyTableShowsNoRowsAndZeroActive) {
  frmReminders.Show(0);
  // The design gives the inside of the window: 10005 x 5865 twips, Hide Me and the status line
  // inside it.
  RECT client{};
  GetClientRect(frmReminders.hwnd(), &client);
  EXPECT_EQ(client.right, twipsToPixelsX(10005));
  EXPECT_EQ(client.bottom, twipsToPixelsY(5865));
  EXPECT_EQ(lst.count(), 0);
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 0 Active Reminders ");
  EXPECT_EQ(frmReminders.tbReminder.tab(), 0);
  // A double-click on the empty list opens nothing.
  lst.onDblClick();
  EXPECT_FALSE(frmReminderEdit.isLoaded());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ListTab, HostileRowsNeverStopTheFill) {
  insert({L"2024-03-20", Value(), Value(), Value(), Value()});
  insert({L"2024-03-19", L"ab", std::wstring(10000, L'z'), L"x", L"a"});
  insert({Value(), L"2575", L"no date", L"0", L"A"});
  insert({L"15.03.2024", L"0905", L"not a date", L"0", L"A"});
  frmReminders.Show(0);
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : toUtf8(boxes_[0].text));
  ASSERT_EQ(lst.count(), 4);
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 2 Active Reminders ");
  struct Expect {
    std::wstring text, date, time;
  };
  // As text "15.03.2024" sorts below "2024-..."; NULL sorts last.
  const Expect expected[] = {{L"...", L"Wednesday, March 20, 2024", L""},
                             {std::wstring(20, L'z') + L"...", L"Tuesday, March 19, 2024", L""},
                             {L"not a date...", L"", L"09:05 AM"},
                             {L"no date...", L"", L""}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lst.itemText(i + 1, 0), expected[i].text) << i;
    EXPECT_EQ(lst.itemText(i + 1, 1), expected[i].date) << i;
    EXPECT_EQ(lst.itemText(i + 1, 2), expected[i].time) << i;
  }
}

// A double-click below the rows selects none: as in any list, it opens nothing and says nothing.
TEST_F(ListTab, ADoubleClickBelowTheRowsOpensNothingAndSaysNothing) {
  insert({L"2030-01-01", L"0900", L"First", L"0", L"A"});
  insert({L"2030-01-02", L"0900", L"Second", L"0", L"A"});
  frmReminders.Show(0);
  ASSERT_EQ(lst.count(), 2);
  RECT r{};
  GetClientRect(lst.hwnd(), &r);
  const LPARAM below = MAKELPARAM(20, r.bottom - 8);
  PostMessageW(lst.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, below);
  PostMessageW(lst.hwnd(), WM_LBUTTONUP, 0, below);
  PostMessageW(lst.hwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, below);
  PostMessageW(lst.hwnd(), WM_LBUTTONUP, 0, below);
  nw::test::pumpPending();
  EXPECT_FALSE(frmReminderEdit.isLoaded());
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : toUtf8(boxes_[0].text));
}

TEST_F(ListTab, LatestDateFirstAndEveryRowPairedWithItsKey) {
  // 150 reminders, inserted in no particular date order.
  std::vector<long long> pks;
  for (int i = 0; i < 150; ++i) {
    const Date d = addDays(Date{2024, 1, 1}, (i * 37) % 150);
    pks.push_back(insert({formatIsoDate(d), L"0900", L"Reminder " + std::to_wstring(i), L"0", L"A"}));
  }
  frmReminders.Show(0);
  ASSERT_EQ(lst.count(), 150);
  ASSERT_GE(arrReminderPk.size(), 151u);
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 150 Active Reminders ");
  std::wstring previous;
  for (int r = 1; r <= 150; ++r) {
    const StoredRow stored = row(arrReminderPk[r]);
    // Slot i holds the key of list row i: the row shows that reminder's text.
    EXPECT_EQ(lst.itemText(r, 0), leftUnits(stored.text.asText(), 20) + L"...") << r;
    const std::wstring date = stored.date.asText();
    if (r > 1) {
      EXPECT_LE(date, previous) << r;
    }
    previous = date;
  }
}

TEST_F(ListTab, DeleteCheckedRemovesExactlyTheTickedRows) {
  std::vector<long long> pks;
  for (int i = 0; i < 6; ++i)
    pks.push_back(insert({formatIsoDate(addDays(kToday, 10 - i)), L"0900",
                          L"Reminder " + std::to_wstring(i), L"0", L"A"}));
  frmReminders.Show(0);
  ASSERT_EQ(lst.count(), 6);
  const long long second = arrReminderPk[2], fifth = arrReminderPk[5];
  lst.setChecked(2, true);
  lst.setChecked(5, true);
  frmReminders.tbReminder.setTab(1);
  frmReminders.cmdDelete.click();  // the recorder answers the question with Yes
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Delete 2 checked reminders?");
  std::vector<long long> expected;
  for (long long pk : pks)
    if (pk != second && pk != fifth) expected.push_back(pk);
  EXPECT_EQ(keys(), expected);
  EXPECT_EQ(lst.count(), 4);
  EXPECT_EQ(listRowOf(second), 0);
  EXPECT_EQ(listRowOf(fifth), 0);
  EXPECT_EQ(frmReminders.tbReminder.tab(), 0);
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 4 Active Reminders ");
}

TEST_F(ListTab, DeleteWithNothingTickedSaysSoDeletesNothingAndRefreshes) {
  insert({L"2024-03-20", L"0900", L"first", L"0", L"A"});
  frmReminders.Show(0);
  ASSERT_EQ(lst.count(), 1);
  // Stored behind the window's back: only a refill shows it.
  insert({L"2024-03-21", L"0900", L"second", L"0", L"D"});
  frmReminders.tbReminder.setTab(1);
  frmReminders.cmdDelete.click();
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(lst.count(), 2);
  EXPECT_EQ(lst.itemText(1, 0), L"second...");
  EXPECT_EQ(frmReminders.tbReminder.tab(), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"No reminder is checked. Tick the ones to delete, then press Delete Checked.");
  EXPECT_EQ(boxes_[0].flags, 0u);
  EXPECT_EQ(boxes_[0].title, L"Nudgewell");
}

TEST_F(ListTab, RefreshRefillsAndShowsTheListTab) {
  frmReminders.Show(0);
  insert({L"2024-03-20", L"0900", L"later", L"1", L"A"});
  frmReminders.tbReminder.setTab(1);
  frmReminders.cmdRefresh.click();
  EXPECT_EQ(lst.count(), 1);
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 1 Active Reminders ");
  EXPECT_EQ(frmReminders.tbReminder.tab(), 0);
}

TEST_F(ListTab, FailingDatabaseIsReportedAndTheListKeepsItsRows) {
  insert({L"2024-03-20", L"0900", L"kept", L"0", L"A"});
  frmReminders.Show(0);
  ASSERT_EQ(lst.count(), 1);
  sConnString = makeConnString(folder_ + L"\\missing");
  frmReminders.cmdRefresh.click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_FALSE(boxes_[0].text.empty());
  EXPECT_EQ(boxes_[0].flags, 0u);
  EXPECT_EQ(boxes_[0].title, L"Nudgewell");
  EXPECT_EQ(lst.count(), 1);
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 1 Active Reminders ");

  // A failing delete (asked, and answered Yes) reports once and leaves the list, ticks included.
  lst.setChecked(1, true);
  frmReminders.cmdDelete.click();
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[1].text, L"Delete 1 checked reminder?");
  EXPECT_EQ(boxes_[2].flags, 0u);
  EXPECT_EQ(lst.count(), 1);
  EXPECT_TRUE(lst.checked(1));
}

TEST_F(ListTab, HideMeUnloadsAndTheNextShowStartsAfresh) {
  insert({L"2024-03-20", L"0900", L"x", L"0", L"A"});
  frmReminders.Show(0);
  lst.setChecked(1, true);
  frmReminders.txtReminderText.setText(L"typed");
  frmReminders.cmdHide.click();
  EXPECT_FALSE(frmReminders.isLoaded());
  frmReminders.Show(0);
  EXPECT_FALSE(lst.checked(1));
  EXPECT_EQ(frmReminders.txtReminderText.text(), L"");
  EXPECT_EQ(frmReminders.dtpReminderDate.value().date, kToday);
  EXPECT_EQ(frmReminders.dtpReminderTime.hour(), 9);
  EXPECT_EQ(frmReminders.dtpReminderTime.minute(), 41);
}

TEST_F(ListTab, ExitAsksAndNoKeepsEverything) {
  frmReminders.Show(0);
  EXPECT_FALSE(frmReminders.cmdExit.visible());
  recorder_->answer(IDNO);
  frmReminders.cmdExit.click();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, L"Are you sure you want to exit this application?");
  EXPECT_EQ(boxes_[0].flags, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(boxes_[0].title, L"Nudgewell");
  EXPECT_TRUE(frmReminders.isLoaded());
}

TEST_F(ListTab, ExitYesEndsTheProgramAtOnce) {
  // tk::End ends the process; it runs in a death-test child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        recorder_->answer(IDYES);
        frmReminders.Show(0);
        frmReminders.cmdExit.click();
        std::exit(99);  // not reached when the program ended
      },
      // The program ends normally, with code 0: a crash is no exit.
      testing::ExitedWithCode(0), "");
}

}  // namespace

// A control's rectangle in the client area of the manager window.
RECT clientRectOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, frmReminders.hwnd(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}
bool hasHorizontalScrollBar(HWND list) { return (GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL) != 0; }

// Dragged larger, the list and the tabs take the room; the legend, the buttons under the list
// and the status line keep to the bottom, the buttons to the right; the columns then fit with
// room to spare, and at the designed size they fit without a horizontal scroll bar. Dragged
// smaller, it stops at the designed size.
TEST_F(ListTab, ALargerWindowGrowsTheListAndKeepsTheButtonsInTheCorner) {
  for (int i = 0; i < 40; ++i)  // more than the list shows: a vertical scroll bar
    insert({formatIsoDate(addDays(kToday, i)), L"0900", L"Row " + std::to_wstring(i), L"0", L"A"});
  frmReminders.Show(0);
  auto& f = frmReminders;
  EXPECT_FALSE(hasHorizontalScrollBar(lst.hwnd())) << "the columns do not fit at the designed size";
  RECT client;
  GetClientRect(f.hwnd(), &client);
  const struct {
    const char* name;
    HWND h;
    bool right, bottom, grows;
  } controls[] = {{"tbReminder", f.tbReminder.hwnd(), true, true, true},
                  {"lstReminders", lst.hwnd(), true, true, true},
                  {"cmdRefresh", f.cmdRefresh.hwnd(), true, true, false},
                  {"cmdDelete", f.cmdDelete.hwnd(), true, true, false},
                  {"cmdHide", f.cmdHide.hwnd(), true, true, false},
                  {"lblStatus", f.lblStatus.hwnd(), false, true, false},
                  {"Label6", f.Label6.hwnd(), false, true, false}};
  std::vector<RECT> before;
  for (const auto& c : controls) before.push_back(clientRectOf(c.h));

  const int dx = 240, dy = 180;
  RECT w;
  GetWindowRect(f.hwnd(), &w);
  SetWindowPos(f.hwnd(), nullptr, 0, 0, w.right - w.left + dx, w.bottom - w.top + dy, SWP_NOMOVE | SWP_NOZORDER);
  nw::test::pumpFor(50);
  RECT grown;
  GetClientRect(f.hwnd(), &grown);
  ASSERT_EQ(grown.right - client.right, dx);
  ASSERT_EQ(grown.bottom - client.bottom, dy);
  for (std::size_t i = 0; i < std::size(controls); ++i) {
    const auto& c = controls[i];
    const RECT now = clientRectOf(c.h), was = before[i];
    EXPECT_EQ(now.left, was.left + (c.right && !c.grows ? dx : 0)) << c.name;
    EXPECT_EQ(now.top, was.top + (c.bottom && !c.grows ? dy : 0)) << c.name;
    EXPECT_EQ(now.right - now.left, was.right - was.left + (c.grows ? dx : 0)) << c.name;
    EXPECT_EQ(now.bottom - now.top, was.bottom - was.top + (c.grows ? dy : 0)) << c.name;
  }
  // The pages take the tab control's new size, so nothing on them is cut off.
  RECT page, list;
  GetWindowRect(GetParent(lst.hwnd()), &page);
  GetWindowRect(lst.hwnd(), &list);
  EXPECT_GE(page.right, list.right) << "the page did not grow with the tab control";
  EXPECT_GE(page.bottom, list.bottom) << "the page did not grow with the tab control";
  EXPECT_FALSE(hasHorizontalScrollBar(lst.hwnd()));
  EXPECT_EQ(lst.count(), 40);

  // Dragged smaller than it was made, the border stops at the designed size.
  SetWindowPos(f.hwnd(), nullptr, 0, 0, 200, 150, SWP_NOMOVE | SWP_NOZORDER);
  nw::test::pumpFor(50);
  RECT outer;
  GetWindowRect(f.hwnd(), &outer);
  EXPECT_GE(outer.right - outer.left, twipsToPixelsX(10005) - 1) << "smaller than designed";
  EXPECT_GE(outer.bottom - outer.top, twipsToPixelsY(5865) - 1) << "smaller than designed";
}

namespace {

// The name of the control that has the focus, or of the one whose part has it (a picker's
// inner edit); "?" for anything else.
std::wstring nameOf(const std::vector<std::pair<HWND, std::wstring>>& named, HWND focus) {
  for (const auto& [h, n] : named)
    if (h == focus) return n;
  for (const auto& [h, n] : named)
    if (IsChild(h, focus) && GetParent(focus) == h) return n;
  return L"?";
}

// Where the focus goes, Tab after Tab, from `start`: the names of the controls reached.
std::vector<std::wstring> tabWalk(HWND form, const std::vector<std::pair<HWND, std::wstring>>& named,
                                  HWND start, int steps) {
  SetForegroundWindow(form);
  SetFocus(start);
  nw::test::pumpFor(50);
  std::vector<std::wstring> seen;
  for (int i = 0; i < steps; ++i) {
    nw::test::typeKeys(L"{TAB}");
    nw::test::pumpFor(20);
    const HWND focus = GetFocus();
    seen.push_back(nameOf(named, focus));
  }
  return seen;
}

class TabOrder : public ManagerTest {};

TEST_F(TabOrder, BothTabsGoRoundInTheDesignedOrder) {
  insert({L"2024-03-20", L"0900", L"r", L"0", L"A"});
  frmReminders.Show(0);
  auto& f = frmReminders;
  const std::vector<std::pair<HWND, std::wstring>> named = {
      {f.cmdRefresh.hwnd(), L"cmdRefresh"}, {f.cmdDelete.hwnd(), L"cmdDelete"},
      {f.dtpReminderDate.hwnd(), L"dtpReminderDate"}, {f.dtpReminderTime.hwnd(), L"dtpReminderTime"},
      {f.txtReminderText.hwnd(), L"txtReminderText"}, {f.chkDaily.hwnd(), L"chkDaily"},
      {f.cboRepeat.hwnd(), L"cboRepeat"}, {f.cmdSave.hwnd(), L"cmdSave"}, {f.cmdHide.hwnd(), L"cmdHide"},
      {f.tbReminder.hwnd(), L"tbReminder"}, {f.lstReminders.hwnd(), L"lstReminders"}};

  // The designed order, the tab strip included; the tab that is not in front is passed over.
  EXPECT_EQ(tabWalk(f.hwnd(), named, f.cmdRefresh.hwnd(), 5),
            (std::vector<std::wstring>{L"cmdDelete", L"cmdHide", L"tbReminder", L"lstReminders", L"cmdRefresh"}));
  f.tbReminder.setTab(1);
  EXPECT_EQ(tabWalk(f.hwnd(), named, f.dtpReminderDate.hwnd(), 8),
            (std::vector<std::wstring>{L"dtpReminderTime", L"txtReminderText", L"chkDaily", L"cboRepeat", L"cmdSave",
                                       L"cmdHide", L"tbReminder", L"dtpReminderDate"}));
}

}  // namespace
