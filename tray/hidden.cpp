#include "hidden.h"

#include "ServerLifetime.h"
#include "TrayCore.h"
#include "base/Twips.h"

namespace nw::tray {

namespace {

// Design of the form, in twips.
constexpr int kClientWidth = 3690, kClientHeight = 480;
constexpr int kLabelLeft = 90, kLabelTop = 90, kLabelWidth = 3435, kLabelHeight = 285;

SRWLOCK gClassLock = SRWLOCK_INIT;
long gClassUsers = 0;

}  // namespace

// The window class is registered while any hidden window exists and unregistered after the
// last one, so an unloaded and reloaded Perchlight.dll never finds a class whose window
// procedure points into the old copy.
class hidden::ClassRef {
 public:
  ClassRef() {
    AcquireSRWLockExclusive(&gClassLock);
    if (gClassUsers == 0) {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &hidden::windowProc;
      wc.hInstance = thisModule();
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = kClassName;
      ok_ = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    } else {
      ok_ = true;
    }
    if (ok_) ++gClassUsers;
    ReleaseSRWLockExclusive(&gClassLock);
  }
  ~ClassRef() {
    if (!ok_) return;
    AcquireSRWLockExclusive(&gClassLock);
    if (--gClassUsers == 0) UnregisterClassW(kClassName, thisModule());
    ReleaseSRWLockExclusive(&gClassLock);
  }
  ClassRef(const ClassRef&) = delete;
  ClassRef& operator=(const ClassRef&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

hidden::hidden(hiddenEvents& owner) : owner_(owner) {}

std::unique_ptr<hidden> hidden::Load(hiddenEvents& owner) {
  std::unique_ptr<hidden> form(new hidden(owner));
  form->class_ = std::make_unique<ClassRef>();
  if (!form->class_->ok()) return nullptr;
  form->twipsPerPixelX_ = exactTwipsPerPixelX();
  form->taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");

  // Fixed tool window without caption text or min/max buttons; never in the taskbar.
  const DWORD style = WS_POPUP | WS_CAPTION;
  const DWORD exStyle = WS_EX_TOOLWINDOW;
  RECT r{0, 0, twipsToPixelsX(kClientWidth), twipsToPixelsY(kClientHeight)};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  HWND hwnd = CreateWindowExW(exStyle, kClassName, L"", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, thisModule(),
                              form.get());
  if (!hwnd) return nullptr;
  form->hwnd_ = hwnd;
  form->label1_ = CreateWindowExW(0, L"STATIC", kLabel1Caption, WS_CHILD | WS_VISIBLE | SS_LEFT,
                                  twipsToPixelsX(kLabelLeft), twipsToPixelsY(kLabelTop),
                                  twipsToPixelsX(kLabelWidth), twipsToPixelsY(kLabelHeight), hwnd,
                                  nullptr, thisModule(), nullptr);
  if (form->label1_)
    SendMessageW(form->label1_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  // An elevated process would otherwise not hear a restarted taskbar.
  if (form->taskbarCreated_) ChangeWindowMessageFilterEx(hwnd, form->taskbarCreated_, MSGFLT_ALLOW, nullptr);
  return form;
}

hidden::~hidden() {
  if (hwnd_) DestroyWindow(hwnd_);  // the label goes with its parent
}

LRESULT CALLBACK hidden::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    if (auto* created = static_cast<hidden*>(cs->lpCreateParams)) created->hwnd_ = hwnd;
  }
  auto* form = reinterpret_cast<hidden*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (form) form->hwnd_ = nullptr;
  }
  if (!form || msg == WM_NCCREATE || msg == WM_NCDESTROY) return DefWindowProcW(hwnd, msg, wParam, lParam);
  try {
    return form->handle(msg, wParam, lParam);
  } catch (...) {
    // A report that could not be delivered is dropped; the window carries on.
    return 0;
  }
}

LRESULT hidden::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEMOVE) {
    // The report's mouse message stands where a mouse move carries its x position. The form
    // works in twips like the rest of the program's designs.
    Form_MouseMove(reportPositionTwips(static_cast<std::uint32_t>(lParam), twipsPerPixelX_));
    return 0;  // the owner may have destroyed this window meanwhile: touch nothing after it
  }
  if (taskbarCreated_ != 0 && msg == taskbarCreated_) {
    owner_.xx_TaskbarCreated();
    return 0;
  }
  if (msg == WM_CLOSE) return 0;  // only the owning object ends this window
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

void hidden::Form_MouseMove(float x) {
  long msg = messageFromTwips(x, twipsPerPixelX_);
  owner_.xx_Clicked(msg);  // raise Clicked(msg)
}

}  // namespace nw::tray
