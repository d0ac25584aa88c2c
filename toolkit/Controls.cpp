// What every control shares (position, colours, font, focus, tooltip). Each family of simple
// controls has its file: Label.cpp, Buttons.cpp, TextBox.cpp, Shapes.cpp.
#include "toolkit/Controls.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <utility>

#include "base/RunError.h"
#include "base/Text.h"
#include "toolkit/Errors.h"
#include "toolkit/Internal.h"

namespace tk {

using detail::notCreated;

namespace {

RECT pixelRect(Parent& parent, const TwipsRect& r) {
  const POINT o = parent.originPixels();
  // Both edges are converted, so neighbouring controls meet where their designs meet.
  const int left = twipsToPixelsX(r.left), top = twipsToPixelsY(r.top);
  return RECT{o.x + left, o.y + top, o.x + twipsToPixelsX(r.left + r.width), o.y + twipsToPixelsY(r.top + r.height)};
}


}  // namespace

namespace detail {

[[noreturn]] void notCreated() { throw RunError(errObjectNotSet, L"Object variable or With block variable not set"); }

// The click notification a control sends its parent: runs the control's Click handler
// through the dispatch boundary. Every other WM_COMMAND of the control is taken and ignored.
bool reflectClick(UINT msg, WPARAM wParam, UINT clickCode, const std::function<void()>& onClick,
                  LRESULT& result) {
  if (msg != WM_COMMAND) return false;
  if (HIWORD(wParam) == clickCode) {
    std::function<void()> handler = onClick;  // a copy: the handler may replace onClick
    dispatch(handler);
  }
  result = 0;
  return true;
}

}  // namespace detail

// ---- Control --------------------------------------------------------------------------------

COLORREF Control::Impl::effectiveBack() const {
  if (back != CLR_INVALID) return back;
  if (defaultBack != CLR_INVALID) return defaultBack;
  return parent ? parent->backgroundColor() : 0x8000000F;
}

HBRUSH Control::Impl::backBrush() {
  brush = detail::brushFor(effectiveBack());
  return detail::brushOf(brush);
}

Control::Control() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

Control::~Control() {
  if (detail::processEnding()) return;
  destroyWindow();
  if (impl_->form) impl_->form->unregisterControl(this);
}

HWND Control::hwnd() const { return impl_->hwnd; }
bool Control::isCreated() const { return impl_->hwnd != nullptr; }

void Control::createWindow(Parent& parent, const TwipsRect& r, const wchar_t* className, DWORD style,
                           DWORD exStyle, const std::wstring& text) {
  destroyWindow();
  Form& form = parent.form();
  HWND container = parent.containerHwnd();
  if (!form.isLoaded() || !container) throw RunError(errObjectUnloaded, L"Object was unloaded");
  Impl& m = *impl_;
  if (m.form && m.form != &form) m.form->unregisterControl(this);
  m.form = &form;
  m.parent = &parent;
  m.id = form.impl()->nextControlId++;
  // Everything of an earlier load is gone: the design starts afresh.
  m.fore = m.back = CLR_INVALID;
  m.font = Font{};
  m.toolTip.clear();
  m.brush.reset();
  m.fontRef = detail::fontFor(m.font);
  const RECT px = pixelRect(parent, r);
  HWND h = CreateWindowExW(exStyle, className, text.c_str(), style | WS_CHILD | WS_VISIBLE, px.left, px.top,
                           px.right - px.left, px.bottom - px.top, container,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(m.id)), detail::moduleInstance(), nullptr);
  if (!h) throw RunError(errOutOfMemory, L"Out of memory");
  m.hwnd = h;
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(detail::fontOf(m.fontRef)), FALSE);
  form.registerControl(this);
}

void Control::destroyWindow() {
  Impl& m = *impl_;
  if (!m.hwnd) return;
  HWND h = m.hwnd;
  m.hwnd = nullptr;
  if (m.form) {
    Form::Impl& f = *m.form->impl();
    f.byWindow.erase(h);
    if (f.lastFocus == h) f.lastFocus = nullptr;
    if (f.tooltip && !m.toolTip.empty()) {
      TTTOOLINFOW ti = {};
      ti.cbSize = TTTOOLINFOW_V2_SIZE;
      ti.hwnd = m.form->hwnd();
      ti.uId = reinterpret_cast<UINT_PTR>(h);
      SendMessageW(f.tooltip.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
  }
  if (IsWindow(h)) DestroyWindow(h);
  windowDestroyed();
  // The window is gone, so nothing draws with these any more.
  m.fontRef.reset();
  m.brush.reset();
}

void Control::setVisible(bool visible) {
  if (!impl_->hwnd) notCreated();
  ShowWindow(impl_->hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool Control::visible() const {
  return impl_->hwnd && (GetWindowLongW(impl_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Control::setEnabled(bool enabled) {
  if (!impl_->hwnd) notCreated();
  EnableWindow(impl_->hwnd, enabled ? TRUE : FALSE);
}

bool Control::enabled() const {
  return impl_->hwnd && (GetWindowLongW(impl_->hwnd, GWL_STYLE) & WS_DISABLED) == 0;
}

void Control::setFont(const Font& font) {
  Impl& m = *impl_;
  if (!m.hwnd) notCreated();
  detail::FontRef next = detail::fontFor(font);
  SendMessageW(m.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(detail::fontOf(next)), TRUE);
  m.font = font;
  m.fontRef = std::move(next);
  fontChanged();
}

void Control::setForeColor(COLORREF color) {
  if (!impl_->hwnd) notCreated();
  impl_->fore = color;
  colorsChanged();
}

COLORREF Control::foreColor() const { return impl_->effectiveFore(); }

void Control::setBackColor(COLORREF color) {
  if (!impl_->hwnd) notCreated();
  impl_->back = color;
  colorsChanged();
}

COLORREF Control::backColor() const { return impl_->effectiveBack(); }

void Control::setFocus() {
  Impl& m = *impl_;
  if (!m.hwnd) notCreated();
  if (m.form) m.form->impl()->lastFocus = m.hwnd;
  SetFocus(m.hwnd);
}

void Control::setToolTip(const std::wstring& text) {
  Impl& m = *impl_;
  if (!m.hwnd || !m.form) notCreated();
  HWND tip = m.form->impl()->tooltipWindow();
  if (!tip) return;
  TTTOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  // The toolkit's message loops relay the mouse to the tooltip (TTM_RELAYEVENT), rather than
  // letting the tooltip subclass the control: a subclassed list view pays for it on every one
  // of the thousands of messages a bulk fill sends it.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = m.form->hwnd();
  ti.uId = reinterpret_cast<UINT_PTR>(m.hwnd);
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  m.toolTip = text;
  if (text.empty()) return;
  ti.lpszText = m.toolTip.data();
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void Control::move(const TwipsRect& r) {
  Impl& m = *impl_;
  if (!m.hwnd || !m.parent) notCreated();
  const RECT px = pixelRect(*m.parent, r);
  MoveWindow(m.hwnd, px.left, px.top, px.right - px.left, px.bottom - px.top, TRUE);
}

void Control::colorsChanged() {
  if (impl_->hwnd) InvalidateRect(impl_->hwnd, nullptr, TRUE);
}

void Control::fontChanged() {}

bool Control::reflect(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, detail::resolveColor(impl_->effectiveFore()));
      SetBkColor(dc, detail::resolveColor(impl_->effectiveBack()));
      result = reinterpret_cast<LRESULT>(impl_->backBrush());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace tk
