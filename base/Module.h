#pragma once
// The module a piece of code lives in, and the file it was loaded from.
#include <windows.h>

#include <string>

// The module (the program, or a library such as Perchlight.dll) whose image holds `address`;
// nullptr when the system cannot tell. Pass the address of a function of the caller's own.
HMODULE moduleOf(const void* address);

// The full path of a module's file (nullptr: the program's), however long it is. Empty when it
// cannot be read; GetLastError then says why (ERROR_FILENAME_EXCED_RANGE: longer than any path
// the system allows).
std::wstring modulePath(HMODULE module);
