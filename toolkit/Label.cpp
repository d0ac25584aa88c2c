// Labels: sized to their caption, and the label that acts as a button (the alert's OK).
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
using detail::reflectClick;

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

}  // namespace tk
