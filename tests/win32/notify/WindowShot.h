#pragma once
#include <windows.h>

#include <string>

namespace nw::shots {

// Lets the window and its controls paint, then copies what the screen shows of it (frame
// included) into a 24-bit BMP file. Returns false when the window is not on the screen or the
// file cannot be written.
bool writeWindowBmp(HWND window, const std::wstring& path);

// Handles the messages that are waiting, for about the given time.
void settle(DWORD milliseconds);

}  // namespace nw::shots
