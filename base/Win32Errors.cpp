/*
 * Turns system error codes and failed COM calls into readable text, and throws the latter as
 * RunError. win32Message also serves as the fallback when COM error information gives no
 * description.
 */
#include "base/Win32Errors.h"

#include <oleauto.h>

#include "base/Owners.h"
#include "base/RunError.h"

std::wstring win32Message(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a new buffer's address in buffer, hence the cast and
  // the LocalFree below.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (n && buffer) text.assign(buffer, n);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
    text.pop_back();
  if (text.empty()) {
    wchar_t hex[16];
    wsprintfW(hex, L"0x%08lX", static_cast<unsigned long>(code));
    text = std::wstring(L"Error ") + hex;
  }
  return text;
}

long hresultFromWin32(LONG code) { return static_cast<long>(HRESULT_FROM_WIN32(static_cast<DWORD>(code))); }

void raiseComError(HRESULT hr, const std::wstring& what) {
  std::wstring description;
  ComPtr<IErrorInfo> info;
  // Compared with S_OK because GetErrorInfo returns S_FALSE, also a success code, when no error
  // object is set.
  if (GetErrorInfo(0, info.put()) == S_OK && info) {
    Bstr text;
    if (SUCCEEDED(info->GetDescription(text.put())) && text.get()) description = text.get();
  }
  if (description.empty()) description = win32Message(static_cast<DWORD>(hr));
  throw RunError(static_cast<long>(hr), what + L": " + description);
}
