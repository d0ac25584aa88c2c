// Where the program's memory goes: runs the parts of its start one after another, in the
// program's order and through the program's own code, and prints after each how much private
// memory the process holds and how much of it its heaps hold (in use and kept free). Then the
// manager window is opened and closed and the tick's database work runs many times, as the
// day goes on. A figure printer for scripts/bench and for the README's breakdown, not a test.
//
//   startsteps.exe FOLDER [TICKS]   FOLDER holds Perchlight.dll and Nudgewell.mdb, a copy: 50
//                                   reminders are added to it first, five of them daily and due
//                                   in the current minute
//
// Prints one line per step: "step NAME private_kb=N heap_busy_kb=N heap_free_kb=N ms=T", T the
// time the step's own work took.
#include <windows.h>
#include <ole2.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Owners.h"
#include "resident/TrayHookup.h"
#include "resident/core/AlertBacklog.h"
#include "resident/core/AlertSnooze.h"
#include "resident/core/ExpirySweep.h"
#include "resident/core/MinuteCheck.h"
#include "resident/core/MinuteTracker.h"
#include "resident/core/NextReminder.h"
#include "resident/frmStartup.h"
#include "store/Connection.h"
#include "store/General.h"
#include "toolkit/App.h"
#include "toolkit/Errors.h"
#include "tray/Perchlight.h"
#include "windows/manager/frmReminders.h"
#include "windows/notify/frmDaywiesReminder.h"

namespace {

// Private memory as the bench reads it: Wine leaves PrivateUsage at 0 and reports the
// process's resident anonymous memory as its pagefile usage.
unsigned long privateKb() {
  PROCESS_MEMORY_COUNTERS_EX pmc = {};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc);
  const SIZE_T bytes = pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
  return static_cast<unsigned long>(bytes / 1024);
}

struct HeapFigures {
  unsigned long busyKb = 0, freeKb = 0;
};

HeapFigures heapFigures() {
  HeapFigures f;
  HANDLE heaps[64];
  const DWORD n = GetProcessHeaps(64, heaps);
  unsigned long long busy = 0, free = 0;
  for (DWORD i = 0; i < n && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY e = {};
    while (HeapWalk(heaps[i], &e)) {
      if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += e.cbData;
      else if (!(e.wFlags & (PROCESS_HEAP_REGION | PROCESS_HEAP_UNCOMMITTED_RANGE))) free += e.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  f.busyKb = static_cast<unsigned long>(busy / 1024);
  f.freeKb = static_cast<unsigned long>(free / 1024);
  return f;
}

// A day's worth of one person's reminders in the folder's database: some today, some later, a
// few daily ones at the current minute.
void addReminders(const std::wstring& connString, int count) {
  store::Connection cn;
  cn.Open(connString, L"", L"", store::adConnectUnspecified);
  const LocalDateTime now = clockNow();
  wchar_t time[8];
  std::swprintf(time, 8, L"%02d%02d", now.hour, now.minute);
  for (int i = 0; i < count; ++i) {
    const bool daily = i % 10 == 0;
    const std::wstring text = L"Reminder " + std::to_wstring(i) + L": call, write, water the plants";
    cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
               L"values (?, ?, ?, ?, 'A')",
               {store::Value(formatIsoDate(addDays(now.date, i % 7))), store::Value(daily ? time : L"0905"),
                store::Value(text), store::Value(daily ? L"1" : L"0")});
  }
  cn.Close();
}

// Lets the windows draw and the system settle, as the program's loop would between steps.
void pump(DWORD ms) {
  const DWORD until = GetTickCount() + ms;
  MSG msg;
  while (static_cast<LONG>(until - GetTickCount()) > 0) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) tk::dispatchMessage(msg);
    Sleep(10);
  }
}

// The time the step itself took: from the end of the last report to the start of this one.
LARGE_INTEGER g_stepStart;

double stepMs() {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return 1000.0 * double(now.QuadPart - g_stepStart.QuadPart) / double(freq.QuadPart);
}

void report(const char* step) {
  const double ms = g_stepStart.QuadPart ? stepMs() : 0.0;
  pump(300);
  const HeapFigures h = heapFigures();
  std::printf("step %-28s private_kb=%lu heap_busy_kb=%lu heap_free_kb=%lu ms=%.1f\n", step,
              privateKb(), h.busyKb, h.freeKb, ms);
  std::fflush(stdout);
  QueryPerformanceCounter(&g_stepStart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startsteps FOLDER [TICKS]\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  const int ticks = argc > 2 ? _wtoi(argv[2]) : 1000;
  report("entry");
  addReminders(makeConnString(folder), 50);
  report("reminders added");
  HRESULT ole = OleInitialize(nullptr);
  report("ole");
  tk::initApplication();
  report("toolkit");
  tk::dispatch([&] {
    sConnString = makeConnString(folder);
    nw::resident::sweepExpiredOneTime(sConnString);
    report("sweep");
    // What the program reads next at its start, as it reads it: the snoozes whose minute passed
    // and the backlog of what an alert showed.
    nw::resident::releaseDueSnoozes(sConnString, clockRead());
    report("snoozes");
    const std::size_t backlog = nw::resident::readBacklog(sConnString).size();
    report("backlog");
    (void)backlog;
    frmDaywiesReminder.Show();
    report("today's window");
    // Then, with the window up, the tray component's registration and the icon.
    frmStartup.VBRegSvr32(folder + L"\\Perchlight.dll", true);
    report("registration");
    // The notification-area icon, as the program makes it.
    _Perchlight* raw = nullptr;
    CoCreateInstance(nw::tray::CLSID_Perchlight, nullptr, CLSCTX_INPROC_SERVER,
                     nw::tray::IID__Perchlight, reinterpret_cast<void**>(&raw));
    ComPtr<_Perchlight> tray;
    tray.attach(raw);
    nw::resident::TrayPicture picture;
    if (tray) {
      picture.create(GetModuleHandleW(nullptr), 1);
      VARIANT icon;
      VariantInit(&icon);
      icon.vt = VT_DISPATCH;
      icon.pdispVal = picture.picture();
      tray->put_Icon(icon);
      short shown = 0;
      tray->Show(&shown);
    }
    report("tray icon");
    // Last, the tooltip's next reminder.
    {
      const LocalDateTime now = clockNow();
      const auto snoozed = nw::resident::snoozesToComeBack(sConnString);
      const std::wstring tip = nw::resident::readNextReminderTip(
          sConnString, nw::resident::lookAheadAfter(nw::resident::minuteNumber(now) - 1, now), snoozed);
      if (tray) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(tip.c_str());
        tray->put_ShowToolTip(text);
        VariantClear(&text);
        short shown = 0;
        tray->Show(&shown);
      }
    }
    report("tooltip");
    frmReminders.Show();
    report("manager open");
    frmReminders.Unload();
    report("manager closed");
    // Each tick finds the daily reminders of its minute due and gathers their messages, as
    // the tick that opens an alert does.
    const LocalDateTime now = clockNow();
    for (int i = 0; i < ticks; ++i) nw::resident::checkMinutes(sConnString, {now});
    report("ticks");
    if (tray) {
      short hidden = 0;
      tray->Hide(&hidden);
    }
  });
  if (SUCCEEDED(ole)) OleUninitialize();
  return 0;
}
