#pragma once
#include <windows.h>

#include "base/Owners.h"

namespace tk {

// One icon handle from LoadImage, destroyed with the object. A window only borrows the icons
// it shows, so whoever hands them to it keeps these for as long as the window may use them.
using OwnedIcon = UniqueIcon;

// An icon resource at one size; empty when the module has none (a test program carries no
// icons). module nullptr: the program file.
inline OwnedIcon loadIconResource(int id, int cx, int cy, HINSTANCE module = nullptr) {
  if (!module) module = GetModuleHandleW(nullptr);
  return OwnedIcon(static_cast<HICON>(
      LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)));
}
inline OwnedIcon loadIconResource(int id, int size) { return loadIconResource(id, size, size); }

// The big and the small icon of a window's caption and its Alt+Tab entry, loaded on first use
// and kept from then on.
struct WindowIcons {
  OwnedIcon bigIcon, smallIcon;
  void loadOnce(int id) {
    if (!bigIcon) bigIcon = loadIconResource(id, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    if (!smallIcon)
      smallIcon = loadIconResource(id, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  }
};

}  // namespace tk
