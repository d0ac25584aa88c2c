// The simple controls: labels, buttons, check boxes, text boxes, frames, lines and images, and
// what every control shares (position, colours, font, focus, tooltip).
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

namespace {

RECT pixelRect(Parent& parent, const TwipsRect& r) {
  const POINT o = parent.originPixels();
  // Both edges are converted, so neighbouring controls meet where their designs meet.
  const int left = twipsToPixelsX(r.left), top = twipsToPixelsY(r.top);
  return RECT{o.x + left, o.y + top, o.x + twipsToPixelsX(r.left + r.width), o.y + twipsToPixelsY(r.top + r.height)};
}

[[noreturn]] void notCreated() { throw RunError(errObjectNotSet, L"Object variable or With block variable not set"); }

}  // namespace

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

// ---- Label ----------------------------------------------------------------------------------

namespace {
// A label that sizes itself to its caption keeps its top-left corner and takes the width of
// its longest line and the height of its lines, as the caption's font draws them.
void fitToText(HWND h, HFONT font, bool border) {
  std::wstring text = detail::windowText(h);
  if (text.empty()) text = L" ";
  RECT rc = {0, 0, 0, 0};
  {
    ScopedDC dc(h);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc.get(), font);
    DrawTextW(dc.get(), text.c_str(), -1, &rc, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc.get(), old);
  }
  const int edge = border ? 2 * GetSystemMetrics(SM_CXBORDER) : 0;
  SetWindowPos(h, nullptr, 0, 0, rc.right - rc.left + edge, rc.bottom - rc.top + edge,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

void Label::create(Parent& parent, const TwipsRect& r, const std::wstring& caption, Align align, bool border,
                   bool autoSize) {
  DWORD style = SS_NOTIFY | SS_NOPREFIX;
  style |= align == Align::Center ? SS_CENTER : align == Align::Right ? SS_RIGHT : SS_LEFT;
  if (border) style |= WS_BORDER;
  createWindow(parent, r, L"STATIC", style, 0, caption);
  impl_->defaultFore = 0x80000012;
  impl_->defaultBack = CLR_INVALID;
  autoSize_ = autoSize;
  border_ = border;
  button_ = false;
  if (autoSize_) fitToText(hwnd(), detail::fontOf(impl_->fontRef), border_);
}

void Label::setCaption(const std::wstring& caption) {
  if (!hwnd()) notCreated();
  SetWindowTextW(hwnd(), caption.c_str());
  if (autoSize_) fitToText(hwnd(), detail::fontOf(impl_->fontRef), border_);
}

std::wstring Label::caption() const { return detail::windowText(hwnd()); }

void Label::fontChanged() {
  if (autoSize_) fitToText(hwnd(), detail::fontOf(impl_->fontRef), border_);
}

namespace {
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

}  // namespace

namespace {

constexpr UINT_PTR kLabelButtonSubclass = 2;

// The label acting as a button on which Space went down and has not come up yet. There is one
// keyboard, and the windows all run on one thread.
HWND g_spaceDownOn = nullptr;

LRESULT CALLBACK labelButtonProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
  auto* label = reinterpret_cast<Label*>(ref);
  return detail::guarded([&]() -> LRESULT {
    switch (msg) {
      case WM_PAINT: {
        const LRESULT r = DefSubclassProc(h, msg, wParam, lParam);
        // A static draws no focus of its own; a keyboard user must see where Enter goes.
        if (GetFocus() == h) {
          RECT rc;
          GetClientRect(h, &rc);
          InflateRect(&rc, -2, -2);
          if (ScopedDC dc(h); dc) DrawFocusRect(dc.get(), &rc);
        }
        return r;
      }
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        if (g_spaceDownOn == h) g_spaceDownOn = nullptr;
        InvalidateRect(h, nullptr, TRUE);
        break;
      case WM_KEYDOWN:
        if (wParam == VK_SPACE) g_spaceDownOn = h;
        break;
      case WM_KEYUP:
        // Space clicks when it comes up, as on a push button: only when it also went down here,
        // not when it went down elsewhere and the focus came here while it was held.
        if (wParam == VK_SPACE && std::exchange(g_spaceDownOn, nullptr) == h && GetFocus() == h &&
            label->hwnd() == h) {
          label->activate();
          return 0;  // the click may have closed the form, and this window with it
        }
        break;
      case WM_NCDESTROY:
        if (g_spaceDownOn == h) g_spaceDownOn = nullptr;
        RemoveWindowSubclass(h, &labelButtonProc, kLabelButtonSubclass);
        break;
      default:
        break;
    }
    return DefSubclassProc(h, msg, wParam, lParam);
  });
}

}  // namespace

void Label::actAsButton() {
  if (!hwnd()) notCreated();
  button_ = true;
  SetWindowLongW(hwnd(), GWL_STYLE, GetWindowLongW(hwnd(), GWL_STYLE) | WS_TABSTOP);
  SetWindowSubclass(hwnd(), &labelButtonProc, kLabelButtonSubclass, reinterpret_cast<DWORD_PTR>(this));
}

bool Label::activate() {
  if (!button_ || !hwnd()) return false;
  std::function<void()> handler = onClick;
  dispatch(handler);
  return true;
}

bool Label::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return reflectClick(msg, wParam, STN_CLICKED, onClick, result) ||
         Control::reflect(msg, wParam, lParam, result);
}

// ---- CommandButton --------------------------------------------------------------------------

void CommandButton::create(Parent& parent, const TwipsRect& r, const std::wstring& caption) {
  createWindow(parent, r, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, caption);
  impl_->defaultFore = 0x80000012;
  impl_->defaultBack = CLR_INVALID;
}

void CommandButton::setCaption(const std::wstring& caption) {
  if (!hwnd()) notCreated();
  SetWindowTextW(hwnd(), caption.c_str());
}

std::wstring CommandButton::caption() const { return detail::windowText(hwnd()); }

void CommandButton::click() {
  std::function<void()> handler = onClick;
  if (handler) handler();
}

bool CommandButton::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return reflectClick(msg, wParam, BN_CLICKED, onClick, result) ||
         Control::reflect(msg, wParam, lParam, result);
}

bool CommandButton::activate() {
  if (!hwnd()) return false;
  // As Space does: the button goes down and up, and its click comes back as BN_CLICKED.
  SendMessageW(hwnd(), BM_CLICK, 0, 0);
  return true;
}

// ---- CheckBox -------------------------------------------------------------------------------

void CheckBox::create(Parent& parent, const TwipsRect& r, const std::wstring& caption, bool captionLeft) {
  DWORD style = BS_AUTOCHECKBOX | WS_TABSTOP;
  if (captionLeft) style |= BS_LEFTTEXT | BS_RIGHTBUTTON;
  createWindow(parent, r, L"BUTTON", style, 0, caption);
  impl_->defaultFore = 0x80000012;
  impl_->defaultBack = CLR_INVALID;
  fit_ = false;
  captionLeft_ = captionLeft;
}

void CheckBox::setCaption(const std::wstring& caption) {
  if (!hwnd()) notCreated();
  SetWindowTextW(hwnd(), caption.c_str());
  if (fit_) fit();
}

void CheckBox::fitToCaption() {
  if (!hwnd()) notCreated();
  fit_ = true;
  fit();
}

void CheckBox::fontChanged() {
  if (fit_) fit();
}

void CheckBox::fit() {
  HWND h = hwnd();
  if (!h) return;
  std::wstring text = detail::windowText(h);
  if (text.empty()) text = L" ";
  RECT rc = {0, 0, 0, 0};
  {
    ScopedDC dc(h);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc.get(), detail::fontOf(impl_->fontRef));
    DrawTextW(dc.get(), text.c_str(), -1, &rc, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc.get(), old);
  }
  // The box, the gap between box and text, and the focus rectangle's pixel on either side of
  // the text, with a little to spare, scaled like everything else on the screen.
  const int dpi = systemDpi();
  const int width = (rc.right - rc.left) + GetSystemMetrics(SM_CXMENUCHECK) + MulDiv(10, dpi, 96);
  RECT now;
  GetWindowRect(h, &now);
  MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&now), 2);
  const int left = captionLeft_ ? now.right - width : now.left;
  SetWindowPos(h, nullptr, left, now.top, width, now.bottom - now.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring CheckBox::caption() const { return detail::windowText(hwnd()); }

int CheckBox::value() const {
  return hwnd() && SendMessageW(hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void CheckBox::setValue(int value) {
  if (!hwnd()) notCreated();
  SendMessageW(hwnd(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::click() {
  setValue(value() ? 0 : 1);
  std::function<void()> handler = onClick;
  if (handler) handler();
}

void CheckBox::colorsChanged() {
  // A themed check box draws its caption in the theme's colour whatever the parent says; the
  // classic look honours the text colour.
  if (hwnd() && impl_->fore != CLR_INVALID) SetWindowTheme(hwnd(), L"", L"");
  Control::colorsChanged();
}

bool CheckBox::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  return reflectClick(msg, wParam, BN_CLICKED, onClick, result) ||
         Control::reflect(msg, wParam, lParam, result);
}

// ---- TextBox --------------------------------------------------------------------------------

namespace {

constexpr UINT_PTR kTextSubclass = 1;
// The edit control's own timers (it scrolls with one while the mouse drags a selection) have
// other numbers.
constexpr UINT_PTR kSliceTimer = 0x4E57;
// About 60 ms of layout each under Wine, where a box lays out some 300,000 characters a
// second; a slice ends where a line does.
constexpr std::size_t kSliceUnits = 16000;

// Where a slice of text from `from` ends: at the line break at or after kSliceUnits, so the
// next slice starts a line of its own and the lines on view never change under the user.
std::size_t sliceEnd(const std::wstring& text, std::size_t from) {
  if (text.size() - from <= kSliceUnits) return text.size();
  const std::size_t br = text.find(L"\r\n", from + kSliceUnits);
  return br == std::wstring::npos ? text.size() : br;
}

// The box whose last typed unit was the first half of a pair that found no room. The keyboard
// types into one box at a time, on the one thread of the windows.
HWND g_droppedFirstHalf = nullptr;

// How many units the box takes before its limit, the selection (which what comes replaces)
// counting as room.
std::size_t roomLeft(HWND h) {
  DWORD start = 0, end = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto limit = static_cast<std::size_t>(SendMessageW(h, EM_GETLIMITTEXT, 0, 0));
  const auto kept = static_cast<std::size_t>(GetWindowTextLengthW(h)) - (end > start ? end - start : 0);
  return limit > kept ? limit - kept : 0;
}

// Whether what the typed unit stands for fits whole into a box with a length limit. A box that
// is short of room takes what fits and drops the rest, which would cut a character outside the
// basic plane (two units, the first arriving alone) or a line break (CR LF) in half.
bool roomForWhole(HWND h, wchar_t ch) {
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  const bool lineBreak = (style & ES_MULTILINE) && (ch == L'\n' || (ch == L'\r' && (style & ES_WANTRETURN)));
  if (!IS_HIGH_SURROGATE(ch) && !lineBreak) return true;
  if (style & ES_READONLY) return true;
  return roomLeft(h) >= 2;
}

// The clipboard's text, empty when it holds none or cannot be opened.
std::wstring clipboardText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return {};
  struct Opened {
    ~Opened() { CloseClipboard(); }
  } opened;
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* p = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (!p) return {};
  struct Locked {
    HANDLE data;
    ~Locked() { GlobalUnlock(data); }
  } locked{data};
  return p;
}

// Pastes into a multi-line box with a length limit as much of the clipboard's text as fits
// whole, for the same reason; answers false when the box is to paste by itself (it all fits, or
// there is no text to paste). A single-line box keeps its own paste, which takes one line.
bool pasteWhatFitsWhole(HWND h) {
  const LONG style = GetWindowLongW(h, GWL_STYLE);
  if (!(style & ES_MULTILINE) || (style & ES_READONLY)) return false;
  const std::wstring text = clipboardText(h);
  const std::size_t room = roomLeft(h);
  if (text.empty() || text.size() <= room) return false;
  std::wstring fits = leftUnits(text, room);
  if (!fits.empty() && fits.back() == L'\r' && text[fits.size()] == L'\n') fits.pop_back();
  SendMessageW(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(fits.c_str()));
  return true;
}

LRESULT CALLBACK textBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
  auto* box = reinterpret_cast<TextBox*>(ref);
  return detail::guarded([&]() -> LRESULT {
    switch (msg) {
      case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(h, msg, wParam, lParam);
        // A multi-line box wants every key, Tab included; here Tab moves on to the next
        // control, as everywhere else in the program.
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        const bool tab = wParam == VK_TAB || (m && (m->message == WM_KEYDOWN || m->message == WM_CHAR) &&
                                              m->wParam == VK_TAB);
        // Escape is the window's (a dialog's Cancel), not the box's.
        const bool escape = wParam == VK_ESCAPE || (m && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE);
        if (tab || escape) code &= ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS);
        return code;
      }
      case WM_KEYDOWN:
        // A multi-line edit control that has been asked for its dialog code answers Escape by
        // posting WM_CLOSE to its parent, which would close a tab page or the whole window
        // behind the user's back. Escape reaches the window through the dialog navigation.
        if (wParam == VK_ESCAPE && (GetWindowLongW(h, GWL_STYLE) & ES_MULTILINE)) return 0;
        break;
      case WM_CHAR: {
        if (box->hwnd() != h) break;
        wchar_t ch = static_cast<wchar_t>(wParam);
        // The second half of a character whose first half found no room goes the same way.
        if (IS_LOW_SURROGATE(ch) && std::exchange(g_droppedFirstHalf, nullptr) == h) return 0;
        g_droppedFirstHalf = nullptr;
        if (box->onKeyPress) {
          std::function<void(wchar_t&)> handler = box->onKeyPress;
          dispatch([&] { handler(ch); });
          if (!IsWindow(h)) return 0;  // the handler closed the form
          if (ch == 0) return 0;       // swallowed
          wParam = ch;
        }
        if (!roomForWhole(h, ch)) {
          if (IS_HIGH_SURROGATE(ch)) g_droppedFirstHalf = h;
          return 0;
        }
        break;
      }
      case WM_PASTE:
        if (box->hwnd() == h && pasteWhatFitsWhole(h)) return 0;
        break;
      case WM_TIMER:
        if (wParam != kSliceTimer) break;
        if (box->hwnd() != h || !box->appendSlice()) KillTimer(h, kSliceTimer);
        return 0;
      case WM_NCDESTROY:
        KillTimer(h, kSliceTimer);
        RemoveWindowSubclass(h, &textBoxProc, kTextSubclass);
        break;
      default:
        break;
    }
    return DefSubclassProc(h, msg, wParam, lParam);
  });
}

}  // namespace

void TextBox::create(Parent& parent, const TwipsRect& r, const Options& options) {
  DWORD style = WS_TABSTOP | ES_LEFT;
  if (options.multiLine) {
    // The box itself takes Enter as a line break and wraps long lines at its width.
    style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
    if (options.verticalScroll) style |= WS_VSCROLL;
  } else {
    style |= ES_AUTOHSCROLL;
  }
  if (options.locked) style |= ES_READONLY;
  createWindow(parent, r, L"EDIT", style, options.border ? WS_EX_CLIENTEDGE : 0, L"");
  impl_->defaultFore = 0x80000008;  // window text
  impl_->defaultBack = 0x80000005;  // window
  // 0 lifts the default limit of the edit control to the largest it takes.
  SendMessageW(hwnd(), EM_SETLIMITTEXT, options.maxLength > 0 ? options.maxLength : 0, 0);
  SetWindowSubclass(hwnd(), &textBoxProc, kTextSubclass, reinterpret_cast<DWORD_PTR>(this));
}

void TextBox::setText(const std::wstring& text) {
  if (!hwnd()) notCreated();
  pending_.clear();
  KillTimer(hwnd(), kSliceTimer);
  SetWindowTextW(hwnd(), text.c_str());
}

void TextBox::setTextInSlices(const std::wstring& text) {
  const std::size_t first = sliceEnd(text, 0);
  setText(text.substr(0, first));
  if (first == text.size()) return;
  pending_ = text.substr(first);
  // A timer's turn comes when the queue holds no input and nothing to paint: the window is up
  // and answers the user between two slices.
  SetTimer(hwnd(), kSliceTimer, USER_TIMER_MINIMUM, nullptr);
}

bool TextBox::appendSlice() {
  if (pending_.empty() || !hwnd()) return false;
  const std::size_t end = sliceEnd(pending_, 0);
  const std::size_t length = static_cast<std::size_t>(GetWindowTextLengthW(hwnd()));
  replaceRange(length, length, pending_.substr(0, end));
  pending_.erase(0, end);
  return !pending_.empty();
}

void TextBox::replaceRange(std::size_t start, std::size_t end, const std::wstring& text) {
  if (!hwnd()) notCreated();
  const HWND h = hwnd();
  DWORD selStart = 0, selEnd = 0;
  SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
  const LRESULT firstLine = SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0);
  const std::size_t firstOnView = static_cast<std::size_t>(SendMessageW(h, EM_LINEINDEX, firstLine, 0));
  const LRESULT linesBefore = SendMessageW(h, EM_GETLINECOUNT, 0, 0);
  // Replacing moves the caret to the new text and scrolls it into view; nothing of that may
  // reach the screen before the view is back where the user had it.
  SendMessageW(h, WM_SETREDRAW, FALSE, 0);
  SendMessageW(h, EM_SETSEL, start, end);
  SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  const auto follow = [&](std::size_t p) -> std::size_t {
    if (p >= end) return p - (end - start) + text.size();
    return p > start ? start : p;
  };
  SendMessageW(h, EM_SETSEL, follow(selStart), follow(selEnd));
  LRESULT wantFirst = firstLine;
  if (start < firstOnView) wantFirst += SendMessageW(h, EM_GETLINECOUNT, 0, 0) - linesBefore;
  SendMessageW(h, EM_LINESCROLL, 0, wantFirst - SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0));
  SendMessageW(h, WM_SETREDRAW, TRUE, 0);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void TextBox::scrollToTop() {
  if (!hwnd()) notCreated();
  SendMessageW(hwnd(), EM_SETSEL, 0, 0);
  SendMessageW(hwnd(), EM_SCROLLCARET, 0, 0);
}

std::wstring TextBox::text() const { return detail::windowText(hwnd()); }

bool TextBox::reflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (msg == WM_COMMAND) {
    result = 0;
    return true;
  }
  // Locked and disabled boxes ask with WM_CTLCOLORSTATIC, editable ones with WM_CTLCOLOREDIT:
  // both get the box's own colours.
  return Control::reflect(msg, wParam, lParam, result);
}

// ---- Frame ----------------------------------------------------------------------------------

struct Frame::FrameImpl {
  Parent* parent = nullptr;
  POINT origin = {0, 0};
};

void Frame::create(Parent& parent, const TwipsRect& r, const std::wstring& caption) {
  // The frame's controls are its siblings in the window of what the frame stands on, created
  // after it: the group box draws only its edge and caption, and the controls keep their
  // own notifications and their place in the tab order. WS_EX_TRANSPARENT keeps the group
  // box out of its container's clipping, so the container paints the inside of the frame.
  createWindow(parent, r, L"BUTTON", BS_GROUPBOX, WS_EX_TRANSPARENT, caption);
  impl_->defaultFore = 0x80000012;
  impl_->defaultBack = CLR_INVALID;
  if (!frame_) frame_ = std::make_shared<FrameImpl>();
  frame_->parent = &parent;
  const POINT o = parent.originPixels();
  frame_->origin = POINT{o.x + twipsToPixelsX(r.left), o.y + twipsToPixelsY(r.top)};
}

HWND Frame::containerHwnd() const { return frame_ && frame_->parent ? frame_->parent->containerHwnd() : nullptr; }

POINT Frame::originPixels() const { return frame_ ? frame_->origin : POINT{0, 0}; }

Form& Frame::form() {
  if (!frame_ || !frame_->parent) notCreated();
  return frame_->parent->form();
}

COLORREF Frame::backgroundColor() const { return impl_->effectiveBack(); }

// ---- Line -----------------------------------------------------------------------------------

void Line::create(Parent& parent, int x1, int y1, int x2, int y2, int borderWidth, COLORREF color) {
  const int width = std::max(borderWidth, 1);
  createWindow(parent, TwipsRect{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)},
               L"STATIC", SS_LEFT, 0, L"");
  // The line is a strip of its width, centred on the designed line.
  const POINT o = parent.originPixels();
  const int px1 = o.x + twipsToPixelsX(std::min(x1, x2)), px2 = o.x + twipsToPixelsX(std::max(x1, x2));
  const int py1 = o.y + twipsToPixelsY(std::min(y1, y2)), py2 = o.y + twipsToPixelsY(std::max(y1, y2));
  RECT rc;
  if (py1 == py2) rc = RECT{px1, py1 - width / 2, std::max(px2, px1 + 1), py1 - width / 2 + width};
  else if (px1 == px2) rc = RECT{px1 - width / 2, py1, px1 - width / 2 + width, std::max(py2, py1 + 1)};
  else rc = RECT{px1, py1, px2, py2};
  SetWindowPos(hwnd(), nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  impl_->defaultBack = color;
  impl_->defaultFore = color;
}

// ---- Image ----------------------------------------------------------------------------------

void Image::create(Parent& parent, const TwipsRect& r, HICON icon) {
  // SS_CENTERIMAGE keeps the designed size instead of shrinking the control to the icon.
  createWindow(parent, r, L"STATIC", SS_ICON | SS_CENTERIMAGE, 0, L"");
  impl_->defaultBack = CLR_INVALID;
  if (icon) SendMessageW(hwnd(), STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

}  // namespace tk
