#pragma once
// What every Win32 test program of the project shares: a message pump that never blocks for
// ever, typing into the focused control, a recorder for message boxes, a temporary folder, a
// settable clock, and counts of the process's window-system objects.
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/Dates.h"

namespace nw::test {

// Runs the thread's messages, with the toolkit's keyboard navigation, for about ms
// milliseconds. A quit request met on the way is dropped (tests load and unload many forms).
void pumpFor(int ms);
// Runs messages until done() is true (checked before each wait) or timeoutMs has passed;
// answers done() at the end.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs);
// Runs what is in the queue now, and what that produces, without waiting for anything more.
void pumpPending();

// Types into the focused window as the keyboard would: "{ENTER}", "{TAB}" and "{BACKSPACE}"
// arrive as key-down/key-up (the loop's translation makes their characters), every other
// character as the WM_CHAR the keyboard layout would produce. Then runs the queue.
void typeKeys(const std::wstring& keys);

// One key pressed on the focused window as the keyboard delivers it, with modifier keys held:
// the thread's key state says they are down while the key-down and key-up are handled (Alt
// makes them WM_SYSKEYDOWN / WM_SYSKEYUP with the Alt bit set). Then runs the queue.
enum KeyModifiers : unsigned { kNoModifier = 0, kShift = 1, kCtrl = 2, kAlt = 4 };
void pressKey(UINT vk, unsigned modifiers = kNoModifier);

// A left click in the middle of a control, queued as the mouse would queue it.
void clickCentre(HWND control);
// What the system does when the user picks a window with Alt+Tab: it comes to the front and
// takes the keyboard (the window's own activation puts the focus in it). Waits until it has.
void bringForwardAsAltTabDoes(HWND window);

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

// Runs inside from the message loop of the modal show that open starts (a timer's tick inside
// that loop, taken only while a window that open() showed modally is in front), then after() to
// close whatever inside left open. Answers whether inside ran, that is, whether a modal window
// came up; an exception out of inside is a test failure.
bool whileModal(const std::function<void()>& open, const std::function<void()>& inside,
                const std::function<void()>& after);

// Installs itself as the message-box seam for its lifetime and records every box. Each box is
// answered from the queue of answers, else with OK (1) for an OK-only box and Yes (6) for the
// others.
class MsgBoxRecorder {
 public:
  struct Call {
    std::wstring text;
    UINT flags = 0;
    std::wstring title;
  };
  MsgBoxRecorder();
  ~MsgBoxRecorder();
  MsgBoxRecorder(const MsgBoxRecorder&) = delete;
  MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

  void answer(int button) { answers_.push_back(button); }
  const std::vector<Call>& calls() const { return calls_; }
  // Runs while the box is "up", before it is answered: what a test wants to see at that moment.
  std::function<void(const Call&)> onShow;

 private:
  std::vector<Call> calls_;
  std::deque<int> answers_;
};

// A new empty folder under %TEMP%, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring file(const std::wstring& name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

// The program's clock for the lifetime of the object: stands still at what it was set to.
class TestClock {
 public:
  explicit TestClock(LocalDateTime start);
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  void set(LocalDateTime now);
  LocalDateTime now() const;
  void advanceMinutes(int minutes);

 private:
  struct State;
  State* state_;
};

// What a window's client area looks like, painted through WM_PRINT into memory (the screen
// plays no part, so a covered or off-screen window reads the same).
struct ClientPixels {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // row by row, 0x00BBGGRR
  COLORREF at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // How many pixels inside r (clipped to the picture) the predicate accepts.
  int count(RECT r, const std::function<bool(COLORREF)>& accept) const;
};
ClientPixels captureClient(HWND window);

// The window-system objects and the handles of this process. GetGuiResources and
// GetProcessHandleCount answer 0 where the system does not keep those counts (Wine); then the
// objects are counted by looking at every handle value that can name one. The toolkit's own
// count of its fonts and brushes and the number of windows of this thread are always there.
struct GuiCounts {
  DWORD gdiObjects = 0;     // GetGuiResources, else the live objects of the GDI handle table
  DWORD userObjects = 0;    // GetGuiResources only: 0 where it does not answer
  DWORD kernelHandles = 0;  // GetProcessHandleCount, else the handle values that are open
  int toolkitGdiObjects = 0;
  int threadWindows = 0;
  friend bool operator==(const GuiCounts&, const GuiCounts&) = default;
};
GuiCounts guiCounts();

// A test failure for every count that grew from before to after over `rounds` rounds of
// opening and closing something: the toolkit's count and the windows must come back exactly;
// the system's GDI objects and the process's handles may keep a few that a first use makes
// (a cache, a loaded library), but fewer than one in ten rounds, where a leak in the round
// leaves one a round at least. A system count that answers nothing fails here rather than
// compare 0 with 0; the USER object count is held only where the system answers it.
void expectNoGrowth(const GuiCounts& before, const GuiCounts& after, int rounds);

}  // namespace nw::test
