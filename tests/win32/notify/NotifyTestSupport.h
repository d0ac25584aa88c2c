#pragma once
// Small helpers for driving the notify windows through the real message loop.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace nw::test {

// Answers every message box with OK and keeps what it was asked; restores the real box when
// it goes.
class MsgBoxes {
 public:
  struct Box {
    std::wstring text;
    UINT flags;
    std::wstring title;
  };
  MsgBoxes();
  ~MsgBoxes();
  MsgBoxes(const MsgBoxes&) = delete;
  MsgBoxes& operator=(const MsgBoxes&) = delete;
  const std::vector<Box>& boxes() const { return boxes_; }
  std::vector<std::wstring> texts() const;

 private:
  std::vector<Box> boxes_;
};

// Handles the thread's messages for about that long (timers tick meanwhile).
void pumpFor(DWORD milliseconds);
// Handles messages until done() holds; false when it still does not after timeoutMs.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 15000);

// Characters as typing delivers them to a control (WM_CHAR, one by one).
void typeInto(HWND control, const std::wstring& text);
// A left click in the middle of a control, queued as the mouse would queue it.
void clickLabel(HWND control);

// Windows of this thread and the process's GDI and USER objects.
struct ResourceCounts {
  int threadWindows = 0;
  DWORD gdiObjects = 0, userObjects = 0;
  friend bool operator==(const ResourceCounts&, const ResourceCounts&) = default;
};
ResourceCounts resourceCounts();

// Runs action from the message loop if it is still alive after timeoutMs: it keeps a test that
// waits in a modal show from hanging. One at a time.
class Watchdog {
 public:
  Watchdog(UINT timeoutMs, std::function<void()> action);
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  bool fired() const;
};

}  // namespace nw::test
