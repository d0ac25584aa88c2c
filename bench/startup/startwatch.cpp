// Starts a program and watches it: how long from the start until a window with the given
// caption is visible, and then, once it has settled, how much memory the process holds. The
// program is ended afterwards (it may be one that never ends by itself).
//
//   startwatch.exe OUTFILE SETTLE_MS CAPTION PROGRAM
//
// OUTFILE gets key=value lines: shown_ms, working_set_kb, private_kb, peak_working_set_kb,
// pagefile_kb, and ended=closed or ended=killed; or error=... when the window never came. The program is started in its own folder, as the
// shell starts it.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

class Handle {
 public:
  explicit Handle(HANDLE h = nullptr) : h_(h) {}
  ~Handle() {
    if (h_) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

struct Search {
  DWORD pid;
  const wchar_t* caption;
  bool found;
};

BOOL CALLBACK visitWindow(HWND hwnd, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != s->pid || !IsWindowVisible(hwnd)) return TRUE;
  wchar_t text[256] = {};
  GetWindowTextW(hwnd, text, 256);
  if (std::wcscmp(text, s->caption) == 0) {
    s->found = true;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK closeWindow(HWND hwnd, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  // Hidden windows too: a resident program's invisible main window is the one that ends it.
  if (owner == static_cast<DWORD>(pid)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  return TRUE;
}

std::wstring folderOf(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring(L".") : path.substr(0, cut);
}

bool writeResult(const wchar_t* outFile, const std::wstring& text) {
  FILE* f = _wfopen(outFile, L"w");
  if (!f) return false;
  std::fputws(text.c_str(), f);
  std::fclose(f);
  std::fputws(text.c_str(), stdout);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    std::fwprintf(stderr, L"usage: startwatch OUTFILE SETTLE_MS CAPTION PROGRAM\n");
    return 2;
  }
  const wchar_t* outFile = argv[1];
  const DWORD settleMs = static_cast<DWORD>(_wtoi(argv[2]));
  const wchar_t* caption = argv[3];
  const std::wstring program = argv[4];
  std::wstring commandLine = L"\"" + program + L"\"";
  const std::wstring folder = folderOf(program);

  LARGE_INTEGER freq, started, now;
  QueryPerformanceFrequency(&freq);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  QueryPerformanceCounter(&started);
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &si, &pi)) {
    writeResult(outFile, L"error=cannot start (" + std::to_wstring(GetLastError()) + L")\n");
    return 1;
  }
  Handle process(pi.hProcess), thread(pi.hThread);

  // Polled rather than hooked: the watcher must not change how the program starts.
  Search search{pi.dwProcessId, caption, false};
  double shownMs = -1;
  for (;;) {
    EnumWindows(visitWindow, reinterpret_cast<LPARAM>(&search));
    QueryPerformanceCounter(&now);
    const double ms = 1000.0 * double(now.QuadPart - started.QuadPart) / double(freq.QuadPart);
    if (search.found) {
      shownMs = ms;
      break;
    }
    if (ms > 60000 || WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) break;
    Sleep(1);
  }

  std::wstring result;
  if (shownMs < 0) {
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    result = WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0
                 ? L"error=the program ended (exit code " + std::to_wstring(code) + L") before its window showed\n"
                 : L"error=no visible window captioned as asked within 60 s\n";
  } else {
    Sleep(settleMs);
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof pmc;
    wchar_t line[256];
    std::swprintf(line, 256, L"shown_ms=%.1f\n", shownMs);
    result = line;
    if (GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc)) {
      std::swprintf(line, 256,
                    L"working_set_kb=%lu\nprivate_kb=%lu\npeak_working_set_kb=%lu\npagefile_kb=%lu\n",
                    static_cast<unsigned long>(pmc.WorkingSetSize / 1024),
                    static_cast<unsigned long>(pmc.PrivateUsage / 1024),
                    static_cast<unsigned long>(pmc.PeakWorkingSetSize / 1024),
                    static_cast<unsigned long>(pmc.PagefileUsage / 1024));
      result += line;
    }
  }
  // Asked to close first: a program killed outright leaves its notification-area icon behind,
  // and the next program to start then waits on it.
  if (WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) {
    EnumWindows(closeWindow, static_cast<LPARAM>(pi.dwProcessId));
    if (WaitForSingleObject(process.get(), 5000) == WAIT_OBJECT_0) {
      result += L"ended=closed\n";
    } else {
      TerminateProcess(process.get(), 0);
      WaitForSingleObject(process.get(), 5000);
      result += L"ended=killed\n";
    }
  }
  if (!writeResult(outFile, result)) return 1;
  return shownMs < 0 ? 1 : 0;
}
