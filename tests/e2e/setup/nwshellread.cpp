// Reads back for the setup tests what the shell and the registry hold, in UTF-8 (the folders of
// these tests carry non-ASCII names, which Wine's own console tools would mangle in a pipe).
//   nwshellread shortcut NAME        target, working folder and icon of Programs\NAME.lnk
//   nwshellread reg KEY [VALUE]      a value under HKEY_CURRENT_USER (no VALUE: the default),
//                                    or NONE; "reg KEY --key" says KEY or NONE
//   nwshellread classes KEY --key    the same in the merged HKEY_CLASSES_ROOT view
//   nwshellread exitcode PID MS      waits up to MS for the process to end: EXIT code, or RUNNING
//   nwshellread run COMMAND-LINE     runs the command line exactly as given (a setup's /D= takes
//                                    a folder with spaces unquoted), waits: EXIT code
//   nwshellread short PATH           the 8.3 spelling of an existing file's path: SHORT path
//   nwshellread hung FILE            a program that looks like Nudgewell to the setup (its
//                                    invisible window's class and title) but does not close when
//                                    asked: each WM_CLOSE it gets adds a line to FILE
//   nwshellread hold FILE UNTIL      keeps FILE open without sharing it, as a program that has
//                                    it open does, until the file UNTIL appears (at most two
//                                    minutes): HELD once it is open
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "base/Text.h"

namespace {

void line(const char* tag, const std::wstring& text) { std::printf("%s %s\n", tag, toUtf8(text).c_str()); }

template <class T>
struct Releaser {
  T* p = nullptr;
  ~Releaser() {
    if (p) p->Release();
  }
};

int shortcut(const std::wstring& name) {
  wchar_t programs[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, 0, programs))) return 1;
  const std::wstring file = std::wstring(programs) + L"\\" + name + L".lnk";
  if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("NONE\n");
    return 0;
  }
  Releaser<IShellLinkW> link;
  Releaser<IPersistFile> persist;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link.p))) ||
      FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist.p))) ||
      FAILED(persist.p->Load(file.c_str(), STGM_READ))) {
    std::printf("ERROR cannot read %s\n", toUtf8(file).c_str());
    return 1;
  }
  wchar_t text[MAX_PATH] = {};
  int icon = 0;
  link.p->GetPath(text, MAX_PATH, nullptr, 0);
  line("TARGET", text);
  text[0] = 0;
  link.p->GetWorkingDirectory(text, MAX_PATH);
  line("WORKDIR", text);
  text[0] = 0;
  link.p->GetIconLocation(text, MAX_PATH, &icon);
  line("ICON", std::wstring(text) + L"," + std::to_wstring(icon));
  return 0;
}

int reg(HKEY root, const std::wstring& key, const wchar_t* value, bool keyOnly) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) {
    std::printf("NONE\n");
    return 0;
  }
  if (keyOnly) {
    RegCloseKey(k);
    std::printf("KEY\n");
    return 0;
  }
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(k, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    RegCloseKey(k);
    std::printf("NONE\n");
    return 0;
  }
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  RegQueryValueExW(k, value, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  RegCloseKey(k);
  if (type == REG_DWORD) {
    DWORD n = 0;
    std::memcpy(&n, data.data(), sizeof n);
    std::printf("DWORD %lu\n", static_cast<unsigned long>(n));
  } else {
    data.resize(wcsnlen(data.c_str(), data.size()));
    line(type == REG_EXPAND_SZ ? "EXPAND_SZ" : "SZ", data);
  }
  return 0;
}

// How a process ended tells whether it closed by itself or was ended from outside, which the
// exit code of Wine's own launcher does not show.
int exitCode(DWORD pid, DWORD timeout) {
  HANDLE p = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!p) {
    std::printf("ERROR no process %lu\n", static_cast<unsigned long>(pid));
    return 1;
  }
  DWORD code = 0;
  const bool ended = WaitForSingleObject(p, timeout) == WAIT_OBJECT_0 && GetExitCodeProcess(p, &code);
  CloseHandle(p);
  if (ended) std::printf("EXIT %lu\n", static_cast<unsigned long>(code));
  else std::printf("RUNNING\n");
  return 0;
}

int run(const std::wstring& commandLine) {
  std::wstring line = commandLine;  // CreateProcessW may write to it
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("ERROR cannot start (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  std::printf("EXIT %lu\n", static_cast<unsigned long>(code));
  return 0;
}

int shortPath(const wchar_t* path) {
  wchar_t out[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(path, out, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    std::printf("ERROR no short path (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  line("SHORT", out);
  return 0;
}

const wchar_t* g_closeLog = nullptr;

LRESULT CALLBACK hungProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    if (FILE* f = _wfopen(g_closeLog, L"ab")) {
      std::fputs("WM_CLOSE\n", f);
      std::fclose(f);
    }
    return 0;  // asked to close, and stays
  }
  return DefWindowProcW(w, msg, wParam, lParam);
}

int hung(const wchar_t* closeLog) {
  g_closeLog = closeLog;
  WNDCLASSW wc{};
  wc.lpfnWndProc = hungProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"NudgewellForm";
  if (!RegisterClassW(&wc)) return 1;
  if (!CreateWindowExW(0, wc.lpszClassName, L"Nudgewell", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr,
                       wc.hInstance, nullptr))
    return 1;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

int hold(const wchar_t* file, const wchar_t* until) {
  HANDLE h = CreateFileW(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::printf("ERROR cannot open (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  std::printf("HELD\n");
  std::fflush(stdout);
  for (int i = 0; i < 1200 && GetFileAttributesW(until) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  CloseHandle(h);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring cmd = argv[1];
  if (cmd == L"shortcut") {
    CoInitialize(nullptr);
    int rc = shortcut(argv[2]);
    CoUninitialize();
    return rc;
  }
  if (cmd == L"reg" || cmd == L"classes") {
    HKEY root = cmd == L"reg" ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
    const bool keyOnly = argc > 3 && std::wstring(argv[3]) == L"--key";
    const wchar_t* value = argc > 3 && !keyOnly ? argv[3] : nullptr;
    return reg(root, argv[2], value, keyOnly);
  }
  if (cmd == L"run") return run(argv[2]);
  if (cmd == L"hung") return hung(argv[2]);
  if (cmd == L"short") return shortPath(argv[2]);
  if (cmd == L"hold" && argc > 3) return hold(argv[2], argv[3]);
  if (cmd == L"exitcode" && argc > 3)
    return exitCode(std::wcstoul(argv[2], nullptr, 0), std::wcstoul(argv[3], nullptr, 0));
  return 2;
}
