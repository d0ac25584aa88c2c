// Snooze as the program runs it: a click on the alert's snooze button takes what it showed out
// of the backlog, it comes back in an alert at its minute with a line saying it was snoozed and
// when it was first due, OK lets it go for good; the open manager shows a snoozed one-time
// reminder as active at the minute it comes back until then. A snooze that cannot be written is
// told, and written at the next check that works. The tick is called with the test clock; the
// alert and the manager are the real windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "MinuteFixture.h"
#include "ResidentTestKit.h"
#include "base/Clock.h"
#include "base/Text.h"
#include "resident/core/AlertBacklog.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "store/Snoozes.h"
#include "toolkit/App.h"
#include "toolkit/UserSettings.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmShowAlert.h"

namespace {

class SnoozeTick : public restest::MinuteFixture {
 protected:
  std::optional<DWORD> savedSetting = tk::readUserDword(L"SnoozeMinutes");

  void SetUp() override {
    tk::deleteUserValue(L"SnoozeMinutes");  // the one-click default: 10 minutes
    restest::MinuteFixture::SetUp();
  }
  void TearDown() override {
    restest::MinuteFixture::TearDown();
    if (savedSetting) tk::writeUserDword(L"SnoozeMinutes", *savedSetting);
    else tk::deleteUserValue(L"SnoozeMinutes");
  }

  std::size_t snoozeRows() {
    store::Connection cn;
    cn.Open(sConnString);
    const std::size_t n = store::snoozedUntilByReminder(cn).size();
    cn.Close();
    return n;
  }
  // Runs the tick of that minute; inside runs once its alert is up (it must close it).
  bool tickWithAlert(int hour, int minute, std::function<void()> inside) {
    bool ran = false;
    restest::later([&] {
      ran = frmShowAlert.isShownModal();
      inside();
    });
    tickAt(hour, minute, 0);  // as the timer comes: at the start of the minute, so a snooze in it counts from there
    nw::test::pumpUntil([] { return !frmShowAlert.isLoaded(); }, 5000);
    restest::cancelLater();
    return ran;
  }
  static int rowOf(long long pk) {
    for (int i = 1; i <= frmReminders.lstReminders.count() && i < static_cast<int>(arrReminderPk.size()); ++i)
      if (arrReminderPk[i] == pk) return i;
    return 0;
  }
};

TEST_F(SnoozeTick, ItComesBackAtItsMinuteSayingWhenItWasFirstDueAndOkLetsItGo) {
  const long long pk = add(L"2024-05-10", L"1001", L"stretch");
  frmReminders.Show(0);
  auto& lst = frmReminders.lstReminders;
  const std::wstring day = tk::formatLongDate({2024, 5, 10});

  ASSERT_TRUE(tickWithAlert(10, 1, [] { nw::test::clickCentre(frmShowAlert.lblSnooze.hwnd()); }));
  EXPECT_FALSE(frmShowAlert.isLoaded());
  EXPECT_TRUE(nw::resident::readBacklog(sConnString).empty()) << "the snooze left it in the backlog";
  // The one-time reminder fired and is retired, yet the list shows it active at 10:11.
  ASSERT_NE(rowOf(pk), 0);
  EXPECT_TRUE(lst.itemBold(rowOf(pk)));
  EXPECT_EQ(lst.itemText(rowOf(pk), 1), day);
  EXPECT_EQ(lst.itemText(rowOf(pk), 2), L"10:11 AM");
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 1 Active Reminders ");

  // Not before its minute.
  now.minute = 10;
  frmStartup.tmrMain_Timer();
  EXPECT_FALSE(frmShowAlert.isLoaded()) << "back a minute early";

  std::wstring text;
  bool activeWhileBack = false;
  ASSERT_TRUE(tickWithAlert(10, 11, [&] {
    text = frmShowAlert.txtReminder.text();
    activeWhileBack = lst.itemBold(rowOf(pk));
    nw::test::clickCentre(frmShowAlert.lblOK.hwnd());
  }));
  // Alone on the alert, it still has its line.
  EXPECT_EQ(text, L"Snoozed, first due: " + day + L", 10:01 AM\r\nstretch");
  EXPECT_TRUE(activeWhileBack);
  EXPECT_TRUE(nw::resident::readBacklog(sConnString).empty());
  EXPECT_EQ(snoozeRows(), 0u) << "OK left the snooze row behind";
  EXPECT_FALSE(lst.itemBold(rowOf(pk))) << "after OK the list still shows it active";
  EXPECT_EQ(frmReminders.lblStatus.caption(), L"You have 0 Active Reminders ");
  EXPECT_TRUE(boxes.empty());
}

// Another program holds the file when the snooze is clicked: the user is told, the entries
// stay in the backlog, and the next check that works moves them to come back at the minute
// chosen at the click.
TEST_F(SnoozeTick, ASnoozeThatCannotBeWrittenIsToldAndWrittenAtTheNextCheck) {
  add(L"2024-05-10", L"1001", L"stretch");
  store::Connection other;
  ASSERT_TRUE(tickWithAlert(10, 1, [&] {
    other.Open(sConnString);
    other.BeginTrans();
    other.Execute(L"update reminder_master set rm_text = rm_text");
    nw::test::clickCentre(frmShowAlert.lblSnooze.hwnd());
  }));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind(L"Nudgewell could not snooze these reminders: ", 0), 0u) << toUtf8(boxes[0].text);
  other.RollbackTrans();
  other.Close();
  EXPECT_EQ(nw::resident::readBacklog(sConnString).size(), 1u);
  now.minute = 2;
  frmStartup.tmrMain_Timer();
  EXPECT_TRUE(nw::resident::readBacklog(sConnString).empty()) << "the snooze was never written";
  EXPECT_EQ(snoozeRows(), 1u);
  now.minute = 10;
  frmStartup.tmrMain_Timer();
  EXPECT_FALSE(frmShowAlert.isLoaded());
  std::wstring text;
  ASSERT_TRUE(tickWithAlert(10, 11, [&] {
    text = frmShowAlert.txtReminder.text();
    nw::test::clickCentre(frmShowAlert.lblOK.hwnd());
  }));
  EXPECT_NE(text.find(L"stretch"), std::wstring::npos);
}

}  // namespace
