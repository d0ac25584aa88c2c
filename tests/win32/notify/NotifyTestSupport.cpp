/*
 * Runs windows on the test's own thread by draining its message queue, sleeping until more input
 * or a deadline, and draining again. Message boxes are answered by a handler that records them,
 * and a thread timer can break into a modal loop that the test itself cannot leave.
 */
#include "tests/win32/notify/NotifyTestSupport.h"

#include <utility>

#include "toolkit/App.h"

namespace nw::test {

MsgBoxes::MsgBoxes() {
  // The handler captures this, so the destructor has to clear it before boxes_ goes.
  tk::setMsgBoxHandler([this](const std::wstring& text, UINT flags, const std::wstring& title) {
    boxes_.push_back({text, flags, title});
    return IDOK;
  });
}
MsgBoxes::~MsgBoxes() { tk::setMsgBoxHandler({}); }

std::vector<std::wstring> MsgBoxes::texts() const {
  std::vector<std::wstring> t;
  for (const Box& b : boxes_) t.push_back(b.text);
  return t;
}

namespace {
void handleWaiting() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) tk::dispatchMessage(msg);
}
}  // namespace

void pumpFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    handleWaiting();
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to zero.
    const DWORD passed = GetTickCount() - start;
    if (passed >= milliseconds) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - passed, QS_ALLINPUT);
  }
}

bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    handleWaiting();
    // Tested after draining and before the deadline, so a zero timeout still gets one full try.
    if (done()) return true;
    const DWORD passed = GetTickCount() - start;
    if (passed >= timeoutMs) return false;
    // Waits at most 50 ms, since done() may come true without any message arriving to wake the
    // thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

void typeInto(HWND control, const std::wstring& text) {
  for (wchar_t ch : text) SendMessageW(control, WM_CHAR, ch, 1);
}

void clickLabel(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
  // Posted, not sent: the click is handled only once the caller pumps messages.
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(control, WM_LBUTTONUP, 0, at);
}

namespace {
BOOL CALLBACK countWindow(HWND, LPARAM counter) {
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}
}  // namespace

ResourceCounts resourceCounts() {
  ResourceCounts c;
  EnumThreadWindows(GetCurrentThreadId(), countWindow, reinterpret_cast<LPARAM>(&c.threadWindows));
  c.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  c.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  return c;
}

namespace {
// Shared at file level because a timer callback receives no user pointer; a second Watchdog would
// overwrite the first one's state.
struct WatchdogState {
  UINT_PTR timer = 0;
  std::function<void()> action;
  bool fired = false;
} watchdog;

void CALLBACK watchdogFired(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, std::exchange(watchdog.timer, 0));
  watchdog.fired = true;
  // The action is moved out before it runs, and the timer is already dead, so an action that pumps
  // messages cannot set it off again.
  if (auto action = std::exchange(watchdog.action, nullptr)) action();
}
}  // namespace

Watchdog::Watchdog(UINT timeoutMs, std::function<void()> action) {
  watchdog.fired = false;
  watchdog.action = std::move(action);
  watchdog.timer = SetTimer(nullptr, 0, timeoutMs, watchdogFired);
}
Watchdog::~Watchdog() {
  if (watchdog.timer) KillTimer(nullptr, std::exchange(watchdog.timer, 0));
  watchdog.action = nullptr;
}
bool Watchdog::fired() const { return watchdog.fired; }

}  // namespace nw::test
