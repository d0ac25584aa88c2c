#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "store/Clock.h"
#include "tests/win32/support/Win32Test.h"
#include "toolkit/App.h"
#include "toolkit/Internal.h"

namespace nw::test {

namespace {

// Runs one message that is there now; false when the queue is empty.
bool runOne() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message != WM_QUIT) tk::dispatchMessage(msg);
  return true;
}

void post(HWND target, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!PostMessageW(target, msg, wParam, lParam)) throw std::runtime_error("PostMessage failed");
}

void postKeyStroke(HWND target, UINT vk) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  post(target, WM_KEYDOWN, vk, scan | 1);
  post(target, WM_KEYUP, vk, scan | 1 | static_cast<LPARAM>(0xC0000000u));
}

}  // namespace

void pumpPending() {
  // Bounded: a window that keeps invalidating itself must not hang a test.
  const DWORD start = GetTickCount();
  while (runOne() && GetTickCount() - start < 5000) {
  }
}

void pumpFor(int ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    while (runOne()) {
      if (static_cast<int>(GetTickCount() - start) >= ms) return;
    }
    const int elapsed = static_cast<int>(GetTickCount() - start);
    if (elapsed >= ms) return;
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(ms - elapsed), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    const int elapsed = static_cast<int>(GetTickCount() - start);
    if (elapsed >= timeoutMs) return done();
    if (!runOne()) {
      const int wait = std::min(timeoutMs - elapsed, 20);
      MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
}

void typeKeys(const std::wstring& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    HWND target = GetFocus();
    if (!target) throw std::runtime_error("typeKeys: nothing has the focus");
    if (keys[i] == L'{') {
      const std::size_t close = keys.find(L'}', i);
      if (close == std::wstring::npos) throw std::runtime_error("typeKeys: unclosed {");
      const std::wstring name = keys.substr(i + 1, close - i - 1);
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

// ---- MsgBoxRecorder ------------------------------------------------------------------------

MsgBoxRecorder::MsgBoxRecorder() {
  tk::setMsgBoxHandler([this](const std::wstring& text, UINT flags, const std::wstring& title) {
    calls_.push_back(Call{text, flags, title});
    if (onShow) onShow(calls_.back());
    if (!answers_.empty()) {
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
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
        SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(full.c_str());
      }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}
}  // namespace

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  std::wstring base(temp);
  if (!base.empty() && base.back() == L'\\') base.pop_back();
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring candidate = base + L"\\nwtest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                             std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++counter);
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
  clearTestClock();
  delete state_;
}

void TestClock::set(LocalDateTime now) { state_->now = now; }
LocalDateTime TestClock::now() const { return state_->now; }

void TestClock::advanceMinutes(int minutes) {
  LocalDateTime& t = state_->now;
  long long total = static_cast<long long>(t.hour) * 60 + t.minute + minutes;
  long long days = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
  total -= days * 1440;
  t.date = addDays(t.date, days);
  t.hour = static_cast<int>(total / 60);
  t.minute = static_cast<int>(total % 60);
}

// ---- counts ------------------------------------------------------------------------------------

namespace {
BOOL CALLBACK countChild(HWND, LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  return TRUE;
}
BOOL CALLBACK countTop(HWND w, LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  EnumChildWindows(w, &countChild, param);  // every descendant
  return TRUE;
}
}  // namespace

GuiCounts guiCounts() {
  GuiCounts c;
  c.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  c.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  c.toolkitGdiObjects = tk::detail::liveGdiObjects();
  EnumThreadWindows(GetCurrentThreadId(), &countTop, reinterpret_cast<LPARAM>(&c.threadWindows));
  return c;
}

}  // namespace nw::test
