// Times on the clock of the regional settings the program runs under: the build runs this
// program twice, under a locale with a 24-hour clock and under one with a 12-hour clock, and
// tells it which to expect (NW_EXPECT_CLOCK, "24" or "12"). The manager's list, the Add New
// tab's and the edit window's time pickers, the today's window, the alert's lines and the
// tooltip all show the same stored times on that clock; the stored four digits stay.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/HourClock.h"
#include "resident/core/AlertText.h"
#include "resident/core/MinuteTracker.h"
#include "resident/core/NextReminder.h"
#include "tests/win32/manager/ManagerTest.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"

using namespace nwtest;

namespace {

bool expects24() {
  const char* v = std::getenv("NW_EXPECT_CLOCK");
  return v && std::string(v) == "24";
}

struct Shown {
  const wchar_t* stored;
  const wchar_t* twelve;
  const wchar_t* twentyFour;
  std::wstring expected() const { return expects24() ? twentyFour : twelve; }
};
const Shown kTimes[] = {
    {L"1405", L"02:05 PM", L"14:05"},
    {L"0005", L"12:05 AM", L"00:05"},
    {L"1200", L"12:00 PM", L"12:00"},
    {L"0930", L"09:30 AM", L"09:30"},
};

std::wstring textOf(HWND h) {
  wchar_t text[128] = {};
  GetWindowTextW(h, text, 128);
  return text;
}

class UsersClock : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    if (!std::getenv("NW_EXPECT_CLOCK")) GTEST_SKIP() << "run by the build under a chosen locale";
  }
};

TEST_F(UsersClock, IsReadFromTheRegionalSettings) {
  frmReminders.Show(0);
  EXPECT_EQ(tk::userHourClock() == HourClock::twentyFourHour, expects24());
  EXPECT_EQ(hourClock() == HourClock::twentyFourHour, expects24()) << "the start did not take the settings' clock";
}

TEST_F(UsersClock, TheListsShowTheStoredTimesOnIt) {
  // One-time reminders for today, dated so that the manager's list keeps the table's order.
  std::vector<long long> keys;
  for (const Shown& t : kTimes) keys.push_back(insert({L"2024-03-15", t.stored, t.stored, L"0", L"A"}));
  frmReminders.Show(0);
  for (std::size_t i = 0; i < std::size(kTimes); ++i) {
    const int r = listRowOf(keys[i]);
    ASSERT_NE(r, 0);
    EXPECT_EQ(frmReminders.lstReminders.itemText(r, 2), kTimes[i].expected()) << kTimes[i].stored;
  }
  frmReminders.Unload();

  frmDaywiesReminder.Show(0);
  const tk::ListView& today = frmDaywiesReminder.lstReminders;
  ASSERT_EQ(today.count(), static_cast<int>(std::size(kTimes)));
  for (int i = 1; i <= today.count(); ++i) {
    const std::wstring stored = today.itemText(i, 0).substr(0, 4);  // each message is its time
    for (const Shown& t : kTimes)
      if (stored == t.stored) EXPECT_EQ(today.itemText(i, 1), t.expected()) << t.stored;
  }
  frmDaywiesReminder.Unload();
  for (std::size_t i = 0; i < std::size(kTimes); ++i) EXPECT_EQ(row(keys[i]).time.asText(), kTimes[i].stored);
}

TEST_F(UsersClock, TheAddNewTabsPickerShowsItsTimeOnIt) {
  frmReminders.Show(0);
  frmReminders.tbReminder.setTab(1);
  for (const Shown& t : kTimes) {
    const int hour = std::stoi(std::wstring(t.stored).substr(0, 2));
    const int minute = std::stoi(std::wstring(t.stored).substr(2, 2));
    frmReminders.dtpReminderTime.setValue(LocalDateTime{Date{2000, 1, 1}, hour, minute, 0});
    EXPECT_EQ(textOf(frmReminders.dtpReminderTime.hwnd()), t.expected()) << t.stored;
  }
}

TEST_F(UsersClock, TheEditWindowsPickerShowsTheStoredTimeOnIt) {
  for (const Shown& t : kTimes) {
    execute(L"delete from reminder_master");
    const long long pk = insert({L"2024-03-20", t.stored, L"Dentist", L"0", L"A"});
    frmReminders.Show(0);
    frmReminders.lstReminders.select(listRowOf(pk));
    std::wstring shown;
    const bool opened = whileModal([] { typeInto(frmReminders.lstReminders.hwnd(), L"{ENTER}"); },
                                   [&] { shown = textOf(frmReminderEdit.dtpReminderTime.hwnd()); });
    EXPECT_TRUE(opened) << "Enter on the row did not open the edit window";
    EXPECT_EQ(shown, t.expected()) << t.stored;
    frmReminders.Unload();
    EXPECT_EQ(row(pk).time.asText(), t.stored);
  }
}

TEST_F(UsersClock, TheAlertsLinesAndTheTooltipUseIt) {
  std::vector<nw::resident::AlertEntry> entries(1);
  entries[0].kind = nw::resident::AlertEntry::Kind::Missed;
  entries[0].date = kToday;
  entries[0].rm_time = store::Value(L"1405");
  entries[0].text = L"call";
  const std::wstring lines = nw::resident::linedAlertText(entries, tk::formatLongDate);
  EXPECT_EQ(lines, L"Missed: " + tk::formatLongDate(kToday) + L", " + kTimes[0].expected() + L"\r\ncall");
  const nw::resident::UpcomingReminder next[] = {{nw::resident::minuteNumber({kToday, 14, 5, 0}), L"call"}};
  EXPECT_EQ(nw::resident::nextReminderTip(next), L"Nudgewell: next " + kTimes[0].expected() + L" call");
}

}  // namespace
