// Forms: load, show (also modally), hide, unload, and the window procedure they share.
#include "toolkit/Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <new>

#include "base/RunError.h"
#include "toolkit/App.h"
#include "toolkit/Controls.h"
#include "toolkit/Errors.h"
#include "toolkit/Internal.h"

namespace tk {

namespace {

// Loaded forms of the process; the message loop ends when it falls to 0.
int g_loaded = 0;

void formLoaded() {
  if (g_loaded++ == 0) {
    // A quit request left by an earlier moment when nothing was loaded no longer holds: a form
    // is loaded again, and a loop that saw the old request would end under it.
    MSG quit;
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
}

void formUnloaded() {
  if (g_loaded > 0 && --g_loaded == 0) PostQuitMessage(0);
}

bool isOwnedBy(HWND w, HWND owner) {
  for (HWND o = GetWindow(w, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
    if (o == owner) return true;
  return false;
}

struct Collect {
  HWND modal;
  std::vector<HWND>* out;
  bool outOfMemory = false;
};

// A system callback: nothing may be thrown through it, so a failed allocation stops the walk
// and is raised again by the caller once the system has returned.
BOOL CALLBACK collectEnabled(HWND w, LPARAM param) {
  auto* c = reinterpret_cast<Collect*>(param);
  if (w == c->modal || isOwnedBy(w, c->modal) || w == detail::hiddenOwner()) return TRUE;
  try {
    if (IsWindowEnabled(w)) c->out->push_back(w);
  } catch (const std::bad_alloc&) {
    c->outOfMemory = true;
    return FALSE;
  }
  return TRUE;
}

RECT workArea() {
  RECT wa = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &wa, 0);
  return wa;
}

POINT centreIn(const RECT& area, int w, int h) {
  POINT p = {area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
  const RECT wa = workArea();
  // Never with the title bar off the screen.
  p.x = std::max<LONG>(p.x, wa.left);
  p.y = std::max<LONG>(p.y, wa.top);
  return p;
}

}  // namespace

// ---- modal state --------------------------------------------------------------------------

namespace {

// The forms of this thread whose modal show runs, the latest last.
std::vector<Form::Impl*>& modalShows() {
  static std::vector<Form::Impl*> shows;
  return shows;
}

bool isShownModalForm(HWND w) {
  if (!detail::isFormWindow(w)) return false;
  auto* impl = reinterpret_cast<Form::Impl*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  return impl && impl->window.get() == w && impl->modal && !impl->modal->ended;
}

}  // namespace

HWND frontModalWindow() {
  const DWORD thread = GetCurrentThreadId();
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (GetWindowThreadProcessId(w, nullptr) != thread) continue;
    if (!IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
    if (isShownModalForm(w)) return w;
    wchar_t cls[16] = {};
    // A message box is a dialog of the system's own dialog class.
    if (GetClassNameW(w, cls, 16) && lstrcmpW(cls, L"#32770") == 0) return w;
  }
  // A modal form that is not in the z-order walk (it should always be): still report it.
  for (auto it = modalShows().rbegin(); it != modalShows().rend(); ++it)
    if ((*it)->window) return (*it)->window.get();
  return nullptr;
}

void Form::Impl::Modal::end() {
  if (ended) return;
  ended = true;
  // Exactly the windows this show disabled; a window that was disabled before stays so.
  for (HWND w : disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  // Before the modal window goes, so the system does not pick some other program's window.
  // Only while this program is in front: a window shown without activation that closes
  // while the user works in another program leaves the keyboard where it is.
  HWND front = GetForegroundWindow();
  const bool ours = front && GetWindowThreadProcessId(front, nullptr) == GetCurrentThreadId();
  if (ours && previousActive && IsWindow(previousActive) && IsWindowVisible(previousActive) &&
      IsWindowEnabled(previousActive))
    SetActiveWindow(previousActive);
}

void Form::Impl::endModal() {
  if (modal) modal->end();
}

// ---- the window procedure -----------------------------------------------------------------

LRESULT CALLBACK Form::Impl::windowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* impl = static_cast<Form::Impl*>(cs->lpCreateParams);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
    impl->window = detail::UniqueWindow(h);
  }
  auto* impl = reinterpret_cast<Form::Impl*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!impl || impl->window.get() != h) return DefWindowProcW(h, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    impl->window.detach();
    return DefWindowProcW(h, msg, wParam, lParam);
  }
  return detail::guarded([&] { return impl->handle(msg, wParam, lParam); });
}

LRESULT Form::Impl::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = window.get();
  if (!dying) {
    LRESULT result = 0;
    if (self->onMessage(msg, wParam, lParam, result)) return result;
  }
  switch (msg) {
    case WM_CLOSE:
      dispatch([this] { self->Form_QueryClose(); });
      return 0;
    case WM_ERASEBKGND: {
      RECT rc;
      GetClientRect(h, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, detail::brushOf(background));
      return 1;
    }
    case WM_COMMAND:
      if (lParam == 0 && onDialogCommand(LOWORD(wParam))) return 0;
      [[fallthrough]];
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
      LRESULT result = 0;
      if (detail::reflectToChild(*self, msg, wParam, lParam, result)) return result;
      break;
    }
    case WM_TIMER:
      onTimer(wParam);
      return 0;
    case WM_SETCURSOR:
      if (mousePointer() == 11) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (onActivate(wParam)) return 0;
      break;
    case WM_GETMINMAXINFO:
      if (design.noSmallerThanDesign) {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        mm->ptMinTrackSize.x = twipsToPixelsX(design.width);
        mm->ptMinTrackSize.y = twipsToPixelsY(design.height);
        return 0;
      }
      break;
    case WM_SIZE:
      if (controlsReady && wParam != SIZE_MINIMIZED) dispatch([this] { self->Form_Resize(); });
      break;
    case DM_GETDEFID:
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      if (wParam) dispatch([this] { self->Unload(); });
      return 0;
    case WM_DESTROY:
      if (loaded && !unloading) unloadDestroyedWindow();
      break;
    default:
      break;
  }
  return DefWindowProcW(h, msg, wParam, lParam);
}

bool Form::Impl::onDialogCommand(WORD command) {
  // The dialog navigation reports Enter as IDOK: the focused control does what Enter means to
  // it (a button is clicked). Escape comes as IDCANCEL: the form's Cancel.
  if (command == IDOK) {
    HWND focus = GetFocus();
    if (Control* c = focus ? self->controlFor(focus) : nullptr) dispatch([c] { c->activate(); });
    return true;
  }
  if (command == IDCANCEL) {
    dispatch([this] { self->Form_Cancel(); });
    return true;
  }
  return false;
}

void Form::Impl::onTimer(UINT_PTR id) {
  for (Timer::Impl* t : timers) {
    if (t->id == id && t->running) {
      std::function<void()> tick = t->self->onTimer;
      dispatch(tick);
      return;
    }
  }
}

bool Form::Impl::onActivate(WPARAM wParam) {
  HWND h = window.get();
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(h, focus)) lastFocus = focus;
    return false;
  }
  if (HIWORD(wParam)) return false;  // minimised
  // Back to the control that had the focus, else to the first in the tab order.
  if (lastFocus && IsWindow(lastFocus) && IsChild(h, lastFocus) && IsWindowVisible(lastFocus) &&
      IsWindowEnabled(lastFocus)) {
    SetFocus(lastFocus);
  } else if (Control* first = detail::firstTabStop(*self)) {
    SetFocus(first->hwnd());
  } else {
    SetFocus(h);
  }
  return true;
}

void Form::Impl::unloadDestroyedWindow() {
  // Destroyed from outside the toolkit: it is an unload all the same.
  unloading = true;
  if (!dying) dispatch([this] { self->Form_Unload(); });
  endModal();
  for (Timer::Impl* t : timers) t->running = false;
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) (*it)->destroyWindow();
  byWindow.clear();
  tooltip.detach();
  loaded = false;
  controlsReady = false;
  unloading = false;
  formUnloaded();
}

void Form::Impl::teardown() {
  endModal();
  for (Timer::Impl* t : timers) t->stop();
  // Last created first: what stands on a tab page or in a frame goes before its container.
  const std::vector<Control*> all = controls;
  for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->destroyWindow();
  byWindow.clear();
  lastFocus = nullptr;
  tabOrder.clear();
  cancelButton = nullptr;
  tooltip.reset();
  controlsReady = false;
  unloading = true;  // the window's WM_DESTROY is this unload, not one from outside
  window.reset();
  background.reset();
  loaded = false;
  unloading = false;
  formUnloaded();
}

HWND Form::Impl::tooltipWindow() {
  if (!tooltip && window) {
    tooltip = detail::UniqueWindow(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                                   WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window.get(),
                                                   nullptr, detail::moduleInstance(), nullptr));
  }
  return tooltip.get();
}

// ---- Form ---------------------------------------------------------------------------------

Form::Form() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

Form::~Form() {
  Impl& m = *impl_;
  m.dying = true;
  if (detail::processEnding()) {
    m.window.detach();
    return;
  }
  // Controls and timers that outlive their form (members of something else) let go of it.
  for (Control* c : m.controls) {
    c->destroyWindow();
    c->impl().form = nullptr;
    c->impl().parent = nullptr;
  }
  for (Timer::Impl* t : m.timers) {
    t->stop();
    t->form = nullptr;
  }
  if (m.loaded) m.teardown();
}

namespace {

// The window styles of a design: what Load creates and what frameTwips measures.
struct DesignStyles {
  DWORD style, ex;
};

DesignStyles designStyles(const FormDesign& d) {
  DWORD style = WS_CLIPCHILDREN;
  DWORD ex = WS_EX_CONTROLPARENT;
  // Without a caption and without any caption button a window has no title bar.
  const bool titleBar = d.border != FormDesign::Border::None &&
                        !(d.caption.empty() && !d.controlBox && !d.minButton && !d.maxButton);
  switch (d.border) {
    case FormDesign::Border::None:
      style |= WS_POPUP;
      break;
    case FormDesign::Border::FixedSingle:
      style |= titleBar ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP | WS_BORDER;
      break;
    case FormDesign::Border::Sizable:
      style |= (titleBar ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP) | WS_THICKFRAME;
      break;
    case FormDesign::Border::FixedDialog:
      style |= titleBar ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP | WS_DLGFRAME;
      ex |= WS_EX_DLGMODALFRAME;
      break;
    case FormDesign::Border::FixedToolWindow:
      style |= titleBar ? WS_OVERLAPPED | WS_CAPTION : WS_POPUP | WS_BORDER;
      ex |= WS_EX_TOOLWINDOW;
      break;
  }
  if (titleBar && d.controlBox) {
    style |= WS_SYSMENU;
    if (d.minButton) style |= WS_MINIMIZEBOX;
    if (d.maxButton) style |= WS_MAXIMIZEBOX;
  }
  return {style, ex};
}

}  // namespace

void Form::Load() {
  Impl& m = *impl_;
  if (m.loaded) return;
  detail::ensureInitialised();
  const FormDesign d = design();
  m.design = d;

  const auto [style, ex] = designStyles(d);
  // A window that an (invisible) window owns has no taskbar button.
  HWND owner = nullptr;
  if (!d.showInTaskbar && !(ex & WS_EX_TOOLWINDOW)) owner = detail::hiddenOwner();

  const int w = twipsToPixelsX(d.width);
  const int h = twipsToPixelsY(d.height);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  switch (d.startUp) {
    case FormDesign::StartUp::Manual:
      x = twipsToPixelsX(d.left);
      y = twipsToPixelsY(d.top);
      break;
    case FormDesign::StartUp::CenterOwner: {
      HWND active = GetActiveWindow();
      RECT area;
      if (active && IsWindowVisible(active) && GetWindowRect(active, &area)) {
        const POINT p = centreIn(area, w, h);
        x = p.x;
        y = p.y;
        break;
      }
      [[fallthrough]];
    }
    case FormDesign::StartUp::CenterScreen: {
      const POINT p = centreIn(workArea(), w, h);
      x = p.x;
      y = p.y;
      break;
    }
    case FormDesign::StartUp::WindowsDefault:
      if (style & WS_POPUP) {
        const POINT p = centreIn(workArea(), w, h);
        x = p.x;
        y = p.y;
      }
      break;
  }

  m.background = detail::brushFor(d.backColor == CLR_INVALID ? 0x8000000F : d.backColor);
  ++m.generation;
  m.nextControlId = 1000;
  m.lastFocus = nullptr;
  m.tabOrder.clear();
  m.cancelButton = nullptr;
  HWND hwnd = CreateWindowExW(ex, detail::formClassName(), d.caption.c_str(), style, x, y, w, h, owner, nullptr,
                              detail::moduleInstance(), &m);
  if (!hwnd) {
    m.background.reset();
    throw RunError(errOutOfMemory, L"Out of memory");
  }
  if (d.iconBig) SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(d.iconBig));
  if (d.iconSmall) SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(d.iconSmall));
  m.loaded = true;
  m.controlsReady = false;
  formLoaded();

  createControls();
  m.controlsReady = true;
  // Timers whose state was set while the form was not loaded start now.
  for (Timer::Impl* t : m.timers) t->apply(false);
  Form_Load();
}

namespace {

// Shown at the top of its band (the topmost windows' for one that stays on top), without
// taking the activation from another program the user is working in. When this program is in
// front already there is nothing to take, and the window is activated as any other: a window
// system that stacks a window as it maps it (Wine's does) may otherwise leave it under the
// window that was activated just before.
// Answers whether it took the activation from another window of this program.
bool showInFrontWithoutActivation(HWND h) {
  HWND front = GetForegroundWindow();
  DWORD frontProcess = 0;
  if (front) GetWindowThreadProcessId(front, &frontProcess);
  if (front && frontProcess == GetCurrentProcessId()) {
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    return front != h;
  }
  const bool topmost = (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  SetWindowPos(h, topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return false;
}

// The keys of the first moments after such a show were typed for the window it came over.
void holdKeysAfterShow(Form::Impl& m, bool tookActivation) {
  m.keysDroppedUntil = tookActivation && m.design.keysDroppedAfterShowMs > 0
                           ? GetTickCount64() + static_cast<ULONGLONG>(m.design.keysDroppedAfterShowMs)
                           : 0;
}

}  // namespace

void Form::Show(int modal) {
  Load();
  Impl& m = *impl_;
  if (!m.loaded) return;  // Form_Load unloaded it again
  HWND h = m.window.get();
  if (modal == 0) {
    if (m.modal && !m.modal->ended) return;
    if (m.design.showWithoutActivation) {
      const bool wasVisible = IsWindowVisible(h) != 0;
      const bool took = showInFrontWithoutActivation(h);
      if (!wasVisible) holdKeysAfterShow(m, took);
      return;
    }
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
    return;
  }
  if ((m.modal && !m.modal->ended) || IsWindowVisible(h))
    throw RunError(errAlreadyShown, L"Form already displayed; can't show modally");

  Impl::Modal frame;
  frame.previousActive = GetActiveWindow();
  Collect collect{h, &frame.disabled};
  EnumThreadWindows(GetCurrentThreadId(), &collectEnabled, reinterpret_cast<LPARAM>(&collect));
  if (collect.outOfMemory) throw std::bad_alloc();
  for (HWND w : frame.disabled) EnableWindow(w, FALSE);

  struct Guard {
    Impl& m;
    Impl::Modal& frame;
    ~Guard() {
      frame.end();
      if (m.modal == &frame) m.modal = nullptr;
      auto& shows = modalShows();
      shows.erase(std::remove(shows.begin(), shows.end(), &m), shows.end());
    }
  } guard{m, frame};
  m.modal = &frame;
  modalShows().push_back(&m);
  const unsigned generation = m.generation;

  if (m.design.showWithoutActivation) {
    holdKeysAfterShow(m, showInFrontWithoutActivation(h));
  } else {
    ShowWindow(h, SW_SHOW);
    SetForegroundWindow(h);
  }

  MSG msg;
  while (!frame.ended && m.loaded && m.generation == generation) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The program is ending: the outer loop has to see the request too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    dispatchMessage(msg);
  }
}

void Form::Hide() {
  Impl& m = *impl_;
  if (!m.loaded) return;
  // A modal show returns when its form is hidden.
  m.endModal();
  ShowWindow(m.window.get(), SW_HIDE);
}

void Form::Unload() {
  Impl& m = *impl_;
  if (!m.loaded || m.unloading) return;
  m.unloading = true;
  try {
    Form_Unload();
  } catch (...) {
    m.unloading = false;
    throw;
  }
  m.teardown();
}

bool Form::isLoaded() const { return impl_->loaded; }
bool Form::isVisible() const { return impl_->window && IsWindowVisible(impl_->window.get()); }
bool Form::isShownModal() const { return impl_->modal && !impl_->modal->ended; }
HWND Form::hwnd() const { return impl_->window.get(); }

void Form::setCaption(const std::wstring& caption) {
  impl_->design.caption = caption;
  if (impl_->window) SetWindowTextW(impl_->window.get(), caption.c_str());
}

std::wstring Form::caption() const {
  if (!impl_->window) return impl_->design.caption;
  return detail::windowText(impl_->window.get());
}

int Form::scaleWidth() const {
  RECT client{};
  if (!impl_->window || !GetClientRect(impl_->window.get(), &client)) return 0;
  return (client.right - client.left) * twipsPerPixelX();
}

int Form::scaleHeight() const {
  RECT client{};
  if (!impl_->window || !GetClientRect(impl_->window.get(), &client)) return 0;
  return (client.bottom - client.top) * twipsPerPixelY();
}

SIZE frameTwips(const FormDesign& d) {
  const DesignStyles s = designStyles(d);
  RECT r = {0, 0, 0, 0};
  AdjustWindowRectEx(&r, s.style, FALSE, s.ex);
  return SIZE{(r.right - r.left) * twipsPerPixelX(), (r.bottom - r.top) * twipsPerPixelY()};
}

void setClientSize(FormDesign& d, int widthTwips, int heightTwips) {
  const SIZE frame = frameTwips(d);
  d.width = widthTwips + frame.cx;
  d.height = heightTwips + frame.cy;
}

HWND Form::containerHwnd() const { return impl_->window.get(); }
POINT Form::originPixels() const { return POINT{0, 0}; }
COLORREF Form::backgroundColor() const {
  return impl_->design.backColor == CLR_INVALID ? 0x8000000F : impl_->design.backColor;
}

int Form::loadedCount() { return g_loaded; }

void Form::registerControl(Control* c) {
  Impl& m = *impl_;
  if (std::find(m.controls.begin(), m.controls.end(), c) == m.controls.end()) m.controls.push_back(c);
  if (HWND h = c->hwnd()) m.byWindow[h] = c;
}

void Form::setTabOrder(const std::vector<Control*>& order) { impl_->tabOrder = order; }

void Form::setCancelButton(CommandButton* button) { impl_->cancelButton = button; }

void Form::unregisterControl(Control* c) {
  Impl& m = *impl_;
  m.controls.erase(std::remove(m.controls.begin(), m.controls.end(), c), m.controls.end());
  m.tabOrder.erase(std::remove(m.tabOrder.begin(), m.tabOrder.end(), c), m.tabOrder.end());
  if (m.cancelButton == c) m.cancelButton = nullptr;
  for (auto it = m.byWindow.begin(); it != m.byWindow.end();) it = it->second == c ? m.byWindow.erase(it) : std::next(it);
}

Control* Form::controlFor(HWND child) const {
  auto it = impl_->byWindow.find(child);
  return it == impl_->byWindow.end() ? nullptr : it->second;
}

void Form::Form_QueryClose() { Unload(); }

void Form::Form_Cancel() {
  CommandButton* cancel = impl_->cancelButton;
  if (cancel && cancel->hwnd() && IsWindowVisible(cancel->hwnd()) && IsWindowEnabled(cancel->hwnd()))
    cancel->click();
}

bool Form::onMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

// ---- shared by every container --------------------------------------------------------------

namespace detail {

bool reflectToChild(Form& form, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  HWND child = nullptr;
  switch (msg) {
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      child = reinterpret_cast<HWND>(lParam);
      break;
    case WM_NOTIFY:
      child = lParam ? reinterpret_cast<NMHDR*>(lParam)->hwndFrom : nullptr;
      break;
    case WM_DRAWITEM:
      child = lParam ? reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem : nullptr;
      break;
    default:
      return false;
  }
  Control* c = child ? form.controlFor(child) : nullptr;
  return c && c->reflect(msg, wParam, lParam, result);
}

}  // namespace detail
}  // namespace tk
