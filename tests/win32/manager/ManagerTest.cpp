/*
 * Gives each manager test its surroundings and looks into the table through connections of its
 * own, apart from the windows under test. SetUp makes the database before anything opens
 * sConnString, then the clock, the box recorder and the timer switch; TearDown unloads the windows
 * while all of these still stand. The key queries go to the table, while listRowOf goes by what
 * the list last loaded.
 */
#include "tests/win32/manager/ManagerTest.h"

#include <algorithm>

#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "windows/manager/SchedulerPause.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

namespace nwtest {

bool whileModal(const std::function<void()>& open, const std::function<void()>& inside) {
  return nw::test::whileModal(open, inside, [] {
    if (frmReminderEdit.isLoaded()) frmReminderEdit.Unload();
  });
}

void typeInto(HWND control, const std::wstring& keys) {
  SetFocus(control);
  nw::test::typeKeys(keys);
  nw::test::pumpFor(50);
}

void ManagerTest::SetUp() {
  db_ = std::make_unique<nw::test::ReminderDatabase>();
  folder_ = db_->folder();
  clock_ = std::make_unique<nw::test::TestClock>(LocalDateTime{kToday, 9, 41, 0});
  recorder_ = std::make_unique<nw::test::MsgBoxRecorder>();
  // The timer is read inside the callback, while the box is being shown; read after the save, it
  // could already be on again.
  recorder_->onShow = [this](const nw::test::MsgBoxRecorder::Call& c) {
    boxes_.push_back({c.text, c.flags, c.title, frmStartup.tmrMain.enabled()});
  };
  // The scheduler is off at the start, so a test sees whether a save switched it on. The
  // windows reach it through the switch the startup window hands them when its timer starts.
  nw::manager::provideSchedulerSwitch([](bool running) { frmStartup.tmrMain.setEnabled(running); });
  frmStartup.tmrMain.setEnabled(false);
}

void ManagerTest::TearDown() {
  if (frmReminderEdit.isLoaded()) frmReminderEdit.Unload();
  if (frmReminders.isLoaded()) frmReminders.Unload();
  frmStartup.tmrMain.setEnabled(false);
  // An empty function replaces the switch, so the one set here does not carry over into the next
  // test.
  nw::manager::provideSchedulerSwitch({});
  nw::test::pumpFor(10);
  recorder_.reset();
  clock_.reset();
  db_.reset();
}

void ManagerTest::execute(const std::wstring& sql) {
  store::Connection cn;
  cn.Open(sConnString);
  cn.Execute(sql);
}

long long ManagerTest::count() { return static_cast<long long>(keys().size()); }

std::vector<long long> ManagerTest::keys() {
  store::Connection cn;
  cn.Open(sConnString);
  store::Recordset rs;
  rs.Open(L"select rm_pk from reminder_master order by rm_pk", cn, store::adOpenStatic,
          store::adLockReadOnly);
  std::vector<long long> out;
  for (; !rs.eof(); rs.MoveNext()) out.push_back(rs.Fields(L"rm_pk").asInteger());
  return out;
}

int ManagerTest::listRowOf(long long pk) {
  const int rows = frmReminders.lstReminders.count();
  // Rows count from 1, so arrReminderPk[0] is passed over and two rows need an array of three. The
  // second bound stops the search inside the array if the list holds more rows than there are
  // keys.
  for (int i = 1; i <= rows && i < static_cast<int>(arrReminderPk.size()); ++i)
    if (arrReminderPk[i] == pk) return i;
  return 0;
}

}  // namespace nwtest
