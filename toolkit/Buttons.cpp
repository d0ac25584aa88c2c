// Command buttons and check boxes.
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

}  // namespace tk
