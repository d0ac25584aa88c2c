// Shows the manager window and the edit window over a small demo database, one state after the
// other, and writes what each looks like on the screen into OUTDIR: manager-list.bmp,
// manager-add.bmp, edit-active.bmp, edit-disabled.bmp and manager-resized.bmp (the manager
// dragged larger).
//
//   manager_shots.exe OUTDIR
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/RunError.h"
#include "tests/win32/support/WindowShot.h"
#include "toolkit/App.h"
#include "windows/manager/frmReminderEdit.h"
#include "windows/manager/frmReminders.h"

namespace {

const Date kDemoDay{2024, 3, 15};

void fillDemo(nw::test::ShotRun& run) {
  run.addReminder(L"2024-04-02", L"1000", L"Renew the car insurance before it runs out", L"0", L"A");
  run.addReminder(L"2024-03-20", L"1730", L"Pick up the dry cleaning", L"0", L"A");
  run.addReminder(L"2024-03-15", L"0800", L"Take the vitamins", L"1", L"A");
  run.addReminder(L"2024-03-15", L"1305", L"Lunch with Alice at the corner bistro", L"0", L"A");
  run.addReminder(L"2024-03-10", L"0930", L"Standup moved to room 4", L"0", L"D");
  run.addReminder(L"2024-02-01", L"2100", L"Water the plants", L"1", L"D");
}

// The list row whose text begins with the given words.
int rowStartingWith(const std::wstring& start) {
  for (int i = 1; i <= frmReminders.lstReminders.count(); ++i)
    if (frmReminders.lstReminders.itemText(i).rfind(start, 0) == 0) return i;
  return 0;
}

nw::test::ShotRun* gRun = nullptr;

// The edit window is modal: the shot is taken from a timer inside its loop, then it is closed.
const wchar_t* gEditShot = nullptr;
void CALLBACK shootEdit(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  gRun->shoot(frmReminderEdit.hwnd(), gEditShot, true);
  frmReminderEdit.Unload();
}

void showEdit(int row, const wchar_t* name) {
  if (row == 0) {
    std::fwprintf(stderr, L"no demo row for %ls\n", name);
    gRun->fail();
    return;
  }
  frmReminders.lstReminders.select(row);
  gEditShot = name;
  SetTimer(nullptr, 0, 500, shootEdit);
  if (!frmReminders.editSelectedReminder()) gRun->fail();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fwprintf(stderr, L"usage: manager_shots OUTDIR\n");
    return 2;
  }
  tk::initApplication();
  try {
    nw::test::ShotRun run(argv[1], LocalDateTime{kDemoDay, 9, 41, 0});
    gRun = &run;
    fillDemo(run);

    frmReminders.Show(0);
    frmReminders.lstReminders.setChecked(rowStartingWith(L"Standup"), true);
    frmReminders.lstReminders.select(rowStartingWith(L"Pick up"));
    run.shoot(frmReminders.hwnd(), L"manager-list.bmp", true);

    frmReminders.tbReminder.setTab(1);
    frmReminders.txtReminderText.setText(L"Call the garage about the winter tyres");
    run.shoot(frmReminders.hwnd(), L"manager-add.bmp", true);
    frmReminders.tbReminder.setTab(0);

    showEdit(rowStartingWith(L"Lunch"), L"edit-active.bmp");
    showEdit(rowStartingWith(L"Standup"), L"edit-disabled.bmp");

    // Dragged larger: the list and the tabs take the room, the buttons keep to the corner.
    RECT r;
    GetWindowRect(frmReminders.hwnd(), &r);
    SetWindowPos(frmReminders.hwnd(), nullptr, r.left - 120, r.top - 90, r.right - r.left + 240,
                 r.bottom - r.top + 180, SWP_NOZORDER);
    run.shoot(frmReminders.hwnd(), L"manager-resized.bmp", true);

    frmReminders.Unload();
    nw::test::settle(100);
    gRun = nullptr;
    return run.exitCode();
  } catch (const RunError& e) {
    std::fwprintf(stderr, L"error %ld: %ls\n", e.number, e.description.c_str());
    return 1;
  } catch (...) {
    std::fwprintf(stderr, L"unexpected failure\n");
    return 1;
  }
}
