// Shows the alert with two messages and the today's reminders window over a small demo
// database, and writes what each looks like on the screen into OUTDIR as alert.bmp and
// today.bmp.
//
//   notify_shots.exe OUTDIR
#include <windows.h>

#include <cstdio>
#include <string>

#include "store/Clock.h"
#include "store/Connection.h"
#include "store/General.h"
#include "store/RunError.h"
#include "store/Schema.h"
#include "tests/win32/notify/WindowShot.h"
#include "toolkit/App.h"
#include "windows/notify/frmDaywiesReminder.h"
#include "windows/notify/frmShowAlert.h"

namespace {

const Date kDemoDay{2024, 3, 15};

// A folder of its own for the demo database, removed again at the end.
struct DemoFolder {
  std::wstring path;
  DemoFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    path = std::wstring(temp) + L"nw-notify-shots-" + std::to_wstring(GetCurrentProcessId());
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
  addReminder(L"2024-03-15", L"1305", L"Lunch with Alice at the corner bistro", L"0", L"A");
  addReminder(L"2024-03-15", L"0930", L"Standup", L"0", L"A");
  addReminder(L"2024-03-22", L"0800", L"Water the plants", L"1", L"A");
  addReminder(L"2024-03-15", L"1730", L"Pick up the dry cleaning before six", L"0", L"A");
  addReminder(L"2024-03-16", L"1000", L"Tomorrow: dentist", L"0", L"A");
  addReminder(L"2024-03-15", L"0700", L"Already seen", L"0", L"D");
}

bool shoot(HWND window, const std::wstring& folder, const wchar_t* name) {
  const std::wstring path = folder + L"\\" + name;
  if (nw::shots::writeWindowBmp(window, path)) {
    std::fwprintf(stdout, L"wrote %ls\n", path.c_str());
    return true;
  }
  std::fwprintf(stderr, L"could not write %ls\n", path.c_str());
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: notify_shots OUTDIR\n");
    return 2;
  }
  const std::wstring out = argv[1];
  int failures = 0;
  try {
    DemoFolder folder;
    sConnString = makeConnString(folder.path);
    store::createDatabase(store::dataSourceOf(sConnString));
    fillDemo();
    setTestClock([] { return LocalDateTime{kDemoDay, 9, 0, 0}; });
    tk::setChimeHandler([](const std::wstring&) {});
    tk::setMsgBoxHandler([&failures](const std::wstring& text, UINT, const std::wstring&) {
      std::fwprintf(stderr, L"message box: %ls\n", text.c_str());
      ++failures;
      return IDOK;
    });

    frmShowAlert.Load();
    // The heading is shot in its designed colour, not halfway through a flash.
    frmShowAlert.Timer1.setEnabled(false);
    frmShowAlert.txtReminder.setText(
        L"Call the garage about the winter tyres.\r\n---------------------------------\r\n"
        L"Standup with the design team in room 4.");
    frmShowAlert.Show(0);
    if (!shoot(frmShowAlert.hwnd(), out, L"alert.bmp")) ++failures;
    frmShowAlert.Unload();

    frmDaywiesReminder.Show(0);
    if (!shoot(frmDaywiesReminder.hwnd(), out, L"today.bmp")) ++failures;
    frmDaywiesReminder.Unload();
    nw::shots::settle(100);
  } catch (const RunError& e) {
    std::fwprintf(stderr, L"error %ld: %ls\n", e.number, e.description.c_str());
    return 1;
  } catch (...) {
    std::fwprintf(stderr, L"unexpected failure\n");
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
