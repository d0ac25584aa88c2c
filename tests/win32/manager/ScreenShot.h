#pragma once
#include <windows.h>

#include <string>

namespace nw::manager::shots {

// Lets the window paint, then copies what the screen shows of it (frame included) into a
// 24-bit BMP file. False when the window is not on the screen or the file cannot be written.
bool writeWindowBmp(HWND window, const std::wstring& path);

// Handles the waiting messages for about the given time.
void settle(DWORD milliseconds);

}  // namespace nw::manager::shots
