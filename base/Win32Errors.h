#pragma once
#include <windows.h>

#include <string>

// The system's own text for an error code or HRESULT, without the trailing line break.
std::wstring win32Message(DWORD code);
long hresultFromWin32(LONG code);

// Raises RunError for a failed COM call: the object's error information when it set some,
// otherwise the system's text for hr.
[[noreturn]] void raiseComError(HRESULT hr, const std::wstring& what);
