// The application object: message boxes, key sending, beep and chime, the mouse pointer, the
// previous-instance check, the program folder, long dates, the message loop and the end.
#include "toolkit/App.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <cwctype>
#include <string>

#include "base/Module.h"
#include "base/RunError.h"
#include "toolkit/Forms.h"
#include "toolkit/Internal.h"

namespace tk {

namespace {

bool g_fatal = false;
bool g_ending = false;
int g_pointer = 0;

// Seams. Held on the heap and never freed: a form's unload at the very end of the program may
// still show a box after the statics of this file would have been destroyed.
MsgBoxHandler& msgBoxHandler() {
  static auto* h = new MsgBoxHandler();
  return *h;
}
std::function<void()>& beepHandler() {
  static auto* h = new std::function<void()>();
  return *h;
}
std::function<void(const std::wstring&)>& chimeHandler() {
  static auto* h = new std::function<void(const std::wstring&)>();
  return *h;
}

void setDpiAwareness() {
  // The manifest declares it; this covers a program started without its manifest. Newer calls
  // first, looked up at run time so the program still starts on systems without them.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  using SetContext = BOOL(WINAPI*)(HANDLE);
  if (auto setContext = reinterpret_cast<SetContext>(GetProcAddress(user32, "SetProcessDpiAwarenessContext"))) {
    // DPI_AWARENESS_CONTEXT_SYSTEM_AWARE
    if (setContext(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-2)))) return;
    if (GetLastError() == ERROR_ACCESS_DENIED) return;  // already set, by the manifest
  }
  using SetAware = BOOL(WINAPI*)();
  if (auto setAware = reinterpret_cast<SetAware>(GetProcAddress(user32, "SetProcessDPIAware"))) setAware();
}

void registerClass(const wchar_t* name, WNDPROC proc, HBRUSH background, UINT style) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = detail::moduleInstance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

constexpr const wchar_t* kFormClass = L"NudgewellForm";
constexpr const wchar_t* kPageClass = L"NudgewellPage";
constexpr const wchar_t* kOwnerClass = L"NudgewellOwner";

ATOM formAtom() {
  static ATOM atom = 0;
  if (!atom) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    atom = static_cast<ATOM>(GetClassInfoExW(detail::moduleInstance(), kFormClass, &wc));
  }
  return atom;
}

std::wstring upper(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// A typed character, as the keyboard's translation would leave it in the queue.
void postChar(HWND target, wchar_t ch) { PostMessageW(target, WM_CHAR, ch, 1); }

}  // namespace

namespace detail {

LRESULT CALLBACK pageWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

HINSTANCE moduleInstance() {
  static HINSTANCE instance = [] {
    // The module this code is linked into (a program or a library), not necessarily the program.
    HMODULE m = moduleOf(reinterpret_cast<const void*>(&moduleInstance));
    return m ? m : GetModuleHandleW(nullptr);
  }();
  return instance;
}

void ensureInitialised() { initApplication(); }

bool isFormWindow(HWND h) {
  return h && static_cast<ATOM>(GetClassLongPtrW(h, GCW_ATOM)) == formAtom() && formAtom() != 0;
}

const wchar_t* pageClassName() { return kPageClass; }

HWND hiddenOwner() {
  // Never destroyed: destroying it would take every form it owns down with it, and at the end
  // of the process the system removes it anyway.
  static HWND owner = nullptr;
  if (!owner || !IsWindow(owner)) {
    ensureInitialised();
    owner = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            moduleInstance(), nullptr);
  }
  return owner;
}

bool fatalInProgress() { return g_fatal; }
bool processEnding() { return g_fatal || g_ending; }

void postKey(HWND target, UINT vk) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(target, WM_KEYDOWN, vk, scan | 1);
  PostMessageW(target, WM_KEYUP, vk, scan | 1 | static_cast<LPARAM>(0xC0000000u));
}

}  // namespace detail

void initApplication() {
  static bool done = false;
  if (done) return;
  done = true;
  setDpiAwareness();
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  // Forms paint their own background in their back colour.
  registerClass(kFormClass, &Form::Impl::windowProc, nullptr, CS_DBLCLKS);
  registerClass(kPageClass, &detail::pageWindowProc, nullptr, CS_DBLCLKS);
  registerClass(kOwnerClass, &DefWindowProcW, nullptr, 0);
}

int MsgBox(const std::wstring& text, UINT flags, const std::wstring& title) {
  // A copy: the handler may replace itself while it runs.
  if (MsgBoxHandler handler = msgBoxHandler()) return handler(text, flags, title);
  detail::ensureInitialised();
  return MessageBoxW(GetActiveWindow(), text.c_str(), title.c_str(), flags);
}

void setMsgBoxHandler(MsgBoxHandler handler) { msgBoxHandler() = std::move(handler); }

void SendKeys(const std::wstring& keys) {
  HWND target = GetFocus();
  if (!target) target = GetActiveWindow();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const wchar_t ch = keys[i];
    if (ch == L'~') {
      if (target) detail::postKey(target, VK_RETURN);
      continue;
    }
    if (ch != L'{') {
      if (target) postChar(target, ch);
      continue;
    }
    // "{{}" and "{}}" stand for the braces themselves.
    std::size_t close = keys.find(L'}', i + 2);
    if (close == std::wstring::npos) throw RunError(errInvalidCall, L"Invalid procedure call or argument");
    const std::wstring name = upper(keys.substr(i + 1, close - i - 1));
    i = close;
    UINT vk = 0;
    if (name == L"TAB") vk = VK_TAB;
    else if (name == L"ENTER") vk = VK_RETURN;
    else if (name == L"BACKSPACE" || name == L"BS" || name == L"BKSP") vk = VK_BACK;
    else if (name == L"ESC" || name == L"ESCAPE") vk = VK_ESCAPE;
    else if (name == L"{" || name == L"}") {
      if (target) postChar(target, name[0]);
      continue;
    } else {
      throw RunError(errInvalidCall, L"Invalid procedure call or argument");
    }
    if (target) detail::postKey(target, vk);
  }
}

void Beep() {
  if (auto handler = beepHandler()) return handler();
  MessageBeep(MB_OK);
}

void setBeepHandler(std::function<void()> handler) { beepHandler() = std::move(handler); }

void PlayChime(const std::wstring& path) {
  if (auto handler = chimeHandler()) return handler(path);
  // The sound library is loaded at the first chime, not at the start: a resident program that
  // may never chime should not carry it (and what it brings along) all day. Once loaded it
  // stays, as the alert chimes again every 800 ms.
  using PlaySoundFn = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);
  static const PlaySoundFn playSound = [] {
    // From the system folder by its full path: never a winmm.dll that lies beside the program.
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return PlaySoundFn(nullptr);
    HMODULE winmm = LoadLibraryW((std::wstring(system, n) + L"\\winmm.dll").c_str());
    return winmm ? reinterpret_cast<PlaySoundFn>(GetProcAddress(winmm, "PlaySoundW")) : nullptr;
  }();
  // No SND_NODEFAULT: a missing or unplayable file plays the system's default sound instead.
  if (playSound) playSound(path.c_str(), nullptr, SND_FILENAME | SND_SYNC);
  else MessageBeep(MB_OK);
}

void setChimeHandler(std::function<void(const std::wstring& path)> handler) {
  chimeHandler() = std::move(handler);
}

void setMousePointer(int pointer) {
  g_pointer = pointer;
  // The forms answer WM_SETCURSOR with the hourglass while it is in force; this shows it now,
  // without waiting for the mouse to move.
  SetCursor(LoadCursorW(nullptr, pointer == 11 ? IDC_WAIT : IDC_ARROW));
}

int mousePointer() { return g_pointer; }

bool PrevInstance() {
  struct Instance {
    HANDLE mutex = nullptr;
    bool another = false;
    Instance() {
      // In the session's own namespace: another user's copy on the same machine does not count.
      mutex = CreateMutexW(nullptr, FALSE, L"Local\\Nudgewell.Instance");
      const DWORD error = GetLastError();
      // A copy that runs elevated made the mutex with a DACL this process may not open: it is
      // there all the same, so access denied means another instance as much as "exists" does.
      another = mutex ? error == ERROR_ALREADY_EXISTS : error == ERROR_ACCESS_DENIED;
    }
    ~Instance() {
      if (mutex) CloseHandle(mutex);
    }
  };
  // Held until the process ends: while it is open, the next copy sees this one.
  static Instance instance;
  return instance.another;
}

std::wstring AppPath() {
  const std::wstring path = modulePath(nullptr);
  if (path.empty()) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILENAME_EXCED_RANGE) throw RunError(errPathAccess, L"Path/File access error");
    throw RunError(static_cast<long>(err), L"The program's path cannot be read");
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring formatLongDate(const Date& date) {
  if (!isValid(date)) throw RunError(errTypeMismatch, L"Type mismatch");
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(date.year);
  st.wMonth = static_cast<WORD>(date.month);
  st.wDay = static_cast<WORD>(date.day);
  // 1970-01-01 was a Thursday.
  const long long days = daysFromCivil(date);
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
  const int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, nullptr, 0, nullptr);
  if (n <= 0) throw RunError(errInvalidCall, L"Invalid procedure call or argument");
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_LONGDATE, &st, nullptr, text.data(), n, nullptr);
  text.resize(static_cast<std::size_t>(n - 1));
  return text;
}

void End() {
  // At once: no form's unload runs, and nothing of the program is torn down by hand.
  g_ending = true;
  ExitProcess(0);
}

void dispatchMessage(MSG& msg) {
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd) {
    // The tooltips of a form's controls learn where the mouse is from here.
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (detail::isFormWindow(root)) {
      if (auto* form = reinterpret_cast<Form::Impl*>(GetWindowLongPtrW(root, GWLP_USERDATA)); form && form->tooltip)
        SendMessageW(form->tooltip.get(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
  }
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.hwnd) {
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (detail::isFormWindow(root) && (detail::handleFormKey(root, msg) || IsDialogMessageW(root, &msg))) return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

int RunMessageLoop() {
  detail::ensureInitialised();
  if (Form::loadedCount() == 0) {
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    return 0;
  }
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 1;
    dispatchMessage(msg);
  }
}

void reportFatalAndEnd(long number, const std::wstring& description) {
  g_fatal = true;
  try {
    MsgBox(L"Run-time error '" + std::to_wstring(number) + L"':\n\n" + description, MB_OK | MB_ICONERROR,
           L"Nudgewell");
  } catch (...) {
  }
  ExitProcess(1);
}

}  // namespace tk
