// The today's reminders window over a real database file: what it lists, how, and what it does
// when the database cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RunError.h"
#include "base/Text.h"
#include "base/Twips.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "tests/win32/support/Win32Test.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"

namespace {

// A Friday, which is why the caption tests expect "Friday, March 15, 2024". The dates in the rows
// below are chosen around this day.
const Date kToday{2024, 3, 15};

// One reminder as it is stored: the date as ISO text, the time as four digits without a colon
// ("1305" is 01:05 PM), daily "1" or "0", and status "A" for active or "D" for disabled.
struct Row {
  const wchar_t* date;
  const wchar_t* time;
  std::wstring text;
  const wchar_t* daily;
  const wchar_t* status;
};

// One line of the list as the user sees it. The defaulted comparison lets EXPECT_EQ compare whole
// lists at once, and the stream operator makes a failure print readable text.
struct Listed {
  std::wstring text, time;
  bool bold;
  friend bool operator==(const Listed&, const Listed&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Listed& l) {
    return os << '{' << toUtf8(l.text) << " | " << toUtf8(l.time) << (l.bold ? " | bold}" : "}");
  }
};

// Gives each test a database file in a folder of its own and a clock that stands at 08:00 on
// kToday. The form itself is a global object that outlives the fixture, so every test has to leave
// it unloaded.
class TodayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    sConnString = makeConnString(folder_.path());
    store::createDatabase(store::dataSourceOf(sConnString));
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT leaves the window loaded, and the next test would start
    // with its old list. Some tests have already unloaded it, hence the check.
    if (frmDaywiesReminder.isLoaded()) frmDaywiesReminder.Unload();
  }

  void insert(const std::vector<Row>& rows) {
    store::Connection cn;
    cn.Open(sConnString);
    for (const Row& r : rows)
      cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
                 L"values (?, ?, ?, ?, ?)",
                 {r.date, r.time, r.text, r.daily, r.status});
    cn.Close();
  }

  std::vector<Listed> listed() const {
    std::vector<Listed> rows;
    const tk::ListView& list = frmDaywiesReminder.lstReminders;
    // The list counts its rows from 1 but its columns from 0: column 0 is the text, column 1 the
    // time.
    for (int i = 1; i <= list.count(); ++i)
      rows.push_back({list.itemText(i, 0), list.itemText(i, 1), list.itemBold(i)});
    return rows;
  }

  nw::test::TempFolder folder_;
  nw::test::TestClock clock_{LocalDateTime{kToday, 8, 0, 0}};
  nw::test::MsgBoxRecorder boxes;
};

// The expected texts show the rule: at most 25 characters are kept and "..." is added even to a
// short text, so "Call Alice" becomes "Call Alice...". The third case shows that a daily reminder
// is listed although its date is a week ahead, while a one-time reminder needs today's date and a
// disabled one is left out.
TEST_F(TodayWindow, ListsTodaysRemindersInTimeOrder) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    std::vector<Listed> expected;
  } cases[] = {
      {"texts of 10 and 40 characters",
       {{L"2024-03-15", L"1000", L"Call Alice", L"0", L"A"},
        {L"2024-03-15", L"1100", L"Pay the electricity bill before the 20th!", L"0", L"A"}},
       {{L"Call Alice...", L"10:00 AM", true}, {L"Pay the electricity bill ...", L"11:00 AM", true}}},
      {"13:05 stored first, 09:30 second",
       {{L"2024-03-15", L"1305", L"Lunch", L"0", L"A"}, {L"2024-03-15", L"0930", L"Standup", L"0", L"A"}},
       {{L"Standup...", L"09:30 AM", true}, {L"Lunch...", L"01:05 PM", true}}},
      {"tomorrow's one-time, next week's daily, today's disabled",
       {{L"2024-03-16", L"0900", L"Tomorrow", L"0", L"A"},
        {L"2024-03-22", L"0800", L"Vitamins", L"1", L"A"},
        {L"2024-03-15", L"0700", L"Seen already", L"0", L"D"}},
       {{L"Vitamins...", L"08:00 AM", true}}},
      {"nothing for today", {{L"2024-03-14", L"0900", L"Yesterday", L"0", L"A"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // All cases share the fixture's one database, so the rows of the case before have to go
      // first.
      store::Connection cn;
      cn.Open(sConnString);
      cn.Execute(L"delete from reminder_master");
      cn.Close();
    }
    insert(c.rows);
    frmDaywiesReminder.Load();  // the list is filled by the load, before any showing
    EXPECT_EQ(listed(), c.expected);
    EXPECT_EQ(frmDaywiesReminder.Label2.caption(), L"Friday, March 15, 2024");
    EXPECT_FALSE(frmDaywiesReminder.Label2.caption().empty());
    // The list is filled by Load, so the window must be unloaded for the next case to read its own
    // rows.
    frmDaywiesReminder.Unload();
  }
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(TodayWindow, LooksAsDesigned) {
  // Shown with 0 the window is not modal: the call returns and the test can inspect it.
  frmDaywiesReminder.Show(0);
  const HWND w = frmDaywiesReminder.hwnd();
  EXPECT_EQ(frmDaywiesReminder.caption(), L"Today's Reminders");
  EXPECT_EQ(frmDaywiesReminder.Label1.caption(), L"Reminders For");
  EXPECT_EQ(frmDaywiesReminder.Label3.caption(),
            L"Double Click Icon in right corner to Check / Add / Edit Reminders.");
  EXPECT_TRUE(IsWindowVisible(w));
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU) << "close box";
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_NE(reinterpret_cast<HICON>(SendMessageW(w, WM_GETICON, ICON_BIG, 0)), nullptr) << "notepad icon";
  EXPECT_NE(SendMessageW(frmDaywiesReminder.Image1.hwnd(), STM_GETICON, 0, 0), 0) << "rings";
  EXPECT_FALSE(IsWindowVisible(frmDaywiesReminder.Command1.hwnd()));
  // The hint, the rings and the whole list lie inside the client area, whatever the height of
  // the title bar.
  RECT client{};
  GetClientRect(w, &client);
  for (HWND part : {frmDaywiesReminder.Label3.hwnd(), frmDaywiesReminder.Image1.hwnd(),
                    frmDaywiesReminder.lstReminders.hwnd()}) {
    RECT r{};
    GetWindowRect(part, &r);
    // A null source window means screen coordinates. The count of 2 converts the rectangle as two
    // points, its top left and bottom right corners, into the client coordinates of the window.
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_LE(r.right, client.right);
    EXPECT_LE(r.bottom, client.bottom);
  }
  RECT outer{};
  GetWindowRect(w, &outer);
  // A twip is 1/1440 inch, so at 96 dpi 10095 twips are 673 pixels and 5145 are 343. The one pixel
  // less leaves room for rounding.
  EXPECT_GE(outer.right - outer.left, twipsToPixelsX(10095) - 1) << "never smaller than designed";
  EXPECT_GE(outer.bottom - outer.top, twipsToPixelsY(5145) - 1);
  EXPECT_EQ(frmDaywiesReminder.Command1.caption(), L"View All / Add / Edit");
}

TEST_F(TodayWindow, DatabaseFailureShowsOneBoxAndTheWindowStillOpens) {
  // With a row stored that would be listed today, the empty list checked below can only come from
  // the failed read.
  insert({{L"2024-03-15", L"0930", L"Standup", L"0", L"A"}});
  DeleteFileW(store::dataSourceOf(sConnString).c_str());
  std::wstring expected;
  // Opening the missing file here yields the very text the window has to show, so the test does
  // not depend on its wording. If the open succeeded, expected would stay empty and the ASSERT
  // below would stop the test.
  try {
    store::Connection cn;
    cn.Open(sConnString);
  } catch (const RunError& e) {
    expected = e.description;
  }
  ASSERT_FALSE(expected.empty());

  frmDaywiesReminder.Show(0);
  // An ASSERT, because the next lines index the first call and need it to exist.
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, expected);
  EXPECT_EQ(boxes.calls()[0].flags, 0u);
  EXPECT_EQ(boxes.calls()[0].title, L"Nudgewell");
  EXPECT_TRUE(frmDaywiesReminder.isVisible());
  EXPECT_EQ(frmDaywiesReminder.lstReminders.count(), 0);
  EXPECT_EQ(frmDaywiesReminder.Label2.caption(), L"Friday, March 15, 2024");
}

TEST_F(TodayWindow, AnUnreadableTimeEmptiesOnlyItsOwnCell) {
  insert({{L"2024-03-15", L"xx", L"Damaged", L"0", L"A"}, {L"2024-03-15", L"0930", L"Standup", L"0", L"A"}});
  frmDaywiesReminder.Load();
  // The damaged row is still listed and bold. It comes last because "xx" sorts after "0930" as
  // text, although it was stored first.
  const std::vector<Listed> expected = {{L"Standup...", L"09:30 AM", true}, {L"Damaged...", L"", true}};
  EXPECT_EQ(listed(), expected);
  EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(TodayWindow, KeysOfADialogWithACloseBoxOnly) {
  // The list takes the focus; Tab has nowhere else to go; Enter and Space change nothing;
  // Escape closes the window as its close box does.
  frmDaywiesReminder.Show(0);
  // Lets the messages queued by the show be handled before the focus is read.
  nw::test::pumpFor(50);
  EXPECT_EQ(GetFocus(), frmDaywiesReminder.lstReminders.hwnd());
  for (const UINT vk : {VK_TAB, VK_RETURN, VK_SPACE, VK_DOWN}) {
    nw::test::pressKey(vk);
    EXPECT_TRUE(frmDaywiesReminder.isLoaded()) << vk;
    EXPECT_EQ(GetFocus(), frmDaywiesReminder.lstReminders.hwnd()) << vk;
  }
  nw::test::pressKey(VK_ESCAPE);
  EXPECT_FALSE(frmDaywiesReminder.isLoaded());
}

TEST_F(TodayWindow, HiddenButtonShowsTheManagerModally) {
  frmDaywiesReminder.Show(0);
  // Both start as false, so the test also fails if the watchdog never gets to look.
  bool managerModal = false, todayDisabled = false;
  // Looks from inside the modal show, then closes the manager as its Hide button would.
  nw::test::Watchdog look(300, [&] {
    // Both states exist only while the manager is up, so they are noted here and judged after the
    // click has returned.
    managerModal = frmReminders.isShownModal() && frmReminders.isVisible();
    todayDisabled = !IsWindowEnabled(frmDaywiesReminder.hwnd());
    frmReminders.Unload();
  });
  // Returns only once the manager is closed, which the Unload in the watchdog brings about.
  frmDaywiesReminder.Command1.click();
  EXPECT_TRUE(look.fired());
  EXPECT_TRUE(managerModal);
  EXPECT_TRUE(todayDisabled) << "the today's window waits under the modal manager";
  EXPECT_FALSE(frmReminders.isLoaded());
  EXPECT_TRUE(frmDaywiesReminder.isLoaded());
  EXPECT_TRUE(IsWindowEnabled(frmDaywiesReminder.hwnd()));
}

}  // namespace
