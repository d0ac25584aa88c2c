// Shows the manager window and the edit window over a small demo database, one state after the
// other, and writes what each looks like on the screen into OUTDIR: manager-list.bmp,
// manager-add.bmp, edit-active.bmp and edit-disabled.bmp.
//
//   manager_shots.exe OUTDIR
#include <windows.h>

#include <cstdio>
#include <string>

#include "store/Clock.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/RunError.h"
#include "store/Schema.h"
#include "tests/win32/manager/ScreenShot.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

namespace {

const Date kDemoDay{2024, 3, 15};

struct DemoFolder {
  std::wstring path;
  DemoFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    path = std::wstring(temp) + L"nw-manager-shots-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~DemoFolder() {
    DeleteFileW((path + L"\\Nudgewell.mdb").c_str());
    RemoveDirectoryW(path.c_str());
  }
};

void addReminder(const wchar_t* date, const wchar_t* time, const wchar_t* text, const wchar_t* daily,
                 const wchar_t* status) {
  store::Connection cn;
  cn.Open(sConnString);
  cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
             L"values (?, ?, ?, ?, ?)",
             {date, time, text, daily, status});
  cn.Close();
}

void fillDemo() {
  addReminder(L"2024-04-02", L"1000", L"Renew the car insurance before it runs out", L"0", L"A");
  addReminder(L"2024-03-20", L"1730", L"Pick up the dry cleaning", L"0", L"A");
  addReminder(L"2024-03-15", L"0800", L"Take the vitamins", L"1", L"A");
  addReminder(L"2024-03-15", L"1305", L"Lunch with Alice at the corner bistro", L"0", L"A");
  addReminder(L"2024-03-10", L"0930", L"Standup moved to room 4", L"0", L"D");
  addReminder(L"2024-02-01", L"2100", L"Water the plants", L"1", L"D");
}

// The list row whose text begins with the given words.
int rowStartingWith(const std::wstring& start) {
  for (int i = 1; i <= frmReminders.lstReminders.count(); ++i)
    if (frmReminders.lstReminders.itemText(i).rfind(start, 0) == 0) return i;
  return 0;
}

int failures = 0;

void shoot(HWND window, const std::wstring& folder, const wchar_t* name) {
  const std::wstring path = folder + L"\\" + name;
  if (nw::manager::shots::writeWindowBmp(window, path)) {
    std::fwprintf(stdout, L"wrote %ls\n", path.c_str());
  } else {
    std::fwprintf(stderr, L"could not write %ls\n", path.c_str());
    ++failures;
  }
}

// The edit window is modal: the shot is taken from a timer inside its loop, then it is closed.
std::wstring gOut;
const wchar_t* gEditShot = nullptr;
void CALLBACK shootEdit(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  shoot(frmReminderEdit.hwnd(), gOut, gEditShot);
  frmReminderEdit.Unload();
}

void showEdit(int row, const wchar_t* name) {
  if (row == 0) {
    std::fwprintf(stderr, L"no demo row for %ls\n", name);
    ++failures;
    return;
  }
  frmReminders.lstReminders.select(row);
  gEditShot = name;
  SetTimer(nullptr, 0, 500, shootEdit);
  if (!frmReminderEdit.showSelectedReminder()) ++failures;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: manager_shots OUTDIR\n");
    return 2;
  }
  gOut = argv[1];
  tk::initApplication();
  try {
    DemoFolder folder;
    sConnString = makeConnString(folder.path);
    store::createDatabase(store::dataSourceOf(sConnString));
    fillDemo();
    setTestClock([] { return LocalDateTime{kDemoDay, 9, 41, 0}; });
    tk::setMsgBoxHandler([](const std::wstring& text, UINT, const std::wstring&) {
      std::fwprintf(stderr, L"message box: %ls\n", text.c_str());
      ++failures;
      return IDOK;
    });

    frmReminders.Show(0);
    frmReminders.lstReminders.setChecked(rowStartingWith(L"Standup"), true);
    frmReminders.lstReminders.select(rowStartingWith(L"Pick up"));
    shoot(frmReminders.hwnd(), gOut, L"manager-list.bmp");

    frmReminders.tbReminder.setTab(1);
    frmReminders.txtReminderText.setText(L"Call the garage about the winter tyres");
    shoot(frmReminders.hwnd(), gOut, L"manager-add.bmp");
    frmReminders.tbReminder.setTab(0);

    showEdit(rowStartingWith(L"Lunch"), L"edit-active.bmp");
    showEdit(rowStartingWith(L"Standup"), L"edit-disabled.bmp");

    frmReminders.Unload();
    nw::manager::shots::settle(100);
  } catch (const RunError& e) {
    std::fwprintf(stderr, L"error %ld: %ls\n", e.number, e.description.c_str());
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
