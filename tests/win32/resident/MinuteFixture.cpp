/*
 * Lets a test run the minute check without real waiting: it stores reminders, moves the fake clock
 * and calls the timer handler directly. SetUp installs that clock before starting the minute
 * timer, which counts from it.
 */
#include "MinuteFixture.h"

#include <windows.h>

#include "base/Clock.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "windows/manager/ReminderChanges.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmShowAlert.h"

namespace restest {

void MinuteFixture::SetUp() {
  dropQuitRequests();
  store::createDatabase(mdb);
  sConnString = makeConnString(folder.path());
  setTestClock([this] { return now; });
  tk::setBeepHandler([this] { ++beeps; });
  tk::setChimeHandler([](const std::wstring&) {});
  // The tick that opens an alert returns only once it has gone, so an unanswered one would hang
  // the test without this.
  watchdog_ = std::make_unique<nw::test::Watchdog>(20000, [this] {
    if (!frmShowAlert.isLoaded()) return;
    alertEndedByWatchdog_ = true;
    frmShowAlert.Unload();
  });
  frmStartup.startMinuteTimer();  // the minutes are counted from 10:00
}

void MinuteFixture::TearDown() {
  // EXPECT, since a failing ASSERT would return here and skip the cleanup below.
  EXPECT_FALSE(alertEndedByWatchdog_) << "an alert stayed open until the watchdog closed it";
  watchdog_.reset();
  cancelLater();
  frmShowAlert.Unload();
  frmReminders.Unload();
  frmStartup.tmrMain.setEnabled(false);
  nw::manager::provideChangeListener({});
  // The beep and clock callbacks capture this fixture and must not outlive it.
  tk::setBeepHandler({});
  tk::setChimeHandler({});
  clearTestClock();
  sConnString.clear();
}

long long MinuteFixture::add(const wchar_t* date, const wchar_t* time, const wchar_t* text, const wchar_t* daily,
                             const wchar_t* status) {
  store::Connection cn;
  cn.Open(makeConnString(folder.path()));  // the file itself, whatever a test points the program at
  cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) values (?, ?, ?, ?, ?)",
             {store::Value(date), store::Value(time), store::Value(text), store::Value(daily), store::Value(status)});
  const long long pk = cn.lastInsertId();
  cn.Close();
  return pk;
}

// The date stays put: tickAt(10, 1) gives 10:01:30, when that day's reminder stored as 1001 falls
// due.
void MinuteFixture::tickAt(int hour, int minute, int second) {
  now.hour = hour;
  now.minute = minute;
  now.second = second;
  frmStartup.tmrMain_Timer();
}

}  // namespace restest
