// The application object: the start-up of the toolkit (common controls, DPI awareness, its
// window classes), the program folder and the end. The other services of App.h have a file
// each: MsgBox.cpp, SendKeys.cpp, Sounds.cpp, MousePointer.cpp, PrevInstance.cpp,
// LongDate.cpp, MessageLoop.cpp; the fatal report is in Errors.cpp.
#include "toolkit/App.h"

#include <commctrl.h>

#include <string>

#include "base/Module.h"
#include "base/RunError.h"
#include "toolkit/Forms.h"
#include "toolkit/Internal.h"

namespace tk {

namespace {

bool g_fatal = false;
bool g_ending = false;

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
const wchar_t* formClassName() { return kFormClass; }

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
void markFatal() { g_fatal = true; }

}  // namespace detail

void initApplication() {
  static bool done = false;
  if (done) return;
  done = true;
  setDpiAwareness();
  setHourClock(userHourClock());
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  // Forms paint their own background in their back colour.
  registerClass(kFormClass, &Form::Impl::windowProc, nullptr, CS_DBLCLKS);
  registerClass(kPageClass, &detail::pageWindowProc, nullptr, CS_DBLCLKS);
  registerClass(kOwnerClass, &DefWindowProcW, nullptr, 0);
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

void End() {
  // At once: no form's unload runs, and nothing of the program is torn down by hand.
  g_ending = true;
  ExitProcess(0);
}

}  // namespace tk
