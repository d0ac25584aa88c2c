// Frames, lines and images.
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
