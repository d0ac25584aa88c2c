// The entry point of every Win32 test program: the toolkit's start-up and OLE, as in the
// program itself, then GoogleTest.
#include <windows.h>
#include <ole2.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "toolkit/App.h"

namespace {

// Under Wine on a bare X server (no window manager) every hide or destroy of a visible window
// waits two seconds for a window manager to confirm it. Wine's X11 driver can be told, for one
// program, to keep its windows to itself; it reads that when the program starts, so the first
// run that has to write the setting starts the program once more and hands back its result.
// Nothing of this happens on Windows. Returns -1 when this process is the one that goes on.
int unmanagedWindowsUnderWine() {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) return -1;
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return -1;
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  const std::wstring key = std::wstring(L"Software\\Wine\\AppDefaults\\") + name + L"\\X11 Driver";
  wchar_t value[8] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Managed", RRF_RT_REG_SZ, nullptr, value, &size) ==
          ERROR_SUCCESS &&
      value[0] == L'N')
    return -1;
  if (RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Managed", REG_SZ, L"N", 2 * sizeof(wchar_t)) !=
      ERROR_SUCCESS)
    return -1;
  std::wstring commandLine = GetCommandLineW();
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  if (const int rerun = unmanagedWindowsUnderWine(); rerun >= 0) return rerun;
  tk::initApplication();
  const HRESULT ole = OleInitialize(nullptr);
  // A failed assertion must not wait for someone to close a crash dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (SUCCEEDED(ole)) OleUninitialize();
  return result;
}
