#include "tests/win32/manager/ManagerTest.h"

#include <algorithm>
#include <utility>

#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Schema.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

namespace nwtest {

namespace {
std::function<void()> gInside;
void CALLBACK runInside(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  std::function<void()> inside = std::exchange(gInside, nullptr);
  try {
    if (inside) inside();
  } catch (...) {
    ADD_FAILURE() << "an exception escaped the modal part of the test";
  }
  if (frmReminderEdit.isLoaded()) frmReminderEdit.Unload();
}
}  // namespace

void whileModal(const std::function<void()>& open, const std::function<void()>& inside) {
  gInside = inside;
  const UINT_PTR id = SetTimer(nullptr, 0, 50, runInside);
  open();
  if (gInside) {
    // The window never opened: the timer has not run.
    KillTimer(nullptr, id);
    gInside = nullptr;
  }
}

void typeInto(HWND control, const std::wstring& keys) {
  SetFocus(control);
  nw::test::typeKeys(keys);
  nw::test::pumpFor(50);
}

void ManagerTest::SetUp() {
  temp_ = std::make_unique<nw::test::TempFolder>();
  folder_ = temp_->path();
  sConnString = makeConnString(folder_);
  store::createDatabase(store::dataSourceOf(sConnString));
  clock_ = std::make_unique<nw::test::TestClock>(LocalDateTime{kToday, 9, 41, 0});
  recorder_ = std::make_unique<nw::test::MsgBoxRecorder>();
  recorder_->onShow = [this](const nw::test::MsgBoxRecorder::Call& c) {
    boxes_.push_back({c.text, c.flags, c.title, frmStartup.tmrMain.enabled()});
  };
  // The scheduler is off at the start, so a test sees whether a save switched it on.
  frmStartup.tmrMain.setEnabled(false);
}

void ManagerTest::TearDown() {
  if (frmReminderEdit.isLoaded()) frmReminderEdit.Unload();
  if (frmReminders.isLoaded()) frmReminders.Unload();
  frmStartup.tmrMain.setEnabled(false);
  nw::test::pumpFor(10);
  recorder_.reset();
  clock_.reset();
  temp_.reset();
}

long long ManagerTest::insert(const StoredRow& r) {
  store::Connection cn;
  cn.Open(sConnString);
  cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
             L"values (?, ?, ?, ?, ?)",
             {r.date, r.time, r.text, r.daily, r.status});
  return cn.lastInsertId();
}

void ManagerTest::execute(const std::wstring& sql) {
  store::Connection cn;
  cn.Open(sConnString);
  cn.Execute(sql);
}

long long ManagerTest::count() { return static_cast<long long>(keys().size()); }

StoredRow ManagerTest::row(long long pk) {
  store::Connection cn;
  cn.Open(sConnString);
  store::Recordset rs;
  rs.Open(L"select * from reminder_master where rm_pk=?", cn, store::adOpenStatic,
          store::adLockReadOnly, store::adCmdUnspecified, {store::Value(pk)});
  if (rs.eof()) return {{}, {}, L"<gone>", {}, {}};
  return {rs.Fields(L"rm_date"), rs.Fields(L"rm_time"), rs.Fields(L"rm_text"),
          rs.Fields(L"rm_daily"), rs.Fields(L"rm_status")};
}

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
  for (int i = 1; i <= rows && i < static_cast<int>(arrReminderPk.size()); ++i)
    if (arrReminderPk[i] == pk) return i;
  return 0;
}

}  // namespace nwtest
