/*
 * Drives real windows from a test on one thread. Input is posted to the queue and the pump
 * functions pass it to the toolkit's dispatcher, so a posted key or click has no effect until
 * something pumps: typeKeys and pressKey do so themselves, clickCentre leaves it to its caller.
 * Code blocked in a modal loop is reached through thread timers. Their callbacks take no user
 * pointer, so Watchdog and whileModal keep their state in file-level variables, one set apiece.
 * The rest swaps the message box handler and the clock for an object's lifetime, and measures
 * pixels and object counts.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "base/Clock.h"
#include "tests/win32/support/Win32Test.h"
#include "toolkit/App.h"
#include "toolkit/Forms.h"
#include "toolkit/Internal.h"

namespace nw::test {

namespace {

// Runs one message that is there now; false when the queue is empty.
bool runOne() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  // WM_QUIT is taken off the queue but not dispatched, and still counts as a message run, so the
  // pumping goes on after it.
  if (msg.message != WM_QUIT) tk::dispatchMessage(msg);
  return true;
}

void post(HWND target, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!PostMessageW(target, msg, wParam, lParam)) throw std::runtime_error("PostMessage failed");
}

void postKeyStroke(HWND target, UINT vk) {
  // The low word of lParam is the repeat count and bits 16 to 23 are the scan code. Enter, with
  // scan code 0x1C, goes down as 0x001C0001 and comes up as 0xC01C0001: the two top bits say that
  // the key was down and is now being released.
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  post(target, WM_KEYDOWN, vk, scan | 1);
  post(target, WM_KEYUP, vk, scan | 1 | static_cast<LPARAM>(0xC0000000u));
}

}  // namespace

void pumpPending() {
  // Bounded: a window that keeps invalidating itself must not hang a test.
  const DWORD start = GetTickCount();
  // The unsigned subtraction stays right when the tick count wraps round to zero.
  while (runOne() && GetTickCount() - start < 5000) {
  }
}

void pumpFor(int ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    while (runOne()) {
      // The time is checked after every message too, so a steady stream of them cannot stretch the
      // wait.
      if (static_cast<int>(GetTickCount() - start) >= ms) return;
    }
    const int elapsed = static_cast<int>(GetTickCount() - start);
    if (elapsed >= ms) return;
    // MWMO_INPUTAVAILABLE makes the wait return for input that is already in the queue, even if an
    // earlier peek has seen it. Without it such a message could lie there until the time ran out.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ms - elapsed), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    const int elapsed = static_cast<int>(GetTickCount() - start);
    // One last look, because the condition may have come true since the check above.
    if (elapsed >= timeoutMs) return done();
    if (!runOne()) {
      // Waits in slices of at most 20 ms, since done() may depend on something that sends no
      // message to wake the thread.
      const int wait = std::min(timeoutMs - elapsed, 20);
      MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
}

void typeKeys(const std::wstring& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The focus is read afresh for each key, because the key before may have moved it, as {TAB}
    // does.
    HWND target = GetFocus();
    if (!target) throw std::runtime_error("typeKeys: nothing has the focus");
    if (keys[i] == L'{') {
      const std::size_t close = keys.find(L'}', i);
      if (close == std::wstring::npos) throw std::runtime_error("typeKeys: unclosed {");
      const std::wstring name = keys.substr(i + 1, close - i - 1);
      // Leaves i on the closing brace and the loop's ++i steps past it: in "a{TAB}b" it goes from
      // 1 to 5, then on to 6 for the b. An opening brace therefore cannot be typed as a character.
      i = close;
      if (name == L"ENTER") postKeyStroke(target, VK_RETURN);
      else if (name == L"TAB") postKeyStroke(target, VK_TAB);
      else if (name == L"BACKSPACE") postKeyStroke(target, VK_BACK);
      else throw std::runtime_error("typeKeys: unknown key name");
    } else {
      post(target, WM_CHAR, keys[i], 1);
    }
    // One key at a time, as a typist would: the next key goes to wherever the focus is now.
    pumpPending();
  }
}

void pressKey(UINT vk, unsigned modifiers) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  if (!target) throw std::runtime_error("pressKey: nothing has the focus");
  // Posted key messages do not change the thread's key state, so the modifiers are written into it
  // by hand. The state found here is put back at the end.
  BYTE before[256] = {};
  GetKeyboardState(before);
  BYTE held[256];
  std::copy(std::begin(before), std::end(before), std::begin(held));
  const struct {
    unsigned flag;
    int vk, left;
  } mods[] = {{kShift, VK_SHIFT, VK_LSHIFT}, {kCtrl, VK_CONTROL, VK_LCONTROL}, {kAlt, VK_MENU, VK_LMENU}};
  for (const auto& m : mods) {
    // The high bit, 0x80, means down. The general and the left-hand key are set together, so code
    // that asks for either gets the same answer, and a modifier that was not requested is written
    // as up in both.
    const BYTE state = (modifiers & m.flag) ? 0x80 : 0x00;
    held[m.vk] = state;
    held[m.left] = state;
  }
  SetKeyboardState(held);
  const bool alt = (modifiers & kAlt) != 0;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  // Bit 29 of lParam is the context code, which says that Alt is held.
  const LPARAM context = alt ? static_cast<LPARAM>(1) << 29 : 0;
  post(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, scan | context | 1);
  pumpPending();
  // The key-down may have moved the focus or closed the window; the key-up goes where the
  // keyboard would send it now.
  HWND now = GetFocus();
  if (!now) now = GetActiveWindow();
  if (now) post(now, alt ? WM_SYSKEYUP : WM_KEYUP, vk, scan | context | 1 | static_cast<LPARAM>(0xC0000000u));
  pumpPending();
  // Restored after the second pump, because handlers read the key state while the messages are
  // being run.
  SetKeyboardState(before);
}

void clickCentre(HWND control) {
  RECT r{};
  GetClientRect(control, &r);
  // Client coordinates, as mouse messages carry them: a control of 80 by 24 is clicked at (40,
  // 12). The messages go straight to the control, so it does not matter what covers it.
  const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
  PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(control, WM_LBUTTONUP, 0, at);
}

void bringForwardAsAltTabDoes(HWND window) {
  SetForegroundWindow(window);
  // The system may refuse or delay the change of foreground window, so this waits for both
  // conditions, for two seconds at most. The outcome is not passed on to the caller.
  pumpUntil([&] { return GetForegroundWindow() == window && GetActiveWindow() == window; }, 2000);
  pumpPending();
}

// ---- Watchdog ------------------------------------------------------------------------------

namespace {
struct WatchdogState {
  UINT_PTR timer = 0;
  std::function<void()> action;
  bool fired = false;
} watchdog;

void CALLBACK watchdogFired(HWND, UINT, UINT_PTR, DWORD) {
  // The timer would repeat, and action may pump messages itself, so it is stopped before action
  // runs. Zeroing the id tells the destructor that there is nothing left to kill.
  KillTimer(nullptr, std::exchange(watchdog.timer, 0));
  watchdog.fired = true;
  // Moved into a local, so the function stays alive even if the Watchdog is destroyed while it
  // runs.
  if (auto action = std::exchange(watchdog.action, nullptr)) action();
}
}  // namespace

Watchdog::Watchdog(UINT timeoutMs, std::function<void()> action) {
  watchdog.fired = false;
  watchdog.action = std::move(action);
  // With no window the system picks the timer's id and delivers the tick through this thread's
  // message loop, so a wait that does not pump is not interrupted.
  watchdog.timer = SetTimer(nullptr, 0, timeoutMs, watchdogFired);
}
Watchdog::~Watchdog() {
  if (watchdog.timer) KillTimer(nullptr, std::exchange(watchdog.timer, 0));
  watchdog.action = nullptr;
}
bool Watchdog::fired() const { return watchdog.fired; }

// ---- whileModal ----------------------------------------------------------------------------

namespace {
// Shared between whileModal and its timer callback. There is one of these, so an inner whileModal
// call would overwrite the record of an outer one.
struct ModalPart {
  std::function<void()> inside, after;
  HWND before = nullptr;  // the window that was modal before open() ran, if any
  bool ran = false;
} modalPart;

void CALLBACK runInside(HWND, UINT, UINT_PTR id, DWORD) {
  // Only from the loop of a modal show that open() started: a tick that arrives while open()
  // still pumps messages on its way there (a key press being handled, say) waits for the next.
  const HWND modal = tk::frontModalWindow();
  if (!modal || modal == modalPart.before) return;
  KillTimer(nullptr, id);
  std::function<void()> inside = std::exchange(modalPart.inside, nullptr);
  std::function<void()> after = std::exchange(modalPart.after, nullptr);
  // Set before inside runs, so a part that throws still counts as having run.
  modalPart.ran = true;
  // The exception must not travel through the system's timer dispatch, so it becomes a test
  // failure here. It also must not skip after(), which closes the window so that open() can
  // return.
  try {
    if (inside) inside();
  } catch (...) {
    ADD_FAILURE() << "an exception escaped the modal part of the test";
  }
  try {
    if (after) after();
  } catch (...) {
    ADD_FAILURE() << "closing the modal window failed";
  }
}
}  // namespace

bool whileModal(const std::function<void()>& open, const std::function<void()>& inside,
                const std::function<void()>& after) {
  // Filled in before open() runs, so that the first tick finds its work and the earlier modal
  // window, if there is one, is not mistaken for the new one.
  modalPart = {inside, after, tk::frontModalWindow(), false};
  // Ticks about every 50 ms until runInside finds a new modal window and kills the timer.
  const UINT_PTR id = SetTimer(nullptr, 0, 50, runInside);
  open();
  const bool ran = modalPart.ran;
  if (!ran) {
    // No modal window of open()'s came up: the timer is still waiting for one.
    KillTimer(nullptr, id);
  }
  modalPart = {};
  return ran;
}

// ---- MsgBoxRecorder ------------------------------------------------------------------------

MsgBoxRecorder::MsgBoxRecorder() {
  tk::setMsgBoxHandler([this](const std::wstring& text, UINT flags, const std::wstring& title) {
    calls_.push_back(Call{text, flags, title});
    // Runs before the answers are looked at, so onShow can still queue the answer for this very
    // box.
    if (onShow) onShow(calls_.back());
    if (!answers_.empty()) {
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
    // The low four bits of flags name the set of buttons and the icon lies above them: MB_OK |
    // MB_ICONERROR is 0x10 and gives OK, MB_YESNO | MB_ICONQUESTION is 0x24 and gives Yes.
    return (flags & 0x0F) == MB_OK ? IDOK : IDYES;
  });
}

MsgBoxRecorder::~MsgBoxRecorder() { tk::setMsgBoxHandler(nullptr); }

// ---- TempFolder ------------------------------------------------------------------------------

namespace {
void removeTree(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring full = folder + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(full);
      } else {
        // DeleteFileW refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(find, &fd));
    // The search handle has to be closed first, since an open one keeps the folder from being
    // removed.
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}
}  // namespace

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW answers 0 on failure and the size it needs when the buffer is too small.
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  std::wstring base(temp);
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring candidate = base + L"\\nwtest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
    // Fails when the folder exists already, so success means that it is new. The counter lives on
    // across objects, which keeps two folders made within one tick apart.
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
  if (!path_.empty()) removeTree(path_);
}

// ---- TestClock -------------------------------------------------------------------------------

struct TestClock::State {
  LocalDateTime now;
};

TestClock::TestClock(LocalDateTime start) : state_(new State{start}) {
  State* s = state_;
  setTestClock([s] { return s->now; });
}

TestClock::~TestClock() {
  // The installed clock reads state_, so it is taken out before the state is deleted.
  clearTestClock();
  delete state_;
}

void TestClock::set(LocalDateTime now) { state_->now = now; }
LocalDateTime TestClock::now() const { return state_->now; }

void TestClock::advanceMinutes(int minutes) {
  LocalDateTime& t = state_->now;
  long long total = static_cast<long long>(t.hour) * 60 + t.minute + minutes;
  // Division truncates towards zero, so a negative total is rounded to the day before by hand.
  // 23:50 plus 20 minutes is 1450: one day on, 00:10. 00:10 minus 20 is -10: days is -1, which
  // leaves 1430, or 23:50 the day before.
  long long days = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
  total -= days * 1440;
  t.date = addDays(t.date, days);
  t.hour = static_cast<int>(total / 60);
  t.minute = static_cast<int>(total % 60);
}

// ---- pixels ------------------------------------------------------------------------------------

int ClientPixels::count(RECT r, const std::function<bool(COLORREF)>& accept) const {
  int n = 0;
  // Clipping keeps at(), which does not check its arguments, inside the vector. An empty or
  // inverted r counts 0.
  for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
    for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
      if (accept(at(x, y))) ++n;
  return n;
}

ClientPixels captureClient(HWND window) {
  ClientPixels out;
  RECT rc;
  if (!GetClientRect(window, &rc) || rc.right <= 0 || rc.bottom <= 0) return out;
  out.width = rc.right;
  out.height = rc.bottom;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = out.width;
  bi.bmiHeader.biHeight = -out.height;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!dc || !bmp) {
    if (bmp) DeleteObject(bmp);
    if (dc) DeleteDC(dc);
    // A fresh result, because out already has its size set but holds no pixels to match it.
    return ClientPixels{};
  }
  HGDIOBJ old = SelectObject(dc, bmp);
  SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  // GDI may batch its drawing, so it is flushed before the bits are read directly.
  GdiFlush();
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  const auto* src = static_cast<const DWORD*>(bits);
  // Rows of 32-bit pixels need no padding, so one index runs straight through the picture.
  for (std::size_t i = 0; i < out.pixels.size(); ++i) {
    const DWORD v = src[i];  // 0x00RRGGBB in a DIB
    // COLORREF keeps red in the low byte, so red and blue change places: 0x00FF8000 becomes
    // 0x000080FF.
    out.pixels[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
  // first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return out;
}

// ---- counts ------------------------------------------------------------------------------------

namespace {
BOOL CALLBACK countChild(HWND, LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  return TRUE;
}
BOOL CALLBACK countTop(HWND w, LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  // Grandchildren are included by EnumChildWindows itself, which is why countChild does not
  // recurse.
  EnumChildWindows(w, &countChild, param);  // every descendant
  return TRUE;
}

// Wine's GDI handles carry the index of their entry in the handle table in their low word, and a
// handle that is the index alone names whatever lives at that entry, so walking the indices
// counts the live objects. Where the system keeps a count of its own (Windows) this is never
// used: GetGuiResources answers there.
DWORD gdiObjectsInTheHandleTable() {
  DWORD n = 0;
  for (UINT_PTR index = 1; index <= 0xFFFF; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++n;
  return n;
}

// Kernel handle values are multiples of four from 4 up, given out lowest first; a test process
// holds a few hundred at most, so the first 8192 values cover it many times over.
DWORD openHandleValues() {
  DWORD n = 0, flags = 0;
  for (UINT_PTR value = 4; value <= 4 * 8192; value += 4)
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++n;
  return n;
}

}  // namespace

GuiCounts guiCounts() {
  GuiCounts c;
  c.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (c.gdiObjects == 0) c.gdiObjects = gdiObjectsInTheHandleTable();
  c.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (!GetProcessHandleCount(GetCurrentProcess(), &c.kernelHandles) || c.kernelHandles == 0)
    c.kernelHandles = openHandleValues();
  c.toolkitGdiObjects = tk::detail::liveGdiObjects();
  EnumThreadWindows(GetCurrentThreadId(), &countTop, reinterpret_cast<LPARAM>(&c.threadWindows));
  return c;
}

void expectNoGrowth(const GuiCounts& before, const GuiCounts& after, int rounds) {
  // Integer division: 50 rounds allow a growth of 5, while a leak of one a round shows as 50.
  // Fewer than ten rounds allow none.
  const long slack = rounds / 10;
  EXPECT_EQ(after.toolkitGdiObjects, before.toolkitGdiObjects) << "the toolkit's fonts and brushes";
  EXPECT_EQ(after.threadWindows, before.threadWindows) << "windows of the thread";
  EXPECT_GT(before.gdiObjects, 0u) << "no count of GDI objects answered";
  // Converted to long before subtracting, because a count that fell from 120 to 118 must give -2
  // and not wrap to a huge unsigned number.
  EXPECT_LE(long(after.gdiObjects) - long(before.gdiObjects), slack)
      << "GDI objects: " << before.gdiObjects << " before, " << after.gdiObjects << " after " << rounds << " rounds";
  EXPECT_GT(before.kernelHandles, 0u) << "no count of handles answered";
  EXPECT_LE(long(after.kernelHandles) - long(before.kernelHandles), slack)
      << "handles: " << before.kernelHandles << " before, " << after.kernelHandles << " after " << rounds << " rounds";
  if (before.userObjects != 0) {
    EXPECT_LE(long(after.userObjects) - long(before.userObjects), slack)
        << "USER objects: " << before.userObjects << " before, " << after.userObjects << " after " << rounds << " rounds";
  }
}

}  // namespace nw::test
