#pragma once
// What the screenshot programs share: copying a window off the screen into a BMP file, and the
// run around it (a demo database of its own, a standing clock, message boxes counted as
// failures).
#include <windows.h>

#include <string>

#include "base/Dates.h"
#include "tests/win32/support/Win32Test.h"

namespace nw::test {

// Lets the window and its controls paint, then copies what the screen shows of it (frame
// included) into a 24-bit BMP file. bringToFront first makes it the foreground window, for a
// window that a modal loop or another window may have covered. False when the window is not
// on the screen or the file cannot be written.
bool writeWindowBmp(HWND window, const std::wstring& path, bool bringToFront = false);

// Handles the messages that are waiting, for about the given time.
void settle(DWORD milliseconds);

// One run of a screenshot program. Makes an empty database in a folder of its own and points
// the program at it, stands the clock at now, and counts every message box as a failure (a
// shot program's windows should never show one). Raises RunError when the database cannot be
// made.
class ShotRun {
 public:
  ShotRun(std::wstring outFolder, LocalDateTime now);
  ~ShotRun();
  ShotRun(const ShotRun&) = delete;
  ShotRun& operator=(const ShotRun&) = delete;

  void addReminder(const wchar_t* date, const wchar_t* time, const wchar_t* text, const wchar_t* daily,
                   const wchar_t* status);
  // Writes the window into the output folder as name and says so; a failure when it cannot.
  bool shoot(HWND window, const wchar_t* name, bool bringToFront = false);
  void fail() { ++failures_; }
  // The program's exit code: 0 when every shot was written and no box came up.
  int exitCode() const { return failures_ == 0 ? 0 : 1; }

 private:
  std::wstring out_;
  TempFolder folder_;
  TestClock clock_;
  int failures_ = 0;
};

}  // namespace nw::test
