#pragma once
// What the resident tests share: paths of the files the build made, copies of them, and
// child processes of the real program with their windows.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace restest {

// A path the build handed over (a host path under Wine) as a Windows path.
std::wstring buildPath(const char* path);

// A fresh folder under %TEMP% whose name carries spaces and a non-ASCII letter; removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::wstring& hint = L"Nudgewell T\u00e9st");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

void copyFileOrFail(const std::wstring& from, const std::wstring& to);

// One top-level window as another process shows it.
struct WindowInfo {
  HWND hwnd = nullptr;
  DWORD pid = 0;
  std::wstring cls, text;
  bool visible = false;
  std::vector<std::wstring> childTexts;  // message boxes keep their text in a child
};
std::vector<WindowInfo> windowsOf(DWORD pid);

// A message box of that process (a visible dialog of the system's dialog class), if any.
bool findMessageBox(DWORD pid, WindowInfo* box);
// Presses the box's OK button the way a click does.
void pressOk(const WindowInfo& box);

// The toolkit asks the thread's loop to end when the last form unloads; between tests nothing
// should end the next test's loops.
void dropQuitRequests();

// Runs f once from this thread's message loop shortly after, whichever loop is pumping (a modal
// show's included). One at a time: a later call replaces what is still waiting.
void later(std::function<void()> f);
// Drops what later() still has waiting.
void cancelLater();

// Waits (pumping this thread's messages) until pred holds or timeoutMs passes.
bool waitFor(const std::function<bool()>& pred, DWORD timeoutMs);

// The real program started from a folder, as Windows starts it (working folder = the folder).
class ChildProgram {
 public:
  explicit ChildProgram(const std::wstring& exePath);
  ~ChildProgram();  // a child still running is ended
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  DWORD pid() const { return pid_; }
  bool running() const;
  // Waits for the end; returns the exit code, or STILL_ACTIVE on timeout.
  DWORD waitExit(DWORD timeoutMs);
  // A visible top-level window with this caption, waiting for it. A message box that shows up
  // instead is reported through *unexpectedBox (its text) and ends the wait.
  HWND waitWindow(const std::wstring& caption, DWORD timeoutMs, std::wstring* unexpectedBox = nullptr);
  HWND startupWindow();  // the invisible "Nudgewell" window

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// HKCU\...\Run\Reminder, put back as it was when the object goes, or earlier by restore():
// Wine starts the Run entries at every boot of the prefix, so a test puts it back as soon as it
// has read what the program wrote.
class RunValueGuard {
 public:
  RunValueGuard();
  ~RunValueGuard() { restore(); }
  void restore();
  RunValueGuard(const RunValueGuard&) = delete;
  RunValueGuard& operator=(const RunValueGuard&) = delete;

 private:
  bool had_ = false;
  std::wstring value_;
};
// The current data of the Run value and whether it exists.
bool readRunValue(std::wstring* data, DWORD* type = nullptr);

}  // namespace restest
