#pragma once
#include <windows.h>

#include "toolkit/Forms.h"
#include "toolkit/Twips.h"

namespace nw::manager {

// The designs of both windows measure the inside of the window: their controls reach to within
// a small margin of the given size (the manager's Hide Me button ends at 5775 of 5865 twips),
// so the given size is the client area. The toolkit sizes a form from the outside; this adds
// what the frame and the title bar of the form's kind of window take on this system.
inline void setClientSize(tk::FormDesign& d, int widthTwips, int heightTwips) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION;
  DWORD ex = 0;
  if (d.border == tk::FormDesign::Border::Sizable) style |= WS_THICKFRAME;
  if (d.border == tk::FormDesign::Border::FixedDialog) ex |= WS_EX_DLGMODALFRAME;
  if (d.controlBox) style |= WS_SYSMENU;
  RECT r = {0, 0, tk::twipsToPixelsX(widthTwips), tk::twipsToPixelsY(heightTwips)};
  const RECT inside = r;
  AdjustWindowRectEx(&r, style, FALSE, ex);
  d.width = widthTwips + ((r.right - r.left) - (inside.right - inside.left)) * tk::twipsPerPixelX();
  d.height = heightTwips + ((r.bottom - r.top) - (inside.bottom - inside.top)) * tk::twipsPerPixelY();
}

}  // namespace nw::manager
