/*
 * Starts the real program on a desktop of its own and lets a test watch and steer it through its
 * windows, with helpers for scratch folders, file copies and the autostart value. Window queries
 * all go through windowsOf, which lists the windows of one process on that child desktop;
 * ChildProgram finds its process by the startup window and then uses the same queries. The waits
 * share waitFor, which pumps the messages of the calling thread, so timers set by later and the
 * test's own windows keep working meanwhile. The list of adopted process ids is shared by all
 * ChildProgram objects and tells a new program from those already running.
 */
#include "ResidentTestKit.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

namespace restest {

namespace {
// The one waiting function. It is a global because a timer callback without a window has no
// parameter to carry it.
std::function<void()> g_later;
void CALLBACK runLater(HWND, UINT, UINT_PTR id, DWORD) {
  // A Windows timer repeats until it is killed. Killing it before the call keeps it from firing
  // again while f pumps messages.
  KillTimer(nullptr, id);
  // The slot is emptied before f runs, so f may call later itself without its new function being
  // wiped afterwards.
  auto f = std::move(g_later);
  g_later = nullptr;
  if (f) f();
}
}  // namespace

void later(std::function<void()> f) {
  g_later = std::move(f);
  // Without a window each call makes a new timer. After two quick calls the first timer to fire
  // runs the newer function and the second finds the slot empty.
  SetTimer(nullptr, 0, 20, runLater);
}

// The timer still fires once, finds nothing to run and ends itself.
void cancelLater() { g_later = nullptr; }

std::wstring buildPath(const char* path) {
  std::wstring w;
  // The step through unsigned char keeps a byte above 0x7F from being sign-extended: 0xE9 becomes
  // 0x00E9, not 0xFFE9.
  for (const char* p = path; *p; ++p) w += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  // Must come before the slashes are turned, since it looks for a leading "/": "/home/x" becomes
  // "Z:/home/x" and then "Z:\home\x".
  if (!w.empty() && w[0] == L'/') w = L"Z:" + w;  // Wine shows the host's root as drive Z:
  for (auto& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

ScratchFolder::ScratchFolder(const std::wstring& hint) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // The process id separates test programs running side by side, the counter separates folders
    // within one of them.
    std::wstring p = std::wstring(temp) + hint + L" " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(InterlockedIncrement(&counter));
    // Creation fails on a name that exists, so success means the folder is new and empty.
    // Otherwise the next number is tried.
    if (CreateDirectoryW(p.c_str(), nullptr)) {
      path_ = p;
      return;
    }
  }
  ADD_FAILURE() << "cannot make a scratch folder";
}

ScratchFolder::~ScratchFolder() {
  // No folder was made, so there is nothing to delete.
  if (path_.empty()) return;
  std::wstring from = path_ + L'\0';  // double NUL for the shell
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationW(&op);
}

void copyFileOrFail(const std::wstring& from, const std::wstring& to) {
  if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) {
    ADD_FAILURE() << "cannot copy a build file (error " << GetLastError() << ")";
  }
}

namespace {

std::wstring textOf(HWND w) {
  wchar_t buf[2048] = {};
  DWORD_PTR n = 0;
  // The window may belong to another process, where GetWindowText would not read the text of a
  // control. The timeout keeps a hung program from hanging the test; the text is then empty.
  SendMessageTimeoutW(w, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, &n);
  return buf;
}

BOOL CALLBACK collect(HWND w, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
  return TRUE;
}

// The children run on a desktop of their own (a Wine desktop window, as explorer makes it):
// their windows take the focus there and not from the other tests' windows.
const std::wstring& childDesktopName() {
  static const std::wstring name = L"nwresident" + std::to_wstring(GetCurrentProcessId());
  return name;
}

HDESK childDesktop() {
  static HDESK desk = nullptr;
  // Explorer creates the desktop some time after it starts, so a failed open is not remembered and
  // the next call tries again.
  if (!desk) desk = OpenDesktopW(childDesktopName().c_str(), 0, FALSE, GENERIC_ALL);
  return desk;
}

// Programs of this test process that are running now, by process id.
std::vector<DWORD>& adopted() {
  static std::vector<DWORD> pids;
  return pids;
}

}  // namespace

std::vector<WindowInfo> windowsOf(DWORD pid) {
  std::vector<HWND> all;
  EnumDesktopWindows(childDesktop(), collect, reinterpret_cast<LPARAM>(&all));
  std::vector<WindowInfo> result;
  for (HWND w : all) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (owner != pid) continue;
    WindowInfo info;
    info.hwnd = w;
    info.pid = owner;
    wchar_t cls[128] = {};
    GetClassNameW(w, cls, 128);
    info.cls = cls;
    info.text = textOf(w);
    // The style bit: IsWindowVisible answers for windows of the caller's own desktop only.
    info.visible = (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0;
    std::vector<HWND> kids;
    // Reaches nested children too, not only the direct ones.
    EnumChildWindows(w, collect, reinterpret_cast<LPARAM>(&kids));
    for (HWND k : kids) info.childTexts.push_back(textOf(k));
    result.push_back(std::move(info));
  }
  return result;
}

bool findMessageBox(DWORD pid, WindowInfo* box) {
  for (auto& w : windowsOf(pid)) {
    if (w.cls == L"#32770" && w.visible) {
      if (box) *box = w;
      return true;
    }
  }
  return false;
}

void pressOk(const WindowInfo& box) {
  HWND ok = GetDlgItem(box.hwnd, IDOK);
  // Posted, not sent, so the test does not wait for whatever the program does after the box
  // closes.
  if (ok) PostMessageW(ok, BM_CLICK, 0, 0);
  else PostMessageW(box.hwnd, WM_COMMAND, IDOK, 0);
}

void dropQuitRequests() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// The condition is tested before the clock, so it is checked at least once even with a timeout of
// 0. The unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives
// 32 ms.
bool waitFor(const std::function<bool()>& pred, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    // Sleeps until a message arrives, but at most 50 ms, because a condition about another process
    // changes without any message to this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

ChildProgram::ChildProgram(const std::wstring& exePath) {
  std::wstring folder = exePath.substr(0, exePath.find_last_of(L'\\'));
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring explorer = std::wstring(windows) + L"\\explorer.exe";
  // As large as the screen: Wine sizes its display to the last desktop made, and the other
  // tests running beside this one must keep seeing the screen they started with.
  const std::wstring size = std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
                            std::to_wstring(GetSystemMetrics(SM_CYSCREEN));
  std::wstring cmd = L"\"" + explorer + L"\" /desktop=" + childDesktopName() + L"," + size + L" \"" + exePath + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer.
  if (!CreateProcessW(explorer.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
    ADD_FAILURE() << "cannot start the program (error " << GetLastError() << ")";
    return;
  }
  // These handles belong to explorer, not to the program; the program's process is looked up
  // below.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The program is explorer's child: it is the one whose startup window (made before anything
  // else the program does) belongs to a process this test has not seen yet.
  DWORD pid = 0;
  waitFor([&] {
    if (!childDesktop()) return false;
    std::vector<HWND> all;
    EnumDesktopWindows(childDesktop(), collect, reinterpret_cast<LPARAM>(&all));
    for (HWND w : all) {
      wchar_t cls[64] = {};
      GetClassNameW(w, cls, 64);
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      bool known = false;
      // Programs running at the same time share the desktop, the window class and the caption, so
      // only the process id tells them apart.
      for (DWORD k : adopted()) known = known || k == owner;
      if (!known && lstrcmpW(cls, L"NudgewellForm") == 0 && textOf(w) == L"Nudgewell") {
        pid = owner;
        return true;
      }
    }
    return false;
  }, 60000);
  if (!pid) {
    ADD_FAILURE() << "the program did not come up";
    return;
  }
  // The rights cover what the object does later: wait for the end, read the exit code and
  // terminate.
  process_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
  pid_ = pid;
  adopted().push_back(pid);
}

ChildProgram::~ChildProgram() {
  auto& pids = adopted();
  // Windows can give the id of an ended process to a new one, which would then be passed over as
  // already known.
  pids.erase(std::remove(pids.begin(), pids.end(), pid_), pids.end());
  if (!process_) return;
  if (running()) {
    TerminateProcess(process_, 1);
    // TerminateProcess only begins the end. Waiting for it lets go of the program's files before a
    // scratch folder declared earlier is removed.
    WaitForSingleObject(process_, 10000);
  }
  CloseHandle(process_);
}

bool ChildProgram::running() const { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

DWORD ChildProgram::waitExit(DWORD timeoutMs) {
  // STILL_ACTIVE also stands for a program that never started.
  if (!process_) return STILL_ACTIVE;
  if (!waitFor([&] { return !running(); }, timeoutMs)) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_, &code);
  return code;
}

HWND ChildProgram::waitWindow(const std::wstring& caption, DWORD timeoutMs, std::wstring* unexpectedBox) {
  HWND found = nullptr;
  // The wait ends on the window, on a message box if the caller asked for one, or on the end of
  // the process; only the first sets found.
  waitFor([&] {
    for (auto& w : windowsOf(pid_)) {
      if (w.visible && w.text == caption && w.cls != L"#32770") {
        found = w.hwnd;
        return true;
      }
      if (unexpectedBox && w.visible && w.cls == L"#32770") {
        for (auto& t : w.childTexts) *unexpectedBox += t + L" | ";
        return true;
      }
    }
    return !running();
  }, timeoutMs);
  return found;
}

HWND ChildProgram::startupWindow() {
  for (auto& w : windowsOf(pid_))
    if (!w.visible && w.text == L"Nudgewell" && w.cls != L"#32770") return w.hwnd;
  return nullptr;
}

namespace {
constexpr const wchar_t* kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
}

bool readRunValue(std::wstring* data, DWORD* type) {
  wchar_t buf[2048] = {};
  // In bytes, one character short of the zeroed buffer, so the text is terminated whatever the
  // registry holds.
  DWORD size = sizeof(buf) - sizeof(wchar_t);
  DWORD t = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, kRun, L"Reminder", RRF_RT_ANY | RRF_NOEXPAND, &t, buf, &size) != ERROR_SUCCESS)
    return false;
  if (data) *data = buf;
  if (type) *type = t;
  return true;
}

RunValueGuard::RunValueGuard() { had_ = readRunValue(&value_); }

// Changes neither had_ nor value_, so a test may call it early and the destructor can repeat it.
void RunValueGuard::restore() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  if (had_) {
    // The size is in bytes and includes the terminating NUL: five characters are stored as 12
    // bytes.
    RegSetValueExW(key, L"Reminder", 0, REG_SZ, reinterpret_cast<const BYTE*>(value_.c_str()),
                   static_cast<DWORD>((value_.size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, L"Reminder");
  }
  RegCloseKey(key);
}

}  // namespace restest
