// How late the alert comes after the start of its minute, with the program's own timer. A
// daily reminder is stored for every minute of the day, the program is started from its
// folder, and its alert is watched: each time the alert's text grows (a minute's reminder put
// on it), the time into that minute is one sample. The alert is left up, so every minute after
// the first joins it, as when nobody is at the desk. The program is closed afterwards.
//
//   alertwatch.exe FOLDER MINUTES
//
// Prints "lateness: N ticks over M minutes: median X ms, worst Y ms" and each sample, or
// "error: ..." when the alert never came.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/Owners.h"
#include "store/Connection.h"
#include "store/General.h"

namespace {

long long utcNowMs() {
  FILETIME ft{};
  GetSystemTimeAsFileTime(&ft);
  const long long ticks = (static_cast<long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (ticks - 116444736000000000LL) / 10000;
}

struct Find {
  DWORD pid;
  bool wantHidden;  // the startup window (captioned, never shown) rather than the alert
  HWND found = nullptr;
};

BOOL CALLBACK visit(HWND w, LPARAM param) {
  auto* f = reinterpret_cast<Find*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != f->pid) return TRUE;
  wchar_t cls[32] = {}, title[32] = {};
  GetClassNameW(w, cls, 32);
  GetWindowTextW(w, title, 32);
  if (lstrcmpW(cls, L"NudgewellForm") != 0) return TRUE;
  const bool visible = IsWindowVisible(w) != 0;
  if (f->wantHidden ? (!visible && lstrcmpW(title, L"Nudgewell") == 0) : (visible && title[0] == 0)) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND windowOf(DWORD pid, bool startupWindow) {
  Find f{pid, startupWindow};
  EnumWindows(&visit, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

HWND editOf(HWND alert) { return FindWindowExW(alert, nullptr, L"Edit", nullptr); }

void seed(const std::wstring& folder) {
  store::Connection cn;
  cn.Open(makeConnString(folder));
  cn.BeginTrans();
  cn.Execute(L"delete from reminder_master");
  for (int m = 0; m < 24 * 60; ++m) {
    wchar_t time[8];
    std::swprintf(time, 8, L"%02d%02d", m / 60, m % 60);
    cn.Execute(L"insert into reminder_master (rm_date, rm_time, rm_text, rm_daily, rm_status) "
               L"values ('2020-01-01', ?, ?, '1', 'A')",
               {store::Value(time), store::Value(std::wstring(L"minute ") + time)});
  }
  cn.CommitTrans();
  cn.Close();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: alertwatch FOLDER MINUTES\n");
    return 2;
  }
  const std::wstring folder = argv[1];
  const int minutes = std::max(1, _wtoi(argv[2]));
  try {
    seed(folder);
  } catch (const RunError& e) {
    std::wprintf(L"error: cannot seed the database: %ls\n", e.description.c_str());
    return 1;
  }

  std::wstring command = L"\"" + folder + L"\\Nudgewell.exe\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
    std::wprintf(L"error: cannot start the program (%lu)\n", GetLastError());
    return 1;
  }
  UniqueHandle process(pi.hProcess);
  UniqueHandle thread(pi.hThread);

  std::vector<long long> samples;
  HWND alert = nullptr, edit = nullptr;
  LRESULT length = -1;
  const long long until = utcNowMs() + (minutes + 2) * 60000LL;
  // The first sample is the minute in which the program started, caught up at its first tick;
  // it is left out of the figures.
  while (static_cast<int>(samples.size()) < minutes + 1 && utcNowMs() < until) {
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) break;
    if (!alert || !IsWindow(alert)) {
      alert = windowOf(pi.dwProcessId, false);
      edit = alert ? editOf(alert) : nullptr;
      length = -1;
    }
    if (edit) {
      DWORD_PTR now = 0;
      if (SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &now)) {
        const long long at = utcNowMs();
        if (static_cast<LRESULT>(now) != length) {
          if (static_cast<LRESULT>(now) > length) samples.push_back(at % 60000);
          length = static_cast<LRESULT>(now);
        }
      }
    }
    Sleep(5);
  }

  if (HWND startup = windowOf(pi.dwProcessId, true)) PostMessageW(startup, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.get(), 15000) != WAIT_OBJECT_0) TerminateProcess(process.get(), 1);

  if (samples.size() < 2) {
    std::wprintf(L"error: the alert came %zu times in %d minutes\n", samples.size(), minutes);
    return 1;
  }
  std::vector<long long> late(samples.begin() + 1, samples.end());
  std::vector<long long> sorted = late;
  std::sort(sorted.begin(), sorted.end());
  const long long median = sorted.size() % 2 ? sorted[sorted.size() / 2]
                                             : (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]) / 2;
  std::wprintf(L"lateness: %zu ticks over %d minutes: median %lld ms, worst %lld ms\n", late.size(), minutes,
               median, sorted.back());
  std::wprintf(L"  samples (ms after the minute began):");
  for (long long s : late) std::wprintf(L" %lld", s);
  std::wprintf(L"\n");
  return 0;
}
