#include "tests/win32/manager/ManagerTest.h"

#include <algorithm>
#include <utility>

#include "resident/frmStartup.h"
#include "store/Clock.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/Recordset.h"
#include "store/Schema.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

namespace nwtest {

void pump(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  MSG msg;
  do {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount() - start < milliseconds);
}

bool pumpUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (!pred()) {
    if (GetTickCount() - start >= timeoutMs) return pred();
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  }
  return true;
}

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

void typeInto(HWND control, const std::wstring& text) {
  SetFocus(control);
  for (wchar_t ch : text) {
    const UINT vk = ch == L'\r' ? VK_RETURN : LOBYTE(VkKeyScanW(ch));
    PostMessageW(control, WM_KEYDOWN, vk, 1);
    PostMessageW(control, WM_CHAR, ch, 1);
    PostMessageW(control, WM_KEYUP, vk, 0xC0000001);
    pump(20);
  }
  pump(50);
}

void ManagerTest::SetUp() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  static int serial = 0;
  folder_ = std::wstring(temp) + L"nw-manager-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++serial);
  ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  sConnString = makeConnString(folder_);
  dbFile_ = store::dataSourceOf(sConnString);
  store::createDatabase(dbFile_);
  setTestClock([] { return LocalDateTime{kToday, 9, 41, 0}; });
  tk::setMsgBoxHandler([this](const std::wstring& text, UINT flags, const std::wstring& title) {
    boxes_.push_back({text, flags, title, frmStartup.tmrMain.enabled()});
    return answer_;
  });
  // The scheduler is off at the start, so a test sees whether a save switched it on.
  frmStartup.tmrMain.setEnabled(false);
}

void ManagerTest::TearDown() {
  if (frmReminderEdit.isLoaded()) frmReminderEdit.Unload();
  if (frmReminders.isLoaded()) frmReminders.Unload();
  frmStartup.tmrMain.setEnabled(false);
  pump(10);
  tk::setMsgBoxHandler(nullptr);
  clearTestClock();
  SetFileAttributesW(dbFile_.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(dbFile_.c_str());
  RemoveDirectoryW(folder_.c_str());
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
