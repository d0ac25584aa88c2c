/*
 * Builds the quoted start command and stores it under the current user's Run key, turning a
 * failure of either registry call into a RunError.
 */
#include "resident/Autostart.h"

#include <windows.h>

#include "base/Owners.h"
#include "base/RunError.h"
#include "base/Win32Errors.h"

namespace nw::resident {

std::wstring autostartCommand(const std::wstring& programFolder) {
  return L"\"" + programFolder + L"\\Nudgewell.exe\"";
}

void writeAutostartValue(const std::wstring& programFolder) {
  const std::wstring fullName = std::wstring(L"HKCU\\") + kRunKey + L"\\" + kRunValueName;
  HKEY raw = nullptr;
  // Opens the key if it exists and creates it otherwise, asking only for the right to set values.
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_SET_VALUE, nullptr, &raw, nullptr);
  if (rc != ERROR_SUCCESS) {
    throw RunError(hresultFromWin32(rc),
                   L"Unable to open registry key \"" + fullName + L"\" for writing. " + win32Message(rc));
  }
  // Owned before the write, so the throw below still closes the key.
  UniqueRegKey key(raw);
  const std::wstring data = autostartCommand(programFolder);
  // The size is in bytes and counts the terminating null: 20 characters give 42.
  rc = RegSetValueExW(key.get(), kRunValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  if (rc != ERROR_SUCCESS) {
    throw RunError(hresultFromWin32(rc),
                   L"Unable to write the registry value \"" + fullName + L"\". " + win32Message(rc));
  }
}

}  // namespace nw::resident
